// Window surfaces, invalid regions, device contexts and the paint messages.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "platform/gdi/surface_dc.h"
#include "platform/gdi/zeroed_pixels.h"
#include "platform/user/user_internal.h"

namespace user_detail {

namespace {
// Bookkeeping for a DC handed out by GetDCEx and its callers. It keeps window handles rather than
// pointers, so ReleaseDC can look the top-level window up again and simply skip it when it is
// gone.
struct TDCInfo {
  HWND Hwnd;
  HWND Top;
  // The bounding box of the visible region when the DC was made. ReleaseDC and ShowPixelsNow count
  // the whole box as drawn on, because single drawing calls are not recorded here.
  RECT Box;  // top-level coordinates
  bool Screen = false;
};
// An entry lives from the making of the DC until ReleaseDC. A handle that is not found here is
// refused by ReleaseDC with 0 and is not deleted.
std::unordered_map<HDC, TDCInfo> g_dcs;

// The screen DC draws on (and reads) one composed picture of the screen, made again only when
// something on the screen changed since it was last composed.
struct TScreenImage {
  // fresh pages (screen-sized ones on 2 MB pages): a new picture is composed whole before anyone
  // reads it, so clearing it first would only touch every page twice
  gdi::ZeroedPixels Memory;
  // Points into Memory, so it has to be set again whenever Memory is swapped.
  uint32_t* Pixels = nullptr;
  // Counted in pixels, not bytes; the allocation is four times this.
  size_t Count = 0;
  RECT Rect{0, 0, 0, 0};
  RECT Stale{0, 0, 0, 0};  // screen coordinates still to compose
  // These DCs draw straight into Pixels and must be retargeted when the picture gets new memory.
  std::vector<HDC> OpenDCs;
} g_screen;

RECT ScreenArea() {
  if (TDisplayBackend* b = GetDisplayBackend()) return b->ScreenRect();
  return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// Windows whose surfaces changed since they were last shown are composed from what they hold now.
void AddPendingWindows() {
  // An open DC counts as a change even while Dirty is empty, since drawing through it reaches
  // Dirty only on ReleaseDC or ShowPixelsNow.
  for (TWnd* t : TopLevels())
    if ((t->Style & WS_VISIBLE) && (!IsRectEmpty(&t->Dirty) || !t->OpenDCs.empty())) ScreenChanged(&t->Rect);
}

// Brings the shared picture up to date and then opens a DC on it. Later screen DCs use the same
// pixels, so only the stale part is composed again.
HDC OpenScreenDC() {
  RECT s = ScreenArea();
  // At least one pixel each way, so an empty screen rectangle still gives a valid buffer.
  int w = std::max<LONG>(s.right - s.left, 1), h = std::max<LONG>(s.bottom - s.top, 1);
  bool resized = !EqualRect(&s, &g_screen.Rect) || g_screen.Count != size_t(w) * size_t(h);
  if (resized) {
    gdi::ZeroedPixels fresh;
    if (!fresh.Allocate(size_t(w) * size_t(h) * 4)) return nullptr;  // the old picture stays
    g_screen.Memory.Swap(fresh);
    g_screen.Count = size_t(w) * size_t(h);
    g_screen.Pixels = reinterpret_cast<uint32_t*>(g_screen.Memory.data());
    g_screen.Rect = s;
    // After the swap the old picture sits in fresh, which ends with this block, so the open DCs
    // must leave it before then.
    for (HDC dc : g_screen.OpenDCs) RetargetSurfaceDC(dc, g_screen.Pixels, w, h, w * 4);
  }
  // The new pages hold nothing yet, so the whole screen has to be composed whatever was stale
  // before.
  if (resized) g_screen.Stale = s;
  // Must come before the intersection below, because it widens Stale by the windows with pending
  // changes.
  AddPendingWindows();
  RECT area;
  // Stale may reach far beyond the screen (ScreenChanged with null marks a huge rectangle), so it
  // is cut to the picture first.
  if (IntersectRect(&area, &g_screen.Stale, &s)) ComposeScreen(g_screen.Pixels, s, area);
  g_screen.Stale = RECT{0, 0, 0, 0};
  HDC dc = CreateSurfaceDC(g_screen.Pixels, w, h, w * 4);
  if (!dc) return nullptr;
  // Lets callers use screen coordinates. With a screen starting at x = -1920 the origin is 1920,
  // so x = -1920 lands in column 0.
  SetSurfaceDCOrigin(dc, POINT{-s.left, -s.top});
  g_screen.OpenDCs.push_back(dc);
  g_dcs[dc] = TDCInfo{nullptr, nullptr, s, true};
  return dc;
}

// Rectangles are half open, so equal edges mean no area; inverted ones count as empty too.
bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
// An empty result is turned into all zeros, so callers do not meet inverted rectangles.
RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (Empty(r)) r = RECT{0, 0, 0, 0};
  return r;
}
// The bounding box of both. An empty side is ignored rather than merged: {0,0,0,0} with
// {50,50,60,60} gives {50,50,60,60}, not a box stretched to the origin.
RECT Union(const RECT& a, const RECT& b) {
  if (Empty(a)) return b;
  if (Empty(b)) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}
RECT ClientRectInTop(TWnd* w) {
  POINT o = ClientOriginInTop(w);
  return RECT{o.x, o.y, o.x + (w->Client.right - w->Client.left), o.y + (w->Client.bottom - w->Client.top)};
}
RECT WindowRectInTop(TWnd* w) {
  POINT o = WindowOriginInTop(w);
  return RECT{o.x, o.y, o.x + (w->Rect.right - w->Rect.left), o.y + (w->Rect.bottom - w->Rect.top)};
}
// A null region counts as empty, which matches how TWnd::Update is kept.
bool RgnEmpty(HRGN r) {
  if (!r) return true;
  RECT b;
  return GetRgnBox(r, &b) == NULLREGION;
}

void SubtractRect(HRGN rgn, const RECT& r) {
  HRGN t = CreateRectRgnIndirect(&r);
  CombineRgn(rgn, rgn, t, RGN_DIFF);
  DeleteObject(t);
}
void ClipToRect(HRGN rgn, const RECT& r) {
  HRGN t = CreateRectRgnIndirect(&r);
  CombineRgn(rgn, rgn, t, RGN_AND);
  DeleteObject(t);
}
// The window region is in window coordinates and stays the window's own, so a copy is shifted to
// top-level coordinates and used for the cut. A window without one is not limited.
void IntersectWindowRgn(HRGN rgn, TWnd* w) {
  if (!w->WindowRgn) return;
  POINT o = WindowOriginInTop(w);
  HRGN t = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(t, w->WindowRgn, nullptr, RGN_COPY);
  OffsetRgn(t, o.x, o.y);
  CombineRgn(rgn, rgn, t, RGN_AND);
  DeleteObject(t);
}

// Takes away what window c covers: its rectangle, cut to its window region when it has one (the
// corners a skinned MDI child leaves out are its parent's to paint).
void SubtractWindowArea(HRGN rgn, TWnd* c) {
  const RECT r = WindowRectInTop(c);
  if (!c->WindowRgn) {
    SubtractRect(rgn, r);
    return;
  }
  HRGN t = CreateRectRgnIndirect(&r);
  IntersectWindowRgn(t, c);
  CombineRgn(rgn, rgn, t, RGN_DIFF);
  DeleteObject(t);
}

// The part of a window (client or whole) its DC may touch, in top-level coordinates.
HRGN VisibleRegion(TWnd* w, bool windowArea, bool clipChildren, bool clipSiblings) {
  RECT start = windowArea ? WindowRectInTop(w) : ClientRectInTop(w);
  HRGN rgn = CreateRectRgnIndirect(&start);
  IntersectWindowRgn(rgn, w);
  // Climbs to the top-level window. At each step the region is cut to the parent's client area and
  // shape, then to what the siblings in front leave free.
  for (TWnd* x = w; x->Parent; x = x->Parent) {
    ClipToRect(rgn, ClientRectInTop(x->Parent));
    IntersectWindowRgn(rgn, x->Parent);
    // The caller's clipSiblings applies to w itself; for an ancestor its own style decides.
    if ((x->Style & WS_CLIPSIBLINGS) || (x == w && clipSiblings)) {
      for (TWnd* s : x->Parent->Children) {
        // Children are listed front to back, so those after x lie behind it and take nothing away.
        if (s == x) break;
        if (!s->Dead && (s->Style & WS_VISIBLE)) SubtractWindowArea(rgn, s);
      }
    }
  }
  TWnd* top = TopLevelOf(w);
  // Keeps drawing inside the pixel buffer even where the window rectangle and the surface differ
  // in size.
  ClipToRect(rgn, RECT{0, 0, top->SurfW, top->SurfH});
  if (clipChildren)
    for (TWnd* c : w->Children)
      if (!c->Dead && (c->Style & WS_VISIBLE)) SubtractWindowArea(rgn, c);
  // The caller owns the region and must delete it.
  return rgn;
}

// Where a DC of a window that has never been shown draws: nowhere (its visible region is empty), so
// one pixel serves every such window instead of a surface of its full size.
uint32_t g_unshownSurfacePixel = 0;

// Common maker of window DCs. The extra region is in top-level coordinates, stays the caller's,
// and is cut out when exclude is set or intersected otherwise.
HDC MakeDC(TWnd* w, bool windowArea, bool clipChildren, bool clipSiblings, HRGN extraTopCoords, bool exclude) {
  TWnd* top = TopLevelOf(w);
  // Forms made hidden at start-up measure text and lay out through DCs long before they are shown;
  // their surfaces wait until they are (EnsureSurface retargets this DC should that happen first).
  const bool unshown = top->Pixels.empty() && !(top->Style & WS_VISIBLE);
  // Has to run before the pixel pointer is taken, as it may replace the buffer.
  if (!unshown) EnsureSurface(top);
  HDC dc = unshown ? CreateSurfaceDC(&g_unshownSurfacePixel, 1, 1, 4)
                   : CreateSurfaceDC(top->Pixels.data(), top->SurfW, top->SurfH, top->SurfW * 4);
  if (!dc) return nullptr;
  // Puts (0,0) of the DC on the corner of the client area or of the whole window within the shared
  // surface.
  SetSurfaceDCOrigin(dc, windowArea ? WindowOriginInTop(w) : ClientOriginInTop(w));
  HRGN vis = VisibleRegion(w, windowArea, clipChildren, clipSiblings);
  if (extraTopCoords) CombineRgn(vis, vis, extraTopCoords, exclude ? RGN_DIFF : RGN_AND);
  // With an empty region the DC can still be used for measuring, but nothing it draws lands on the
  // surface.
  if (!IsVisibleChain(w)) SetRectRgn(vis, 0, 0, 0, 0);
  SetSurfaceDCVisRgn(dc, vis);
  RECT box{0, 0, 0, 0};
  GetRgnBox(vis, &box);
  DeleteObject(vis);
  // From here EnsureSurface can find the DC and move it to a new buffer when the window is
  // resized.
  top->OpenDCs.push_back(dc);
  g_dcs[dc] = TDCInfo{w->Handle, top->Handle, box};
  return dc;
}

// Three independent reasons to paint: a damaged client area, a requested internal paint, or a
// damaged frame.
bool NeedsPaint(TWnd* w) { return (w->Update && !RgnEmpty(w->Update)) || w->InternalPaint || w->NcPaint; }

// Adds damage, cut to the client area; a null region means the whole client area. The caller keeps
// clientRgn.
void AddUpdate(TWnd* w, HRGN clientRgn) {
  RECT c{0, 0, w->Client.right - w->Client.left, w->Client.bottom - w->Client.top};
  HRGN add = CreateRectRgnIndirect(&c);
  if (clientRgn) CombineRgn(add, add, clientRgn, RGN_AND);
  if (!w->Update) {
    w->Update = add;
  } else {
    CombineRgn(w->Update, w->Update, add, RGN_OR);
    DeleteObject(add);
  }
  // An empty region is dropped, so a non-null Update left here stands for real damage. This
  // happens, for example, when the area lies wholly outside the client.
  if (RgnEmpty(w->Update)) {
    DeleteObject(w->Update);
    w->Update = nullptr;
  }
}

// The counterpart of AddUpdate: a null region clears all damage, and an update region that becomes
// empty is deleted.
void RemoveUpdate(TWnd* w, HRGN clientRgn) {
  if (!w->Update) return;
  if (!clientRgn) {
    DeleteObject(w->Update);
    w->Update = nullptr;
    return;
  }
  CombineRgn(w->Update, w->Update, clientRgn, RGN_DIFF);
  if (RgnEmpty(w->Update)) {
    DeleteObject(w->Update);
    w->Update = nullptr;
  }
}

// Region in w's client coordinates -> the same area in child c's client coordinates.
HRGN ToChild(TWnd* c, HRGN parentClientRgn) {
  // The caller deletes the result. With the child's Rect.left at 10 and its Client.left at 2, x =
  // 30 in the parent becomes 18 in the child.
  HRGN r = CreateRectRgn(0, 0, 0, 0);
  if (parentClientRgn) {
    CombineRgn(r, parentClientRgn, nullptr, RGN_COPY);
  } else {
    // A null region means the parent's whole client area, so it is spelled out before being
    // shifted.
    RECT all = c->Parent->Client;
    all = RECT{0, 0, all.right - all.left, all.bottom - all.top};
    SetRectRgn(r, all.left, all.top, all.right, all.bottom);
  }
  OffsetRgn(r, -(c->Rect.left + c->Client.left), -(c->Rect.top + c->Client.top));
  return r;
}

// A window whose client area fills it has no frame to touch. Otherwise the whole window is tested
// in client coordinates, where a frame 4 wide on the left starts at x = -4.
bool TouchesFrame(TWnd* c, HRGN childClientRgn) {
  if (c->Client.left == 0 && c->Client.top == 0 && c->Client.right == c->Rect.right - c->Rect.left &&
      c->Client.bottom == c->Rect.bottom - c->Rect.top)
    return false;
  RECT wr{-c->Client.left, -c->Client.top, c->Rect.right - c->Rect.left - c->Client.left,
          c->Rect.bottom - c->Rect.top - c->Client.top};
  return RectInRegion(childClientRgn, &wr) != 0;
}

// Adds or removes damage for a window and its descendants. childMode 1 takes the children in, 0
// leaves them out, and -1 takes them in unless the window has WS_CLIPCHILDREN. clientRgn is in w's
// client coordinates, null meaning all of it.
void InvalidateTree(TWnd* w, HRGN clientRgn, bool erase, bool frame, int childMode, bool validate,
                    UINT flags) {
  // Hidden windows collect no damage, as SetWindowPos invalidates a window when it is shown.
  // Validation still goes through.
  if (!validate && !(w->Style & WS_VISIBLE)) return;
  if (!validate && FedByPicture(w)) return;  // the picture is the window's look; nothing paints over it
  if (validate) {
    RemoveUpdate(w, clientRgn);
    // Removing damage leaves the frame, erase and internal paint requests standing unless the
    // matching RDW_NO flag is given.
    if (flags & RDW_NOFRAME) w->NcPaint = false;
    if (flags & RDW_NOERASE) w->EraseBk = false;
    if (flags & RDW_NOINTERNALPAINT) w->InternalPaint = false;
  } else {
    AddUpdate(w, clientRgn);
    if (erase) w->EraseBk = true;
    if (frame) w->NcPaint = true;
    if (flags & RDW_INTERNALPAINT) w->InternalPaint = true;
  }
  bool recurse = childMode == 1 || (childMode == -1 && !(w->Style & WS_CLIPCHILDREN));
  if (!recurse) return;
  for (TWnd* c : w->Children) {
    if (c->Dead || (!validate && !(c->Style & WS_VISIBLE))) continue;
    HRGN cr = ToChild(c, clientRgn);
    RECT wr{-c->Client.left, -c->Client.top, c->Rect.right - c->Rect.left - c->Client.left,
            c->Rect.bottom - c->Rect.top - c->Client.top};
    // Tests the child's whole window, frame included, so that damage lying only on its frame still
    // reaches it.
    if (RectInRegion(cr, &wr)) {
      bool childFrame = !validate && TouchesFrame(c, cr);
      // RDW_INTERNALPAINT is taken out, so it applies to the window it was asked for and not to
      // its children.
      InvalidateTree(c, cr, erase, childFrame, childMode == 1 ? 1 : -1, validate, flags & ~UINT(RDW_INTERNALPAINT));
    }
    DeleteObject(cr);
  }
  if (TThreadQueue* q = QueueOf(w->ThreadId, false)) Wake(q);
}

// Searches a window before its children, so parents paint first. Once the filter window is met,
// its whole subtree matches; a null filter matches from the start. A hidden window hides its
// subtree from the search.
TWnd* FindPaintIn(TWnd* w, HWND filter, bool inFilter) {
  if (w->Dead || !(w->Style & WS_VISIBLE)) return nullptr;
  bool match = inFilter || !filter || w->Handle == filter;
  if (match && NeedsPaint(w)) return w;
  for (TWnd* c : w->Children)
    if (TWnd* f = FindPaintIn(c, filter, match)) return f;
  return nullptr;
}

// Sends WM_PAINT directly, unless only the frame is damaged.
void SendPaintNow(TWnd* w) {
  HWND h = w->Handle;
  if (PaintFrameOnly(w)) return;
  w->InternalPaint = false;
  // Cleared so that ForgetPaint can tell afterwards whether the handler called BeginPaint.
  w->InPaint = false;
  CallProc(w, WM_PAINT, 0, 0);
  // The handler may have destroyed the window, so it is looked up again by its handle.
  if ((w = FromHandle(h)) != nullptr) ForgetPaint(w);
}

void UpdateTree(HWND h, bool children) {
  TWnd* w = FromHandle(h);
  if (!w || !(w->Style & WS_VISIBLE)) return;
  if (NeedsPaint(w)) SendPaintNow(w);
  if (!children) return;
  if (!(w = FromHandle(h))) return;
  // Handles are collected first because a paint handler may destroy windows or change the child
  // list; a handle that has died is skipped by the lookup in UpdateTree.
  std::vector<HWND> kids;
  for (TWnd* c : w->Children) kids.push_back(c->Handle);
  for (HWND k : kids) UpdateTree(k, true);
}

void EraseNow(HWND h, bool children) {
  TWnd* w = FromHandle(h);
  if (!w || !(w->Style & WS_VISIBLE)) return;
  if (w->NcPaint) {
    // Cleared before the message, so a new frame request made by the handler is not lost.
    w->NcPaint = false;
    Send(h, WM_NCPAINT, 1, 0);
  }
  // Update is only copied for the DC's clip and stays in place, so WM_PAINT still follows this
  // early erase.
  if ((w = FromHandle(h)) && w->EraseBk && w->Update) {
    w->EraseBk = false;
    HRGN r = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(r, w->Update, nullptr, RGN_COPY);
    POINT o = ClientOriginInTop(w);
    OffsetRgn(r, o.x, o.y);
    HDC dc = MakeDC(w, false, (w->Style & WS_CLIPCHILDREN) != 0, (w->Style & WS_CLIPSIBLINGS) != 0, r, false);
    DeleteObject(r);
    Send(h, WM_ERASEBKGND, WPARAM(dc), 0);
    ReleaseDC(h, dc);
  }
  if (!children || !(w = FromHandle(h))) return;
  std::vector<HWND> kids;
  for (TWnd* c : w->Children) kids.push_back(c->Handle);
  for (HWND k : kids) EraseNow(k, true);
}
}  // namespace

void EnsureSurface(TWnd* top) {
  // Child windows have no surface of their own; they draw into that of their top-level window.
  if (top->Parent) return;
  int w = std::max<LONG>(top->Rect.right - top->Rect.left, 1);
  int h = std::max<LONG>(top->Rect.bottom - top->Rect.top, 1);
  if (w == top->SurfW && h == top->SurfH && !top->Pixels.empty()) return;
  // The old rows are copied one by one because their width changes. Going from 100x50 to 120x40
  // copies 40 rows of 100 pixels, and the rest keeps the fill value.
  std::vector<uint32_t, gdi::PixelPageAllocator<uint32_t>> px(size_t(w) * size_t(h), 0xFFF0F0F0u);
  // keep what was painted where it still fits, so a resize does not flash
  for (int y = 0; y < std::min(h, top->SurfH); ++y)
    memcpy(&px[size_t(y) * size_t(w)], &top->Pixels[size_t(y) * size_t(top->SurfW)],
           size_t(std::min(w, top->SurfW)) * 4);
  top->Pixels.swap(px);
  top->SurfW = w;
  top->SurfH = h;
  // The old buffer is now in px and is freed on return, so open DCs must be moved to the new one
  // here.
  for (HDC dc : top->OpenDCs) RetargetSurfaceDC(dc, top->Pixels.data(), w, h, w * 4);
  top->Dirty = RECT{0, 0, w, h};
}

// Takes top-level coordinates and cuts them to the surface, so the backend is not asked to show
// pixels outside the buffer.
void AddDirty(TWnd* top, const RECT& r) {
  top->Dirty = Union(top->Dirty, Intersect(r, RECT{0, 0, top->SurfW, top->SurfH}));
}

// Hands the changed part of each surface to the display and clears it. Hidden windows, or a run
// without a backend, still have their dirty area cleared.
void PresentDirty() {
  TDisplayBackend* b = GetDisplayBackend();
  for (TWnd* t : TopLevels()) {
    if (Empty(t->Dirty)) continue;
    if (b && (t->Style & WS_VISIBLE)) {
      bool layered = false;
      const uint32_t* px = ShownPixels(t, t->Dirty, &layered);
      b->Present(t->Handle, px, t->SurfW, t->SurfH, t->Dirty);
    }
    RECT onScreen = t->Dirty;
    // Dirty is relative to the window. For a window at (100,200), {0,0,10,10} becomes
    // {100,200,110,210} on the screen.
    OffsetRect(&onScreen, t->Rect.left, t->Rect.top);
    ScreenChanged(&onScreen);
    t->Dirty = RECT{0, 0, 0, 0};
  }
}

void ShowPixelsNow() {
  TDisplayBackend* b = GetDisplayBackend();
  if (!b || !IsDisplayThread()) return;
  // what DCs still held by the program drew counts too: an animation keeps its DC for all steps
  for (TWnd* t : TopLevels())
    for (HDC dc : t->OpenDCs) {
      auto it = g_dcs.find(dc);
      if (it != g_dcs.end()) AddDirty(t, it->second.Box);
    }
  // Paint handlers have only filled the surfaces; this passes the pixels on, and the flush follows
  // once every window has been presented.
  PresentDirty();
  b->Flush();
}

void ScreenChanged(const RECT* area) {
  // Null means everything. The limits are half the LONG range, so the width, 0x7FFFFFFE, still
  // fits without overflow.
  RECT all{-0x3FFFFFFF, -0x3FFFFFFF, 0x3FFFFFFF, 0x3FFFFFFF};
  g_screen.Stale = Union(g_screen.Stale, area ? *area : all);
}

void InvalidateWhole(TWnd* w, bool erase) {
  RedrawWindow(w->Handle, nullptr, nullptr,
               RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | (erase ? RDW_ERASE : 0));
}

void ParentAreaChanged(TWnd* w, const RECT& oldRect) {
  TWnd* p = w->Parent;
  if (!p) return;
  // Both rectangles are in the parent's client coordinates. Their bounding box covers the place
  // left and the place taken, and the siblings within it are invalidated too.
  RECT area = Union(oldRect, w->Rect);
  HRGN r = CreateRectRgnIndirect(&area);
  InvalidateTree(p, r, true, false, 1, false, 0);
  DeleteObject(r);
}

// Finds the next window of the given thread that needs painting, in top-level order, or null when
// there is none.
TWnd* FindPaintWindow(DWORD threadId, HWND filter) {
  for (TWnd* t : TopLevels()) {
    if (t->ThreadId != threadId) continue;
    bool inFilter = false;
    if (filter && filter != t->Handle && !IsChild(t->Handle, filter) && !IsChild(filter, t->Handle)) continue;
    if (TWnd* f = FindPaintIn(t, filter, inFilter)) return f;
  }
  return nullptr;
}

void RedrawFrameNow(TWnd* w) {
  w->NcPaint = false;
  if (!IsVisibleChain(w)) return;  // showing it again repaints everything
  Send(w->Handle, WM_NCPAINT, 1, 0);
}

// Returns true when the frame was the only damage and has been dealt with, so that the caller can
// leave out WM_PAINT.
bool PaintFrameOnly(TWnd* w) {
  if (!w->NcPaint || (w->Update && !RgnEmpty(w->Update)) || w->InternalPaint) return false;
  RedrawFrameNow(w);
  return true;
}

// After BeginPaint the old damage is already taken, and what is there now is new and must stay.
// Without BeginPaint the damage is thrown away, or the window would be asked to paint again
// without end.
void ForgetPaint(TWnd* w) {
  if (w->InPaint) {
    w->InPaint = false;
    return;
  }
  RemoveUpdate(w, nullptr);
  w->NcPaint = false;
  w->EraseBk = false;
}

}  // namespace user_detail

