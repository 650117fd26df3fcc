/*
 * Skins a toolbar known only by its window handle, asking it for buttons, images and captions
 * through toolbar messages. A paint copies the cached window background, draws each button onto
 * the copy and sends the client part to the screen in one blit; the frame is painted separately
 * from the same cache. Size and position changes mark the cache dirty, and the next frame or
 * content paint rebuilds it along with the border width. Hot buttons are not tracked: the cursor
 * position is read while painting. A factory registered with the dialog hook creates these
 * adapters.
 */
#include "skin/forms/toolbar_wnd.h"

#include <algorithm>
#include <vector>

#include "platform/controls/controls.h"
#include "skin/core/dc_helpers.h"
#include "skin/core/skin_paint.h"
#include "skin/core/skin_text.h"
#include "skin/core/suite_helpers.h"
#include "skin/core/suite_message.h"
#include "skin/forms/adapter_fonts.h"
#include "skin/forms/dialog_hook.h"
#include "skin/forms/edit_wnd.h"

namespace skin {

namespace {

// Extended style bit that PaintFrame tests; a toolbar without it gets no skinned frame.
constexpr DWORD ToolBarClientEdge = 0x200;
constexpr double ToolDisabledWeight = 0.4;

// R must be in screen coordinates, as GetCursorPos reports them; right and bottom edges are
// exclusive.
bool ToolCursorIn(const TRect& R) {
  POINT c{};
  GetCursorPos(&c);
  return c.x >= R.Left && c.x < R.Right && c.y >= R.Top && c.y < R.Bottom;
}

}  // namespace

// Breaks at the last space whose left part still fits. At one unit per character and a limit of 8,
// "Save All Files" becomes "Save All" and "Files". False leaves both lines empty, and the caller
// draws the caption whole: it fits already, or no usable break was found.
bool SplitToolButtonCaption(const std::string& Caption, int MaxWidth, const std::function<int(const std::string&)>& Width,
                            std::string& Line1, std::string& Line2) {
  Line1.clear();
  Line2.clear();
  if (Width(Caption) <= MaxWidth) return false;
  size_t best = std::string::npos;
  for (size_t sp = Caption.find(' '); sp != std::string::npos; sp = Caption.find(' ', sp + 1)) {
    // A break at the very start would leave the first line empty.
    if (sp == 0) continue;
    // Longer prefixes are only wider, so the search can stop here.
    if (Width(Caption.substr(0, sp)) > MaxWidth) break;
    best = sp;
  }
  if (best == std::string::npos) return false;
  Line1 = Caption.substr(0, Caption.find_last_not_of(' ', best) + 1);
  const size_t rest = Caption.find_first_not_of(' ', best);
  // Nothing but spaces follows the break, so there is no second line and the first is taken back.
  if (rest == std::string::npos) {
    Line1.clear();
    return false;
  }
  Line2 = Caption.substr(rest);
  return true;
}

// The toolbar reports the length first, so a caption of any length fits its buffer.
std::string ReadToolButtonText(HWND ToolBar, int Command) {
  const LRESULT n = SendMessageA(ToolBar, TB_GETBUTTONTEXTA, WPARAM(Command), 0);
  // Covers both an empty caption and the -1 reported for an unknown command.
  if (n <= 0) return std::string();
  std::vector<char> buf(size_t(n) + 1, '\0');
  const LRESULT got = SendMessageA(ToolBar, TB_GETBUTTONTEXTA, WPARAM(Command), reinterpret_cast<LPARAM>(buf.data()));
  if (got < 0) return std::string();
  // Cuts at the terminator, so a caption that got shorter between the two calls brings no zero
  // padding along.
  return std::string(buf.data(), std::min<size_t>(size_t(n), std::char_traits<char>::length(buf.data())));
}

// More than a query: the answer is also stored in PaintLocked. An update of the parent counts as
// well as the bar's own.
bool TkcToolBarWnd::ParentOrSelfUpdating() {
  HWND parent = GetParent(AdaptedWnd);
  SkinData->PaintLocked = (parent && QueryWindowFlag(parent, scAskUpdating)) || SkinData->IsUpdating();
  return SkinData->PaintLocked;
}

void TkcToolBarWnd::PrepareCache() {
  // Refreshed even when the cache is current, because the hover test in DrawToolButton relies on
  // the window's screen position.
  GetWindowGeometry(this);
  if (!SkinData->BackgroundDirty) return;
  RECT c{};
  GetClientRect(AdaptedWnd, &c);
  LastClientArea = TRect(c.left, c.top, c.right, c.bottom);
  PrepareEditCache(SkinData, AdaptedWnd, false);
  PaintBorderCorners(SkinData, 0, this);
  // Assumes equal borders above and below: a 30 pixel window with a 26 pixel client area gives 2.
  // It changes only on a rebuild, so a resize has to mark the cache dirty.
  BorderWidth = std::max(0, (WindowExtentY - LastClientArea.Height()) / 2);
  SkinData->BackgroundDirty = false;
}

void TkcToolBarWnd::PaintFrame() {
  if (!(GetWindowLongA(AdaptedWnd, GWL_EXSTYLE) & ToolBarClientEdge)) return;
  ParentOrSelfUpdating();
  if (SkinData->IsUpdating()) return;
  PrepareCache();
  if (!SkinData->CacheBitmap || SkinData->CacheBitmap->Empty()) return;
  HDC dc = GetWindowDC(AdaptedWnd);
  if (!dc) return;
  const int saved = SaveDC(dc);
  TkBitmapDc src(*SkinData->CacheBitmap);
  // The frame's thickness is half the width difference: 204 against 200 gives 2.
  if (src.Dc())
    CopyDcFrame(dc, 0, 0, WindowExtentX, WindowExtentY, src.Dc(), 0, 0, (WindowExtentX - LastClientArea.Width()) / 2);
  RestoreDC(dc, saved);
  ReleaseDC(AdaptedWnd, dc);
}

void TkcToolBarWnd::PaintSkinnedWindow() {
  PAINTSTRUCT ps{};
  // Called even during an update, since it validates the region; only the drawing is skipped then.
  HDC dc = BeginPaint(AdaptedWnd, &ps);
  if (!ParentOrSelfUpdating()) PaintContent(dc);
  EndPaint(AdaptedWnd, &ps);
}

void TkcToolBarWnd::PaintContent(HDC DC) {
  PrepareCache();
  if (!SkinData->CacheBitmap || SkinData->CacheBitmap->Empty()) return;
  const TkBitmap32& cache = *SkinData->CacheBitmap;
  // Buttons go onto a copy, so the cache stays a plain background that later paints and disabled
  // buttons can use.
  TkBitmap32 b(cache.Width(), cache.Height());
  CopyRect(b, 0, 0, cache, TRect(0, 0, cache.Width(), cache.Height()));
  const int n = int(SendMessageA(AdaptedWnd, TB_BUTTONCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    RECT r{};
    if (!SendMessageA(AdaptedWnd, TB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&r))) continue;
    // Item rectangles are client coordinates while the bitmap spans the window. With a border of
    // 2, (0, 0, 23, 22) becomes (2, 2, 25, 24).
    DrawToolButton(i, TRect(r.left + BorderWidth, r.top + BorderWidth, r.right + BorderWidth, r.bottom + BorderWidth), b);
  }
  HDC dc = DC ? DC : GetDC(AdaptedWnd);
  if (!dc) return;
  // Takes the border off again, so the client's corner receives the pixel at (BorderWidth,
  // BorderWidth).
  BlitToDc(dc, 0, 0, cache.Width() - 2 * BorderWidth, cache.Height() - 2 * BorderWidth, b, BorderWidth, BorderWidth);
  if (!DC) ReleaseDC(AdaptedWnd, dc);
}

// R is in window coordinates, matching both the cache and Target. The button is composed in its
// own bitmap and copied over at the end, so an early return leaves the bare background.
void TkcToolBarWnd::DrawToolButton(int Index, const TRect& R, TkBitmap32& Target) {
  TBBUTTON tb;
  if (!SendMessageA(AdaptedWnd, TB_GETBUTTON, WPARAM(Index), reinterpret_cast<LPARAM>(&tb))) return;
  TkSkinManager* M = SkinData->SkinManager();
  if (!M || !SkinData->CacheBitmap) return;
  TkBitmap32& cache = *SkinData->CacheBitmap;
  TkBitmap32 t(std::max(0, R.Width()), std::max(0, R.Height()));
  if (t.Empty()) return;
  const TkcCacheInfo overCache = BuildCacheInfo(&cache, 0, 0);

  if (tb.fsStyle & BTNS_SEP) {
    const int div = M->FindSectionIndex("DIVIDER");
    if (!M->IsMaskIndexValid(M->FindMaskInherited(div, "DIVIDER", "BORDERSMASK"))) return;
    CopyRect(t, 0, 0, cache, R);
    // A strip 4 pixels wide near the middle: in an 8 pixel separator it runs from 3 to 7.
    const TRect d(t.Width() / 2 - 1, 2, t.Width() / 2 + 3, t.Height() - 2);
    PaintSectionItem(div, "DIVIDER", overCache, 0, d, TPoint(R.Left + d.Left, R.Top + d.Top), t, M);
    CopyRect(Target, R.Left, R.Top, t, TRect(0, 0, t.Width(), t.Height()));
    return;
  }

  const bool enabled = tb.fsState & TBSTATE_ENABLED;
  // p shifts the image, arrow and caption one pixel right and down while the button is pressed.
  int state = 0, p = 0;
  if (!enabled) {
    state = 0;
  } else if (tb.fsState & TBSTATE_PRESSED) {
    state = 2;
    p = 1;
  } else {
    // Adding the window's screen origin turns R into screen coordinates for the cursor test. A
    // disabled or pressed button never gets this far.
    state = ToolCursorIn(TRect(R.Left + ScreenBounds.Left, R.Top + ScreenBounds.Top, R.Right + ScreenBounds.Left,
                               R.Bottom + ScreenBounds.Top))
                ? 1
                : 0;
  }
  const int button = M->FindSectionIndex("TOOLBUTTON");
  PaintSectionItem(button, "TOOLBUTTON", overCache, state, TRect(0, 0, t.Width(), t.Height()), TPoint(R.Left, R.Top), t, M);

  // Image 0 is an image like any other: only a negative index means none.
  HIMAGELIST images = reinterpret_cast<HIMAGELIST>(SendMessageA(AdaptedWnd, TB_GETIMAGELIST, 0, 0));
  int iw = 0, ih = 0;
  if (images && tb.iBitmap >= 0 && tb.iBitmap < ImageList_GetImageCount(images)) {
    ImageList_GetIconSize(images, &iw, &ih);
    const int y = p + 4;
    int x = p + (t.Width() - iw) / 2;
    if (tb.fsStyle & BTNS_WHOLEDROPDOWN) {
      const int arrow = M->FindMaskInherited(M->FindSectionIndex("SCROLLBTNBOTTOM"), "SCROLLBTNBOTTOM", "GLYPHMASK");
      if (M->IsMaskIndexValid(arrow)) {
        const TkMaskData& m = M->ma()[size_t(arrow)];
        const int aw = MaskImageWidth(m), ah = MaskImageHeight(m);
        DrawMaskGlyph(t, t.Width() + p - aw - 2, p + (t.Height() - ah) / 2, m, state, BuildCacheInfo(&t, 0, 0));
        // The image is centred again in what the arrow leaves. In a 40 pixel button with a 16
        // pixel image and an 8 pixel arrow, x goes from 12 to 8.
        x = p + (t.Width() - iw - aw) / 2;
      }
    }
    // ImageList_Draw needs a device context, so the image is drawn through a temporary one and
    // then stored back into t.
    TkBitmapDc dc(t);
    if (dc.Dc()) {
      ImageList_Draw(images, tb.iBitmap, dc.Dc(), x, y, ILD_NORMAL);
      dc.StoreInto(t);
    }
  } else {
    iw = ih = 0;
  }

  const std::string caption = ReadToolButtonText(AdaptedWnd, tb.idCommand);
  if (!caption.empty()) {
    const TkTextFont font = TextFontOfWindow(AdaptedWnd);
    // The caption goes below the image: a 16 pixel image puts its top at 20, no image at 2, plus
    // the pressed shift.
    const TRect tr(p + 2, p + 2 + (ih ? ih + 2 : 0), t.Width() + p - 2, t.Height() + p - 2);
    const int own = SkinData->SectionIndex;
    const bool ownFont = M->IsSectionIndexValid(own) && M->gd()[size_t(own)].GiveOwnFont;
    // The bar's own section supplies the font only in state 0, and only if it declares one; hot
    // and pressed buttons use "TOOLBUTTON".
    const int fontSection = (state == 1 || state == 2 || !ownFont) ? button : own;
    const bool hot = state != 0;
    std::string l1, l2;
    auto width = [&font](const std::string& S) { return FontTextSize(font, S).cx; };
    if (SplitToolButtonCaption(caption, tr.Width(), width, l1, l2)) {
      // The first line takes exactly one text height and the second gets the rest. The split never
      // measures the second line, so that one may end in an ellipsis.
      const int lineH = FontTextSize(font, "A").cy;
      DrawArgbText(t, l1, false, TRect(tr.Left, tr.Top, tr.Right, tr.Top + lineH), DT_CENTER, fontSection, hot, M,
                   ColorToRGB(clBtnText), font);
      DrawArgbText(t, l2, false, TRect(tr.Left, tr.Top + lineH, tr.Right, tr.Bottom), DT_END_ELLIPSIS, fontSection, hot, M,
                   ColorToRGB(clBtnText), font);
    } else {
      DrawArgbText(t, caption, false, tr, DT_CENTER | DT_VCENTER | DT_WORDBREAK | DT_END_ELLIPSIS, fontSection, hot, M,
                   ColorToRGB(clBtnText), font);
    }
  }

  // Done last, so that the image and caption fade into the background too.
  if (!enabled)
    BlendBitmapKeyed(t, 0, 0, cache, TRect(R.Left, R.Top, R.Right - 1, R.Bottom - 1), ToolDisabledWeight, 0xFF00FF);
  CopyRect(Target, R.Left, R.Top, t, TRect(0, 0, t.Width(), t.Height()));
}

void TkcToolBarWnd::SkinWndProc(TMessage& Message) {
  if (Detached || !SkinData || !SkinData->HasActiveSkin(false)) {
    TkcMainWnd::SkinWndProc(Message);
    return;
  }
  switch (Message.Msg) {
    case WM_SIZE:
    case WM_WINDOWPOSCHANGED:
      // Marked before the standard processing, so that a paint raised during it already rebuilds
      // the cache.
      SkinData->BackgroundDirty = true;
      TkcMainWnd::SkinWndProc(Message);
      // The processing may have detached the adapter, and the frame is then no longer its to
      // paint.
      if (!Detached) SendMessageA(AdaptedWnd, WM_NCPAINT, 0, 0);
      return;
    case WM_PAINT:
      if (!IsWindowVisible(AdaptedWnd)) break;
      PaintSkinnedWindow();
      return;
    case WM_ERASEBKGND:
      Message.Result = 1;
      return;
    case WM_NCPAINT:
      PaintFrame();
      return;
    case WM_PRINT:
      // A null DC makes PaintContent fetch the window's own and release it afterwards.
      PaintContent(reinterpret_cast<HDC>(Message.WParam));
      return;
    default:
      break;
  }
  TkcMainWnd::SkinWndProc(Message);
}

void RegisterToolBarDialogAdapters() {
  // No adapter is made here; the lambda builds one for the window, manager and section it is later
  // called with.
  SetDialogAdapterFactory(TkcDialogAdapterKind::ToolBar,
                          [](HWND W, TkSkinManager* M, const std::string& Section, bool Repaint) -> TkcMainWnd* {
                            return NewAdapter<TkcToolBarWnd>(W, nullptr, M, Section, Repaint);
                          });
}

}  // namespace skin
