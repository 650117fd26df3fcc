// The date and time picker and its month calendar: field-wise editing by keys and digits,
// the range, the check box, the drop-down calendar and the notifications the parent gets.
#include <string>
#include <vector>

#include "tests/platform_controls/fixture.h"

namespace {

SYSTEMTIME ST(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
  SYSTEMTIME t;
  t.wYear = WORD(y);
  t.wMonth = WORD(m);
  t.wDay = WORD(d);
  t.wHour = WORD(h);
  t.wMinute = WORD(mi);
  t.wSecond = WORD(s);
  return t;
}

std::string Ymd(const SYSTEMTIME& t) {
  char b[40];
  snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
  return b;
}

// A WM_NOTIFY the parent received, copied while it was alive.
struct TDateNote {
  UINT Code = 0;
  DWORD Flags = 0;
  std::string Date;
};

class DateTimeTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    Log().Handler = [this](HWND h, UINT m, WPARAM, LPARAM l, LRESULT*) {
      if (h != Parent || m != WM_NOTIFY) return false;
      auto* nm = reinterpret_cast<NMHDR*>(l);
      TDateNote n;
      n.Code = nm->code;
      if (nm->code == DTN_DATETIMECHANGE) {
        auto* dc = reinterpret_cast<NMDATETIMECHANGE*>(l);
        n.Flags = dc->dwFlags;
        if (dc->dwFlags == GDT_VALID) n.Date = Ymd(dc->st);
      } else if (nm->code == MCN_SELCHANGE || nm->code == MCN_SELECT) {
        n.Date = Ymd(reinterpret_cast<NMSELCHANGE*>(l)->stSelStart);
      }
      Notes.push_back(n);
      return false;
    };
  }
  HWND MakePicker(DWORD style, SYSTEMTIME t = ST(2026, 1, 31, 10, 20, 30)) {
    HWND p = Child("SysDateTimePick32", "", style | WS_TABSTOP, 10, 10, 200, 24, 20);
    SendMessageA(p, DTM_SETSYSTEMTIME, GDT_VALID, LPARAM(&t));
    Notes.clear();
    return p;
  }
  static std::string Got(HWND p) {
    SYSTEMTIME t;
    if (SendMessageA(p, DTM_GETSYSTEMTIME, 0, LPARAM(&t)) != GDT_VALID) return "none";
    return Ymd(t);
  }
  std::vector<UINT> Codes() const {
    std::vector<UINT> out;
    for (auto& n : Notes) out.push_back(n.Code);
    return out;
  }
  static HWND Calendar(HWND p) { return reinterpret_cast<HWND>(SendMessageA(p, DTM_GETMONTHCAL, 0, 0)); }
  // The client rectangle of the highlighted (selected) day, found in the calendar's image.
  static RECT SelectedCell(HWND cal) {
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    RECT box{w, h, -1, -1};
    if (!ReadWindowImage(cal, &px, &w, &h)) return box;
    COLORREF c = GetSysColor(COLOR_HIGHLIGHT);
    uint32_t want = (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
    box = RECT{w, h, -1, -1};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if ((px[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF) == want) {
          box.left = std::min<LONG>(box.left, x);
          box.top = std::min<LONG>(box.top, y);
          box.right = std::max<LONG>(box.right, x + 1);
          box.bottom = std::max<LONG>(box.bottom, y + 1);
        }
    RECT wr;
    GetWindowRect(cal, &wr);
    POINT o{0, 0};
    ClientToScreen(cal, &o);
    OffsetRect(&box, wr.left - o.x, wr.top - o.y);
    return box;
  }
  std::vector<TDateNote> Notes;
};

TEST_F(DateTimeTest, KeysStepAndMoveBetweenFieldsClampingTheDay) {
  struct {
    SYSTEMTIME Start;
    std::vector<UINT> Keys;
    const char* Text;
  } cases[] = {
      {ST(2026, 1, 31), {VK_RIGHT, VK_UP}, "28.02.2026"},          // 31 January + 1 month
      {ST(2024, 2, 29), {VK_LEFT, VK_UP}, "28.02.2025"},           // left from the day wraps to the year
      {ST(2026, 1, 31), {VK_UP}, "01.01.2026"},                    // the day wraps within its month
      {ST(2026, 1, 1), {VK_DOWN}, "31.01.2026"},
      {ST(2026, 12, 15), {VK_RIGHT, VK_UP}, "15.01.2026"},         // the month wraps, the year stays
      {ST(2026, 3, 31), {VK_RIGHT, VK_DOWN}, "28.02.2026"},
      {ST(2026, 2, 10), {VK_END}, "28.02.2026"},                   // Home and End: the field's ends
      {ST(2026, 2, 10), {VK_RIGHT, VK_HOME}, "10.01.2026"},
      {ST(2026, 2, 10), {VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_UP}, "11.02.2026"},  // right past the year: the day
  };
  for (auto& c : cases) {
    HWND p = MakePicker(0, c.Start);
    SetFocus(p);
    for (UINT k : c.Keys) Key(k);
    EXPECT_EQ(Text(p), c.Text) << Ymd(c.Start);
    DestroyWindow(p);
  }
}

TEST_F(DateTimeTest, TypedDigitsFillTheSelectedField) {
  struct {
    std::vector<UINT> Keys;  // '0'..'9' are typed, others pressed
    const char* Text;
  } cases[] = {
      {{'1', '5'}, "15.01.2026"},
      {{'4', '2'}, "02.01.2026"},              // 4 can take no second digit: the 2 starts again
      {{VK_RIGHT, '0', '2', VK_LEFT, '3', '1'}, "28.02.2026"},  // 31 in February: its last day
      {{VK_RIGHT, '1', '3'}, "31.03.2026"},    // 13 is no month: 3
      {{VK_RIGHT, VK_RIGHT, '2', '0', '3', '0'}, "31.01.2030"},
      {{VK_RIGHT, VK_RIGHT, '9', '9', VK_RIGHT}, "31.01.1999"},  // two digits of a year, applied on leaving
  };
  for (auto& c : cases) {
    HWND p = MakePicker(0);
    SetFocus(p);
    for (UINT k : c.Keys) {
      if (k >= '0' && k <= '9') Key(k, std::string(1, char(k)));
      else Key(k);
    }
    EXPECT_EQ(Text(p), c.Text);
    DestroyWindow(p);
  }
}

TEST_F(DateTimeTest, FormatsAndStylesShowRussianNames) {
  struct {
    DWORD Style;
    const char* Format;  // nullptr: the style's own
    const char* Text;
  } cases[] = {
      {0, nullptr, "31.01.2026"},
      {DTS_LONGDATEFORMAT, nullptr, "31 января 2026 г."},
      {DTS_TIMEFORMAT, nullptr, "22:05:09"},
      {0, "dddd, d MMMM yyyy", "суббота, 31 января 2026"},
      {0, "MMMM yyyy", "январь 2026"},
      {0, "ddd dd.MM.yy MMM", "Сб 31.01.26 янв"},
      {0, "'Дата: 'd.M 'it''s'", "Дата: 31.1 it's"},
      {0, "h:mm tt H", "10:05 PM 22"},
      {0, "'без конца кавычки", "без конца кавычки"},
  };
  for (auto& c : cases) {
    HWND p = MakePicker(c.Style, ST(2026, 1, 31, 22, 5, 9));
    if (c.Format) SendMessageA(p, DTM_SETFORMATA, 0, LPARAM(c.Format));
    EXPECT_EQ(Text(p), c.Text) << (c.Format ? c.Format : "");
    DestroyWindow(p);
  }
  // a format without fields shows its text and ignores the keys
  HWND bare = MakePicker(0);
  SendMessageA(bare, DTM_SETFORMATA, 0, LPARAM("'—'"));
  SetFocus(bare);
  for (UINT k : {UINT(VK_RIGHT), UINT(VK_UP), UINT(VK_END)}) Key(k);
  Key('7', "7");
  EXPECT_EQ(Text(bare), "—");
  EXPECT_EQ(Got(bare), "2026-01-31 10:20:30");
  SendMessageA(bare, DTM_SETFORMATA, 0, 0);  // back to the style's own
  EXPECT_EQ(Text(bare), "31.01.2026");
  DestroyWindow(bare);
  // time fields step within the day, and the 12-hour marker flips with A and P
  HWND p = MakePicker(0, ST(2026, 1, 31, 23, 59, 0));
  SendMessageA(p, DTM_SETFORMATA, 0, LPARAM("HH:mm tt"));
  SetFocus(p);
  Key(VK_UP);
  EXPECT_EQ(Got(p), "2026-01-31 00:59:00");
  Key(VK_RIGHT);
  Key(VK_RIGHT);
  Key('P', "p");
  EXPECT_EQ(Text(p), "12:59 PM");
}

TEST_F(DateTimeTest, RangeClampsAndOnlyRealChangesNotify) {
  HWND p = MakePicker(0);
  SYSTEMTIME range[2] = {ST(2026, 1, 10), ST(2026, 1, 20, 23, 59, 59)};
  ASSERT_TRUE(SendMessageA(p, DTM_SETRANGE, GDTR_MIN | GDTR_MAX, LPARAM(range)));
  EXPECT_EQ(Got(p), "2026-01-20 23:59:59");  // pulled into the new range, without a note
  SYSTEMTIME back[2];
  EXPECT_EQ(SendMessageA(p, DTM_GETRANGE, 0, LPARAM(back)), LRESULT(GDTR_MIN | GDTR_MAX));
  EXPECT_EQ(Ymd(back[0]), "2026-01-10 00:00:00");
  SetFocus(p);
  Key(VK_UP);  // 21 is past the end: clamped back to where it was
  Key(VK_END);
  EXPECT_TRUE(Notes.empty());
  Key(VK_DOWN);
  ASSERT_EQ(Notes.size(), 1u);
  EXPECT_EQ(Notes[0].Code, DTN_DATETIMECHANGE);
  EXPECT_EQ(Notes[0].Date, "2026-01-19 23:59:59");
  Key(VK_HOME);  // pulled up to the minimum, its time of day included
  EXPECT_EQ(Got(p), "2026-01-10 00:00:00");
  Key('1', "1");
  Key('0', "0");  // the same day typed again
  EXPECT_EQ(Notes.size(), 2u);
  // from code: clamped, never notified; bad input refused and the value kept
  SYSTEMTIME early = ST(2020, 5, 5);
  EXPECT_TRUE(SendMessageA(p, DTM_SETSYSTEMTIME, GDT_VALID, LPARAM(&early)));
  EXPECT_EQ(Got(p), "2026-01-10 00:00:00");
  SYSTEMTIME bad = ST(2026, 2, 30);
  EXPECT_FALSE(SendMessageA(p, DTM_SETSYSTEMTIME, GDT_VALID, LPARAM(&bad)));
  EXPECT_FALSE(SendMessageA(p, DTM_SETSYSTEMTIME, GDT_NONE, 0));  // no check box
  SYSTEMTIME crossed[2] = {ST(2026, 3, 1), ST(2026, 2, 1)};
  EXPECT_FALSE(SendMessageA(p, DTM_SETRANGE, GDTR_MIN | GDTR_MAX, LPARAM(crossed)));
  EXPECT_EQ(Got(p), "2026-01-10 00:00:00");
  EXPECT_EQ(SendMessageA(p, DTM_GETSYSTEMTIME, 0, 0), GDT_ERROR);
  EXPECT_EQ(Notes.size(), 2u);
}

TEST_F(DateTimeTest, ShowNoneCheckBoxClearsAndRestoresTheDate) {
  HWND p = MakePicker(DTS_SHOWNONE);
  ASSERT_TRUE(SendMessageA(p, DTM_SETSYSTEMTIME, GDT_NONE, 0));
  EXPECT_EQ(Got(p), "none");
  SetFocus(p);
  Key(VK_UP);  // nothing to edit without a date
  Key('5', "5");
  EXPECT_TRUE(Notes.empty());
  Key(VK_SPACE, " ");
  EXPECT_EQ(Got(p), "2026-01-31 10:20:30");
  Click(At(p, 8, 12));  // the check box at the left
  EXPECT_EQ(Got(p), "none");
  ASSERT_EQ(Notes.size(), 2u);
  EXPECT_EQ(Notes[0].Flags, DWORD(GDT_VALID));
  EXPECT_EQ(Notes[0].Date, "2026-01-31 10:20:30");
  EXPECT_EQ(Notes[1].Flags, DWORD(GDT_NONE));
  // choosing a day in the calendar ticks the box again
  Key(VK_F4);
  Key(VK_LEFT);
  Key(VK_RETURN);
  EXPECT_EQ(Got(p), "2026-01-30 10:20:30");
}

TEST_F(DateTimeTest, DropDownByMouseChoosesADayOrCloses) {
  HWND p = MakePicker(0);
  RECT rc;
  GetClientRect(p, &rc);
  Click(At(p, rc.right - 8, 12));
  HWND cal = Calendar(p);
  ASSERT_TRUE(cal);
  EXPECT_TRUE(IsWindowVisible(cal));
  RECT pr, cr;
  GetWindowRect(p, &pr);
  GetWindowRect(cal, &cr);
  EXPECT_EQ(cr.top, pr.bottom);
  EXPECT_EQ(cr.left, pr.left);
  SYSTEMTIME sel;
  ASSERT_TRUE(SendMessageA(cal, MCM_GETCURSEL, 0, LPARAM(&sel)));
  EXPECT_EQ(Ymd(sel), "2026-01-31 00:00:00");
  RECT cell = SelectedCell(cal);
  ASSERT_LT(cell.left, cell.right);
  // 31 January is a Saturday: the cell to its left is Friday the 30th
  int cw = cell.right - cell.left;
  Click(At(cal, cell.left - cw / 2, (cell.top + cell.bottom) / 2));
  EXPECT_FALSE(IsWindowVisible(cal));
  EXPECT_FALSE(Calendar(p));
  EXPECT_EQ(Got(p), "2026-01-30 10:20:30");  // the time of day is kept
  ASSERT_EQ(Codes(), (std::vector<UINT>{DTN_DROPDOWN, DTN_DATETIMECHANGE, DTN_CLOSEUP}));
  // a click outside closes without a change
  Notes.clear();
  Click(At(p, rc.right - 8, 12));
  ASSERT_TRUE(Calendar(p));
  Click(At(Parent, 400, 300));
  EXPECT_FALSE(Calendar(p));
  EXPECT_EQ(Got(p), "2026-01-30 10:20:30");
  EXPECT_EQ(Codes(), (std::vector<UINT>{DTN_DROPDOWN, DTN_CLOSEUP}));
  // right-aligned: the calendar's right edge meets the picker's
  HWND q = Child("SysDateTimePick32", "", DTS_RIGHTALIGN, 250, 10, 120, 24, 21);
  GetClientRect(q, &rc);
  Click(At(q, rc.right - 8, 12));
  ASSERT_TRUE(Calendar(q));
  GetWindowRect(q, &pr);
  GetWindowRect(Calendar(q), &cr);
  EXPECT_EQ(cr.right, pr.right);
}

TEST_F(DateTimeTest, DropDownByKeysNavigatesMonthsAndCancels) {
  HWND p = MakePicker(0);
  SetFocus(p);
  struct {
    std::vector<std::pair<UINT, bool>> Keys;  // key, with Alt
    const char* Result;
  } cases[] = {
      {{{VK_F4, false}, {VK_RIGHT, false}, {VK_DOWN, false}, {VK_RETURN, false}}, "2026-02-08 10:20:30"},
      {{{VK_DOWN, true}, {VK_NEXT, false}, {VK_NEXT, false}, {VK_ESCAPE, false}}, "2026-02-08 10:20:30"},
      {{{VK_DOWN, true}, {VK_PRIOR, false}, {VK_END, false}, {VK_F4, false}}, "2026-01-31 10:20:30"},
      {{{VK_F4, false}, {VK_NEXT, false}, {VK_HOME, false}, {VK_DOWN, true}}, "2026-02-01 10:20:30"},
  };
  for (auto& c : cases) {
    for (auto& [k, alt] : c.Keys) {
      if (alt) Chord(VK_MENU, k);
      else Key(k);
    }
    EXPECT_EQ(Calendar(p), nullptr);
    EXPECT_EQ(Got(p), c.Result);
  }
  // the month shown follows PgDn: 31 January, then the last days of February and March
  Key(VK_F4);
  HWND cal = Calendar(p);
  ASSERT_TRUE(cal);
  SYSTEMTIME sel;
  Key(VK_END);
  Key(VK_NEXT);
  SendMessageA(cal, MCM_GETCURSEL, 0, LPARAM(&sel));
  EXPECT_EQ(Ymd(sel), "2026-03-28 00:00:00");
  Key(VK_ESCAPE);
  // an up-down picker has no calendar: its arrows step the selected field
  HWND u = Child("SysDateTimePick32", "", DTS_UPDOWN, 10, 60, 200, 24, 22);
  SYSTEMTIME t = ST(2026, 1, 31);
  SendMessageA(u, DTM_SETSYSTEMTIME, GDT_VALID, LPARAM(&t));
  SetFocus(u);
  Key(VK_F4);
  EXPECT_FALSE(Calendar(u));
  RECT rc;
  GetClientRect(u, &rc);
  Click(At(u, rc.right - 6, 5));
  EXPECT_EQ(Text(u), "01.01.2026");
  Click(At(u, rc.right - 6, rc.bottom - 5));
  Click(At(u, rc.right - 6, rc.bottom - 5));
  EXPECT_EQ(Text(u), "30.01.2026");
}

TEST_F(DateTimeTest, MonthCalendarPagesSelectsAndMarksToday) {
  HWND cal = Child("SysMonthCal32", "", 0, 10, 10, 10, 10, 30);
  RECT need;
  ASSERT_TRUE(SendMessageA(cal, MCM_GETMINREQRECT, 0, LPARAM(&need)));
  SetWindowPos(cal, nullptr, 0, 0, need.right, need.bottom, SWP_NOMOVE | SWP_NOZORDER);
  SYSTEMTIME today = ST(2026, 2, 14), range[2] = {ST(2026, 1, 5), ST(2026, 3, 31)};
  SendMessageA(cal, MCM_SETTODAY, 0, LPARAM(&today));
  SendMessageA(cal, MCM_SETRANGE, GDTR_MIN | GDTR_MAX, LPARAM(range));
  SYSTEMTIME t = ST(2026, 1, 31), sel;
  ASSERT_TRUE(SendMessageA(cal, MCM_SETCURSEL, 0, LPARAM(&t)));
  SYSTEMTIME outside = ST(2026, 4, 1);
  EXPECT_FALSE(SendMessageA(cal, MCM_SETCURSEL, 0, LPARAM(&outside)));
  PumpMessagesUntilIdle();
  Notes.clear();
  Click(At(cal, need.right - 10, 10));  // the arrow at the title's right: next month
  SendMessageA(cal, MCM_GETCURSEL, 0, LPARAM(&sel));
  EXPECT_EQ(Ymd(sel), "2026-02-28 00:00:00");
  Click(At(cal, need.right - 10, 10));
  Click(At(cal, need.right - 10, 10));  // April is past the range: stays in March
  SendMessageA(cal, MCM_GETCURSEL, 0, LPARAM(&sel));
  EXPECT_EQ(Ymd(sel), "2026-03-28 00:00:00");
  Click(At(cal, 10, 10));  // back to February
  Click(At(cal, need.right / 2, need.bottom - 8));  // the today line
  SendMessageA(cal, MCM_GETCURSEL, 0, LPARAM(&sel));
  EXPECT_EQ(Ymd(sel), "2026-02-14 00:00:00");
  ASSERT_EQ(Notes.size(), 5u);
  EXPECT_EQ(Codes(), (std::vector<UINT>{MCN_SELCHANGE, MCN_SELCHANGE, MCN_SELCHANGE, MCN_SELCHANGE, MCN_SELECT}));
  EXPECT_EQ(Notes[4].Date, "2026-02-14 00:00:00");
  // keys move by days and weeks; a day before the range is refused
  SetFocus(cal);
  t = ST(2026, 1, 6);
  SendMessageA(cal, MCM_SETCURSEL, 0, LPARAM(&t));
  Key(VK_LEFT);
  Key(VK_LEFT);
  Key(VK_DOWN);
  SendMessageA(cal, MCM_GETCURSEL, 0, LPARAM(&sel));
  EXPECT_EQ(Ymd(sel), "2026-01-12 00:00:00");
}

}  // namespace
