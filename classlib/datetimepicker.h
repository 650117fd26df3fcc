#pragma once
// TDateTimePicker: a date or a time edited in place over the native "SysDateTimePick32", with a
// drop-down month calendar or an up-down, and an optional check box for "no date".
#include <string>

#include "classlib/controls.h"
#include "classlib/sysutils.h"

enum class TDateTimeKind { dtkDate, dtkTime };
enum class TDTDateFormat { dfShort, dfLong };
enum class TDTDateMode { dmComboBox, dmUpDown };

class TDateTimePicker : public TWinControl {
 public:
  explicit TDateTimePicker(TComponent* AOwner);
  ~TDateTimePicker() override;

  // The whole value; writes are kept within MinDate..MaxDate and raise OnChange when the
  // value changes (not while a layout is being read).
  TDateTime DateTime() const { return FDateTime; }
  void SetDateTime(TDateTime V);
  // The day alone; a write keeps the time of day.
  TDateTime Date() const;
  void SetDate(TDateTime V);
  // The time of day alone; a write keeps the day.
  TDateTime Time() const;
  void SetTime(TDateTime V);

  TDateTimeKind Kind() const { return FKind; }
  void SetKind(TDateTimeKind V);
  TDTDateFormat DateFormat() const { return FDateFormat; }
  void SetDateFormat(TDTDateFormat V);
  TDTDateMode DateMode() const { return FDateMode; }
  void SetDateMode(TDTDateMode V);
  // 0 = no limit. A MaxDate without a time of day allows the whole of that day. A minimum
  // past the maximum is refused with an Exception.
  TDateTime MinDate() const { return FMinDate; }
  void SetMinDate(TDateTime V);
  TDateTime MaxDate() const { return FMaxDate; }
  void SetMaxDate(TDateTime V);
  bool ShowCheckbox() const { return FShowCheckbox; }
  void SetShowCheckbox(bool V);
  // With ShowCheckbox, false means "no date"; DateTime keeps the last value.
  bool Checked() const { return FChecked; }
  void SetChecked(bool V);
  // Format letters of the native control (dd.MM.yyyy, HH:mm ...); empty = the kind's own.
  const std::string& Format() const { return FFormat; }
  void SetFormat(const std::string& V);
  bool DroppedDown() const;

  TNotifyEvent OnChange, OnDropDown, OnCloseUp;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void WndProc(TMessage& Message) override;
  bool WantsKey(WORD Key) override;
  virtual void Change();

 private:
  void SendValue();
  void SendRange();
  TDateTime Clamped(TDateTime V) const;
  TDateTime FDateTime = 0;
  TDateTime FMinDate = 0, FMaxDate = 0;
  TDateTimeKind FKind = TDateTimeKind::dtkDate;
  TDTDateFormat FDateFormat = TDTDateFormat::dfShort;
  TDTDateMode FDateMode = TDTDateMode::dmComboBox;
  bool FShowCheckbox = false, FChecked = true;
  std::string FFormat;
};

// Makes TDateTimePicker and its enumerations known to layouts and scripts (called by
// RegisterCommonControls).
void RegisterDateTimeControls();
