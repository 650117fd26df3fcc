// Menus: menu objects, the menu bar drawn in the frame, popup menu windows (class "#32768")
// and the modal tracking loop shared by the menu bar, the system menu and TrackPopupMenu.
//
// A popup window is an ordinary window with a 3-pixel non-client frame: the frame is painted in
// WM_NCPAINT, the background in WM_ERASEBKGND and the items in WM_PAINT at client coordinates, so
// that a subclass of the window (a skin) can take over any of the three layers. The menu bar is
// part of its window's frame and is only ever painted by WM_NCPAINT.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/user/user_internal.h"

namespace user_detail {

namespace {
constexpr int kPopupFrame = 3;  // the popup window's non-client frame on each side

// The kinds of item the menus keep (MFT_RIGHTORDER: the popup reads right to left, mirrored).
constexpr UINT kItemTypes =
    MF_SEPARATOR | MF_OWNERDRAW | MFT_RADIOCHECK | MF_MENUBREAK | MF_MENUBARBREAK | MF_RIGHTJUSTIFY | MFT_RIGHTORDER;

struct TItem {
  UINT Type = 0;   // kItemTypes
  UINT State = 0;  // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_HILITE, MF_DEFAULT
  UINT Id = 0;
  HMENU Sub = nullptr;
  ULONG_PTR Data = 0;
  std::string Text;
  HBITMAP Bitmap = nullptr;
  RECT Rect{0, 0, 0, 0};  // last layout: menu bar -> window coordinates, popup -> client coordinates
};
struct TMenu {
  bool Popup = false;
  std::vector<TItem> Items;
  HWND Window = nullptr;  // the popup window showing the menu, while it is shown
  int HotItem = -1;       // menu bar: the item under the mouse while no menu loop runs
};
std::map<uintptr_t, std::unique_ptr<TMenu>> g_menus;
uintptr_t g_nextMenu = 0x20010;
bool g_endMenu = false;

TMenu* M(HMENU h) {
  auto it = g_menus.find(reinterpret_cast<uintptr_t>(h));
  return it == g_menus.end() ? nullptr : it->second.get();
}

HMENU NewMenu(bool popup) {
  HMENU h = reinterpret_cast<HMENU>(g_nextMenu);
  g_nextMenu += 2;
  auto m = std::make_unique<TMenu>();
  m->Popup = popup;
  g_menus[reinterpret_cast<uintptr_t>(h)] = std::move(m);
  return h;
}

// finds an item by command id (searching submenus) or by position
TItem* Find(HMENU h, UINT item, UINT flags, HMENU* owner = nullptr, int* index = nullptr) {
  TMenu* m = M(h);
  if (!m) return nullptr;
  if (flags & MF_BYPOSITION) {
    if (item >= m->Items.size()) return nullptr;
    if (owner) *owner = h;
    if (index) *index = int(item);
    return &m->Items[item];
  }
  for (size_t i = 0; i < m->Items.size(); ++i) {
    TItem& it = m->Items[i];
    if (!it.Sub && it.Id == item && !(it.Type & MF_SEPARATOR)) {
      if (owner) *owner = h;
      if (index) *index = int(i);
      return &it;
    }
    if (it.Sub)
      if (TItem* f = Find(it.Sub, item, flags, owner, index)) return f;
  }
  return nullptr;
}

void FromFlags(TItem* it, UINT flags, UINT_PTR idOrSub, LPCSTR text) {
  it->Type = flags & kItemTypes;
  it->State = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT);
  if (flags & MF_POPUP) {
    it->Sub = reinterpret_cast<HMENU>(idOrSub);
    it->Id = UINT(idOrSub);
  } else {
    it->Sub = nullptr;
    it->Id = UINT(idOrSub);
  }
  if (flags & MF_OWNERDRAW) it->Data = reinterpret_cast<ULONG_PTR>(text);
  else if (!(flags & MF_SEPARATOR)) it->Text = text ? text : "";
}

HFONT MenuFont(bool bold = false) {
  NONCLIENTMETRICSA n;
  SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof n, &n, 0);
  if (bold) n.lfMenuFont.lfWeight = FW_BOLD;
  return CreateFontIndirectA(&n.lfMenuFont);
}

