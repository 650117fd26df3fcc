// Multiple-document windows: the MDI client window, its messages and the default procedures of
// the frame and the children. The client keeps its children in creation order (their order in
// the window menu) and knows the active one; the window tree keeps their stacking order.
#include "platform/user/mdi.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

struct TMdiClientState {
  HWND Frame = nullptr;
  HMENU WindowMenu = nullptr;
  UINT IdFirstChild = 0;
  HWND Active = nullptr;
  std::vector<HWND> Children;  // creation order
  std::vector<HWND> Listed;    // the children the window menu lists, by command - IdFirstChild
  bool ListSeparator = false;  // the separator before the list is ours
  HMENU ButtonsMenu = nullptr; // the frame menu that carries the maximised child's buttons
  int CascadeSlot = 0;         // where the next child without a place of its own goes
  std::string FrameTitle;      // the frame's own title, without the maximised child's
};

std::map<HWND, std::unique_ptr<TMdiClientState>>& MdiClientTable() {
  static std::map<HWND, std::unique_ptr<TMdiClientState>> table;
  return table;
}

TMdiClientState* MdiStateOf(HWND client) {
  auto it = MdiClientTable().find(client);
  return it == MdiClientTable().end() ? nullptr : it->second.get();
}

// Children that are gone are dropped whenever the list is read, so no stale handle is ever used.
void PruneMdiChildren(HWND client, TMdiClientState* s) {
  auto gone = [client](HWND h) { return !IsWindow(h) || GetParent(h) != client; };
  s->Children.erase(std::remove_if(s->Children.begin(), s->Children.end(), gone), s->Children.end());
  if (s->Active && gone(s->Active)) s->Active = nullptr;
}

// The children as the window tree stacks them, front first.
std::vector<HWND> MdiStackOrder(HWND client, TMdiClientState* s) {
  std::vector<HWND> order;
  for (HWND h = GetWindow(client, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
    if (std::find(s->Children.begin(), s->Children.end(), h) != s->Children.end()) order.push_back(h);
  return order;
}

constexpr const char* kMdiTitleJoin = " – [";

// Entries of a menu that the client made itself carry no item data; the owner's carry theirs.
bool MdiOwnEntry(HMENU menu, int pos) {
  MENUITEMINFOA mii;
  mii.fMask = MIIM_DATA;
  return GetMenuItemInfoA(menu, UINT(pos), TRUE, &mii) && mii.dwItemData == 0;
}

bool MdiShown(HWND h) { return (GetWindowLongA(h, GWL_STYLE) & WS_VISIBLE) != 0; }

int MdiCascadeStep() { return GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME); }

RECT MdiClientArea(HWND client) {
  RECT r;
  GetClientRect(client, &r);
  return r;
}

// The size of a minimised child: its caption and frame, SM_CXMINIMIZED wide.
SIZE MdiIconSize() {
  return SIZE{GetSystemMetrics(SM_CXMINIMIZED),
              GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYFRAME)};
}

// ---- the maximised child's buttons in the frame's menu line ----
bool IsMdiButtonItem(HMENU menu, int pos) {
  MENUITEMINFOA mii;
  mii.fMask = MIIM_BITMAP;
  if (!GetMenuItemInfoA(menu, UINT(pos), TRUE, &mii)) return false;
  return mii.hbmpItem == HBMMENU_MBAR_MINIMIZE || mii.hbmpItem == HBMMENU_MBAR_RESTORE ||
         mii.hbmpItem == HBMMENU_MBAR_CLOSE;
}

bool MdiButtonsPresent(HMENU menu) {
  for (int i = GetMenuItemCount(menu) - 1; i >= 0; --i)
    if (IsMdiButtonItem(menu, i)) return true;
  return false;
}

void RemoveMdiButtons(TMdiClientState* s) {
  HMENU m = s->ButtonsMenu;
  s->ButtonsMenu = nullptr;
  if (!m || !IsMenu(m)) return;
  for (int i = GetMenuItemCount(m) - 1; i >= 0; --i)
    if (IsMdiButtonItem(m, i)) RemoveMenu(m, UINT(i), MF_BYPOSITION);
  if (s->Frame && GetMenu(s->Frame) == m) DrawMenuBar(s->Frame);
}

