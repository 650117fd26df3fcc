// "SysDateTimePick32": a date or time edited field by field, with an optional check box, an
// up-down or a drop-down "SysMonthCal32" month calendar (a popup below the picker, like the
// combo box's list). The calendar is also a class of its own. Weeks start on Monday, names are
// Russian, the short date reads dd.MM.yyyy and the time HH:mm:ss.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/controls/internal.h"

namespace ctl {
namespace {

// ---- calendar arithmetic ----

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// The month indexes the table as m - 1, so callers pass 1 to 12. Valid checks the month before it
// calls this.
int DaysIn(int y, int m) {
  static const int n[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : n[(m - 1) % 12];
}

// Days since 1 March of year 0 shifted to a 1970 origin (proleptic Gregorian).
int64_t DayNumber(int y, int m, int d) {
  // January and February count as months of the year before, which puts the leap day at the very
  // end of the shifted year, where it cannot disturb the month arithmetic.
  y -= m <= 2;
  // Whole 400-year cycles of 146097 days. The y - 399 makes the division round down for negative
  // years, so yoe stays in 0..399.
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  // With March as month 0, (153 * month + 2) / 5 is the number of days before that month: 0 for
  // March, 31 for April, 61 for May. For 1 January 1970 the year becomes 1969 and the month 10,
  // giving doy 306, doe 135080 and a final day number of 0.
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}
// The inverse of DayNumber: it peels off the 400-year cycle, then the year in it, then the day of
// a year that begins in March. Day 0 gives 1 January 1970.
void FromDayNumber(int64_t z, int* y, int* m, int* d) {
  z += 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  // The leap days passed so far are taken out before dividing by 365. The last term matters on one
  // day only, the final one of a cycle: doe 146096 would otherwise come out as year 400 instead of
  // 399.
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Undoes the month formula of DayNumber. mp counts from March, so 10 and 11 are January and
  // February, and the year is put back up by one for them.
  int64_t mp = (5 * doy + 2) / 153;
  *d = int(doy - (153 * mp + 2) / 5 + 1);
  *m = int(mp < 10 ? mp + 3 : mp - 9);
  *y = int(yoe + era * 400 + (*m <= 2));
}
// 0 = Sunday, as SYSTEMTIME counts.
int WeekDay(int64_t day) { return int(((day % 7) + 11) % 7); }

// The years that Valid accepts; SetDay and the stepping of years and months clamp to the same
// span.
constexpr int kMinYear = 1601, kMaxYear = 9999;

// The month is tested before DaysIn is called, so the table index there is in range. wDayOfWeek is
// not looked at; callers that store the date run Normalize, which recomputes it.
bool Valid(const SYSTEMTIME& t) {
  return t.wYear >= kMinYear && t.wYear <= kMaxYear && t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 &&
         t.wDay <= DaysIn(t.wYear, t.wMonth) && t.wHour < 24 && t.wMinute < 60 && t.wSecond < 60 &&
         t.wMilliseconds < 1000;
}
int64_t DayOf(const SYSTEMTIME& t) { return DayNumber(t.wYear, t.wMonth, t.wDay); }
// Replaces the date and keeps the time of day. A day outside the supported years becomes the first
// or the last supported day, and the day of the week is recomputed to match.
void SetDay(SYSTEMTIME& t, int64_t day) {
  int y, m, d;
  FromDayNumber(std::clamp(day, DayNumber(kMinYear, 1, 1), DayNumber(kMaxYear, 12, 31)), &y, &m, &d);
  t.wYear = WORD(y);
  t.wMonth = WORD(m);
  t.wDay = WORD(d);
  t.wDayOfWeek = WORD(WeekDay(DayOf(t)));
}
// Repairs a date after its month or year was changed on its own: the day is cut to the month's
// length and the day of the week follows. The month must already be 1 to 12.
void Normalize(SYSTEMTIME& t) {
  t.wDay = WORD(std::min<int>(t.wDay, DaysIn(t.wYear, t.wMonth)));
  t.wDayOfWeek = WORD(WeekDay(DayOf(t)));
}
// Packs a time into one number that sorts in time order, for comparison only; differences between
// keys are not durations. The factors 13 and 32 are above the largest month and day, so no part
// can spill into the next. The result needs 64 bits, since the year 9999 gives about 3.6e14.
int64_t Key(const SYSTEMTIME& t) {
  return ((((int64_t(t.wYear) * 13 + t.wMonth) * 32 + t.wDay) * 24 + t.wHour) * 60 + t.wMinute) * 60000 +
         int64_t(t.wSecond) * 1000 + t.wMilliseconds;
}
// The day of the week takes no part, so a time whose wDayOfWeek was not filled in still equals the
// same moment with it set.
bool Same(const SYSTEMTIME& a, const SYSTEMTIME& b) { return Key(a) == Key(b); }

// A minimum and maximum, either of them optional; compared on the whole date and time.
struct TRange {
  // GDTR_MIN and GDTR_MAX bits. A bound whose bit is clear is ignored by the checks below,
  // whatever Min or Max holds.
  DWORD Flags = 0;
  SYSTEMTIME Min, Max;
  // Set refuses a minimum past the maximum, so after the two tests the result lies within both
  // bounds.
  SYSTEMTIME Clamp(SYSTEMTIME t) const {
    if ((Flags & GDTR_MIN) && Key(t) < Key(Min)) t = Min;
    if ((Flags & GDTR_MAX) && Key(t) > Key(Max)) t = Max;
    Normalize(t);
    return t;
  }
  // The day alone counts: a calendar chooses days.
  bool DayAllowed(int64_t day) const {
    // With a maximum of 10 May 12:00, 10 May is still allowed here. A picker standing at 15:00
    // that takes this day has its time brought down to 12:00 by Clamp.
    return !((Flags & GDTR_MIN) && day < DayOf(Min)) && !((Flags & GDTR_MAX) && day > DayOf(Max));
  }
  // A null pointer is accepted and only asks for the flags. Otherwise the buffer must hold two
  // entries, minimum first; an absent bound is written as zeros.
  LRESULT Get(LPARAM l) const {
    auto* out = reinterpret_cast<SYSTEMTIME*>(l);
    if (out) {
      out[0] = Flags & GDTR_MIN ? Min : SYSTEMTIME{};
      out[1] = Flags & GDTR_MAX ? Max : SYSTEMTIME{};
    }
    return LRESULT(Flags);
  }
  // DTM_SETRANGE/MCM_SETRANGE; false for a bound that is not a date or a minimum past the maximum.
  bool Set(WPARAM w, LPARAM l) {
    const auto* in = reinterpret_cast<const SYSTEMTIME*>(l);
    // Bits other than the two bounds are dropped. With neither set, the call removes the range,
    // and the pointer may then be null.
    DWORD f = DWORD(w) & (GDTR_MIN | GDTR_MAX);
    if (f && !in) return false;
    if ((f & GDTR_MIN) && !Valid(in[0])) return false;
    if ((f & GDTR_MAX) && !Valid(in[1])) return false;
    // The last of the checks, all of which come before the first write, so a refused call leaves
    // the old range whole.
    if (f == (GDTR_MIN | GDTR_MAX) && Key(in[0]) > Key(in[1])) return false;
    Flags = f;
    if (f & GDTR_MIN) Min = in[0], Normalize(Min);
    if (f & GDTR_MAX) Max = in[1], Normalize(Max);
    return true;
  }
};

// Milliseconds are zeroed because no field can show or edit them; two readings within one second
// then compare equal in Same.
SYSTEMTIME Now() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  t.wMilliseconds = 0;
  Normalize(t);
  return t;
}

// ---- Russian names ----

const char* const kMonthNames[] = {"январь", "февраль", "март",     "апрель",  "май",    "июнь",
                                   "июль",   "август",  "сентябрь", "октябрь", "ноябрь", "декабрь"};
// "12 декабря": next to a day number the month takes the genitive.
const char* const kMonthOfDay[] = {"января", "февраля",  "марта",   "апреля", "мая",    "июня",
                                   "июля",   "августа", "сентября", "октября", "ноября", "декабря"};
const char* const kMonthShort[] = {"янв", "фев", "мар", "апр", "май", "июн",
                                   "июл", "авг", "сен", "окт", "ноя", "дек"};
// Both day tables start with Sunday, because wDayOfWeek indexes them directly. The calendar
// heading shifts the index by one to begin with Monday.
const char* const kDayNames[] = {"воскресенье", "понедельник", "вторник", "среда", "четверг", "пятница", "суббота"};
const char* const kDayShort[] = {"Вс", "Пн", "Вт", "Ср", "Чт", "Пт", "Сб"};

// The first character may take more than one byte, so its length comes from NextChar rather than
// being taken as 1.
std::string Capitalized(const std::string& s) {
  size_t n = NextChar(s, 0);
  return MapCase(s.substr(0, n), true) + s.substr(n);
}

std::string Two(int v) {
  char b[8];
  snprintf(b, sizeof b, "%02d", v);
  return b;
}

// ---- picker fields ----

enum class TFieldKind { Literal, Day, DayName, Month, Year, Hour12, Hour24, Minute, Second, AmPm };

// One piece of a parsed format: either fixed text or a part of the date that can be selected. The
// picker keeps these in display order and draws, hit-tests and edits by their index.
struct TField {
  TFieldKind Kind = TFieldKind::Literal;
  int Letters = 0;  // how many format letters: dd = 2, MMMM = 4
  std::string Text;  // literal text
  // The day of the week counts as editable: it takes no digits, but the arrow keys, Home and End
  // move the date through it.
  bool Editable() const { return Kind != TFieldKind::Literal; }
};

// Turns a format into fields, one for each run of the same letter. "d MMMM yyyy 'г.'" becomes a
// day, a space, a four-letter month, a space, a four-digit year and the text " г.".
std::vector<TField> ParseFormat(const std::string& f) {
  std::vector<TField> out;
  // Neighbouring fixed text is joined into one field, so the space before the quoted "г." and the
  // quoted text end up together. Empty text adds no field.
  auto literal = [&](const std::string& t) {
    if (t.empty()) return;
    if (!out.empty() && out.back().Kind == TFieldKind::Literal) out.back().Text += t;
    else out.push_back(TField{TFieldKind::Literal, 0, t});
  };
  for (size_t i = 0; i < f.size();) {
    char c = f[i];
    if (c == '\'') {
      // quoted text; '' inside stands for one quote
      std::string t;
      size_t j = i + 1;
      for (; j < f.size(); ++j) {
        if (f[j] == '\'') {
          // The second quote of the pair is skipped, and the quoted text goes on.
          if (j + 1 < f.size() && f[j + 1] == '\'') {
            t += '\'';
            ++j;
            continue;
          }
          break;
        }
        t += f[j];
      }
      // A pair of quotes with nothing between them stands for one quote mark outside quoted text
      // too. If the closing quote is absent, the text runs to the end of the format, and i then
      // lands past the end and stops the loop.
      literal(j == i + 1 && j < f.size() ? std::string("'") : t);
      i = j + 1;
      continue;
    }
    size_t n = 1;
    while (i + n < f.size() && f[i + n] == c) ++n;
    TField fl;
    switch (c) {
      // One or two letters give the day number, three or more the day's name. Longer runs count as
      // four, so "ddddd" reads like "dddd".
      case 'd': fl.Kind = n >= 3 ? TFieldKind::DayName : TFieldKind::Day; fl.Letters = int(std::min<size_t>(n, 4)); break;
      case 'M': fl.Kind = TFieldKind::Month; fl.Letters = int(std::min<size_t>(n, 4)); break;
      // One or two letters show a two-digit year, three or more a four-digit one. Letters is also
      // the number of digits TypeDigit waits for.
      case 'y': fl.Kind = TFieldKind::Year; fl.Letters = n >= 3 ? 4 : 2; break;
      case 'h': fl.Kind = TFieldKind::Hour12; fl.Letters = int(std::min<size_t>(n, 2)); break;
      case 'H': fl.Kind = TFieldKind::Hour24; fl.Letters = int(std::min<size_t>(n, 2)); break;
      case 'm': fl.Kind = TFieldKind::Minute; fl.Letters = int(std::min<size_t>(n, 2)); break;
      case 's': fl.Kind = TFieldKind::Second; fl.Letters = int(std::min<size_t>(n, 2)); break;
      case 't': fl.Kind = TFieldKind::AmPm; fl.Letters = int(std::min<size_t>(n, 2)); break;
      default: {
        // Any other character is fixed text and is taken whole with NextChar, so that a character
        // of several bytes is not split. The continue goes to the outer loop and skips the
        // push_back, since no field was filled in.
        size_t k = NextChar(f, i);
        literal(f.substr(i, k - i));
        i = k;
        continue;
      }
    }
    out.push_back(fl);
    i += n;
  }
  return out;
}

// Renders a field from the time. Numbers get a leading zero from two letters on: day 5 is "5" for
// d and "05" for dd.
std::string FieldText(const TField& f, const SYSTEMTIME& t, bool genitive) {
  auto num = [&](int v) { return f.Letters >= 2 ? Two(v) : std::to_string(v); };
  switch (f.Kind) {
    case TFieldKind::Literal: return f.Text;
    case TFieldKind::Day: return num(t.wDay);
    case TFieldKind::DayName: return f.Letters >= 4 ? kDayNames[t.wDayOfWeek % 7] : kDayShort[t.wDayOfWeek % 7];
    case TFieldKind::Month:
      // Which form of the month is right depends on the rest of the format, so the caller passes
      // it in; see Genitive.
      if (f.Letters == 4) return genitive ? kMonthOfDay[t.wMonth - 1] : kMonthNames[t.wMonth - 1];
      if (f.Letters == 3) return kMonthShort[t.wMonth - 1];
      return num(t.wMonth);
    case TFieldKind::Year: {
      if (f.Letters == 2) return Two(t.wYear % 100);
      char b[8];
      snprintf(b, sizeof b, "%04d", int(t.wYear));
      return b;
    }
    // The 12-hour clock has no zero: hour 0 and hour 12 both show 12, and hour 13 shows 1.
    case TFieldKind::Hour12: return num(t.wHour % 12 == 0 ? 12 : t.wHour % 12);
    case TFieldKind::Hour24: return num(t.wHour);
    case TFieldKind::Minute: return num(t.wMinute);
    case TFieldKind::Second: return num(t.wSecond);
    case TFieldKind::AmPm: {
      std::string s = t.wHour < 12 ? "AM" : "PM";
      return f.Letters == 1 ? s.substr(0, 1) : s;
    }
  }
  return std::string();
}

// The field's bounds as typed or stepped (a day up to the days of the month).
void Bounds(TFieldKind k, const SYSTEMTIME& t, int* lo, int* hi) {
  switch (k) {
    case TFieldKind::Day: *lo = 1, *hi = DaysIn(t.wYear, t.wMonth); return;
    case TFieldKind::Month: *lo = 1, *hi = 12; return;
    case TFieldKind::Year: *lo = kMinYear, *hi = kMaxYear; return;
    // These are the numbers as shown. The half of the day is left out and is put back by
    // WithValue.
    case TFieldKind::Hour12: *lo = 1, *hi = 12; return;
    case TFieldKind::Hour24: *lo = 0, *hi = 23; return;
    case TFieldKind::Minute:
    case TFieldKind::Second: *lo = 0, *hi = 59; return;
    case TFieldKind::AmPm: *lo = 0, *hi = 1; return;
    // A day name has no numeric bounds; StepField, EndField and TypeDigit deal with it before they
    // would ask.
    default: *lo = *hi = 0; return;
  }
}

// Gives the number in the same terms that Bounds limits and WithValue accepts, so the three can be
// combined when stepping. AM is 0 and PM is 1.
int ValueOf(TFieldKind k, const SYSTEMTIME& t) {
  switch (k) {
    case TFieldKind::Day: return t.wDay;
    case TFieldKind::Month: return t.wMonth;
    case TFieldKind::Year: return t.wYear;
    case TFieldKind::Hour12: return t.wHour % 12 == 0 ? 12 : t.wHour % 12;
    case TFieldKind::Hour24: return t.wHour;
    case TFieldKind::Minute: return t.wMinute;
    case TFieldKind::Second: return t.wSecond;
    case TFieldKind::AmPm: return t.wHour >= 12;
    default: return 0;
  }
}

// The time with one field set; a day past the month's end becomes its last day.
SYSTEMTIME WithValue(TFieldKind k, SYSTEMTIME t, int v) {
  switch (k) {
    case TFieldKind::Day: t.wDay = WORD(v); break;
    case TFieldKind::Month: t.wMonth = WORD(v); break;
    case TFieldKind::Year: t.wYear = WORD(v); break;
    // 12 becomes 0 and the half of the day is kept: setting 12 at 15:00 gives 12:00, and at 03:00
    // it gives 00:00.
    case TFieldKind::Hour12: t.wHour = WORD(v % 12 + (t.wHour >= 12 ? 12 : 0)); break;
    case TFieldKind::Hour24: t.wHour = WORD(v); break;
    case TFieldKind::Minute: t.wMinute = WORD(v); break;
    case TFieldKind::Second: t.wSecond = WORD(v); break;
    // Only the half of the day changes: 15:00 with 0 becomes 03:00.
    case TFieldKind::AmPm: t.wHour = WORD(t.wHour % 12 + (v ? 12 : 0)); break;
    default: break;
  }
  // Needed when the month or year changed: 31 March set to month 4 becomes 30 April, and 29
  // February 2024 set to 2023 becomes 28 February.
  Normalize(t);
  return t;
}

// ---- the picker's state ----

struct TPickerState {
  SYSTEMTIME Time;
  bool Checked = true;  // false: the check box of DTS_SHOWNONE is cleared, there is no date
  TRange Range;
  std::string Format;  // empty: the style's own
  // Rebuilt by Reformat, which also resets Cur, because Cur is an index into this list.
  std::vector<TField> Fields;
  // -1 when the format has no editable field; the editing functions test for that first.
  int Cur = -1;  // the selected field
  // For the year this is a value not yet applied to Time. For other fields the digits have been
  // applied already, and the text is kept only so that a second digit can join the first.
  std::string Typed;  // digits typed into the selected field so far
  bool Focus = false;
  // True from just before DTN_DROPDOWN is sent until CloseUp starts. It is also the guard against
  // closing twice.
  bool Dropped = false;
  // Created at the first drop-down, then hidden and reused; PickerDestroy destroys it.
  HWND Calendar = nullptr;
};
TStateMap<TPickerState> g_picker;

// Sent by the dropped calendar to its picker: wParam TRUE = a day was chosen, FALSE = dismissed.
constexpr UINT DTP_CALDONE = WM_USER + 0x3F1;

// DTS_TIMEFORMAT is made of two bits, one of which is DTS_UPDOWN, so testing for a nonzero result
// would be wrong. It also follows that a picker with this style has an up-down and cannot drop a
// calendar.
bool TimeStyle(DWORD st) { return (st & DTS_TIMEFORMAT) == DTS_TIMEFORMAT; }
bool HasUpDown(DWORD st) { return st & DTS_UPDOWN; }

std::string DefaultFormat(DWORD st) {
  if (TimeStyle(st)) return "HH:mm:ss";
  // The century style contains the long-date bit, so both are masked and the result compared. Only
  // the plain long style passes; the century style gets dd.MM.yyyy.
  if ((st & DTS_SHORTDATECENTURYFORMAT) == DTS_LONGDATEFORMAT) return "d MMMM yyyy 'г.'";
  return "dd.MM.yyyy";
}

// Any digits still being typed are dropped, because the field they belonged to may no longer
// exist. The first editable field becomes the selected one.
void Reformat(HWND h, TPickerState* s) {
  s->Fields = ParseFormat(s->Format.empty() ? DefaultFormat(StyleOf(h)) : s->Format);
  s->Typed.clear();
  s->Cur = -1;
  for (size_t i = 0; i < s->Fields.size(); ++i)
    if (s->Fields[i].Editable()) {
      s->Cur = int(i);
      break;
    }
}

// True when the format shows a day number, as in "12 декабря". "MMMM yyyy" keeps the nominative,
// and a day name alone does not count.
bool Genitive(const TPickerState* s) {
  for (auto& f : s->Fields)
    if (f.Kind == TFieldKind::Day) return true;
  return false;
}

// What the field shows: the digits being typed into the year, else its value.
std::string ShownText(const TPickerState* s, int i) {
  const TField& f = s->Fields[size_t(i)];
  // Other fields apply each digit at once, so only the year has text that differs from its value.
  if (i == s->Cur && !s->Typed.empty() && f.Kind == TFieldKind::Year) return s->Typed;
  return FieldText(f, s->Time, Genitive(s));
}

// This is what WM_GETTEXT returns, so a half-typed year appears in it as typed, while
// DTM_GETSYSTEMTIME still reports the old year.
std::string PickerText(const TPickerState* s) {
  std::string t;
  for (size_t i = 0; i < s->Fields.size(); ++i) t += ShownText(s, int(i));
  return t;
}

// Positions in client coordinates. A part that the style does not have keeps an empty rectangle,
// which PtInRect never matches. Fields runs parallel to the state's list of fields.
struct TGeometry {
  RECT Check{0, 0, 0, 0}, Button{0, 0, 0, 0}, Up{0, 0, 0, 0}, Down{0, 0, 0, 0};
  int TextLeft = 0;
  std::vector<RECT> Fields;
};

// The device context must already have the control's font selected, since the field positions come
// from measured text. The overload below does this for callers that are not painting.
TGeometry Geometry(HWND h, const TPickerState* s, HDC dc) {
  TGeometry g;
  RECT rc;
  GetClientRect(h, &rc);
  DWORD st = StyleOf(h);
  int inner = std::max<int>(0, rc.bottom - 4);
  int bw = GetSystemMetrics(SM_CXVSCROLL);
  if (HasUpDown(st)) {
    // An odd height gives the extra pixel to the lower button: with 17 pixels inside, up takes 8
    // and down takes 9.
    g.Up = RECT{rc.right - 2 - bw, 2, rc.right - 2, 2 + inner / 2};
    g.Down = RECT{g.Up.left, g.Up.bottom, g.Up.right, rc.bottom - 2};
    g.Button = RECT{g.Up.left, 2, g.Up.right, rc.bottom - 2};
  } else {
    g.Button = RECT{rc.right - 2 - bw, 2, rc.right - 2, rc.bottom - 2};
  }
  int x = 4;
  if (st & DTS_SHOWNONE) {
    int cy = rc.bottom / 2;
    g.Check = RECT{x, cy - 6, x + 13, cy + 7};
    x += 17;
  }
  g.TextLeft = x;
  int lh = LineHeight(dc);
  int top = (rc.bottom - lh) / 2;
  for (size_t i = 0; i < s->Fields.size(); ++i) {
    // Measured from the text as shown, so the fields after the year shift while it is being typed.
    int w = TextWidth(dc, ShownText(s, int(i)));
    g.Fields.push_back(RECT{x, top, x + w, top + lh});
    x += w;
  }
  return g;
}

TGeometry Geometry(HWND h, const TPickerState* s) {
  HDC dc = GetDC(h);
  HGDIOBJ of = SelectObject(dc, ToObj(FontOf(h)));
  TGeometry g = Geometry(h, s, dc);
  SelectObject(dc, of);
  ReleaseDC(h, dc);
  return g;
}

void SendDateChange(HWND h, TPickerState* s) {
  NMDATETIMECHANGE nm;
  nm.dwFlags = s->Checked ? DWORD(GDT_VALID) : DWORD(GDT_NONE);
  // The time is filled in only when there is a date; for GDT_NONE the flag says it all.
  if (s->Checked) nm.st = s->Time;
  SendNotify(h, &nm.nmhdr, DTN_DATETIMECHANGE);
}

void SendPlain(HWND h, UINT code) {
  NMHDR nm;
  SendNotify(h, &nm, code);
}

// A change the user made: kept in range, told to the parent only when something changed.
void UserSet(HWND h, TPickerState* s, SYSTEMTIME t, bool check) {
  // Clamped before the comparison, so stepping past a bound on which the time already stands
  // counts as no change and sends nothing.
  t = s->Range.Clamp(t);
  // Choosing the same day in the calendar while the check box is clear is still a change, because
  // the picker then has a date again.
  bool changed = !Same(t, s->Time) || (check && !s->Checked);
  if (!changed) return;
  s->Time = t;
  if (check) s->Checked = true;
  InvalidateRect(h, nullptr, TRUE);
  // Sent last, once the new time and check are stored, so a parent that asks for the time in its
  // handler gets the new value.
  SendDateChange(h, s);
}

// Digits typed into a field so far are applied when the field is left. Two digits of a
// year fall in 1930..2029.
void FlushTyped(HWND h, TPickerState* s) {
  if (s->Typed.empty() || s->Cur < 0) return;
  std::string typed;
  // Emptied before the notification goes out, so a nested call finds nothing left to apply.
  std::swap(typed, s->Typed);
  const TField& f = s->Fields[size_t(s->Cur)];
  if (f.Kind != TFieldKind::Year) return;
  int v = std::stoi(typed);
  // 29 becomes 2029 and 30 becomes 1930. Three or four digits are taken as they stand.
  if (typed.size() <= 2) v += v < 30 ? 2000 : 1900;
  InvalidateRect(h, nullptr, TRUE);
  // Three digits such as 999 fall below the first supported year; the typed text is dropped and
  // the repaint shows the old year again.
  if (v < kMinYear || v > kMaxYear) return;
  UserSet(h, s, WithValue(TFieldKind::Year, s->Time, v), false);
}

void SelectField(HWND h, TPickerState* s, int i) {
  if (i == s->Cur) return;
  // Must come before Cur changes, because the typed digits belong to the field that Cur still
  // points at.
  FlushTyped(h, s);
  s->Cur = i;
  InvalidateRect(h, nullptr, TRUE);
}

// The next editable field to the left or right, round to the other end.
void MoveField(HWND h, TPickerState* s, int dir) {
  int n = int(s->Fields.size());
  if (n == 0 || s->Cur < 0) return;
  for (int k = 1; k <= n; ++k) {
    // The second modulo lifts negative results: from field 0 of 5, one step left gives -1, then 4.
    // At k = n the search is back at the start, so a lone editable field selects itself and
    // nothing changes.
    int i = ((s->Cur + dir * k) % n + n) % n;
    if (s->Fields[size_t(i)].Editable()) {
      SelectField(h, s, i);
      return;
    }
  }
}

// Up and down wrap within the field (31 → 1, 12 → 1) except the year; the day of week
// moves the date by days.
void StepField(HWND h, TPickerState* s, int delta) {
  if (s->Cur < 0 || !s->Checked) return;
  // A half-typed year is applied first, so the step starts from the number the user sees.
  FlushTyped(h, s);
  TFieldKind k = s->Fields[size_t(s->Cur)].Kind;
  SYSTEMTIME t = s->Time;
  if (k == TFieldKind::DayName) {
    SetDay(t, DayOf(t) + delta);
  } else if (k == TFieldKind::Year) {
    t = WithValue(k, t, std::clamp(int(t.wYear) + delta, kMinYear, kMaxYear));
  } else if (k == TFieldKind::Hour12) {
    // Steps through all 24 hours rather than within 1 to 12, so 11 AM goes on to 12 PM, and 11 PM
    // to 12 AM of the same date.
    t.wHour = WORD(((t.wHour + delta) % 24 + 24) % 24);
  } else {
    int lo, hi;
    Bounds(k, t, &lo, &hi);
    int span = hi - lo + 1;
    int v = ValueOf(k, t) - lo + delta;
    // Wraps in both directions. In a month of 31 days, day 31 plus one gives v = 31, which wraps
    // to 0 and so to day 1; day 1 minus one gives -1, which becomes 30 and so day 31.
    t = WithValue(k, t, lo + (v % span + span) % span);
  }
  UserSet(h, s, t, false);
}

// Home and End: the lowest or highest value of the selected field. As with stepping, a cleared
// check box blocks it.
void EndField(HWND h, TPickerState* s, bool last) {
  if (s->Cur < 0 || !s->Checked) return;
  FlushTyped(h, s);
  TFieldKind k = s->Fields[size_t(s->Cur)].Kind;
  SYSTEMTIME t = s->Time;
  if (k == TFieldKind::DayName) {
    // Monday or Sunday of the week shown
    int fromMonday = (t.wDayOfWeek + 6) % 7;
    // A Wednesday has wDayOfWeek 3, so fromMonday is 2: Home goes back two days and End goes
    // forward four. A Sunday belongs to the week that began six days earlier.
    SetDay(t, DayOf(t) - fromMonday + (last ? 6 : 0));
  } else if (k == TFieldKind::Year) {
    // The year has an end to jump to only if the range sets one; without it the key does nothing.
    if (last ? !(s->Range.Flags & GDTR_MAX) : !(s->Range.Flags & GDTR_MIN)) return;
    t = WithValue(k, t, last ? s->Range.Max.wYear : s->Range.Min.wYear);
  } else {
    int lo, hi;
    Bounds(k, t, &lo, &hi);
    t = WithValue(k, t, last ? hi : lo);
  }
  UserSet(h, s, t, false);
}

// A digit typed into the selected field. The field takes digits until no further digit
// could fit; a value past the field's top starts again from the new digit.
void TypeDigit(HWND h, TPickerState* s, int digit) {
  if (s->Cur < 0 || !s->Checked) return;
  const TField& f = s->Fields[size_t(s->Cur)];
  if (f.Kind == TFieldKind::Year) {
    // Digits of a year are only collected, since "2" or "20" is not yet a year to show or report.
    // They are applied once the field has as many digits as its format, or when it is left.
    s->Typed += char('0' + digit);
    InvalidateRect(h, nullptr, TRUE);
    if (int(s->Typed.size()) >= f.Letters) FlushTyped(h, s);
    return;
  }
  if (f.Kind == TFieldKind::DayName || f.Kind == TFieldKind::AmPm || f.Kind == TFieldKind::Literal) return;
  int lo, hi;
  Bounds(f.Kind, s->Time, &lo, &hi);
  if (f.Kind == TFieldKind::Day) hi = 31;  // a day past the month's end becomes its last day
  std::string typed = s->Typed + char('0' + digit);
  int v = std::stoi(typed);
  // In a 24-hour field, 2 sets the hour to 2 and waits. A following 5 would make 25, so it starts
  // afresh and the hour becomes 5.
  if (v > hi) {
    typed = std::string(1, char('0' + digit));
    v = digit;
  }
  // The digit is remembered only if another could still fit: a day of 3 waits, because 30 is
  // possible, while 4 does not, because 40 is past 31.
  s->Typed = v * 10 > hi || typed.size() >= 2 ? std::string() : typed;
  // A leading zero is kept but not applied, as there is no day 0: 0 and then 7 gives "07" and sets
  // day 7.
  if (v >= lo) UserSet(h, s, WithValue(f.Kind, s->Time, v), false);
  InvalidateRect(h, nullptr, TRUE);
}

// The check flips on every call, so the parent is told every time, without the comparison that
// UserSet makes. A pending year is applied first, while the date still counts.
void ToggleCheck(HWND h, TPickerState* s) {
  FlushTyped(h, s);
  s->Checked = !s->Checked;
  InvalidateRect(h, nullptr, TRUE);
  SendDateChange(h, s);
}

// ---- the drop-down calendar ----

bool CanDrop(HWND h) { return !HasUpDown(StyleOf(h)); }

void CloseUp(HWND h, TPickerState* s, bool accept) {
  if (!s->Dropped) return;
  // Cleared before the capture is released. Releasing it makes the calendar report a dismissal
  // through DTP_CALDONE, and that nested call must stop at the test above, or the close would run,
  // and be announced, twice.
  s->Dropped = false;
  HWND cal = s->Calendar;
  if (GetCapture() == cal) ReleaseCapture();
  ShowWindow(cal, SW_HIDE);
  InvalidateRect(h, nullptr, TRUE);
  if (accept) {
    SYSTEMTIME chosen;
    if (SendMessageA(cal, MCM_GETCURSEL, 0, LPARAM(&chosen))) {
      // Only the date is taken from the calendar; the picker keeps its own time of day.
      SYSTEMTIME t = s->Time;
      t.wYear = chosen.wYear;
      t.wMonth = chosen.wMonth;
      t.wDay = chosen.wDay;
      Normalize(t);
      UserSet(h, s, t, true);
    }
  }
  // The parent may have destroyed the picker while handling the date change above.
  if (IsWindow(h)) SendPlain(h, DTN_CLOSEUP);
}

void DropDown(HWND h, TPickerState* s) {
  if (s->Dropped || !CanDrop(h)) return;
  // Applied first so that the calendar opens on the year just typed.
  FlushTyped(h, s);
  if (!s->Calendar || !IsWindow(s->Calendar)) {
    // The picker's handle travels as the creation parameter, and the calendar keeps it as the
    // window to report to. The no-activate style leaves the focus, and so the keyboard, with the
    // picker.
    s->Calendar = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, "SysMonthCal32", "",
                                  WS_POPUP | WS_BORDER, 0, 0, 10, 10, h, nullptr, nullptr, h);
    if (!s->Calendar) return;
  }
  HWND cal = s->Calendar;
  // The font goes first, because the size asked for below is measured with it.
  SendMessageA(cal, WM_SETFONT, WPARAM(FontOf(h)), FALSE);
  SYSTEMTIME range[2] = {s->Range.Min, s->Range.Max};
  // The range must precede the selection: the calendar refuses a day outside its range, and it may
  // still hold the range of an earlier drop-down.
  SendMessageA(cal, MCM_SETRANGE, WPARAM(s->Range.Flags), LPARAM(range));
  SendMessageA(cal, MCM_SETCURSEL, 0, LPARAM(&s->Time));
  s->Dropped = true;
  SendPlain(h, DTN_DROPDOWN);  // the calendar exists (DTM_GETMONTHCAL) but is not shown yet
  // The parent's handler may have destroyed the picker or closed the calendar again.
  if (!IsWindow(h) || !s->Dropped) return;
  RECT need{0, 0, 0, 0};
  SendMessageA(cal, MCM_GETMINREQRECT, 0, LPARAM(&need));
  // The calendar reports the size of its client area; the border adds one pixel on each side.
  int w = need.right + 2, ht = need.bottom + 2;
  RECT wr;
  GetWindowRect(h, &wr);
  int x = (StyleOf(h) & DTS_RIGHTALIGN) ? wr.right - w : wr.left;
  int y = wr.bottom;
  MONITORINFO mi;
  if (GetMonitorInfoA(MonitorFromWindow(h, 2), &mi)) {
    // stay on the screen: above the picker when there is no room below
    if (y + ht > mi.rcWork.bottom && wr.top - ht >= mi.rcWork.top) y = wr.top - ht;
    // If the calendar is wider than the work area, its left edge wins. The inner max keeps the
    // upper limit from falling below the lower one, which clamp requires.
    x = std::clamp<int>(x, mi.rcWork.left, std::max<int>(mi.rcWork.left, mi.rcWork.right - w));
  }
  SetWindowPos(cal, HWND_TOPMOST, x, y, w, ht, SWP_NOACTIVATE);
  ShowWindow(cal, SW_SHOWNA);
  // With the mouse captured, clicks elsewhere reach the calendar too, which is how it knows to
  // close.
  SetCapture(cal);
  InvalidateRect(h, nullptr, TRUE);
}

// Returns true when the key was used; otherwise the window procedure passes it on to the default
// handling.
bool PickerKey(HWND h, TPickerState* s, UINT vk) {
  bool alt = GetKeyState(VK_MENU) < 0;
  if (vk == VK_F4 || (alt && (vk == VK_DOWN || vk == VK_UP))) {
    // The same keys open and close the calendar, and closing this way accepts the selected day, as
    // Enter does. Only Escape cancels from the keyboard.
    if (s->Dropped) CloseUp(h, s, true);
    else DropDown(h, s);
    return true;
  }
  if (s->Dropped) {
    switch (vk) {
      case VK_RETURN: CloseUp(h, s, true); return true;
      case VK_ESCAPE: CloseUp(h, s, false); return true;
      case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN:
      case VK_PRIOR: case VK_NEXT: case VK_HOME: case VK_END:
        // The calendar never gets the focus while dropped, so navigation keys are handed over to
        // it.
        SendMessageA(s->Calendar, WM_KEYDOWN, vk, 0);
        return true;
    }
    return false;
  }
  switch (vk) {
    case VK_LEFT: MoveField(h, s, -1); return true;
    case VK_RIGHT: MoveField(h, s, 1); return true;
    case VK_UP: StepField(h, s, 1); return true;
    case VK_DOWN: StepField(h, s, -1); return true;
    case VK_HOME: EndField(h, s, false); return true;
    case VK_END: EndField(h, s, true); return true;
  }
  return false;
}

void PaintPicker(HWND h, HDC dc, TPickerState* s) {
  RECT rc;
  GetClientRect(h, &rc);
  DWORD st = StyleOf(h);
  bool enabled = IsWindowEnabled(h);
  HGDIOBJ of = SelectObject(dc, ToObj(FontOf(h)));
  // The parent may set its own colours in answer to WM_CTLCOLOREDIT. The text colour is read back
  // from the device context below, before the loop begins to change it.
  HBRUSH bg = enabled ? CtlColor(h, dc, WM_CTLCOLOREDIT) : GetSysColorBrush(COLOR_BTNFACE);
  FillRect(dc, &rc, bg);
  TGeometry g = Geometry(h, s, dc);
  SetBkMode(dc, TRANSPARENT);
  bool grey = !enabled || !s->Checked;
  COLORREF text = grey ? GetSysColor(COLOR_GRAYTEXT) : GetTextColor(dc);
  for (size_t i = 0; i < s->Fields.size(); ++i) {
    RECT r = g.Fields[i];
    // No field is highlighted while the calendar is down, since the keys then move the calendar's
    // selection.
    bool sel = s->Focus && !grey && !s->Dropped && int(i) == s->Cur;
    if (sel) {
      FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
      SetTextColor(dc, text);
    }
    std::string t = ShownText(s, int(i));
    TextOutA(dc, r.left, r.top, t.c_str(), int(t.size()));
  }
  // a text too long for the box runs under the button, which is painted over it
  if (HasUpDown(st)) {
    RECT u = g.Up, d = g.Down;
    DrawFrameControl(dc, &u, DFC_SCROLL, DFCS_SCROLLUP | (enabled ? 0 : DFCS_INACTIVE));
    DrawFrameControl(dc, &d, DFC_SCROLL, DFCS_SCROLLDOWN | (enabled ? 0 : DFCS_INACTIVE));
  } else {
    RECT b = g.Button;
    DrawFrameControl(dc, &b, DFC_SCROLL,
                     DFCS_SCROLLCOMBOBOX | (s->Dropped ? DFCS_PUSHED : 0) | (enabled ? 0 : DFCS_INACTIVE));
  }
  // Clears the narrow strip to the right of the button, where a long text could still show.
  RECT strip{g.Button.right, 0, rc.right, rc.bottom};
  FillRect(dc, &strip, bg);
  if (st & DTS_SHOWNONE) {
    RECT c = g.Check;
    DrawFrameControl(dc, &c, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | (s->Checked ? DFCS_CHECKED : 0) |
                                             (enabled ? 0 : DFCS_INACTIVE));
  }
  RECT edge = rc;
  DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
  SelectObject(dc, of);
}

void PickerClick(HWND h, TPickerState* s, POINT p) {
  if (GetFocus() != h) SetFocus(h);
  // Moving the focus runs handlers in other windows, and one of them may have destroyed the
  // picker.
  if (!IsWindow(h)) return;
  TGeometry g = Geometry(h, s);
  DWORD st = StyleOf(h);
  // Tested before the rest, so the box can be ticked again when it is clear and the fields do not
  // react to stepping.
  if ((st & DTS_SHOWNONE) && PtInRect(&g.Check, p)) {
    ToggleCheck(h, s);
    return;
  }
  if (HasUpDown(st)) {
    if (PtInRect(&g.Up, p)) return StepField(h, s, 1);
    if (PtInRect(&g.Down, p)) return StepField(h, s, -1);
  } else if (PtInRect(&g.Button, p)) {
    return DropDown(h, s);
  }
  // Only the horizontal position counts, so a click above or below the text still selects the
  // field. Clicks on fixed text change nothing.
  for (size_t i = 0; i < g.Fields.size(); ++i)
    if (s->Fields[i].Editable() && p.x >= g.Fields[i].left && p.x < g.Fields[i].right) {
      SelectField(h, s, int(i));
      return;
    }
}

// ---- the month calendar ----

struct TCalState {
  SYSTEMTIME Sel;
  // Set together with Sel through ShowMonthOf, so there is no scrolling apart from the selection:
  // paging moves the selected day as well.
  int Year = 0, Month = 0;  // the month shown
  // Meaningful only while TodaySet is true; otherwise the clock is asked through TodayOf.
  SYSTEMTIME Today;
  bool TodaySet = false;
  TRange Range;
  HWND Picker = nullptr;  // the picker a dropped calendar belongs to
};
TStateMap<TCalState> g_cal;

// Notes go to the picker for a dropped calendar (a popup's owner is the picker's top window).
HWND Target(HWND h, const TCalState* c) { return c->Picker ? c->Picker : GetParent(h); }

struct TCalGeometry {
  int Cell = 0, Row = 0;  // cell width and height
  RECT Title{0, 0, 0, 0}, Prev{0, 0, 0, 0}, Next{0, 0, 0, 0}, Names{0, 0, 0, 0}, Grid{0, 0, 0, 0},
      TodayLine{0, 0, 0, 0};
  int Width = 0, Height = 0;
};

constexpr int kMargin = 4;

// Lays the calendar out from the font alone, top to bottom: title, day names, grid and today line.
// The window's own size is not used, so this also tells what size is needed.
TCalGeometry CalGeometry(HWND h, HDC dc) {
  TCalGeometry g;
  int lh = LineHeight(dc);
  g.Cell = std::max({TextWidth(dc, "Ср"), TextWidth(dc, "30"), TextWidth(dc, "Пн")}) + 12;
  g.Row = lh + 4;
  int w = 7 * g.Cell;
  g.Title = RECT{kMargin, kMargin, kMargin + w, kMargin + lh + 10};
  int ab = g.Title.bottom - g.Title.top - 4;
  g.Prev = RECT{g.Title.left + 2, g.Title.top + 2, g.Title.left + 2 + ab, g.Title.bottom - 2};
  g.Next = RECT{g.Title.right - 2 - ab, g.Title.top + 2, g.Title.right - 2, g.Title.bottom - 2};
  g.Names = RECT{kMargin, g.Title.bottom + 2, kMargin + w, g.Title.bottom + 2 + g.Row};
  // Six rows always suffice: at most 7 days of the month before plus 31 of the month shown make 38
  // of the 42 cells.
  g.Grid = RECT{kMargin, g.Names.bottom + 2, kMargin + w, g.Names.bottom + 2 + 6 * g.Row};
  int bottom = g.Grid.bottom;
  if (!(StyleOf(h) & MCS_NOTODAY)) {
    g.TodayLine = RECT{kMargin, g.Grid.bottom + 2, kMargin + w, g.Grid.bottom + 2 + g.Row};
    bottom = g.TodayLine.bottom;
  }
  g.Width = w + 2 * kMargin;
  g.Height = bottom + kMargin;
  return g;
}

TCalGeometry CalGeometry(HWND h) {
  HDC dc = GetDC(h);
  HGDIOBJ of = SelectObject(dc, ToObj(FontOf(h)));
  TCalGeometry g = CalGeometry(h, dc);
  SelectObject(dc, of);
  ReleaseDC(h, dc);
  return g;
}

// The clock is read at each call, so a calendar left open over midnight shows the new day at its
// next repaint.
SYSTEMTIME TodayOf(const TCalState* c) { return c->TodaySet ? c->Today : Now(); }

// The first day of the grid: the Monday before the 1st (a whole week before when the 1st is
// a Monday, so that the neighbouring months always show).
int64_t GridStart(const TCalState* c) {
  int64_t first = DayNumber(c->Year, c->Month, 1);
  int lead = (WeekDay(first) + 6) % 7;
  // 1 May 2024 is a Wednesday, so the grid starts two days earlier, on 29 April. 1 January 2024 is
  // a Monday, so it starts a full week earlier, on 25 December.
  return first - (lead == 0 ? 7 : lead);
}

std::string DateText(const SYSTEMTIME& t) {
  char b[32];
  snprintf(b, sizeof b, "%02d.%02d.%04d", int(t.wDay), int(t.wMonth), int(t.wYear));
  return b;
}

void SendSel(HWND h, const TCalState* c, UINT code) {
  NMSELCHANGE nm;
  nm.nmhdr.hwndFrom = h;
  nm.nmhdr.idFrom = UINT_PTR(IdOf(h));
  nm.nmhdr.code = code;
  // One day is selected at a time, so the start and the end of the reported span are the same.
  nm.stSelStart = nm.stSelEnd = c->Sel;
  HWND p = Target(h, c);
  if (p) SendMessageA(p, WM_NOTIFY, WPARAM(nm.nmhdr.idFrom), LPARAM(&nm));
}

void ShowMonthOf(TCalState* c, const SYSTEMTIME& t) {
  c->Year = t.wYear;
  c->Month = t.wMonth;
}

// Moves the selection to a day (kept in range), shows its month; MCN_SELCHANGE when it moved.
// Returns false when the day is not allowed.
bool SelectDay(HWND h, TCalState* c, int64_t day, bool notify) {
  // A refused day leaves the selection, the month shown and the screen as they were.
  if (!c->Range.DayAllowed(day)) return false;
  SYSTEMTIME t = c->Sel;
  SetDay(t, day);
  bool changed = !Same(t, c->Sel);
  c->Sel = t;
  ShowMonthOf(c, t);
  InvalidateRect(h, nullptr, TRUE);
  if (changed && notify) SendSel(h, c, MCN_SELCHANGE);
  return true;
}

// The same day a number of months on (the last day of a shorter month), clamped to the range.
void StepMonths(HWND h, TCalState* c, int months) {
  // Months are counted in one running number, so a step crosses the year by itself: January 2024
  // is 24288, one less is 24287, which divides into year 2023 and month 12.
  int index = c->Sel.wYear * 12 + (c->Sel.wMonth - 1) + months;
  int y = std::clamp(index / 12, kMinYear, kMaxYear), m = index % 12 + 1;
  // a month wholly outside the range is not shown
  int64_t first = DayNumber(y, m, 1), last = DayNumber(y, m, DaysIn(y, m));
  if ((c->Range.Flags & GDTR_MIN) && last < DayOf(c->Range.Min)) return;
  if ((c->Range.Flags & GDTR_MAX) && first > DayOf(c->Range.Max)) return;
  int64_t day = DayNumber(y, m, std::min<int>(c->Sel.wDay, DaysIn(y, m)));
  // A month only partly inside the range can be entered: with a minimum of 15 March, going back
  // from 10 April aims at 10 March and lands on 15 March.
  if (c->Range.Flags & GDTR_MIN) day = std::max(day, DayOf(c->Range.Min));
  if (c->Range.Flags & GDTR_MAX) day = std::min(day, DayOf(c->Range.Max));
  SelectDay(h, c, day, true);
}

// The arrows, Home and End ask for an exact day, and SelectDay refuses one outside the range. Page
// Up and Page Down go through StepMonths, which moves to the nearest allowed day; with Ctrl they
// move a year.
void CalKey(HWND h, TCalState* c, UINT vk) {
  int64_t day = DayOf(c->Sel);
  bool ctrl = GetKeyState(VK_CONTROL) < 0;
  switch (vk) {
    case VK_LEFT: SelectDay(h, c, day - 1, true); break;
    case VK_RIGHT: SelectDay(h, c, day + 1, true); break;
    case VK_UP: SelectDay(h, c, day - 7, true); break;
    case VK_DOWN: SelectDay(h, c, day + 7, true); break;
    case VK_PRIOR: StepMonths(h, c, ctrl ? -12 : -1); break;
    case VK_NEXT: StepMonths(h, c, ctrl ? 12 : 1); break;
    case VK_HOME: SelectDay(h, c, DayNumber(c->Sel.wYear, c->Sel.wMonth, 1), true); break;
    case VK_END: SelectDay(h, c, DayNumber(c->Sel.wYear, c->Sel.wMonth, DaysIn(c->Sel.wYear, c->Sel.wMonth)), true); break;
  }
}

// CloseUp hides the calendar without destroying it, so visibility is what tells an open one from a
// waiting one.
bool IsDropped(HWND h) { return (StyleOf(h) & WS_POPUP) && IsWindowVisible(h); }

// A click: arrows page the months, a day or the today line selects (MCN_SELECT). A dropped
// calendar closes when the click falls outside it.
void CalClick(HWND h, TCalState* c, POINT p) {
  RECT rc;
  GetClientRect(h, &rc);
  // Points outside arrive only because the mouse is captured while the calendar is dropped.
  if (!PtInRect(&rc, p)) {
    if (IsDropped(h)) SendMessageA(Target(h, c), DTP_CALDONE, FALSE, 0);
    return;
  }
  if (!(StyleOf(h) & WS_POPUP) && GetFocus() != h) SetFocus(h);
  TCalGeometry g = CalGeometry(h);
  if (PtInRect(&g.Prev, p)) return StepMonths(h, c, -1);
  if (PtInRect(&g.Next, p)) return StepMonths(h, c, 1);
  int64_t day = 0;
  if (PtInRect(&g.Grid, p)) {
    int col = (p.x - g.Grid.left) / g.Cell, row = (p.y - g.Grid.top) / g.Row;
    // PtInRect leaves out the right and bottom edges, so the column stays within 0..6 and the row
    // within 0..5. The fourth cell of the second row is start + 7 + 3.
    day = GridStart(c) + row * 7 + col;
  } else if (!(StyleOf(h) & MCS_NOTODAY) && PtInRect(&g.TodayLine, p)) {
    day = DayOf(TodayOf(c));
  } else {
    return;
  }
  // A click on a day outside the range does nothing, and a dropped calendar stays open.
  if (!SelectDay(h, c, day, true)) return;
  if (IsDropped(h)) {
    // The day must be selected by now, because the picker reads it back with MCM_GETCURSEL while
    // it handles this message.
    SendMessageA(Target(h, c), DTP_CALDONE, TRUE, 0);
    return;  // the picker may have done anything by now
  }
  SendSel(h, c, MCN_SELECT);
}

void PaintCal(HWND h, HDC dc, TCalState* c) {
  RECT rc;
  GetClientRect(h, &rc);
  HGDIOBJ of = SelectObject(dc, ToObj(FontOf(h)));
  FillRect(dc, &rc, GetSysColorBrush(COLOR_WINDOW));
  TCalGeometry g = CalGeometry(h, dc);
  SetBkMode(dc, TRANSPARENT);
  // title band: the month and year between the two arrows
  FillRect(dc, &g.Title, GetSysColorBrush(COLOR_BTNFACE));
  RECT pr = g.Prev, nr = g.Next;
  DrawFrameControl(dc, &pr, DFC_SCROLL, DFCS_SCROLLLEFT | DFCS_FLAT);
  DrawFrameControl(dc, &nr, DFC_SCROLL, DFCS_SCROLLRIGHT | DFCS_FLAT);
  std::string title = Capitalized(kMonthNames[c->Month - 1]) + " " + std::to_string(c->Year);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  RECT tr = g.Title;
  DrawTextA(dc, title.c_str(), -1, &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  // day names, Monday first; the weekend in red
  for (int i = 0; i < 7; ++i) {
    RECT r{g.Names.left + i * g.Cell, g.Names.top, g.Names.left + (i + 1) * g.Cell, g.Names.bottom};
    SetTextColor(dc, i >= 5 ? RGB(192, 0, 0) : GetSysColor(COLOR_WINDOWTEXT));
    // The column is shifted by one, since the table starts with Sunday; the last column wraps
    // round to index 0.
    DrawTextA(dc, kDayShort[(i + 1) % 7], -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  RECT line{g.Names.left, g.Names.bottom, g.Names.right, g.Names.bottom + 1};
  FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
  // Read once before the loop, so that all the cells are compared with the same today.
  int64_t start = GridStart(c), sel = DayOf(c->Sel), today = DayOf(TodayOf(c));
  bool circle = !(StyleOf(h) & MCS_NOTODAYCIRCLE);
  HBRUSH todayBrush = CreateSolidBrush(RGB(192, 0, 0));
  for (int i = 0; i < 42; ++i) {
    int64_t day = start + i;
    int y, m, d;
    FromDayNumber(day, &y, &m, &d);
    RECT r{g.Grid.left + (i % 7) * g.Cell, g.Grid.top + (i / 7) * g.Row, g.Grid.left + (i % 7 + 1) * g.Cell,
           g.Grid.top + (i / 7 + 1) * g.Row};
    // The month number is enough without the year, because the grid touches at most three months
    // in a row.
    bool inMonth = m == c->Month;
    COLORREF tc = inMonth && c->Range.DayAllowed(day) ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT);
    if (day == sel) {
      RECT f = r;
      InflateRect(&f, -1, 0);
      FillRect(dc, &f, GetSysColorBrush(COLOR_HIGHLIGHT));
      tc = GetSysColor(COLOR_HIGHLIGHTTEXT);
    }
    // Drawn after the highlight, so today's frame stays visible when today is also the selected
    // day.
    if (day == today && circle) {
      RECT f = r;
      InflateRect(&f, -1, 0);
      FrameRect(dc, &f, todayBrush);
    }
    SetTextColor(dc, tc);
    std::string t = std::to_string(d);
    DrawTextA(dc, t.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  if (!(StyleOf(h) & MCS_NOTODAY)) {
    RECT r = g.TodayLine;
    RECT mark{r.left + 4, r.top + 3, r.left + 4 + g.Cell - 8, r.bottom - 3};
    if (circle) FrameRect(dc, &mark, todayBrush);
    r.left = mark.right + 6;
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    std::string t = "Сегодня: " + DateText(TodayOf(c));
    DrawTextA(dc, t.c_str(), -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  // This brush was created here and must be freed here. The system colour brushes used above
  // belong to the system and are not deleted.
  DeleteObject(todayBrush);
  SelectObject(dc, of);
}

// ---- the month calendar's message handlers ----

LRESULT CalNcCreate(HWND h, TCalState* c, WPARAM w, LPARAM l) {
  // The creation parameter is taken as a picker only for a popup. A calendar placed in a window as
  // a child leaves Picker null and reports to its parent.
  if (auto* cs = reinterpret_cast<CREATESTRUCTA*>(l); cs && (cs->style & WS_POPUP))
    c->Picker = reinterpret_cast<HWND>(cs->lpCreateParams);
  c->Sel = Now();
  ShowMonthOf(c, c->Sel);
  return DefWindowProcA(h, WM_NCCREATE, w, l);
}

LRESULT CalCaptureChanged(HWND h, TCalState* c, LPARAM l) {
  // another window took the mouse: a dropped calendar is dismissed
  if (IsDropped(h) && reinterpret_cast<HWND>(l) != h) SendMessageA(Target(h, c), DTP_CALDONE, FALSE, 0);
  return 0;
}

LRESULT CalGetCurSel(TCalState* c, LPARAM l) {
  if (!l) return FALSE;
  *reinterpret_cast<SYSTEMTIME*>(l) = c->Sel;
  return TRUE;
}

LRESULT CalSetCurSel(HWND h, TCalState* c, LPARAM l) {
  const auto* t = reinterpret_cast<const SYSTEMTIME*>(l);
  if (!t) return FALSE;
  SYSTEMTIME v = *t;
  // Cleared before the check, so odd values in the time fields cannot make a good date fail.
  // Setting the selection from code sends no notification.
  v.wHour = v.wMinute = v.wSecond = v.wMilliseconds = 0;
  if (!Valid(v) || !c->Range.DayAllowed(DayOf(v))) return FALSE;
  Normalize(v);
  c->Sel = v;
  ShowMonthOf(c, v);
  InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

LRESULT CalSetRange(HWND h, TCalState* c, WPARAM w, LPARAM l) {
  if (!c->Range.Set(w, l)) return FALSE;
  int64_t day = DayOf(c->Sel);
  if (c->Range.Flags & GDTR_MIN) day = std::max(day, DayOf(c->Range.Min));
  if (c->Range.Flags & GDTR_MAX) day = std::min(day, DayOf(c->Range.Max));
  // The old selection moves to the nearer bound if the new range leaves it out. The parent set the
  // range itself, so it is not notified.
  SelectDay(h, c, day, false);
  return TRUE;
}

LRESULT CalGetMinReqRect(HWND h, LPARAM l) {
  auto* out = reinterpret_cast<RECT*>(l);
  if (!out) return FALSE;
  TCalGeometry g = CalGeometry(h);
  *out = RECT{0, 0, g.Width, g.Height};
  return TRUE;
}

LRESULT CalSetToday(HWND h, TCalState* c, LPARAM l) {
  const auto* t = reinterpret_cast<const SYSTEMTIME*>(l);
  // A null pointer or a date that is not valid returns the calendar to the clock's own today.
  c->TodaySet = t && Valid(*t);
  if (c->TodaySet) c->Today = *t, Normalize(c->Today);
  InvalidateRect(h, nullptr, TRUE);
  return 0;
}

LRESULT CalGetToday(TCalState* c, LPARAM l) {
  if (!l) return FALSE;
  *reinterpret_cast<SYSTEMTIME*>(l) = TodayOf(c);
  return TRUE;
}

}  // namespace

LRESULT MonthCalProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  LRESULT r;
  // When no state comes back, the message has been answered already and the result is in r.
  TCalState* c = g_cal.Enter(h, msg, w, l, &r);
  if (!c) return r;
  switch (msg) {
    case WM_NCCREATE: return CalNcCreate(h, c, w, l);
    // PaintCal fills the whole client area itself, so erasing first would only cause flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintWith(h, w, [&](HDC dc) { PaintCal(h, dc, c); }); return 0;
    case WM_PRINTCLIENT: PaintCal(h, reinterpret_cast<HDC>(w), c); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_MOUSEACTIVATE: if (StyleOf(h) & WS_POPUP) return MA_NOACTIVATE; break;  // the picker keeps the focus
    case WM_LBUTTONDOWN: CalClick(h, c, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)}); return 0;
    // The second press of a quick pair arrives as a double click; treating it as a click lets fast
    // clicks on an arrow page one month each.
    case WM_LBUTTONDBLCLK: CalClick(h, c, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)}); return 0;
    case WM_CAPTURECHANGED: return CalCaptureChanged(h, c, l);
    case WM_KEYDOWN: CalKey(h, c, UINT(w)); return 0;
    // One month for each message, whatever the size of the turn; turning the wheel away from the
    // user goes back in time.
    case WM_MOUSEWHEEL: StepMonths(h, c, GET_WHEEL_DELTA_WPARAM(w) > 0 ? -1 : 1); return 0;
    case MCM_GETCURSEL: return CalGetCurSel(c, l);
    case MCM_SETCURSEL: return CalSetCurSel(h, c, l);
    case MCM_GETRANGE: return c->Range.Get(l);
    case MCM_SETRANGE: return CalSetRange(h, c, w, l);
    case MCM_GETMINREQRECT: return CalGetMinReqRect(h, l);
    case MCM_SETTODAY: return CalSetToday(h, c, l);
    case MCM_GETTODAY: return CalGetToday(c, l);
  }
  return DefWindowProcA(h, msg, w, l);
}

namespace {
// ---- the date and time picker's message handlers ----

LRESULT PickerDestroy(TPickerState* s) {
  // The calendar is a popup owned by the top window, so it would outlive the picker if it were not
  // destroyed here.
  if (s->Calendar && IsWindow(s->Calendar)) DestroyWindow(s->Calendar);
  s->Calendar = nullptr;
  s->Dropped = false;
  return 0;
}

LRESULT PickerStyleChanged(HWND h, TPickerState* s) {
  // A format set by the program stays when the style changes; only the style's own default is
  // worked out again.
  if (s->Format.empty()) Reformat(h, s);
  InvalidateRect(h, nullptr, TRUE);
  return 0;
}

LRESULT PickerEnable(HWND h, TPickerState* s, WPARAM w) {
  if (!w) CloseUp(h, s, false);
  InvalidateRect(h, nullptr, TRUE);
  return 0;
}

LRESULT PickerSetFocus(HWND h, TPickerState* s) {
  s->Focus = true;
  InvalidateRect(h, nullptr, TRUE);
  return 0;
}

LRESULT PickerKillFocus(HWND h, TPickerState* s) {
  // The calendar is closed without taking its day, and only then is a half-typed year applied, as
  // on leaving a field.
  CloseUp(h, s, false);
  FlushTyped(h, s);
  s->Focus = false;
  InvalidateRect(h, nullptr, TRUE);
  return 0;
}

LRESULT PickerChar(HWND h, TPickerState* s, WPARAM w) {
  // While the calendar is down, characters are swallowed, so the date under it cannot change.
  if (s->Dropped) return 0;
  if (w >= '0' && w <= '9') TypeDigit(h, s, int(w - '0'));
  else if (w == ' ' && (StyleOf(h) & DTS_SHOWNONE)) ToggleCheck(h, s);
  else if (s->Cur >= 0 && s->Fields[size_t(s->Cur)].Kind == TFieldKind::AmPm && s->Checked) {
    // Setting this bit turns an ASCII capital into its small letter, so A and a both choose the
    // morning.
    char ch = char(w | 0x20);
    if (ch == 'a' || ch == 'p') UserSet(h, s, WithValue(TFieldKind::AmPm, s->Time, ch == 'p'), false);
  }
  return 0;
}

LRESULT PickerGetSystemTime(TPickerState* s, LPARAM l) {
  if (!l) return GDT_ERROR;
  // The buffer is left untouched when there is no date, so the caller must look at the result
  // before reading it.
  if (!s->Checked) return GDT_NONE;
  *reinterpret_cast<SYSTEMTIME*>(l) = s->Time;
  return GDT_VALID;
}

LRESULT PickerSetSystemTime(HWND h, TPickerState* s, WPARAM w, LPARAM l) {
  // from code: no notification
  if (LRESULT(w) == GDT_NONE) {
    // Without a check box the picker always has a date, so a request to clear it is refused.
    if (!(StyleOf(h) & DTS_SHOWNONE)) return FALSE;
    s->Checked = false;
  } else {
    const auto* t = reinterpret_cast<const SYSTEMTIME*>(l);
    if (LRESULT(w) != GDT_VALID || !t || !Valid(*t)) return FALSE;
    // A valid date outside the range is not refused but moved to the nearest bound.
    s->Time = s->Range.Clamp(*t);
    s->Checked = true;
  }
  // Otherwise a half-typed year would be applied on leaving the field and overwrite the date just
  // set.
  s->Typed.clear();
  InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

LRESULT PickerSetRange(HWND h, TPickerState* s, WPARAM w, LPARAM l) {
  if (!s->Range.Set(w, l)) return FALSE;
  // The date may move to fit the new range; as this comes from code, no notification is sent.
  s->Time = s->Range.Clamp(s->Time);
  InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

LRESULT PickerSetFormat(HWND h, TPickerState* s, LPARAM l) {
  // A null pointer, like an empty string, goes back to the style's default format.
  s->Format = l ? reinterpret_cast<const char*>(l) : "";
  Reformat(h, s);
  InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}
}  // namespace

LRESULT DateTimeProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  LRESULT r;
  TPickerState* s = g_picker.Enter(h, msg, w, l, &r);
  if (!s) return r;
  switch (msg) {
    case WM_NCCREATE: s->Time = Now(); return DefWindowProcA(h, msg, w, l);
    case WM_CREATE: RegisterControlClasses(); Reformat(h, s); return 0;
    case WM_DESTROY: return PickerDestroy(s);
    case WM_STYLECHANGED: return PickerStyleChanged(h, s);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintWith(h, w, [&](HDC dc) { PaintPicker(h, dc, s); }); return 0;
    case WM_PRINTCLIENT: PaintPicker(h, reinterpret_cast<HDC>(w), s); return 0;
    case WM_ENABLE: return PickerEnable(h, s, w);
    // While the calendar is down all keys are claimed, so that in a dialog Enter and Escape reach
    // the picker instead of pressing the dialog's buttons.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS | (s->Dropped ? DLGC_WANTALLKEYS : 0);
    case WM_SETFOCUS: return PickerSetFocus(h, s);
    case WM_KILLFOCUS: return PickerKillFocus(h, s);
    case WM_LBUTTONDOWN: PickerClick(h, s, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)}); return 0;
    case WM_LBUTTONDBLCLK: PickerClick(h, s, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)}); return 0;
    case WM_KEYDOWN: if (PickerKey(h, s, UINT(w))) return 0; break;
    // Alt with an arrow key arrives as a system key. Keys that are not used go on to the default
    // procedure, which keeps the menu shortcuts working.
    case WM_SYSKEYDOWN: if (PickerKey(h, s, UINT(w))) return 0; break;
    case WM_CHAR: return PickerChar(h, s, w);
    case DTP_CALDONE: CloseUp(h, s, w != 0); return 0;
    case WM_NOTIFY: return 0;  // the dropped calendar reports its choice through DTP_CALDONE
    case WM_GETTEXT: return CopyOut(PickerText(s), w, l);
    case WM_GETTEXTLENGTH: return LRESULT(PickerText(s).size());
    // The text is always built from the time and the format, so it cannot be set directly.
    case WM_SETTEXT: return FALSE;
    case DTM_GETSYSTEMTIME: return PickerGetSystemTime(s, l);
    case DTM_SETSYSTEMTIME: return PickerSetSystemTime(h, s, w, l);
    case DTM_GETRANGE: return s->Range.Get(l);
    case DTM_SETRANGE: return PickerSetRange(h, s, w, l);
    case DTM_SETFORMATA: return PickerSetFormat(h, s, l);
    // The hidden calendar is kept between drops, but its handle is given out only while it is
    // down.
    case DTM_GETMONTHCAL: return s->Dropped ? LRESULT(s->Calendar) : 0;
  }
  return DefWindowProcA(h, msg, w, l);
}

}  // namespace ctl