SIZE TextSize(HDC dc, const std::string& s) {
  RECT r{0, 0, 0, 0};
  DrawTextA(dc, s.c_str(), int(s.size()), &r, DT_CALCRECT | DT_SINGLELINE);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

// The system's pictures for items (a maximised MDI child's buttons in the menu line) are small
// numbers in place of a bitmap.
UINT SystemPictureButton(HBITMAP b) {
  switch (reinterpret_cast<uintptr_t>(b)) {
    case 2: return DFCS_CAPTIONRESTORE;
    case 3: return DFCS_CAPTIONMIN;
    case 5: return DFCS_CAPTIONCLOSE;
  }
  return UINT(-1);
}

SIZE MeasureItem(HWND owner, HDC dc, TItem& it, bool bar) {
  if ((it.Type & MF_SEPARATOR) && (bar || !(it.Type & MF_OWNERDRAW))) return SIZE{bar ? 0 : 10, bar ? 0 : 9};
  if (SystemPictureButton(it.Bitmap) != UINT(-1)) {
    int h = GetSystemMetrics(SM_CYMENU) - 1;
    return SIZE{GetSystemMetrics(SM_CXMENUSIZE), h};
  }
  if (it.Type & MF_OWNERDRAW) {
    MEASUREITEMSTRUCT mis;
    mis.CtlType = ODT_MENU;
    mis.itemID = it.Id;
    mis.itemData = it.Data;
    mis.itemHeight = UINT(GetSystemMetrics(SM_CYMENU) - 1);
    if (owner) Send(owner, WM_MEASUREITEM, 0, LPARAM(&mis));
    return SIZE{LONG(mis.itemWidth) + (bar ? 0 : 12), LONG(mis.itemHeight)};
  }
  std::string label = it.Text, accel;
  size_t tab = label.find('\t');
  if (tab != std::string::npos) {
    accel = label.substr(tab + 1);
    label = label.substr(0, tab);
  }
  SIZE t = TextSize(dc, label);
  if (bar) return SIZE{t.cx + 16, GetSystemMetrics(SM_CYMENU) - 1};
  int w = 20 + t.cx + 20;
  if (!accel.empty()) w += TextSize(dc, accel).cx + 16;
  return SIZE{w, std::max<LONG>(t.cy + 6, 19)};
}

// lays out a menu bar inside width; returns its height
int LayoutBar(HWND owner, HMENU h, int width, int left, int top) {
  TMenu* m = M(h);
  if (!m) return 0;
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT f = MenuFont();
  HGDIOBJ old = SelectObject(dc, ToObj(f));
  int row = GetSystemMetrics(SM_CYMENU) - 1;
  int x = 0, y = 0;
  for (auto& it : m->Items) {
    SIZE s = MeasureItem(owner, dc, it, true);
    if ((x > 0 && x + s.cx > width) || ((it.Type & (MF_MENUBREAK | MF_MENUBARBREAK)) && x > 0)) {
      x = 0;
      y += row;
    }
    it.Rect = RECT{left + x, top + y, left + x + s.cx, top + y + row};
    x += s.cx;
  }
  // right-justified items, and those after them on their row, stand at the row's right end
  for (size_t i = 0; i < m->Items.size(); ++i) {
    if (!(m->Items[i].Type & MF_RIGHTJUSTIFY)) continue;
    size_t end = i;
    while (end + 1 < m->Items.size() && m->Items[end + 1].Rect.top == m->Items[i].Rect.top) ++end;
    int shift = left + width - m->Items[end].Rect.right;
    if (shift > 0)
      for (size_t j = i; j <= end; ++j) OffsetRect(&m->Items[j].Rect, shift, 0);
    i = end;
  }
  // a bar that reads right to left starts at its right end: the mirror image of the layout above
  if (std::any_of(m->Items.begin(), m->Items.end(), [](const TItem& it) { return (it.Type & MFT_RIGHTORDER) != 0; }))
    for (auto& it : m->Items) {
      const LONG l = 2 * left + width - it.Rect.right;
      it.Rect.right = 2 * left + width - it.Rect.left;
      it.Rect.left = l;
    }
  SelectObject(dc, old);
  DeleteObject(f);
  DeleteDC(dc);
  return y + row + 1;
}

constexpr int kColumnGap = 4;

// A popup reads right to left when its items say so.
bool RightOrder(HMENU h) {
  TMenu* m = M(h);
  return m && std::any_of(m->Items.begin(), m->Items.end(), [](const TItem& it) { return (it.Type & MFT_RIGHTORDER) != 0; });
}

// lays the items out in client coordinates; returns the size of the client area
SIZE LayoutPopup(HWND owner, HMENU h) {
  TMenu* m = M(h);
  if (!m) return SIZE{0, 0};
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT f = MenuFont();
  HGDIOBJ old = SelectObject(dc, ToObj(f));
  std::vector<SIZE> sizes;
  for (auto& it : m->Items) sizes.push_back(MeasureItem(owner, dc, it, false));
  SelectObject(dc, old);
  DeleteObject(f);
  DeleteDC(dc);
  // columns start at MF_MENUBREAK / MF_MENUBARBREAK, kColumnGap pixels right of the one before
  int x = 0, y = 0, colW = 0, maxH = 0;
  size_t colStart = 0;
  auto closeColumn = [&](size_t end) {
    for (size_t j = colStart; j < end; ++j) m->Items[j].Rect.right = m->Items[j].Rect.left + colW;
  };
  for (size_t i = 0; i < m->Items.size(); ++i) {
    TItem& it = m->Items[i];
    if (i > 0 && (it.Type & (MF_MENUBREAK | MF_MENUBARBREAK))) {
      closeColumn(i);
      x += colW + kColumnGap;
      colW = 0;
      y = 0;
      colStart = i;
    }
    it.Rect = RECT{x, y, x + sizes[i].cx, y + sizes[i].cy};
    y += sizes[i].cy;
    colW = std::max<int>(colW, sizes[i].cx);
    maxH = std::max(maxH, y);
  }
  closeColumn(m->Items.size());
  // a right-to-left popup is the mirror image: its first column stands at the right
  if (RightOrder(h))
    for (TItem& it : m->Items) it.Rect = RECT{x + colW - it.Rect.right, it.Rect.top, x + colW - it.Rect.left, it.Rect.bottom};
  return SIZE{x + colW, maxH};
}

SIZE PopupWindowSize(HWND owner, HMENU h) {
  SIZE c = LayoutPopup(owner, h);
  return SIZE{c.cx + 2 * kPopupFrame, c.cy + 2 * kPopupFrame};
}

void DrawCheck(HDC dc, const RECT& r, bool radio, COLORREF c) {
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  HPEN p = CreatePen(PS_SOLID, 1, c);
  HBRUSH b = CreateSolidBrush(c);
  HGDIOBJ op = SelectObject(dc, ToObj(p)), ob = SelectObject(dc, ToObj(b));
  if (radio) {
    Ellipse(dc, cx - 3, cy - 3, cx + 3, cy + 3);
  } else {
    for (int k = 0; k < 3; ++k) {
      MoveToEx(dc, cx - 3, cy - 1 + k, nullptr);
      LineTo(dc, cx - 1, cy + 1 + k);
      LineTo(dc, cx + 4, cy - 4 + k);
    }
  }
  SelectObject(dc, op);
  SelectObject(dc, ob);
  DeleteObject(p);
  DeleteObject(b);
}

// ---- the menu loop's state, consulted by the painters ----
struct TLevel {
  HMENU Menu;
  HWND Wnd;
  int Sel = -1;
};

struct TTracker {
  HWND Owner;
  HMENU Bar = nullptr;  // menu bar mode
  int BarSel = -1;
  std::vector<TLevel> Levels;
  bool SysMenu = false;
  bool Keyboard = false;  // opened or steered from the keyboard: mnemonics are underlined
};
TTracker* g_tracker = nullptr;  // the menu loop running, if any

// Keyboard cues are hidden unless the running menu loop of this window is steered by keys.
bool CuesShown(HWND owner) { return g_tracker && g_tracker->Owner == owner && g_tracker->Keyboard; }

// The owner-draw state of an item. A highlighted menu-bar title whose menu is not open (keyboard
// selection) and a title under the mouse outside the loop are hot, not selected.
UINT ItemState(const TItem& it, bool bar, bool barOpen, bool hover, HWND owner, bool ownerActive) {
  UINT s = 0;
  if (it.State & MF_HILITE) s |= (bar && !barOpen) ? ODS_HOTLIGHT : ODS_SELECTED;
  if (hover) s |= ODS_HOTLIGHT;
  if (it.State & (MF_GRAYED | MF_DISABLED)) s |= ODS_GRAYED | ODS_DISABLED;
  if (it.State & MF_CHECKED) s |= ODS_CHECKED;
  if (it.State & MF_DEFAULT) s |= ODS_DEFAULT;
  if (!ownerActive) s |= ODS_INACTIVE;
  if (!CuesShown(owner)) s |= ODS_NOACCEL;
  return s;
}

void DrawOwnerItem(HWND owner, HDC dc, HMENU h, const TItem& it, UINT state) {
  DRAWITEMSTRUCT dis;
  dis.CtlType = ODT_MENU;
  dis.itemID = it.Id;
  dis.itemAction = ODA_DRAWENTIRE;
  dis.itemState = state;
  dis.hwndItem = reinterpret_cast<HWND>(h);
  dis.hDC = dc;
  dis.rcItem = it.Rect;
  dis.itemData = it.Data;
  int saved = SaveDC(dc);
  if (owner) Send(owner, WM_DRAWITEM, 0, LPARAM(&dis));
  RestoreDC(dc, saved);
}

// The arrow of an item with a sub-menu, at the side the sub-menu opens to.
void DrawSubmenuArrow(HDC dc, const RECT& r, COLORREF c, bool leftward) {
  const int cx = leftward ? r.left + 9 : r.right - 9, cy = (r.top + r.bottom) / 2, tip = leftward ? -2 : 2;
  POINT tri[3] = {{cx - tip, cy - 4}, {cx + tip, cy}, {cx - tip, cy + 4}};
  HPEN p = CreatePen(PS_SOLID, 1, c);
  HBRUSH b = CreateSolidBrush(c);
  HGDIOBJ op = SelectObject(dc, ToObj(p)), ob = SelectObject(dc, ToObj(b));
  Polygon(dc, tri, 3);
  SelectObject(dc, op);
  SelectObject(dc, ob);
  DeleteObject(p);
  DeleteObject(b);
}

// The default look of one item; state is its owner-draw state.
void DrawItem(HWND owner, HDC dc, HMENU h, const TItem& it, bool bar, UINT state) {
  if (it.Type & MF_OWNERDRAW) {
    DrawOwnerItem(owner, dc, h, it, state);
    // the system adds the arrow of a sub-menu after the owner's painting, as for its own items
    if (!bar && it.Sub) {
      const int colour = (state & ODS_GRAYED) ? COLOR_GRAYTEXT : (state & ODS_SELECTED) ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT;
      DrawSubmenuArrow(dc, it.Rect, GetSysColor(colour), (it.Type & MFT_RIGHTORDER) != 0);
    }
    return;
  }
  RECT r = it.Rect;
  if (UINT button = SystemPictureButton(it.Bitmap); button != UINT(-1)) {
    FillRect(dc, &r, GetSysColorBrush(COLOR_MENU));
    RECT b{r.left + 1, r.top + 2, r.right - 1, r.bottom - 2};
    UINT look = (state & ODS_SELECTED) ? DFCS_PUSHED : 0;
    if (state & ODS_GRAYED) look |= DFCS_INACTIVE;
    DrawFrameControl(dc, &b, DFC_CAPTION, button | look);
    return;
  }
  if (it.Type & MF_SEPARATOR) {
    if (bar) return;
    RECT s{r.left + 1, (r.top + r.bottom) / 2 - 1, r.right - 1, (r.top + r.bottom) / 2 + 1};
    DrawEdge(dc, &s, EDGE_ETCHED, BF_TOP);
    return;
  }
  bool selected = (state & ODS_SELECTED) != 0, hot = (state & ODS_HOTLIGHT) != 0;
  bool grey = (state & ODS_GRAYED) != 0;
  FillRect(dc, &r, GetSysColorBrush(selected && !bar ? COLOR_HIGHLIGHT : COLOR_MENU));
  if (bar && (selected || hot)) {
    RECT e = r;
    DrawEdge(dc, &e, selected ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
  }
  SetBkMode(dc, TRANSPARENT);
  COLORREF tc = grey ? GetSysColor(COLOR_GRAYTEXT) : GetSysColor(selected && !bar ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
  UINT prefix = (state & ODS_NOACCEL) ? DT_HIDEPREFIX : 0;
  std::string label = it.Text, accel;
  size_t tab = label.find('\t');
  if (tab != std::string::npos) {
    accel = label.substr(tab + 1);
    label = label.substr(0, tab);
  }
  HFONT bold = (state & ODS_DEFAULT) ? MenuFont(true) : nullptr;
  HGDIOBJ oldFont = bold ? SelectObject(dc, ToObj(bold)) : nullptr;
  RECT t = bar ? r : RECT{r.left + 20, r.top, r.right - 16, r.bottom};
  UINT align = bar ? DT_CENTER : DT_LEFT;
  if (bar && selected) OffsetRect(&t, 1, 1);
  if (grey && !selected) {
    SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    RECT t2 = t;
    OffsetRect(&t2, 1, 1);
    DrawTextA(dc, label.c_str(), int(label.size()), &t2, align | DT_VCENTER | DT_SINGLELINE | prefix);
  }
  SetTextColor(dc, tc);
  DrawTextA(dc, label.c_str(), int(label.size()), &t, align | DT_VCENTER | DT_SINGLELINE | prefix);
  if (!accel.empty()) DrawTextA(dc, accel.c_str(), int(accel.size()), &t, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
  if (bold) {
    SelectObject(dc, oldFont);
    DeleteObject(bold);
  }
  if (bar) return;
  if (it.State & MF_CHECKED) DrawCheck(dc, RECT{r.left + 2, r.top, r.left + 18, r.bottom}, (it.Type & MFT_RADIOCHECK) != 0, tc);
  if (it.Sub) DrawSubmenuArrow(dc, r, tc, (it.Type & MFT_RIGHTORDER) != 0);
}

// ---- popup windows ----
struct TPopupData {
  HMENU Menu;
  HWND Owner;
};

TPopupData* PopupData(HWND hwnd) { return reinterpret_cast<TPopupData*>(GetWindowLongPtrA(hwnd, GWL_USERDATA)); }

void DrawPopupItems(HWND hwnd, HDC dc) {
  TPopupData* d = PopupData(hwnd);
  TMenu* m = d ? M(d->Menu) : nullptr;
  if (!m) return;
  HFONT f = MenuFont();
  HGDIOBJ old = SelectObject(dc, ToObj(f));
  for (auto& it : m->Items) {
    DrawItem(d->Owner, dc, d->Menu, it, false, ItemState(it, false, true, false, d->Owner, true));
    // a bar break draws an etched line down the gap before its column
    if ((it.Type & MF_MENUBARBREAK) && !(it.Type & MF_OWNERDRAW)) {
      RECT cr, line;
      GetClientRect(hwnd, &cr);
      const LONG gap = (it.Type & MFT_RIGHTORDER) ? it.Rect.right + kColumnGap / 2 : it.Rect.left - kColumnGap / 2;
      line = RECT{gap - 1, cr.top, gap + 1, cr.bottom};
      DrawEdge(dc, &line, EDGE_ETCHED, BF_LEFT);
    }
  }
  SelectObject(dc, old);
  DeleteObject(f);
}

LRESULT PopupNcCalcSize(LPARAM lp) {
  RECT* r = reinterpret_cast<RECT*>(lp);  // the window rectangle in, the client rectangle out
  if (r) InflateRect(r, -kPopupFrame, -kPopupFrame);
  return 0;
}

void PopupNcPaint(HWND hwnd) {
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  RECT wr;
  GetWindowRect(hwnd, &wr);
  RECT r{0, 0, wr.right - wr.left, wr.bottom - wr.top};
  ExcludeClipRect(dc, kPopupFrame, kPopupFrame, r.right - kPopupFrame, r.bottom - kPopupFrame);
  DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
  FrameRect(dc, &r, GetSysColorBrush(COLOR_MENU));
  ReleaseDC(hwnd, dc);
}

LRESULT PopupEraseBackground(HWND hwnd, HDC dc) {
  RECT cr;
  GetClientRect(hwnd, &cr);
  FillRect(dc, &cr, GetSysColorBrush(COLOR_MENU));
  return 1;
}

void PopupPaint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (dc) DrawPopupItems(hwnd, dc);
  EndPaint(hwnd, &ps);
}

LRESULT CALLBACK_PopupProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_NCCALCSIZE: return PopupNcCalcSize(lp);
    case WM_NCPAINT: PopupNcPaint(hwnd); return 0;
    case WM_ERASEBKGND: return PopupEraseBackground(hwnd, reinterpret_cast<HDC>(wp));
    case WM_PAINT: PopupPaint(hwnd); return 0;
    case WM_PRINTCLIENT: DrawPopupItems(hwnd, reinterpret_cast<HDC>(wp)); return 0;
    case MN_GETHMENU: {
      TPopupData* d = PopupData(hwnd);
      return d ? reinterpret_cast<LRESULT>(d->Menu) : 0;
    }
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

void EnsurePopupClass() {
  static bool done = false;
  if (done) return;
  done = true;
  WNDCLASSA wc;
  wc.style = CS_SAVEBITS | CS_DBLCLKS | CS_DROPSHADOW;
  wc.lpfnWndProc = CALLBACK_PopupProc;
  wc.lpszClassName = "#32768";
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(uintptr_t(IDC_ARROW)));
  RegisterClassA(&wc);
}

// An item's rectangle on the screen: popup items through their window's client area, menu-bar
// items through their window's frame.
bool ItemScreenRect(HMENU h, const TItem& it, HWND barWindow, RECT* out) {
  TMenu* m = M(h);
  if (!m) return false;
  *out = it.Rect;
  if (m->Window) {
    POINT o{0, 0};
    ClientToScreen(m->Window, &o);
    OffsetRect(out, o.x, o.y);
    return true;
  }
  TWnd* w = barWindow ? FromHandle(barWindow) : nullptr;
  if (!w || w->Menu != h) return false;
  RECT wr = WindowRectOnScreen(w);
  OffsetRect(out, wr.left, wr.top);
  return true;
}

void SetHilite(HMENU h, int index, bool on) {
  TMenu* m = M(h);
  if (!m || index < 0 || index >= int(m->Items.size())) return;
  if (on) m->Items[size_t(index)].State |= MF_HILITE;
  else m->Items[size_t(index)].State &= ~UINT(MF_HILITE);
}

void RedrawBarOf(HWND owner) {
  TWnd* w = FromHandle(owner);
  if (w && w->Menu) RedrawFrameNow(w);
}

void RedrawLevels(TTracker& t) {
  for (auto& l : t.Levels) {
    InvalidateRect(l.Wnd, nullptr, TRUE);
    UpdateWindow(l.Wnd);
  }
  if (t.Bar) RedrawBarOf(t.Owner);
}

void CloseLevelsFrom(TTracker& t, size_t from) {
  while (t.Levels.size() > from) {
    TLevel l = t.Levels.back();
    t.Levels.pop_back();
    if (l.Sel >= 0) SetHilite(l.Menu, l.Sel, false);
    TPopupData* d = PopupData(l.Wnd);
    if (TMenu* m = M(l.Menu)) m->Window = nullptr;
    DestroyWindow(l.Wnd);
    delete d;
    Send(t.Owner, WM_UNINITMENUPOPUP, WPARAM(l.Menu), 0);
  }
  // a bar title whose menu closed goes back from pressed to hot
  if (from == 0 && t.Bar && t.BarSel >= 0) RedrawBarOf(t.Owner);
}

// at: the popup's top-left corner, or with leftward its top-right one (a right-to-left menu's
// sub-menu opens to the left of its item).
void OpenPopup(TTracker& t, HMENU sub, POINT at, int index, const RECT* avoid, bool sysMenu, bool leftward = false) {
  EnsurePopupClass();
  Send(t.Owner, WM_INITMENUPOPUP, WPARAM(sub), MAKELPARAM(WORD(index), sysMenu ? 1 : 0));
  if (!FromHandle(t.Owner) || !M(sub)) return;
  SIZE s = PopupWindowSize(t.Owner, sub);
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  int x = leftward ? at.x - s.cx : at.x, y = at.y;
  if (leftward && x < work.left) x = avoid ? avoid->right : work.left;
  if (x + s.cx > work.right) x = avoid && !leftward ? avoid->left - s.cx : work.right - s.cx;
  if (y + s.cy > work.bottom) y = avoid ? std::max<int>(work.top, avoid->bottom - s.cy) : work.bottom - s.cy;
  x = std::max<int>(x, work.left);
  y = std::max<int>(y, work.top);
  HWND w = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, MAKEINTATOM(MENU_CLASS_ATOM), "",
                           WS_POPUP, x, y, s.cx, s.cy, t.Owner, nullptr, nullptr, nullptr);
  if (!w) return;
  SetWindowLongPtrA(w, GWL_USERDATA, reinterpret_cast<LONG_PTR>(new TPopupData{sub, t.Owner}));
  if (TMenu* m = M(sub)) m->Window = w;
  t.Levels.push_back(TLevel{sub, w, -1});
  if (t.Bar && t.BarSel >= 0) RedrawBarOf(t.Owner);  // the title is pressed now
  ShowWindow(w, SW_SHOWNA);
  UpdateWindow(w);
}

void Select(TTracker& t, size_t level, int index) {
  TLevel& l = t.Levels[level];
  if (l.Sel == index) return;
  CloseLevelsFrom(t, level + 1);
  TLevel& l2 = t.Levels[level];
  if (l2.Sel >= 0) SetHilite(l2.Menu, l2.Sel, false);
  l2.Sel = index;
  if (index >= 0) {
    SetHilite(l2.Menu, index, true);
    TItem& it = M(l2.Menu)->Items[size_t(index)];
    // the reading order shares its bit with MF_SYSMENU, which this message keeps for the system menu
    const UINT kind = it.State | (it.Type & ~MFT_RIGHTORDER) | (it.Sub ? MF_POPUP : 0);
    Send(t.Owner, WM_MENUSELECT, MAKEWPARAM(WORD(it.Sub ? UINT(index) : it.Id), WORD(kind)),
         LPARAM(l2.Menu));
  }
  InvalidateRect(l2.Wnd, nullptr, TRUE);
  UpdateWindow(l2.Wnd);
}

int Step(HMENU h, int from, int dir);

bool Selectable(const TItem& it);

// In a menu of several columns: the reachable item of the column beside item `from` (dir 1 the
// next, -1 the one before) that lies nearest its row; -1 when there is no such column.
int ColumnStep(HMENU h, int from, int dir) {
  TMenu* m = M(h);
  if (!m || from < 0 || from >= int(m->Items.size())) return -1;
  const RECT at = m->Items[size_t(from)].Rect;
  const int mid = (at.top + at.bottom) / 2;
  // the columns' left edges in order; the target column is the one beside ours
  std::vector<LONG> lefts;
  for (const TItem& it : m->Items)
    if (std::find(lefts.begin(), lefts.end(), it.Rect.left) == lefts.end()) lefts.push_back(it.Rect.left);
  std::sort(lefts.begin(), lefts.end());
  const auto ours = std::find(lefts.begin(), lefts.end(), at.left);
  const ptrdiff_t col = (ours - lefts.begin()) + dir;
  if (col < 0 || col >= ptrdiff_t(lefts.size())) return -1;
  int best = -1, bestDistance = 0;
  for (size_t i = 0; i < m->Items.size(); ++i) {
    const TItem& it = m->Items[i];
    if (it.Rect.left != lefts[size_t(col)] || !Selectable(it)) continue;
    const int distance = std::abs(int(it.Rect.top + it.Rect.bottom) / 2 - mid);
    if (best < 0 || distance < bestDistance) {
      best = int(i);
      bestDistance = distance;
    }
  }
  return best;
}

// A menu opened from the keyboard shows its first (or, going up, its last) item selected, as
// desktop menus do; one opened by the mouse waits for the pointer.
void SelectEnd(TTracker& t, int dir) {
  if (t.Levels.empty()) return;
  TLevel& l = t.Levels.back();
  TMenu* m = M(l.Menu);
  if (!m) return;
  Select(t, t.Levels.size() - 1, Step(l.Menu, dir > 0 ? -1 : int(m->Items.size()), dir));
}

void OpenSelectedSub(TTracker& t, size_t level, bool selectFirst = false) {
  TLevel& l = t.Levels[level];
  if (l.Sel < 0) return;
  HMENU menu = l.Menu;
  TItem it = M(menu)->Items[size_t(l.Sel)];
  if (!it.Sub || (it.State & (MF_GRAYED | MF_DISABLED))) return;
  RECT ir;
  if (!ItemScreenRect(menu, it, nullptr, &ir)) return;
  size_t before = t.Levels.size();
  const bool leftward = (it.Type & MFT_RIGHTORDER) != 0;
  OpenPopup(t, it.Sub, POINT{leftward ? ir.left : ir.right, ir.top - kPopupFrame}, l.Sel, &ir, false, leftward);
  if (selectFirst && t.Levels.size() > before) SelectEnd(t, 1);
}

// dir: 0 opens the title's menu with nothing selected (the mouse), 1 or -1 with its first or last
// item selected (the keyboard).
void SelectBar(TTracker& t, int index, bool open, int dir = 0) {
  TMenu* bm = M(t.Bar);
  if (!bm) return;
  CloseLevelsFrom(t, 0);
  if (t.BarSel >= 0) SetHilite(t.Bar, t.BarSel, false);
  t.BarSel = index;
  if (index >= 0) {
    SetHilite(t.Bar, index, true);
    TItem& it = bm->Items[size_t(index)];
    Send(t.Owner, WM_MENUSELECT, MAKEWPARAM(WORD(it.Sub ? UINT(index) : it.Id), WORD(it.State | (it.Sub ? MF_POPUP : 0))),
         LPARAM(t.Bar));
  }
  RedrawBarOf(t.Owner);
  if (index >= 0 && open) {
    TItem it = M(t.Bar)->Items[size_t(index)];
    if (it.Sub && !(it.State & (MF_GRAYED | MF_DISABLED))) {
      RECT ir;
      if (!ItemScreenRect(t.Bar, it, t.Owner, &ir)) return;
      // the menu of a right-to-left title hangs from the title's right end
      const bool leftward = (it.Type & MFT_RIGHTORDER) != 0;
      OpenPopup(t, it.Sub, POINT{leftward ? ir.right : ir.left, ir.bottom}, index, nullptr, false, leftward);
      if (dir && !t.Levels.empty()) SelectEnd(t, dir);
    }
  }
}

int ItemAt(HMENU h, POINT local) {
  TMenu* m = M(h);
  if (!m) return -1;
  for (size_t i = 0; i < m->Items.size(); ++i)
    if (PtInRect(&m->Items[i].Rect, local)) return int(i);
  return -1;
}

int BarItemAt(HWND owner, HMENU bar, POINT screen) {
  if (!bar) return -1;
  TWnd* w = FromHandle(owner);
  if (!w) return -1;
  RECT wr = WindowRectOnScreen(w);
  return ItemAt(bar, POINT{screen.x - wr.left, screen.y - wr.top});
}

bool Selectable(const TItem& it) { return !(it.Type & MF_SEPARATOR) && !(it.State & (MF_GRAYED | MF_DISABLED)); }

// The next item from `from` in direction dir (going round) that the keyboard can reach: not a
// separator, not disabled (a greyed item shows no selection, so selecting it would show nothing).
// `from` may be -1 or the item count to start before the first or after the last item. Returns
// `from` when no other item can be reached, -1 when none can.
int Step(HMENU h, int from, int dir) {
  TMenu* m = M(h);
  if (!m || m->Items.empty()) return -1;
  int n = int(m->Items.size());
  int i = from;
  for (int k = 0; k < n; ++k) {
    i = ((i + dir) % n + n) % n;
    if (Selectable(m->Items[size_t(i)])) return i;
  }
  return from >= 0 && from < n ? from : -1;
}

// ---- mnemonics ----
char32_t FoldCase(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c >= 0x410 && c <= 0x42F) return c + 32;  // Cyrillic capitals
  if (c >= 0x400 && c <= 0x40F) return c + 80;  // Ё and the other Cyrillic capitals with marks
  return c;
}