void AddMdiButtons(TMdiClientState* s, HWND child) {
  HMENU m = s->Frame ? GetMenu(s->Frame) : nullptr;
  if (s->ButtonsMenu && s->ButtonsMenu != m) RemoveMdiButtons(s);
  // the owner may have rebuilt its menu line (a merged menu): the buttons come back then
  if (!m || (s->ButtonsMenu == m && MdiButtonsPresent(m))) return;
  s->ButtonsMenu = m;
  LONG style = GetWindowLongA(child, GWL_STYLE);
  struct TMdiButton {
    HBITMAP Picture;
    UINT Command;
    bool Shown;
  } buttons[] = {{HBMMENU_MBAR_MINIMIZE, SC_MINIMIZE, (style & WS_MINIMIZEBOX) != 0},
                 {HBMMENU_MBAR_RESTORE, SC_RESTORE, true},
                 {HBMMENU_MBAR_CLOSE, SC_CLOSE, true}};
  for (const TMdiButton& b : buttons) {
    if (!b.Shown) continue;
    MENUITEMINFOA mii;
    mii.fMask = MIIM_BITMAP | MIIM_ID | MIIM_FTYPE;
    mii.fType = MF_RIGHTJUSTIFY;
    mii.wID = b.Command;
    mii.hbmpItem = b.Picture;
    InsertMenuItemA(m, UINT(GetMenuItemCount(m)), TRUE, &mii);
  }
  DrawMenuBar(s->Frame);
}

// The frame shows "Frame – [Child]" while a child is maximised, its own title otherwise.
void UpdateMdiFrameTitle(TMdiClientState* s) {
  if (!s->Frame || !IsWindow(s->Frame)) return;
  std::string title = s->FrameTitle;
  if (s->Active && IsWindow(s->Active) && IsZoomed(s->Active)) {
    char child[256] = {0};
    GetWindowTextA(s->Active, child, sizeof child);
    title += std::string(kMdiTitleJoin) + child + "]";
  }
  char now[512] = {0};
  GetWindowTextA(s->Frame, now, sizeof now);
  // the frame's default procedure would take the joined text for the frame's own
  if (title != now) DefWindowProcA(s->Frame, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(title.c_str()));
}

void UpdateMdiButtons(TMdiClientState* s) {
  if (s->Active && IsZoomed(s->Active)) AddMdiButtons(s, s->Active);
  else RemoveMdiButtons(s);
  UpdateMdiFrameTitle(s);
}

// ---- the window menu's list of children ----
void RefreshMdiWindowMenu(HWND client, TMdiClientState* s) {
  HMENU m = s->WindowMenu;
  if (!m || !IsMenu(m)) {
    s->Listed.clear();
    s->ListSeparator = false;
    return;
  }
  for (int i = GetMenuItemCount(m) - 1; i >= 0; --i) {
    UINT id = GetMenuItemID(m, i);
    if (id >= s->IdFirstChild && id < s->IdFirstChild + UINT(std::max<size_t>(s->Listed.size(), 1)) &&
        !(GetMenuState(m, UINT(i), MF_BYPOSITION) & MF_POPUP) && MdiOwnEntry(m, i))
      RemoveMenu(m, UINT(i), MF_BYPOSITION);
  }
  // only our own separator goes, the last one: the owner may have added entries after the list
  if (s->ListSeparator)
    for (int i = GetMenuItemCount(m) - 1; i >= 0; --i)
      if ((GetMenuState(m, UINT(i), MF_BYPOSITION) & MF_SEPARATOR) && MdiOwnEntry(m, i)) {
        RemoveMenu(m, UINT(i), MF_BYPOSITION);
        break;
      }
  s->ListSeparator = false;
  s->Listed.clear();
  PruneMdiChildren(client, s);
  for (HWND h : s->Children)
    if (MdiShown(h)) s->Listed.push_back(h);
  if (s->Listed.empty()) return;
  AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
  s->ListSeparator = true;
  for (size_t i = 0; i < s->Listed.size(); ++i) {
    char title[256] = {0};
    GetWindowTextA(s->Listed[i], title, sizeof title);
    std::string text = (i < 9 ? "&" + std::to_string(i + 1) : std::to_string(i + 1)) + " " + title;
    UINT flags = MF_STRING | (s->Listed[i] == s->Active ? MF_CHECKED : 0);
    AppendMenuA(m, flags, s->IdFirstChild + UINT(i), text.c_str());
  }
}

