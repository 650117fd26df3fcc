// The form image: the whole window (frame, title, title buttons, menu line, grip and client
// background) painted from the skin into one 32-bit bitmap, its measures, and the paths that put
// it on the window.
#include <algorithm>

#include "platform/user/icon.h"
#include "skin/controls/control_frame.h"
#include "skin/controls/glass_image_list.h"
#include "skin/core/broadcasts.h"
#include "skin/core/control_paint.h"
#include "skin/core/dc_helpers.h"
#include "skin/core/skin_paint.h"
#include "skin/core/skin_text.h"
#include "skin/core/suite_helpers.h"
#include "skin/forms/skinable_menus.h"
#include "skin/provider/skin_provider.h"
#include "skin/provider/title_bar.h"

namespace skin {

namespace {

// HandleAllocated is asked before Handle(), so a null form or one without a window simply counts
// as not maximized. FormIconic follows the same rule.
bool FormZoomed(TCustomForm* F) { return F && F->HandleAllocated() && IsZoomed(F->Handle()); }
bool FormIconic(TCustomForm* F) { return F && F->HandleAllocated() && IsIconic(F->Handle()); }

DWORD FormStyleBits(TCustomForm* F) {
  // Zero for a missing window makes every later style bit test fail, so callers need no check of
  // their own.
  return F && F->HandleAllocated() ? DWORD(GetWindowLongA(F->Handle(), GWL_STYLE)) : 0;
}

// The frame width of a window style: a sizing frame, a dialog frame, or none.
int FrameWidthOfStyle(DWORD Style, DWORD ExStyle) {
  // The sizing bit has to be tested first. A sizeable window with a caption also carries
  // WS_DLGFRAME and WS_BORDER, which together are WS_CAPTION, and would otherwise get the dialog
  // frame's width.
  if (Style & WS_THICKFRAME) return GetSystemMetrics(SM_CXFRAME);
  if ((Style & WS_DLGFRAME) || (ExStyle & WS_EX_DLGMODALFRAME) || (Style & WS_BORDER))
    return GetSystemMetrics(SM_CXDLGFRAME);
  return 0;
}

// Mixes B over A with weight Alpha (0..255) into A.
void MixBitmaps(TkBitmap32& A, const TkBitmap32& B, int Alpha) {
  // The smaller pixel count bounds the loop, so unequal sizes can't run past either buffer. Pixels
  // are paired by plain index, however, so the two pictures only line up when their widths agree,
  // as they do in PaintButtonInto.
  const int n = std::min(A.Width() * A.Height(), B.Width() * B.Height());
  for (int i = 0; i < n; ++i) {
    uint32_t& d = A.Pixels()[size_t(i)];
    const uint32_t s = B.Pixels()[size_t(i)];
    d = (MixChannel(d >> 24, s >> 24, uint32_t(Alpha)) << 24) | (MixChannel((d >> 16) & 0xFF, (s >> 16) & 0xFF, uint32_t(Alpha)) << 16) |
        (MixChannel((d >> 8) & 0xFF, (s >> 8) & 0xFF, uint32_t(Alpha)) << 8) | MixChannel(d & 0xFF, s & 0xFF, uint32_t(Alpha));
  }
}

}  // namespace

// Blends premultiplied icon pixels into the image at R (nearest-neighbour to R's size).
void BlendIconIntoImage(TkBitmap32& Img, HICON Icon, TRect R) {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  // The size checks on R also protect the divisions by R.Width() and R.Height() below.
  if (!Icon || !GetIconPixels(Icon, &w, &h, &px) || w <= 0 || h <= 0 || R.Width() <= 0 || R.Height() <= 0) return;
  for (int y = 0; y < R.Height(); ++y) {
    const int dy = R.Top + y;
    if (dy < 0 || dy >= Img.Height()) continue;
    // Integer scaling picks the source row and can't reach h, because y stays below R.Height().
    // With a 32-pixel icon in a 16-pixel rectangle, row 5 reads source row 10.
    const int sy = y * h / R.Height();
    for (int x = 0; x < R.Width(); ++x) {
      const int dx = R.Left + x;
      if (dx < 0 || dx >= Img.Width()) continue;
      const uint32_t s = px[size_t(sy) * size_t(w) + size_t(x * w / R.Width())];
      const uint32_t a = s >> 24;
      if (!a) continue;
      uint32_t& d = Img.At(dx, dy);
      const uint32_t inv = 255 - a;
      // The source is premultiplied, so it is added as it is and only the image is scaled by the
      // remaining weight. A source value of 100 with alpha 128 over 200 gives 100 + 200 * 127 /
      // 255 = 199. The cap at 255 keeps a channel from spilling into its neighbour.
      auto ch = [&](int sh) { return std::min<uint32_t>(255, ((s >> sh) & 0xFF) + ((d >> sh) & 0xFF) * inv / 255); };
      d = 0xFF000000u | (ch(16) << 16) | (ch(8) << 8) | ch(0);
    }
  }
}

static void PaintMenuLineInto(TkSkinProvider& P, TkBitmap32& Img);

// ---- measures ----

int TkSkinProvider::CaptionHeight(bool /*UseExTitle*/) {
  if (!OwnerForm || !OwnerForm->HandleAllocated()) return 0;
  const DWORD style = FormStyleBits(OwnerForm);
  // WS_CAPTION is two bits, so the masked value is compared with the whole constant; a window with
  // only a border has just one of them. A minimized form has a caption height whatever its style.
  if (!((HasSkinnedFrame() && (style & WS_CAPTION) == WS_CAPTION) || FormIconic(OwnerForm))) return 0;
  const TBorderStyle bs = OwnerForm->BorderStyle();
  // A minimized tool window is measured with the normal caption height, not the small one.
  const bool tool = (bs == TBorderStyle::bsToolWindow || bs == TBorderStyle::bsSizeToolWin) && !FormIconic(OwnerForm);
  return GetSystemMetrics(tool ? SM_CYSMCAPTION : SM_CYCAPTION);
}

// A borderless form still counts as framed when it is a child window or an MDI child.
bool TkSkinProvider::HasSkinnedFrame() const {
  if (!OwnerForm) return false;
  return OwnerForm->BorderStyle() != TBorderStyle::bsNone || (FormStyleBits(OwnerForm) & WS_CHILD) ||
         OwnerForm->FormStyle() == TFormStyle::fsMDIChild;
}

// Offsets are relative to the window's top left corner, which is also pixel (0, 0) of the form
// image, so they serve as image coordinates directly. They are read from the live window on each
// call. A window at (100, 50) whose client area starts at screen point (108, 81) gives ClientLeft
// 8 and ClientTop 31.
TkcFrameGeometry TkSkinProvider::Geometry() {
  TkcFrameGeometry g;
  if (!OwnerForm || !OwnerForm->HandleAllocated()) return g;
  HWND h = OwnerForm->Handle();
  RECT wr, cr;
  GetWindowRect(h, &wr);
  GetClientRect(h, &cr);
  POINT org{0, 0};
  ClientToScreen(h, &org);
  g.Width = wr.right - wr.left;
  g.Height = wr.bottom - wr.top;
  g.ClientLeft = org.x - wr.left;
  g.ClientTop = org.y - wr.top;
  // The client rectangle starts at (0, 0), so its right and bottom are already the width and
  // height.
  g.ClientWidth = cr.right;
  g.ClientHeight = cr.bottom;
  const DWORD style = DWORD(GetWindowLongA(h, GWL_STYLE)), ex = DWORD(GetWindowLongA(h, GWL_EXSTYLE));
  // The border comes from the window style and not from the measured client offset, which also
  // contains the caption and any menu lines.
  g.Border = FrameWidthOfStyle(style, ex);
  g.Caption = CaptionHeight(true);
  return g;
}

// The grip needs a sizing frame and a form that isn't maximized, since otherwise there is nothing
// to drag.
bool TkSkinProvider::GripVisible() {
  return GripMode == TkGripMode::gmRightBottom && !FormZoomed(OwnerForm) && (FormStyleBits(OwnerForm) & WS_THICKFRAME);
}

int TkSkinProvider::MenuHeight() {
  if (!OwnerForm) return 0;
  TMainMenu* m = OwnerForm->Menu();
  // Zero tells the painters that there is no menu line. A menu marked AutoMerge counts as none
  // here, as does an empty one.
  if (!m || m->AutoMerge || !m->Items() || m->Items()->Count() == 0) return 0;
  if (OwnerForm->FormStyle() == TFormStyle::fsMDIChild || OwnerForm->BorderStyle() == TBorderStyle::bsDialog) return 0;
  return GetSystemMetrics(SM_CYMENU) - 1;
}

int TkSkinProvider::GetMenuLineCount() {
  // -1 means not measured yet, and RepaintNonClient sets it back to that. The early zero results
  // below aren't stored, so a form whose menu appears later is measured on the next call.
  if (MenuLineCount != -1) return MenuLineCount;
  if (!OwnerForm || !OwnerForm->Menu() || FormIconic(OwnerForm) || !OwnerForm->HandleAllocated()) return 0;
  HMENU hm = GetMenu(OwnerForm->Handle());
  RECT first;
  if (!hm || !GetMenuItemRect(OwnerForm->Handle(), hm, 0, &first)) return 0;
  // the bar's lines end where the client area begins
  const TkcFrameGeometry g = Geometry();
  RECT wr;
  GetWindowRect(OwnerForm->Handle(), &wr);
  const int clientTop = wr.top + g.ClientTop;
  const int lineH = std::max(1, GetSystemMetrics(SM_CYMENU));
  const int bottom = first.bottom;
  // Only the first item's bottom edge is known, so the remaining lines are derived from the gap
  // down to the client area. With lines of 20, a client top of 121 and a first bottom of 120 there
  // is one line; a first bottom of 100 leaves 21, and 21 / 20 + 1 gives two.
  MenuLineCount = bottom >= clientTop - 1 ? 1 : (clientTop - bottom) / lineH + 1;
  return MenuLineCount;
}

int TkSkinProvider::ImageWidth() { return Geometry().Width; }

int TkSkinProvider::ImageHeight() {
  const TkcFrameGeometry g = Geometry();
  return g.Height;
}

int TkSkinProvider::ClientOffsetX() { return Geometry().ClientLeft; }
int TkSkinProvider::ClientOffsetY() { return Geometry().ClientTop; }
int TkSkinProvider::MaximizedTitleHeight() {
  TkSkinManager* M = SkinManager();
  if (!M) return 0;
  const auto& d = M->SkinData();
  // A maximized title height of zero means the skin sets none, and the normal title height is
  // used.
  return d.MaxTitleHeight ? d.MaxTitleHeight : d.TitleHeight;
}

TPoint TkSkinProvider::FormScreenOrigin() {
  // The zeroed rectangle is the answer for a form without a window, and ScreenToFormImage then
  // returns its input unchanged.
  RECT wr{0, 0, 0, 0};
  if (OwnerForm && OwnerForm->HandleAllocated()) GetWindowRect(OwnerForm->Handle(), &wr);
  return TPoint(wr.left, wr.top);
}

TPoint TkSkinProvider::ScreenToFormImage(int X, int Y) {
  const TPoint o = FormScreenOrigin();
  return TPoint(X - o.X, Y - o.Y);
}

bool TkSkinProvider::IconVisible() {
  if (!OwnerForm || !FShowAppIcon || !FTitleIcon->Visible()) return false;
  // Dialogs, tool windows and borderless forms get no title icon, even with a system menu.
  const TBorderStyle bs = OwnerForm->BorderStyle();
  return (bs == TBorderStyle::bsSingle || bs == TBorderStyle::bsSizeable) &&
         OwnerForm->BorderIcons().Contains(TBorderIcon::biSystemMenu);
}

int TkSkinProvider::TitleIconWidth() {
  if (!IconVisible()) return 0;
  // A width of 0 stands for automatic and takes the size from the caption height. TitleIconHeight
  // treats its own value the same way, so one can be fixed while the other follows the caption.
  return FTitleIcon->Width != 0 ? FTitleIcon->Width : TitleIconSizeFor(Geometry().Caption);
}

int TkSkinProvider::TitleIconHeight() {
  if (!IconVisible()) return 0;
  return FTitleIcon->Height != 0 ? FTitleIcon->Height : TitleIconSizeFor(Geometry().Caption);
}

void TkSkinProvider::PaintTitleIcon(TkBitmap32& Img) {
  // IconRect comes from LayoutTitle, which must have run for the current window size before this
  // is called.
  if (!IconVisible() || IconRect.Width() <= 0 || IconRect.Height() <= 0) return;
  TBitmap* glyph = FTitleIcon->Glyph();
  // The glyph set on the title icon wins, then the form's own icon, then the application's. If
  // none of them exists the title is left as it was.
  if (glyph->Empty()) {
    HICON icon = nullptr;
    if (OwnerForm->Icon() && !OwnerForm->Icon()->Empty()) icon = OwnerForm->Icon()->Handle();
    else if (TIcon* app = AppSmallIcon()) icon = app->Handle();
    if (icon) BlendIconIntoImage(Img, icon, IconRect);
    return;
  }
  TkBitmap32 src = BitmapToArgb(glyph);
  if (glyph->PixelFormat() == TPixelFormat::pf32bit) {
    // a picture with its own alpha goes in at its own size
    AlphaBlendRect(TRect(IconRect.Left, IconRect.Top, IconRect.Left + src.Width(), IconRect.Top + src.Height()),
                   TRect(0, 0, src.Width(), src.Height()), Img, &src, BuildCacheInfo(&Img, 0, 0), true);
    return;
  }
  // others are stretched to the icon's size, magenta showing the title through
  const int w = IconRect.Width(), h = IconRect.Height();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The top byte is masked off so that the comparison with magenta looks at the colour alone.
      // Painted pixels then get full alpha, and the Contains test drops those that fall outside a
      // small image.
      const uint32_t px = src.At(x * src.Width() / w, y * src.Height() / h) & 0xFFFFFF;
      if (px != 0xFF00FF && Img.Contains(IconRect.Left + x, IconRect.Top + y))
        Img.At(IconRect.Left + x, IconRect.Top + y) = px | 0xFF000000u;
    }
}