char32_t DecodeAt(const std::string& s, size_t i) {
  unsigned char b = static_cast<unsigned char>(s[i]);
  int n = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
  if (n < 0 || i + size_t(n) >= s.size()) return 0;
  char32_t c = n == 0 ? b : n == 1 ? (b & 0x1F) : n == 2 ? (b & 0x0F) : (b & 0x07);
  for (int k = 1; k <= n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + size_t(k)]) & 0x3F);
  return c;
}

// The letter after a single '&' in an item's text, 0 when it has none.
char32_t Mnemonic(const TItem& it) {
  if (it.Type & (MF_OWNERDRAW | MF_SEPARATOR)) return 0;
  const std::string& s = it.Text;
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    if (s[i] == '\t') return 0;
    if (s[i] != '&') continue;
    if (s[i + 1] == '&') {
      ++i;
      continue;
    }
    return FoldCase(DecodeAt(s, i + 1));
  }
  return 0;
}

// The first item after `from` (going round) whose mnemonic is ch; *count = how many items have it.
int MnemonicItem(HMENU h, char32_t ch, int from, int* count) {
  TMenu* m = M(h);
  *count = 0;
  if (!m || m->Items.empty()) return -1;
  int n = int(m->Items.size()), found = -1;
  for (int k = 1; k <= n; ++k) {
    int i = ((from < 0 ? -1 : from) + k + n) % n;
    if (Mnemonic(m->Items[size_t(i)]) != FoldCase(ch)) continue;
    ++*count;
    if (found < 0) found = i;
  }
  return found;
}

