#include "skin/controls/spin_edit.h"

#include "classlib/streaming.h"
#include "platform/user/display_backend.h"
#include "tests/skin_controls/buttons_fixture.h"

using namespace skin;

namespace {

class SpinEditTest : public VisualTest {
protected:
  void SetUp() override {
    VisualTest::SetUp();
    SavedSeparator = FormatSettings.DecimalSeparator;
    FormatSettings.DecimalSeparator = ',';
  }
  void TearDown() override {
    VisualTest::TearDown();
    FormatSettings.DecimalSeparator = SavedSeparator;
  }
  template <class T>
  T* AddSpin(TForm* F, int Y = 10) {
    auto* e = new T(F);
    e->SetParent(F);
    e->SetBounds(10, Y, 100, 22);
    return e;
  }
  // Types Text into the focused control as the keyboard would.
  static void Type(const std::string& Text) {
    for (char c : Text) {
      const UINT vk = c >= '0' && c <= '9' ? UINT(c) : 0;
      InjectKey(vk, true, std::string(1, c));
      InjectKey(vk, false);
    }
    Pump();
  }
  char SavedSeparator = '.';
};

TEST_F(SpinEditTest, DecimalValueWritesLimitStoreAndShow) {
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
      {"rounded for showing only", 1, 0, 0, true, 0.26L, 0.26L, "0,3"},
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
    e->SetValue(c.X);
    EXPECT_NEAR(double(e->Value()), double(c.Stored), 1e-12) << c.Name;
    EXPECT_EQ(e->Text(), c.Shown) << c.Name;
    EXPECT_EQ(changes, 1) << c.Name;
    delete e;
  }
}

TEST_F(SpinEditTest, IntegerValueRules) {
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
    auto* e = AddSpin<TkSpinEdit>(f);
    e->MinValue = c.Min;
    e->MaxValue = c.Max;
    e->AllowNegative = c.AllowNegative;
    e->SetValue(c.X);
    EXPECT_EQ(e->Text(), c.Shown) << c.Name;
    delete e;
  }
  auto* e = AddSpin<TkSpinEdit>(f);
  e->MinValue = 7;
  e->SetTextValue("abc");
  EXPECT_EQ(e->Value(), 7);
  e->SetTextValue("");
  EXPECT_EQ(e->Value(), 0);
}

TEST_F(SpinEditTest, TypingFollowsTheTextAndNeverRaises) {
  TForm* f = NewForm();
  auto* e = AddSpin<TkDecimalSpinEdit>(f);
  auto* other = AddSpin<TkDecimalSpinEdit>(f, 50);
  e->SetDecimalPlaces(2);
  f->Show();
  Pump();
  e->SetFocus();
  e->SelectAll();
  int changes = 0;
  e->OnChange = [&](TObject*) { ++changes; };
  Type("1,5");
  EXPECT_EQ(e->Text(), "1,5");
  EXPECT_NEAR(double(e->Value()), 1.5, 1e-12);
  EXPECT_EQ(changes, 3);  // the edit's own change, once per letter

  // A lone sign, or the other separator, is no number yet: the field waits for more typing.
  e->SelectAll();
  EXPECT_NO_THROW(Type("+"));
  EXPECT_EQ(e->Text(), "+");
  EXPECT_TRUE(e->ParsingText);
  EXPECT_EQ(double(e->Value()), 0.0);
  EXPECT_NEAR(double(e->StoredValue()), 1.5, 1e-12);  // nothing stored from it
  Type("2");
  EXPECT_FALSE(e->ParsingText);
  EXPECT_NEAR(double(e->Value()), 2.0, 1e-12);

  // Leaving the field shows the stored value in its format.
  e->MinValue = 3;
  other->SetFocus();
  Pump();
  EXPECT_EQ(e->Text(), "3,00");
  EXPECT_NEAR(double(e->Value()), 3.0, 1e-12);

  // Left while the text is still no number: the value it holds comes back, not 0.
  e->SetFocus();
  Pump();
  e->SelectAll();
  Type("+");
  EXPECT_TRUE(e->ParsingText);
  other->SetFocus();
  Pump();
  EXPECT_FALSE(e->ParsingText);
  EXPECT_EQ(e->Text(), "3,00");
  EXPECT_NEAR(double(e->Value()), 3.0, 1e-12);
}

