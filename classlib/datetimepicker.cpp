// TDateTimePicker over the native date and time picker.
#include "classlib/datetimepicker.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "classlib/comctrls.h"
#include "classlib/stdctrls.h"
#include "classlib/typinfo.h"
#include "platform/controls/controls.h"

namespace {

// The native control knows the years 1601..9999.
const TDateTime kFirst = EncodeDate(1601, 1, 1);
// The bound takes in the last millisecond of the last day, so clamping to it does not cut a time
// of day from 9999-12-31.
const TDateTime kLast = EncodeDate(9999, 12, 31) + EncodeTime(23, 59, 59, 999);
const TDateTime kDayEnd = EncodeTime(23, 59, 59, 999);

// A day and a time of day as one value; before 1899-12-30 the time counts away from zero.
TDateTime Compose(TDateTime Day, TDateTime TimeOfDay) { return Day >= 0 ? Day + TimeOfDay : Day - TimeOfDay; }

// Decoding and encoding again finds the day on both sides of 1899-12-30, where rounding down would
// not: -1.25 is 1899-12-29 06:00, its day is -1, while rounding down gives -2.
TDateTime DayPart(TDateTime V) {
  int Y, M, D;
  DecodeDate(V, Y, M, D);
  return EncodeDate(Y, M, D);
}
// The result is not negative even for a negative V, -1.25 giving 0.25, which is the form Compose
// expects for its second argument.
TDateTime TimePart(TDateTime V) {
  int H, Mi, S, Ms;
  DecodeTime(V, H, Mi, S, Ms);
  return EncodeTime(H, Mi, S, Ms);
}

SYSTEMTIME ToSystemTime(TDateTime V) {
  int Y, M, D, H, Mi, S, Ms;
  DecodeDate(V, Y, M, D);
  DecodeTime(V, H, Mi, S, Ms);
  SYSTEMTIME T;
  T.wYear = WORD(Y);
  T.wMonth = WORD(M);
  T.wDay = WORD(D);
  T.wHour = WORD(H);
  T.wMinute = WORD(Mi);
  T.wSecond = WORD(S);
  T.wMilliseconds = WORD(Ms);
  // DayOfWeek counts from Sunday = 1, SYSTEMTIME from Sunday = 0.
  T.wDayOfWeek = WORD(DayOfWeek(V) - 1);
  return T;
}

TDateTime FromSystemTime(const SYSTEMTIME& T) {
  TDateTime D, Tm;
  // An impossible date gives 0, which is 1899-12-30. An impossible time alone falls back to
  // midnight and keeps the day.
  if (!TryEncodeDate(T.wYear, T.wMonth, T.wDay, D)) return 0;
  if (!TryEncodeTime(T.wHour, T.wMinute, T.wSecond, T.wMilliseconds, Tm)) Tm = 0;
  return Compose(D, Tm);
}

// A maximum given as a bare day allows the whole of that day.
TDateTime EffectiveMax(TDateTime Max) { return TimePart(Max) == 0 ? Compose(Max, kDayEnd) : Max; }

}  // namespace

TDateTimePicker::TDateTimePicker(TComponent* AOwner) : TWinControl(AOwner) {
  RegisterCommonControls();
  SetBounds(0, 0, 186, 21);
  // The native control tracks the mouse itself: its dropped calendar takes the capture on the
  // press, and a capture taken here for the picker would dismiss the calendar at once.
  FControlStyle.Exclude(csCaptureMouse);
  FTabStop = true;
  FDateTime = Now();
  FDateTime = Compose(DayPart(FDateTime), TimePart(FDateTime));  // whole milliseconds, as the control keeps
}

// The call is made while the object is still a whole TDateTimePicker; once the base destructor
// runs, virtual calls no longer reach the overrides of this class.
TDateTimePicker::~TDateTimePicker() { LeaveParent(this); }

// These styles are read when the window is made, so the setters behind them recreate a live
// window. DateFormat and DateMode count for dates only: DTS_TIMEFORMAT already includes the
// up-down bit.
void TDateTimePicker::CreateParams(TCreateParams& P) {
  TWinControl::CreateParams(P);
  CreateSubClass(P, "SysDateTimePick32");
  if (FKind == TDateTimeKind::dtkTime) {
    P.Style |= DTS_TIMEFORMAT;
  } else {
    if (FDateFormat == TDTDateFormat::dfLong) P.Style |= DTS_LONGDATEFORMAT;
    if (FDateMode == TDTDateMode::dmUpDown) P.Style |= DTS_UPDOWN;
  }
  if (FShowCheckbox) P.Style |= DTS_SHOWNONE;
}

// A new native window knows nothing of the fields, so format, range and value are sent again after
// each creation. The range goes before the value, so that the value meets the limits that apply to
// it.
void TDateTimePicker::CreateWnd() {
  TWinControl::CreateWnd();
  if (!FFormat.empty()) SendMessageA(FHandle, DTM_SETFORMATA, 0, LPARAM(FFormat.c_str()));
  SendRange();
  SendValue();
}

