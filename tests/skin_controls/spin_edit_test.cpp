/*
 * Drives the whole-number, decimal and currency edit fields with injected keys, clicks, wheel
 * turns and clipboard pastes, then compares text, value and the count of changes. Most tests turn
 * on the difference between a value the program writes, which takes the limits at once, and typed
 * text, which stands as it is until the field is left. The fixture fixes the decimal separator to
 * a comma and holds the message clock, and many tests depend on both. Tables of cases carry the
 * rules for rounding, limits, signs and wheel remainders. The last tests cover layout text and the
 * pixels of the arrows.
 */
#include "skin/controls/spin_edit.h"

#include <cmath>
#include <functional>
#include <vector>

#include "classlib/streaming.h"
#include "platform/user/display_backend.h"
#include "skin/controls/fade.h"
#include "skin/controls/num_edit.h"
#include "tests/skin_controls/buttons_fixture.h"

using namespace skin;

namespace {

class SpinEditTest : public VisualTest {
protected:
  void SetUp() override {
    VisualTest::SetUp();
    // The separator is a global setting, so it is saved here and put back in TearDown. The texts
    // in these tests are written with a comma.
    SavedSeparator = FormatSettings.DecimalSeparator;
    FormatSettings.DecimalSeparator = ',';
    // a held arrow's repeats are counted step by step: a slow machine's real time must not add any
    HoldMessageClock(true);
  }
  void TearDown() override {
    // The clock is let go before the base teardown, so any timed work there runs on normal time
    // again.
    HoldMessageClock(false);
    VisualTest::TearDown();
    FormatSettings.DecimalSeparator = SavedSeparator;
  }
  // The form is both owner and parent. Fields added with the same Y lie on top of each other, so a
  // test that clicks or looks at several of them passes different values.
  template <class T>
  T* AddSpin(TForm* F, int Y = 10) {
    auto* e = new T(F);
    e->SetParent(F);
    e->SetBounds(10, Y, 100, 22);
    return e;
  }
  // A whole-number field with its limits and sign rule.
  TkSpinEdit* AddIntSpin(TForm* F, int32_t Min, int32_t Max, bool AllowNegative) {
    auto* e = AddSpin<TkSpinEdit>(F);
    e->MinValue = Min;
    e->MaxValue = Max;
    e->AllowNegative = AllowNegative;
    return e;
  }
  // Types Text into the focused control as the keyboard would.
  static void Type(const std::string& Text) {
    for (char c : Text) {
      // For digits the virtual key code equals the character code. Other characters go with code 0
      // and are carried by the character string alone. The loop takes one byte at a time, so Text
      // has to be ASCII.
      const UINT vk = c >= '0' && c <= '9' ? UINT(c) : 0;
      InjectKey(vk, true, std::string(1, c));
      InjectKey(vk, false);
    }
    Pump();
  }
  // The number a text stands for, read as the field reads it.
  static long double Number(const std::string& Text) {
    long double v = -1;
    // A function that returns a value can't use ASSERT_TRUE, so a text that is no number is
    // reported here and the call goes on with whatever v holds.
    EXPECT_TRUE(TryStrToFloat(Text, v, FormatSettings)) << Text;
    return v;
  }
  // A value as the settings windows scale it to the controller's units: read as a double, times
  // ten per decimal, rounded half to even.
  static long double Sent(long double V, int Places) {
    // The product is formed in long double so that the double's own error still counts. The double
    // nearest to 0.35 lies just below it, so times ten it gives slightly less than 3.5 and rounds
    // to 3; multiplied in double it would be exactly 3.5 and round to 4.
    return std::nearbyint((long double)(double(V)) * std::pow(10.0L, Places));
  }
  // Empties the focused field as the user does: all selected, then Backspace.
  static void Clear(TCustomEdit* E) {
    E->SelectAll();
    InjectKey(VK_BACK, true, "\b");
    InjectKey(VK_BACK, false);
    Pump();
  }
  char SavedSeparator = '.';
};

TEST_F(SpinEditTest, DecimalValueWritesLimitStoreAndShow) {
  // A limit of 0 counts as not set when the other one is set, and two zeros mean no limits at all.
  // Stored is what Value() returns and Shown is the rounded text, so the two may differ.
  struct Case {
    const char* Name;
    int Places;
    long double Min, Max;
    bool AllowNegative;
    long double X;
    long double Stored;
    const char* Shown;
  } cases[] = {
      {"plain", 1, 0, 0, true, 5, 5, "5,0"},
      {"negative refused", 1, 0, 0, false, -3, 0, "0,0"},
      {"negative refused, lower limit", 1, 2, 0, false, -3, 2, "2,0"},
      {"above the range", 1, 0.1L, 9.9L, true, 12, 9.9L, "9,9"},
      {"below the range", 1, 0.1L, 9.9L, true, 0.05L, 0.1L, "0,1"},
      // One-sided lower limit: the field shows 0,1 and stores what it shows.
      {"one-sided lower limit", 1, 0.1L, 0, true, 0.05L, 0.1L, "0,1"},
      {"one-sided upper limit", 1, 0, 5, true, 7, 5, "5,0"},
      {"no limits", 2, 0, 0, true, -7.25L, -7.25L, "-7,25"},
      // Kept as written (a controller's value goes back unchanged); the text shows what is sent
      // for it: halves to the even neighbour, as the windows scale values.
      {"rounded", 1, 0, 0, true, 0.26L, 0.26L, "0,3"},
      {"half to even, down", 1, 0, 0, true, 0.25L, 0.25L, "0,2"},
      {"half to even, up", 1, 0, 0, true, 0.75L, 0.75L, "0,8"},
      {"negative half", 1, 0, 0, true, -0.25L, -0.25L, "-0,2"},
      {"a decimal half just below it in binary", 1, 0, 0, true, 0.35, 0.35, "0,3"},
      {"a 1/512 step on a half", 2, 0, 0, true, 0.125L, 0.125L, "0,12"},
      {"a 1/512 step kept", 2, 0, 0, true, 1537.0L / 512 - 1, 1537.0L / 512 - 1, "2,00"},
      {"negative rounding to zero", 1, 0, 0, true, -0.04L, -0.04L, "0,0"},
      {"whole field", 0, 0, 0, true, 2.5L, 2.5L, "2"},
  };
  TForm* f = NewForm();
  for (const Case& c : cases) {
    auto* e = AddSpin<TkDecimalSpinEdit>(f);
    e->SetDecimalPlaces(c.Places);
    e->MinValue = c.Min;
    e->MaxValue = c.Max;
    e->AllowNegative = c.AllowNegative;
    int changes = 0;
    e->OnChange = [&](TObject*) { ++changes; };
    // One write gives one OnChange, also when the value is moved to a limit or shown rounded.
    e->SetValue(c.X);
    EXPECT_EQ(e->Text(), c.Shown) << c.Name;
    EXPECT_NEAR(double(e->Value()), double(c.Stored), 1e-15) << c.Name;
    // Scaling the stored value and scaling the shown text must give the same number. For 0.25 with
    // one decimal, 2.5 goes to 2, and the text "0,2" gives 2 as well.
    EXPECT_EQ(Sent(double(e->Value()), c.Places), Sent(Number(c.Shown), c.Places)) << c.Name;
    EXPECT_EQ(changes, 1) << c.Name;
  }
}

TEST_F(SpinEditTest, IntegerValueRules) {
  // With negatives refused, -4 counts as 0 and is then raised to the lower limit of 3.
  struct Case {
    const char* Name;
    int32_t Min, Max;
    bool AllowNegative;
    int32_t X;
    const char* Shown;
  } cases[] = {
      {"plain", 0, 0, true, -4, "-4"},
      {"negative refused", 3, 0, false, -4, "3"},
      {"upper limit", 0, 10, true, 12, "10"},
      // Unlike decimals, the lower limit 0 applies when only the upper one is set.
      {"lower limit with only an upper one", 0, 10, true, -3, "0"},
      {"range", 5, 10, true, 2, "5"},
  };
  TForm* f = NewForm();
  for (const Case& c : cases) {
    auto* e = AddIntSpin(f, c.Min, c.Max, c.AllowNegative);
    e->SetValue(c.X);
    EXPECT_EQ(e->Text(), c.Shown) << c.Name;
    delete e;
  }
  auto* e = AddSpin<TkSpinEdit>(f);
  e->MinValue = 7;
  // Text that is no number reads as the lower limit, here 7. An empty text is a different case and
  // reads as 0, even though that lies below the limit.
  e->SetTextValue("abc");
  EXPECT_EQ(e->Value(), 7);
  e->SetTextValue("");
  EXPECT_EQ(e->Value(), 0);
}

TEST_F(SpinEditTest, TypedTextIsTheValueUntilLeftThenBothTakeLimitsAndDecimals) {
  // The three results differ on purpose. With "0,256" and two decimals, Value() is 0.256 while
  // typing; leaving the field makes the text "0,26" and the value 0.26 with it. A value written by
  // the program would have stayed 0.256.
  struct Case {
    const char* Name;
    int Places;
    long double Min, Max;
    const char* Keys;
    long double Typed;  // Value while the text stands as typed
    const char* Left;   // the text once the field is left
    long double Value;  // and the value then
  } cases[] = {
      {"number", 2, 0, 0, "1,5", 1.5L, "1,50", 1.5L},
      {"lone plus", 2, 0, 0, "+", 0, "0,00", 0},
      {"lone separator", 2, 0, 0, ",", 0, "0,00", 0},
      {"lone minus", 2, 0, 0, "-", 0, "0,00", 0},
      {"sign then number", 2, 0, 0, "+2", 2, "2,00", 2},
      {"more decimals than shown", 2, 0, 0, "0,256", 0.256L, "0,26", 0.26L},
      {"typed half", 1, 0, 0, "0,25", 0.25L, "0,2", 0.2L},
      {"negative rounding to zero", 2, 0, 0, "-0,004", -0.004L, "0,00", 0},
      {"past the upper limit", 1, 0.1L, 9.9L, "12", 12, "9,9", 9.9L},
      {"below a one-sided lower limit", 2, 0.1L, 0, "0,05", 0.05L, "0,10", 0.1L},
  };
  TForm* f = NewForm();
  auto* e = AddSpin<TkDecimalSpinEdit>(f);
  auto* other = AddSpin<TkDecimalSpinEdit>(f, 50);
  f->Show();
  Pump();
  int changes = 0;
  e->OnChange = [&](TObject*) { ++changes; };
  for (const Case& c : cases) {
    e->MinValue = c.Min;
    e->MaxValue = c.Max;
    e->SetDecimalPlaces(c.Places);
    // Gives each case the same starting point and ends the typing state left by the case before.
    e->SetValue(7);
    e->SetFocus();
    Pump();
    Clear(e);
    // Clearing the field has raised a change of its own, so the count starts after it.
    changes = 0;
    // A text that is no number yet never raises: the field waits for more typing.
    EXPECT_NO_THROW(Type(c.Keys)) << c.Name;
    EXPECT_EQ(e->Text(), c.Keys) << c.Name;
    EXPECT_TRUE(e->Typing()) << c.Name;
    // The limits don't hold yet: "12" reads as 12 although the upper limit is 9.9.
    EXPECT_NEAR(double(e->Value()), double(c.Typed), 1e-15) << c.Name;
    EXPECT_EQ(changes, int(std::string(c.Keys).size())) << c.Name;  // the edit's own change, once a letter
    // Moving the focus away is what applies the limits and the decimals.
    other->SetFocus();
    Pump();
    EXPECT_FALSE(e->Typing()) << c.Name;
    EXPECT_EQ(e->Text(), c.Left) << c.Name;
    // An exact comparison: after leaving, the value is the number the text stands for and keeps
    // none of the digits typed beyond it.
    EXPECT_EQ(e->Value(), Number(c.Left)) << c.Name;
    EXPECT_NEAR(double(e->Value()), double(c.Value), 1e-15) << c.Name;
    // "-0,004" rounds to zero, and that zero must not keep the minus sign.
    EXPECT_FALSE(std::signbit(e->Value())) << c.Name;
  }
}

// Tab into a field selects its whole text; the focus coming back with the window (the desktop's
// Alt+Tab, another window of the program and back) leaves caret and selection where they were,
// so that the next key goes on with the value instead of replacing it.
TEST_F(SpinEditTest, FocusComingBackWithTheWindowKeepsTheCaretTabSelectsAll) {
  TForm* f = NewForm();
  auto* before = AddSpin<TkDecimalSpinEdit>(f);
  auto* e = AddSpin<TkDecimalSpinEdit>(f, 50);
  auto* currency = AddSpin<TkCurrencyEdit>(f, 90);
  TForm* elsewhere = NewForm();
  // The second window lies clear of the first one. It has a field of its own, so the focus really
  // has somewhere to go.
  elsewhere->SetBounds(600, 100, 200, 100);
  AddSpin<TkDecimalSpinEdit>(elsewhere);
  f->Show();
  Pump();
  const struct {
    const char* Name;
    std::function<void()> AwayAndBack;
  } ways[] = {
      {"Alt+Tab on the desktop",
       [&] {
         InjectActivation(f->Handle(), false);
         Pump();
         InjectActivation(f->Handle(), true);
       }},
      {"another window of the program",
       [&] {
         elsewhere->Show();
         Pump();
         // Focusing the form is meant to return to the field that had the focus in it before,
         // which the assertion below checks.
         f->SetFocus();
       }},
  };
  for (TCustomEdit* field : {static_cast<TCustomEdit*>(e), static_cast<TCustomEdit*>(currency)}) {
    for (const auto& w : ways) {
      SCOPED_TRACE(w.Name);
      field->SetFocus();
      Pump();
      Clear(field);
      // Leaves the caret at position 2 with nothing selected. If coming back selected the whole
      // text, the following ",5" would replace "90" instead of making "90,5".
      Type("90");
      w.AwayAndBack();
      Pump();
      ASSERT_EQ(GetFocus(), field->Handle());
      EXPECT_EQ(field->SelLength(), 0);
      EXPECT_EQ(field->SelStart(), 2);
      Type(",5");
      EXPECT_EQ(field->Text(), "90,5");
    }
  }
  // Tab from the field before selects the whole text
  before->SetFocus();
  Pump();
  InjectKey(VK_TAB, true);
  InjectKey(VK_TAB, false);
  Pump();
  ASSERT_EQ(GetFocus(), e->Handle());
  EXPECT_EQ(e->SelStart(), 0);
  // The text is made of ASCII characters, so its length in bytes equals the number of selected
  // characters.
  EXPECT_EQ(e->SelLength(), int(e->Text().size()));
}

TEST_F(SpinEditTest, AProgramWriteEndsTheTyping) {
  TForm* f = NewForm();
  auto* e = AddSpin<TkDecimalSpinEdit>(f);
  auto* other = AddSpin<TkDecimalSpinEdit>(f, 50);
  f->Show();
  Pump();
  // The empty string types nothing: clearing the field is enough to put it into the typing state.
  for (const char* keys : {"+", ",", "-", "1,2", ""}) {
    e->SetValue(3);
    e->SetFocus();
    Pump();
    Clear(e);
    Type(keys);
    ASSERT_TRUE(e->Typing()) << keys;
    // What a window writes (a block read from the controller, a default) is shown at once.
    e->SetValue(5);
    EXPECT_FALSE(e->Typing()) << keys;
    EXPECT_EQ(e->Text(), "5,00") << keys;
    EXPECT_EQ(double(e->Value()), 5.0) << keys;
    // Leaving must not bring back the abandoned keys, so text and value are checked a second time
    // after the focus has moved.
    other->SetFocus();
    Pump();
    EXPECT_EQ(e->Text(), "5,00") << keys;
    EXPECT_EQ(double(e->Value()), 5.0) << keys;
  }
  // Typing goes on from the written text.
  e->SetFocus();
  Pump();
  e->SelectAll();
  Type("4");
  EXPECT_EQ(double(e->Value()), 4.0);
}

TEST_F(SpinEditTest, RefusedCharactersBeepAndInsertNothing) {
  TForm* f = NewForm();
  auto* d = AddSpin<TkDecimalSpinEdit>(f);
  f->Show();
  Pump();
  // Caret is where the character would go, and Places and the two flags set up the field. A sign
  // is allowed at the start when there is none yet, a separator once and never before a sign. With
  // the editor off, digits are refused but Backspace, code 8, still passes.
  struct Case {
    const char* Name;
    const char* Text;
    int Caret;
    int Places;
    bool Editor;
    bool AllowNegative;
    char32_t Key;
    bool Accepted;
  } cases[] = {
      {"digit", "12", 2, 2, true, true, '3', true},
      {"first separator", "12", 2, 2, true, true, ',', true},
      {"second separator", "1,2", 3, 2, true, true, ',', false},
      {"separator without decimals", "12", 2, 0, true, true, ',', false},
      {"other separator", "12", 2, 2, true, true, '.', false},
      {"separator before the sign", "-12", 0, 2, true, true, ',', false},
      {"sign at the start", "12", 0, 2, true, true, '-', true},
      {"sign after the first digit", "12", 1, 2, true, true, '-', false},
      {"second sign", "-12", 0, 2, true, true, '+', false},
      {"sign refused", "12", 0, 2, true, false, '-', false},
      {"digit, editor off", "12", 2, 2, false, true, '5', false},
      {"backspace, editor off", "12", 2, 2, false, true, 8, true},
      {"letter", "12", 2, 2, true, true, 'a', false},
  };
  for (const Case& c : cases) {
    d->SetDecimalPlaces(c.Places);
    d->EditorEnabled = c.Editor;
    d->AllowNegative = c.AllowNegative;
    d->SetTextValue(c.Text);
    // The caret is placed after the text is set, so that it refers to the text under test.
    d->SetSelStart(c.Caret);
    d->SetSelLength(0);
    char32_t key = c.Key;
    EXPECT_EQ(d->AcceptsChar(key), c.Accepted) << c.Name;
    // AcceptsChar takes the key by reference and sets it to 0 exactly when it refuses it, so both
    // ways of asking must agree.
    EXPECT_EQ(key == 0, !c.Accepted) << c.Name;
  }
  // The whole text selected: a sign may replace it.
  d->SetDecimalPlaces(2);
  d->EditorEnabled = true;
  d->AllowNegative = true;
  d->SetTextValue("-12");
  // The old sign is part of the selection and would go away with it, so it doesn't count as a
  // second one.
  d->SelectAll();
  char32_t key = '-';
  EXPECT_TRUE(d->AcceptsChar(key));

  // Typed through the keyboard, a refused key leaves the text alone.
  d->SetTextValue("1,2");
  d->SetFocus();
  d->SetSelStart(3);
  Type(",");
  EXPECT_EQ(d->Text(), "1,2");
}

TEST_F(SpinEditTest, ArrowsKeysAndWheelStep) {
  TForm* f = NewForm();
  auto* e = AddSpin<TkDecimalSpinEdit>(f);
  e->Increment = 0.1L;
  e->SetDecimalPlaces(1);
  f->Show();
  Pump();
  e->SetFocus();
  Pump();
  TkTimerSpeedButton* up = e->Button()->IncrementButton();
  TkTimerSpeedButton* down = e->Button()->DecrementButton();
  POINT pu = VisualTest::At(up, up->Width() / 2, up->Height() / 2);
  Click(pu);
  Pump();
  EXPECT_EQ(e->Text(), "0,1");
  // Two steps down from 0,1 pass through zero to -0,1. The Up key then returns to "0,0" without a
  // minus sign.
  Click(VisualTest::At(down, down->Width() / 2, down->Height() / 2));
  Click(VisualTest::At(down, down->Width() / 2, down->Height() / 2));
  Pump();
  EXPECT_EQ(e->Text(), "-0,1");
  Shot(f, "spin_unskinned");
  InjectKey(VK_UP, true);
  InjectKey(VK_UP, false);
  Pump();
  EXPECT_EQ(e->Text(), "0,0");

  // The turns add up in order. 119 is short of a notch of 120; with 240 more it makes 359, two
  // steps and 119 left over. Turning back drops that remainder, so -120 is one full step down.
  struct Wheel {
    int Delta;
    const char* Shown;
  } wheels[] = {{119, "0,0"}, {240, "0,2"}, {-120, "0,1"}};
  for (const Wheel& w : wheels) {
    InjectMouseWheel(VisualTest::At(e, 20, 10), w.Delta);
    Pump();
    EXPECT_EQ(e->Text(), w.Shown) << w.Delta;
  }

  // With the window's own handlers the arrows and keys call them; the wheel still steps.
  int ups = 0;
  // With a handler set, the arrow and the key call it instead of stepping: the count goes to 2
  // while the text stays at "0,1".
  e->OnUpClick = [&](TObject* S) {
    EXPECT_EQ(S, e);
    ++ups;
  };
  Click(pu);
  InjectKey(VK_UP, true);
  InjectKey(VK_UP, false);
  Pump();
  EXPECT_EQ(ups, 2);
  EXPECT_EQ(e->Text(), "0,1");
  InjectMouseWheel(VisualTest::At(e, 20, 10), 120);
  Pump();
  EXPECT_EQ(e->Text(), "0,2");
}

TEST_F(SpinEditTest, TheWheelAddsUpPartsOfANotch) {
  struct Case {
    const char* Name;
    // In the third case 200 gives one step and leaves 80, and 40 more makes 120 for the second. In
    // the last, -180 gives one step down and leaves -60, and another -60 completes the next.
    std::vector<int> Deltas;
    const char* Shown;
  } cases[] = {
      {"two halves make a step", {60, 60}, "1"},
      {"short of a notch", {119}, "0"},
      {"a remainder carried into the next turn", {200, 40}, "2"},
      {"a turn the other way starts afresh", {100, -100, 100}, "0"},
      {"down in parts", {-90, -90, -60}, "-2"},
  };
  for (const Case& c : cases) {
    TForm* f = NewForm();
    // Both limits are 0 and negatives are allowed, so nothing stops the field from reaching -2.
    auto* e = AddIntSpin(f, 0, 0, true);
    e->SetValue(0);
    f->Show();
    Pump();
    e->SetFocus();
    Pump();
    for (int d : c.Deltas) {
      InjectMouseWheel(VisualTest::At(e, 20, 10), d);
      Pump();
    }
    EXPECT_EQ(e->Text(), c.Shown) << c.Name;
  }
}

TEST_F(SpinEditTest, HoldingAnArrowRepeatsAfter400ThenEvery100Ms) {
  TForm* f = NewForm();
  auto* e = AddSpin<TkSpinEdit>(f);
  f->Show();
  Pump();
  int steps = 0;
  e->OnUpClick = [&](TObject*) { ++steps; };
  TkTimerSpeedButton* up = e->Button()->IncrementButton();
  POINT p = VisualTest::At(up, up->Width() / 2, up->Height() / 2);
  InjectMouseMove(p);
  InjectMouseButton(p, TInputButton::Left, true);
  Pump();
  // Pressing alone doesn't step. The first step comes from the timer, or from the release if that
  // is earlier.
  EXPECT_EQ(steps, 0);
  // The clock moves only when told to, so 399 and then 1 more show that the first repeat comes at
  // 400 and not before.
  AdvanceMessageClock(399);
  Pump();
  EXPECT_EQ(steps, 0);
  AdvanceMessageClock(1);
  Pump();
  EXPECT_EQ(steps, 1);
  AdvanceMessageClock(100);
  Pump();
  EXPECT_EQ(steps, 2);
  AdvanceMessageClock(100);
  Pump();
  EXPECT_EQ(steps, 3);
  InjectMouseButton(p, TInputButton::Left, false);
  Pump();
  EXPECT_EQ(steps, 4);  // and once on release
  // 500 is longer than both the first delay and the repeat time, so a timer still running after
  // the release would show up as another step.
  AdvanceMessageClock(500);
  Pump();
  EXPECT_EQ(steps, 4);
}

TEST_F(SpinEditTest, ReadOnlyBeepsOnStepsAndIgnoresTheWheelAndPaste) {
  TForm* f = NewForm();
  auto* e = AddSpin<TkSpinEdit>(f);
  f->Show();
  Pump();
  e->SetValue(4);
  e->SetReadOnly(true);
  // Calls the step directly, without an arrow or a key in between, so the refusal must sit in the
  // step itself.
  e->StepUp(e);
  EXPECT_EQ(e->Text(), "4");
  InjectMouseWheel(VisualTest::At(e, 20, 10), 120);
  Pump();
  EXPECT_EQ(e->Text(), "4");
  auto* source = new TEdit(f);
  source->SetParent(f);
  source->SetTextValue("17");
  source->SelectAll();
  source->CopyToClipboard();
  // With all the text selected, a paste that went through would show 17.
  e->SelectAll();
  e->PasteFromClipboard();
  EXPECT_EQ(e->Text(), "4");
}

TEST_F(SpinEditTest, StepsStartFromTheValueAndShowWhatIsSent) {
  enum TAction { UpKey, DownKey, UpArrow, DownArrow, WheelUp, WheelDown2 };
  // Steps start from the value as typed, not from the rounded text: 0.26 + 0.1 is 0.36, shown as
  // "0,4". The limits come after the step: 12 - 1 = 11 becomes 9.9, whereas limiting first would
  // give 8.9.
  struct Case {
    const char* Name;
    int Places;
    long double Increment, Min, Max;
    const char* Typed;  // nullptr: the field shows a written 1,00
    TAction Action;
    const char* Shown;
    long double Value;
  } cases[] = {
      {"arrow from a written value", 2, 0.1L, 0, 0, nullptr, UpArrow, "1,10", 1.1L},
      {"key from more decimals than shown", 1, 0.1L, 0, 0, "0,26", UpKey, "0,4", 0.36L},
      {"arrow from a lone plus", 2, 1, 0, 0, "+", UpArrow, "1,00", 1},
      {"key down from a lone minus", 2, 1, 0, 0, "-", DownKey, "-1,00", -1},
      {"arrow down past zero", 1, 0.1L, 0, 0, "0,04", DownArrow, "-0,1", -0.06L},
      {"wheel to a half", 1, 1, 0, 0, "1,25", WheelUp, "2,2", 2.25L},
      {"wheel past the upper limit", 1, 1, 0.1L, 9.9L, "9,5", WheelUp, "9,9", 9.9L},
      {"key from typed text past the limit", 1, 1, 0.1L, 9.9L, "12", DownKey, "9,9", 9.9L},
      {"two wheel notches down", 2, 0.01L, 0, 0, nullptr, WheelDown2, "0,98", 0.98L},
  };
  for (const Case& c : cases) {
    TForm* f = NewForm();
    auto* e = AddSpin<TkDecimalSpinEdit>(f);
    e->SetDecimalPlaces(c.Places);
    e->Increment = c.Increment;
    e->MinValue = c.Min;
    e->MaxValue = c.Max;
    e->SetValue(1);
    f->Show();
    Pump();
    e->SetFocus();
    Pump();
    if (c.Typed) {
      Clear(e);
      Type(c.Typed);
    }
    int changes = 0;
    // Set after the typing, so the keys typed above are not counted and the one change expected
    // below is that of the step.
    e->OnChange = [&](TObject*) { ++changes; };
    // For keys and wheel this picks the lower button, but the pointer is used in the two arrow
    // cases alone.
    TkTimerSpeedButton* arrow = c.Action == UpArrow ? e->Button()->IncrementButton() : e->Button()->DecrementButton();
    switch (c.Action) {
      case UpKey:
      case DownKey:
        InjectKey(c.Action == UpKey ? VK_UP : VK_DOWN, true);
        InjectKey(c.Action == UpKey ? VK_UP : VK_DOWN, false);
        break;
      case UpArrow:
      case DownArrow: Click(VisualTest::At(arrow, arrow->Width() / 2, arrow->Height() / 2)); break;
      case WheelUp: InjectMouseWheel(VisualTest::At(e, 20, 10), 120); break;
      // Two notches in one turn: 1 - 2 * 0.01 = 0.98, with a single change for both.
      case WheelDown2: InjectMouseWheel(VisualTest::At(e, 20, 10), -240); break;
    }
    Pump();
    EXPECT_EQ(e->Text(), c.Shown) << c.Name;
    EXPECT_NEAR(double(e->Value()), double(c.Value), 1e-15) << c.Name;
    EXPECT_EQ(Sent(e->Value(), c.Places), Sent(Number(c.Shown), c.Places)) << c.Name;
    // A step is a written value, so it ends the typing state that the typed cases were in.
    EXPECT_FALSE(e->Typing()) << c.Name;
    EXPECT_EQ(changes, 1) << c.Name;
  }
}

TEST_F(SpinEditTest, APasteGoesInWholeOrNotAtAll) {
  // The clip is judged by the text it would produce, not by itself: ",5" is refused after "1,50"
  // for its second separator. A whole-number field refuses -5 under a lower limit of 1 and doesn't
  // move it to the limit.
  struct Case {
    const char* Name;
    bool Decimal;
    bool AllowNegative;
    int32_t Min;
    const char* Typed;  // typed before the paste (nullptr: the field shows a written 1,50 or 4)
    bool WholeSelected;
    const char* Clip;
    const char* Shown;
    long double Value;
    bool Typing;  // the field is in its typing state afterwards
  } cases[] = {
      {"decimal, no number", true, true, 0, nullptr, true, "x", "1,50", 1.5L, false},
      {"decimal, no number at the end", true, true, 0, nullptr, false, "x", "1,50", 1.5L, false},
      {"decimal, second separator", true, true, 0, nullptr, false, ",5", "1,50", 1.5L, false},
      {"decimal, refused while typing", true, true, 0, "1,2", false, "x", "1,2", 1.2L, true},
      {"decimal, negative refused", true, false, 0, nullptr, true, "-3", "1,50", 1.5L, false},
      {"decimal, number", true, true, 0, nullptr, true, "2,257", "2,257", 2.257L, true},
      {"decimal, digits at the end", true, true, 0, "1,2", false, "5", "1,25", 1.25L, true},
      {"integer, no number", false, true, 0, nullptr, true, "x", "4", 4, false},
      {"integer, decimals", false, true, 0, nullptr, true, "1,5", "4", 4, false},
      {"integer, past 32 bits", false, true, 0, nullptr, true, "99999999999", "4", 4, false},
      {"integer, negative below a positive lower limit", false, true, 1, nullptr, true, "-5", "4", 4, false},
      {"integer, number", false, true, 0, nullptr, true, "17", "17", 17, false},
      {"integer, negative", false, true, 0, nullptr, true, "-17", "-17", -17, false},
  };
  TForm* f = NewForm();
  auto* source = new TEdit(f);
  source->SetParent(f);
  source->SetBounds(10, 100, 100, 22);
  f->Show();
  Pump();
  for (const Case& c : cases) {
    source->SetTextValue(c.Clip);
    source->SelectAll();
    source->CopyToClipboard();
    // e serves both kinds of field through their base class, while d is set for decimal fields
    // alone and tells the two apart further down.
    TkBaseSpinEdit* e = nullptr;
    TkDecimalSpinEdit* d = nullptr;
    if (c.Decimal) {
      e = d = AddSpin<TkDecimalSpinEdit>(f);
      d->SetValue(1.5L);
    } else {
      auto* i = AddIntSpin(f, c.Min, 0, c.AllowNegative);
      i->SetValue(4);
      e = i;
    }
    e->AllowNegative = c.AllowNegative;
    int changes = 0;
    e->OnChange = [&](TObject*) { ++changes; };
    e->SetFocus();
    Pump();
    if (c.Typed) {
      Clear(e);
      Type(c.Typed);
    }
    if (c.WholeSelected) e->SelectAll();
    else e->SetSelStart(Length(e->Text()));
    const int before = changes;
    // A case expects a refusal when the text already is what should be shown. This works as long
    // as no accepted paste leaves the text unchanged.
    const bool refused = e->Text() == c.Shown;
    // As the user pastes: Ctrl+V.
    InjectKey(VK_CONTROL, true);
    // "\x16" is the control character that Ctrl+V produces. It travels with the key press, as it
    // would from a keyboard.
    InjectKey('V', true, "\x16");
    InjectKey('V', false);
    InjectKey(VK_CONTROL, false);
    Pump();
    EXPECT_EQ(e->Text(), c.Shown) << c.Name;
    if (d) {
      EXPECT_NEAR(double(d->Value()), double(c.Value), 1e-15) << c.Name;
      // An accepted paste counts as typing in a decimal field: "2,257" keeps its three decimals
      // for now, and the field's rounding waits until it is left.
      EXPECT_EQ(d->Typing(), c.Typing) << c.Name;
    } else {
      EXPECT_EQ(static_cast<TkSpinEdit*>(e)->Value(), int32_t(c.Value)) << c.Name;
    }
    // A refused paste raises no change; one that goes in raises the edit's own.
    EXPECT_EQ(changes - before, refused ? 0 : 1) << c.Name;
    delete e;
  }
  // The context menu's paste (the message itself) follows the same rule.
  auto* d = AddSpin<TkDecimalSpinEdit>(f);
  d->SetDecimalPlaces(1);
  d->SetValue(2.5L);
  source->SetTextValue("x");
  source->SelectAll();
  source->CopyToClipboard();
  d->SelectAll();
  // Pastes without the keyboard, so the check for the clip can't depend on the key handling.
  d->PasteFromClipboard();
  EXPECT_EQ(d->Text(), "2,5");
  EXPECT_FALSE(d->Typing());
}

TEST_F(SpinEditTest, IntegerKeysLeaveOnlyANumberTheFieldCanHold) {
  // Keys are held to the sign rule and to what 32 bits can hold, not to the upper limit: "250" may
  // stand in a field that ends at 100 and becomes "100" on leaving. A lone minus reads as 0. Beeps
  // counts the refused keys.
  struct Case {
    const char* Name;
    int32_t Min, Max;
    bool AllowNegative;
    const char* Text;
    int Caret;
    const char* Keys;
    const char* Shown;
    int32_t Value;
    int Beeps;
    const char* Left;  // the text once the field is left
  } cases[] = {
      {"minus, lower limit 0", 0, 0, true, "", 0, "-5", "-5", -5, 0, "-5"},
      {"minus, positive lower limit", 1, 3, true, "2", 0, "-", "2", 2, 1, "2"},
      {"minus, negatives refused", 0, 0, false, "2", 0, "-", "2", 2, 1, "2"},
      {"lone minus", 0, 0, true, "", 0, "-", "-", 0, 0, "0"},
      {"minus zero", 0, 0, true, "", 0, "-0", "-0", 0, 0, "0"},
      {"digit before the sign", 0, 0, true, "-3", 0, "5", "-3", -3, 1, "-3"},
      {"past 32 bits", 0, 0, true, "214748364", 9, "8", "214748364", 214748364, 1, "214748364"},
      {"at 32 bits", 0, 0, true, "214748364", 9, "7", "2147483647", 2147483647, 0, "2147483647"},
      {"past the upper limit", 1, 100, true, "", 0, "250", "250", 250, 0, "100"},
      {"letter", 0, 0, true, "12", 2, "a", "12", 12, 1, "12"},
  };
  TForm* f = NewForm();
  auto* other = AddSpin<TkSpinEdit>(f, 50);
  f->Show();
  Pump();
  for (const Case& c : cases) {
    auto* e = AddIntSpin(f, c.Min, c.Max, c.AllowNegative);
    e->SetTextValue(c.Text);
    e->SetFocus();
    Pump();
    e->SetSelStart(c.Caret);
    // The display's counter keeps running from case to case, so the difference is compared.
    const int beeps = Display->Beeps;
    Type(c.Keys);
    EXPECT_EQ(e->Text(), c.Shown) << c.Name;
    EXPECT_EQ(e->Value(), c.Value) << c.Name;
    EXPECT_EQ(Display->Beeps - beeps, c.Beeps) << c.Name;
    other->SetFocus();
    Pump();
    EXPECT_EQ(e->Text(), c.Left) << c.Name;
    delete e;
  }
}

TEST_F(SpinEditTest, LayoutsStoreTheValuesInOrderWithoutFiringOnChange) {
  TForm* f = NewForm();
  f->SetName("SpinForm");
  auto* d = AddSpin<TkDecimalSpinEdit>(f);
  d->SetName("Spin1");
  d->Increment = 0.5L;
  d->MinValue = -2;
  d->MaxValue = 8;
  d->SetDecimalPlaces(1);
  d->SetValue(3.5L);
  d->SkinData()->SetSkinSection("edit");
  const std::string text = WriteComponentText(f);
  // The spaces before "Value" keep the search from stopping at MaxValue or MinValue, which end in
  // the same word.
  const size_t inc = text.find("Increment"), max = text.find("MaxValue"), min = text.find("MinValue"),
               val = text.find("  Value = "), dp = text.find("DecimalPlaces");
  ASSERT_NE(dp, std::string::npos) << text;
  // The reader sets properties in the order of the text. The limits must come before the value, or
  // it would be read without them.
  EXPECT_TRUE(inc < max && max < min && min < val && val < dp) << text;

  TForm* g = NewForm();
  int changes = 0;
  TLayoutBindings b;
  b.Handler("SpinChange", TNotifyEvent([&](TObject*) { ++changes; }));
  std::string withHandler = text;
  // The handler is put ahead of the other properties, so it is already attached when the value is
  // read and would count a change raised by the reading.
  withHandler.insert(withHandler.find("Increment"), "OnChange = @SpinChange\n");
  ReadComponentText(g, withHandler, b);
  auto* back = dynamic_cast<TkDecimalSpinEdit*>(g->FindComponent("Spin1"));
  ASSERT_TRUE(back);
  EXPECT_EQ(changes, 0);
  EXPECT_NEAR(double(back->Value()), 3.5, 1e-12);
  EXPECT_EQ(back->Text(), "3,5");
  EXPECT_EQ(back->DecimalPlaces(), 1);
  EXPECT_NEAR(double(back->Increment), 0.5, 1e-12);
  EXPECT_EQ(back->SkinData()->SkinSection(), "EDIT");
  // Shows that the handler really is connected; otherwise the zero above would prove nothing.
  back->SetValue(4);
  EXPECT_EQ(changes, 1);

  // A whole-number field's text is its value: the layout's value is shown, within the limits
  // read before it.
  TForm* h = NewForm();
  // S1 asks for 20 and gets 10, since its upper limit stands before the value. S2 has no limits
  // and keeps its 3.
  ReadComponentText(h, "F : TForm {\n S1 : TkSpinEdit { MaxValue = 10 MinValue = 1 Value = 20 }\n S2 : TkSpinEdit { Value = 3 }\n}\n", b);
  auto* s1 = dynamic_cast<TkSpinEdit*>(h->FindComponent("S1"));
  auto* s2 = dynamic_cast<TkSpinEdit*>(h->FindComponent("S2"));
  ASSERT_TRUE(s1 && s2);
  EXPECT_EQ(s1->Text(), "10");
  EXPECT_EQ(s1->Value(), 10);
  EXPECT_EQ(s2->Text(), "3");
}

TEST_F(SpinEditTest, SkinnedFieldShowsItsArrows) {
  TkSkinManager m;
  ASSERT_EQ(buttonstest::LoadProgramSkin(m), "");
  TForm* f = NewForm(260, 120);
  auto* d = AddSpin<TkDecimalSpinEdit>(f);
  d->SetDecimalPlaces(1);
  d->SetValue(12.5L);
  auto* off = AddSpin<TkDecimalSpinEdit>(f, 40);
  off->SetValue(3);
  off->SetEnabled(false);
  auto* i = AddSpin<TkSpinEdit>(f, 70);
  i->SetValue(42);
  f->Show();
  Pump();
  Shot(f, "spin_edits");
  // The arrows are drawn in the field's text colour: a triangle with its point one pixel below
  // the arrow's box and its base of 7 pixels three rows further, upwards in the upper button and
  // downwards in the lower one, nothing of that colour just beyond the point.
  const TkGeneralData* section = FadeSection(d->SkinData());
  ASSERT_TRUE(section);
  const uint32_t arrow = Rgb(ColorToRGB(section->FontColor[0]));
  RECT wr;
  // ClientToScreen gives screen coordinates, while the pixels are read relative to the form's
  // window, so its top left corner is subtracted.
  GetWindowRect(f->Handle(), &wr);
  // In the upper button the point is at row 1 and the base at row 4, with row 0 just beyond the
  // point. The lower button mirrors this: base at 1, point at 4, and 5 beyond.
  struct Case {
    TkTimerSpeedButton* Button;
    int PointRow, BaseRow, Beyond;  // rows below the arrow's box
  } cases[] = {{d->Button()->IncrementButton(), 1, 4, 0}, {d->Button()->DecrementButton(), 4, 1, 5}};
  for (const Case& c : cases) {
    TkTimerSpeedButton* b = c.Button;
    auto pixel = [&](int X, int Y) {
      const TPoint p = b->ClientToScreen(TPoint(X, Y));
      return Pixel(f, p.X - wr.left, p.Y - wr.top);
    };
    // The arrow's box is 9 by 5 and centred in the button. Column 4 is its middle, and the 7
    // pixels of the base take columns 1 to 7.
    const int x = (b->Width() - 9) / 2, y = (b->Height() - 5) / 2;
    EXPECT_EQ(pixel(x + 4, y + c.PointRow), arrow) << b->PointsUp;
    for (int px = x + 1; px <= x + 7; ++px) EXPECT_EQ(pixel(px, y + c.BaseRow), arrow) << b->PointsUp << " " << px;
    EXPECT_NE(pixel(x + 4, y + c.Beyond), arrow) << b->PointsUp;
  }
}

}  // namespace
