// TDateTimePicker: the value through the window and back, OnChange, the drop-down events, the
// range and layouts.
#include "classlib/datetimepicker.h"

#include <string>
#include <vector>

#include "classlib/comctrls.h"
#include "classlib/stdctrls.h"
#include "platform/controls/controls.h"
#include "script/forms/forms_bindings.h"
#include "tests/classlib_visual/visual_fixture.h"
#include "tests/script/script_host.h"

namespace {

// The time of day is added away from zero, because a date before 30.12.1899 has a negative day
// number while its fraction still counts forward. So 29.12.1899 06:00 is -1 - 0.25 = -1.25, and
// 30.12.1899 12:00 is 0 + 0.5.
TDateTime DT(int Y, int M, int D, int H = 0, int Mi = 0, int S = 0, int Ms = 0) {
  TDateTime Day = EncodeDate(Y, M, D), T = EncodeTime(H, Mi, S, Ms);
  return Day >= 0 ? Day + T : Day - T;
}

class DateTimePickerTest : public VisualTest {
 protected:
  void SetUp() override {
    VisualTest::SetUp();
    Form = NewForm(420, 320);
    Form->Show();
    Pump();
  }
  // The form is both owner and parent, so a test that takes its picker from here does not delete
  // it.
  TDateTimePicker* Make() {
    auto* p = new TDateTimePicker(Form);
    p->SetParent(Form);
    p->SetBounds(10, 10, 200, 24);
    return p;
  }
  // Asks the window itself, so a test sees what the control shows and not merely what the
  // component stores. Text beyond 127 bytes is cut.
  static std::string Text(TWinControl* C) {
    char buf[128] = {};
    GetWindowTextA(C->Handle(), buf, sizeof buf);
    return buf;
  }
  // Sends press and release, then pumps, so the handlers have run when this returns. A key that
  // also types a character needs it in Text, as the space bar does below.
  static void Key(UINT Vk, const std::string& Text = std::string()) {
    InjectKey(Vk, true, Text);
    InjectKey(Vk, false);
    Pump();
  }
  // Values are compared as text down to the millisecond, which keeps floating-point noise in the
  // day fraction out of the comparisons.
  static std::string Stamp(TDateTime V) { return FormatDateTime("dd.mm.yyyy hh:nn:ss.zzz", V); }
  TForm* Form = nullptr;
};

TEST_F(DateTimePickerTest, ValuesRoundTripThroughTheWindow) {
  // The edge cases are the last millisecond of a leap day, a day number below zero with a time,
  // and day zero, where the whole value is the time.
  const TDateTime values[] = {DT(2026, 1, 31, 10, 20, 30), DT(2024, 2, 29, 23, 59, 59, 999), DT(1850, 6, 15, 6),
                              DT(1899, 12, 30, 12)};
  for (TDateTime v : values) {
    auto* p = new TDateTimePicker(Form);
    p->SetDateTime(v);  // before the window exists
    p->SetParent(Form);
    p->SetBounds(10, 10, 200, 24);
    SYSTEMTIME st;
    ASSERT_EQ(SendMessageA(p->Handle(), DTM_GETSYSTEMTIME, 0, LPARAM(&st)), GDT_VALID);
    EXPECT_EQ(Text(p), FormatDateTime("dd.mm.yyyy", v));
    p->SetKind(TDateTimeKind::dtkTime);  // a new window keeps the value
    EXPECT_EQ(Text(p), FormatDateTime("hh:nn:ss", v));
    EXPECT_EQ(Stamp(p->DateTime()), Stamp(v));
    int y, m, d;
    DecodeDate(p->Date(), y, m, d);
    // Date() must be a whole day, so it is compared with the same day built at midnight.
    EXPECT_EQ(Stamp(p->Date()), Stamp(DT(y, m, d)));
    EXPECT_EQ(FormatDateTime("hh:nn:ss.zzz", p->Time()), FormatDateTime("hh:nn:ss.zzz", v));
    // Time() stays in [0, 1) before day zero too: 06:00 in 1850 must come back as 0.25, although
    // the stored value is the day number minus 0.25.
    EXPECT_TRUE(p->Time() >= 0 && p->Time() < 1);
    delete p;
  }
  // Date and Time each keep the other part
  auto* p = Make();
  p->SetDateTime(DT(2026, 1, 31, 10, 20, 30));
  // The 18:00 in the argument is dropped and 10:20:30 stays. SetTime below likewise ignores its
  // day in July 2030.
  p->SetDate(DT(2025, 3, 1, 18));
  EXPECT_EQ(Stamp(p->DateTime()), "01.03.2025 10:20:30.000");
  p->SetTime(DT(2030, 7, 7, 23, 5));
  EXPECT_EQ(Stamp(p->DateTime()), "01.03.2025 23:05:00.000");
  p->SetDateFormat(TDTDateFormat::dfLong);
  EXPECT_EQ(Text(p), "1 марта 2025 г.");
  // The picker's own format takes MM for the month and mm for minutes, whereas the FormatDateTime
  // patterns in these tests use mm for the month and nn for minutes.
  p->SetFormat("dd MMM yyyy, HH:mm");
  EXPECT_EQ(Text(p), "01 мар 2025, 23:05");
}

TEST_F(DateTimePickerTest, OnChangeFollowsRealChangesByUserAndCode) {
  auto* p = Make();
  p->SetDateTime(DT(2026, 1, 31, 10, 20, 30));
  std::vector<std::string> seen;
  // A cleared check box is recorded as "none", so one list shows both the order and the number of
  // the events.
  p->OnChange = [&](TObject*) { seen.push_back(p->Checked() ? Stamp(p->DateTime()) : "none"); };
  p->SetFocus();
  Pump();
  // Moves from the day field to the month field, so that the two Up keys step months.
  Key(VK_RIGHT);
  // February has no 31st, so the day is cut to 28. The next Up gives 28 March, as the original 31
  // is not remembered.
  Key(VK_UP);  // 31 January + 1 month
  Key(VK_UP);
  p->SetDate(DT(2026, 3, 28, 17));  // the same day from code: nothing
  p->SetTime(DT(2000, 1, 1, 8));
  EXPECT_EQ(seen, (std::vector<std::string>{"28.02.2026 10:20:30.000", "28.03.2026 10:20:30.000",
                                            "28.03.2026 08:00:00.000"}));
  // the check box: cleared from code and ticked again by the space bar
  seen.clear();
  p->SetShowCheckbox(true);
  p->SetChecked(false);
  SYSTEMTIME st;
  EXPECT_EQ(SendMessageA(p->Handle(), DTM_GETSYSTEMTIME, 0, LPARAM(&st)), GDT_NONE);
  p->SetFocus();
  Pump();
  Key(VK_SPACE, " ");
  EXPECT_TRUE(p->Checked());
  // Showing the check box adds no entry of its own, and ticking it again brings back the value
  // held before it was cleared.
  EXPECT_EQ(seen, (std::vector<std::string>{"none", "28.03.2026 08:00:00.000"}));
}

TEST_F(DateTimePickerTest, CalendarDropsAndKeepsEnterAndEscapeFromTheFormButtons) {
  auto* p = Make();
  p->SetDateTime(DT(2026, 1, 31, 10));
  // The picker and both buttons write to one list, so a key that leaked through to a button would
  // show up as "ok" or "cancel" in the sequence.
  std::vector<std::string> events;
  p->OnChange = [&](TObject*) { events.push_back("change " + FormatDateTime("dd.mm", p->Date())); };
  p->OnDropDown = [&](TObject*) { events.push_back("drop"); };
  p->OnCloseUp = [&](TObject*) { events.push_back("close"); };
  auto* ok = new TButton(Form);
  ok->SetParent(Form);
  ok->SetBounds(10, 200, 80, 25);
  ok->SetDefault(true);
  ok->OnClick = [&](TObject*) { events.push_back("ok"); };
  auto* cancel = new TButton(Form);
  cancel->SetParent(Form);
  cancel->SetBounds(100, 200, 80, 25);
  cancel->SetCancel(true);
  cancel->OnClick = [&](TObject*) { events.push_back("cancel"); };
  p->SetFocus();
  Pump();
  Key(VK_F4);
  EXPECT_TRUE(p->DroppedDown());
  Key(VK_RIGHT);
  Key(VK_RETURN);
  EXPECT_FALSE(p->DroppedDown());
  Key(VK_F4);
  Key(VK_DOWN);
  Key(VK_ESCAPE);
  // The first opening moves from 31.01 to 01.02 and Enter keeps it. In the second, Escape drops
  // the move made by Down, so there is no second change and the value is still 01.02 at the end.
  EXPECT_EQ(events, (std::vector<std::string>{"drop", "change 01.02", "close", "drop", "close"}));
  Key(VK_RETURN);  // closed: Enter is the form's again
  EXPECT_EQ(events.back(), "ok");
  EXPECT_EQ(FormatDateTime("dd.mm.yyyy hh:nn", p->DateTime()), "01.02.2026 10:00");
}

// The arrow drops the month calendar below the picker; a click on a day of it chooses that day.
// (A capture taken by the class library on the press used to dismiss the calendar at once.)
TEST_F(DateTimePickerTest, ArrowClickDropsTheCalendarAndADayClickChoosesIt) {
  auto* p = Make();
  p->SetDateTime(DT(2026, 3, 10, 9));
  std::vector<std::string> events;
  p->OnDropDown = [&](TObject*) { events.push_back("drop"); };
  p->OnCloseUp = [&](TObject*) { events.push_back("close"); };
  // Six pixels in from the right edge at half height is on the drop-down arrow.
  Click(At(p, p->Width() - 6, p->Height() / 2));
  Pump();
  ASSERT_TRUE(p->DroppedDown());
  HWND cal = reinterpret_cast<HWND>(SendMessageA(p->Handle(), DTM_GETMONTHCAL, 0, 0));
  ASSERT_NE(cal, nullptr);
  EXPECT_TRUE(IsWindowVisible(cal));
  RECT pr, cr;
  GetWindowRect(p->Handle(), &pr);
  GetWindowRect(cal, &cr);
  // One pixel of overlap between the two borders is allowed.
  EXPECT_GE(cr.top, pr.bottom - 1) << "below the picker";
  EXPECT_GT(cr.bottom - cr.top, 100);
  SYSTEMTIME sel{};
  SendMessageA(cal, MCM_GETCURSEL, 0, LPARAM(&sel));
  EXPECT_EQ(sel.wDay, 10);
  // The 10th (a Tuesday) is the highlighted cell; the cell to its right is the 11th.
  const uint32_t* px = nullptr;
  int w = 0, h = 0;
  ASSERT_TRUE(GetWindowSurface(cal, &px, &w, &h));
  const uint32_t mark = Rgb(GetSysColor(COLOR_HIGHLIGHT));
  int left = w, right = -1, top = h, bottom = -1;
  // Finds the box around the highlighted pixels, ignoring the top byte of each. The limits start
  // inverted, so with no match right stays -1, below left, and the assertion after the loop stops
  // the test.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((px[size_t(y) * w + x] & 0xFFFFFF) == mark) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  ASSERT_GE(right, left) << "no selected day shown";
  // A day cell takes about a seventh of the width, so two highlighted neighbours would exceed a
  // fifth.
  EXPECT_LT(right - left, w / 5) << "one cell";
  // Half a cell past the right edge is the middle of the next cell: with left 60 and right 79, x
  // is 79 + 9 + 1 = 89, within 80 to 99. Adding cr turns it into screen coordinates.
  Click(POINT{cr.left + right + (right - left) / 2 + 1, cr.top + (top + bottom) / 2});
  Pump();
  EXPECT_FALSE(p->DroppedDown());
  EXPECT_EQ(FormatDateTime("dd.mm.yyyy hh:nn", p->DateTime()), "11.03.2026 09:00");
  EXPECT_EQ(events, (std::vector<std::string>{"drop", "close"}));
}

TEST_F(DateTimePickerTest, MinAndMaxDateBoundTheValue) {
  auto* p = Make();
  p->SetDateTime(DT(2026, 1, 15, 12));
  p->SetMinDate(DT(2026, 1, 10));
  p->SetMaxDate(DT(2026, 1, 20));  // a bare day allows all of it
  p->SetDateTime(DT(2026, 1, 20, 18));
  EXPECT_EQ(Stamp(p->DateTime()), "20.01.2026 18:00:00.000");
  p->SetDateTime(DT(2026, 2, 1));
  // Above the range the value becomes the last millisecond of the maximum day, since that day was
  // given without a time.
  EXPECT_EQ(Stamp(p->DateTime()), "20.01.2026 23:59:59.999");
  p->SetDate(DT(2025, 12, 1));
  // Below the range the value becomes the minimum itself, midnight included; the 23:59:59.999 held
  // before is not carried over.
  EXPECT_EQ(Stamp(p->DateTime()), "10.01.2026 00:00:00.000");
  p->SetFocus();
  Pump();
  Key(VK_DOWN);  // the 9th is before the range: the value stays
  EXPECT_EQ(Stamp(p->DateTime()), "10.01.2026 00:00:00.000");
  // A minimum above the maximum of 20 January throws and must leave the old minimum in place.
  EXPECT_THROW(p->SetMinDate(DT(2026, 2, 1)), Exception);
  EXPECT_EQ(Stamp(p->MinDate()), "10.01.2026 00:00:00.000");
  p->SetMinDate(0);  // no limit below
  p->SetDate(DT(2020, 5, 5));
  EXPECT_EQ(FormatDateTime("dd.mm.yyyy", p->Date()), "05.05.2020");
}

TEST_F(DateTimePickerTest, LayoutsReadAndWriteThePicker) {
  // The class must be registered before the reader can create it by name.
  RegisterCommonControls();
  ASSERT_NE(FindClass("TDateTimePicker"), nullptr);
  // Layouts hold dates as day numbers. MinDate is set 100 days earlier, so Date falls inside the
  // range.
  int day = int(EncodeDate(2026, 4, 12));
  auto* f = NewForm();
  ReadComponentText(f, "Form1 : TForm {\n  DateTimePicker1 : TDateTimePicker {\n    Left = 8\n    Top = 8\n"
                       "    DateFormat = dfLong\n    MinDate = " + std::to_string(day - 100) + "\n    Date = " +
                       std::to_string(day) + "\n    ShowCheckbox = True\n  }\n}",
                    TLayoutBindings());
  auto* p = dynamic_cast<TDateTimePicker*>(f->FindComponent("DateTimePicker1"));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(FormatDateTime("dd.mm.yyyy", p->Date()), "12.04.2026");
  EXPECT_EQ(p->DateFormat(), TDTDateFormat::dfLong);
  std::string text = WriteComponentText(f);
  EXPECT_NE(text.find("DateFormat = dfLong"), std::string::npos) << text;
  EXPECT_NE(text.find("ShowCheckbox = True"), std::string::npos) << text;
  // "MinDate = " also contains "Date = ", but its number is 100 lower, so that line cannot satisfy
  // this search.
  EXPECT_NE(text.find("Date = " + std::to_string(day)), std::string::npos) << text;
}

TEST_F(DateTimePickerTest, ScriptsReachTheValueAndTheEvents) {
  ScRegisterFormsBindings();
  Form->SetName("Form1");
  auto* p = Make();
  p->SetName("DateTimePicker1");
  p->SetDateTime(DT(2026, 1, 1, 9, 30));
  {
    TScriptHost host;
    host.S.AddForm(Form);
    host.S.AddObject("DateTimePicker1", Variant(static_cast<TObject*>(p)));
    // Date is assigned before OnChange is connected, so the run prints just the DroppedDown
    // result.
    EXPECT_EQ(host.Run("PasScript",
                       "procedure Changed(Sender: TObject);\n"
                       "begin Print('changed ' + FormatDateTime('dd.mm.yyyy hh:nn', DateTimePicker1.DateTime)); end;\n"
                       "begin\n"
                       " DateTimePicker1.Date := EncodeDate(2026, 5, 9);\n"
                       " DateTimePicker1.DateFormat := dfLong;\n"
                       " DateTimePicker1.OnChange := 'Changed';\n"
                       " Print(DateTimePicker1.DroppedDown);\n"
                       "end."),
              "False\n");
    EXPECT_EQ(p->DateFormat(), TDTDateFormat::dfLong);
    p->SetFocus();
    Pump();
    // The event arrives after Run has returned, so the host must still be alive for the script
    // procedure to answer. Up on the day field turns 09.05 into 10.05, with 09:30 kept from the
    // start.
    Key(VK_UP);
    EXPECT_EQ(host.Out, "False\nchanged 10.05.2026 09:30\n");
    p->OnChange = nullptr;  // the script's adapter goes with its program
  }
}

}  // namespace
