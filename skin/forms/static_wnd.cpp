/*
 * Shows static controls of system dialogs over the skin's background. Both adapters share one
 * path: measure the window, prepare the cache with background and section, draw the caption into
 * it, then copy to the window or to a DC handed in by the message. TkcStaticWnd copies the whole
 * cache, while TkcEdgeWnd lets the native control paint first and copies only a thin frame over
 * it. Text comes from CachedText, which the WM_SETTEXT handler keeps in step for visible windows.
 * The registration function at the end makes both available to the dialog hook.
 */
#include "skin/forms/static_wnd.h"

#include "classlib/forms.h"

#include "skin/core/dc_helpers.h"
#include "skin/core/skin_text.h"
#include "skin/forms/adapter_fonts.h"
#include "skin/forms/dialog_hook.h"
#include "skin/forms/edit_wnd.h"

namespace skin {

namespace {
constexpr DWORD StaticTabStop = 0x10000, StaticNoPrefix = 0x80, StaticEditControl = 0x2000;
constexpr LONG StaticExEdge = 0x20000, StaticExRight = 0x1000;
constexpr UINT StaticRedrawFlags = RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW;
constexpr int StaticEdgeWidth = 2;
}  // namespace

// Needs WindowExtentX and WindowExtentY from a preceding GetWindowGeometry. Marking the background
// dirty first forces a fresh one, so text drawn by the previous paint does not remain under the
// new text.
void TkcStaticWnd::PrepareStaticCache() {
  SkinData->BackgroundDirty = true;
  SkinData->PrepareCacheBitmap();
  SkinData->CacheBitmap->SetSize(WindowExtentX, WindowExtentY);
  PrepareEditCache(SkinData, AdaptedWnd, false);
}

bool TkcStaticWnd::DrawContent() {
  // An empty caption still answers true, so the background gets copied and wipes out the former
  // text.
  if (CachedText.empty()) return true;
  const DWORD style = DWORD(GetWindowLongA(AdaptedWnd, GWL_STYLE));
  const LONG ex = GetWindowLongA(AdaptedWnd, GWL_EXSTYLE);
  unsigned flags = DT_WORDBREAK | DT_EXPANDTABS | DT_NOCLIP;
  if (style & StaticNoPrefix) flags |= DT_NOPREFIX;
  if (style & StaticEditControl) flags |= DT_EDITCONTROL;  // words too long for a line are broken
  if (ex & StaticExRight) flags |= DT_RIGHT;
  if (Application && Application->BiDiMode() == TBiDiMode::bdRightToLeft) flags |= DT_RTLREADING;
  // The dialog sized the static for its own font (a message box measures its text so): another
  // font would wrap the text differently and cut its last lines off.
  const TkTextFont font = TextFontOfWindow(AdaptedWnd);
  DrawControlCaption(*SkinData->CacheBitmap, CachedText, IsWindowEnabled(AdaptedWnd) != 0,
                     TRect(0, 0, WindowExtentX, WindowExtentY), flags, *SkinData, false, 0, font);
  return true;
}

void TkcStaticWnd::PaintSkinnedWindow(TMessage& Message) {
  GetWindowGeometry(this);
  if (WindowExtentX <= 0 || WindowExtentY <= 0) return;
  // A DC in WParam belongs to the sender: it is restored to its saved state and not released. Only
  // a DC fetched here with GetWindowDC is released at the end.
  HDC dc = Message.WParam ? reinterpret_cast<HDC>(Message.WParam) : GetWindowDC(AdaptedWnd);
  if (!dc) return;
  const int saved = SaveDC(dc);
  PrepareStaticCache();
  if (DrawContent()) BlitToDc(dc, 0, 0, WindowExtentX, WindowExtentY, *SkinData->CacheBitmap, 0, 0);
  RestoreDC(dc, saved);
  if (!Message.WParam) ReleaseDC(AdaptedWnd, dc);
}

void TkcStaticWnd::SkinWndProc(TMessage& Message) {
  // Statics with the tab-stop or static-edge style are left to the base class. TkcEdgeWnd handles
  // its own paint messages before it delegates here, so the edge test does not stop its frame.
  if (Detached || !SkinData || !SkinData->HasActiveSkin(false) ||
      (GetWindowLongA(AdaptedWnd, GWL_STYLE) & StaticTabStop) ||
      (GetWindowLongA(AdaptedWnd, GWL_EXSTYLE) & StaticExEdge)) {
    TkcMainWnd::SkinWndProc(Message);
    return;
  }
  const bool visible = IsWindowVisible(AdaptedWnd) != 0;
  switch (Message.Msg) {
    case WM_MOVE:
    case WM_ENABLE:
      if (!visible) break;
      // The background depends on the place in the parent and the caption on the enabled state, so
      // either change makes the cached picture stale.
      SkinData->BackgroundDirty = true;
      Message.Result = CallPrevWndProc(Message);
      RedrawWindow(AdaptedWnd, nullptr, nullptr, StaticRedrawFlags);
      return;
    case WM_SETTEXT:
      if (!visible) break;
      // A static control draws new text at once on WM_SETTEXT, so redrawing is off while the
      // native procedure runs. Turning it on again also makes a hidden window visible, which is
      // why hidden windows leave this case earlier.
      SendMessageA(AdaptedWnd, WM_SETREDRAW, FALSE, 0);
      Message.Result = CallPrevWndProc(Message);
      CachedText = Message.LParam ? std::string(reinterpret_cast<const char*>(Message.LParam)) : std::string();
      SkinData->BackgroundDirty = true;
      SendMessageA(AdaptedWnd, WM_SETREDRAW, TRUE, 0);
      RedrawWindow(AdaptedWnd, nullptr, nullptr, StaticRedrawFlags);
      return;
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      BeginPaint(AdaptedWnd, &ps);
      if (visible) {
        // With a zero WParam the painter takes a window DC, so the whole window is drawn and not
        // just the update region. BeginPaint is still needed to validate that region.
        TMessage m{WM_PAINT, 0, 0, 0};
        PaintSkinnedWindow(m);
      }
      EndPaint(AdaptedWnd, &ps);
      return;
    }
    case WM_ERASEBKGND:
      if (!visible) break;
      Message.Result = 1;
      return;
    case WM_NCPAINT:
      return;
    case WM_PRINT:
      PaintSkinnedWindow(Message);
      return;
    default:
      break;
  }
  TkcMainWnd::SkinWndProc(Message);
}

