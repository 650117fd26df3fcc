// Invalidation and painting, redraw flags, window images, the non-client protocol.
#include <gtest/gtest.h>

#include <map>

#include "tests/platform_user/window_log.h"

namespace {

// One pixel of a top-level window's image, read in place (tests read many).
uint32_t Px(HWND top, int x, int y) {
  // Gives 0xDEADBEEF when there is no surface or the point lies outside it. Real pixels have their
  // top byte masked off, so this value can never equal a colour built by Rgb.
  const uint32_t* px = nullptr;
  int w = 0, h = 0;
  if (!GetWindowSurface(top, &px, &w, &h) || x < 0 || y < 0 || x >= w || y >= h) return 0xDEADBEEF;
  return px[size_t(y) * size_t(w) + size_t(x)] & 0x00FFFFFFu;
}
// Puts red in bits 16 to 23, as the window image does. A COLORREF from RGB has red in the low
// byte, so RGB(255, 0, 0) is 0x0000FF while Rgb(255, 0, 0) is 0xFF0000, and the two must not be
// mixed in a comparison.
constexpr uint32_t Rgb(int r, int g, int b) { return uint32_t(r << 16 | g << 8 | b); }

// Paints the client area with a colour chosen per window.
struct TPainter {
  // A window with no entry here is left to DefWindowProcA, since the handler then returns false.
  std::map<HWND, COLORREF> Colours;
  std::vector<RECT> PaintRects;
  // The handler keeps a pointer to this painter, so it must be replaced or cleared before a window
  // gets another message once the painter is gone. TearDown clears it before it destroys any
  // window.
  bool Install(TWindowLog& log) {
    log.Handler = [this](HWND h, UINT m, WPARAM, LPARAM, LRESULT* r) {
      if (m != WM_PAINT || !Colours.count(h)) return false;
      PAINTSTRUCT ps;
      // BeginPaint validates the update region, which stops WM_PAINT from coming again, and it
      // sends WM_ERASEBKGND if an erase is due. That is why the log shows the erase after the
      // paint.
      HDC dc = BeginPaint(h, &ps);
      PaintRects.push_back(ps.rcPaint);
      RECT c;
      GetClientRect(h, &c);
      HBRUSH b = CreateSolidBrush(Colours[h]);
      // The fill asks for the whole client area, but the DC from BeginPaint is clipped to the part
      // being updated.
      FillRect(dc, &c, b);
      DeleteObject(b);
      EndPaint(h, &ps);
      *r = 0;
      return true;
    };
    return true;
  }
};

TEST_F(WindowTest, InvalidationsCoalesceIntoOnePaintOfTheirUnion) {
  HWND h = Make(WS_POPUP | WS_VISIBLE, 0, 0, 200, 100);
  TPainter p;
  p.Colours[h] = RGB(255, 0, 0);
  p.Install(Log());
  // Drains the first paint of the new window, so that the rectangles and messages recorded below
  // come from the two invalidations alone.
  PumpMessagesUntilIdle();
  p.PaintRects.clear();
  Log().Clear();
  RECT a{10, 10, 20, 20}, b{50, 30, 60, 40};
  InvalidateRect(h, &a, FALSE);
  // Only this second call asks for an erase, yet one request is enough for the single combined
  // paint to erase.
  InvalidateRect(h, &b, TRUE);
  PumpMessagesUntilIdle();
  ASSERT_EQ(p.PaintRects.size(), 1u);
  // The paint rectangle is the bounding box of both: left and top 10, 10 come from a, right and
  // bottom 60, 40 from b.
  RECT want{10, 10, 60, 40};
  EXPECT_TRUE(EqualRect(&p.PaintRects[0], &want));
  EXPECT_EQ(Log().Only({WM_ERASEBKGND, WM_PAINT}), (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
  // validated: nothing more comes
  Log().Clear();
  PumpMessagesUntilIdle();
  EXPECT_EQ(Log().Count(WM_PAINT), 0);
  // Validating before the loop runs cancels the pending paint, so no WM_PAINT may be logged.
  InvalidateRect(h, nullptr, FALSE);
  ValidateRect(h, nullptr);
  PumpMessagesUntilIdle();
  EXPECT_EQ(Log().Count(WM_PAINT), 0);
}

// A hidden window gets its surface late (when shown or first painted); whatever happened to it
// while hidden, it shows at its size, painted whole.
TEST_F(WindowTest, WindowMadeHiddenShowsAtItsSizePaintedWhole) {
  struct TCase {
    const char* Name;
    bool DrawnWhileHidden;  // a DC was taken (and drawn into) before it was shown
    bool ResizedWhileHidden;
  } cases[] = {{"shown as made", false, false}, {"resized while hidden", false, true},
               {"drawn while hidden, then resized", true, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    HWND h = Make(WS_POPUP, 10, 10, 120, 80);
    TPainter p;
    p.Colours[h] = RGB(0, 0, 255);
    p.Install(Log());
    // Taking a DC makes the surface exist at 120 by 80 and fills it with red, so an old surface
    // that is kept or only partly repainted would show up as the wrong size or colour.
    if (c.DrawnWhileHidden) {
      HDC dc = GetDC(h);
      RECT r{0, 0, 120, 80};
      HBRUSH b = CreateSolidBrush(RGB(255, 0, 0));
      FillRect(dc, &r, b);
      DeleteObject(b);
      ReleaseDC(h, dc);
    }
    const int w = c.ResizedWhileHidden ? 300 : 120, hh = c.ResizedWhileHidden ? 200 : 80;
    if (c.ResizedWhileHidden) SetWindowPos(h, nullptr, 0, 0, w, hh, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(h, SW_SHOWNA);
    PumpMessagesUntilIdle();
    const uint32_t* px = nullptr;
    int sw = 0, sh = 0;
    ASSERT_TRUE(GetWindowSurface(h, &px, &sw, &sh));
    EXPECT_EQ(sw, w);
    EXPECT_EQ(sh, hh);
    // At 300 by 200 the points are (0, 0), (299, 199), (150, 100) and (5, 197). The first lies in
    // the area drawn red earlier, the others beyond the old 120 by 80 surface.
    for (POINT at : {POINT{0, 0}, POINT{w - 1, hh - 1}, POINT{w / 2, hh / 2}, POINT{5, hh - 3}})
      EXPECT_EQ(Px(h, at.x, at.y), Rgb(0, 0, 255)) << at.x << "," << at.y;
    // The handler points at p, which ends with this iteration, and DestroyWindow still sends
    // messages, so it is removed first.
    Log().Handler = nullptr;
    DestroyWindow(h);
  }
}

TEST_F(WindowTest, SetRedrawOffSuppressesPaintingUntilTurnedBackOn) {
  HWND h = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  PumpMessagesUntilIdle();
  Log().Clear();
  SendMessageA(h, WM_SETREDRAW, FALSE, 0);
  InvalidateRect(h, nullptr, TRUE);
  // UpdateWindow sends a pending WM_PAINT directly, and the pump below delivers a queued one, so
  // the zero count covers both routes.
  UpdateWindow(h);
  PumpMessagesUntilIdle();
  EXPECT_EQ(Log().Count(WM_PAINT), 0);
  SendMessageA(h, WM_SETREDRAW, TRUE, 0);
  // Invalidates everything explicitly instead of relying on what was asked for while redraw was
  // off. Exactly one paint must follow, even if the earlier request was remembered.
  RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  PumpMessagesUntilIdle();
  EXPECT_EQ(Log().Count(WM_PAINT), 1);
}

TEST_F(WindowTest, RedrawWindowFlagSetsPaintNowOrLater) {
  // The rows follow the RDW_ bits. RDW_UPDATENOW (0x100) moves the messages from Later to Now,
  // RDW_FRAME (0x400) adds WM_NCPAINT and RDW_ERASE (0x4) adds WM_ERASEBKGND. So 0x505 sends all
  // three at once, while 0x405 sends the same three from the message loop.
  struct Case {
    UINT Flags;
    std::vector<UINT> Now;      // sent to the parent before RedrawWindow returns
    bool ChildNow;              // the child painted before RedrawWindow returns
    std::vector<UINT> Later;    // sent to the parent by the message loop afterwards
  } cases[] = {
      {0x105, {WM_PAINT, WM_ERASEBKGND}, true, {}},
      {0x401, {}, false, {WM_PAINT, WM_NCPAINT}},
      {0x405, {}, false, {WM_PAINT, WM_NCPAINT, WM_ERASEBKGND}},
      {0x481, {}, false, {WM_PAINT, WM_NCPAINT}},
      {0x501, {WM_PAINT, WM_NCPAINT}, true, {}},
      {0x505, {WM_PAINT, WM_NCPAINT, WM_ERASEBKGND}, true, {}},
      {0x585, {WM_PAINT, WM_NCPAINT, WM_ERASEBKGND}, true, {}},
      {0x785, {WM_PAINT, WM_NCPAINT, WM_ERASEBKGND}, true, {}},
      {0x485, {}, false, {WM_PAINT, WM_NCPAINT, WM_ERASEBKGND}},
      {0xB1, {}, false, {WM_PAINT}},
  };
  for (auto& c : cases) {
    HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
    // The parent has no WS_CLIPCHILDREN, so painting it also touches the child's area; the last
    // check of each case depends on this.
    HWND child = Make(WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 50, 50, top);
    PumpMessagesUntilIdle();
    Log().Clear();
    RedrawWindow(top, nullptr, nullptr, c.Flags);
    auto now = Log().Only({WM_PAINT, WM_NCPAINT, WM_ERASEBKGND}, top);
    EXPECT_EQ(now, c.Now) << std::hex << c.Flags;
    EXPECT_EQ(Log().Count(WM_PAINT, child) > 0, c.ChildNow) << std::hex << c.Flags;
    // Emptying the log here separates what RedrawWindow sent itself from what the loop delivers
    // afterwards.
    Log().Clear();
    PumpMessagesUntilIdle();
    EXPECT_EQ(Log().Only({WM_PAINT, WM_NCPAINT, WM_ERASEBKGND}, top), c.Later) << std::hex << c.Flags;
    // with ALLCHILDREN, or a parent that does not clip its children, the child repaints too
    bool childEver = c.ChildNow || Log().Count(WM_PAINT, child) > 0;
    EXPECT_TRUE(childEver) << std::hex << c.Flags;
    // Destroying the parent takes the child with it, and each flag set starts with a fresh pair of
    // windows.
    DestroyWindow(top);
  }
}

TEST_F(WindowTest, WindowImageShowsFrameClientAndClippedChildren) {
  HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 300, 200);
  HWND child = Make(WS_CHILD | WS_VISIBLE, 20, 20, 40, 30, top);
  TPainter p;
  p.Colours[top] = RGB(255, 0, 0);
  p.Colours[child] = RGB(0, 0, 255);
  p.Install(Log());
  PumpMessagesUntilIdle();
  RECT wr, cr;
  GetWindowRect(top, &wr);
  POINT origin{0, 0};
  ClientToScreen(top, &origin);
  // Px counts from the window's corner, while the painter and the child's position count from the
  // client corner, so this offset is added to each client point.
  int cx = origin.x - wr.left, cy = origin.y - wr.top;  // client origin inside the image
  GetClientRect(top, &cr);
  EXPECT_GT(cy, GetSystemMetrics(SM_CYCAPTION));
  EXPECT_EQ(Px(top, cx + 5, cy + 5), Rgb(255, 0, 0));
  // The child covers client x 20 to 59 and y 20 to 49, so (25, 25) is inside it and (61, 25) is
  // just past its right edge.
  EXPECT_EQ(Px(top, cx + 25, cy + 25), Rgb(0, 0, 255));
  EXPECT_EQ(Px(top, cx + 61, cy + 25), Rgb(255, 0, 0));
  // the caption uses the active caption colour, the frame is not client colour
  COLORREF cap = GetSysColor(COLOR_ACTIVECAPTION);
  EXPECT_EQ(Px(top, GetSystemMetrics(SM_CXFRAME), 6), Rgb(GetRValue(cap), GetGValue(cap), GetBValue(cap)));
  EXPECT_NE(Px(top, 1, 100), Rgb(255, 0, 0));
  // repainting the parent alone leaves the clipped child intact
  p.Colours[top] = RGB(0, 255, 0);
  // RDW_NOCHILDREN keeps the child from repainting, so blue at (25, 25) can only have survived
  // from before. The parent's fill spans the whole client area and is held back by clipping alone.
  RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_NOCHILDREN | RDW_UPDATENOW);
  EXPECT_EQ(Px(top, cx + 5, cy + 5), Rgb(0, 255, 0));
  EXPECT_EQ(Px(top, cx + 25, cy + 25), Rgb(0, 0, 255));
  // moving the child uncovers parent area that is painted again
  SetWindowPos(child, nullptr, 100, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  PumpMessagesUntilIdle();
  // The child now covers client x 100 to 139. Green at its old place shows that the parent painted
  // again with its new colour.
  EXPECT_EQ(Px(top, cx + 25, cy + 25), Rgb(0, 255, 0));
  EXPECT_EQ(Px(top, cx + 105, cy + 25), Rgb(0, 0, 255));
}

TEST_F(WindowTest, NonClientPaintGoesThroughTheWindowDC) {
  HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 150);
  Log().Handler = [](HWND h, UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m == WM_NCPAINT) {
      HDC dc = GetWindowDC(h);
      RECT all{0, 0, 200, 150};
      HBRUSH b = CreateSolidBrush(RGB(255, 255, 0));
      FillRect(dc, &all, b);  // the window DC starts at the window's corner and excludes nothing of the frame
      DeleteObject(b);
      ReleaseDC(h, dc);
      *r = 0;
      return true;
    }
    return false;
  };
  // RDW_FRAME is what asks for WM_NCPAINT, and RDW_UPDATENOW has it handled before the call
  // returns, so the image can be read without pumping messages.
  RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
  EXPECT_EQ(Px(top, 0, 0), Rgb(255, 255, 0));
  EXPECT_EQ(Px(top, 100, 5), Rgb(255, 255, 0));
}

TEST_F(WindowTest, HitTestCodesCoverTheWholeFrame) {
  HMENU menu = CreateMenu();
  AppendMenuA(menu, MF_STRING, 100, "Файл");
  // Created directly because Make cannot pass a menu; the handle is then added to Created by hand
  // so that TearDown destroys it.
  HWND h = CreateWindowExA(0, "LoggedWindow", "Hit", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL | WS_VISIBLE, 100,
                           100, 400, 300, nullptr, menu, nullptr, nullptr);
  Created.push_back(h);
  SetScrollRange(h, SB_VERT, 0, 100, FALSE);
  SetScrollRange(h, SB_HORZ, 0, 100, FALSE);
  RECT wr;
  GetWindowRect(h, &wr);
  int W = wr.right - wr.left, H = wr.bottom - wr.top;
  int f = GetSystemMetrics(SM_CXFRAME), cap = GetSystemMetrics(SM_CYCAPTION), sb = GetSystemMetrics(SM_CXVSCROLL);
  // Points are relative to the window's corner and built from the system metrics, so they hold for
  // other frame sizes. With a 400 by 300 window, (1, 150) is the left edge but (1, 1) the corner.
  struct Case {
    int X, Y, Hit;
  } cases[] = {
      {W / 2, f + cap / 2, HTCAPTION},
      {W - f - 8, f + cap / 2, HTCLOSE},
      {f + 6, f + cap / 2, HTSYSMENU},
      {W / 2, f + cap + 5, HTMENU},
      {W / 2, H / 2, HTCLIENT},
      {1, H / 2, HTLEFT},
      {W - 2, H / 2, HTRIGHT},
      {W / 2, 1, HTTOP},
      {W / 2, H - 2, HTBOTTOM},
      {1, 1, HTTOPLEFT},
      {W - 2, 1, HTTOPRIGHT},
      {1, H - 2, HTBOTTOMLEFT},
      {W - 2, H - 2, HTBOTTOMRIGHT},
      {W - f - sb / 2, H / 2, HTVSCROLL},
      {W / 2, H - f - sb / 2, HTHSCROLL},
      {W - f - sb / 2, H - f - sb / 2, HTGROWBOX},
      {-5, 10, HTNOWHERE},
  };
  for (auto c : cases) {
    // WM_NCHITTEST takes screen coordinates packed as two 16-bit halves, hence the added window
    // position: the point -5 becomes screen x 95.
    LRESULT hit = SendMessageA(h, WM_NCHITTEST, 0, MAKELPARAM(WORD(wr.left + c.X), WORD(wr.top + c.Y)));
    EXPECT_EQ(hit, c.Hit) << c.X << "," << c.Y;
  }
  // the two caption buttons left of close
  LRESULT maxHit = SendMessageA(h, WM_NCHITTEST, 0, MAKELPARAM(WORD(wr.left + W - f - 8 - 20), WORD(wr.top + f + cap / 2)));
  // Going left from the close button, the probes stand 20 pixels away for maximize and 38 for
  // minimize.
  LRESULT minHit = SendMessageA(h, WM_NCHITTEST, 0, MAKELPARAM(WORD(wr.left + W - f - 8 - 38), WORD(wr.top + f + cap / 2)));
  EXPECT_EQ(maxHit, HTMAXBUTTON);
  EXPECT_EQ(minHit, HTMINBUTTON);
  // a window region cuts hit testing
  SetWindowRgn(h, CreateRectRgn(0, 0, W / 2, H), TRUE);
  // The region keeps only x 0 to 199, so x 370 is outside it although still within the window
  // rectangle. The system owns the region after SetWindowRgn, so the test does not delete it.
  EXPECT_EQ(SendMessageA(h, WM_NCHITTEST, 0, MAKELPARAM(WORD(wr.left + W - 30), WORD(wr.top + H / 2))), HTNOWHERE);
  EXPECT_NE(WindowFromPoint(POINT{wr.left + W - 30, wr.top + H / 2}), h);
  EXPECT_EQ(WindowFromPoint(POINT{wr.left + 30, wr.top + H / 2}), h);
}

TEST_F(WindowTest, PrintPaintsIntoAForeignDC) {
  HWND top = Make(WS_POPUP | WS_VISIBLE | WS_BORDER, 0, 0, 60, 40);
  HWND child = Make(WS_CHILD | WS_VISIBLE, 10, 10, 10, 10, top);
  // DefWindowProcA answers WM_PRINT by sending WM_PRINTCLIENT with the target DC in WPARAM. The
  // handler fills from (0, 0) for either window, so the DC's origin must already be moved to that
  // window's client corner.
  Log().Handler = [child](HWND h, UINT m, WPARAM w, LPARAM, LRESULT* r) {
    if (m != WM_PRINTCLIENT) return false;
    RECT c;
    GetClientRect(h, &c);
    HBRUSH b = CreateSolidBrush(h == child ? RGB(0, 0, 255) : RGB(255, 0, 0));
    FillRect(reinterpret_cast<HDC>(w), &c, b);
    DeleteObject(b);
    *r = 0;
    return true;
  };
  HDC mem = CreateCompatibleDC(nullptr);
  BITMAPINFO bi;
  bi.bmiHeader.biWidth = 60;
  // A negative height makes the bitmap top-down.
  bi.bmiHeader.biHeight = -40;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, ToObj(bmp));
  SendMessageA(top, WM_PRINT, WPARAM(mem), PRF_NONCLIENT | PRF_CLIENT | PRF_CHILDREN);
  EXPECT_EQ(GetPixel(mem, 5, 5), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(mem, 1 + 12, 1 + 12), RGB(0, 0, 255));  // child at (10,10) inside a 1-pixel border
  EXPECT_NE(GetPixel(mem, 0, 0), RGB(255, 0, 0));            // the border came from the frame painter
  // The old bitmap goes back first, because a bitmap cannot be deleted while it is selected into a
  // DC.
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
}

// WM_PRINT hands each child the flags the caller chose, and PRF_OWNED adds the windows the
// printed one owns where they stand on the screen.
TEST_F(WindowTest, PrintPassesTheCallersFlagsAndAddsOwnedWindows) {
  HWND top = Make(WS_POPUP | WS_VISIBLE, 100, 100, 80, 60);
  HWND child = Make(WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, top);
  // A popup created with a parent gets it as its owner instead. It stands at (50, 20) from the top
  // window's corner and covers x 50 to 69, y 20 to 39, so the probe at (55, 25) falls inside.
  HWND owned = Make(WS_POPUP | WS_VISIBLE, 150, 120, 20, 20, top);
  ASSERT_EQ(GetWindow(owned, GW_OWNER), top);
  std::map<HWND, COLORREF> colours{{top, RGB(255, 0, 0)}, {child, RGB(0, 0, 255)}, {owned, RGB(0, 255, 0)}};
  Log().Handler = [&](HWND h, UINT m, WPARAM w, LPARAM, LRESULT* r) {
    if (m != WM_PRINTCLIENT || !colours.count(h)) return false;
    RECT c;
    GetClientRect(h, &c);
    HBRUSH b = CreateSolidBrush(colours[h]);
    FillRect(reinterpret_cast<HDC>(w), &c, b);
    DeleteObject(b);
    *r = 0;
    return true;
  };
  PumpMessagesUntilIdle();
  HDC mem = CreateCompatibleDC(nullptr);
  BITMAPINFO bi;
  bi.bmiHeader.biWidth = 80;
  bi.bmiHeader.biHeight = -60;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, ToObj(bmp));
  struct Case {
    LPARAM Flags;
    COLORREF AtOwned;  // where the owned window stands (50, 20 in the top window)
  } cases[] = {
      {PRF_CLIENT | PRF_CHILDREN, RGB(255, 0, 0)},
      {PRF_CLIENT | PRF_CHILDREN | PRF_OWNED, RGB(0, 255, 0)},
      {PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN | PRF_OWNED, RGB(0, 255, 0)},
  };
  for (auto& c : cases) {
    Log().Clear();
    // The bitmap is reused, but each print fills the top window's full 80 by 60 client area first,
    // which wipes the previous case's colours.
    SendMessageA(top, WM_PRINT, WPARAM(mem), c.Flags);
    std::vector<LPARAM> childFlags;
    for (auto& e : Log().Entries)
      if (e.Msg == WM_PRINT && e.Hwnd != top) childFlags.push_back(e.LParam);
    size_t expected = (c.Flags & PRF_OWNED) ? 2 : 1;
    // Checks number and value together: one WM_PRINT for the child, a second for the owned window
    // with PRF_OWNED, each carrying the caller's flags unchanged.
    EXPECT_EQ(childFlags, std::vector<LPARAM>(expected, c.Flags)) << c.Flags;
    EXPECT_EQ(Log().Count(WM_ERASEBKGND, child), (c.Flags & PRF_ERASEBKGND) ? 1 : 0) << c.Flags;
    EXPECT_EQ(GetPixel(mem, 15, 15), RGB(0, 0, 255)) << c.Flags;
    EXPECT_EQ(GetPixel(mem, 55, 25), c.AtOwned) << c.Flags;
    EXPECT_EQ(GetPixel(mem, 75, 55), RGB(255, 0, 0)) << c.Flags;
  }
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  // Make leaves windows with a parent out of Created, so this one is destroyed here.
  DestroyWindow(owned);
}

}  // namespace