using namespace user_detail;

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  TWnd* w = FromHandle(hwnd);
  if (!w || !ps) return nullptr;
  w->InPaint = true;
  if (w->NcPaint) {
    w->NcPaint = false;
    Send(hwnd, WM_NCPAINT, 1, 0);
    if (!(w = FromHandle(hwnd))) return nullptr;
  }
  // The damage is taken off the window before the erase and the painting, so whatever is
  // invalidated meanwhile starts a new region and leads to another WM_PAINT.
  HRGN upd = w->Update;
  w->Update = nullptr;
  w->InternalPaint = false;
  *ps = PAINTSTRUCT{};
  HRGN clip = CreateRectRgn(0, 0, 0, 0);
  // Without damage the clip stays empty and rcPaint stays all zero, so the DC draws nothing.
  if (upd) {
    CombineRgn(clip, upd, nullptr, RGN_COPY);
    GetRgnBox(upd, &ps->rcPaint);
    DeleteObject(upd);
  }
  POINT o = ClientOriginInTop(w);
  OffsetRgn(clip, o.x, o.y);
  HDC dc = MakeDC(w, false, (w->Style & WS_CLIPCHILDREN) != 0, (w->Style & WS_CLIPSIBLINGS) != 0, clip, false);
  DeleteObject(clip);
  ps->hdc = dc;
  if (w->EraseBk) {
    w->EraseBk = false;
    // A handler that returns 0 has not erased, and fErase then tells the program to do it itself.
    ps->fErase = Send(hwnd, WM_ERASEBKGND, WPARAM(dc), 0) ? FALSE : TRUE;
  }
  return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (!ps || !ps->hdc) return FALSE;
  // Releasing the DC is what marks the painted box dirty for the next PresentDirty.
  ReleaseDC(hwnd, ps->hdc);
  return TRUE;
}

HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags) {
  // the screen: the program's own windows as they compose it (other programs cannot be read)
  if (!hwnd) return OpenScreenDC();
  TWnd* w = FromHandle(hwnd);
  if (!w) return nullptr;
  bool windowArea = (flags & DCX_WINDOW) != 0;
  HRGN extra = nullptr;
  if (clip && (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN)) && clip != reinterpret_cast<HRGN>(1)) {
    // regions handed to GetDCEx are in screen coordinates
    extra = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(extra, clip, nullptr, RGN_COPY);
    TWnd* top = TopLevelOf(w);
    // Screen to top-level coordinates: with the window at x = 300, a clip starting at 320 starts
    // at 20. The shift is done on a copy, so the caller's region is unchanged.
    OffsetRgn(extra, -top->Rect.left, -top->Rect.top);
  }
  HDC dc = MakeDC(w, windowArea, (flags & DCX_CLIPCHILDREN) != 0, (flags & DCX_CLIPSIBLINGS) != 0, extra,
                  (flags & DCX_EXCLUDERGN) != 0);
  if (extra) DeleteObject(extra);
  return dc;
}

HDC GetDC(HWND hwnd) {
  if (!hwnd) return GetDCEx(nullptr, nullptr, 0);
  TWnd* w = FromHandle(hwnd);
  if (!w) return nullptr;
  return GetDCEx(hwnd, nullptr,
                 ((w->Style & WS_CLIPCHILDREN) ? DCX_CLIPCHILDREN : 0) | ((w->Style & WS_CLIPSIBLINGS) ? DCX_CLIPSIBLINGS : 0));
}