// A typed character chooses an item by its mnemonic; without a match the owner is asked with
// WM_MENUCHAR (owner-drawn items have no text to match).
void HandleMenuChar(TTracker& t, char32_t ch, UINT* result, bool* done) {
  bool inPopup = !t.Levels.empty();
  HMENU menu = inPopup ? t.Levels.back().Menu : t.Bar;
  if (!menu || !M(menu)) return;
  int current = inPopup ? t.Levels.back().Sel : t.BarSel;
  int count = 0;
  int index = MnemonicItem(menu, ch, current, &count);
  UINT action = index < 0 ? MNC_IGNORE : count > 1 ? MNC_SELECT : MNC_EXECUTE;
  if (index < 0) {
    UINT kind = (inPopup ? MF_POPUP : 0) | (t.SysMenu ? MF_SYSMENU : 0);
    LRESULT r = Send(t.Owner, WM_MENUCHAR, MAKEWPARAM(WORD(ch), WORD(kind)), LPARAM(menu));
    if (!FromHandle(t.Owner) || !M(menu)) return;
    action = HIWORD(r);
    index = LOWORD(r);
    if (action == MNC_CLOSE) {
      *done = true;
      return;
    }
    if (index >= int(M(menu)->Items.size())) return;
  }
  if (action != MNC_EXECUTE && action != MNC_SELECT) return;
  t.Keyboard = true;
  if (!inPopup) {
    const TItem it = M(menu)->Items[size_t(index)];
    SelectBar(t, index, action == MNC_EXECUTE, 1);
    if (action == MNC_EXECUTE && !it.Sub && Selectable(it)) {
      *result = it.Id;
      *done = true;
    }
    return;
  }
  size_t level = t.Levels.size() - 1;
  Select(t, level, index);
  if (action != MNC_EXECUTE) return;
  const TItem it = M(menu)->Items[size_t(index)];
  if (it.Sub) {
    OpenSelectedSub(t, level, true);
  } else if (Selectable(it)) {
    *result = it.Id;
    *done = true;
  }
}

