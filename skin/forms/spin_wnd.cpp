/*
 * Paints an up-down control as two skinned buttons with arrow glyphs, composed in the skin data's
 * cache bitmap. SkinWndProc tracks the mouse button and turns hover and click messages into
 * immediate redraws. Each WM_PAINT then measures the window, works out both halves' states from
 * the live cursor position, rebuilds the cache through PrepareCache and copies it out. Because
 * nothing is kept between paints but MousePressed and the two states, a redraw is enough to bring
 * the picture up to date. Without an active skin the messages go down the chain untouched.
 */
#include "skin/forms/spin_wnd.h"

#include <algorithm>

#include "skin/core/control_paint.h"
#include "skin/core/skin_paint.h"
#include "skin/core/skin_regions.h"
#include "skin/core/suite_helpers.h"
#include "skin/core/suite_message.h"
#include "skin/forms/dialog_hook.h"

namespace skin {

namespace {
constexpr DWORD SpinHorzStyle = 0x40;
}

bool TkcSpinWnd::IsVertical() const { return !(GetWindowLongA(AdaptedWnd, GWL_STYLE) & SpinHorzStyle); }

// An odd size gives the middle line to both halves: H = 17 makes rows 0 to 8 the first and 8 to 16
// the second. Offset narrows the halves from the left in the vertical case only.
void TkcSpinWnd::Halves(bool Vertical, int W, int H, int Offset, TRect& First, TRect& Second) {
  if (Vertical) {
    First = TRect(Offset, 0, W, H / 2 + H % 2);
    Second = TRect(Offset, H / 2, W, H);
  } else {
    First = TRect(0, 0, W / 2 + W % 2, H);
    Second = TRect(W / 2, 0, W, H);
  }
}

void TkcSpinWnd::AfterConstruction() {
  TkcMainWnd::AfterConstruction();
  // A skin without the section asked for paints the arrows as buttons.
  TkSkinManager* M = SkinData->SkinManager();
  if (M && M->FindSectionIndex(SkinData->SkinSection()) < 0) SkinData->SetSkinSection("BUTTON");
}

void TkcSpinWnd::Redraw() { RedrawWindow(AdaptedWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_FRAME); }

void TkcSpinWnd::PrepareCache() {
  TkSkinManager* M = SkinData->SkinManager();
  if (!M) return;
  // Looked up again for each composition, since the skin in use now may lack a section that was
  // there in AfterConstruction.
  if (M->FindSectionIndex(SkinData->SkinSection()) < 0) SkinData->SetSkinSection("BUTTON");
  const int W = WindowExtentX, H = WindowExtentY;
  const bool vertical = IsVertical();
  TRect first, second;
  Halves(vertical, W, H, ContentOffset, first, second);
  TkcBackgroundInfo bi;
  if (ParentHandle) QueryWindowBackground(bi, ParentHandle, false);
  const TkcCacheInfo ci = BackgroundToPaintInfo(bi);
  SkinData->PrepareCacheBitmap();
  SkinData->CacheBitmap->SetSize(W, H);
  TkBitmap32& cache = *SkinData->CacheBitmap;
  const TkcCommonIndexes& C = M->ConstData;
  // Entries 0 and 1 of the arrow masks serve the vertical pair, 2 and 3 the horizontal one, in the
  // order of the halves.
  const int glyphs[2] = {C.ScrollArrowMasks[vertical ? 0 : 2], C.ScrollArrowMasks[vertical ? 1 : 3]};
  const TRect halves[2] = {first, second};
  const int states[2] = {FirstState, SecondState};
  for (int i = 0; i < 2; ++i) {
    const TRect& r = halves[i];
    if (r.Width() <= 0 || r.Height() <= 0) continue;
    TkBitmap32 piece(r.Width(), r.Height());
    // Each half is painted on its own bitmap, with its place in the parent passed along so that
    // the background behind it lines up. On a shared middle line the second half's pixels win, as
    // it is copied later.
    PaintSkinDataItem(*SkinData, ci, states[i], TRect(0, 0, r.Width(), r.Height()),
                      TPoint(PosInParent.X + r.Left, PosInParent.Y + r.Top), piece, false);
    CopyRect(cache, r.Left, r.Top, piece, TRect(0, 0, r.Width(), r.Height()));
    if (M->IsMaskIndexValid(glyphs[i])) {
      const TkMaskData& g = M->ma()[size_t(glyphs[i])];
      DrawMaskGlyph(cache, r.Left + (r.Width() - MaskImageWidth(g)) / 2, r.Top + (r.Height() - MaskImageHeight(g)) / 2, g,
                    states[i], BuildCacheInfo(&cache, 0, 0), 1);
    }
  }
  SkinData->BackgroundDirty = false;
}

void TkcSpinWnd::PaintSkinnedWindow(TMessage& Message) {
  GetWindowGeometry(this);
  POINT c{};
  GetCursorPos(&c);
  const TRect& s = ScreenBounds;
  if (c.x >= s.Left && c.x < s.Right && c.y >= s.Top && c.y < s.Bottom) {
    const bool vertical = IsVertical();
    // Subtracting the rounded-down half keeps the shared middle line in the first half, matching
    // Halves: a height of 17 gives 17 - 8 = 9 rows. That half is tested first, so only one arrow
    // can be hot or pressed.
    const TRect half = vertical ? TRect(s.Left, s.Top, s.Right, s.Bottom - WindowExtentY / 2)
                                : TRect(s.Left, s.Top, s.Right - WindowExtentX / 2, s.Bottom);
    const int pressed = MousePressed ? 1 : 0;
    if (c.x >= half.Left && c.x < half.Right && c.y >= half.Top && c.y < half.Bottom) {
      FirstState = 1 + pressed;
      SecondState = 0;
    } else {
      FirstState = 0;
      SecondState = 1 + pressed;
    }
  } else {
    FirstState = SecondState = 0;
  }
  PAINTSTRUCT ps;
  HDC pdc = BeginPaint(AdaptedWnd, &ps);
  // A locked control still goes through BeginPaint and EndPaint; otherwise its update region would
  // stay invalid and WM_PAINT would keep coming.
  SkinData->PaintLocked = SkinData->IsUpdating();
  if (!SkinData->PaintLocked) {
    HDC dc = Message.WParam ? reinterpret_cast<HDC>(Message.WParam) : pdc;
    SkinData->BackgroundDirty = true;
    PrepareCache();
    if (dc && SkinData->CacheBitmap && SkinData->CacheBitmap->Width() > 0) {
      // The strip left of ContentOffset is not covered by vertical halves, so it is not copied to
      // the window either.
      const int x = IsVertical() ? ContentOffset : 0;
      BlitToDc(dc, x, 0, SkinData->CacheBitmap->Width() - x, SkinData->CacheBitmap->Height(), *SkinData->CacheBitmap, x, 0);
    }
  }
  EndPaint(AdaptedWnd, &ps);
}

void TkcSpinWnd::SkinWndProc(TMessage& Message) {
  if (Detached || !SkinData || !SkinData->HasActiveSkin(false)) {
    TkcMainWnd::SkinWndProc(Message);
    return;
  }
  if (Message.Msg == SuiteMessage && SuiteSubCommand(uint32_t(Message.WParam)) == scMouseOut) Redraw();
  switch (Message.Msg) {
    case WM_PAINT:
      PaintSkinnedWindow(Message);
      Message.Result = 0;
      return;
    case WM_ERASEBKGND:
    case WM_NCPAINT:
      Message.Result = 0;
      return;
    case WM_LBUTTONDOWN:
      MousePressed = true;
      TkcMainWnd::SkinWndProc(Message);
      Redraw();
      return;
    case WM_LBUTTONUP:
      MousePressed = false;
      TkcMainWnd::SkinWndProc(Message);
      Redraw();
      return;
    case WM_LBUTTONDBLCLK:
      TkcMainWnd::SkinWndProc(Message);
      // Redraw paints before it returns (RDW_UPDATENOW), so the pressed look is already on screen
      // when the flag is cleared on the next line.
      MousePressed = true;
      Redraw();
      MousePressed = false;
      return;
    case WM_MOUSELEAVE:
      InvalidateRect(AdaptedWnd, nullptr, FALSE);
      break;
    default:
      break;
  }
  TkcMainWnd::SkinWndProc(Message);
  // The chain may have detached the adapter, hence the second test. Moving within the hot window
  // still redraws, because the cursor may have crossed from one arrow to the other.
  if (Message.Msg == WM_MOUSEMOVE && !Detached) {
    TkSkinManager* D = TkSkinManager::DefaultManager();
    if (D && IsWindowEnabled(AdaptedWnd)) {
      POINT c{};
      GetCursorPos(&c);
      GetWindowGeometry(this);
      const TRect& s = ScreenBounds;
      if (c.x >= s.Left && c.x < s.Right && c.y >= s.Top && c.y < s.Bottom) {
        if (D->HotWindow() == AdaptedWnd)
          Redraw();
        else
          D->SetHotWindow(AdaptedWnd);
      } else if (D->HotWindow() == AdaptedWnd) {
        D->SetHotWindow(nullptr);
      }
    }
  }
}

}  // namespace skin