HDC GetWindowDC(HWND hwnd) {
  TWnd* w = FromHandle(hwnd);
  if (!w) return hwnd ? nullptr : GetDCEx(nullptr, nullptr, 0);
  // A window DC leaves the children out whatever the style says, unlike GetDC, which follows
  // WS_CLIPCHILDREN.
  return GetDCEx(hwnd, nullptr, DCX_WINDOW | DCX_CLIPCHILDREN | ((w->Style & WS_CLIPSIBLINGS) ? DCX_CLIPSIBLINGS : 0));
}

// The window argument is not used; the DC's own entry tells where it belongs.
int ReleaseDC(HWND, HDC dc) {
  auto it = g_dcs.find(dc);
  if (it == g_dcs.end()) return 0;
  // Copied because erasing the entry ends the life of what the iterator points to.
  TDCInfo info = it->second;
  g_dcs.erase(it);
  if (info.Screen) {
    auto& v = g_screen.OpenDCs;
    v.erase(std::remove(v.begin(), v.end(), dc), v.end());
    DeleteDC(dc);
    return 1;
  }
  if (TWnd* top = FromHandleAny(info.Top)) {
    auto& v = top->OpenDCs;
    v.erase(std::remove(v.begin(), v.end(), dc), v.end());
    // The drawing already lies in the surface; this only schedules it for showing.
    AddDirty(top, info.Box);
  }
  DeleteDC(dc);
  return 1;
}

