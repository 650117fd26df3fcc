/*
 * Paints a status bar from the skin: background first, then for each panel a frame or divider and
 * its text, all into the cache bitmap. Erase and print messages go through CopyCacheTo, which
 * measures the window, rebuilds the cache with PrepareCache and copies it out whole. PrepareCache
 * asks the native control for its parts and their rectangles, while the texts and alignments come
 * from the class-library control. WM_NCPAINT reuses the last cache for the border if it is still
 * valid. Without an active skin everything goes to the base class.
 */
#include "skin/forms/statusbar_wnd.h"

#include <algorithm>
#include <vector>

#include "platform/controls/controls.h"
#include "skin/core/animations.h"
#include "skin/core/control_paint.h"
#include "skin/core/dc_helpers.h"
#include "skin/core/skin_paint.h"
#include "skin/core/skin_text.h"
#include "skin/core/suite_helpers.h"
#include "skin/forms/adapter_fonts.h"

namespace skin {

namespace {

// GetWindowTextA counts the terminating zero in its limit, hence n + 1 for both buffer and call.
// The string ends at the first zero, so a text that became shorter in between is still read
// correctly.
std::string StatusWindowText(HWND Wnd) {
  const int n = GetWindowTextLengthA(Wnd);
  if (n <= 0) return std::string();
  std::vector<char> buf(size_t(n) + 1, '\0');
  GetWindowTextA(Wnd, buf.data(), n + 1);
  return std::string(buf.data());
}

}  // namespace

void TkcStatusBarWnd::AfterConstruction() {
  // The default section has to be in place before the base class runs its own construction step.
  if (FSection.empty()) FSection = "STATUSBAR";
  TkcMainWnd::AfterConstruction();
  // Stays nil when the host is not a TStatusBar; then PaintPanel draws frames and dividers but no
  // text, and WM_NCPAINT draws no border.
  StatusBar = dynamic_cast<TStatusBar*>(SkinData->HostControl);
}

void TkcStatusBarWnd::PrepareCache() {
  const int W = WindowExtentX, H = WindowExtentY;
  SkinData->PrepareCacheBitmap();
  SkinData->CacheBitmap->SetSize(W, H);
  TkcCacheInfo parent;
  GetWindowParentCacheInfo(AdaptedWnd, parent);
  PaintSkinDataItem(*SkinData, parent, 0, TRect(0, 0, W, H), PosInParent, *SkinData->CacheBitmap, true);
  if (SendMessageA(AdaptedWnd, SB_ISSIMPLE, 0, 0)) {
    PaintPanel(-1, TRect(0, 1, W - 1, H - 1));
  } else {
    const int n = std::max(0, int(SendMessageA(AdaptedWnd, SB_GETPARTS, 0, 0)));
    for (int i = 0; i < n; ++i) {
      RECT r{};
      SendMessageA(AdaptedWnd, SB_GETRECT, WPARAM(i), reinterpret_cast<LPARAM>(&r));
      // Each part is drawn one pixel inside the rectangle the control reports. Simple mode has no
      // parts to ask about, so it passes -1 and nearly the whole window.
      PaintPanel(i, TRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1));
    }
  }
  SkinData->BackgroundDirty = false;
}