// ---- the modal menu loop ----

// What one run of the loop has come to.
struct TLoop {
  TTracker& T;
  bool ButtonHeld;      // the mouse button that opened the menu is still down
  bool Moved = false;   // the mouse has moved since the loop began
  bool Done = false;
  UINT Result = 0;      // the chosen command, 0 when cancelled
};

bool IsMouseMessage(UINT msg) {
  return (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || (msg >= WM_NCMOUSEMOVE && msg <= WM_NCMBUTTONDBLCLK);
}

bool IsButtonDown(UINT msg) {
  return msg == WM_LBUTTONDOWN || msg == WM_NCLBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_NCRBUTTONDOWN ||
         msg == WM_LBUTTONDBLCLK || msg == WM_NCLBUTTONDBLCLK;
}

bool IsButtonUp(UINT msg) {
  return msg == WM_LBUTTONUP || msg == WM_NCLBUTTONUP || msg == WM_RBUTTONUP || msg == WM_NCRBUTTONUP;
}

// An item chosen: the loop ends with its command, unless it opens a sub-menu or is greyed.
void Choose(TLoop& loop, const TItem& it) {
  if (it.Sub || !Selectable(it)) return;
  loop.Result = it.Id;
  loop.Done = true;
}

// The popup under a screen point, deepest first: *level and *index (in client coordinates of
// that popup) are -1 when the point is on none.
void PopupAt(const TTracker& t, POINT pt, int* level, int* index) {
  *level = *index = -1;
  for (int i = int(t.Levels.size()) - 1; i >= 0; --i) {
    RECT wr;
    GetWindowRect(t.Levels[size_t(i)].Wnd, &wr);
    if (!PtInRect(&wr, pt)) continue;
    POINT local = pt;
    ScreenToClient(t.Levels[size_t(i)].Wnd, &local);
    *level = i;
    *index = ItemAt(t.Levels[size_t(i)].Menu, local);
    return;
  }
}

// The mouse over an open popup: the item under it is selected (its sub-menu opened), a release
// on it chooses it.
void MouseOnPopup(TLoop& loop, int level, int index, bool up) {
  TTracker& t = loop.T;
  if (index != t.Levels[size_t(level)].Sel || size_t(level) + 1 < t.Levels.size()) {
    Select(t, size_t(level), index);
    if (index >= 0) OpenSelectedSub(t, size_t(level));
  }
  if (up && index >= 0) Choose(loop, M(t.Levels[size_t(level)].Menu)->Items[size_t(index)]);
}

// The mouse over a title of the menu bar.
void MouseOnBar(TLoop& loop, int barIndex, bool down, bool up) {
  TTracker& t = loop.T;
  if (down && barIndex == t.BarSel && !t.Levels.empty()) loop.Done = true;  // a second click on the open title closes the menu
  else if (barIndex != t.BarSel && (!t.Levels.empty() || down || loop.ButtonHeld)) SelectBar(t, barIndex, true);
  else if (up && barIndex == t.BarSel && t.Levels.empty()) Choose(loop, M(t.Bar)->Items[size_t(barIndex)]);
}

// The mouse outside every menu: a press closes them, as does letting go of a popup's button
// after dragging off it; the deepest popup loses its selection unless it opened a sub-menu.
void MouseOutside(TLoop& loop, bool down, bool up) {
  TTracker& t = loop.T;
  if (down) loop.Done = true;
  if (up && loop.ButtonHeld && loop.Moved && t.Levels.size() <= 1 && !t.Bar) loop.Done = true;
  if (t.Levels.empty()) return;
  TLevel& deep = t.Levels.back();
  if (deep.Sel >= 0 && !M(deep.Menu)->Items[size_t(deep.Sel)].Sub) Select(t, t.Levels.size() - 1, -1);
}

void TrackerMouse(TLoop& loop, const MSG& m) {
  int level, index;
  PopupAt(loop.T, m.pt, &level, &index);
  const int barIndex = level < 0 ? BarItemAt(loop.T.Owner, loop.T.Bar, m.pt) : -1;
  const bool down = IsButtonDown(m.message), up = IsButtonUp(m.message);
  if (m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE) loop.Moved = true;
  if (level >= 0) MouseOnPopup(loop, level, index, up);
  else if (barIndex >= 0) MouseOnBar(loop, barIndex, down, up);
  else MouseOutside(loop, down, up);
  if (up) loop.ButtonHeld = false;
}

// ---- keys in the menu loop ----

// Where the keyboard stands: the deepest open popup and its selected item, or, with no popup
// open, the selected title of the menu bar.
struct TKeyFocus {
  size_t Deep;                  // open popups
  TLevel* Level;                // the deepest, nil when none is open
  const TItem* Sel;             // its selected item
  const TItem* Title;           // the bar's selected title while no popup is open
};

TKeyFocus KeyFocusOf(TTracker& t) {
  TKeyFocus f;
  f.Deep = t.Levels.size();
  f.Level = f.Deep ? &t.Levels[f.Deep - 1] : nullptr;
  f.Sel = f.Level && f.Level->Sel >= 0 ? &M(f.Level->Menu)->Items[size_t(f.Level->Sel)] : nullptr;
  f.Title = !f.Level && t.Bar && t.BarSel >= 0 ? &M(t.Bar)->Items[size_t(t.BarSel)] : nullptr;
  return f;
}

bool EnabledSub(const TItem* it) { return it && it->Sub && !(it->State & (MF_GRAYED | MF_DISABLED)); }

// Escape closes one level at a time; from the menu bar's menu back to its title.
void KeyEscape(TLoop& loop, const TKeyFocus& f) {
  if (f.Deep > 1 || (f.Deep == 1 && loop.T.Bar)) CloseLevelsFrom(loop.T, f.Deep - 1);
  else loop.Done = true;
}

void KeyUpDown(TTracker& t, const TKeyFocus& f, int dir) {
  if (f.Level) Select(t, f.Deep - 1, Step(f.Level->Menu, f.Level->Sel < 0 ? (dir > 0 ? -1 : GetMenuItemCount(f.Level->Menu)) : f.Level->Sel, dir));
  else if (f.Title) SelectBar(t, t.BarSel, true, dir);
}

void KeyHomeEnd(TTracker& t, const TKeyFocus& f, int dir) {
  if (f.Level) SelectEnd(t, dir);
  else if (t.Bar) SelectBar(t, Step(t.Bar, dir > 0 ? -1 : GetMenuItemCount(t.Bar), dir), false);
}

// The title beside the selected one on the screen's side dir (1 right, -1 left): a bar that reads
// right to left has its next title on the left.
int BarStep(const TTracker& t, int dir) { return Step(t.Bar, t.BarSel, RightOrder(t.Bar) ? -dir : dir); }

// The arrow towards where sub-menus open (Right, or Left in a right-to-left popup): into the
// selected item's sub-menu; else to the column beside on that side; otherwise on to the title
// beside on that side, opened when a menu was open. dir: 1 right, -1 left.
void KeyInward(TTracker& t, const TKeyFocus& f, int dir) {
  const int beside = f.Level ? ColumnStep(f.Level->Menu, f.Level->Sel, dir) : -1;
  if (EnabledSub(f.Sel)) OpenSelectedSub(t, f.Deep - 1, true);
  else if (beside >= 0) Select(t, f.Deep - 1, beside);
  else if (t.Bar) SelectBar(t, BarStep(t, dir), f.Deep > 0, 1);
}

// The other arrow: to the column beside on its side; else out of a sub-menu; otherwise to the
// title beside.
void KeyOutward(TTracker& t, const TKeyFocus& f, int dir) {
  const int beside = f.Level ? ColumnStep(f.Level->Menu, f.Level->Sel, dir) : -1;
  if (beside >= 0) Select(t, f.Deep - 1, beside);
  else if (f.Deep > 1) CloseLevelsFrom(t, f.Deep - 1);
  else if (t.Bar) SelectBar(t, BarStep(t, dir), f.Deep > 0, 1);
}

// Right or Left: inward or outward, as the deepest popup reads.
void KeyRightLeft(TTracker& t, const TKeyFocus& f, int dir) {
  const bool mirrored = f.Level && RightOrder(f.Level->Menu);
  if ((dir > 0) != mirrored) KeyInward(t, f, dir);
  else KeyOutward(t, f, dir);
}

// Return opens the selected sub-menu or chooses the selected item; on a title the same.
void KeyReturn(TLoop& loop, const TKeyFocus& f) {
  TTracker& t = loop.T;
  if (EnabledSub(f.Sel)) OpenSelectedSub(t, f.Deep - 1, true);
  else if (f.Sel && Selectable(*f.Sel)) Choose(loop, *f.Sel);
  else if (EnabledSub(f.Title)) SelectBar(t, t.BarSel, true, 1);
  else if (f.Title && Selectable(*f.Title)) Choose(loop, *f.Title);
}

void TrackerKeyDown(TLoop& loop, MSG& m) {
  TTracker& t = loop.T;
  if (!t.Keyboard) {
    t.Keyboard = true;  // from now on the mnemonics are shown
    RedrawLevels(t);
  }
  const TKeyFocus f = KeyFocusOf(t);
  switch (UINT(m.wParam)) {
    case VK_ESCAPE: KeyEscape(loop, f); break;
    case VK_MENU: case VK_F10: loop.Done = true; break;
    case VK_DOWN: KeyUpDown(t, f, 1); break;
    case VK_UP: KeyUpDown(t, f, -1); break;
    case VK_HOME: KeyHomeEnd(t, f, 1); break;
    case VK_END: KeyHomeEnd(t, f, -1); break;
    case VK_RIGHT: KeyRightLeft(t, f, 1); break;
    case VK_LEFT: KeyRightLeft(t, f, -1); break;
    case VK_RETURN: KeyReturn(loop, f); break;
    default: TranslateMessage(&m); break;  // letters come back as characters: mnemonics
  }
}

// Any other message goes to its window as usual; the menu keeps the mouse.
void PassOn(const TTracker& t, MSG& m) {
  TranslateMessage(&m);
  DispatchMessageA(&m);
  if (GetCapture() != t.Owner && FromHandle(t.Owner)) SetCapture(t.Owner);
}

// The owner hears that the loop begins; the menu takes the mouse.
void EnterLoop(TTracker& t) {
  Send(t.Owner, WM_ENTERMENULOOP, t.Bar ? FALSE : TRUE, 0);
  g_endMenu = false;
  SetCapture(t.Owner);
  if (t.Keyboard) RedrawLevels(t);
}

// After the popups have closed: the bar's title is let go, the mouse freed, the owner told.
void LeaveLoop(TTracker& t) {
  if (t.Bar && t.BarSel >= 0) {
    SetHilite(t.Bar, t.BarSel, false);
    RedrawBarOf(t.Owner);
  }
  if (GetCapture() == t.Owner) ReleaseCapture();
  if (FromHandle(t.Owner)) {
    Send(t.Owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    Send(t.Owner, WM_EXITMENULOOP, t.Bar ? FALSE : TRUE, 0);
  }
}

// The modal menu loop. Returns the chosen command id, 0 when cancelled.
UINT RunTracker(TTracker& t, bool buttonHeld) {
  TTracker* outer = g_tracker;
  g_tracker = &t;
  EnterLoop(t);
  TLoop loop{t, buttonHeld};
  while (!loop.Done && !g_endMenu && FromHandle(t.Owner)) {
    MSG m;
    if (!GetMessageA(&m, nullptr, 0, 0)) {
      PostQuitMessage(int(m.wParam));
      break;
    }
    if (IsMouseMessage(m.message)) TrackerMouse(loop, m);
    else if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) TrackerKeyDown(loop, m);
    else if (m.message == WM_CHAR || m.message == WM_SYSCHAR) HandleMenuChar(t, char32_t(m.wParam), &loop.Result, &loop.Done);
    else if (m.message != WM_KEYUP && m.message != WM_SYSKEYUP) PassOn(t, m);
  }
  // the painters stop consulting this loop before the popups close
  CloseLevelsFrom(t, 0);
  g_tracker = outer;
  LeaveLoop(t);
  return loop.Result;
}

UINT TrackBar(TWnd* w, int index, bool open, bool keyboard, bool buttonHeld, char32_t mnemonic) {
  HWND owner = w->Handle;
  Send(owner, WM_INITMENU, WPARAM(w->Menu), 0);
  if (!(w = FromHandle(owner)) || !w->Menu) return 0;
  if (TMenu* bm = M(w->Menu)) bm->HotItem = -1;
  TTracker t;
  t.Owner = owner;
  t.Bar = w->Menu;
  t.Keyboard = keyboard;
  SelectBar(t, index, open);
  if (mnemonic) {
    UINT result = 0;
    bool done = false;
    HandleMenuChar(t, mnemonic, &result, &done);
    if (done || t.BarSel < 0) {  // chosen at once, or no title has that letter
      CloseLevelsFrom(t, 0);
      if (t.BarSel >= 0) SetHilite(t.Bar, t.BarSel, false);
      t.BarSel = -1;
      RedrawBarOf(owner);
      return result;
    }
  }
  return RunTracker(t, buttonHeld);
}

void PostCommand(HWND owner, UINT cmd) {
  if (cmd && FromHandle(owner)) PostMessageA(owner, WM_COMMAND, MAKEWPARAM(WORD(cmd), 0), 0);
}
}  // namespace

