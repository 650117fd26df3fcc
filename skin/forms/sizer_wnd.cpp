/*
 * Draws the size grip of a dialog from the skin and makes its whole window act as the bottom-right
 * sizing corner. While a skin is active, SkinWndProc answers painting and hit testing itself and
 * hands the rest to TkcMainWnd. PaintGrip puts the parent's background and the grip glyph together
 * in one bitmap before copying it out. The factory registered at the end creates the adapter for
 * dialog children of the Sizer kind.
 */
#include "skin/forms/sizer_wnd.h"

#include <algorithm>

#include "skin/core/dc_helpers.h"
#include "skin/core/skin_paint.h"
#include "skin/core/skin_regions.h"
#include "skin/core/suite_helpers.h"
#include "skin/forms/dialog_hook.h"

namespace skin {

void TkcSizerWnd::PaintGrip() {
  GetWindowGeometry(this);
  PAINTSTRUCT ps{};
  // BeginPaint and EndPaint run even if nothing is drawn: they validate the window, and without
  // them WM_PAINT would keep coming.
  BeginPaint(AdaptedWnd, &ps);
  const int W = WindowExtentX, H = WindowExtentY;
  TkSkinManager* M = SkinData->SkinManager();
  const int mask = M ? M->ConstData.GripMask : -1;
  HDC dc = GetDC(AdaptedWnd);
  if (dc && W > 0 && H > 0 && M && M->IsMaskIndexValid(mask)) {
    TkBitmap32 grip(W, H, 0xFF000000u);
    {
      // The parent paints its background for our rectangle straight into the grip's bitmap.
      TkBitmapDc into(grip);
      TkcBackgroundInfo bg;
      bg.Dc = into.Dc();
      bg.R = TRect(0, 0, W, H);
      bg.X = PosInParent.X;
      bg.Y = PosInParent.Y;
      bg.PaintIntoDc = true;
      if (ParentHandle && into.Dc()) QueryWindowBackground(bg, ParentHandle, true);
      if (into.Dc()) into.StoreInto(grip);
    }
    const TkMaskData& m = M->ma()[size_t(mask)];
    // A 32 x 16 source with 2 frames and MaskRows 0 gives a 16 x 16 glyph, placed at (4, 4) in a
    // 20 x 20 window.
    const int mw = m.SourceRect.Width() / std::max<int>(m.FrameCount, 1);
    const int mh = m.SourceRect.Height() / (m.MaskRows + 1);
    DrawMaskGlyph(grip, std::max(W - mw, 0), std::max(H - mh, 0), m, 0, BuildCacheInfo(&grip, 0, 0), 1);
    BlitToDc(dc, 0, 0, W, H, grip, 0, 0);
  }
  if (dc) ReleaseDC(AdaptedWnd, dc);
  EndPaint(AdaptedWnd, &ps);
}

void TkcSizerWnd::SkinWndProc(TMessage& Message) {
  if (Detached || !SkinData || !SkinData->HasActiveSkin(false)) {
    TkcMainWnd::SkinWndProc(Message);
    return;
  }
  switch (Message.Msg) {
    case WM_PAINT:
      PaintGrip();
      return;
    case WM_ERASEBKGND:
    case WM_NCPAINT:
      return;
    default:
      break;
  }
  TkcMainWnd::SkinWndProc(Message);
  // Detached is tested again because the inherited handler may have changed it.
  if (Message.Msg == WM_NCHITTEST && !Detached) {
    if (TkSkinManager* D = TkSkinManager::DefaultManager(); D && IsWindowEnabled(AdaptedWnd)) D->SetHotWindow(nullptr);
    Message.Result = HTBOTTOMRIGHT;
  }
}

void RegisterSizerDialogAdapter() {
  SetDialogAdapterFactory(TkcDialogAdapterKind::Sizer,
                          [](HWND W, TkSkinManager* M, const std::string& Section, bool Repaint) -> TkcMainWnd* {
                            return NewAdapter<TkcSizerWnd>(W, nullptr, M, Section, Repaint);
                          });
}

}  // namespace skin