// ---- activation ----
// A child that takes over from a maximised one comes up maximised; so does one that follows a
// maximised child which has gone (`FollowsMaximized`), as a desktop user expects.
void ActivateMdiChild(HWND client, TMdiClientState* s, HWND child, bool FollowsMaximized = false) {
  PruneMdiChildren(client, s);
  if (child && std::find(s->Children.begin(), s->Children.end(), child) == s->Children.end()) return;
  HWND old = s->Active;
  if (child == old) {
    if (child) SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return;
  }
  bool keepMaximized = FollowsMaximized || (old && IsZoomed(old));
  s->Active = child;
  if (old) {
    SendMessageA(old, WM_NCACTIVATE, FALSE, 0);
    SendMessageA(old, WM_MDIACTIVATE, WPARAM(old), LPARAM(child));
  }
  if (child && IsWindow(child)) {
    SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // a maximised child hands its state to the one that takes its place
    if (keepMaximized && !IsZoomed(child) && (GetWindowLongA(child, GWL_STYLE) & WS_MAXIMIZEBOX)) {
      ShowWindow(child, SW_MAXIMIZE);
      if (old && IsWindow(old) && IsZoomed(old)) ShowWindow(old, SW_RESTORE);
    }
    SendMessageA(child, WM_NCACTIVATE, TRUE, 0);
    SendMessageA(child, WM_MDIACTIVATE, WPARAM(old), LPARAM(child));
    HWND top = GetAncestor(client, GA_ROOT);
    if (top && GetActiveWindow() == top && IsWindow(child)) {
      HWND focus = GetFocus();
      if (!focus || !IsChild(child, focus)) SetFocus(child);
    }
  }
  UpdateMdiButtons(s);
  RefreshMdiWindowMenu(client, s);
}

// The next child to take over when the active one goes: the front one left, shown and not it.
HWND MdiSuccessor(HWND client, TMdiClientState* s, HWND leaving) {
  for (HWND h : MdiStackOrder(client, s))
    if (h != leaving && MdiShown(h)) return h;
  return nullptr;
}

void MdiChildGone(HWND client, HWND child) {
  TMdiClientState* s = MdiStateOf(client);
  if (!s) return;
  auto it = std::find(s->Children.begin(), s->Children.end(), child);
  if (it == s->Children.end()) return;
  s->Children.erase(it);
  if (s->Active == child) {
    // the client hears of the child's end before the child is hidden: it still shows its state
    const bool wasMaximized = IsWindow(child) && IsZoomed(child);
    s->Active = nullptr;
    HWND next = MdiSuccessor(client, s, child);
    if (next) ActivateMdiChild(client, s, next, wasMaximized);
  }
  UpdateMdiButtons(s);
  RefreshMdiWindowMenu(client, s);
}

// ---- creation ----
HWND CreateMdiChild(HWND client, TMdiClientState* s, const MDICREATESTRUCTA* mcs) {
  if (!mcs || !mcs->szClass) {
    SetLastError(87);  // invalid parameter
    return nullptr;
  }
  DWORD style = mcs->style;
  if (!(GetWindowLongA(client, GWL_STYLE) & MDIS_ALLCHILDSTYLES))
    style |= WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  style = (style | WS_CHILD | WS_CLIPSIBLINGS) & ~DWORD(WS_POPUP);
  RECT area = MdiClientArea(client);
  int x = mcs->x, y = mcs->y, cx = mcs->cx, cy = mcs->cy;
  if (x == CW_USEDEFAULT || y == CW_USEDEFAULT) {
    int step = MdiCascadeStep();
    int slots = std::max(1, int(std::min(area.right, area.bottom) / 2 / std::max(step, 1)));
    x = y = (s->CascadeSlot++ % slots) * step;
  }
  if (cx == CW_USEDEFAULT || cy == CW_USEDEFAULT) {
    cx = std::max<int>(GetSystemMetrics(SM_CXMINTRACK), area.right * 3 / 4);
    cy = std::max<int>(GetSystemMetrics(SM_CYMINTRACK), area.bottom * 3 / 4);
  }
  bool show = (style & WS_VISIBLE) != 0;
  bool maximizeNew = s->Active && IsZoomed(s->Active) && (style & WS_MAXIMIZEBOX);
  UINT id = s->IdFirstChild + UINT(s->Children.size());
  HWND h = CreateWindowExA(WS_EX_MDICHILD, mcs->szClass, mcs->szTitle, style & ~DWORD(WS_VISIBLE | WS_MAXIMIZE),
                           x, y, cx, cy, client, reinterpret_cast<HMENU>(uintptr_t(id)),
                           static_cast<HINSTANCE>(mcs->hOwner), const_cast<MDICREATESTRUCTA*>(mcs));
  if (!h) return nullptr;
  s = MdiStateOf(client);
  if (!s) return h;
  s->Children.push_back(h);
  if (show || maximizeNew || (style & WS_MAXIMIZE)) {
    ShowWindow(h, (maximizeNew || (style & WS_MAXIMIZE)) ? SW_SHOWMAXIMIZED : SW_SHOW);
    if ((s = MdiStateOf(client)) && IsWindow(h)) ActivateMdiChild(client, s, h);
  }
  if ((s = MdiStateOf(client))) RefreshMdiWindowMenu(client, s);
  return IsWindow(h) ? h : nullptr;
}

