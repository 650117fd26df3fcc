#pragma once
// The chart engine's user-visible texts. Every message the engine raises or shows is read from
// here, so that a translation can replace the texts in one place.
#include <string>
#include <vector>

namespace chartmsg {
extern std::string LegendFirstValue;        // "First Legend Value must be > 0"
extern std::string NoParentChart;           // "No ParentChart to validate DataSource"
extern std::string NoValidDataSource;       // "No valid DataSource: %s"
extern std::string FillSample;              // "FillSampleValues NumValues must be > 0"
extern std::string SeriesDelete;            // "Series Delete: ValueIndex %d out of bounds (0 to %d)."
extern std::string FunctionPeriod;          // "Function Period should be >= 0"
extern std::string AxisLogDateTime;         // "DateTime Axis cannot be Logarithmic"
extern std::string AxisLogNotPositive;      // "Logarithmic Axis Min and Max values should be >= 0"
extern std::string AxisLogBase;             // "Axis Logarithmic Base should be <> 1 and > 0"
extern std::string AxisIncrementNeg;        // "Axis increment must be >= 0"
extern std::string AxisMinMax;              // "Axis Minimum Value must be <= Maximum"
extern std::string AxisMaxMin;              // "Axis Maximum Value must be >= Minimum"
extern std::string AxisLabelSep;            // "Labels Separation % must be greater than 0"
extern std::string MaxPointsPerPage;        // "MaxPointsPerPage must be >= 0"
extern std::string Def3DPercent;            // "3D effect percent must be between %d and %d"
extern std::string CircularSeries;          // "Circular Series dependences are not allowed"
extern std::string PointerSize;             // "Pointer size must be greater than zero"

extern std::string DefValueFormat;          // "#,##0.###"
extern std::string DefPercentFormat;        // "##0.## %"
extern std::string PercentOf;               // "%s of %s"
extern std::string PercentOfLines;          // "%s\rof %s"
extern std::string DefaultFontSize;         // "8"
extern std::string DefaultFontName;         // "Arial"
extern std::string ValuesX;                 // "X"
extern std::string ValuesY;                 // "Y"
extern std::string SeriesTitlePrefix;       // "Series"
extern std::string StyleNormal;             // "Normal"
// Shown when a stored value list carries a Multiplier other than 1.
extern std::string MultiplierObsolete;
// The line series' sub-styles.
extern std::string StyleStairs, StylePoints, StyleHeight, StyleHollow, StyleColors, StyleMarks, StyleNoBorder,
    StyleOutline;
// The names of the colour palettes, index 0 the default colours.
extern std::vector<std::string> PaletteNames;

// Names and editor captions of the bitmap filters.
extern std::string FilterAntialias;         // "Antialias"
extern std::string FilterPercent;           // "Percent"
extern std::string FilterSmooth;            // "Smooth"
extern std::string FilterBlur;              // "Blur"
extern std::string FilterWidth;             // "Width"
extern std::string FilterHeight;            // "Height"
extern std::string FilterResize;            // "Resize"
extern std::string FilterLeft;              // "Left"
extern std::string FilterTop;               // "Top"
extern std::string FilterCrop;              // "Crop"
extern std::string FilterInvert;            // "Invert"
extern std::string FilterGrayScale;         // "Gray scale"
extern std::string FilterMosaic;            // "Mosaic"
extern std::string FilterFlip;              // "Flip"
extern std::string FilterReverse;           // "Reverse"
extern std::string FilterBrightness;        // "Brightness"
extern std::string FilterColor;             // "Color"
extern std::string FilterHueLumSat;         // "Hue,Lum,Sat"
extern std::string FilterSharpen;           // "Sharpen"
extern std::string FilterGamma;             // "Gamma correction"
extern std::string FilterEmboss;            // "Emboss"
extern std::string FilterContrast;          // "Contrast"
extern std::string FilterRotate;            // "Rotate"
extern std::string FilterBack;              // "Back"
extern std::string FilterAutosize;          // "Autosize"
extern std::string FilterMirror;            // "Mirror"
extern std::string FilterColumns;           // "Columns"
extern std::string FilterRows;              // "Rows"
extern std::string FilterTile;              // "Tile"
extern std::string FilterBevel;             // "Bevel"
extern std::string FilterZoom;              // "Zoom"
}  // namespace chartmsg

// A text of the table with its "%d" and "%s" filled in order.
std::string FormatChartMessage(const std::string& Text, std::initializer_list<std::string> Args);