HWND WindowFromDC(HDC dc) {
  auto it = g_dcs.find(dc);
  return it == g_dcs.end() ? nullptr : it->second.Hwnd;
}

// The common entry for invalidating, validating and immediate painting. A region takes precedence
// over a rectangle, and with neither the whole window is meant.
BOOL RedrawWindow(HWND hwnd, const RECT* r, HRGN rgn, UINT flags) {
  // Without a window the request goes to the calling thread's top-level windows.
  if (!hwnd) {
    for (TWnd* t : TopLevels())
      if (t->ThreadId == CurrentThread()) RedrawWindow(t->Handle, r, rgn, flags);
    return TRUE;
  }
  TWnd* w = FromHandle(hwnd);
  if (!w) return FALSE;
  HRGN area = nullptr;
  bool whole = false;
  if (rgn) {
    area = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(area, rgn, nullptr, RGN_COPY);
  } else if (r) {
    area = CreateRectRgnIndirect(r);
  } else {
    whole = true;
  }
  int childMode = (flags & RDW_ALLCHILDREN) ? 1 : (flags & RDW_NOCHILDREN) ? 0 : -1;
  if (flags & (RDW_INVALIDATE | RDW_INTERNALPAINT)) {
    bool frame = false;
    if (flags & RDW_FRAME) {
      frame = whole;
      if (!whole) {
        RECT b;
        GetRgnBox(area, &b);
        RECT c{0, 0, w->Client.right - w->Client.left, w->Client.bottom - w->Client.top};
        // With a partial area the frame is included only if the area leaves the client rectangle,
        // for example when its left edge is at -3.
        frame = b.left < c.left || b.top < c.top || b.right > c.right || b.bottom > c.bottom;
      }
    }
    InvalidateTree(w, (flags & RDW_INVALIDATE) ? area : nullptr, (flags & RDW_ERASE) != 0, frame, childMode, false,
                   (flags & RDW_INVALIDATE) ? flags : (flags & ~UINT(0)));
    if (!(flags & RDW_INVALIDATE) && area == nullptr && !whole) {
    }
  } else if (flags & RDW_VALIDATE) {
    InvalidateTree(w, area, false, false, childMode, true, flags);
  }
  if (area) DeleteObject(area);
  if (flags & RDW_UPDATENOW) {
    // Paint handlers run inside this call, so on return the window may have been repainted or even
    // destroyed.
    UpdateTree(hwnd, !(flags & RDW_NOCHILDREN));
    ShowPixelsNow();
  } else if (flags & RDW_ERASENOW) {
    EraseNow(hwnd, !(flags & RDW_NOCHILDREN));
  }
  return TRUE;
}