void TkSkinProvider::PaintAddedTitle(TkBitmap32& Img, TRect R, unsigned Format) {
  TkSkinManager* M = SkinManager();
  TColor color = FAddedTitle->Font()->Color();
  if (M && TitleSectionIndex >= 0) {
    const TkGeneralData& ts = M->gd()[size_t(TitleSectionIndex)];
    // clNone and clWindowText both count as no colour chosen and take the title section's colour,
    // the hot one on an active form. A chosen colour is used unchanged while active and is mixed
    // evenly with the section's normal colour while inactive, so that it fades along with the
    // title.
    if (color == clNone || color == clWindowText) color = IsActive ? ts.HotFontColor[0] : ts.FontColor[0];
    else if (!IsActive) color = MixColorsEvenly(ts.FontColor[0], ColorToRGB(color));
  } else if (color == clNone) {
    // Without a title section only clNone is replaced; clWindowText stays as it is.
    color = clCaptionText;
  }
  DrawArgbTextColor(Img, FAddedTitle->Text(), R, Format, ColorToRGB(color), TextFontOf(FAddedTitle->Font()));
}

// -1 covers both missing skin data and a missing manager, and callers pass the result through
// IsMaskIndexValid before using it.
int TkSkinProvider::GripMaskIndex() const {
  TkSkinManager* M = SkinData ? SkinData->SkinManager() : nullptr;
  return M ? M->ConstData.GripMask : -1;
}

