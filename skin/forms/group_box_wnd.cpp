/*
 * Paints a group box from the skin: the frame starts halfway down the caption, and the caption
 * sits on a piece of the parent's background that interrupts the frame line. SkinWndProc splits
 * suite commands from window messages and passes on to the base procedure what its handlers do not
 * finish. Changes of text or focus mark the background dirty and invalidate the window; the
 * following WM_PAINT rebuilds the cache and copies it to the screen around the child windows.
 * GetWindowGeometry has to run before the caption is measured, as the window's extents are used
 * there.
 */
#include "skin/forms/group_box_wnd.h"

#include <algorithm>

#include "skin/core/control_paint.h"
#include "skin/core/dc_helpers.h"
#include "skin/core/skin_regions.h"
#include "skin/core/skin_text.h"
#include "skin/core/suite_helpers.h"
#include "skin/core/suite_message.h"
#include "skin/forms/dialog_hook.h"

namespace skin {

namespace {

constexpr LONG GroupExRtlReading = 0x2000;

TkTextFont GroupFontOf(const TControl* Owner) {
  TkTextFont f;
  if (!Owner || !Owner->Font()) return f;
  f.Face = Owner->Font()->Name();
  f.Height = Owner->Font()->Height();
  f.Bold = Owner->Font()->Style().Contains(fsBold);
  return f;
}

// The parent's background over R of the cache (bitmap at P plus the answer's offset, or its colour).
void GroupFillFromParent(TkBitmap32& Cache, const TkcBackgroundInfo& Bg, TPoint P, const TRect& R) {
  // P is the box's position in the parent's client area, so adding it to R picks the piece of the
  // parent's bitmap lying under the box.
  if (R.Width() <= 0 || R.Height() <= 0) return;
  if (Bg.Kind == 2 && Bg.Bmp)
    CopyRect(Cache, R.Left, R.Top, *Bg.Bmp,
             TRect(P.X + Bg.X + R.Left, P.Y + Bg.Y + R.Top, P.X + Bg.X + R.Right, P.Y + Bg.Y + R.Bottom));
  else
    FillArgbRect(Cache, R, Bg.Color, 255);
}

}  // namespace

void TkcGroupBoxWnd::AfterConstruction() {
  TkcMainWnd::AfterConstruction();
  // The default section is set only when none was given, after the base class has finished its own
  // set-up.
  if (FSection.empty()) SkinData->SetSkinSection("GROUPBOX");
}

// A caption of 50 x 13 in a box 200 wide gives left 6, right 64 and bottom 15. In right-to-left
// reading left is 200 - 50 - 14 = 136 and right 194, the same 6 pixels from the other edge.
// Without text the band is still 6 high, which keeps the frame's top line in place. A caption too
// long for the box is cut at W - 1.
TRect TkcGroupBoxWnd::CaptionBounds() {
  TSize s(0, 0);
  if (!CachedText.empty()) s = FontTextSize(GroupFontOf(SkinData->HostControl), CachedText);
  const int W = WindowExtentX;
  const int left = (GetWindowLongA(AdaptedWnd, GWL_EXSTYLE) & GroupExRtlReading) ? W - s.cx - 14 : 6;
  const int bottom = std::max(4, int(s.cy)) + 2;
  int right = left + s.cx + 8;
  if (right > W) right = W - 1;
  return TRect(left, 0, right, bottom);
}

void TkcGroupBoxWnd::PrepareCache() {
  SkinData->PrepareCacheBitmap();
  const int W = WindowExtentX, H = WindowExtentY;
  SkinData->CacheBitmap->SetSize(W, H);
  TkBitmap32& cache = *SkinData->CacheBitmap;
  const TRect band = CaptionBounds();
  TkcBackgroundInfo bg;
  if (ParentHandle) QueryWindowBackground(bg, ParentHandle, false);
  // The box's corner goes from screen to parent client coordinates, the system in which the
  // parent's background is looked up.
  POINT p{ScreenBounds.Left, ScreenBounds.Top};
  if (!ParentHandle || !ScreenToClient(ParentHandle, &p)) return;
  const TPoint at(p.x, p.y);
  // The strip above the frame belongs to the parent, so it is filled over the full width first.
  // With a band 15 high the frame then starts at y 7, level with the middle of the text.
  GroupFillFromParent(cache, bg, at, TRect(0, 0, W, band.Bottom));
  const int half = band.Bottom / 2;
  PaintSkinDataItem(*SkinData, BackgroundToPaintInfo(bg), 0, TRect(0, half, W, H), TPoint(at.X, at.Y + half), cache, true);
  if (!CachedText.empty()) {
    // Filled a second time, now only behind the caption, to wipe out the frame line just painted
    // there; the text must come last.
    GroupFillFromParent(cache, bg, at, band);
    unsigned flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    if (GetWindowLongA(AdaptedWnd, GWL_EXSTYLE) & GroupExRtlReading) flags |= DT_RTLREADING;
    DrawControlCaption(cache, CachedText, IsWindowEnabled(AdaptedWnd) != 0, band, flags, *SkinData, false, 0,
                       GroupFontOf(SkinData->HostControl));
  }
  SkinData->BackgroundDirty = false;
}

// A null DC means an ordinary WM_PAINT, with BeginPaint and EndPaint around the work; a given DC
// is painted into directly and stays the caller's.
void TkcGroupBoxWnd::PaintSkinnedWindow(HDC DC) {
  GetWindowGeometry(this);
  PAINTSTRUCT ps{};
  if (!DC) BeginPaint(AdaptedWnd, &ps);
  // During an update nothing is drawn, yet BeginPaint and EndPaint still run: they validate the
  // window, and without them Windows would go on sending WM_PAINT.
  SkinData->PaintLocked = SkinData->IsUpdating();
  if (!SkinData->PaintLocked && WindowExtentX > 0 && WindowExtentY > 0) {
    HDC dc = DC ? DC : GetWindowDC(AdaptedWnd);
    if (dc) {
      PrepareCache();
      // The cache goes out first with the child windows left out, then the graphic controls, which
      // have no window of their own, are painted over it.
      CopyCacheExceptChildWindows(AdaptedWnd, SkinData, TRect(0, 0, WindowExtentX, WindowExtentY),
                                  TRect(0, 0, WindowExtentX, WindowExtentY), dc, false, 0, 0);
      if (auto* owner = dynamic_cast<TWinControl*>(SkinData->HostControl)) PaintGraphicChildren(dc, owner, true, TPoint(0, 0));
      if (!DC) ReleaseDC(AdaptedWnd, dc);
      BroadcastEndUpdateToWindows(AdaptedWnd);
    }
  }
  if (!DC) EndPaint(AdaptedWnd, &ps);
}

// The native group box paints its whole window in WM_PAINT here, so dialog group boxes are
// painted there too instead of from the non-client paint. A handler answers true when the message
// ends there; the rest goes to the base procedure.
void TkcGroupBoxWnd::SkinWndProc(TMessage& Message) {
  const bool active = !Detached && SkinData && SkinData->HasActiveSkin(false);
  // Suite commands are handled even without an active skin, since the message that the skin was
  // unloaded must still get through.
  if (Message.Msg == SuiteMessage) {
    if (!SuiteCommand(Message, active)) TkcMainWnd::SkinWndProc(Message);
    return;
  }
  if (!active || !SkinnedMessage(Message)) TkcMainWnd::SkinWndProc(Message);
}

bool TkcGroupBoxWnd::SuiteCommand(TMessage& Message, bool Active) {
  switch (SuiteSubCommand(uint32_t(Message.WParam))) {
    // Answers false so that the base procedure also sees the unloading.
    case scSkinUnloaded: DropOpaque(); return false;
    case scAskBandHeight: if (Active) AnswerBandHeight(Message); return Active;
    default: return false;
  }
}

bool TkcGroupBoxWnd::SkinnedMessage(TMessage& Message) {
  switch (Message.Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS: FocusChanged(Message); return true;
    // The base procedure stores the new text first; a redraw asked for earlier could still show
    // the old caption.
    case WM_SETTEXT: TkcMainWnd::SkinWndProc(Message); RedrawChanged(); return true;
    case WM_PAINT: PaintSkinnedWindow(reinterpret_cast<HDC>(Message.WParam)); Message.Result = 0; return true;
    // Reported as erased because the cache covers the background itself; letting the system erase
    // first would flicker.
    case WM_ERASEBKGND: Message.Result = 1; return true;
    case WM_NCPAINT: Message.Result = 1; return true;
    case WM_PARENTNOTIFY: return WMParentNotify(Message);
    case WM_PRINT: WMPrint(Message); return true;
    default: return false;
  }
}

// Without the skin the control paints its own background again.
void TkcGroupBoxWnd::DropOpaque() {
  if (!SkinData || !SkinData->HostControl) return;
  TControlStyle s = SkinData->HostControl->ControlStyle();
  s.Exclude(csOpaque);
  SkinData->HostControl->SetControlStyle(s);
}

void TkcGroupBoxWnd::AnswerBandHeight(TMessage& Message) {
  GetWindowGeometry(this);
  Message.Result = CaptionBounds().Bottom;
}

// What the native control paints on a focus change stays off the screen; the skinned face is
// painted again.
void TkcGroupBoxWnd::FocusChanged(TMessage& Message) {
  SendMessageA(AdaptedWnd, WM_SETREDRAW, FALSE, 0);
  TkcMainWnd::SkinWndProc(Message);
  SendMessageA(AdaptedWnd, WM_SETREDRAW, TRUE, 0);
  RedrawChanged();
}

// The window is only invalidated, not updated at once, so several changes in a row can end in a
// single paint.
void TkcGroupBoxWnd::RedrawChanged() {
  SkinData->BackgroundDirty = true;
  RedrawWindow(AdaptedWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

void TkcGroupBoxWnd::WMPrint(TMessage& Message) {
  SkinData->BackgroundDirty = true;
  PaintSkinnedWindow(reinterpret_cast<HDC>(Message.WParam));
}

// A child made in the box gets its adapter at once.
bool TkcGroupBoxWnd::WMParentNotify(TMessage& Message) {
  // WM_PARENTNOTIFY also reports mouse clicks on children; those go to the base procedure
  // untouched.
  const WORD event = LOWORD(Message.WParam);
  if (event != WM_CREATE && event != WM_DESTROY) return false;
  TkcMainWnd::SkinWndProc(Message);
  if (event == WM_CREATE && SkinData->HostControl) RequestControlAdapters(SkinData->HostControl);
  return true;
}

// These adapters are made from a window handle with no control object, which is why the methods
// above check HostControl for null and GroupFontOf falls back to a default font.
void RegisterGroupBoxDialogAdapters() {
  SetDialogAdapterFactory(TkcDialogAdapterKind::GroupBox,
                          [](HWND W, TkSkinManager* M, const std::string& Section, bool Repaint) -> TkcMainWnd* {
                            return NewAdapter<TkcGroupBoxWnd>(W, nullptr, M, Section, Repaint);
                          });
}

}  // namespace skin