// ---- arranging ----
std::vector<HWND> MdiArrangeable(HWND client, TMdiClientState* s, bool skipDisabled) {
  std::vector<HWND> list;
  for (HWND h : MdiStackOrder(client, s)) {
    LONG st = GetWindowLongA(h, GWL_STYLE);
    if (!(st & WS_VISIBLE) || (st & WS_MINIMIZE)) continue;
    if (skipDisabled && (st & WS_DISABLED)) continue;
    list.push_back(h);
  }
  return list;
}

void RestoreMaximizedMdiChild(TMdiClientState* s) {
  if (s->Active && IsZoomed(s->Active)) ShowWindow(s->Active, SW_RESTORE);
}

// Minimised children stand in rows along the bottom edge, left to right.
int ArrangeMdiIcons(HWND client, TMdiClientState* s) {
  RECT area = MdiClientArea(client);
  SIZE icon = MdiIconSize();
  int perRow = std::max<int>(1, int(area.right / std::max<LONG>(icon.cx, 1)));
  int n = 0;
  for (HWND h : s->Children) {
    if (!MdiShown(h) || !IsIconic(h)) continue;
    int x = (n % perRow) * icon.cx, y = area.bottom - (n / perRow + 1) * icon.cy;
    SetWindowPos(h, nullptr, x, y, icon.cx, icon.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    ++n;
  }
  return n == 0 ? 0 : ((n - 1) / perRow + 1) * icon.cy;
}

LRESULT CascadeMdiChildren(HWND client, TMdiClientState* s, WPARAM how) {
  RestoreMaximizedMdiChild(s);
  std::vector<HWND> list = MdiArrangeable(client, s, (how & MDITILE_SKIPDISABLED) != 0);
  if (list.empty()) return FALSE;
  RECT area = MdiClientArea(client);
  area.bottom -= ArrangeMdiIcons(client, s);
  int step = MdiCascadeStep();
  int cx = std::max<int>(GetSystemMetrics(SM_CXMINTRACK), (area.right - area.left) * 3 / 4);
  int cy = std::max<int>(GetSystemMetrics(SM_CYMINTRACK), (area.bottom - area.top) * 3 / 4);
  int room = std::min(int(area.right - cx), int(area.bottom - cy));
  int slots = std::max(1, room / std::max(step, 1) + 1);
  // the back one first, so the front one ends furthest down, on top of the pile
  int i = 0;
  for (auto it = list.rbegin(); it != list.rend(); ++it, ++i) {
    int off = (i % slots) * step;
    SetWindowPos(*it, nullptr, area.left + off, area.top + off, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return TRUE;
}

// Vertical tiling puts the children side by side in columns, horizontal tiling one above the
// other in rows; with n children there are ceil(sqrt(n)) columns (rows), the later ones taking
// the extra cells.
LRESULT TileMdiChildren(HWND client, TMdiClientState* s, WPARAM how) {
  RestoreMaximizedMdiChild(s);
  std::vector<HWND> list = MdiArrangeable(client, s, (how & MDITILE_SKIPDISABLED) != 0);
  if (list.empty()) return FALSE;
  RECT area = MdiClientArea(client);
  area.bottom -= ArrangeMdiIcons(client, s);
  bool horizontal = (how & MDITILE_HORIZONTAL) != 0;
  int n = int(list.size());
  int bands = int(std::ceil(std::sqrt(double(n))));
  int across = horizontal ? area.bottom - area.top : area.right - area.left;
  int along = horizontal ? area.right - area.left : area.bottom - area.top;
  int k = 0;
  for (int b = 0; b < bands; ++b) {
    // bands near the end take one more window when n does not divide evenly
    int inBand = n / bands + (b >= bands - n % bands ? 1 : 0);
    int b0 = across * b / bands, b1 = across * (b + 1) / bands;
    for (int j = 0; j < inBand && k < n; ++j, ++k) {
      int a0 = along * j / inBand, a1 = along * (j + 1) / inBand;
      RECT r = horizontal ? RECT{area.left + a0, area.top + b0, area.left + a1, area.top + b1}
                          : RECT{area.left + b0, area.top + a0, area.left + b1, area.top + a1};
      SetWindowPos(list[size_t(k)], nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  return TRUE;
}

LRESULT MdiNext(HWND client, TMdiClientState* s, HWND from, bool previous) {
  PruneMdiChildren(client, s);
  if (!from) from = s->Active;
  std::vector<HWND> order;
  for (HWND h : MdiStackOrder(client, s))
    if (MdiShown(h) && !(GetWindowLongA(h, GWL_STYLE) & WS_DISABLED)) order.push_back(h);
  if (order.size() < 2 || !from) return 0;
  auto at = std::find(order.begin(), order.end(), from);
  if (at == order.end()) return 0;
  HWND target;
  if (previous) {
    target = order.back();
    if (target == from) target = order[order.size() - 2];
  } else {
    target = (at + 1 == order.end()) ? order.front() : *(at + 1);
  }
  ActivateMdiChild(client, s, target);
  // the one left goes to the back, so repeated steps visit every child
  if (!previous && IsWindow(from))
    SetWindowPos(from, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return 0;
}

// ---- the client's message handlers ----
LRESULT MdiClientCreate(HWND client, LPARAM lp) {
  auto st = std::make_unique<TMdiClientState>();
  st->Frame = GetParent(client);
  if (st->Frame) {
    char title[512] = {0};
    GetWindowTextA(st->Frame, title, sizeof title);
    st->FrameTitle = title;
  }
  auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
  if (cs && cs->lpCreateParams) {
    auto* ccs = static_cast<CLIENTCREATESTRUCT*>(cs->lpCreateParams);
    st->WindowMenu = ccs->hWindowMenu;
    st->IdFirstChild = ccs->idFirstChild;
  }
  MdiClientTable()[client] = std::move(st);
  return 0;
}

LRESULT MdiClientNcDestroy(HWND client, TMdiClientState* s, WPARAM wp, LPARAM lp) {
  if (s) {
    RemoveMdiButtons(s);
    // the frame keeps its own title when its client goes
    if (s->Frame && IsWindow(s->Frame))
      DefWindowProcA(s->Frame, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(s->FrameTitle.c_str()));
  }
  MdiClientTable().erase(client);
  return DefWindowProcA(client, WM_NCDESTROY, wp, lp);
}

LRESULT MdiDestroyChild(HWND client, TMdiClientState* s, HWND child) {
  PruneMdiChildren(client, s);
  if (std::find(s->Children.begin(), s->Children.end(), child) != s->Children.end()) DestroyWindow(child);
  return 0;
}

LRESULT MdiMaximize(HWND client, HWND child) {
  if (!IsWindow(child) || GetParent(child) != client) return 0;
  ShowWindow(child, SW_MAXIMIZE);
  if (TMdiClientState* s = MdiStateOf(client)) ActivateMdiChild(client, s, child);
  return 0;
}

LRESULT MdiRestore(HWND client, HWND child) {
  if (IsWindow(child) && GetParent(child) == client) ShowWindow(child, SW_RESTORE);
  return 0;
}

LRESULT MdiGetActive(HWND client, TMdiClientState* s, LPARAM lp) {
  PruneMdiChildren(client, s);
  if (lp) *reinterpret_cast<BOOL*>(lp) = s->Active && IsZoomed(s->Active);
  return reinterpret_cast<LRESULT>(s->Active);
}

LRESULT MdiSetMenu(HWND client, TMdiClientState* s, HMENU frameMenu, HMENU windowMenu) {
  HMENU old = s->Frame ? GetMenu(s->Frame) : nullptr;
  if (frameMenu && frameMenu != old && s->Frame) {
    RemoveMdiButtons(s);
    SetMenu(s->Frame, frameMenu);
  }
  if (windowMenu) {
    HMENU keep = s->WindowMenu;
    RefreshMdiWindowMenu(client, s);  // takes the list out of the old window menu
    if (keep != windowMenu) {
      s->Listed.clear();
      s->ListSeparator = false;
    }
    s->WindowMenu = windowMenu;
  }
  UpdateMdiButtons(s);
  RefreshMdiWindowMenu(client, s);
  return reinterpret_cast<LRESULT>(old);
}

LRESULT MdiRefreshMenu(HWND client, TMdiClientState* s) {
  UpdateMdiButtons(s);
  RefreshMdiWindowMenu(client, s);
  if (s->Frame) DrawMenuBar(s->Frame);
  return reinterpret_cast<LRESULT>(s->Frame ? GetMenu(s->Frame) : nullptr);
}

LRESULT MdiClientSize(HWND client, WPARAM wp, LPARAM lp) {
  LRESULT r = DefWindowProcA(client, WM_SIZE, wp, lp);
  TMdiClientState* s;
  if ((s = MdiStateOf(client)) && s->Active && IsZoomed(s->Active)) {
    // the maximised child follows the client's size
    MINMAXINFO mmi{};
    SendMessageA(s->Active, WM_GETMINMAXINFO, 0, LPARAM(&mmi));
    SetWindowPos(s->Active, nullptr, mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxSize.x, mmi.ptMaxSize.y,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if ((s = MdiStateOf(client))) ArrangeMdiIcons(client, s);
  return r;
}

LRESULT MdiClientSetFocus(TMdiClientState* s) {
  if (s->Active && IsWindow(s->Active) && !IsIconic(s->Active)) SetFocus(s->Active);
  return 0;
}

// ---- the client's window procedure ----
LRESULT MdiClientProc(HWND client, UINT msg, WPARAM wp, LPARAM lp) {
  TMdiClientState* s = MdiStateOf(client);
  if (msg == WM_CREATE) return MdiClientCreate(client, lp);
  if (msg == WM_NCDESTROY) return MdiClientNcDestroy(client, s, wp, lp);
  if (!s) return DefWindowProcA(client, msg, wp, lp);
  switch (msg) {
    case WM_MDICREATE: return reinterpret_cast<LRESULT>(CreateMdiChild(client, s, reinterpret_cast<MDICREATESTRUCTA*>(lp)));
    case WM_MDIDESTROY: return MdiDestroyChild(client, s, reinterpret_cast<HWND>(wp));
    case WM_MDIACTIVATE: ActivateMdiChild(client, s, reinterpret_cast<HWND>(wp)); return 0;
    case WM_MDINEXT: return MdiNext(client, s, reinterpret_cast<HWND>(wp), lp != 0);
    case WM_MDIMAXIMIZE: return MdiMaximize(client, reinterpret_cast<HWND>(wp));
    case WM_MDIRESTORE: return MdiRestore(client, reinterpret_cast<HWND>(wp));
    case WM_MDITILE: return TileMdiChildren(client, s, wp);
    case WM_MDICASCADE: return CascadeMdiChildren(client, s, wp);
    case WM_MDIICONARRANGE: ArrangeMdiIcons(client, s); return 0;
    case WM_MDIGETACTIVE: return MdiGetActive(client, s, lp);
    case WM_MDISETMENU: return MdiSetMenu(client, s, reinterpret_cast<HMENU>(wp), reinterpret_cast<HMENU>(lp));
    case WM_MDIREFRESHMENU: return MdiRefreshMenu(client, s);
    case WM_PARENTNOTIFY: if (LOWORD(wp) == WM_DESTROY) MdiChildGone(client, reinterpret_cast<HWND>(lp)); return 0;
    case WM_SIZE: return MdiClientSize(client, wp, lp);
    case WM_SETFOCUS: return MdiClientSetFocus(s);
  }
  return DefWindowProcA(client, msg, wp, lp);
}

HWND MdiClientOf(HWND child) {
  HWND p = GetParent(child);
  return p && MdiStateOf(p) ? p : nullptr;
}

}  // namespace

bool EnsureMdiClientClass() {
  static bool registered = false;
  if (registered) return true;
  registered = true;
  WNDCLASSA wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = MdiClientProc;
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(uintptr_t(IDC_ARROW)));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(uintptr_t(COLOR_APPWORKSPACE + 1));
  wc.lpszClassName = "MDICLIENT";
  return RegisterClassA(&wc) != 0;
}

LRESULT DefFrameProcA(HWND frame, HWND client, UINT msg, WPARAM wp, LPARAM lp) {
  TMdiClientState* s = client ? MdiStateOf(client) : nullptr;
  if (s) {
    switch (msg) {
      case WM_COMMAND: {
        UINT id = LOWORD(wp);
        PruneMdiChildren(client, s);
        if (id >= s->IdFirstChild && id < s->IdFirstChild + s->Listed.size()) {
          HWND child = s->Listed[id - s->IdFirstChild];
          if (IsWindow(child)) {
            if (IsIconic(child)) ShowWindow(child, SW_RESTORE);
            ActivateMdiChild(client, s, child);
          }
          return 0;
        }
        // the maximised child's buttons in the menu line are its system commands
        if (id >= 0xF000 && s->Active && IsZoomed(s->Active)) {
          SendMessageA(s->Active, WM_SYSCOMMAND, id, lp);
          return 0;
        }
        break;
      }
      case WM_SIZE: {
        RECT r;
        GetClientRect(frame, &r);
        MoveWindow(client, 0, 0, r.right, r.bottom, TRUE);
        return 0;
      }
      case WM_SETFOCUS:
        SetFocus(client);
        return 0;
      case WM_SETTEXT:
        s->FrameTitle = lp ? reinterpret_cast<const char*>(lp) : "";
        UpdateMdiFrameTitle(s);
        return TRUE;
      case WM_NCACTIVATE:
        // the active child's caption follows the frame's
        if (s->Active && IsWindow(s->Active)) SendMessageA(s->Active, WM_NCACTIVATE, wp, 0);
        break;
      case WM_SYSCOMMAND:
        if ((wp & 0xFFF0) == SC_NEXTWINDOW || (wp & 0xFFF0) == SC_PREVWINDOW)
          return SendMessageA(client, WM_MDINEXT, 0, (wp & 0xFFF0) == SC_PREVWINDOW);
        break;
    }
  }
  return DefWindowProcA(frame, msg, wp, lp);
}

namespace {
// ---- a child's default message handlers ----
LRESULT MdiChildSysCommand(HWND child, HWND client, WPARAM wp, LPARAM lp) {
  switch (wp & 0xFFF0) {
    case SC_MAXIMIZE:
      if (IsZoomed(child)) return 0;
      SendMessageA(client, WM_MDIMAXIMIZE, WPARAM(child), 0);
      return 0;
    case SC_RESTORE: SendMessageA(client, WM_MDIRESTORE, WPARAM(child), 0); return 0;
    case SC_MINIMIZE: ShowWindow(child, SW_MINIMIZE); return 0;
    case SC_CLOSE: SendMessageA(child, WM_CLOSE, 0, 0); return 0;
    case SC_NEXTWINDOW: return SendMessageA(client, WM_MDINEXT, WPARAM(child), 0);
    case SC_PREVWINDOW: return SendMessageA(client, WM_MDINEXT, WPARAM(child), 1);
    case SC_MOVE:
    case SC_SIZE:
      if (IsZoomed(child)) return 0;  // a maximised child fills the client
      break;
  }
  return DefWindowProcA(child, WM_SYSCOMMAND, wp, lp);
}

// WM_CHILDACTIVATE, WM_MOUSEACTIVATE and WM_SETFOCUS: the child becomes the active one.
LRESULT MdiChildActivate(HWND child, HWND client, UINT msg, WPARAM wp, LPARAM lp) {
  if (TMdiClientState* s = MdiStateOf(client); s && s->Active != child) ActivateMdiChild(client, s, child);
  if (msg == WM_CHILDACTIVATE) return 0;
  return DefWindowProcA(child, msg, wp, lp);
}

LRESULT MdiChildGetMinMaxInfo(HWND child, HWND client, WPARAM wp, LPARAM lp) {
  DefWindowProcA(child, WM_GETMINMAXINFO, wp, lp);
  // maximised, the child's frame lies outside the client, so its client area fills it
  auto* mmi = reinterpret_cast<MINMAXINFO*>(lp);
  RECT area = MdiClientArea(client);
  RECT r = area;
  AdjustWindowRectEx(&r, DWORD(GetWindowLongA(child, GWL_STYLE)) & ~DWORD(WS_MAXIMIZE | WS_MINIMIZE), FALSE,
                     DWORD(GetWindowLongA(child, GWL_EXSTYLE)));
  mmi->ptMaxPosition = POINT{r.left, r.top};
  mmi->ptMaxSize = POINT{r.right - r.left, r.bottom - r.top};
  return 0;
}

LRESULT MdiChildSize(HWND child, HWND client, WPARAM wp, LPARAM lp) {
  LRESULT r = DefWindowProcA(child, WM_SIZE, wp, lp);
  if (TMdiClientState* s = MdiStateOf(client)) {
    if (wp == SIZE_MAXIMIZED && s->Active != child) ActivateMdiChild(client, s, child);
    if ((s = MdiStateOf(client))) {
      if (wp == SIZE_MINIMIZED) ArrangeMdiIcons(client, s);
      UpdateMdiButtons(s);
    }
  }
  return r;
}

LRESULT MdiChildWindowPosChanged(HWND child, HWND client, WPARAM wp, LPARAM lp) {
  // a child shown later than it was made becomes the active one; a hidden one gives way
  auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
  TMdiClientState* s = MdiStateOf(client);
  if (pos && s && (pos->flags & SWP_SHOWWINDOW) && s->Active != child) ActivateMdiChild(client, s, child);
  else if (pos && s && (pos->flags & SWP_HIDEWINDOW)) {
    if (s->Active == child) {
      SendMessageA(child, WM_NCACTIVATE, FALSE, 0);
      s->Active = nullptr;
      if (HWND next = MdiSuccessor(client, s, child)) ActivateMdiChild(client, s, next);
    }
    if ((s = MdiStateOf(client))) {
      UpdateMdiButtons(s);
      RefreshMdiWindowMenu(client, s);
    }
  }
  return DefWindowProcA(child, WM_WINDOWPOSCHANGED, wp, lp);
}

LRESULT MdiChildSetText(HWND child, HWND client, WPARAM wp, LPARAM lp) {
  LRESULT r = DefWindowProcA(child, WM_SETTEXT, wp, lp);
  if (TMdiClientState* s = MdiStateOf(client)) {
    RefreshMdiWindowMenu(client, s);
    if (s->Active == child) UpdateMdiFrameTitle(s);
  }
  return r;
}
}  // namespace

LRESULT DefMDIChildProcA(HWND child, UINT msg, WPARAM wp, LPARAM lp) {
  HWND client = MdiClientOf(child);
  if (!client) return DefWindowProcA(child, msg, wp, lp);
  switch (msg) {
    case WM_SYSCOMMAND: return MdiChildSysCommand(child, client, wp, lp);
    case WM_CLOSE: SendMessageA(client, WM_MDIDESTROY, WPARAM(child), 0); return 0;
    case WM_CHILDACTIVATE: return MdiChildActivate(child, client, msg, wp, lp);
    case WM_MOUSEACTIVATE: return MdiChildActivate(child, client, msg, wp, lp);
    case WM_SETFOCUS: return MdiChildActivate(child, client, msg, wp, lp);
    case WM_GETMINMAXINFO: return MdiChildGetMinMaxInfo(child, client, wp, lp);
    case WM_SIZE: return MdiChildSize(child, client, wp, lp);
    case WM_WINDOWPOSCHANGED: return MdiChildWindowPosChanged(child, client, wp, lp);
    case WM_DESTROY: MdiChildGone(client, child); break;
    case WM_SETTEXT: return MdiChildSetText(child, client, wp, lp);
  }
  return DefWindowProcA(child, msg, wp, lp);
}
