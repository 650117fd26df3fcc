// "SysHeader32": a row of column sections with text, image and sort arrow, shown in an order of
// its own. Sections are pressed like buttons (HDS_BUTTONS) and resized by dragging the divider
// at their right edge; every step is told to the parent, which may refuse the start of a drag
// and each width change.
#include <algorithm>
#include <vector>

#include "platform/controls/internal.h"

namespace ctl {
namespace {

// One section. Its index in Items identifies it in messages and notifications; where it is shown
// comes from THdState::Order alone. InsertItem starts from these defaults, so a section inserted
// without HDI_WIDTH has width 0 and stays hidden until it is widened.
struct THdItem {
  std::string Text;
  int Width = 0;
  int Fmt = HDF_LEFT | HDF_STRING;
  LPARAM Param = 0;
  int Image = -1;
};

// State of one header window. Pressed, Track and Hot are item indices, not display positions, with
// -1 for none, so deleting a section has to renumber them along with Order.
struct THdState {
  std::vector<THdItem> Items;
  // Holds each item index exactly once. Lefts indexes by these values, and ChangeItem and
  // DeleteItem erase what std::find returns without testing for end(), so each edit of Items must
  // keep this in step.
  std::vector<int> Order;  // display position -> item index
  HIMAGELIST Images = nullptr;
  int Pressed = -1;        // section held down with the left button
  bool PressedIn = false;  // the mouse is still over it
  int Track = -1;          // section whose divider is dragged
  int TrackFrom = 0;       // mouse x at the start of the drag
  int TrackWidth = 0;      // section width at the start of the drag
  // Without HDS_FULLDRAG this alone moves during a drag, and the item's own Width changes only in
  // EndTrack.
  int TrackNow = 0;        // width the drag has reached
  int Hot = -1;
};
TStateMap<THdState> g_headerState;

constexpr int kGrip = 4;  // half-width of the zone around a divider that grabs it

// Returns the parent's answer, which callers read as a refusal when it is non-zero. The parent may
// insert or delete sections while it handles the call, so an index held across it must be checked
// against Items again before use.
LRESULT NotifyItem(HWND h, UINT code, int item, HDITEMA* it = nullptr, int button = 0) {
  NMHEADERA nm;
  nm.iItem = item;
  nm.iButton = button;
  nm.pitem = it;
  return SendNotify(h, &nm.hdr, code);
}

// The taller of a text line and an icon, plus 6 pixels: a 13 pixel line beside 16 pixel icons
// gives 22. A hidden header takes no height, which makes Layout leave the parent's rectangle
// whole.
int Height(HWND h, THdState* s) {
  if (StyleOf(h) & HDS_HIDDEN) return 0;
  HDC dc = GetDC(h);
  HGDIOBJ old = SelectObject(dc, ToObj(FontOf(h)));
  int lh = LineHeight(dc);
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  int ih = 0, iw = 0;
  ImageList_GetIconSize(s->Images, &iw, &ih);
  return std::max(lh, ih) + 6;
}

// Left edge of each item in item order, from the display order.
std::vector<int> Lefts(THdState* s) {
  // Widths {50, 30, 20} shown in the order {2, 0, 1} give the left edges {20, 70, 0}.
  std::vector<int> left(s->Items.size(), 0);
  int x = 0;
  for (int i : s->Order) {
    left[size_t(i)] = x;
    x += s->Items[size_t(i)].Width;
  }
  return left;
}

RECT ItemRect(HWND h, THdState* s, int i) {
  RECT rc;
  GetClientRect(h, &rc);
  int left = Lefts(s)[size_t(i)];
  return RECT{left, 0, left + s->Items[size_t(i)].Width, rc.bottom};
}

// Inverse of Order: the display position of an item, or -1 when the item isn't listed.
int PositionOf(THdState* s, int item) {
  auto at = std::find(s->Order.begin(), s->Order.end(), item);
  return at == s->Order.end() ? -1 : int(at - s->Order.begin());
}

// HDM_HITTEST's answer. A divider belongs to the section on its left; a section of no width
// right of it is reached through its "open" divider.
HDHITTESTINFO HitTest(HWND h, THdState* s, POINT p) {
  HDHITTESTINFO hi;
  hi.pt = p;
  RECT rc;
  GetClientRect(h, &rc);
  // Outside the client area only the direction flags are set, two of them at a corner, and no
  // section is looked for.
  if (p.y < 0) hi.flags |= HHT_ABOVE;
  if (p.y >= rc.bottom) hi.flags |= HHT_BELOW;
  if (p.x < 0) hi.flags |= HHT_TOLEFT;
  if (p.x >= rc.right) hi.flags |= HHT_TORIGHT;
  if (hi.flags) return hi;
  std::vector<int> left = Lefts(s);
  // dividers first; right of a divider a section of no width that follows is reached through
  // its "open" divider, so a hidden column can be dragged back out
  for (int pos = 0; pos < int(s->Order.size()); ++pos) {
    int i = s->Order[size_t(pos)];
    int right = left[size_t(i)] + s->Items[size_t(i)].Width;
    // Dividers are tested before section bodies, so the outer pixels of a section count as its
    // divider. For a right edge at 100 the zone runs from 96 to 103.
    if (p.x < right - kGrip || p.x >= right + kGrip) continue;
    if (p.x >= right) {
      int open = -1;
      // Walks the run of zero-width sections straight after this divider and keeps the last one.
      // With A 100 wide, B of width 0 and then C, x = 101 opens B while x = 98 still resizes A.
      for (int k = pos + 1; k < int(s->Order.size()) && s->Items[size_t(s->Order[size_t(k)])].Width == 0; ++k)
        open = s->Order[size_t(k)];
      if (open >= 0) {
        hi.flags = HHT_ONDIVOPEN;
        hi.iItem = open;
        return hi;
      }
    }
    hi.flags = HHT_ONDIVIDER;
    hi.iItem = i;
    return hi;
  }
  for (int i : s->Order) {
    int l = left[size_t(i)];
    if (p.x >= l && p.x < l + s->Items[size_t(i)].Width) {
      hi.flags = HHT_ONHEADER;
      hi.iItem = i;
      return hi;
    }
  }
  hi.flags = HHT_NOWHERE;
  return hi;
}

// Changes an item as told by `it`, asking the parent first when `ask` (HDN_ITEMCHANGING may
// refuse). Returns false when refused.
bool ChangeItem(HWND h, THdState* s, int i, const HDITEMA& it, bool ask) {
  if (ask) {
    // The parent gets a copy, so what it writes into the notification doesn't alter the change
    // that is applied.
    HDITEMA copy = it;
    if (NotifyItem(h, HDN_ITEMCHANGINGA, i, &copy)) return false;
    if (i >= int(s->Items.size())) return false;
  }
  THdItem& item = s->Items[size_t(i)];
  if (it.mask & HDI_WIDTH) item.Width = std::max(0, it.cxy);
  if ((it.mask & HDI_TEXT) && it.pszText) item.Text = it.pszText;
  if (it.mask & HDI_FORMAT) item.Fmt = it.fmt;
  if (it.mask & HDI_LPARAM) item.Param = it.lParam;
  if (it.mask & HDI_IMAGE) item.Image = it.iImage;
  if ((it.mask & HDI_ORDER) && it.iOrder >= 0) {
    // The item is taken out before it is put back, so iOrder is its final position: moving item 0
    // of {0, 1, 2} to 2 goes through {1, 2} to {1, 2, 0}. A larger iOrder is cut to the last
    // place.
    s->Order.erase(std::find(s->Order.begin(), s->Order.end(), i));
    s->Order.insert(s->Order.begin() + std::min(it.iOrder, int(s->Order.size())), i);
  }
  InvalidateRect(h, nullptr, TRUE);
  if (ask) {
    HDITEMA copy = it;
    NotifyItem(h, HDN_ITEMCHANGEDA, i, &copy);
  }
  return true;
}

bool SetWidth(HWND h, THdState* s, int i, int width) {
  // An unchanged width sends no notifications. This keeps EndTrack quiet when a full drag has
  // already set the final width, or when a cancelled drag never changed it.
  if (s->Items[size_t(i)].Width == width) return true;
  HDITEMA it;
  it.mask = HDI_WIDTH;
  it.cxy = width;
  return ChangeItem(h, s, i, it, true);
}

HDITEMA TrackItem(int width) {
  HDITEMA it;
  it.mask = HDI_WIDTH;
  it.cxy = width;
  return it;
}

// Ends the drag and settles the width: the one reached when `apply`, else the one from before the
// drag. Putting the old width back matters with HDS_FULLDRAG, where OnMouseMove has been resizing
// the section all along.
void EndTrack(HWND h, THdState* s, bool apply) {
  int i = s->Track;
  // Cleared before the capture is released, so that a WM_CAPTURECHANGED caused by the release
  // finds no drag and doesn't end it a second time.
  s->Track = -1;
  if (GetCapture() == h) ReleaseCapture();
  if (i < 0 || i >= int(s->Items.size())) return;
  HDITEMA it = TrackItem(s->TrackNow);
  NotifyItem(h, HDN_ENDTRACKA, i, &it);
  if (i >= int(s->Items.size())) return;
  // Reads the width back from `it`, so a parent that edits cxy while handling HDN_ENDTRACK decides
  // the final width. SetWidth still asks HDN_ITEMCHANGING.
  SetWidth(h, s, i, apply ? it.cxy : s->TrackWidth);
}

// Four rows of 1, 3, 5 and 7 pixels, since LineTo leaves out its end point. `up` puts the narrow
// row at the top, at cy - 2; otherwise it is at the bottom, at cy + 1.
void DrawArrow(HDC dc, int x, int cy, bool up) {
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  HGDIOBJ old = SelectObject(dc, ToObj(pen));
  for (int k = 0; k < 4; ++k) {
    int y = up ? cy - 2 + k : cy + 1 - k;
    MoveToEx(dc, x + 3 - k, y, nullptr);
    LineTo(dc, x + 4 + k, y);
  }
  // The pen must be out of the DC before it can be deleted.
  SelectObject(dc, old);
  DeleteObject(pen);
}

void PaintItem(HWND h, HDC dc, THdState* s, int i, const RECT& r, bool pressed) {
  THdItem& item = s->Items[size_t(i)];
  if (item.Fmt & HDF_OWNERDRAW) {
    SendDrawItem(h, ODT_HEADER, UINT(i), pressed ? ODS_SELECTED : 0, dc, r, ULONG_PTR(item.Param));
    return;
  }
  RECT face = r;
  FillRect(dc, &face, GetSysColorBrush(COLOR_BTNFACE));
  DrawEdge(dc, &face, pressed ? BDR_SUNKENOUTER : EDGE_RAISED, BF_RECT | (pressed ? BF_FLAT : 0));
  RECT t{r.left + 6, r.top + 1, r.right - 6, r.bottom - 1};
  if (pressed) OffsetRect(&t, 1, 1);
  int iw = 0, ih = 0;
  bool image = (item.Fmt & HDF_IMAGE) && item.Image >= 0 && ImageList_GetIconSize(s->Images, &iw, &ih);
  int arrow = (item.Fmt & (HDF_SORTUP | HDF_SORTDOWN)) ? 14 : 0;
  int tw = (item.Fmt & HDF_STRING) || !item.Text.empty() ? TextWidth(dc, item.Text) : 0;
  int need = tw + (image ? iw + 4 : 0);
  int room = std::max(0, int(t.right - t.left) - arrow);
  int x = t.left;
  int align = item.Fmt & HDF_JUSTIFYMASK;
  // Alignment applies only when everything fits; otherwise the content starts at the left edge and
  // the text is cut with an ellipsis. For a section from 0 to 100 with an arrow, the room is 88 -
  // 14 = 74, so right-aligned text 40 wide starts at 94 - 14 - 40 = 40.
  if (need < room) {
    if (align == HDF_RIGHT) x = t.right - arrow - need;
    else if (align == HDF_CENTER) x = t.left + (room - need) / 2;
  }
  if (image) {
    ImageList_Draw(s->Images, item.Image, dc, x, (r.top + r.bottom - ih) / 2 + (pressed ? 1 : 0), ILD_NORMAL);
    x += iw + 4;
  }
  // The text stops short of the 14 pixels kept for the arrow, which is drawn just after the text
  // rather than at the section's edge.
  RECT tr{x, t.top, std::min<LONG>(x + tw, t.right - arrow), t.bottom};
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  DrawTextA(dc, item.Text.c_str(), -1, &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  if (arrow && tr.right + arrow <= r.right)
    DrawArrow(dc, tr.right + 5, (t.top + t.bottom) / 2, (item.Fmt & HDF_SORTUP) != 0);
}

// Paints the sections in display order, then the empty rest of the row, then the drag line. The
// parent's answer to CDDS_PREPAINT decides whether it is asked about each section and told at the
// end.
void Paint(HWND h, HDC dc, THdState* s) {
  RECT rc;
  GetClientRect(h, &rc);
  HGDIOBJ oldFont = SelectObject(dc, ToObj(FontOf(h)));
  NMCUSTOMDRAW cd;
  cd.hdc = dc;
  cd.rc = rc;
  cd.dwDrawStage = CDDS_PREPAINT;
  LRESULT want = SendNotify(h, &cd.hdr, NM_CUSTOMDRAW);
  int right = 0;
  std::vector<int> left = Lefts(s);
  // Loops over a copy because the parent may change the order while it answers a custom draw
  // notification, which would invalidate the iterators.
  for (int i : std::vector<int>(s->Order)) {
    if (i >= int(s->Items.size())) break;
    RECT r{left[size_t(i)], 0, left[size_t(i)] + s->Items[size_t(i)].Width, rc.bottom};
    right = std::max<int>(right, r.right);
    // Hidden sections and those beyond the right edge are neither drawn nor announced to the
    // parent, but they have already counted towards `right`.
    if (r.right <= r.left || r.left >= rc.right) continue;
    bool pressed = s->Pressed == i && s->PressedIn;
    LRESULT itemWant = CDRF_DODEFAULT;
    if (want & CDRF_NOTIFYITEMDRAW) {
      cd.dwDrawStage = CDDS_ITEMPREPAINT;
      cd.rc = r;
      cd.dwItemSpec = DWORD_PTR(i);
      cd.uItemState = (pressed ? CDIS_SELECTED : 0) | (s->Hot == i ? CDIS_HOT : 0);
      cd.lItemlParam = s->Items[size_t(i)].Param;
      itemWant = SendNotify(h, &cd.hdr, NM_CUSTOMDRAW);
      if (i >= int(s->Items.size())) break;
    }
    // The parent can replace the drawing of a section with CDRF_SKIPDEFAULT and still ask for the
    // call after it, as the two flags are tested separately.
    if (!(itemWant & CDRF_SKIPDEFAULT)) PaintItem(h, dc, s, i, r, pressed);
    if (itemWant & CDRF_NOTIFYPOSTPAINT) {
      cd.dwDrawStage = CDDS_ITEMPOSTPAINT;
      SendNotify(h, &cd.hdr, NM_CUSTOMDRAW);
    }
  }
  if (right < rc.right) {
    RECT rest{right, 0, rc.right, rc.bottom};
    FillRect(dc, &rest, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &rest, EDGE_RAISED, BF_RECT | BF_SOFT);
  }
  // With HDS_FULLDRAG the section itself follows the mouse, so no line is needed.
  if (s->Track >= 0 && !(StyleOf(h) & HDS_FULLDRAG)) {
    // where the divider will land
    RECT line{left[size_t(s->Track)] + s->TrackNow - 1, 0, left[size_t(s->Track)] + s->TrackNow + 1, rc.bottom};
    FillRect(dc, &line, GetSysColorBrush(COLOR_WINDOWTEXT));
  }
  if (want & CDRF_NOTIFYPOSTPAINT) {
    cd.dwDrawStage = CDDS_POSTPAINT;
    cd.rc = rc;
    SendNotify(h, &cd.hdr, NM_CUSTOMDRAW);
  }
  SelectObject(dc, oldFont);
}

// Fills only the fields named in the mask and leaves the others as the caller had them. The index
// must be valid; HeaderProc checks it before GetItem is called.
void ReadItem(THdState* s, int i, HDITEMA* it) {
  THdItem& item = s->Items[size_t(i)];
  if (it->mask & HDI_WIDTH) it->cxy = item.Width;
  if ((it->mask & HDI_TEXT) && it->pszText && it->cchTextMax > 0)
    CopyOut(item.Text, WPARAM(it->cchTextMax), LPARAM(it->pszText));
  if (it->mask & HDI_FORMAT) it->fmt = item.Fmt;
  if (it->mask & HDI_LPARAM) it->lParam = item.Param;
  if (it->mask & HDI_IMAGE) it->iImage = item.Image;
  if (it->mask & HDI_ORDER) it->iOrder = PositionOf(s, i);
  if (it->mask & HDI_BITMAP) it->hbm = nullptr;
}

// ---- message handlers ----

// Over a divider (or while dragging one) the cursor is the sizing arrow.
bool OnSetCursor(HWND h, THdState* s) {
  POINT p;
  GetCursorPos(&p);
  ScreenToClient(h, &p);
  HDHITTESTINFO hi = HitTest(h, s, p);
  // A running drag keeps the sizing arrow wherever the mouse goes. False lets HeaderProc pass the
  // message on to default processing.
  if (s->Track < 0 && !(hi.flags & (HHT_ONDIVIDER | HHT_ONDIVOPEN))) return false;
  SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(uintptr_t(IDC_SIZEWE))));
  return true;
}

void OnLeftDown(HWND h, THdState* s, UINT msg, LPARAM l) {
  POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
  HDHITTESTINFO hi = HitTest(h, s, p);
  if (hi.flags & (HHT_ONDIVIDER | HHT_ONDIVOPEN)) {
    if (msg == WM_LBUTTONDBLCLK) {
      NotifyItem(h, HDN_DIVIDERDBLCLICKA, hi.iItem);
      return;
    }
    // A non-zero answer to HDN_BEGINTRACK refuses the drag, and nothing has been stored or
    // captured by then.
    HDITEMA it = TrackItem(s->Items[size_t(hi.iItem)].Width);
    if (NotifyItem(h, HDN_BEGINTRACKA, hi.iItem, &it)) return;
    if (hi.iItem >= int(s->Items.size())) return;
    s->Track = hi.iItem;
    s->TrackFrom = p.x;
    // The width is read again here because the parent may have changed it while answering
    // HDN_BEGINTRACK.
    s->TrackWidth = s->TrackNow = s->Items[size_t(hi.iItem)].Width;
    SetCapture(h);
    return;
  }
  if (hi.flags & HHT_ONHEADER) {
    // The second press of a double click also goes on to press the section, so its release reports
    // a click as well.
    if (msg == WM_LBUTTONDBLCLK) NotifyItem(h, HDN_ITEMDBLCLICKA, hi.iItem);
    // Without HDS_BUTTONS nothing is pressed, and so OnLeftUp never sends HDN_ITEMCLICK.
    if (StyleOf(h) & HDS_BUTTONS) {
      s->Pressed = hi.iItem;
      s->PressedIn = true;
      SetCapture(h);
      RECT r = ItemRect(h, s, hi.iItem);
      InvalidateRect(h, &r, TRUE);
    }
  }
}

void OnMouseMove(HWND h, THdState* s, LPARAM l) {
  POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
  if (s->Track >= 0) {
    // Measured from the start of the drag, so grabbing the divider slightly off its edge causes no
    // jump: width 80 grabbed at x = 98 and moved to 118 becomes 100. Dragging past the left edge
    // stops at 0.
    int width = std::max(0, s->TrackWidth + p.x - s->TrackFrom);
    if (width == s->TrackNow) return;
    HDITEMA it = TrackItem(width);
    // a non-zero answer to the track step ends the drag where it stands
    if (NotifyItem(h, HDN_TRACKA, s->Track, &it)) {
      // TrackNow has not taken the new width yet, so the drag ends at the last step the parent let
      // pass.
      EndTrack(h, s, true);
      return;
    }
    // The parent may have ended the drag or deleted sections while handling the step.
    if (s->Track < 0 || s->Track >= int(s->Items.size())) return;
    s->TrackNow = width;
    if (StyleOf(h) & HDS_FULLDRAG) SetWidth(h, s, s->Track, width);
    else InvalidateRect(h, nullptr, TRUE);
    return;
  }
  if (s->Pressed >= 0) {
    RECT r = ItemRect(h, s, s->Pressed);
    bool in = PtInRect(&r, p);
    // Redraws only when the mouse crosses the section's border. Leaving it shows the button
    // released, and coming back presses it again.
    if (in != s->PressedIn) {
      s->PressedIn = in;
      InvalidateRect(h, &r, TRUE);
    }
    return;
  }
  if (StyleOf(h) & HDS_HOTTRACK) {
    HDHITTESTINFO hi = HitTest(h, s, p);
    int hot = (hi.flags & HHT_ONHEADER) ? hi.iItem : -1;
    if (hot != s->Hot) {
      s->Hot = hot;
      InvalidateRect(h, nullptr, TRUE);
    }
  }
}

void OnLeftUp(HWND h, THdState* s) {
  if (s->Track >= 0) {
    EndTrack(h, s, true);
    return;
  }
  if (s->Pressed < 0) return;
  int i = s->Pressed;
  bool in = s->PressedIn;
  // The press is cleared before the capture is released and the click sent, so neither a
  // WM_CAPTURECHANGED nor the parent's click handler meets a half-finished press.
  s->Pressed = -1;
  s->PressedIn = false;
  if (GetCapture() == h) ReleaseCapture();
  InvalidateRect(h, nullptr, TRUE);
  if (in) NotifyItem(h, HDN_ITEMCLICKA, i);
}

// Capture taken away mid-drag: the drag ends where it stood, a press ends without a click.
void OnCaptureChanged(HWND h, THdState* s, HWND to) {
  if (to == h) return;
  if (s->Track >= 0) EndTrack(h, s, true);
  if (s->Pressed >= 0) {
    s->Pressed = -1;
    InvalidateRect(h, nullptr, TRUE);
  }
}

void OnMouseLeave(HWND h, THdState* s) {
  if (s->Hot < 0) return;
  s->Hot = -1;
  InvalidateRect(h, nullptr, TRUE);
}

LRESULT InsertItem(HWND h, THdState* s, int where, const HDITEMA* it) {
  if (!it) return -1;
  int n = int(s->Items.size());
  // An index past the end appends and a negative one inserts at the front; the index really used
  // is returned.
  int at = std::clamp(where, 0, n);
  THdItem item;
  s->Items.insert(s->Items.begin() + at, item);
  // Items from `at` on have moved up by one. Inserting at 1 turns the order {0, 1, 2} into {0, 2,
  // 3}, and the new 1 then goes in front of the 2.
  for (int& o : s->Order)
    if (o >= at) ++o;
  int pos = (it->mask & HDI_ORDER) && it->iOrder >= 0 ? std::min(it->iOrder, n) : n;
  if (!(it->mask & HDI_ORDER)) {
    // a section inserted without an order goes where its index puts it among the others
    pos = 0;
    while (pos < n && s->Order[size_t(pos)] < at) ++pos;
  }
  s->Order.insert(s->Order.begin() + pos, at);
  HDITEMA rest = *it;
  // The place in Order is settled above, so ChangeItem must not move the item again. It is called
  // without asking, so an insertion sends no change notifications.
  rest.mask &= ~HDI_ORDER;
  ChangeItem(h, s, at, rest, false);
  if (s->Pressed >= at) ++s->Pressed;
  return at;
}

LRESULT DeleteItem(HWND h, THdState* s, int i) {
  if (i < 0 || i >= int(s->Items.size())) return FALSE;
  // Done while the section still exists, because EndTrack reports it to the parent and restores
  // its width.
  if (s->Track == i) EndTrack(h, s, false);
  if (s->Pressed == i) s->Pressed = -1;
  s->Items.erase(s->Items.begin() + i);
  s->Order.erase(std::find(s->Order.begin(), s->Order.end(), i));
  for (int& o : s->Order)
    if (o > i) --o;
  for (int* k : {&s->Pressed, &s->Track, &s->Hot})
    if (*k > i) --*k;
  InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

// Moves no window itself: it describes where the header belongs and takes that strip off the top
// of the parent's rectangle. From a top of 0 and a height of 22, the rest starts at 22.
LRESULT Layout(HWND h, THdState* s, HDLAYOUT* lay) {
  if (!lay || !lay->prc || !lay->pwpos) return FALSE;
  int hh = Height(h, s);
  *lay->pwpos = WINDOWPOS{};
  lay->pwpos->hwnd = h;
  lay->pwpos->x = lay->prc->left;
  lay->pwpos->y = lay->prc->top;
  lay->pwpos->cx = lay->prc->right - lay->prc->left;
  lay->pwpos->cy = hh;
  lay->pwpos->flags = SWP_NOZORDER | SWP_NOACTIVATE;
  lay->prc->top += hh;
  return TRUE;
}

// Hands back the previous list and destroys neither, so both stay the caller's to free.
LRESULT SetImageList(HWND h, THdState* s, LPARAM l) {
  HIMAGELIST old = s->Images;
  s->Images = reinterpret_cast<HIMAGELIST>(l);
  InvalidateRect(h, nullptr, TRUE);
  return LRESULT(old);
}

LRESULT SetOrderArray(HWND h, THdState* s, int count, const int* in) {
  int n = int(s->Items.size());
  if (!in || count != n) return FALSE;
  std::vector<int> order(in, in + n), check = order;
  // Sorted, a valid order reads 0, 1, 2 and so on, so duplicates and out-of-range indices show up:
  // {0, 0, 2} fails at place 1. The current order stays untouched on failure.
  std::sort(check.begin(), check.end());
  for (int k = 0; k < n; ++k)
    if (check[size_t(k)] != k) return FALSE;  // not a permutation of the items
  s->Order = order;
  InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

LRESULT GetItem(THdState* s, int i, HDITEMA* it) {
  if (!it) return FALSE;
  ReadItem(s, i, it);
  return TRUE;
}

LRESULT HitTestInfo(HWND h, THdState* s, HDHITTESTINFO* hi) {
  if (!hi) return -1;
  *hi = HitTest(h, s, hi->pt);
  return hi->iItem;
}

LRESULT GetItemRect(HWND h, THdState* s, int i, RECT* out) {
  if (!out) return FALSE;
  *out = ItemRect(h, s, i);
  return TRUE;
}

// The display order of all count sections; count must be the number of sections.
LRESULT GetOrderArray(THdState* s, int count, int* out) {
  if (!out || count != int(s->Items.size())) return FALSE;
  std::copy(s->Order.begin(), s->Order.end(), out);
  return TRUE;
}

}  // namespace

LRESULT HeaderProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  LRESULT answer;
  THdState* s = g_headerState.Enter(h, msg, w, l, &answer);
  if (!s) return answer;
  int n = int(s->Items.size());
  // The signed cast turns a wParam of -1 into a negative number, which fails the test like an
  // index past the end.
  bool index = int(w) >= 0 && int(w) < n;  // wParam names a section
  switch (msg) {
    // Reports the background as erased, since Paint fills the whole row itself.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintWith(h, w, [&](HDC dc) { Paint(h, dc, s); }); return 0;
    case WM_PRINTCLIENT: Paint(h, reinterpret_cast<HDC>(w), s); return 0;
    case WM_SETCURSOR: if (OnSetCursor(h, s)) return TRUE; break;
    case WM_LBUTTONDOWN: OnLeftDown(h, s, msg, l); return 0;
    case WM_LBUTTONDBLCLK: OnLeftDown(h, s, msg, l); return 0;
    case WM_MOUSEMOVE: OnMouseMove(h, s, l); return 0;
    case WM_LBUTTONUP: OnLeftUp(h, s); return 0;
    case WM_CAPTURECHANGED: OnCaptureChanged(h, s, reinterpret_cast<HWND>(l)); return 0;
    case WM_KEYDOWN: if (w == VK_ESCAPE && s->Track >= 0) EndTrack(h, s, false); return 0;  // Escape drops a drag
    case WM_MOUSELEAVE: OnMouseLeave(h, s); return 0;
    case HDM_GETITEMCOUNT: return n;
    case HDM_INSERTITEMA: return InsertItem(h, s, int(w), reinterpret_cast<const HDITEMA*>(l));
    case HDM_DELETEITEM: return DeleteItem(h, s, int(w));
    case HDM_GETITEMA: return index ? GetItem(s, int(w), reinterpret_cast<HDITEMA*>(l)) : FALSE;
    case HDM_SETITEMA: return index && l ? ChangeItem(h, s, int(w), *reinterpret_cast<const HDITEMA*>(l), true) : FALSE;
    case HDM_LAYOUT: return Layout(h, s, reinterpret_cast<HDLAYOUT*>(l));
    case HDM_HITTEST: return HitTestInfo(h, s, reinterpret_cast<HDHITTESTINFO*>(l));
    case HDM_GETITEMRECT: return index ? GetItemRect(h, s, int(w), reinterpret_cast<RECT*>(l)) : FALSE;
    case HDM_SETIMAGELIST: return SetImageList(h, s, l);
    case HDM_GETIMAGELIST: return LRESULT(s->Images);
    // A position out of range is returned unchanged.
    case HDM_ORDERTOINDEX: return index ? s->Order[w] : int(w);
    case HDM_GETORDERARRAY: return GetOrderArray(s, int(w), reinterpret_cast<int*>(l));
    case HDM_SETORDERARRAY: return SetOrderArray(h, s, int(w), reinterpret_cast<const int*>(l));
  }
  return DefWindowProcA(h, msg, w, l);
}

}  // namespace ctl