void TkcStatusBarWnd::PaintPanel(int Index, const TRect& R) {
  TkSkinManager* M = SkinData->SkinManager();
  if (!M || !SkinData->CacheBitmap) return;
  TkBitmap32& cache = *SkinData->CacheBitmap;
  const bool simple = Index < 0;
  const int parts = int(SendMessageA(AdaptedWnd, SB_GETPARTS, 0, 0));
  const int sec = SkinData->SectionIndex;
  if (M->IsSectionIndexValid(sec)) {
    const int panelMask = M->FindMaskInherited(sec, SkinData->SkinSection(), "STATUSPANELMASK");
    if (M->IsMaskIndexValid(panelMask)) {
      // A skin with a panel mask frames each panel, and in simple mode the entire bar. Dividers
      // are drawn only when that mask is missing.
      PaintMaskNineSlice(cache, simple ? TRect(0, 0, cache.Width(), cache.Height()) : R, BuildCacheInfo(&cache, 0, 0),
                         M->ma()[size_t(panelMask)], 0, false);
    } else if (!simple && Index < parts - 1) {
      // A divider at the right edge of every panel but the last.
      const int div = M->FindSectionIndex("DIVIDER");
      const int divMask = M->FindMaskInherited(div, "DIVIDER", "BORDERSMASK");
      if (M->IsMaskIndexValid(divMask)) {
        const TkMaskData& m = M->ma()[size_t(divMask)];
        const int w = std::max(2, m.ML + m.MR), h = cache.Height() - 2;
        if (w > 0 && h > 0) {
          // The divider ends at the panel's right edge and leaves one row free above and below.
          // With margins of 1 + 1, a bar 22 high and R.Right = 100 it covers x 98 to 99 and y 1 to
          // 20. It is painted over a copy of the cache, so the bar shows through where the mask
          // does not cover.
          const TRect d(R.Right - w, 1, R.Right, 1 + h);
          TkBitmap32 t(w, h);
          CopyRect(t, 0, 0, cache, d);
          PaintSectionItem(div, "DIVIDER", BuildCacheInfo(&cache, 0, 0), 0, TRect(0, 0, w, h), TPoint(d.Left, d.Top), t, M);
          CopyRect(cache, d.Left, d.Top, t, TRect(0, 0, w, h));
        }
      }
    }
  }
  if (!StatusBar) return;
  TStatusPanel* panel = (!simple && Index < StatusBar->PanelCount()) ? StatusBar->Panels(Index) : nullptr;
  if (panel && panel->Style() == TStatusPanelStyle::psOwnerDraw && StatusBar->OnDrawPanel) {
    TkBitmapDc dc(cache);
    if (dc.Dc()) {
      // The canvas borrows the DC only for the handler's call and is cleared before the DC goes
      // away. StoreInto brings the handler's drawing back into the cache.
      StatusBar->Canvas()->SetHandle(dc.Dc());
      StatusBar->OnDrawPanel(StatusBar, panel, R);
      StatusBar->Canvas()->SetHandle(nullptr);
      dc.StoreInto(cache);
    }
    return;
  }
  // Text keeps 3 pixels free on the left, 5 on the right, 1 above and 2 below: R = (1, 1, 99, 21)
  // leaves (4, 2, 94, 19).
  TRect tr(R.Left + 1 + 2, R.Top + 1, R.Right - 1 - 4, R.Bottom - 1 - 1);
  if (tr.Width() <= 0 || tr.Height() <= 0) return;
  std::string text;
  // A native part without a matching class-library panel falls through all the cases and keeps an
  // empty text.
  if (parts == 0)
    text.clear();
  else if (simple)
    text = StatusWindowText(AdaptedWnd);
  else if (StatusBar->PanelCount() == 0)
    text = StatusBar->SimpleText();
  else if (panel)
    text = panel->Text();
  const TkTextFont font = TextFontOfControl(StatusBar);
  // Measured with the same font that draws it, so the shortened text fits the rectangle.
  text = CutTextToWidth(text, tr.Width(), [&font](const std::string& S) { return FontTextSize(font, S).cx; });
  if (text.empty()) return;
  const TAlignment align = panel ? panel->Alignment() : TAlignment::taLeftJustify;
  const UINT flags = TextFlagsForAlignment(StatusBar, align) | DT_SINGLELINE | DT_VCENTER;
  DrawControlCaption(cache, text, IsWindowEnabled(AdaptedWnd), tr, flags, *SkinData, false, ColorToRGB(clBtnText), font);
}

void TkcStatusBarWnd::CopyCacheTo(HDC DC) {
  GetWindowGeometry(this);
  if (WindowExtentX <= 0 || WindowExtentY <= 0) return;
  PrepareCache();
  HDC dc = DC ? DC : GetWindowDC(AdaptedWnd);
  if (!dc) return;
  BlitToDc(dc, 0, 0, WindowExtentX, WindowExtentY, *SkinData->CacheBitmap, 0, 0);
  if (!DC) ReleaseDC(AdaptedWnd, dc);
}

void TkcStatusBarWnd::SkinWndProc(TMessage& Message) {
  if (Detached || !SkinData || !SkinData->HasActiveSkin(false)) {
    TkcMainWnd::SkinWndProc(Message);
    return;
  }
  switch (Message.Msg) {
    case WM_PAINT: PaintThroughErase(); return;
    case WM_ERASEBKGND:
    case WM_PRINT:
      CopyCacheTo(reinterpret_cast<HDC>(Message.WParam));
      Message.Result = 1;
      return;
    case WM_NCPAINT:
      if (!AnimationRunning && StatusBar && StatusBar->BorderWidth() > 0) {
        GetWindowGeometry(this);
        // The border comes from the same picture as the client area, which is built here only when
        // it is dirty, absent or empty.
        if (SkinData->BackgroundDirty || !SkinData->CacheBitmap || SkinData->CacheBitmap->Empty()) PrepareCache();
        HDC dc = GetWindowDC(AdaptedWnd);
        TkBitmapDc src(*SkinData->CacheBitmap);
        if (dc && src.Dc())
          CopyDcFrame(dc, 0, 0, WindowExtentX, WindowExtentY, src.Dc(), 0, 0, StatusBar->BorderWidth());
        if (dc) ReleaseDC(AdaptedWnd, dc);
      }
      return;
    default:
      break;
  }
  const UINT msg = Message.Msg;
  TkcMainWnd::SkinWndProc(Message);
  // Part rectangles move with the size, so the whole bar is invalidated once the native control
  // has laid itself out. The chain may have detached the adapter or dropped the skin, so both are
  // tested again.
  if (msg == WM_SIZE && !Detached && SkinData->HasActiveSkin(false))
    RedrawWindow(AdaptedWnd, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE);
}

}  // namespace skin