int MenuBarHeight(TWnd* w, int width) {
  if (!w->Menu || !M(w->Menu)) return 0;
  DWORD s = w->Style;
  int border = (s & WS_THICKFRAME) ? GetSystemMetrics(SM_CXFRAME) : ((s & WS_DLGFRAME) ? GetSystemMetrics(SM_CXDLGFRAME) : ((s & WS_BORDER) ? 1 : 0));
  int caption = (s & WS_CAPTION) == WS_CAPTION ? GetSystemMetrics((w->ExStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION) : 0;
  return LayoutBar(w->Handle, w->Menu, std::max(width, 1), border, border + caption);
}

void DrawMenuBarInto(TWnd* w, HDC dc, const RECT& bar) {
  TMenu* m = M(w->Menu);
  if (!m) return;
  FillRect(dc, &bar, GetSysColorBrush(COLOR_MENU));
  HFONT f = MenuFont();
  HGDIOBJ old = SelectObject(dc, ToObj(f));
  bool open = g_tracker && g_tracker->Owner == w->Handle && !g_tracker->Levels.empty();
  bool active = ActiveWindow() == w->Handle;
  for (size_t i = 0; i < m->Items.size(); ++i) {
    const TItem& it = m->Items[i];
    DrawItem(w->Handle, dc, w->Menu, it, true, ItemState(it, true, open, int(i) == m->HotItem, w->Handle, active));
  }
  SelectObject(dc, old);
  DeleteObject(f);
}

LRESULT MenuBarHitAndTrack(TWnd* w, POINT screen) {
  HWND owner = w->Handle;
  if (!w->Menu) return 0;
  int idx = BarItemAt(owner, w->Menu, screen);
  if (idx < 0) return 0;
  PostCommand(owner, TrackBar(w, idx, true, false, GetKeyState(VK_LBUTTON) < 0, 0));
  return 0;
}

bool HandleMenuKey(TWnd* w, UINT, char32_t mnemonic) {
  if (!w || !w->Menu || !M(w->Menu) || M(w->Menu)->Items.empty()) return false;
  HWND owner = w->Handle;
  // a mnemonic opens the title it names; a bare Alt or F10 makes the first title hot
  PostCommand(owner, TrackBar(w, mnemonic ? -1 : 0, false, true, false, mnemonic));
  return true;
}

void MenuBarHover(TWnd* w, POINT screen, bool inside) {
  TMenu* m = w && w->Menu ? M(w->Menu) : nullptr;
  if (!m || g_tracker) return;
  int hot = inside ? BarItemAt(w->Handle, w->Menu, screen) : -1;
  if (hot >= 0 && !Selectable(m->Items[size_t(hot)])) hot = -1;
  if (hot == m->HotItem) return;
  m->HotItem = hot;
  if (hot >= 0) {
    TRACKMOUSEEVENT tme;
    tme.cbSize = sizeof tme;
    tme.dwFlags = TME_LEAVE | TME_NONCLIENT;
    tme.hwndTrack = w->Handle;
    TrackMouseEvent(&tme);
  }
  RedrawFrameNow(w);
}

void TrackSystemMenu(TWnd* w, bool keyboard) {
  HWND owner = w->Handle;
  HMENU sys = GetSystemMenu(owner, FALSE);
  if (!sys) return;
  EnableMenuItem(sys, SC_RESTORE, (w->Style & (WS_MAXIMIZE | WS_MINIMIZE)) ? MF_ENABLED : MF_GRAYED);
  EnableMenuItem(sys, SC_MAXIMIZE, (w->Style & WS_MAXIMIZE) || !(w->Style & WS_MAXIMIZEBOX) ? MF_GRAYED : MF_ENABLED);
  EnableMenuItem(sys, SC_MINIMIZE, (w->Style & WS_MINIMIZE) || !(w->Style & WS_MINIMIZEBOX) ? MF_GRAYED : MF_ENABLED);
  EnableMenuItem(sys, SC_SIZE, (w->Style & WS_THICKFRAME) && !(w->Style & WS_MAXIMIZE) ? MF_ENABLED : MF_GRAYED);
  EnableMenuItem(sys, SC_MOVE, (w->Style & WS_MAXIMIZE) ? MF_GRAYED : MF_ENABLED);
  RECT wr = WindowRectOnScreen(w);
  TFrameMetrics fm = FrameOf(w);
  TTracker t;
  t.Owner = owner;
  t.SysMenu = true;
  t.Keyboard = keyboard;
  OpenPopup(t, sys, POINT{wr.left + fm.Border, wr.top + fm.Border + fm.Caption}, 0, nullptr, true);
  if (keyboard) SelectEnd(t, 1);
  UINT cmd = RunTracker(t, GetKeyState(VK_LBUTTON) < 0);
  if (cmd && FromHandle(owner)) PostMessageA(owner, WM_SYSCOMMAND, cmd, 0);
}

}  // namespace user_detail

