/*
 * Holds the chart engine's texts as ordinary global strings that can be overwritten at run time,
 * together with the helper that fills in their placeholders. A text is picked by variable, so
 * replacing its value changes the wording wherever that variable is read from then on.
 * FormatChartMessage works on whatever text it is given and keeps no state. The strings are built
 * during program start-up, so static initialisers in other source files cannot count on finding
 * them filled.
 */
#include "chart/chart_messages.h"

namespace chartmsg {
std::string LegendFirstValue = "First Legend Value must be > 0";
std::string NoParentChart = "No ParentChart to validate DataSource";
std::string NoValidDataSource = "No valid DataSource: %s";
std::string FillSample = "FillSampleValues NumValues must be > 0";
// The arguments go in by position, not by name: the index comes first, then the upper bound, as
// the 0 is fixed text. Index 7 with bound 4 gives "ValueIndex 7 out of bounds (0 to 4)."
std::string SeriesDelete = "Series Delete: ValueIndex %d out of bounds (0 to %d).";
std::string FunctionPeriod = "Function Period should be >= 0";
std::string AxisLogDateTime = "DateTime Axis cannot be Logarithmic";
std::string AxisLogNotPositive = "Logarithmic Axis Min and Max values should be >= 0";
std::string AxisLogBase = "Axis Logarithmic Base should be <> 1 and > 0";
std::string AxisIncrementNeg = "Axis increment must be >= 0";
std::string AxisMinMax = "Axis Minimum Value must be <= Maximum";
std::string AxisMaxMin = "Axis Maximum Value must be >= Minimum";
std::string AxisLabelSep = "Labels Separation % must be greater than 0";
std::string MaxPointsPerPage = "MaxPointsPerPage must be >= 0";
std::string Def3DPercent = "3D effect percent must be between %d and %d";
std::string CircularSeries = "Circular Series dependences are not allowed";
std::string PointerSize = "Pointer size must be greater than zero";

std::string DefValueFormat = "#,##0.###";
std::string DefPercentFormat = "##0.## %";
std::string PercentOf = "%s of %s";
std::string PercentOfLines = "%s\rof %s";
std::string DefaultFontSize = "8";
std::string DefaultFontName = "Arial";
std::string ValuesX = "X";
std::string ValuesY = "Y";
std::string SeriesTitlePrefix = "Series";
std::string StyleNormal = "Normal";
std::string MultiplierObsolete = "The Multiplier property is obsolete.";

std::string FilterAntialias = "Antialias";
std::string FilterPercent = "Percent";
std::string FilterSmooth = "Smooth";
std::string FilterBlur = "Blur";
std::string FilterWidth = "Width";
std::string FilterHeight = "Height";
std::string FilterResize = "Resize";
std::string FilterLeft = "Left";
std::string FilterTop = "Top";
std::string FilterCrop = "Crop";
std::string FilterInvert = "Invert";
std::string FilterGrayScale = "Gray scale";
std::string FilterMosaic = "Mosaic";
std::string FilterFlip = "Flip";
std::string FilterReverse = "Reverse";
std::string FilterBrightness = "Brightness";
std::string FilterColor = "Color";
std::string FilterHueLumSat = "Hue,Lum,Sat";
std::string FilterSharpen = "Sharpen";
std::string FilterGamma = "Gamma correction";
std::string FilterEmboss = "Emboss";
std::string FilterContrast = "Contrast";
std::string FilterRotate = "Rotate";
std::string FilterBack = "Back";
std::string FilterAutosize = "Autosize";
std::string FilterMirror = "Mirror";
std::string FilterColumns = "Columns";
std::string FilterRows = "Rows";
std::string FilterTile = "Tile";
std::string FilterBevel = "Bevel";
std::string FilterZoom = "Zoom";
std::string StyleStairs = "Stairs";
std::string StylePoints = "Points";
std::string StyleHeight = "Height";
std::string StyleHollow = "Hollow";
std::string StyleColors = "Colors";
std::string StyleMarks = "Marks";
std::string StyleNoBorder = "No Border";
std::string StyleOutline = "Outline";
// The position in this list is the palette's number, so a translation must keep the order and all
// 16 entries; "Greys", for example, is number 12.
std::vector<std::string> PaletteNames = {"Default", "Mixed",   "Earth tones", "Pastel", "Primary", "Basic",
                                         "Bright",  "Soft",    "Spectrum",    "Muted",  "Strong",  "Deep",
                                         "Greys",   "Natural", "Warm",        "Cool"};
}  // namespace chartmsg

// Copies Text character by character and puts the next argument in place of each placeholder.
// Surplus arguments are ignored, and placeholders left over once the arguments run out stay in the
// result as written.
std::string FormatChartMessage(const std::string& Text, std::initializer_list<std::string> Args) {
  std::string out;
  auto arg = Args.begin();
  for (size_t i = 0; i < Text.size(); ++i) {
    // A percent sign at the end of the text, or before any other letter, is plain text, so "##0.##
    // %" comes through unchanged. There is no escape: in "%%d" the first sign is copied and the
    // rest is filled.
    if (Text[i] == '%' && i + 1 < Text.size() && (Text[i + 1] == 'd' || Text[i + 1] == 's') &&
        arg != Args.end()) {
      // The argument goes straight to the output and is not scanned again, so a "%s" inside a
      // series name, say, stays literal.
      out += *arg++;
      ++i;
    } else {
      out += Text[i];
    }
  }
  return out;
}