BOOL InvalidateRect(HWND hwnd, const RECT* r, BOOL erase) {
  return RedrawWindow(hwnd, r, nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}
BOOL InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
  return RedrawWindow(hwnd, nullptr, rgn, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}
BOOL ValidateRect(HWND hwnd, const RECT* r) {
  // Children keep their damage, and so do the erase and frame requests, since no RDW_NO flag for
  // them is passed.
  return RedrawWindow(hwnd, r, nullptr, RDW_VALIDATE | RDW_NOCHILDREN);
}
BOOL ValidateRgn(HWND hwnd, HRGN rgn) { return RedrawWindow(hwnd, nullptr, rgn, RDW_VALIDATE | RDW_NOCHILDREN); }

BOOL GetUpdateRect(HWND hwnd, RECT* r, BOOL erase) {
  TWnd* w = FromHandle(hwnd);
  if (!w) return FALSE;
  RECT b{0, 0, 0, 0};
  // Read before the erase below, because its handlers may change or remove the update region.
  if (w->Update) GetRgnBox(w->Update, &b);
  if (r) *r = b;
  if (erase && w->Update) EraseNow(hwnd, false);
  return !Empty(b);
}
int GetUpdateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
  TWnd* w = FromHandle(hwnd);
  if (!w || !rgn) return ERROR;
  if (!w->Update) {
    SetRectRgn(rgn, 0, 0, 0, 0);
    return NULLREGION;
  }
  int k = CombineRgn(rgn, w->Update, nullptr, RGN_COPY);
  if (erase) EraseNow(hwnd, false);
  return k;
}