using namespace user_detail;

HMENU CreateMenu() { return NewMenu(false); }
HMENU CreatePopupMenu() { return NewMenu(true); }

BOOL DestroyMenu(HMENU menu) {
  auto it = g_menus.find(reinterpret_cast<uintptr_t>(menu));
  if (it == g_menus.end()) return FALSE;
  std::vector<HMENU> subs;
  for (auto& i : it->second->Items)
    if (i.Sub) subs.push_back(i.Sub);
  g_menus.erase(it);
  for (HMENU s : subs) DestroyMenu(s);
  return TRUE;
}
BOOL IsMenu(HMENU menu) { return M(menu) != nullptr; }

BOOL InsertMenuA(HMENU menu, UINT pos, UINT flags, UINT_PTR idOrSub, LPCSTR text) {
  TMenu* m = M(menu);
  if (!m) return FALSE;
  TItem it;
  FromFlags(&it, flags, idOrSub, text);
  size_t at = m->Items.size();
  if (pos != UINT(-1)) {
    if (flags & MF_BYPOSITION) at = std::min<size_t>(pos, m->Items.size());
    else {
      for (size_t i = 0; i < m->Items.size(); ++i)
        if (m->Items[i].Id == pos && !m->Items[i].Sub) {
          at = i;
          break;
        }
    }
  }
  m->Items.insert(m->Items.begin() + long(at), it);
  return TRUE;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idOrSub, LPCSTR text) {
  return InsertMenuA(menu, UINT(-1), flags | MF_BYPOSITION, idOrSub, text);
}

BOOL InsertMenuItemA(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOA* mii) {
  TMenu* m = M(menu);
  if (!m || !mii) return FALSE;
  TItem it;
  size_t at = m->Items.size();
  if (byPosition) at = std::min<size_t>(item, m->Items.size());
  m->Items.insert(m->Items.begin() + long(at), it);
  return SetMenuItemInfoA(menu, UINT(at), TRUE, mii);
}