TRect TkSkinProvider::GripRect() {
  TkSkinManager* M = SkinManager();
  const int gm = GripMaskIndex();
  if (!M || !M->IsMaskIndexValid(gm)) return TRect();
  const TkMaskData& mask = M->ma()[size_t(gm)];
  const int w = MaskImageWidth(mask), h = MaskImageHeight(mask);
  const TkcFrameGeometry g = Geometry();
  // The grip sits one pixel inside the frame. In a 400 wide window with a border of 4 and a 16
  // wide mask, x is 379 and the grip ends before 395, while the frame starts at 396.
  const int x = g.Width - w - g.Border - 1, y = g.Height - h - g.Border - 1;
  return TRect(x, y, x + w, y + h);
}

// ---- region ----

void TkSkinProvider::BuildCornerRects() {
  // The list is rebuilt from nothing each time, because the rectangles depend on the current
  // window size and skin.
  CornerRects.clear();
  TkSkinManager* M = SkinManager();
  if (!M || !OwnerForm) return;
  const int W = ImageWidth(), H = ImageHeight();
  if (M->IsMaskIndexValid(SkinData->BorderMaskIndex)) {
    const TkMaskData& m = M->ma()[size_t(SkinData->BorderMaskIndex)];
    AddMaskCornerRects(CornerRects, W, m, 0, false);
    // The bottom corners start at H - m.MB, the top of the mask's lower strip.
    AddMaskCornerRects(CornerRects, W, m, H - m.MB, true);
  }
  const std::string title = FTitleSkin.empty() ? "FORMTITLE" : FTitleSkin;
  const int ti = M->FindSectionIndex(title);
  if (ti >= 0) {
    const int tm = M->FindMaskInherited(ti, title, "BORDERSMASK");
    // The title's mask adds cuts at the top only. They may overlap those of the border mask, which
    // does no harm because CreateFormRegion subtracts them one by one.
    if (M->IsMaskIndexValid(tm)) AddMaskCornerRects(CornerRects, W, M->ma()[size_t(tm)], 0, false);
  }
}

// Uses the rectangles left by the last BuildCornerRects, so that has to run first. The caller owns
// the returned region.
HRGN TkSkinProvider::CreateFormRegion(int X, int Y) {
  HRGN rgn = CreateRectRgn(X, Y, X + ImageWidth(), Y + ImageHeight());
  for (const TRect& r : CornerRects) {
    HRGN cut = CreateRectRgn(X + r.Left, Y + r.Top, X + r.Right, Y + r.Bottom);
    CombineRgn(rgn, rgn, cut, RGN_DIFF);
    // CombineRgn has already worked the piece into rgn, so it must be deleted here or a GDI handle
    // would leak for each corner.
    DeleteObject(cut);
  }
  return rgn;
}

void TkSkinProvider::UpdateRegion(bool Repaint) {
  if (!FDrawNonClientArea || !OwnerForm || !OwnerForm->HandleAllocated()) return;
  const bool minimized = FormIconic(OwnerForm);
  if (!HasSkinnedFrame() && !(FormStyleBits(OwnerForm) & WS_THICKFRAME) && !minimized) return;
  HWND h = OwnerForm->Handle();
  if (OwnerForm->Parent()) {
    // A form placed inside a parent gets no shape of its own; the null region removes one it may
    // have had before.
    SetWindowRgn(h, nullptr, FALSE);
    return;
  }
  HRGN rgn;
  const bool zoomed = FormZoomed(OwnerForm);
  // An MDI child keeps its cut corners even when maximized; other maximized forms take the plain
  // rectangle below.
  if (!zoomed || OwnerForm->FormStyle() == TFormStyle::fsMDIChild) {
    BuildCornerRects();
    rgn = CreateFormRegion(0, 0);
  } else {
    const TkcFrameGeometry g = Geometry();
    // The frame of a maximized top-level window hangs over the screen edges, so the region leaves
    // it out on all four sides and keeps it from showing on a neighbouring monitor.
    rgn = CreateRectRgn(g.Border, g.Border, g.Width - g.Border, g.Height - g.Border);
  }
  RegionDirty = false;
  // Once it accepts the region the system owns it, so the handle must not be deleted or used again
  // here.
  SetWindowRgn(h, rgn, Repaint);
}