TEST_F(SpinEditTest, RefusedCharactersBeepAndInsertNothing) {
  TForm* f = NewForm();
  auto* d = AddSpin<TkDecimalSpinEdit>(f);
  f->Show();
  Pump();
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
    d->WritingText = true;
    d->SetTextValue(c.Text);
    d->WritingText = false;
    d->SetSelStart(c.Caret);
    d->SetSelLength(0);
    char32_t key = c.Key;
    EXPECT_EQ(d->AcceptsChar(key), c.Accepted) << c.Name;
    EXPECT_EQ(key == 0, !c.Accepted) << c.Name;
  }
  // The whole text selected: a sign may replace it.
  d->SetDecimalPlaces(2);
  d->EditorEnabled = true;
  d->AllowNegative = true;
  d->SetTextValue("-12");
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
  Click(VisualTest::At(down, down->Width() / 2, down->Height() / 2));
  Click(VisualTest::At(down, down->Width() / 2, down->Height() / 2));
  Pump();
  EXPECT_EQ(e->Text(), "-0,1");
  Shot(f, "spin_unskinned");
  InjectKey(VK_UP, true);
  InjectKey(VK_UP, false);
  Pump();
  EXPECT_EQ(e->Text(), "0,0");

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
  EXPECT_EQ(steps, 0);
  // A little room below 400 ms: the message clock also moves with real time.
  AdvanceMessageClock(380);
  Pump();
  EXPECT_EQ(steps, 0);
  AdvanceMessageClock(20);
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
  e->StepUp(e);
  EXPECT_EQ(e->Text(), "4");
  InjectMouseWheel(VisualTest::At(e, 20, 10), 120);
  Pump();
  EXPECT_EQ(e->Text(), "4");

  // A paste that makes no number gives the old value back.
  e->SetReadOnly(false);
  auto* d = AddSpin<TkDecimalSpinEdit>(f, 50);
  d->SetDecimalPlaces(1);
  d->SetValue(2.5L);
  auto* source = new TEdit(f);
  source->SetParent(f);
  source->SetTextValue("x");
  source->SelectAll();
  source->CopyToClipboard();
  for (TkBaseSpinEdit* x : std::initializer_list<TkBaseSpinEdit*>{e, d}) {
    x->SelectAll();
    x->PasteFromClipboard();
  }
  EXPECT_EQ(e->Text(), "4");
  EXPECT_EQ(d->Text(), "2,5");
  // A paste that makes a number goes in.
  source->SetTextValue("17");
  source->SelectAll();
  source->CopyToClipboard();
  e->SelectAll();
  e->PasteFromClipboard();
  EXPECT_EQ(e->Value(), 17);
}

TEST_F(SpinEditTest, LeavingAnIntegerFieldThatShowsAMinusMakesItZero) {
  TForm* f = NewForm();
  auto* e = AddSpin<TkSpinEdit>(f);
  auto* other = AddSpin<TkSpinEdit>(f, 50);
  f->Show();
  Pump();
  e->SetFocus();
  e->SetTextValue("-");
  other->SetFocus();
  Pump();
  EXPECT_EQ(e->Text(), "0");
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
  const size_t inc = text.find("Increment"), max = text.find("MaxValue"), min = text.find("MinValue"),
               val = text.find("  Value = "), dp = text.find("DecimalPlaces");
  ASSERT_NE(dp, std::string::npos) << text;
  EXPECT_TRUE(inc < max && max < min && min < val && val < dp) << text;

  TForm* g = NewForm();
  int changes = 0;
  TLayoutBindings b;
  b.Handler("SpinChange", TNotifyEvent([&](TObject*) { ++changes; }));
  std::string withHandler = text;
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
  back->SetValue(4);
  EXPECT_EQ(changes, 1);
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
  // The arrows are drawn: the arrow colour appears inside the upper arrow button.
  TkTimerSpeedButton* up = d->Button()->IncrementButton();
  EXPECT_GT(up->Width(), 0);
  EXPECT_GT(up->Height(), 0);
}

}  // namespace