BOOL SetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOA* mii) {
  TItem* it = Find(menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
  if (!it || !mii) return FALSE;
  if (mii->fMask & (MIIM_TYPE | MIIM_FTYPE))
    it->Type = mii->fType & kItemTypes;
  if ((mii->fMask & (MIIM_TYPE | MIIM_STRING)) && mii->dwTypeData && !(it->Type & (MF_SEPARATOR | MF_OWNERDRAW)))
    it->Text = mii->dwTypeData;
  if (mii->fMask & MIIM_STATE) it->State = mii->fState & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT | MF_HILITE);
  if (mii->fMask & MIIM_ID) it->Id = mii->wID;
  if (mii->fMask & MIIM_SUBMENU) it->Sub = mii->hSubMenu;
  if (mii->fMask & MIIM_DATA) it->Data = mii->dwItemData;
  if (mii->fMask & MIIM_BITMAP) it->Bitmap = mii->hbmpItem;
  return TRUE;
}

BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFOA* mii) {
  TItem* it = Find(menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
  if (!it || !mii) return FALSE;
  if (mii->fMask & (MIIM_TYPE | MIIM_FTYPE)) mii->fType = it->Type;
  if (mii->fMask & MIIM_STATE) mii->fState = it->State;
  if (mii->fMask & MIIM_ID) mii->wID = it->Id;
  if (mii->fMask & MIIM_SUBMENU) mii->hSubMenu = it->Sub;
  if (mii->fMask & MIIM_DATA) mii->dwItemData = it->Data;
  if (mii->fMask & MIIM_BITMAP) mii->hbmpItem = it->Bitmap;
  if (mii->fMask & (MIIM_TYPE | MIIM_STRING)) {
    if (mii->dwTypeData && mii->cch > 0) {
      size_t n = std::min<size_t>(it->Text.size(), mii->cch - 1);
      memcpy(mii->dwTypeData, it->Text.data(), n);
      mii->dwTypeData[n] = 0;
    }
    mii->cch = UINT(it->Text.size());
  }
  return TRUE;
}

BOOL ModifyMenuA(HMENU menu, UINT pos, UINT flags, UINT_PTR idOrSub, LPCSTR text) {
  TItem* it = Find(menu, pos, flags & MF_BYPOSITION);
  if (!it) return FALSE;
  FromFlags(it, flags, idOrSub, text);
  return TRUE;
}

BOOL RemoveMenu(HMENU menu, UINT pos, UINT flags) {
  HMENU owner = nullptr;
  int index = -1;
  if (!Find(menu, pos, flags, &owner, &index)) return FALSE;
  TMenu* m = M(owner);
  m->Items.erase(m->Items.begin() + index);
  return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT pos, UINT flags) {
  HMENU owner = nullptr;
  int index = -1;
  TItem* it = Find(menu, pos, flags, &owner, &index);
  if (!it) return FALSE;
  HMENU sub = it->Sub;
  TMenu* m = M(owner);
  m->Items.erase(m->Items.begin() + index);
  if (sub) DestroyMenu(sub);
  return TRUE;
}

int GetMenuItemCount(HMENU menu) {
  TMenu* m = M(menu);
  return m ? int(m->Items.size()) : -1;
}
UINT GetMenuItemID(HMENU menu, int pos) {
  TMenu* m = M(menu);
  if (!m || pos < 0 || pos >= int(m->Items.size())) return UINT(-1);
  return m->Items[size_t(pos)].Sub ? UINT(-1) : m->Items[size_t(pos)].Id;
}
HMENU GetSubMenu(HMENU menu, int pos) {
  TMenu* m = M(menu);
  if (!m || pos < 0 || pos >= int(m->Items.size())) return nullptr;
  return m->Items[size_t(pos)].Sub;
}
UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  TItem* it = Find(menu, item, flags);
  if (!it) return UINT(-1);
  UINT s = it->State | it->Type;
  if (it->Sub) s = (s & 0xFF) | (UINT(GetMenuItemCount(it->Sub)) << 8) | MF_POPUP;
  return s;
}
int GetMenuStringA(HMENU menu, UINT item, LPSTR buf, int size, UINT flags) {
  TItem* it = Find(menu, item, flags);
  if (!it) return 0;
  if (!buf || size <= 0) return int(it->Text.size());
  int n = std::min<int>(int(it->Text.size()), size - 1);
  memcpy(buf, it->Text.data(), size_t(n));
  buf[n] = 0;
  return n;
}
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  TItem* it = Find(menu, item, flags);
  if (!it) return -1;
  UINT old = it->State & (MF_GRAYED | MF_DISABLED);
  it->State = (it->State & ~UINT(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return BOOL(old);
}
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
  TItem* it = Find(menu, item, flags);
  if (!it) return DWORD(-1);
  DWORD old = it->State & MF_CHECKED;
  it->State = (it->State & ~UINT(MF_CHECKED)) | (flags & MF_CHECKED);
  return old;
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
  TWnd* w = FromHandle(hwnd);
  if (!w || (w->Style & WS_CHILD)) return FALSE;
  w->Menu = menu;
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return TRUE;
}
HMENU GetMenu(HWND hwnd) {
  TWnd* w = FromHandle(hwnd);
  return w && !(w->Style & WS_CHILD) ? w->Menu : nullptr;
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
  static std::map<HWND, HMENU> sysMenus;
  TWnd* w = FromHandle(hwnd);
  if (!w) return nullptr;
  auto it = sysMenus.find(hwnd);
  if (it != sysMenus.end() && (!IsMenu(it->second) || revert)) {
    if (IsMenu(it->second)) DestroyMenu(it->second);
    sysMenus.erase(it);
    it = sysMenus.end();
  }
  if (revert) return nullptr;
  if (it != sysMenus.end()) return it->second;
  HMENU m = CreatePopupMenu();
  AppendMenuA(m, MF_STRING, SC_RESTORE, "Восстановить");
  AppendMenuA(m, MF_STRING, SC_MOVE, "Переместить");
  AppendMenuA(m, MF_STRING, SC_SIZE, "Размер");
  AppendMenuA(m, MF_STRING, SC_MINIMIZE, "Свернуть");
  AppendMenuA(m, MF_STRING, SC_MAXIMIZE, "Развернуть");
  AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(m, MF_STRING | MF_DEFAULT, SC_CLOSE, "Закрыть\tAlt+F4");
  sysMenus[hwnd] = m;
  return m;
}

BOOL GetMenuItemRect(HWND hwnd, HMENU menu, UINT item, RECT* r) {
  TMenu* m = M(menu);
  if (!m || !r || item >= m->Items.size()) return FALSE;
  // screen coordinates: a popup menu is found in its window whatever hwnd says; a menu bar needs
  // the window it belongs to
  return ItemScreenRect(menu, m->Items[item], hwnd, r) ? TRUE : FALSE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  if (!M(menu) || !FromHandle(owner)) return FALSE;
  SIZE s = PopupWindowSize(owner, menu);
  if (flags & TPM_RIGHTALIGN) x -= s.cx;
  else if (flags & TPM_CENTERALIGN) x -= s.cx / 2;
  if (flags & TPM_BOTTOMALIGN) y -= s.cy;
  else if (flags & TPM_VCENTERALIGN) y -= s.cy / 2;
  TTracker t;
  t.Owner = owner;
  Send(owner, WM_INITMENU, WPARAM(menu), 0);
  OpenPopup(t, menu, POINT{x, y}, 0, nullptr, false);
  if (t.Levels.empty()) return FALSE;
  UINT cmd = RunTracker(t, GetKeyState(VK_LBUTTON) < 0 || GetKeyState(VK_RBUTTON) < 0);
  if (flags & TPM_RETURNCMD) return BOOL(cmd);
  if (cmd && !(flags & TPM_NONOTIFY) && FromHandle(owner)) PostMessageA(owner, WM_COMMAND, MAKEWPARAM(WORD(cmd), 0), 0);
  return cmd ? TRUE : FALSE;
}

BOOL EndMenu() {
  g_endMenu = true;
  return TRUE;
}

BOOL DrawMenuBar(HWND hwnd) {
  TWnd* w = FromHandle(hwnd);
  if (!w || !w->Menu) return FALSE;
  // the bar is part of the frame: a bar of another height changes the client area, any other
  // change repaints the frame through WM_NCPAINT
  int height = w->Client.top;
  RecalcClient(w);
  if (!(w = FromHandle(hwnd))) return FALSE;
  if (w->Client.top != height)
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  else
    RedrawFrameNow(w);
  return TRUE;
}
