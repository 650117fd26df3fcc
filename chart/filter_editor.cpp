// What each filter tells a filter editor's builder about its parameters.
#include "chart/filter_editor.h"

#include "chart/filter_framework.h"
#include "chart/filters.h"

// The position of a name is the number the choice control writes into Method, so the order has to
// follow TGrayMethod. The stored form uses the same list: a renamed entry no longer matches
// filters stored under the old name, and reading them leaves Method as it was.
const std::vector<std::string>& GrayMethodNames() {
  static const std::vector<std::string> names = {"gmSimple", "gmEye", "gmEye2"};
  return names;
}

// Same contract as GrayMethodNames, for TMirrorDirection: choosing entry 2 stores the value 2 in
// Direction, which the stored form writes as "mdRight".
const std::vector<std::string>& MirrorDirectionNames() {
  static const std::vector<std::string> names = {"mdDown", "mdUp", "mdRight", "mdLeft"};
  return names;
}

// Keeps the handler with the filter, for controls that need it after this call. Change is taken by
// value, so an override passes a copy here and can go on giving its own Change to the controls.
void TPlotFilter::AddEditorControls(TFilterEditorBuilder&, TFilterChangeEvent Change) {
  FChange.Value = std::move(Change);
}

void TGrayScaleFilter::AddEditorControls(TFilterEditorBuilder& B, TFilterChangeEvent Change) {
  TPlotFilter::AddEditorControls(B, Change);
  B.AddChoice(FilterParam("Method", Method), GrayMethodNames(), Change);
}

// The limits of Amount depend on Percent, so the scroll bar is remembered and given a new range
// whenever the check box changes. The object it points to belongs to the builder and is gone once
// the editor closes.
void TAmountFilter::AddEditorControls(TFilterEditorBuilder& B, TFilterChangeEvent Change) {
  TPlotFilter::AddEditorControls(B, Change);
  FScrollBar.Value = B.AddScrollBar(FilterParam("Amount", Amount), AmountMin(), AmountMax(), Change);
  // The check box gets its own handler instead of Change. A control writes its parameter before
  // calling the handler, so AmountMin and AmountMax already answer for the new Percent here. The
  // handler holds this filter's address, so the filter must outlive the controls.
  B.AddCheckBox(FilterParam("Percent", Percent), chartmsg::FilterPercent, [this] {
    if (FScrollBar.Value) FScrollBar.Value->SetRange(AmountMin(), AmountMax());
    // Tested first because calling an empty std::function throws.
    if (ChangeEvent()) ChangeEvent()();
  });
}

// The range is symmetric, so 0, the default of all three in the stored form, lies in the middle.
void TColorFilter::AddEditorControls(TFilterEditorBuilder& B, TFilterChangeEvent Change) {
  TPlotFilter::AddEditorControls(B, Change);
  B.AddScrollBar(FilterParam("Red", Red), -255, 255, Change);
  B.AddScrollBar(FilterParam("Green", Green), -255, 255, Change);
  B.AddScrollBar(FilterParam("Blue", Blue), -255, 255, Change);
}

void THueLumSatFilter::AddEditorControls(TFilterEditorBuilder& B, TFilterChangeEvent Change) {
  TPlotFilter::AddEditorControls(B, Change);
  B.AddScrollBar(FilterParam("Hue", Hue), -255, 255, Change);
  B.AddScrollBar(FilterParam("Luminance", Luminance), -255, 255, Change);
  B.AddScrollBar(FilterParam("Saturation", Saturation), -255, 255, Change);
}

void TBlurFilter::AddEditorControls(TFilterEditorBuilder& B, TFilterChangeEvent Change) {
  TPlotFilter::AddEditorControls(B, Change);
  B.AddScrollBar(FilterParam("Steps", Steps), 1, 20, Change);
  B.AddScrollBar(FilterParam("Amount", Amount), 0, 50, Change);
}

void TBevelFilter::AddEditorControls(TFilterEditorBuilder& B, TFilterChangeEvent Change) {
  TPlotFilter::AddEditorControls(B, Change);
  B.AddScrollBar(FilterParam("Bright", Bright), 1, 255, Change);
  B.AddScrollBar(FilterParam("Size", Size), 1, 1000, Change);
}

void TMirrorFilter::AddEditorControls(TFilterEditorBuilder& B, TFilterChangeEvent Change) {
  TPlotFilter::AddEditorControls(B, Change);
  B.AddChoice(FilterParam("Direction", Direction), MirrorDirectionNames(), Change);
}

void TRotateFilter::AddEditorControls(TFilterEditorBuilder& B, TFilterChangeEvent Change) {
  TPlotFilter::AddEditorControls(B, Change);
  // Angle is fractional but a control works in whole numbers: 22.5 is shown as 22 (half to even),
  // and a change by the user stores a whole angle.
  B.AddScrollBar(FilterParam("Angle", Angle), 0, 360, Change);
  B.AddColor(FilterParam("BackColor", BackColor), chartmsg::FilterBack, Change);
  B.AddCheckBox(FilterParam("AutoSize", AutoSize), chartmsg::FilterAutosize, Change);
}

void TResizeFilter::AddEditorControls(TFilterEditorBuilder& B, TFilterChangeEvent Change) {
  TPlotFilter::AddEditorControls(B, Change);
  // 0 is allowed and is the default; with either size at 0 the resize filter leaves the bitmap as
  // it is.
  B.AddNumber(FilterParam("Width", Width), 0, 10000, chartmsg::FilterWidth, Change);
  B.AddNumber(FilterParam("Height", Height), 0, 10000, chartmsg::FilterHeight, Change);
}

// The crop filter takes the resize filter's size fields first, then its own.
void TCropFilter::AddEditorControls(TFilterEditorBuilder& B, TFilterChangeEvent Change) {
  TPlotFilter::AddEditorControls(B, Change);
  B.AddNumber(FilterParam("Width", Width), 0, 10000, chartmsg::FilterWidth, Change);
  B.AddNumber(FilterParam("Height", Height), 0, 10000, chartmsg::FilterHeight, Change);
  B.AddNumber(FilterParam("Left", Left), 0, 10000, chartmsg::FilterLeft, Change);
  B.AddNumber(FilterParam("Top", Top), 0, 10000, chartmsg::FilterTop, Change);
  B.AddCheckBox(FilterParam("Smooth", Smooth), chartmsg::FilterSmooth, Change);
}

void TZoomFilter::AddEditorControls(TFilterEditorBuilder& B, TFilterChangeEvent Change) {
  TPlotFilter::AddEditorControls(B, Change);
  // Percent is fractional too, so 12.5 is shown as 12 until the user changes it.
  B.AddScrollBar(FilterParam("Percent", Percent), 0, 100, Change);
  B.AddCheckBox(FilterParam("Smooth", Smooth), chartmsg::FilterSmooth, Change);
}

// Both counts start at 1 in the editor. Reading a stored list does not go through these limits.
void TTileFilter::AddEditorControls(TFilterEditorBuilder& B, TFilterChangeEvent Change) {
  TPlotFilter::AddEditorControls(B, Change);
  B.AddNumber(FilterParam("NumCols", NumCols), 1, 1000, chartmsg::FilterColumns, Change);
  B.AddNumber(FilterParam("NumRows", NumRows), 1, 1000, chartmsg::FilterRows, Change);
}
