#pragma once
// Chart texts with HTML-like tags (bold, italic, sizes, fonts, colours, line breaks, centring,
// sub- and superscript, rules, images), drawn and measured on the chart's drawing surface.
#include <functional>
#include <memory>
#include <string>

#include "chart/plot_canvas.h"
#include "classlib/graphics.h"
#include "classlib/streams.h"
#include "classlib/sysutils.h"

ORVALIN_EXCEPTION(HtmlParserException, Exception);

// Draws Text with its top-left corner at (X, Y), starting from Font; returns the extent
// (right-most x reached relative to X, tallest line). The style and font stacks belong to
// the call: an unbalanced text does not change the next one.
TSize DrawTaggedText(TPlotCanvas& Surface, const TFont& Font, int X, int Y, const std::string& Text);
TSize MeasureTaggedText(TPlotCanvas& Surface, const TFont& Font, const std::string& Text);
// Colour of a tag value: names, "#RRGGBB", or the class library's colour names and numbers.
TColor ParseTagColor(const std::string& Value);

// The image tag's outside hooks; nothing in this program sets them, and without them an image
// tag draws the missing-image box. The factory gives a new picture for an upper-case file
// extension ("BMP") or none; the loader fills Stream from the tag's source and returns 0 on
// success.
using TTaggedGraphicFactory = std::function<std::unique_ptr<TGraphic>(const std::string& Extension)>;
using TTaggedImageLoader = std::function<int(const std::string& Source, TStream& Stream)>;
TTaggedGraphicFactory& TaggedGraphicFactory();
TTaggedImageLoader& TaggedImageLoader();