void TDateTimePicker::SendRange() {
  if (!HandleAllocated()) return;
  SYSTEMTIME R[2];
  // Flags tells the control which entries of R hold a limit. An entry without its flag stays
  // unfilled and must not be read.
  DWORD Flags = 0;
  if (FMinDate != 0) {
    R[0] = ToSystemTime(std::max(FMinDate, kFirst));
    Flags |= GDTR_MIN;
  }
  if (FMaxDate != 0) {
    // A MaxDate of 45000 goes out as 45000 with 23:59:59.999, so times during that last day can
    // still be chosen.
    R[1] = ToSystemTime(std::min(EffectiveMax(FMaxDate), kLast));
    Flags |= GDTR_MAX;
  }
  SendMessageA(FHandle, DTM_SETRANGE, Flags, LPARAM(R));
}

void TDateTimePicker::SendValue() {
  if (!HandleAllocated()) return;
  SYSTEMTIME T = ToSystemTime(FDateTime);
  // The date is sent first even when the box is off, then GDT_NONE clears the check mark. GDT_NONE
  // is valid only with DTS_SHOWNONE, hence the test of FShowCheckbox.
  SendMessageA(FHandle, DTM_SETSYSTEMTIME, GDT_VALID, LPARAM(&T));
  if (FShowCheckbox && !FChecked) SendMessageA(FHandle, DTM_SETSYSTEMTIME, GDT_NONE, 0);
}

// NaN and infinity give back the current value, which makes SetDateTime do nothing. A limit of 0
// is skipped, so 1899-12-30 at midnight cannot itself serve as a limit.
TDateTime TDateTimePicker::Clamped(TDateTime V) const {
  if (!std::isfinite(V)) return FDateTime;
  V = std::clamp(V, kFirst, kLast);
  if (FMinDate != 0) V = std::max(V, FMinDate);
  if (FMaxDate != 0) V = std::min(V, EffectiveMax(FMaxDate));
  return V;
}

void TDateTimePicker::SetDateTime(TDateTime V) {
  V = Clamped(V);
  // The comparison follows the clamping: a write beyond the maximum raises no event when the value
  // already stands at the maximum.
  if (V == FDateTime) return;
  FDateTime = V;
  SendValue();
  if (!ComponentState().Contains(csLoading)) Change();
}

TDateTime TDateTimePicker::Date() const { return DayPart(FDateTime); }
void TDateTimePicker::SetDate(TDateTime V) {
  if (!std::isfinite(V)) return;
  // V is brought into range before it is decoded. With 45000.75 stored, writing 45010.2 gives
  // 45010.75, which SetDateTime then holds within the limits.
  SetDateTime(Compose(DayPart(std::clamp(V, kFirst, kLast)), TimePart(FDateTime)));
}

TDateTime TDateTimePicker::Time() const { return TimePart(FDateTime); }
void TDateTimePicker::SetTime(TDateTime V) {
  if (!std::isfinite(V)) return;
  // With 45000.75 stored, writing 0.25 gives 45000.25; a day contained in V is dropped.
  SetDateTime(Compose(DayPart(FDateTime), TimePart(std::clamp(V, kFirst, kLast))));
}

void TDateTimePicker::SetKind(TDateTimeKind V) {
  if (FKind == V) return;
  FKind = V;
  // Without a window the field is enough, since CreateParams reads it later. Recreating runs
  // CreateWnd, which restores format, range and value.
  if (HandleAllocated()) RecreateWnd();
}
void TDateTimePicker::SetDateFormat(TDTDateFormat V) {
  if (FDateFormat == V) return;
  FDateFormat = V;
  if (HandleAllocated()) RecreateWnd();
}
void TDateTimePicker::SetDateMode(TDTDateMode V) {
  if (FDateMode == V) return;
  FDateMode = V;
  if (HandleAllocated()) RecreateWnd();
}
void TDateTimePicker::SetShowCheckbox(bool V) {
  if (FShowCheckbox == V) return;
  FShowCheckbox = V;
  if (HandleAllocated()) RecreateWnd();
}

void TDateTimePicker::SetMinDate(TDateTime V) {
  if (!std::isfinite(V)) throw Exception("Неверная дата");
  // The check comes before the store, so a refused minimum leaves both limits as they were. A
  // minimum of 45000.5 passes with a maximum of 45000, which stands for the whole day.
  if (V != 0 && FMaxDate != 0 && V > EffectiveMax(FMaxDate))
    throw Exception("Минимальная дата (" + DateToStr(V) + ") больше максимальной (" + DateToStr(FMaxDate) + ")");
  FMinDate = V;
  SendRange();
  // Writing the value back to itself clamps it to the new limit; OnChange follows only if that
  // moved it.
  SetDateTime(FDateTime);
}
void TDateTimePicker::SetMaxDate(TDateTime V) {
  if (!std::isfinite(V)) throw Exception("Неверная дата");
  // When both limits move later, set the maximum first: going from 100..200 to 300..400, a minimum
  // of 300 would be refused while the maximum is still 200.
  if (V != 0 && FMinDate != 0 && EffectiveMax(V) < FMinDate)
    throw Exception("Максимальная дата (" + DateToStr(V) + ") меньше минимальной (" + DateToStr(FMinDate) + ")");
  FMaxDate = V;
  SendRange();
  SetDateTime(FDateTime);
}

