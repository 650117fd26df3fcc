#pragma once
// Chart texts with HTML-like tags (bold, italic, sizes, fonts, colours, line breaks, centring,
// sub- and superscript, rules, images), drawn and measured on the chart's drawing surface.
#include <string>

#include "chart/plot_canvas.h"
#include "classlib/sysutils.h"

ORVALIN_EXCEPTION(HtmlParserException, Exception);

// Draws Text with its top-left corner at (X, Y), starting from Font; returns the extent
// (right-most x reached relative to X, tallest line). The style and font stacks belong to
// the call: an unbalanced text does not change the next one.
TSize DrawTaggedText(TPlotCanvas& Surface, const TFont& Font, int X, int Y, const std::string& Text);
TSize MeasureTaggedText(TPlotCanvas& Surface, const TFont& Font, const std::string& Text);
// Colour of a tag value: names, "#RRGGBB", or the class library's colour names and numbers.
TColor ParseTagColor(const std::string& Value);
