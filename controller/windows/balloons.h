#pragma once
// The program's balloon service: one balloon component and one timer, placed on the Selka
// settings window, through which every window shows its field balloons, information
// balloons and status balloons; and the value controls' range colouring, arrow steps and
// hover-hint filter that go with it. Everything here runs on the UI thread, except
// SetStatusMessage, which the settings workers call from their own thread.
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "classlib/forms.h"
#include "classlib/timers.h"
#include "controller/range_check.h"
#include "skin/controls/glass_hints.h"
#include "skin/controls/spin_edit.h"

namespace ctlwin {

// Colours of a value control (TColor, 0x00BBGGRR): in range, outside its range, and the
// second light red of the Selka window's timer-order rule.
inline constexpr TColor FieldWhite = TColor(0xFFFFFF);
inline constexpr TColor FieldLightRed = TColor(0xB3B3FF);   // #FFB3B3
inline constexpr TColor FieldOrderRed = TColor(0xB3B3FE);   // #FEB3B3

class TBalloonService {
public:
  static TBalloonService& Instance();

  // The component and its timer (the Selka window's kGlassHints1 and Timer1), and the control
  // whose hover hint the information and status balloons switch off and back on. Without a
  // component balloons are not shown; colouring and stepping work all the same.
  void Bind(skin::TkGlassHints* Hints, TTimer* Timer, TControl* InfoControl);
  void Unbind();
  skin::TkGlassHints* Hints() const { return FHints; }
  TTimer* Timer() const { return FTimer; }

  // A window's cross-field lower bound for a control's hover hint (the Selka window's own
  // fields); nothing keeps the hint's own lower bound.
  std::function<std::optional<std::string>(TControl* Control)> LowerBoundText;

  // Key release of a value control: colour it and show or hide the out-of-range balloon. The
  // range is the control's hint, or Range where the window gives it (hints that are no range).
  void CheckFieldRange(skin::TkDecimalSpinEdit* Control);
  void CheckFieldRange(skin::TkDecimalSpinEdit* Control, const controller::TMinMax& Range);
  // The arrow buttons: one increment, the value may go one increment beyond its range.
  void StepFieldUp(skin::TkDecimalSpinEdit* Control);
  void StepFieldDown(skin::TkDecimalSpinEdit* Control);
  bool IsFieldInRange(skin::TkDecimalSpinEdit* Control);
  // White in range (hiding the balloon), light red outside; nothing for a hint without a range.
  void ColourByRange(skin::TkDecimalSpinEdit* Control);
  // The component's show-hint event: every hover hint of the program passes here.
  void FormatValueHint(std::string& HintStr, bool& CanShow, THintInfo& HintInfo, TFrame*& Frame);

  void ShowFieldHint(TControl* Control, int X, int Y, const std::string& Text);
  void ShowInfoBalloonAt(int X, int Y, const std::string& Text);
  // From a worker thread: remembered for the next status balloon.
  void SetStatusMessage(bool Success, const std::string& Text);
  // The status balloon centred on Window.
  void ShowStatusBalloon(bool Success, TCustomForm* Window, const std::string& Text);
  // The remembered status (SetStatusMessage) as a balloon on Window.
  void ShowRememberedStatus(TCustomForm* Window);
  // The timer's event.
  void HideFieldHint(TObject* Sender = nullptr);

  // What was shown last, for the windows' own checks and for looking at in tests.
  struct TShown {
    std::string Text, Template;
    TPoint At;
    int Count = 0;
  };
  TShown LastShown() const { return FLast; }
  bool BalloonVisible() const { return FVisible; }

private:
  void Show(TPoint At, const std::string& Text, const std::string& Template);
  void Hide();
  void RememberInfoControl();
  skin::TkGlassHints* FHints = nullptr;
  TTimer* FTimer = nullptr;
  TControl* FInfoControl = nullptr;
  TControl* FRemembered = nullptr;
  std::mutex FStatusLock;
  bool FStatusOk = false;
  std::string FStatusText;
  TShown FLast;
  bool FVisible = false;
};

inline TBalloonService& Balloons() { return TBalloonService::Instance(); }

// The shortcuts the other windows call.
inline void ShowFieldHint(TControl* C, int X, int Y, const std::string& T) { Balloons().ShowFieldHint(C, X, Y, T); }
inline void ShowInfoBalloonAt(int X, int Y, const std::string& T) { Balloons().ShowInfoBalloonAt(X, Y, T); }

}  // namespace ctlwin