// ---- the edge of an image static ----

void TkcEdgeWnd::PaintSkinnedWindow(TMessage& Message) {
  GetWindowGeometry(this);
  if (WindowExtentX <= 0 || WindowExtentY <= 0) return;
  HDC dc = Message.WParam ? reinterpret_cast<HDC>(Message.WParam) : GetWindowDC(AdaptedWnd);
  if (!dc) return;
  const int saved = SaveDC(dc);
  PrepareStaticCache();
  // The result is not needed: whatever lands in the middle of the cache stays there, since only a
  // ring StaticEdgeWidth pixels wide is copied.
  DrawContent();
  TkBitmapDc src(*SkinData->CacheBitmap);
  CopyDcFrame(dc, 0, 0, WindowExtentX, WindowExtentY, src.Dc(), 0, 0, StaticEdgeWidth);
  RestoreDC(dc, saved);
  if (!Message.WParam) ReleaseDC(AdaptedWnd, dc);
}

void TkcEdgeWnd::SkinWndProc(TMessage& Message) {
  if (Detached || !SkinData || !SkinData->HasActiveSkin(false)) {
    TkcMainWnd::SkinWndProc(Message);
    return;
  }
  switch (Message.Msg) {
    case WM_PAINT:
      // The native control must draw its image first; in the opposite order it could paint over
      // the skinned frame.
      Message.Result = CallPrevWndProc(Message);
      {
        TMessage m{WM_PAINT, 0, 0, 0};
        PaintSkinnedWindow(m);
      }
      return;
    case WM_ERASEBKGND:
    case WM_NCPAINT:
      return;
    default:
      TkcStaticWnd::SkinWndProc(Message);
      return;
  }
}

void RegisterStaticDialogAdapters() {
  SetDialogAdapterFactory(TkcDialogAdapterKind::Static,
                          [](HWND W, TkSkinManager* M, const std::string& Section, bool Repaint) -> TkcMainWnd* {
                            return NewAdapter<TkcStaticWnd>(W, nullptr, M, Section, Repaint);
                          });
  SetDialogAdapterFactory(TkcDialogAdapterKind::Edge,
                          [](HWND W, TkSkinManager* M, const std::string& Section, bool Repaint) -> TkcMainWnd* {
                            return NewAdapter<TkcEdgeWnd>(W, nullptr, M, Section, Repaint);
                          });
}

}  // namespace skin