// ---- the image ----

void TkSkinProvider::LayoutTitle() {
  TkSkinManager* M = SkinManager();
  const TkcFrameGeometry g = Geometry();
  const int caption = g.Caption;
  const bool zoomed = FormZoomed(OwnerForm);
  // Half the caption plus half the border, by integer division. A caption of 23 and a border of 4
  // give 11 + 2 = 13, and a maximized form gets 15.
  TitleCenterY = caption / 2 + g.Border / 2 + (zoomed ? 2 : 0);
  TitleBottom = g.Border + caption;
  const auto& sd = M->SkinData();
  // Without an icon the rectangle keeps its position but has no width. The caption's left edge
  // then gains nothing from it, while IconRect.Right still serves PaintTitleButton as a left
  // limit.
  IconRect = TRect(g.Border + sd.BILeft, 0, g.Border + sd.BILeft, 0);
  if (IconVisible()) {
    const int w = TitleIconWidth(), h = TitleIconHeight();
    IconRect = TRect(IconRect.Left, TitleCenterY - h / 2, IconRect.Left + w, TitleCenterY - h / 2 + h);
  }
  auto widthOf = [&](const TitleButtonRec& B) {
    // 21 is the stand-by width for a button whose image the skin lacks; closeH below uses the same
    // number for the height.
    if (!M->IsMaskIndexValid(B.ImageIndex)) return 21;
    return MaskImageWidth(M->ma()[size_t(B.ImageIndex)]);
  };
  int closeH = 21;
  if (M->IsMaskIndexValid(CloseBtn.ImageIndex)) closeH = MaskImageHeight(M->ma()[size_t(CloseBtn.ImageIndex)]);
  const TkcSystemMenuRights rights = SystemMenuRights();
  TkcTitleRowInput in;
  in.ImageWidth = g.Width;
  in.FrameWidth = g.Border;
  in.BIRight = sd.BIRight;
  in.BISpace = sd.BISpace;
  in.Large = LargeTitleButtons;
  in.AlignTop = sd.BIVertAlign == 1;
  in.TitleTop = zoomed ? GetSystemMetrics(SM_CXFRAME) - 1 : 0;
  in.TitleCenterY = TitleCenterY;
  in.ButtonHeight = closeH;
  in.CloseWidth = widthOf(CloseBtn);
  in.MaxWidth = widthOf(MaximizeBtn);
  in.MinWidth = widthOf(MinimizeBtn);
  in.HelpWidth = widthOf(HelpBtn);
  in.SystemMenu = OwnerForm->BorderIcons().Contains(TBorderIcon::biSystemMenu);
  in.ShowMax = rights.MaxVisible;
  in.ShowMin = rights.MinVisible;
  in.ShowHelp = OwnerForm->BorderIcons().Contains(TBorderIcon::biHelp);
  const TkcTitleRow row = LayoutTitleRow(in);
  CloseBtn.Rect = row.Close;
  MaximizeBtn.Rect = row.Max;
  MinimizeBtn.Rect = row.Min;
  HelpBtn.Rect = row.Help;
  {
    // user buttons and title-bar items continue leftward from the system buttons
    const int titleRight = g.Width - sd.BIRight - g.Border;
    int x = titleRight;
    // Finds the leftmost visible system button, ignoring those without width. The skin's spacing
    // is subtracted only for large buttons: a leftmost edge of 320 with a spacing of 2 gives 318,
    // while with small buttons it stays 320.
    for (const TRect& r : {row.Close, row.Max, row.Min, row.Help})
      if (r.Width() > 0) x = std::min(x, int(r.Left) - sd.BISpace * (LargeTitleButtons ? 1 : 0));
    ExtraTitleLeft = LayoutExtraTitleElements(x, titleRight, in.TitleTop);
  }
  // the maximize button shows the restore image on a maximized form
  const int gi = M->FindSectionIndex(GlobalInfo);
  if (gi >= 0 && LargeTitleButtons) {
    MaximizeBtn.ImageIndex = M->FindMaskInherited(gi, GlobalInfo, zoomed ? "BICONNORM" : "BICONMAX");
  } else if (gi >= 0) {
    // Small buttons prefer the small image and fall back to the large one when the skin has no
    // small one. The large mode above has no such fallback.
    MaximizeBtn.ImageIndex = M->FindMaskInherited(gi, GlobalInfo, zoomed ? "SICONNORM" : "SICONMAX");
    if (MaximizeBtn.ImageIndex < 0) MaximizeBtn.ImageIndex = M->FindMaskInherited(gi, GlobalInfo, zoomed ? "BICONNORM" : "BICONMAX");
  }
}

