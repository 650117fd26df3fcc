// What each filter describes to a filter editor's builder, and the amount filters' "Percent".
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "chart/filter_editor.h"
#include "chart/filter_framework.h"

namespace {

// A builder that writes down every control as one line: kind, parameter, range or caption or
// choices, and the value the control reads from the filter.
class TRecordingBuilder : public TFilterEditorBuilder {
public:
  // Keeps the last range it was given, so a test can see a filter change the range long after the
  // bar was made.
  struct TScrollBar : TFilterScrollBar {
    int Min = 0, Max = 0;
    void SetRange(int AMin, int AMax) override {
      Min = AMin;
      Max = AMax;
    }
  };
  // Holds copies of the parameter and the event, so a control can be edited after
  // AddEditorControls has returned. The parameter writes into the filter it came from, so that
  // filter must still exist when Edit runs.
  struct TControl {
    TFilterParam Param;
    TFilterChangeEvent OnChange;
    // The user's edit: the control writes its parameter and reports the change.
    void Edit(int Value) const {
      // The value is written before the event fires, so a handler that reads the filter sees the
      // new state. An empty event is allowed and skipped.
      Param.Set(Value);
      if (OnChange) OnChange();
    }
  };
  // In the order of the filter's calls; the comparison with the expected lines depends on that
  // order.
  std::vector<std::string> Lines;
  // Keyed by parameter name, so a second control for the same name would replace the first here
  // while Lines keeps both.
  std::map<std::string, TControl> Controls;
  // The builder owns the bars. The pointer AddScrollBar returns stays valid until the builder goes
  // or another bar is added under the same name.
  std::map<std::string, std::unique_ptr<TScrollBar>> ScrollBars;

