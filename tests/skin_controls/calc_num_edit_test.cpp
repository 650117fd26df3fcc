// The popup calculator's key processor and memory, and the number edits: number text, limits,
// key filtering, the display format, the popup calculator handing its result back, and layouts.
#include "boxes_fixture.h"
#include "classlib/stdctrls.h"
#include "classlib/streaming.h"
#include "classlib/sysutils.h"
#include "platform/user/display_backend.h"
#include "skin/controls/calc_form.h"
#include "skin/controls/num_edit.h"
#include "skin/core/skin_regions.h"

using namespace skin;

namespace {
// Number tests run with a comma as the decimal separator and a blank between thousands.
class NumEditTest : public BoxesTest {
protected:
  void SetUp() override {
    BoxesTest::SetUp();
    // The settings are global, so the whole record is kept and put back for the tests that follow.
    Saved = FormatSettings;
    FormatSettings.DecimalSeparator = ',';
    FormatSettings.ThousandSeparator = ' ';
  }
  void TearDown() override {
    FormatSettings = Saved;
    BoxesTest::TearDown();
  }
  // Types Keys into the calculator one by one.
  static void Keys(TkCalcForm* C, const std::string& Keys) {
    // Keys go straight to the key processor, with no window, focus or message queue involved.
    for (char k : Keys) C->ProcessKey(k);
  }
  TFormatSettings Saved;
  TForm* Form = nullptr;
};

// Every case runs on a new calculator, so no pending operation or error leaks into the next.
// Percent depends on the pending operator: 200+10% adds 10% of 200 and gives 220, while 200*10%
// takes 10% as 0.1 and gives 20.
TEST_F(NumEditTest, CalculatorKeySequences) {
  struct Case {
    const char* Keys;
    int Digits;
    const char* Display;
  } cases[] = {
      {"2+3*4=", 16, "20"},           // left to right, no precedence
      {"200+10%", 16, "220"},
      {"200*10%", 16, "20"},
      {"5/0=", 16, "Error"},
      {"5/0=7+_Q", 16, "Error"},      // only C leaves the error
      {"5/0=7C", 16, "0"},
      {"5/0=c", 16, "0"},             // letters count upper-cased
      {"9q", 16, "3"},
      {"4r", 16, "0,25"},
      {"7_\b", 16, "0"},              // Backspace on "-7"
      {"2+3=\b", 16, "0"},            // Backspace on a result starts a new entry
      {"1..5", 16, "1,5"},            // a second separator is ignored
      {"1,,5", 16, "1,5"},
      {"12345678901234567890", 16, "1234567890123456"},
      {"1234567890123456_", 16, "-1234567890123456"},
      {"12345", 0, "12"},             // two characters until an owner sets the digits
      {"7\x1b", 16, "0"},             // Escape clears a display that is not "0"
      {"2+3\r", 16, "5"},             // Enter while entering completes the pending operation
  };
  for (const Case& c : cases) {
    TkCalcForm calc(nullptr);
    // Set before the first key, because the limit works while digits are typed: with 0 the third
    // digit of 12345 is already dropped.
    calc.DisplayDigits = uint8_t(c.Digits);
    Keys(&calc, c.Keys);
    EXPECT_EQ(calc.ReadoutText(), c.Display) << c.Keys;
  }
}

// Memory and readout are separate: C empties the readout but keeps the stored 12, and the memory
// keys do not lift an error from the readout.
TEST_F(NumEditTest, CalculatorMemory) {
  TkCalcForm calc(nullptr);
  calc.DisplayDigits = 16;
  Keys(&calc, "12");
  calc.MemoryStore();
  EXPECT_EQ(calc.MemoryPanel->Caption(), "M");
  Keys(&calc, "C");
  calc.MemoryRecall();
  Keys(&calc, "3");
  EXPECT_EQ(calc.ReadoutText(), "123") << "a digit after MR is appended to the recalled number";
  // Adds the readout to the memory, 12 + 123 = 135, which the next recall shows.
  calc.MemoryPlus();
  calc.MemoryRecall();
  EXPECT_EQ(calc.ReadoutText(), "135");
  Keys(&calc, "5/0=");
  calc.MemoryStore();
  calc.MemoryClear();
  EXPECT_EQ(calc.MemoryPanel->Caption(), "");
  EXPECT_EQ(calc.ReadoutText(), "Error");
}

TEST_F(NumEditTest, NumberTextAndLimits) {
  // Blanks are dropped and a dot becomes the decimal separator in force, here the comma. An empty
  // text or a lone minus gets a 0 so that it can be read as a number.
  struct TextCase {
    const char* In;
    const char* Out;
  } texts[] = {{"", "0"}, {"-", "-0"}, {" 1 234.5 ", "1234,5"}, {"3,25", "3,25"}, {"-7", "-7"}};
  for (const TextCase& c : texts) EXPECT_EQ(TkCustomNumEdit::NumberText(c.In), c.Out) << c.In;

  Form = NewForm();
  auto* e = new TkCurrencyEdit(Form);
  e->SetParent(Form);
  // The upper limit counts only when it is above the lower one. With 10 and 0 the lower limit
  // still works alone, so 5 becomes 10 and 500 stays; equal limits (-5, -5) or a nonzero maximum
  // below the minimum (20, 10) switch limiting off.
  struct LimitCase {
    long double Min, Max, In, Out;
  } limits[] = {{0, 255, 300, 255}, {0, 255, -5, 0}, {10, 0, 5, 10}, {10, 0, 500, 500},
                {0, 50, 70, 50},    {-5, -5, 9, 9},  {20, 10, 5, 5}};
  for (const LimitCase& c : limits) {
    e->SetMinValue(c.Min);
    e->SetMaxValue(c.Max);
    EXPECT_EQ(e->LimitValue(c.In), c.Out) << double(c.Min) << ".." << double(c.Max) << " " << double(c.In);
  }
}

TEST_F(NumEditTest, KeysAreFilteredAsTheLimitsAndDecimalsSay) {
  Form = NewForm();
  auto* e = new TkCurrencyEdit(Form);
  e->SetParent(Form);
  e->SetBounds(10, 10, 120, 21);
  Form->Show();
  Pump();
  // Limits of 0 and 0 mean no limits. The minus sign depends on the lower limit: 0..255 refuses
  // it, -10..10 takes it.
  struct Case {
    long double Min, Max;
    const char* Text;
    char Key;
    bool Accepted;
  } cases[] = {
      {0, 0, "1,25", '3', false},  // a third decimal
      {0, 0, "1,2", '5', true},   {0, 255, "", '-', false}, {-10, 10, "", '-', true},
      {0, 0, "12", 'x', false},   {0, 0, "12", ',', true},  {0, 0, "1,5", ',', false},
  };
  for (const Case& c : cases) {
    e->SetMinValue(c.Min);
    e->SetMaxValue(c.Max);
    e->SetEditText(c.Text);
    // The caret goes to the end, so the key is judged as appended: after "1,25" a 3 would be one
    // decimal too many.
    e->SetSelStart(int(std::string(c.Text).size()));
    EXPECT_EQ(e->AcceptsKey(c.Key), c.Accepted) << c.Text << " + " << c.Key;
  }
}

TEST_F(NumEditTest, TypedValuesAreLimitedWhenTheFieldIsLeftAndShownFormatted) {
  Form = NewForm();
  auto* e = new TkCurrencyEdit(Form);
  e->SetParent(Form);
  e->SetBounds(10, 10, 120, 21);
  auto* other = new TEdit(Form);
  other->SetParent(Form);
  other->SetBounds(10, 40, 120, 21);
  e->SetMinValue(0);
  e->SetMaxValue(255);
  e->SetDecimalPlaces(0);
  Form->Show();
  Pump();
  e->SetFocus();
  Pump();
  // With everything selected the first accepted key replaces the old text instead of extending it.
  e->SelectAll();
  // A digit's character code is also its virtual key code, but the minus needs its own, 0xBD,
  // since its character code 0x2D is the Insert key.
  for (char k : std::string("-300")) {
    InjectKey(k == '-' ? UINT(0xBD) : UINT(k), true, std::string(1, k));
    InjectKey(k == '-' ? UINT(0xBD) : UINT(k), false);
  }
  Pump();
  EXPECT_EQ(e->EditText(), "300") << "the minus sign is refused";
  // Limiting waits for the focus to leave: 300 stands while typing and becomes 255 here.
  other->SetFocus();
  Pump();
  EXPECT_EQ(double(e->Value()), 255);
  EXPECT_EQ(e->EditText(), "255");

  // Both limits are now 0, so the large value below passes unlimited.
  e->SetMaxValue(0);
  e->SetDecimalPlaces(2);
  e->SetValue(1234567.891L);
  EXPECT_EQ(e->DisplayText(), "1 234 567,89") << "grouped, two decimals, no leading blanks";
  e->SetFocus();
  Pump();
  EXPECT_EQ(e->DisplayText(), "1234567,89") << "while editing: no grouping";
  // Escape brings back the text of the stored value, selected
  e->SetEditText("99");
  InjectKey(VK_ESCAPE, true, "\x1b");
  InjectKey(VK_ESCAPE, false);
  Pump();
  EXPECT_EQ(e->EditText(), "1234567,89");
  EXPECT_EQ(e->SelLength(), int(e->EditText().size()));
  // a text that is no number reads as the lower limit
  e->SetMinValue(3);
  e->SetEditText("abc");
  EXPECT_EQ(double(e->Value()), 3);
}

TEST_F(NumEditTest, CheckOnExitHandsTheConversionErrorToTheApplication) {
  Form = NewForm();
  auto* e = new TkCurrencyEdit(Form);
  e->SetParent(Form);
  e->SetBounds(10, 10, 120, 21);
  auto* other = new TEdit(Form);
  other->SetParent(Form);
  other->SetBounds(10, 40, 120, 21);
  e->CheckOnExit = true;
  Form->Show();
  Pump();
  e->SetFocus();
  Pump();
  e->SetEditText("12x");
  std::string shown;
  // The handler is global and the replacement captures a local string, so the old one must be back
  // before this test returns.
  auto saved = ControlsHandleException;
  ControlsHandleException = [&](TObject*, const std::exception& E) { shown = E.what(); };
  other->SetFocus();
  Pump();
  ControlsHandleException = saved;
  // Only the quoted input is looked for, so the wording of the message is free to change.
  EXPECT_NE(shown.find("12x"), std::string::npos) << shown;
  EXPECT_TRUE(e->Focused()) << "the field takes the focus back";
  EXPECT_EQ(e->EditText(), "12x") << "with the text to mend, selected";
  EXPECT_EQ(e->SelLength(), 3);
}

TEST_F(NumEditTest, AltDownOnACurrencyEditOpensNothing) {
  Form = NewForm();
  auto* e = new TkCurrencyEdit(Form);
  e->SetParent(Form);
  e->SetBounds(10, 10, 120, 21);
  Form->Show();
  Pump();
  e->SetFocus();
  Pump();
  // Alt goes down first and comes up last, so that Down arrives as Alt+Down.
  InjectKey(VK_MENU, true);
  InjectKey(VK_DOWN, true);
  InjectKey(VK_DOWN, false);
  InjectKey(VK_MENU, false);
  Pump();
  EXPECT_EQ(e->Calculator(), nullptr);
  EXPECT_FALSE(e->EmbeddedButton()->Visible());
}

// Follows a value through the popup and back: the edit's 2 becomes the readout, the keys make it
// 42, and "=" stores that in the edit and hides the form.
TEST_F(NumEditTest, TheButtonOpensTheCalculatorThatHandsBackItsResult) {
  Form = NewForm(300, 200);
  auto* e = new TkCustomNumEdit(Form);
  e->SetParent(Form);
  e->SetBounds(20, 20, 150, 21);
  int changes = 0;
  e->OnChange = [&](TObject*) { ++changes; };
  Form->Show();
  Pump();
  ASSERT_TRUE(e->EmbeddedButton()->Visible());
  e->SetValue(2);
  e->ClickButton();
  Pump();
  TkCalcForm* calc = e->Calculator();
  ASSERT_NE(calc, nullptr);
  EXPECT_TRUE(calc->Visible());
  EXPECT_EQ(calc->Height(), e->PopupHeight);
  const TPoint below = e->ClientToScreen(TPoint(0, 0));
  // The one pixel of slack lets the popup overlap the last row of the field's client area.
  EXPECT_GE(calc->Top(), below.Y + e->ClientHeight() - 1) << "under the field";
  EXPECT_EQ(calc->ReadoutText(), "2");
  for (char k : std::string("*21=")) calc->ProcessKey(k);
  Pump();
  EXPECT_EQ(double(e->Value()), 42);
  EXPECT_FALSE(calc->Visible());
  // Only some change is asked for, as setting the value may notify as well as the calculator.
  EXPECT_GT(changes, 0);
  // a second opening shows the same form again, starting from the edit's value
  e->ClickButton();
  Pump();
  EXPECT_EQ(e->Calculator(), calc);
  EXPECT_EQ(calc->ReadoutText(), "42");
  // The first Escape clears 42 to "0" and the second, on "0", closes the form; the edit keeps its
  // value.
  calc->ProcessKey(27);
  calc->ProcessKey(27);
  Pump();
  EXPECT_FALSE(calc->Visible()) << "Escape on \"0\" closes it";
  EXPECT_EQ(double(e->Value()), 42);
}

// First the program's own square panels must leave the window uncut. Then the panel gets a section
// with rounded corners, the popup is opened again, and its window region is compared with corner
// runs worked out here from the same mask.
TEST_F(NumEditTest, TheSkinnedCalculatorIsCutToTheSkinsRoundedCorners) {
  LoadProgramSkin();
  Form = NewForm(300, 260);
  Form->SetColor(TColor(0x00C000));
  auto* e = new TkCustomNumEdit(Form);
  e->SetParent(Form);
  e->SetBounds(20, 20, 150, 21);
  Form->Show();
  Pump();
  e->ClickButton();
  Pump();
  TkCalcForm* calc = e->Calculator();
  ASSERT_NE(calc, nullptr);
  ASSERT_TRUE(calc->Visible());
  EXPECT_TRUE(calc->CornerRects().empty()) << "the program's panels are square";
  // a section whose border mask has rounded (transparent) corners, for the panel
  std::string rounded;
  for (size_t i = 0; i < Manager->gd().size() && rounded.empty(); ++i) {
    const int m = Manager->gd()[i].FrameMaskIndex;
    // The index is used on the mask list below, so sections without a valid mask must be passed
    // over first.
    if (!Manager->IsMaskIndexValid(m)) continue;
    TAOR runs;
    // 200 is only a trial width: what matters is whether the mask yields any corner runs.
    AddMaskCornerRects(runs, 200, Manager->ma()[size_t(m)], 0, false);
    if (!runs.empty()) rounded = Manager->gd()[i].SectionName;
  }
  ASSERT_FALSE(rounded.empty());
  // Relies on the readout being "0", where a single Escape closes the popup; the new section is
  // then checked on a fresh opening.
  calc->ProcessKey(27);
  Pump();
  calc->MainPanel->SkinData()->SetSkinSection(rounded);
  e->ClickButton();
  Pump();
  ASSERT_TRUE(calc->Visible());
  Shot(calc, "calculator_corners");
  const int mask = calc->MainPanel->SkinData()->BorderMaskIndex;
  ASSERT_TRUE(Manager->IsMaskIndexValid(mask)) << "the panel's border mask";
  // the runs of the mask's corners, placed for the form: exactly what the window lacks
  TAOR want;
  const TkMaskData& md = Manager->ma()[size_t(mask)];
  // The top corners start at row 0, the bottom ones at a row counted back from the form's height,
  // both for the form's real width.
  AddMaskCornerRects(want, calc->Width(), md, 0, false);
  AddMaskCornerRects(want, calc->Width(), md, calc->Height() - md.MB, true);
  ASSERT_FALSE(want.empty());
  ASSERT_EQ(calc->CornerRects().size(), want.size());
  // GetWindowRgn copies into a region that must already exist and returns 0 for a window without
  // one. The copy belongs to this test, hence the DeleteObject below.
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(calc->Handle(), rgn), 0);
  int cut = 0;
  // Each run is checked along its top row; Right is exclusive, as in any rectangle.
  for (const TRect& r : want)
    for (int x = r.Left; x < r.Right; ++x) {
      EXPECT_FALSE(PtInRegion(rgn, x, r.Top)) << x << "," << r.Top;
      ++cut;
    }
  EXPECT_GT(cut, 0);
  EXPECT_TRUE(PtInRegion(rgn, calc->Width() / 2, 0)) << "the edge between the corners stays";
  EXPECT_TRUE(PtInRegion(rgn, calc->Width() / 2, calc->Height() / 2));
  DeleteObject(rgn);
  // the mouse at a cut corner is over what lies under the popup
  RECT wr{};
  // Region coordinates count from the window's top left corner, so the window's screen position is
  // added before asking what lies at a point.
  GetWindowRect(calc->Handle(), &wr);
  const TRect corner = want.front();
  // The point may hit a child control, so the root windows are compared.
  EXPECT_NE(GetAncestor(WindowFromPoint(POINT{wr.left + corner.Left, wr.top + corner.Top}), GA_ROOT), calc->Handle());
  EXPECT_EQ(GetAncestor(WindowFromPoint(POINT{wr.left + calc->Width() / 2, wr.top + 1}), GA_ROOT), calc->Handle());
  calc->ProcessKey(27);
  Pump();
}

TEST_F(NumEditTest, CurrencyEditReadsAndWritesItsPropertiesInLayouts) {
  // Must come before the reading, which has to create TkCurrencyEdit from its class name.
  RegisterNumEditControls();
  TForm* f = NewForm();
  ReadComponentText(f,
                    "Form1 : TForm {\n"
                    "  Red : TkCurrencyEdit { Left = 4  Top = 4  DisplayFormat = \"0\"  DecimalPlaces = 0\n"
                    "    MaxValue = 255  Value = 128 }\n"
                    "}\n",
                    TLayoutBindings());
  auto* e = dynamic_cast<TkCurrencyEdit*>(f->FindComponent("Red"));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->ValueAsInteger(), 128);
  EXPECT_EQ(e->DisplayFormat(), "0");
  // The layout gives no width, so 80 is the control's own default.
  EXPECT_EQ(e->Width(), 80);
  // The properties are searched for one by one, so their order and whatever else is written do not
  // matter.
  const std::string text = WriteComponentText(f);
  for (const char* s : {"DisplayFormat = \"0\"", "DecimalPlaces = 0", "MaxValue = 255", "Value = 128"})
    EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
}

}  // namespace