// Returns true when the cache holds a current picture of the form, whether reused or freshly
// painted, and false when it can't or mustn't be painted now. The layers go from back to front:
// form section, title, icon, caption, grip and last the buttons.
bool TkSkinProvider::PrepareFormImage() {
  if (!OwnerForm || !OwnerForm->HandleAllocated() || !SkinActive()) return false;
  if (OwnerForm->ControlState().Contains(csCreating)) return false;
  // In these states the cached picture has to stay as it is, so the call refuses to repaint it.
  // PaintFormImage knows this and accepts the old picture.
  if (ProviderState & (fsMovingWithBlend | fsImageReady)) return false;
  if (SkinData->SectionIndex < 0) return false;
  TkSkinManager* M = SkinManager();
  const int W = ImageWidth(), H = ImageHeight();
  if (W <= 0 || H <= 0) return false;
  if (!SkinData->CacheBitmap) {
    SkinData->CacheBitmap = std::make_unique<TkBitmap32>(W, H);
    SkinData->UpdatePlainBackgroundState(false);
    // A form still loading skips this message to its child controls.
    if (!OwnerForm->ComponentState().Contains(csLoading))
      BroadcastToChildControls(OwnerForm, SuiteMessage, SuiteWParam(scPlainBgState), 1);
  }
  TkBitmap32& img = *SkinData->CacheBitmap;
  // Comparing the size as well catches a resize that reached this point without the background
  // being marked dirty.
  if (!SkinData->BackgroundDirty && img.Width() == W && img.Height() == H) {
    SkinData->SetUpdatingFlag(false);
    return true;
  }
  // The layout comes before any painting, because the icon, the strip, the caption limits and the
  // buttons are all placed by it.
  LayoutTitle();
  // The new picture may have another size or other corners. PaintNonClient sees this flag and
  // renews the window region before it shows the image.
  RegionDirty = true;
  img.SetSize(W, H);
  const TkGeneralData& sec = M->gd()[size_t(SkinData->SectionIndex)];
  // Limits the state to those the section has. An active form with two states uses 1, with one
  // state 0; the inner max keeps a count of zero from giving -1.
  const int state = std::min(IsActive ? 1 : 0, std::max(0, sec.States - 1));
  const TRect FR(0, 0, W, H);
  // the form section: background, corner images and the border mask
  PaintSkinDataItem(*SkinData, EmptyCacheInfo, state, FR, TPoint(OwnerForm->Left(), OwnerForm->Top()), img, false);
  PaintMdiArea(img);
  const TkcFrameGeometry g = Geometry();
  // The image serves as its own background from here on, so the later layers blend over what is
  // already painted.
  TkcCacheInfo self = BuildCacheInfo(&img, 0, 0);
  if (g.Caption > 0 && FDrawNonClientArea) {
    // title band
    if (TitleSectionIndex < 0) TitleSectionIndex = M->FindSectionIndex(FTitleSkin.empty() ? "FORMTITLE" : FTitleSkin);
    if (TitleSectionIndex >= 0) {
      const TkGeneralData& ts = M->gd()[size_t(TitleSectionIndex)];
      const int tstate = std::min(IsActive ? 1 : 0, std::max(0, ts.States - 1));
      PaintSectionItem(TitleSectionIndex, ts.SectionName, self, tstate, TRect(0, 0, W, TitleBottom), TPoint(0, 0), img, M);
    }
    // the TITLEBAR strip behind the system buttons
    const int tb = M->FindMaskInherited(SkinData->SectionIndex, SkinData->SkinSection(), "TITLEBAR");
    if (M->IsMaskIndexValid(tb) && OwnerForm->BorderIcons().Contains(TBorderIcon::biSystemMenu)) {
      // The strip begins one mask width to the left of the leftmost button and runs to the
      // window's right edge, limited to 0 in a narrow window.
      const int left = std::min({CloseBtn.Rect.Left, MaximizeBtn.Rect.Left, MinimizeBtn.Rect.Left, HelpBtn.Rect.Left}) -
                       MaskImageWidth(M->ma()[size_t(tb)]);
      PaintMaskNineSlice(img, TRect(std::max(0, left), 0, W, g.Border + g.Caption), self, M->ma()[size_t(tb)], state, false);
    }
    PaintTitleIcon(img);
    // caption text
    int left = g.Border + IconRect.Width() + M->SkinData().BILeft + 4;
    int right = std::min({CloseBtn.Rect.Left, MaximizeBtn.Rect.Left, MinimizeBtn.Rect.Left, HelpBtn.Rect.Left,
                          W - g.Border, ExtraTitleLeft}) - 6;
    int centerY = TitleCenterY;
    const bool showCaption =
        TitleBarCaptionBand(left, right, centerY) ? TitleBar->ShowCaption() : FAddedTitle->ShowMainCaption();
    TkTextFont font;
    font.Bold = true;
    // A fixed 15-pixel line is centred on the title: a centre of 13 gives a rectangle from 6 to
    // 21.
    const int th = 15;
    TRect tr(left, centerY - th / 2, right, centerY - th / 2 + th);
    const std::string& added = FAddedTitle->Text();
    const int aw = added.empty() ? 0 : FontTextSize(TextFontOf(FAddedTitle->Font()), added).cx;
    const unsigned fmt =
        DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX | OwnerForm->DrawTextBiDiModeFlagsReadingOnly();
    if (tr.Width() > 0) {
      // the window's own text: an MDI frame names its maximised child there
      const std::string text = !showCaption               ? std::string()
                               : OwnerForm->HandleAllocated() ? OwnerForm->GetText()
                                                              : OwnerForm->Caption();
      const int tw = text.empty() ? 0 : FontTextSize(font, text).cx;
      // The 4-pixel gap counts only when there is an added title, so that caption and added title
      // are aligned as one block.
      const int extra = aw > 0 ? aw + 4 : 0;
      // a form laid out right to left puts a left-aligned caption at the right and the reverse
      TAlignment alignment = FCaptionAlignment;
      if (OwnerForm->UseRightToLeftAlignment() && alignment != TAlignment::taCenter)
        alignment = alignment == TAlignment::taLeftJustify ? TAlignment::taRightJustify : TAlignment::taLeftJustify;
      if (alignment == TAlignment::taCenter) {
        // With 300 pixels available, a caption of 100 and an extra of 54, the left edge moves by
        // 73. Text that doesn't fit stays at the left edge and is cut with an ellipsis.
        if (tr.Width() > tw + extra) tr.Left += (tr.Width() - tw - extra) / 2;
      } else if (alignment == TAlignment::taRightJustify) {
        if (tr.Width() > tw + extra + 4) tr.Left = tr.Right - tw - extra - 4;
      }
      if (!text.empty()) {
        const int textSec = CaptionSectionIndex >= 0 ? CaptionSectionIndex : TitleSectionIndex;
        // The glow has to be painted before the text, or it would cover the letters.
        PaintCaptionGlow(img, text, tr, fmt, textSec, font);
        DrawArgbText(img, text, false, tr, fmt, textSec, IsActive, M, clCaptionText, font);
        // the added title follows the caption as far as the caption reaches
        tr.Left = std::min<int>(tr.Right, tr.Left + tw + 4);
      }
      // With no caption text tr.Left hasn't moved, so the added title takes the caption's place.
      // Its right edge never passes the caption area.
      if (aw > 0) PaintAddedTitle(img, TRect(tr.Left, tr.Top, std::min<int>(tr.Right, tr.Left + aw + 4), tr.Bottom), fmt);
    }
  }
  // the grip
  if (GripVisible() && M->IsMaskIndexValid(GripMaskIndex())) {
    const TRect gr = GripRect();
    DrawMaskGlyph(img, gr.Left, gr.Top, M->ma()[size_t(GripMaskIndex())], 0, self, 1);
  }
  // the clean title background behind the buttons, then the buttons
  if (g.Caption > 0 && FDrawNonClientArea) {
    // Saves the title area with everything but the buttons on it. PaintTitleButtons and
    // ShowTitleButtonLook copy from it before drawing, so repeated paints don't pile up
    // half-transparent faces. It must therefore be taken before the first PaintTitleButtons.
    const int bandLeft = std::max(0, std::min({CloseBtn.Rect.Left, MaximizeBtn.Rect.Left, MinimizeBtn.Rect.Left,
                                               HelpBtn.Rect.Left, ExtraElementsLeft()}) - 2);
    WorkBitmapOrigin = TPoint(bandLeft, 0);
    // The height is limited to the image, which for a minimized window can be lower than border,
    // caption and margin together.
    WorkBitmap.SetSize(W - bandLeft, std::min(H, g.Border + g.Caption + 2));
    CopyRect(WorkBitmap, 0, 0, img, TRect(bandLeft, 0, W, WorkBitmap.Height()));
    PaintTitleButtons();
  }
  MenuLineDirty = true;
  FramePainted = true;
  SkinData->BackgroundDirty = false;
  SkinData->SetUpdatingFlag(false);
  return true;
}

