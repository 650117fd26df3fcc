// The balloon service: range colouring and balloons, the arrow steps, the hover-hint filter.
#include "controller/windows/balloons.h"
#include "skin/controls/check_box.h"
#include "window_fixture.h"

namespace {

using BalloonsTest = ControllerWindowTest;

TEST_F(BalloonsTest, KeyReleaseColoursTheFieldAndNamesTheRange) {
  TForm* F = NewForm();
  auto* E = new skin::TkDecimalSpinEdit(F);
  E->SetParent(F);
  // Three places let the field carry 20.005, the value closest to a bound in the table below.
  E->SetDecimalPlaces(3);
  struct TCase {
    const char* Hint;
    double Value;
    bool Red;
    const char* Balloon;  // nullptr: no balloon
  };
  // The first two rows pin a tolerance at the upper bound: 20.005 passes a limit of 20,0 and 20.02
  // does not. In the hint "-0,01/-0,99" the minus signs do not count: 0.05 is accepted, -0.05 is
  // refused, and the balloon names 0,01 to 0,99.
  const TCase Cases[] = {
      {"0,5/20,0", 20.005, false, nullptr},
      {"0,5/20,0", 20.02, true, "*Введено не допустимое значение\rДопустимый диапазон от 0,5 до 20,0"},
      {"-0,01/-0,99", 0.05, false, nullptr},
      {"-0,01/-0,99", -0.05, true, "*Введено не допустимое значение\rДопустимый диапазон от 0,01 до 0,99"},
      {"20", 500, false, nullptr},  // no range: the colour stays
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Hint) + " " + std::to_string(C.Value));
    E->SetHint(C.Hint);
    E->SetValue(C.Value);
    // Set afresh because a red row would otherwise leak into the next; the row without a range
    // expects exactly this white back.
    E->SetColor(ctlwin::FieldWhite);
    // LastShown still holds an earlier row's balloon, so only an unchanged count proves that none
    // was shown.
    int Before = ctlwin::Balloons().LastShown().Count;
    ctlwin::Balloons().CheckFieldRange(E);
    EXPECT_EQ(E->Color(), C.Red ? ctlwin::FieldLightRed : ctlwin::FieldWhite);
    if (C.Balloon) {
      EXPECT_EQ(ctlwin::Balloons().LastShown().Text, C.Balloon);
      EXPECT_EQ(ctlwin::Balloons().LastShown().Template, "Red");
      EXPECT_FALSE(E->ShowHint()) << "its own hover hint is off while the balloon shows";
      ctlwin::Balloons().HideFieldHint();
      EXPECT_TRUE(E->ShowHint());
    } else {
      EXPECT_EQ(ctlwin::Balloons().LastShown().Count, Before);
    }
  }
}

TEST_F(BalloonsTest, ArrowsStepOneIncrementBeyondTheRangeAndNoFurther) {
  TForm* F = NewForm();
  auto* E = new skin::TkDecimalSpinEdit(F);
  E->SetParent(F);
  struct TCase {
    const char* Hint;
    double Increment, Start;
    bool Up;
    double First, Second;
    bool Red;
  };
  // A step is allowed while the value is still inside the range, so it may land one increment
  // outside: 99 goes to 100 and stays there, 0.5 goes down to 0.4 and stays, while 5.0 reaches 5.2
  // unhindered.
  const TCase Cases[] = {
      {"3/99", 1, 99, true, 100, 100, true},
      {"0,5/20,0", 0.1, 0.5, false, 0.4, 0.4, true},
      {"0,5/20,0", 0.1, 5.0, true, 5.1, 5.2, false},
      {"abc/1", 1, 7, true, 7, 7, false},  // no range: no stepping
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Hint);
    E->SetHint(C.Hint);
    E->SetDecimalPlaces(1);
    E->Increment = C.Increment;
    E->SetValue(C.Start);
    E->SetColor(ctlwin::FieldWhite);
    auto Step = [&] {
      if (C.Up) ctlwin::Balloons().StepFieldUp(E);
      else ctlwin::Balloons().StepFieldDown(E);
    };
    Step();
    // Compared with a margin because steps of 0.1 have no exact binary form.
    EXPECT_NEAR(double(E->Value()), C.First, 1e-9);
    Step();
    EXPECT_NEAR(double(E->Value()), C.Second, 1e-9);
    // Nothing here calls CheckFieldRange, so the colour must come from the step itself.
    EXPECT_EQ(E->Color(), C.Red ? ctlwin::FieldLightRed : ctlwin::FieldWhite);
  }
}

TEST_F(BalloonsTest, HoverHintsShowOnlyTheRangesOfValueFields) {
  TForm* F = NewForm();
  auto* E = new skin::TkDecimalSpinEdit(F);
  auto* Box = new skin::TkCheckBox(F);
  struct TCase {
    TControl* Control;
    const char* Hint;
    const char* Shown;  // nullptr: not shown
  };
  // The check box is refused despite its valid range; a hint without a control passes as a plain
  // message, stripped of its asterisks.
  const TCase Cases[] = {
      {E, "0,5/20,0", "Допустимое значение от 0,5 до 20,0"},
      {E, "x/y", nullptr},
      {E, "", nullptr},
      {Box, "0,5/20,0", nullptr},
      {nullptr, "*Готово*", "Готово"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Hint);
    std::string Text = C.Hint;
    // Starts true, so a refused row passes only if the call itself clears it.
    bool Can = true;
    THintInfo Info;
    Info.HintControl = C.Control;
    TFrame* Frame = nullptr;
    ctlwin::Balloons().FormatValueHint(Text, Can, Info, Frame);
    EXPECT_EQ(Can, C.Shown != nullptr);
    if (C.Shown) {
      EXPECT_EQ(Text, C.Shown);
    }
  }
}

TEST_F(BalloonsTest, StatusBalloonsStandInTheMiddleOfTheirWindow) {
  TForm* F = NewForm(600, 400);
  // Off the screen's origin, so that a position reckoned without the window's own offset would
  // fail.
  F->SetBounds(100, 50, 600, 400);
  ctlwin::Balloons().SetStatusMessage(false, "Ошибка записи настроек!");
  ctlwin::Balloons().ShowRememberedStatus(F);
  EXPECT_EQ(ctlwin::Balloons().LastShown().Text, "*Ошибка записи настроек!");
  EXPECT_EQ(ctlwin::Balloons().LastShown().Template, "Red3");
  // The window's centre is (400, 250); the balloon's point lies 100 left of it and 20 above, at
  // (300, 230).
  EXPECT_EQ(ctlwin::Balloons().LastShown().At, TPoint(100 + 300 - 100, 50 + 200 - 20));
}

}  // namespace
