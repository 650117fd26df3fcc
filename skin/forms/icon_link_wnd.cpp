/*
 * Draws the content of icon, bitmap and link statics into the adapter's cache bitmap, over the
 * background already there. The icon adapter asks the window for its image and answers false when
 * it has no usable one; the link adapter draws its cached text underlined. The link also takes
 * over part of the window procedure: a move or a new text marks the background dirty and forces an
 * erase, because the erase message is where the link paints itself. Messages it does not handle go
 * on to TkcStaticWnd. The registration at the end supplies the factories that create both
 * adapters.
 */
#include "skin/forms/icon_link_wnd.h"

#include <algorithm>
#include <vector>

#include "platform/controls/controls.h"
#include "skin/core/dc_helpers.h"
#include "skin/core/skin_text.h"
#include "skin/core/suite_utils.h"
#include "skin/forms/dialog_hook.h"

namespace skin {

namespace {

constexpr LONG LinkExStaticEdge = 0x20000;
constexpr LONG LinkTabStop = 0x10000;
// RDW_ERASE with RDW_UPDATENOW makes the window receive WM_ERASEBKGND before RedrawWindow returns,
// and that message paints the link.
constexpr UINT LinkRedrawFlags = RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW;

// The pixels of a 32-bit bitmap handle, top row first (empty when they cannot be read).
TkBitmap32 IconArgbPixelsOf(HBITMAP Bmp, int W, int H) {
  TkBitmap32 out;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = W;
  // A negative height asks for rows from the top down, so row y of the buffer is row y of the
  // picture and the copy below needs no flipping.
  bi.bmiHeader.biHeight = -H;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  std::vector<uint32_t> px(size_t(W) * size_t(H));
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return out;
  const int rows = GetDIBits(dc, Bmp, 0, UINT(H), px.data(), &bi, DIB_RGB_COLORS);
  DeleteDC(dc);
  // Fewer rows than asked for count as a failure: the caller gets an empty bitmap, not a partly
  // filled one.
  if (rows != H) return out;
  out.SetSize(W, H);
  for (int y = 0; y < H; ++y) std::copy_n(px.data() + size_t(y) * size_t(W), W, out.ScanLine(y));
  return out;
}

}  // namespace

// ---- icon and bitmap statics ----

TkcIconWnd::TkcIconWnd(HWND Handle, TkCommonData* SkinData, TkSkinManager* SkinManager, const std::string& SkinSection,
                       bool Repaint)
    : TkcStaticWnd(Handle, SkinData, SkinManager, SkinSection, Repaint),
      IsBitmap((GetWindowLongA(Handle, GWL_STYLE) & 3) != 3) {}

bool TkcIconWnd::DrawContent() {
  TkBitmap32& cache = *SkinData->CacheBitmap;
  if (!IsBitmap) {
    auto icon = reinterpret_cast<HICON>(SendMessageA(AdaptedWnd, STM_GETICON, 0, 0));
    if (!icon) return false;
    TkBitmapDc dc(cache);
    if (!dc.Dc()) return false;
    // A message box's standard icon is no icon object but a picture the static paints itself.
    if (!DrawIconEx(dc.Dc(), 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL)) {
      LPARAM flags = PRF_CLIENT;
      CallPrevWndProc(AdaptedWnd, WM_PRINTCLIENT, WPARAM(dc.Dc()), flags);
    }
    dc.StoreInto(cache);
    return true;
  }
  auto bmp = reinterpret_cast<HBITMAP>(SendMessageA(AdaptedWnd, STM_GETIMAGE, IMAGE_BITMAP, 0));
  BITMAP info{};
  if (!bmp || !GetObjectA(ToObj(bmp), sizeof info, &info) || info.bmWidth <= 0 || info.bmHeight <= 0) return false;
  const int bw = info.bmWidth, bh = std::abs(info.bmHeight);
  // 32-bit pixels can carry alpha and are drawn through DrawAlphaImage; other depths are copied as
  // they are with BitBlt.
  if (info.bmBitsPixel == 32) {
    const TkBitmap32 src = IconArgbPixelsOf(bmp, bw, bh);
    if (src.Empty()) return false;
    DrawAlphaImage(TRect(0, 0, WindowExtentX, WindowExtentY), TRect(0, 0, bw, bh), cache, &src,
                   BuildCacheInfo(&cache, 0, 0), false, clNoTint, 0, false);
    return true;
  }
  TkBitmapDc dc(cache);
  HDC from = CreateCompatibleDC(nullptr);
  if (!dc.Dc() || !from) {
    if (from) DeleteDC(from);
    return false;
  }
  HGDIOBJ old = SelectObject(from, ToObj(bmp));
  // The copy is cut to the smaller extent: a bitmap 48 wide in a window 32 wide gives 32 columns,
  // while a smaller bitmap leaves the background visible beside it.
  BitBlt(dc.Dc(), 0, 0, std::min(WindowExtentX, bw), std::min(WindowExtentY, bh), from, 0, 0, SRCCOPY);
  // The bitmap belongs to the window, so it is taken out of the temporary DC before that DC is
  // deleted.
  SelectObject(from, old);
  DeleteDC(from);
  dc.StoreInto(cache);
  return true;
}

// ---- link windows ----

std::string LinkDisplayText(const std::string& Text) { return ReplaceAllText(ReplaceAllText(Text, "<A>", ""), "</A>", ""); }

bool TkcLinkWnd::DrawContent() {
  TkTextFont font;
  font.Underline = true;
  DrawControlCaption(*SkinData->CacheBitmap, LinkDisplayText(CachedText), true, TRect(0, 0, WindowExtentX + 4, WindowExtentY),
                     DT_WORDBREAK | DT_EXPANDTABS | DT_NOCLIP, *SkinData, false, 0, font);
  return true;
}

void TkcLinkWnd::SkinWndProc(TMessage& Message) {
  if (Detached || !SkinData || !SkinData->HasActiveSkin(false) ||
      (GetWindowLongA(AdaptedWnd, GWL_EXSTYLE) & LinkExStaticEdge) || (GetWindowLongA(AdaptedWnd, GWL_STYLE) & LinkTabStop)) {
    // The static procedure leaves such windows to themselves.
    TkcStaticWnd::SkinWndProc(Message);
    return;
  }
  switch (Message.Msg) {
    case WM_MOVE:
      // The cached background was made for the old position and has to be rebuilt before the
      // redraw.
      SkinData->BackgroundDirty = true;
      Message.Result = CallPrevWndProc(Message);
      RedrawWindow(AdaptedWnd, nullptr, nullptr, LinkRedrawFlags);
      return;
    case WM_SETTEXT:
      Message.Result = CallPrevWndProc(Message);
      // DrawContent draws from CachedText, so it must hold the new text before the redraw below. A
      // null LParam means an empty text.
      CachedText = Message.LParam ? std::string(reinterpret_cast<const char*>(Message.LParam)) : std::string();
      SkinData->BackgroundDirty = true;
      RedrawWindow(AdaptedWnd, nullptr, nullptr, LinkRedrawFlags);
      return;
    case WM_PAINT: PaintThroughErase(); return;  // the link is painted in WM_ERASEBKGND
    case WM_ERASEBKGND:
      if (!IsWindowVisible(AdaptedWnd)) break;
      PaintSkinnedWindow(Message);
      Message.Result = 1;
      return;
    // The message ends here, so neither the old procedure nor the static adapter draws a frame.
    case WM_NCPAINT:
      return;
    default:
      break;
  }
  TkcStaticWnd::SkinWndProc(Message);
}

void RegisterIconLinkDialogAdapters() {
  SetDialogAdapterFactory(TkcDialogAdapterKind::Icon,
                          [](HWND W, TkSkinManager* M, const std::string& Section, bool Repaint) -> TkcMainWnd* {
                            return NewAdapter<TkcIconWnd>(W, nullptr, M, Section, Repaint);
                          });
  SetDialogAdapterFactory(TkcDialogAdapterKind::Link,
                          [](HWND W, TkSkinManager* M, const std::string& Section, bool Repaint) -> TkcMainWnd* {
                            return NewAdapter<TkcLinkWnd>(W, nullptr, M, Section, Repaint);
                          });
}

}  // namespace skin
