/*
 * Colours number fields by whether their value lies in the range their hint gives, and shows the
 * field, information and status balloons. Each balloon passes through Show to the bound hints
 * component. The helpers that show one also start the bound timer, whose tick runs HideFieldHint:
 * it hides the balloon, stops the timer and gives the remembered control its hover hint back.
 * Nothing appears on screen before Bind.
 */
#include "controller/windows/balloons.h"

#include <cmath>

#include "controller/range_check.h"
#include "skin/core/animations.h"

namespace ctlwin {

TBalloonService& TBalloonService::Instance() {
  static TBalloonService Service;
  return Service;
}

void TBalloonService::Bind(skin::TkGlassHints* Hints, TTimer* Timer, TControl* InfoControl) {
  FHints = Hints;
  FTimer = Timer;
  FInfoControl = InfoControl;
  FRemembered = nullptr;
  FVisible = false;
  if (FTimer) FTimer->SetOnTimer([this](TObject* S) { HideFieldHint(S); });
  if (FHints)
    FHints->OnShowHint = [this](std::string& H, bool& Can, THintInfo& I, TFrame*& F) { FormatValueHint(H, Can, I, F); };
}

// Must run while the timer and the hints component still exist, because it calls into both to
// detach the handlers that point back here.
void TBalloonService::Unbind() {
  if (FTimer) FTimer->SetOnTimer(nullptr);
  if (FHints) FHints->OnShowHint = nullptr;
  FHints = nullptr;
  FTimer = nullptr;
  FInfoControl = nullptr;
  FRemembered = nullptr;
  FVisible = false;
}

// Every balloon is remembered, also while no balloon component is bound; the template goes back to
// "Blue" afterwards, the look of the hover hints.
void TBalloonService::Show(TPoint At, const std::string& Text, const std::string& Template) {
  FLast.Text = Text;
  FLast.Template = Template;
  FLast.At = At;
  ++FLast.Count;
  FVisible = true;
  if (!FHints) return;
  FHints->SetTemplateName(Template);
  FHints->ShowHintAt(At, Text);
  FHints->SetTemplateName("Blue");
}

void TBalloonService::Hide() {
  FVisible = false;
  if (FHints) FHints->HideHint();
}

void TBalloonService::ColourByRange(skin::TkDecimalSpinEdit* C) {
  controller::TMinMax R = controller::ParseHintRange(C->Hint());
  // A hint that gives no valid range leaves the colour as it is.
  if (!R.Valid) return;
  if (controller::CheckRange(double(C->Value()), R) == controller::TRangeState::InRange) {
    C->SetColor(FieldWhite);
    // The timer is left running here; its next tick still turns the remembered control's hover
    // hint back on.
    Hide();
  } else {
    // Only the colour changes here; CheckFieldRange is the one that also explains the range in a
    // balloon.
    C->SetColor(FieldLightRed);
  }
}

void TBalloonService::CheckFieldRange(skin::TkDecimalSpinEdit* C) {
  CheckFieldRange(C, controller::ParseHintRange(C->Hint()));
}

void TBalloonService::CheckFieldRange(skin::TkDecimalSpinEdit* C, const controller::TMinMax& R) {
  if (!R.Valid) return;
  if (controller::CheckRange(double(C->Value()), R) == controller::TRangeState::InRange) {
    C->SetColor(FieldWhite);
    Hide();
    return;
  }
  C->SetColor(FieldLightRed);
  TPoint O = C->ClientOrigin();
  ShowFieldHint(C, O.X - 120, O.Y + 20, controller::RangeBalloonText(R));
}

void TBalloonService::StepFieldUp(skin::TkDecimalSpinEdit* C) {
  // Whatever the user typed is taken in before the step.
  Application->ProcessMessages();
  skin::AnimationSleep(10);
  Application->ProcessMessages();
  std::optional<double> V = controller::StepValueUp(double(C->Value()), double(C->Increment), C->Hint());
  // Without a stepped value, both the number and the colour stay as they are.
  if (!V) return;
  // An unchanged value is not set again, but the colour is still brought up to date below.
  if (*V != double(C->Value())) C->SetValue(*V);
  ColourByRange(C);
}

void TBalloonService::StepFieldDown(skin::TkDecimalSpinEdit* C) {
  std::optional<double> V = controller::StepValueDown(double(C->Value()), double(C->Increment), C->Hint());
  if (!V) return;
  if (*V != double(C->Value())) C->SetValue(*V);
  ColourByRange(C);
}

bool TBalloonService::IsFieldInRange(skin::TkDecimalSpinEdit* C) {
  return controller::IsFieldInRange(double(C->Value()), C->Hint());
}

void TBalloonService::FormatValueHint(std::string& HintStr, bool& CanShow, THintInfo& HintInfo, TFrame*&) {
  CanShow = false;
  // A balloon this service shows itself comes without a hint control and keeps its text.
  if (!HintInfo.HintControl && !HintStr.empty() && HintStr[0] == '*') {
    std::string Clean;
    for (char Ch : HintStr)
      if (Ch != '*') Clean += Ch;
    HintStr = Clean;
    CanShow = true;
    return;
  }
  auto* Value = dynamic_cast<skin::TkDecimalSpinEdit*>(HintInfo.HintControl);
  std::optional<std::string> From;
  if (Value && LowerBoundText) From = LowerBoundText(Value);
  // The lower bound goes in as a pointer into From, null when no LowerBoundText hook is set or it
  // gives none.
  std::optional<std::string> Text =
      controller::FormatValueHint(HintStr, Value != nullptr, From ? &*From : nullptr);
  // CanShow is still false from the top, so a hint that yields no text is not shown.
  if (!Text) return;
  HintStr = *Text;
  CanShow = true;
  // 255 is pure red, as the low byte of a colour holds red.
  HintInfo.HintColor = TColor(255);
}

void TBalloonService::ShowFieldHint(TControl* Control, int X, int Y, const std::string& Text) {
  if (FTimer) FTimer->SetEnabled(true);
  if (Control) {
    // Keeps the control's own hover hint from competing with the balloon until HideFieldHint turns
    // it on again.
    Control->SetShowHint(false);
    FRemembered = Control;
  }
  Hide();
  Show(TPoint(X, Y), "*" + Text, "Red");
}

void TBalloonService::RememberInfoControl() {
  if (FInfoControl) FRemembered = FInfoControl;
}

void TBalloonService::ShowInfoBalloonAt(int X, int Y, const std::string& Text) {
  if (FTimer) {
    FTimer->SetInterval(2000);
    FTimer->SetEnabled(true);
  }
  RememberInfoControl();
  Hide();
  Show(TPoint(X, Y), Text, "Blue3");
}

void TBalloonService::SetStatusMessage(bool Success, const std::string& Text) {
  // Text and success flag change under one lock, so ShowRememberedStatus never pairs one message
  // with another's flag.
  std::lock_guard<std::mutex> G(FStatusLock);
  FStatusOk = Success;
  FStatusText = "*" + Text;
}

void TBalloonService::ShowStatusBalloon(bool Success, TCustomForm* Window, const std::string& Text) {
  TPoint At(0, 0);
  // Roughly centres the balloon on the window: Left 100 and Width 800 give X = 100 + 400 - 100 =
  // 400. Without a window it goes to 0, 0.
  if (Window)
    At = TPoint(Window->Left() + int(std::nearbyint(Window->Width() / 2.0)) - 100,
                Window->Top() + int(std::nearbyint(Window->Height() / 2.0)) - 20);
  if (FTimer) {
    FTimer->SetInterval(2000);
    FTimer->SetEnabled(true);
  }
  RememberInfoControl();
  Hide();
  {
    std::lock_guard<std::mutex> G(FStatusLock);
    FStatusOk = Success;
  }
  Show(At, Text, Success ? "Blue3" : "Red3");
}

void TBalloonService::ShowRememberedStatus(TCustomForm* Window) {
  bool Ok;
  std::string Text;
  {
    std::lock_guard<std::mutex> G(FStatusLock);
    Ok = FStatusOk;
    Text = FStatusText;
  }
  // Called with the lock already released, since ShowStatusBalloon takes the same non-recursive
  // mutex.
  ShowStatusBalloon(Ok, Window, Text);
}

void TBalloonService::HideFieldHint(TObject*) {
  Hide();
  // Makes each start of the timer good for one tick only.
  if (FTimer) FTimer->SetEnabled(false);
  if (FRemembered) FRemembered->SetShowHint(true);
}

}  // namespace ctlwin