void TkSkinProvider::PaintButtonInto(TkBitmap32& Image, TitleButtonRec& B, bool Enabled, int Alpha) {
  TkSkinManager* M = SkinManager();
  if (!M || !M->IsMaskIndexValid(B.ImageIndex) || B.Rect.Width() <= 0) return;
  const TkMaskData& mask = M->ma()[size_t(B.ImageIndex)];
  TkcCacheInfo bg = BuildCacheInfo(&Image, 0, 0);
  // Dimming applies only to a button at rest; one that is hovered or pressed shows its full face
  // even on an inactive form.
  const bool dim = (!Enabled || !IsActive) && B.State == 0;
  // A negative Alpha asks for the plain face, even while a fade is running.
  if (Alpha >= 0 && B.Fade.Running()) {
    // the faded look: the normal face mixed with the target face
    const int target = std::max(0, B.Fade.TargetState());
    TkBitmap32 normal(B.Rect.Width(), B.Rect.Height()), look(B.Rect.Width(), B.Rect.Height());
    // Both copies start from the background under the button, so mixing them changes only the
    // glyph. Image must therefore hold the clean background here, not an earlier face.
    CopyRect(normal, 0, 0, Image, B.Rect);
    CopyRect(look, 0, 0, Image, B.Rect);
    TkcCacheInfo nb = BuildCacheInfo(&normal, 0, 0), lb = BuildCacheInfo(&look, 0, 0);
    DrawMaskGlyph(normal, 0, 0, mask, 0, nb, dim ? 0 : 1);
    // A skin may supply fewer frames than there are states. With two frames, target 2 is drawn as
    // frame 1.
    DrawMaskGlyph(look, 0, 0, mask, std::min(target, mask.FrameCount - 1), lb, 1);
    MixBitmaps(normal, look, Alpha);
    CopyRect(Image, B.Rect.Left, B.Rect.Top, normal, TRect(0, 0, normal.Width(), normal.Height()));
    return;
  }
  DrawMaskGlyph(Image, B.Rect.Left, B.Rect.Top, mask, std::min<int>(B.State, mask.FrameCount - 1), bg, dim ? 0 : 1);
}

void TkSkinProvider::PaintTitleButtons() {
  if (!HasSkinnedFrame() || !SkinData->CacheBitmap) return;
  TkBitmap32& img = *SkinData->CacheBitmap;
  // the clean background first
  CopyRect(img, WorkBitmapOrigin.X, WorkBitmapOrigin.Y, WorkBitmap, TRect(0, 0, WorkBitmap.Width(), WorkBitmap.Height()));
  PaintExtraTitleElements(img);
  // Without a system menu none of the system buttons are drawn, but the extra title elements above
  // still are.
  if (!OwnerForm->BorderIcons().Contains(TBorderIcon::biSystemMenu)) return;
  const TkcSystemMenuRights r = SystemMenuRights();
  PaintButtonInto(img, CloseBtn, r.CloseEnabled, -1);
  if (r.MaxVisible) PaintButtonInto(img, MaximizeBtn, r.MaxEnabled || r.RestoreEnabled, -1);
  // The button stays enabled on a minimized form, whatever the system menu says about minimizing.
  if (r.MinVisible) PaintButtonInto(img, MinimizeBtn, r.MinEnabled || FormIconic(OwnerForm), -1);
  if (OwnerForm->BorderIcons().Contains(TBorderIcon::biHelp)) PaintButtonInto(img, HelpBtn, true, -1);
}

// The menu line: the MENULINE section and the bar's items where the window's menu tracking has
// them, the highlighted one over the selection section.
void TkSkinProvider::PaintMenuLine(TkBitmap32& Img) {
  // The menus are set up first, since the painter below reads the items and their rectangles from
  // the window's real menu.
  InitMenus();
  PaintMenuLineInto(*this, Img);
}

