/*
 * Answers composition and taskbar questions, makes snapshot windows, works out frame and caption
 * sizes, and plays a skinned dialog's show and hide animations. Both animations start from a copy
 * of the dialog's cache bitmap, make the part inside the shadow opaque and put the copy into a
 * layered overlay lying over the dialog. Showing adds the child windows to the copy, and
 * afterwards the real dialog takes over from the overlay. Hiding hands overlay and picture to
 * StartHideAnimation, so nothing in the fade needs the dialog any more.
 */
#include "skin/forms/form_animation.h"

#include <algorithm>
#include <cmath>

#include "skin/core/animations.h"
#include "skin/core/dc_helpers.h"
#include "skin/forms/dialog_frame.h"
#include "skin/forms/dialog_hook.h"
#include "skin/forms/glow.h"

namespace skin {

// ---- composition and taskbar ----

int32_t SetDwmWindowAttribute(HWND, int, const void*, int) { return DwmNotImplemented; }

bool CompositionActive() { return LayeredWindowsAvailable(); }

void SetDwmTransitionsDisabled(HWND Wnd, bool Disabled) {
  if (!CompositionActive()) return;
  const int32_t v = Disabled ? 1 : 0;
  SetDwmWindowAttribute(Wnd, 3, &v, 4);
}

// The blur behind a window and the taskbar's cached pictures have no counterpart here.
void SetBlurBehind(HWND, bool, HRGN) {}
void InvalidateIconicBitmaps(HWND) {}

// The side that limits the picture takes its maximum and the other follows from the source's
// ratio. In a 200 x 100 box a 50 x 100 source gives 50 x 100, while 300 x 100 gives 200 x 67. A
// very flat source can round to nothing: 1000 x 1 in 100 x 100 gives height 0 and the answer
// false, with OutWidth already set to 100, so use the sizes only after true.
bool ThumbnailSize(int MaxWidth, int MaxHeight, int W, int H, int& OutWidth, int& OutHeight) {
  OutWidth = OutHeight = 0;
  if (MaxWidth <= 0 || MaxHeight <= 0 || W <= 0 || H <= 0) return false;
  const long double maxRatio = (long double)MaxWidth / MaxHeight, ratio = (long double)W / H;
  if (maxRatio > ratio) {
    OutWidth = int(std::nearbyint((long double)MaxHeight * W / H));
    OutHeight = MaxHeight;
  } else {
    OutWidth = MaxWidth;
    OutHeight = int(std::nearbyint((long double)MaxWidth * H / W));
  }
  return OutWidth > 0 && OutHeight > 0;
}

bool SetIconicThumbnail(HWND, const TkBitmap32* Source, int MaxWidth, int MaxHeight) {
  int w = 0, h = 0;
  if (!Source || Source->Empty() || !ThumbnailSize(MaxWidth, MaxHeight, Source->Width(), Source->Height(), w, h))
    return false;
  return false;  // no taskbar takes pictures from programs here
}

bool SetIconicLivePreview(HWND, const TkBitmap32*) { return false; }

HWND FindTaskbarWindow() { return FindWindowA("Shell_TrayWnd", nullptr); }

HWND AnimationZOrder() { return HWND_TOPMOST; }

// ---- covers and sizes ----

TForm* CreateCoverForm(HWND Wnd) {
  if (!Wnd || !IsWindow(Wnd)) return nullptr;
  RECT r{};
  GetWindowRect(Wnd, &r);
  auto* cover = new TForm(nullptr);
  cover->Tag = -98;
  cover->SetBorderStyle(TBorderStyle::bsNone);
  cover->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
  const HWND c = cover->Handle();
  SetWindowLongA(c, GWL_EXSTYLE, GetWindowLongA(c, GWL_EXSTYLE) | LONG(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW));
  // A window of zero width or height still gets a bitmap of at least one pixel each way.
  TkBitmap32 shot(std::max(1, int(r.right - r.left)), std::max(1, int(r.bottom - r.top)));
  {
    TkBitmapDc dc(shot);
    // The window DC takes in frame and caption, so its origin matches the corner GetWindowRect
    // gave; a client DC would shift the picture.
    HDC src = GetWindowDC(Wnd);
    if (src && dc.Dc()) BitBlt(dc.Dc(), 0, 0, shot.Width(), shot.Height(), src, 0, 0, SRCCOPY);
    if (src) ReleaseDC(Wnd, src);
    dc.StoreInto(shot);
  }
  // GDI copies carry no usable alpha, so the shot is made opaque before a layered window blends it
  // by its alpha.
  SetArgbRectAlpha(shot, TRect(0, 0, shot.Width(), shot.Height()), 255, false);
  if (LayeredWindowsAvailable()) {
    UpdateLayeredFromBitmap(c, &shot, 255, nullptr);
  } else {
    HDC dc = GetWindowDC(c);
    if (dc) {
      BlitToDc(dc, 0, 0, shot.Width(), shot.Height(), shot, 0, 0);
      ReleaseDC(c, dc);
    }
  }
  SetWindowPos(c, HWND_TOPMOST, r.left, r.top, 0, 0,
               SWP_NOSIZE | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING);
  return cover;
}

int GetFormBorderWidth(HWND Wnd, int ExBorderWidth, bool UseExBorder) {
  if (UseExBorder && ExBorderWidth != 0) return ExBorderWidth;
  // The sizing frame is tested first because a sizable window with a caption carries WS_BORDER as
  // well. A null window has style 0 and so gives 0, unless the extended border has already
  // answered.
  const DWORD style = Wnd ? DWORD(GetWindowLongA(Wnd, GWL_STYLE)) : 0;
  if (style & WS_THICKFRAME) return GetSystemMetrics(SM_CXFRAME);
  if (style & WS_BORDER) return GetSystemMetrics(SM_CXDLGFRAME);
  return 0;
}

int GetWindowFrameWidth(HWND Wnd, bool HasBorderWindow, int ExBorderWidth, bool UseExBorder) {
  return HasBorderWindow ? 0 : GetFormBorderWidth(Wnd, ExBorderWidth, UseExBorder);
}

// Each metric is read on first use and kept in a static for later calls. HandleAllocated is asked
// before Handle, so the question does not itself create a window. A null form counts as a sizable
// one and gets the normal height.
int GetSysCaptionHeight(TCustomForm* Form) {
  static int small = 0, normal = 0;
  const TBorderStyle bs = Form ? Form->BorderStyle() : TBorderStyle::bsSizeable;
  const bool iconic = Form && Form->HandleAllocated() && IsIconic(Form->Handle());
  if ((bs == TBorderStyle::bsToolWindow || bs == TBorderStyle::bsSizeToolWin) && !iconic) {
    if (!small) small = GetSystemMetrics(SM_CYSMCAPTION);
    return small;
  }
  if (!normal) normal = GetSystemMetrics(SM_CYCAPTION);
  return normal;
}

// A negative index, meaning no mask, counts as a single image; an index the manager does not know
// does not.
bool IsSingleImageMask(int MaskIndex, const TkSkinManager* Manager) {
  if (MaskIndex < 0) return true;
  if (!Manager || !Manager->IsMaskIndexValid(MaskIndex)) return false;
  return Manager->ma()[size_t(MaskIndex)].FrameCount == 1;
}

// ---- the dialog frame's animations ----

void CaptureDialogImage(TkcDialogWnd* Dialog, TkBitmap32& Bmp, bool FromScreen) {
  if (!Dialog || !Dialog->AdaptedWnd || Bmp.Empty()) return;
  const HWND h = Dialog->AdaptedWnd;
  RECT cr{};
  GetClientRect(h, &cr);
  const int ox = Dialog->ClientOffsetX(), oy = Dialog->ClientOffsetY();
  // The client rectangle in bitmap coordinates, cut at the bitmap's right and bottom edges so that
  // a cache smaller than the window is not overrun.
  const TRect client(ox, oy, std::min(Bmp.Width(), ox + int(cr.right)), std::min(Bmp.Height(), oy + int(cr.bottom)));
  TkBitmapDc dc(Bmp);
  if (!dc.Dc()) return;
  if (FromScreen) {
    HDC src = GetWindowDC(h);
    if (src) {
      BitBlt(dc.Dc(), client.Left, client.Top, client.Width(), client.Height(), src, client.Left, client.Top, SRCCOPY);
      ReleaseDC(h, src);
    }
    dc.StoreInto(Bmp);
    SetArgbRectAlpha(Bmp, client, 255, false);
    return;
  }
  const int saved = SaveDC(dc.Dc());
  // The children are printed in client coordinates, so the origin moves to the client offset, and
  // the clip keeps them from painting over the frame already in the bitmap. SaveDC and RestoreDC
  // undo both.
  OffsetViewportOrgEx(dc.Dc(), ox, oy, nullptr);
  IntersectClipRect(dc.Dc(), 0, 0, cr.right, cr.bottom);
  TkcProvider::PrintChildWindows(h, dc.Dc());
  RestoreDC(dc.Dc(), saved);
  dc.StoreInto(Bmp);
  // the dialog's own part (a border window's shadow around it keeps its alpha)
  const TRect S = Dialog->GetShadowSize();
  SetArgbRectAlpha(Bmp, TRect(S.Left, S.Top, Bmp.Width() - S.Right, Bmp.Height() - S.Bottom), 255, false);
}

void PlayDialogShowAnimation(TkcDialogWnd* Dialog, int Time, uint8_t Alpha, TkcAnimType Mode) {
  if (!Dialog || !Dialog->AdaptedWnd) return;
  const HWND h = Dialog->AdaptedWnd;
  TkAnimationScope running;
  Dialog->PrepareCache();
  TkBitmap32* cache = Dialog->SkinData ? Dialog->SkinData->CacheBitmap.get() : nullptr;
  if (!cache || cache->Empty()) return;
  // Work on a copy: the child windows are painted into it, and the dialog's own cache must stay
  // without them.
  TkBitmap32 snapshot = *cache;
  CaptureDialogImage(Dialog, snapshot, false);
  RECT wr{};
  GetWindowRect(h, &wr);
  // The cache can begin outside the window, so the overlay starts that much further up and left: a
  // window at 100 with an origin of 10 puts the overlay at 90.
  const TPoint o = Dialog->CacheOrigin();
  TkLayeredOverlay overlay;
  overlay.Place(TRect(wr.left - o.X, wr.top - o.Y, wr.left - o.X + snapshot.Width(), wr.top - o.Y + snapshot.Height()),
                InsertAfterFor(h));
  PlayShowAnimation(overlay, snapshot, Time, Alpha, Mode, true, [](int Ms) { AnimationSleep(Ms); });
  // the dialog itself takes over, the overlay going below it before it is freed
  SetWindowPos(overlay.Handle(), h, 0, 0, 0, 0,
               SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING);
  // The frame is painted while the overlay still exists, then drawing is switched on, since a
  // window with redraw off would not show the repaint below.
  Dialog->RepaintFrame();
  SendMessageA(h, WM_SETREDRAW, 1, 0);
  // Cleared here instead of at the end of the function because RDW_UPDATENOW paints before
  // RedrawWindow returns, and paint code that asks the flag must already find it down.
  AnimationRunning = false;
  RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
}

void PlayDialogHideAnimation(TkcDialogWnd* Dialog) {
  if (!Dialog || !Dialog->AdaptedWnd || !Dialog->SkinManager) return;
  TkBitmap32* cache = Dialog->SkinData ? Dialog->SkinData->CacheBitmap.get() : nullptr;
  if (!cache || cache->Empty()) return;
  TkAnimationScope running;
  // Glows are windows of their own and would otherwise stay on the screen around a dialog that is
  // fading away.
  FreeAllGlowEffects();
  const auto& hide = Dialog->SkinManager->AnimEffects.DialogHide;
  TkBitmap32 snapshot = *cache;
  const TRect S = Dialog->GetShadowSize();
  SetArgbRectAlpha(snapshot, TRect(S.Left, S.Top, snapshot.Width() - S.Right, snapshot.Height() - S.Bottom), 255,
                   false);
  RECT wr{};
  GetWindowRect(Dialog->AdaptedWnd, &wr);
  auto overlay = std::make_unique<TkLayeredOverlay>();
  overlay->Place(
      TRect(wr.left - S.Left, wr.top - S.Top, wr.left - S.Left + snapshot.Width(), wr.top - S.Top + snapshot.Height()),
      InsertAfterFor(Dialog->AdaptedWnd));
  overlay->Update(snapshot, 255);
  // Ownership of overlay and snapshot moves to the running animation, which outlasts this call;
  // neither may be used here afterwards.
  StartHideAnimation(std::move(overlay), std::move(snapshot), hide.Time, nullptr, hide.Mode, 255);
}

}  // namespace skin