  TFilterScrollBar* AddScrollBar(const TFilterParam& P, int Min, int Max, const TFilterChangeEvent& C) override {
    Add("scroll " + P.Name + " " + Range(Min, Max), P, C);
    auto& bar = ScrollBars[P.Name] = std::make_unique<TScrollBar>();
    // Sets the starting range through the same call a filter uses later, so Min and Max are right
    // before any edit.
    bar->SetRange(Min, Max);
    return bar.get();
  }
  void AddNumber(const TFilterParam& P, int Min, int Max, const std::string& Caption,
                 const TFilterChangeEvent& C) override {
    Add("number " + P.Name + " " + Range(Min, Max) + " \"" + Caption + "\"", P, C);
  }
  void AddCheckBox(const TFilterParam& P, const std::string& Caption, const TFilterChangeEvent& C) override {
    Add("check " + P.Name + " \"" + Caption + "\"", P, C);
  }
  void AddColor(const TFilterParam& P, const std::string& Caption, const TFilterChangeEvent& C) override {
    Add("colour " + P.Name + " \"" + Caption + "\"", P, C);
  }
  void AddChoice(const TFilterParam& P, const std::vector<std::string>& Values, const TFilterChangeEvent& C) override {
    std::string list;
    // A comma goes before every value but the first, as in "gmSimple,gmEye,gmEye2".
    for (const std::string& v : Values) list += (list.empty() ? "" : ",") + v;
    Add("choice " + P.Name + " " + list, P, C);
  }

private:
  static std::string Range(int Min, int Max) { return std::to_string(Min) + ".." + std::to_string(Max); }
  void Add(const std::string& Line, const TFilterParam& P, const TFilterChangeEvent& C) {
    // The value is read while the control is being added, so for a fresh filter the line ends in
    // the default, such as "=8" for the mosaic's Amount.
    Lines.push_back(Line + " =" + std::to_string(P.Get()));
    Controls[P.Name] = TControl{P, C};
  }
};

using TLines = std::vector<std::string>;

TEST(FilterEditor, EachFilterClassDescribesItsParameters) {
  RegisterStandardFilters();
  // Keyed by class name; an empty list means the filter offers no controls.
  const std::map<std::string, TLines> expected = {
      {"TInvertFilter", {}},
      {"TGrayScaleFilter", {"choice Method gmSimple,gmEye,gmEye2 =0"}},
      {"TMosaicFilter", {"scroll Amount 0..100 =8", "check Percent \"Percent\" =1"}},
      {"TFlipFilter", {}},
      {"TReverseFilter", {}},
      {"TBrightnessFilter", {"scroll Amount -100..100 =5", "check Percent \"Percent\" =1"}},
      {"TContrastFilter", {"scroll Amount -100..100 =5", "check Percent \"Percent\" =1"}},
      {"TColorFilter", {"scroll Red -255..255 =0", "scroll Green -255..255 =0", "scroll Blue -255..255 =0"}},
      {"THueLumSatFilter",
       {"scroll Hue -255..255 =0", "scroll Luminance -255..255 =0", "scroll Saturation -255..255 =0"}},
      {"TBlurFilter", {"scroll Steps 1..20 =1", "scroll Amount 0..50 =1"}},
      {"TSharpenFilter", {}},
      {"TGammaCorrectionFilter", {"scroll Amount 0..100 =70", "check Percent \"Percent\" =1"}},
      {"TEmbossFilter", {}},
      {"TSoftenFilter", {}},
      {"TCropFilter",
       {"number Width 0..10000 \"Width\" =0", "number Height 0..10000 \"Height\" =0",
        "number Left 0..10000 \"Left\" =0", "number Top 0..10000 \"Top\" =0", "check Smooth \"Smooth\" =0"}},
      {"TResizeFilter", {"number Width 0..10000 \"Width\" =0", "number Height 0..10000 \"Height\" =0"}},
      {"TRotateFilter",
       {"scroll Angle 0..360 =0", "colour BackColor \"Back\" =16777215", "check AutoSize \"Autosize\" =1"}},
      {"TMirrorFilter", {"choice Direction mdDown,mdUp,mdRight,mdLeft =0"}},
      {"TTileFilter", {"number NumCols 1..1000 \"Columns\" =3", "number NumRows 1..1000 \"Rows\" =3"}},
      {"TBevelFilter", {"scroll Bright 1..255 =64", "scroll Size 1..1000 =15"}},
      {"TZoomFilter", {"scroll Percent 0..100 =10", "check Smooth \"Smooth\" =0"}},
  };
  // The loop below catches a registered class that has no entry here; the equal sizes catch an
  // entry whose class is not registered.
  EXPECT_EQ(RegisteredFilterClasses().size(), expected.size());
  for (const std::string& name : RegisteredFilterClasses()) {
    SCOPED_TRACE(name);
    auto want = expected.find(name);
    // Has to stop the test, since want is dereferenced below.
    ASSERT_NE(want, expected.end());
    std::unique_ptr<TPlotFilter> filter = CreateFilter(name);
    TRecordingBuilder builder;
    // Nothing is edited in this test, so no change event is needed.
    filter->AddEditorControls(builder, nullptr);
    EXPECT_EQ(builder.Lines, want->second);
  }
}

// Each control writes its own parameter of the filter and reports the change; a fractional
// parameter takes the whole number.
TEST(FilterEditor, ControlsWriteTheirParametersAndReportTheChange) {
  TRotateFilter rotate;
  TRecordingBuilder builder;
  int changes = 0;
  rotate.AddEditorControls(builder, [&] { ++changes; });
  builder.Controls.at("Angle").Edit(90);
  // Switches travel as integers too: 0 is off and 1 is on.
  builder.Controls.at("AutoSize").Edit(0);
  builder.Controls.at("BackColor").Edit(clRed);
  EXPECT_EQ(rotate.Angle, 90.0);
  EXPECT_FALSE(rotate.AutoSize);
  EXPECT_EQ(rotate.BackColor, clRed);
  EXPECT_EQ(changes, 3);

  TMirrorFilter mirror;
  // The builder is reused; "Direction" is a new name, so the rotate filter's controls stay in the
  // map. Without a change event an edit still writes its value.
  mirror.AddEditorControls(builder, nullptr);
  // A choice is written as its index in the list: 0 mdDown, 1 mdUp, 2 mdRight.
  builder.Controls.at("Direction").Edit(2);
  EXPECT_EQ(mirror.Direction, mdRight);
}

// "Percent" gives the amount's scroll bar the range of its new state, keeps 0 as the lower end
// of the filters that take no negative amount, and reports the change once.
TEST(FilterEditor, PercentReRangesTheAmountScrollBar) {
  // Only the lower ends differ between the filters; the upper end is 100 with Percent on and 255
  // with it off.
  struct TCase {
    const char* Class;
    int PercentMin, PlainMin;
  } cases[] = {{"TBrightnessFilter", -100, -255},
               {"TContrastFilter", -100, -255},
               {"TMosaicFilter", 0, 0},
               {"TGammaCorrectionFilter", 0, 0}};
  RegisterStandardFilters();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Class);
    std::unique_ptr<TPlotFilter> filter = CreateFilter(c.Class);
    // The cast to a reference throws if the class is not an amount filter, which fails the test.
    auto& amount = dynamic_cast<TAmountFilter&>(*filter);
    TRecordingBuilder builder;
    int changes = 0;
    filter->AddEditorControls(builder, [&] { ++changes; });
    // This is the very bar the filter was handed, so the range it sets during Edit shows up here.
    const auto& bar = *builder.ScrollBars.at("Amount");
    const auto& percent = builder.Controls.at("Percent");

    // Percent starts switched on in these filters, so switching it off comes first. Brightness
    // then goes from -100..100 to -255..255.
    percent.Edit(0);
    EXPECT_FALSE(amount.Percent);
    EXPECT_EQ(bar.Min, c.PlainMin);
    EXPECT_EQ(bar.Max, 255);
    // One edit gives one report: setting the bar's new range does not add a second.
    EXPECT_EQ(changes, 1);

    percent.Edit(1);
    EXPECT_EQ(bar.Min, c.PercentMin);
    EXPECT_EQ(bar.Max, 100);
    EXPECT_EQ(changes, 2);
  }
}

}  // namespace