static void PaintMenuLineInto(TkSkinProvider& P, TkBitmap32& Img) {
  TkSkinManager* M = P.SkinManager();
  TCustomForm* F = P.OwnerForm;
  if (!M || !F || !F->HandleAllocated() || P.MenuHeight() <= 0) return;
  HMENU hm = GetMenu(F->Handle());
  if (!hm) return;
  const TkcFrameGeometry g = P.Geometry();
  const int lines = std::max(1, P.GetMenuLineCount());
  const int top = g.Border + g.Caption;
  // The band reaches from the caption down to the client area, so it covers a menu wrapped over
  // several lines too. The max keeps it from turning negative when the client area starts higher,
  // and the check below then ends the painting.
  const TRect band(g.Border, top, g.Width - g.Border, std::max(top, g.ClientTop));
  if (band.Height() <= 0) return;
  // A custom section name counts only if the skin really contains it; otherwise the standard one
  // is used.
  const std::string name = !P.MenuLineSkin().empty() && M->FindSectionIndex(P.MenuLineSkin()) >= 0 ? P.MenuLineSkin() : "MENULINE";
  const int si = M->FindSectionIndex(name);
  TkcCacheInfo self = BuildCacheInfo(&Img, 0, 0);
  if (si >= 0) PaintSectionItem(si, name, self, 0, band, TPoint(0, 0), Img, M);
  else FillArgbRect(Img, band, clMenu, 255);
  (void)lines;
  const TPoint origin = P.FormScreenOrigin();
  const int sel = M->FindSectionIndex("SELECTION");
  const int n = GetMenuItemCount(hm);
  for (int i = 0; i < n; ++i) {
    RECT r;
    if (!GetMenuItemRect(F->Handle(), hm, UINT(i), &r)) continue;
    // GetMenuItemRect reports screen coordinates, so the window's origin is subtracted to get
    // image coordinates.
    TRect ir(r.left - origin.X, r.top - origin.Y, r.right - origin.X, r.bottom - origin.Y);
    const UINT st = GetMenuState(hm, UINT(i), MF_BYPOSITION);
    // The caption is the item's own: an owner-drawn entry keeps no text of its own that follows
    // the item's (a merged MDI child's item too, so the position in the form's own menu says
    // nothing). Entries the window system put there itself have only their text.
    std::string text;
    MENUITEMINFOA mii;
    mii.fMask = MIIM_DATA | MIIM_ID;
    TMenuItem* item = nullptr;
    if (GetMenuItemInfoA(hm, UINT(i), TRUE, &mii) && mii.dwItemData)
      if (TMenuItem* own = TMenuItem::FromCommand(mii.wID); own && reinterpret_cast<TMenuItem*>(mii.dwItemData) == own)
        item = own;
    if (item) {
      text = item->Caption();
    } else {
      // The zeroed buffer gives an empty caption if the call fails, and longer text is cut at 255
      // characters.
      char buf[256] = {};
      GetMenuStringA(hm, UINT(i), buf, sizeof buf, MF_BYPOSITION);
      text = buf;
    }
    const bool hot = (st & MF_HILITE) != 0;
    const TkTextFont font = MenuTextFont((st & MF_DEFAULT) != 0);
    if (hot && sel >= 0) PaintSectionItem(sel, "SELECTION", self, 1, ir, TPoint(0, 0), Img, M);
    // The highlighted text takes its colours from the selection section only if that was painted
    // behind it; otherwise it keeps those of the bar.
    const int textSec = hot && sel >= 0 ? sel : si;
    const UINT fmt = DT_CENTER | DT_VCENTER | DT_SINGLELINE | F->DrawTextBiDiModeFlagsReadingOnly();
    // A disabled item stays gray even while highlighted, though the selection behind it is still
    // painted.
    if (st & (MF_GRAYED | MF_DISABLED)) DrawArgbTextColor(Img, text, ir, fmt, clGrayText, font);
    else DrawArgbText(Img, text, false, ir, fmt, textSec, hot, M, clMenuText, font);
  }
  P.PaintMdiButtons(Img);
}

// Dc must have its origin at the window's corner, as a window DC does, because image coordinates
// are used on it unchanged.
void TkSkinProvider::PaintNonClient(HDC Dc) {
  if (!OwnerForm || !OwnerForm->HandleAllocated()) return;
  if (!PrepareFormImage() || !SkinData->CacheBitmap) return;
  // The window gets its shape before the image is shown, so old corners don't appear with the new
  // picture. False is passed because the painting follows right here.
  if (RegionDirty) UpdateRegion(false);
  TkBitmap32& img = *SkinData->CacheBitmap;
  // The line is painted on every call, not just after a rebuild, since the highlighted item can
  // change while the image stays valid.
  if (MenuHeight() > 0) PaintMenuLine(img);
  const TkcFrameGeometry g = Geometry();
  // only the frame goes to the window: the client area is painted on its own
  const int s = SaveDC(Dc);
  ExcludeClipRect(Dc, g.ClientLeft, g.ClientTop, g.ClientLeft + g.ClientWidth, g.ClientTop + g.ClientHeight);
  BlitToDc(Dc, 0, 0, img.Width(), img.Height(), img, 0, 0);
  // Takes the client area exclusion off again before the scroll bars are painted.
  RestoreDC(Dc, s);
  // the form's own scroll bars lie inside the frame, where the image has only the background
  if (FormScrollAdapter) FormScrollAdapter->PaintScrollBars(OwnerForm->Handle(), Dc);
}

void TkSkinProvider::PaintClientDC(HDC Dc) {
  if (!OwnerForm || !Dc) return;
  const TkcFrameGeometry g = Geometry();
  // A plain background needs no picture: the client area is filled with one colour, and only a
  // border reaching inside is taken from the image.
  if (!SkinData->NeedsCachedPaint()) {
    FillDcRect(Dc, TRect(0, 0, g.ClientWidth, g.ClientHeight), SkinData->EffectiveBackColor(0));
    PaintBorderInsideClient(Dc);
    return;
  }
  // The result isn't checked, because an existing picture is still good enough to copy when a
  // repaint is refused. Only a missing one ends the call.
  if (SkinData->BackgroundDirty || !SkinData->CacheBitmap) PrepareFormImage();
  if (!SkinData->CacheBitmap) return;
  const TRect src(g.ClientLeft, g.ClientTop, g.ClientLeft + g.ClientWidth, g.ClientTop + g.ClientHeight);
  CopyCacheExceptChildren(OwnerForm, SkinData.get(), src, TRect(0, 0, g.ClientWidth, g.ClientHeight), Dc, false, 0, 0);
}

// A fixed frame is the system's dialog frame wide; a skin whose border mask is wider reaches into
// the client area. Over a plain background those inner strips of the border come from the form
// image, so that the border keeps its width.
void TkSkinProvider::PaintBorderInsideClient(HDC Dc) {
  TkSkinManager* M = SkinManager();
  if (!M || !FDrawNonClientArea || !SkinData->CacheBitmap || OwnerForm->BorderStyle() != TBorderStyle::bsSingle ||
      !M->IsMaskIndexValid(SkinData->BorderMaskIndex))
    return;
  const TkBitmap32& img = *SkinData->CacheBitmap;
  const TkcFrameGeometry g = Geometry();
  // A picture of another size belongs to an earlier window size, and its border strips would land
  // in the wrong place.
  if (img.Width() != g.Width || img.Height() != g.Height) return;
  const int idx = SkinData->BorderMaskIndex;
  // Each value is how far the mask's margin reaches past the real frame. A left margin of 8 over a
  // client offset of 3 leaves a strip of 5; zero or less means that the border fits and nothing is
  // drawn on that side.
  const int left = M->MaskMarginLeft(idx) - g.ClientLeft, top = M->MaskMarginTop(idx) - g.ClientTop;
  const int right = M->MaskMarginRight(idx) - (g.Width - g.ClientLeft - g.ClientWidth);
  const int bottom = M->MaskMarginBottom(idx) - (g.Height - g.ClientTop - g.ClientHeight);
  const int cw = g.ClientWidth, ch = g.ClientHeight, cx = g.ClientLeft, cy = g.ClientTop;
  // Client point (0, 0) is image point (cx, cy). The strips are limited to the client size, and
  // where they overlap at the corners they copy the same pixels.
  if (top > 0) BlitToDc(Dc, 0, 0, cw, std::min(top, ch), img, cx, cy);
  if (left > 0) BlitToDc(Dc, 0, 0, std::min(left, cw), ch, img, cx, cy);
  if (right > 0)
    BlitToDc(Dc, std::max(0, cw - right), 0, std::min(right, cw), ch, img, cx + std::max(0, cw - right), cy);
  if (bottom > 0)
    BlitToDc(Dc, 0, std::max(0, ch - bottom), cw, std::min(bottom, ch), img, cx, cy + std::max(0, ch - bottom));
}