void TDateTimePicker::SetChecked(bool V) {
  if (FChecked == V) return;
  FChecked = V;
  // Without the check box only the flag changes and the control is left alone, yet Change is still
  // raised.
  if (FShowCheckbox) SendValue();
  if (!ComponentState().Contains(csLoading)) Change();
}

void TDateTimePicker::SetFormat(const std::string& V) {
  if (FFormat == V) return;
  FFormat = V;
  // A null pointer puts the control back to its own format for the current style.
  if (HandleAllocated()) SendMessageA(FHandle, DTM_SETFORMATA, 0, FFormat.empty() ? 0 : LPARAM(FFormat.c_str()));
}

bool TDateTimePicker::DroppedDown() const {
  return HandleAllocated() && SendMessageA(FHandle, DTM_GETMONTHCAL, 0, 0) != 0;
}

bool TDateTimePicker::WantsKey(WORD Key) {
  // an open calendar takes Enter and Escape for itself
  return DroppedDown() && (Key == VK_RETURN || Key == VK_ESCAPE);
}

void TDateTimePicker::Change() {
  Changed();
  if (OnChange) OnChange(this);
}

void TDateTimePicker::WndProc(TMessage& M) {
  // the native control tracks the mouse itself (its calendar holds the capture)
  if (RouteMouseToNativeControl(M)) return;
  if (M.Msg == CN_NOTIFY) {
    auto* Nm = reinterpret_cast<NMHDR*>(M.LParam);
    switch (Nm->code) {
      case DTN_DATETIMECHANGE: {
        auto* Dc = reinterpret_cast<NMDATETIMECHANGE*>(M.LParam);
        // The value comes from the control, so it goes straight into the fields; SetDateTime would
        // send it back. For GDT_NONE the last date stays in FDateTime.
        if (Dc->dwFlags == DWORD(GDT_NONE)) {
          FChecked = false;
        } else {
          FChecked = true;
          FDateTime = FromSystemTime(Dc->st);
        }
        Change();
        return;
      }
      case DTN_DROPDOWN:
        if (OnDropDown) OnDropDown(this);
        return;
      case DTN_CLOSEUP:
        if (OnCloseUp) OnCloseUp(this);
        return;
    }
  }
  TWinControl::WndProc(M);
}

void RegisterDateTimeControls() {
  static std::once_flag Once;
  // Later calls return at once. Nothing called in here may come back to this function, as
  // call_once would then wait on itself.
  std::call_once(Once, [] {
    RegisterStandardControls();
    // The names stand in the order of the enumerators.
    RegisterEnum<TDateTimeKind>("TDateTimeKind", {"dtkDate", "dtkTime"});
    RegisterEnum<TDTDateFormat>("TDTDateFormat", {"dfShort", "dfLong"});
    RegisterEnum<TDTDateMode>("TDTDateMode", {"dmComboBox", "dmUpDown"});
    // Kind, format and mode come before the value and the range so that a layout read in
    // order never meets a half-made window.
    DefineClass<TDateTimePicker, TWinControl>("TDateTimePicker")
        .Property("Kind", &TDateTimePicker::Kind, &TDateTimePicker::SetKind).Default(TDateTimeKind::dtkDate)
        .Property("DateFormat", &TDateTimePicker::DateFormat, &TDateTimePicker::SetDateFormat)
          .Default(TDTDateFormat::dfShort)
        .Property("DateMode", &TDateTimePicker::DateMode, &TDateTimePicker::SetDateMode)
          .Default(TDTDateMode::dmComboBox)
        .Property("ShowCheckbox", &TDateTimePicker::ShowCheckbox, &TDateTimePicker::SetShowCheckbox).Default(false)
        .Property("Format", &TDateTimePicker::Format, &TDateTimePicker::SetFormat).Default(std::string())
        .Property("MinDate", &TDateTimePicker::MinDate, &TDateTimePicker::SetMinDate).Default(0.0)
        .Property("MaxDate", &TDateTimePicker::MaxDate, &TDateTimePicker::SetMaxDate).Default(0.0)
        .Property("Date", &TDateTimePicker::Date, &TDateTimePicker::SetDate)
        .Property("Time", &TDateTimePicker::Time, &TDateTimePicker::SetTime)
        .Property("Checked", &TDateTimePicker::Checked, &TDateTimePicker::SetChecked).Default(true)
        .Event("OnChange", &TDateTimePicker::OnChange)
        .Event("OnCloseUp", &TDateTimePicker::OnCloseUp)
        .Event("OnDropDown", &TDateTimePicker::OnDropDown);
  });
}