BOOL UpdateWindow(HWND hwnd) {
  if (!FromHandle(hwnd)) return FALSE;
  UpdateTree(hwnd, true);
  ShowPixelsNow();
  return TRUE;
}

BOOL LockWindowUpdate(HWND) { return TRUE; }

int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, RECT* updateRect,
                   UINT flags) {
  TWnd* w = FromHandle(hwnd);
  if (!w) return ERROR;
  RECT c{0, 0, w->Client.right - w->Client.left, w->Client.bottom - w->Client.top};
  RECT area = scroll ? Intersect(*scroll, c) : c;
  if (clip) area = Intersect(area, *clip);
  // Children move along when asked for, or when no scroll rectangle limits the scroll to a part of
  // the window.
  if ((flags & SW_SCROLLCHILDREN) || !scroll) {
    std::vector<HWND> kids;
    for (TWnd* k : w->Children) kids.push_back(k->Handle);
    for (HWND k : kids) {
      TWnd* kw = FromHandle(k);
      if (!kw) continue;
      // Moved without a redraw, since the invalidation below takes in the children as well.
      SetWindowPos(k, nullptr, kw->Rect.left + dx, kw->Rect.top + dy, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
  }
  // the surface is shared with the parent chain, so the scrolled area is simply painted again
  if (updateRect) *updateRect = area;
  if (update) SetRectRgn(update, area.left, area.top, area.right, area.bottom);
  if (flags & SW_INVALIDATE || !(flags & ~UINT(SW_SCROLLCHILDREN)) || true)
    RedrawWindow(hwnd, &area, nullptr,
                 RDW_INVALIDATE | RDW_ALLCHILDREN | ((flags & SW_ERASE) ? RDW_ERASE : RDW_ERASE));
  return Empty(area) ? NULLREGION : SIMPLEREGION;
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip) {
  return ScrollWindowEx(hwnd, dx, dy, scroll, clip, nullptr, nullptr,
                        SW_INVALIDATE | SW_ERASE | (scroll ? 0 : SW_SCROLLCHILDREN)) != ERROR;
}

bool ReadWindowImage(HWND top, std::vector<uint32_t>* pixels, int* width, int* height) {
  TWnd* w = FromHandle(top);
  if (!w || !pixels) return false;
  w = TopLevelOf(w);
  EnsureSurface(w);
  pixels->resize(w->Pixels.size());
  // Clears the top byte of every pixel, so readers get plain colour values.
  for (size_t i = 0; i < w->Pixels.size(); ++i) (*pixels)[i] = w->Pixels[i] & 0x00FFFFFFu;
  if (width) *width = w->SurfW;
  if (height) *height = w->SurfH;
  return true;
}

// Gives out the surface itself rather than a copy. The pointer holds until EnsureSurface replaces
// the buffer, and a child window is refused.
bool GetWindowSurface(HWND top, const uint32_t** pixels, int* width, int* height) {
  TWnd* w = FromHandle(top);
  if (!w || w->Parent) return false;
  EnsureSurface(w);
  *pixels = w->Pixels.data();
  *width = w->SurfW;
  *height = w->SurfH;
  return true;
}

// Marks the pixels for showing again from the surface; no WM_PAINT results, as the window's update
// region is not touched.
void InjectExpose(HWND top, const RECT& r) {
  TWnd* w = FromHandle(top);
  if (!w || w->Parent) return;
  AddDirty(w, r);
}

void ShowDragOutline(const RECT& Screen) {
  if (GetDisplayBackend()) GetDisplayBackend()->DragOutline(&Screen);
}

// A null rectangle tells the backend to take the outline away.
void HideDragOutline() {
  if (GetDisplayBackend()) GetDisplayBackend()->DragOutline(nullptr);
}