void TkSkinProvider::RepaintNonClient() {
  MarkBackgroundChanged();
  MenuLineDirty = true;
  MenuLineCount = -1;
  // SendMessage doesn't return until the message is handled, so the flags above must be set first
  // for this paint to see them.
  if (OwnerForm && OwnerForm->HandleAllocated()) SendMessageA(OwnerForm->Handle(), WM_NCPAINT, 0, 0);
}

void TkSkinProvider::PaintFormImage(TkBitmap32& Bmp) {
  // while a blended move or a hide holds the cache, the picture is made from it as it stands
  if (!PrepareFormImage() && !(ProviderState & (fsMovingWithBlend | fsImageReady))) return;
  if (!SkinData->CacheBitmap || SkinData->CacheBitmap->Empty()) return;
  // Works on a copy, so the client contents drawn below never get into the cached frame picture.
  Bmp = *SkinData->CacheBitmap;
  if (!OwnerForm || !OwnerForm->HandleAllocated()) return;
  const TkcFrameGeometry g = Geometry();
  TkBitmapDc dc(Bmp);
  if (!dc.Dc()) return;
  const int s = SaveDC(dc.Dc());
  // WM_PRINT draws from the client origin, so the origin is moved to where the client area lies in
  // the image. The clip after it is given in the moved coordinates and protects the painted frame.
  OffsetViewportOrgEx(dc.Dc(), g.ClientLeft, g.ClientTop, nullptr);
  IntersectClipRect(dc.Dc(), 0, 0, g.ClientWidth, g.ClientHeight);
  SendMessageA(OwnerForm->Handle(), WM_PRINT, WPARAM(dc.Dc()), PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
  RestoreDC(dc.Dc(), s);
  // Brings what was drawn on the DC back into Bmp, which makes it the last step.
  dc.StoreInto(Bmp);
}

// ---- title buttons ----

TitleButtonRec* TkSkinProvider::ButtonByCode(int Code) {
  switch (Code) {
    case HTMINBUTTON: return &MinimizeBtn;
    case HTMAXBUTTON: return &MaximizeBtn;
    case HTCLOSE: return &CloseBtn;
    case HTHELP: return &HelpBtn;
    default: return nullptr;
  }
}

void TkSkinProvider::PaintTitleButton(int Code) {
  TitleButtonRec* b = ButtonByCode(Code);
  if (!b || !OwnerForm || !OwnerForm->HandleAllocated() || !SkinData->CacheBitmap) return;
  // In a very narrow window the buttons slide over the icon, and one that starts left of its edge
  // isn't repainted.
  if (b->Rect.Left < IconRect.Right || b->Rect.Width() <= 0) return;
  // the faded path: a fade per button, stepped by the provider's timer
  int alpha = -1;
  if (!OwnerForm->Parent() && ProviderState == 0 && SkinManager() && SkinManager()->Effects.AllowGlowing()) {
    // A pressed button (state 2) changes in a single step, while the other states take ten.
    const int steps = b->State == 2 ? 1 : 10;
    // When no fade applies alpha stays at -1 and the button is shown at once in its final look.
    alpha = b->Fade.Start(b->State, steps, b->State != 0);
    if (b->Fade.TimerOn()) EnsureFadeTimer();
    if (alpha < 0 && b->Fade.TimerOn()) return;  // the next tick shows it
  }
  ShowTitleButtonLook(Code, alpha);
}

void TkSkinProvider::ShowTitleButtonLook(int Code, int Alpha) {
  TitleButtonRec* b = ButtonByCode(Code);
  if (!b || !OwnerForm || !OwnerForm->HandleAllocated() || !SkinData->CacheBitmap) return;
  // If the fade window shows the button, the cached image and the window stay untouched.
  if (ShowButtonFadeWindow(Code, *b, Alpha)) return;
  TkBitmap32& img = *SkinData->CacheBitmap;
  // Puts the clean background back before the new face is drawn. WorkBitmap begins at
  // WorkBitmapOrigin, so a button at 370 with an origin of 350 is read from column 20.
  CopyRect(img, b->Rect.Left, b->Rect.Top, WorkBitmap,
           TRect(b->Rect.Left - WorkBitmapOrigin.X, b->Rect.Top - WorkBitmapOrigin.Y, b->Rect.Right - WorkBitmapOrigin.X,
                 b->Rect.Bottom - WorkBitmapOrigin.Y));
  const TkcSystemMenuRights r = SystemMenuRights();
  const bool enabled = Code == HTCLOSE ? r.CloseEnabled : Code == HTMAXBUTTON ? (r.MaxEnabled || r.RestoreEnabled)
                       : Code == HTMINBUTTON ? r.MinEnabled : true;
  PaintButtonInto(img, *b, enabled, Alpha);
  // Copies only the button's rectangle to the window, which avoids repainting the whole frame at
  // each fade step.
  if (HDC dc = GetWindowDC(OwnerForm->Handle())) {
    BlitToDc(dc, b->Rect.Left, b->Rect.Top, b->Rect.Width(), b->Rect.Height(), img, b->Rect.Left, b->Rect.Top);
    ReleaseDC(OwnerForm->Handle(), dc);
  }
  // an inner form or an MDI child shows no glow: its halo would lie over its parent's other windows
  const bool shown = !OwnerForm->Parent() && OwnerForm->FormStyle() != TFormStyle::fsMDIChild;
  // The glow is attached to the border form's window when there is one, and to the form's own
  // window otherwise.
  UpdateTitleButtonGlow(SkinManager(), BorderForm ? BorderForm->Handle() : OwnerForm->Handle(), Code, b->State, b->Rect,
                        b->ImageIndex, shown, b->GlowIndex);
}

}  // namespace skin
