/*
 * Gives a dialog window a skinned frame: border, title, caption buttons, system menu and, where
 * the skin manager wants it, a separate border window with a shadow. Messages enter through
 * SkinWndProc, and its handlers mostly do no more than mark the picture or the region dirty and
 * ask for a repaint. PrepareCache then paints the whole frame into one shared cache bitmap, from
 * which the window's edges, the client background, the children's backgrounds and the border
 * window are served. Painting also lays out the button rectangles that hit testing reads later, so
 * a button can be hit once it has been painted. The window styles are saved before the system-menu
 * bit is taken off the window, and the caption rules work from the saved copies.
 */
#include "skin/forms/dialog_frame.h"

#include <algorithm>

#include "platform/user/icon.h"
#include "skin/core/animations.h"
#include "skin/core/broadcasts.h"
#include "skin/core/control_paint.h"
#include "skin/core/dc_helpers.h"
#include "skin/core/skin_effects.h"
#include "skin/core/skin_paint.h"
#include "skin/core/skin_text.h"
#include "skin/core/suite_helpers.h"
#include "skin/core/suite_message.h"
#include "skin/forms/dialog_hook.h"
#include "skin/forms/dialog_sysmenu.h"
#include "skin/forms/form_animation.h"
#include "skin/forms/skinable_menus.h"

namespace skin {

// Set by UpdateRegion before it hands over the new region, and cleared at the end of
// PaintNonClient. A WM_NCPAINT that arrives in between sees it and does not start another region.
// One flag serves the dialogs together.
bool SettingRegion = false;

namespace {
constexpr uint32_t DlgFrameModalStyle = 0x80;  // DS_MODALFRAME
// The bits of WS_EX_RTLREADING and WS_EX_LAYOUTRTL; either one makes PaintTitle set the caption
// text from the right.
constexpr uint32_t DlgFrameRtlReading = 0x2000, DlgFrameLayoutRtl = 0x400000;
constexpr WPARAM DlgFrameIconSmall = 0, DlgFrameIconBig = 1;
// A dialog that answers this query with the mark below keeps the region it has; UpdateRegion then
// leaves it alone.
constexpr UINT DlgFrameOwnRegionQuery = 0xBC4D;
constexpr WPARAM DlgFrameOwnRegionMark = 0x41A2;
constexpr UINT DlgFrameSetDefId = WM_USER + 1;  // DM_SETDEFID

// Reads the window's text into a buffer one byte longer than the reported length, for the
// terminating zero, and then cuts it to what was really copied. The text can be shorter by the
// second call, so the first length is not kept. No text gives an empty string.
std::string DlgFrameWindowText(HWND Wnd) {
  const int n = GetWindowTextLengthA(Wnd);
  if (n <= 0) return {};
  std::string s(size_t(n) + 1, '\0');
  const int got = GetWindowTextA(Wnd, s.data(), n + 1);
  s.resize(size_t(got < 0 ? 0 : got));
  return s;
}

// Tests the horizontal position only; DialogTitleHitCode has already checked the height against
// the button band. An empty rectangle contains no point, so a button that was not laid out cannot
// be hit at x = 0. Both edges count as inside.
bool DlgFrameInside(const TRect& R, TPoint P) {
  return R.Right > R.Left && P.X >= R.Left && P.X <= R.Right;
}

// Blends a premultiplied icon into the image at R (nearest neighbour to R's size).
void DlgFrameBlendIcon(TkBitmap32& Img, HICON Icon, TRect R) {
  // An icon without readable pixels or an empty target leaves the image as it is. Parts of R
  // outside the image are skipped pixel by pixel, so R may stick out on any side.
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  if (!Icon || !GetIconPixels(Icon, &w, &h, &px) || w <= 0 || h <= 0 || R.Width() <= 0 || R.Height() <= 0) return;
  for (int y = 0; y < R.Height(); ++y) {
    const int dy = R.Top + y;
    if (dy < 0 || dy >= Img.Height()) continue;
    for (int x = 0; x < R.Width(); ++x) {
      const int dx = R.Left + x;
      if (dx < 0 || dx >= Img.Width()) continue;
      // Maps the target pixel back to the source by integer division: with a 32 pixel icon drawn
      // 16 high, target row 5 takes source row 5 * 32 / 16 = 10.
      const uint32_t s = px[size_t(y * h / R.Height()) * size_t(w) + size_t(x * w / R.Width())];
      const uint32_t a = s >> 24;
      if (!a) continue;
      uint32_t& d = Img.At(dx, dy);
      // The source is already multiplied by its alpha, so only the old pixel is weighted. With a =
      // 128, source 128 and old 200 this gives 128 + 200 * 127 / 255 = 227. The limit of 255 keeps
      // a sum that is too large from spilling into the next channel.
      auto ch = [&](int sh) { return std::min<uint32_t>(255, ((s >> sh) & 0xFF) + ((d >> sh) & 0xFF) * (255 - a) / 255); };
      // The result is marked opaque, whatever alpha the image held there before.
      d = 0xFF000000u | (ch(16) << 16) | (ch(8) << 8) | ch(0);
    }
  }
}
}  // namespace

// ---- pure rules ----

uint8_t DialogBorderKindOf(uint32_t Style) {
  // WS_CAPTION consists of two bits, so it is compared as a whole: a popup with just one of them
  // counts as having no caption. This test comes first, so such a popup gets kind 2 even with a
  // sizing frame. A captioned dialog gets 3 with a thick frame, 0 with the modal frame alone, and
  // 3 with neither.
  if ((Style & WS_POPUP) && (Style & WS_CAPTION) != WS_CAPTION) return 2;
  if (Style & WS_THICKFRAME) return 3;
  if (Style & DlgFrameModalStyle) return 0;
  return 3;
}

// Works from plain values, without a window, so the caller decides which styles count. A maximize
// box on a zoomed dialog gives RestoreEnabled but not MaxEnabled; on a normal dialog of kind 3 it
// is the other way round. Restoring asks for a maximize box even when the dialog is iconic.
TkcDialogCaptionFlags DialogCaptionFlagsOf(uint32_t Style, uint32_t ExStyle, bool NoCloseClass, uint8_t BorderKind,
                                           bool Zoomed, bool Iconic) {
  TkcDialogCaptionFlags f;
  f.HasSysMenu = (Style & WS_SYSMENU) != 0;
  f.HasHelp = (ExStyle & WS_EX_CONTEXTHELP) != 0;
  f.HasMax = (Style & WS_MAXIMIZEBOX) != 0;
  f.HasMin = (Style & WS_MINIMIZEBOX) != 0;
  f.CloseEnabled = f.HasSysMenu && !NoCloseClass;
  f.MaxEnabled = f.HasMax && !Zoomed && (BorderKind == 1 || BorderKind == 3 || BorderKind == 5);
  f.MinEnabled = f.HasMin && !Iconic;
  f.RestoreEnabled = f.HasMax && (Iconic || Zoomed);
  return f;
}

// Turns a point in window coordinates into a hit code; 0 means that the frame has no opinion and
// the system's answer is wanted. Inside the band the icon is tested before the buttons, and what
// is left over is caption. A disabled close button gives 0, while a maximize or minimize button
// that can do nothing acts as caption.
int DialogTitleHitCode(const TkcTitleHitInput& In) {
  const TPoint P = In.P;
  if (P.Y >= In.BandTop && P.Y <= In.BandBottom) {
    if (P.X >= In.IconLeft && P.X <= In.IconRight) return HTSYSMENU;
    if (DlgFrameInside(In.Close, P)) return In.Flags.CloseEnabled ? HTCLOSE : 0;
    if (DlgFrameInside(In.Max, P)) return In.Flags.MaxEnabled || In.Flags.RestoreEnabled ? HTMAXBUTTON : HTCAPTION;
    // Iconic is asked directly because an iconic dialog without a maximize box has neither
    // MinEnabled nor RestoreEnabled, and its minimize button still has to restore it.
    if (DlgFrameInside(In.Min, P)) return In.Iconic || In.Flags.MinEnabled ? HTMINBUTTON : HTCAPTION;
    if (DlgFrameInside(In.Help, P)) return HTHELP;
    return HTCAPTION;
  }
  // The outermost pixels of a zoomed dialog are given away as transparent: in a width of 800 these
  // are x = 0 and 1 on the left and x = 797 to 799 on the right.
  if (In.Zoomed && (P.X < 2 || P.Y < 2 || P.X > In.Width - 4 || P.Y > In.Height - 4)) return HTTRANSPARENT;
  return 0;
}

// Reaches the direct children in z-order, not their children. The next sibling is asked for after
// the message was handled, so a child has to survive its message for the walk to go on.
void SendToChildWindows(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  for (HWND c = GetTopWindow(Wnd); c; c = GetWindow(c, GW_HWNDNEXT)) SendMessageA(c, Msg, WParam, LParam);
}

// Takes the visible children out of the clip region so that the background is not painted over
// them. DX and DY shift client coordinates to those of the DC; EraseBackground paints in a client
// DC and passes 0 for both.
void ExcludeChildRects(HDC DC, HWND Wnd, int DX, int DY) {
  for (HWND c = GetTopWindow(Wnd); c; c = GetWindow(c, GW_HWNDNEXT)) {
    const DWORD style = DWORD(GetWindowLongA(c, GWL_STYLE));
    // Low style bits of 7 are those of a group box (BS_GROUPBOX). Such a child stays in the
    // painted area, since the dialog's background shows inside it. The test looks at the style
    // alone, whatever the window class.
    if (!(style & WS_VISIBLE) || (style & 7) == 7) continue;
    if ((style & WS_TABSTOP) && GetWindowClassName(c) == "Static") continue;
    RECT r{};
    GetWindowRect(c, &r);
    // Only the corner goes through ScreenToClient; the width and height are the same in both
    // coordinate systems and come from the screen rectangle.
    POINT tl{r.left, r.top};
    ScreenToClient(Wnd, &tl);
    ExcludeClipRect(DC, tl.x + DX, tl.y + DY, tl.x + DX + (r.right - r.left), tl.y + DY + (r.bottom - r.top));
  }
}

// ---- the adapter ----

TkcDialogWnd::TkcDialogWnd(HWND Wnd, TkSkinManager* M, TkcProvider* Provider)
    : TkcScrollWnd(Wnd, nullptr, M, "DIALOG", false), OwnerProvider(Provider) {
  CloseButtonState.HitCode = HTCLOSE;
  MaxButtonState.HitCode = HTMAXBUTTON;
  MinButtonState.HitCode = HTMINBUTTON;
}

// The menu needs its owner dialog before its items can be updated. The updating flag set here
// stays on until the first background or non-client paint clears it. The masks are chosen again in
// InitState, once the dialog's styles and border kind have been read.
void TkcDialogWnd::AfterConstruction() {
  TkcScrollWnd::AfterConstruction();
  DialogSysMenu = std::make_unique<TkcSystemMenu>(nullptr);
  DialogSysMenu->OwnerDialog = this;
  DialogSysMenu->UpdateItems();
  SkinData->SetUpdatingFlag(true);
  TkSkinManager* D = TkSkinManager::DefaultManager();
  if (D && D->SkinnedPopups()) SkinableMenusOf(D)->HookMenu(DialogSysMenu.get(), true);
  ChooseButtonMasks();
}

// The blend timer holds a callback into this object that reads BorderFrame, so it goes before the
// border window does. The static brush belongs to the adapter and is deleted here; the caption
// icon came from WM_GETICON and is left to its owner.
TkcDialogWnd::~TkcDialogWnd() {
  if (FStaticBrush) DeleteObject(FStaticBrush);
  TitleBackground.reset();
  BlendTimer.reset();
  CoverSnapshot.reset();
  DialogSysMenu.reset();
  FreeButtonAnimations();
  if (SkinServices().FreeAllGlowEffects) SkinServices().FreeAllGlowEffects();
  UpdateBorderWindow(false);
}

// Uses the saved styles: InitState takes WS_SYSMENU off the window, and reading the live style
// would make the close button vanish. Zoomed and iconic are read live because they change while
// the dialog is open.
TkcDialogCaptionFlags TkcDialogWnd::CaptionFlags() const {
  const bool noClose = AdaptedWnd && (GetClassLongA(AdaptedWnd, GCL_STYLE) & CS_NOCLOSE);
  return DialogCaptionFlagsOf(SavedStyle, SavedExStyle, noClose, BorderKind, AdaptedWnd && IsZoomed(AdaptedWnd),
                              AdaptedWnd && IsIconic(AdaptedWnd));
}

// The order matters: the styles are saved first, the border kind and the masks follow from them,
// and only then is WS_SYSMENU removed from the window. Running the mask choice earlier would use
// the old border kind.
void TkcDialogWnd::InitState() {
  SavedStyle = uint32_t(GetWindowLongA(AdaptedWnd, GWL_STYLE));
  SavedExStyle = uint32_t(GetWindowLongA(AdaptedWnd, GWL_EXSTYLE));
  BorderKind = DialogBorderKindOf(SavedStyle);
  // The small icon is preferred and the big one is the substitute. With neither, CaptionIcon stays
  // null and the title text starts further left.
  CaptionIcon = reinterpret_cast<HICON>(SendMessageA(AdaptedWnd, WM_GETICON, DlgFrameIconSmall, 0));
  if (!CaptionIcon) CaptionIcon = reinterpret_cast<HICON>(SendMessageA(AdaptedWnd, WM_GETICON, DlgFrameIconBig, 0));
  ChooseButtonMasks();
  // The frame draws the caption buttons itself.
  SetWindowLongA(AdaptedWnd, GWL_STYLE, LONG(SavedStyle & ~uint32_t(WS_SYSMENU)));
  if (DialogSysMenu) DialogSysMenu->UpdateItems();
  if (TkSkinManager* M = SkinData->SkinManager()) UpdateBorderWindow(M->ExtendedBorders());
}

// Picks the glyph masks and the title section from the skin's GLOBALINFO section. Without a
// manager or that section it keeps the earlier choice. It depends on BorderKind and SavedStyle, so
// it has to run again when those or the skin change.
void TkcDialogWnd::ChooseButtonMasks() {
  TkSkinManager* M = SkinData->SkinManager();
  if (!M) return;
  const int gi = M->FindSectionIndex("GLOBALINFO");
  if (gi < 0) return;
  auto mask = [&](const char* Name) { return M->FindMaskInherited(gi, "GLOBALINFO", Name); };
  CloseButtonState.HitCode = HTCLOSE;
  MaxButtonState.HitCode = HTMAXBUTTON;
  MinButtonState.HitCode = HTMINBUTTON;
  TitleSectionIndex = -1;
  auto bigSet = [&] {
    // The special close image is for a dialog with neither maximize nor minimize box, and only if
    // the skin has a valid mask for it; otherwise the usual big close image is used.
    const bool alone = !(SavedStyle & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX)) && M->IsMaskIndexValid(mask("BICLOSEALONE"));
    CloseButtonState.ImageMaskIndex = alone ? mask("BICLOSEALONE") : mask("BICONCLOSE");
    MinButtonState.ImageMaskIndex = mask("BICONMIN");
    MaxButtonState.ImageMaskIndex = mask("BICONMAX");
    HelpButtonState.ImageMaskIndex = mask("BICONHELP");
    for (TitleButtonState* b : {&CloseButtonState, &MinButtonState, &MaxButtonState, &HelpButtonState}) b->BigImages = true;
  };
  if (BorderKind == 1 || BorderKind == 3) {
    bigSet();
  } else {
    if (M->IsMaskIndexValid(mask("SICONCLOSE"))) {
      CloseButtonState.ImageMaskIndex = mask("SICONCLOSE");
      MinButtonState.ImageMaskIndex = mask("SICONMIN");
      MaxButtonState.ImageMaskIndex = mask("SICONMAX");
      // A skin may have the small set without a help image; the big one then fills in, although
      // the button still counts as part of the small set.
      HelpButtonState.ImageMaskIndex = M->IsMaskIndexValid(mask("SICONHELP")) ? mask("SICONHELP") : mask("BICONHELP");
      for (TitleButtonState* b : {&CloseButtonState, &MinButtonState, &MaxButtonState, &HelpButtonState}) b->BigImages = false;
    } else {
      bigSet();
    }
    TitleSectionName = "DIALOGTITLE";
    TitleSectionIndex = M->FindSectionIndex(TitleSectionName);
  }
  // Reached with -1 in two cases: kinds 1 and 3, which do not look for a dialog title, and a skin
  // without the DIALOGTITLE section. Both use the form title.
  if (TitleSectionIndex < 0) {
    TitleSectionName = "FORMTITLE";
    TitleSectionIndex = M->FindSectionIndex(TitleSectionName);
  }
}

// ---- measures ----

int TkcDialogWnd::CaptionHeight(bool /*UseExTitle*/) const {
  // Zero means that no title is painted and the hit-test band is moved away. An iconic dialog has
  // a caption height even without WS_CAPTION. The live style will do here, because InitState
  // removed only the system-menu bit.
  const DWORD style = DWORD(GetWindowLongA(AdaptedWnd, GWL_STYLE));
  if ((style & WS_CAPTION) != WS_CAPTION && !IsIconic(AdaptedWnd)) return 0;
  return GetSystemMetrics(BorderKind == 4 || BorderKind == 5 ? SM_CYSMCAPTION : SM_CYCAPTION);
}

// The left border's thickness; the frame code uses it for the right and bottom edges too.
int TkcDialogWnd::FrameWidth() const { return WindowClientOffset().X; }

// Caption plus frame: a caption of 22 and a frame of 3 make a band of 25.
int TkcDialogWnd::TitleBandHeight() const { return CaptionHeight(true) + FrameWidth(); }

// The client area's place in the window, read from the window itself: the frame need not be as
// wide at the top as at the sides.
TPoint TkcDialogWnd::WindowClientOffset() const {
  // Both corners are taken in screen coordinates and subtracted. A client origin left of or above
  // the window's corner is cut to 0, so callers can use the values as widths.
  RECT wr{};
  GetWindowRect(AdaptedWnd, &wr);
  POINT o{0, 0};
  ClientToScreen(AdaptedWnd, &o);
  return TPoint(std::max(0, int(o.x - wr.left)), std::max(0, int(o.y - wr.top)));
}

// The client area's place in the cache, where children find the dialog's background.
int TkcDialogWnd::ClientOffsetX() const { return WindowClientOffset().X + CacheOrigin().X; }

// The shadow's margin is added because the cache starts at the shadow's outer edge: a client area
// 25 below the window's top under a shadow of 6 begins at row 31 of the cache.
int TkcDialogWnd::ClientOffsetY() const { return WindowClientOffset().Y + CacheOrigin().Y; }

// The rectangle holds four margins, not a position. Without a border window they are all zero, and
// the cache is exactly as large as the dialog. Creating or removing BorderFrame therefore changes
// the cache's size and origin.
TRect TkcDialogWnd::GetShadowSize() const {
  TkSkinManager* M = SkinData ? SkinData->SkinManager() : nullptr;
  return BorderFrame && M ? M->ShadowSize : TRect();
}

TPoint TkcDialogWnd::CacheOrigin() const { return GetShadowSize().TopLeft(); }

// Centres the small icon in the title band: with frame 3, caption 22 and a 16 pixel icon the top
// is (25 - 16) / 2 = 4 and the bottom 20. The result is in window coordinates, without the shadow.
TRect TkcDialogWnd::GetIconRect() const {
  TkSkinManager* M = SkinData->SkinManager();
  const int left = FrameWidth() + (M ? M->SkinData().BILeft : 0);
  const int top = (FrameWidth() + CaptionHeight(true) - GetSystemMetrics(SM_CYSMICON)) / 2;
  return TRect(left, top, left + GetSystemMetrics(SM_CXSMICON), top + GetSystemMetrics(SM_CYSMICON));
}

// An invalid mask counts as 21 pixels, so layout goes on without an image. In a mask's own bitmap
// the frames lie side by side: 80 pixels with 4 frames give 20. A frame count of 0 is treated as 1
// to avoid dividing by zero.
int TkcDialogWnd::ButtonWidth(const TitleButtonState& B) const {
  TkSkinManager* M = SkinData->SkinManager();
  if (!M || !M->IsMaskIndexValid(B.ImageMaskIndex)) return 21;
  const TkMaskData& m = M->ma()[size_t(B.ImageMaskIndex)];
  if (!m.OwnBitmap) return MaskImageWidth(m);
  return m.OwnBitmap->Width() / std::max<int>(1, m.FrameCount);
}

// One frame is half as high as the mask's own bitmap, so a bitmap of 40 rows gives a button of 20.
// The substitute for an invalid mask is 21, as for the width.
int TkcDialogWnd::ButtonHeight(int MaskIndex) const {
  TkSkinManager* M = SkinData->SkinManager();
  if (!M || !M->IsMaskIndexValid(MaskIndex)) return 21;
  const TkMaskData& m = M->ma()[size_t(MaskIndex)];
  if (!m.OwnBitmap) return MaskImageHeight(m);
  return m.OwnBitmap->Height() / 2;
}

// The room PaintTitle keeps free to the right of the text. It follows the saved styles, because
// WS_SYSMENU is no longer on the window.
int TkcDialogWnd::ButtonsWidth() const {
  if (!(SavedStyle & WS_SYSMENU)) return 0;
  int w = ButtonWidth(CloseButtonState);
  if (SavedStyle & WS_MAXIMIZEBOX) w += ButtonWidth(MaxButtonState);
  if (SavedStyle & WS_MINIMIZEBOX) w += ButtonWidth(MinButtonState);
  if (SavedExStyle & WS_EX_CONTEXTHELP) w += ButtonWidth(HelpButtonState);
  return w;
}

// Returns null for codes without a button, such as 0 or HTCAPTION. SetHotButton relies on that,
// since HotHitCode is 0 while no button is hot.
TitleButtonState* TkcDialogWnd::ButtonByCode(int Code) {
  switch (Code) {
    case HTMINBUTTON: return &MinButtonState;
    case HTMAXBUTTON: return &MaxButtonState;
    case HTCLOSE: return &CloseButtonState;
    case HTHELP: return &HelpButtonState;
    default: return nullptr;
  }
}

// ---- painting ----

// The frame is painted at the window's size; with a border window the cache is larger by the
// shadow, which is stretched from the manager's shadow template around the frame.
void TkcDialogWnd::PrepareCache() {
  // During a blended move the cache must keep the picture that is being dragged, so nothing is
  // repainted until StopBlendOnMoving clears the flag.
  if (DialogState & dsMovingWithBlend) return;
  TkSkinManager* M = SkinData->SkinManager();
  if (!M) return;
  GetWindowGeometry(AdaptedWnd, ParentHandle, DialogRect, ParentBounds, DialogWidth, DialogHeight, PosInParent);
  const int W = DialogWidth, H = DialogHeight;
  if (W <= 0 || H <= 0) return;
  const TRect S = GetShadowSize();
  const int cacheW = W + S.Left + S.Right, cacheH = H + S.Top + S.Bottom;
  if (!SkinData->CacheBitmap) SkinData->CacheBitmap = std::make_unique<TkBitmap32>(cacheW, cacheH);
  TkBitmap32& cache = *SkinData->CacheBitmap;
  // A new size leaves no usable picture in the bitmap, so the whole frame has to be painted again.
  if (cache.Width() != cacheW || cache.Height() != cacheH) {
    cache.SetSize(cacheW, cacheH);
    SkinData->BackgroundDirty = true;
  }
  const int captionBottom = FrameWidth() + CaptionHeight(true);
  TRect body(0, 0, W, H);
  // An iconic dialog shows just its title band, so the frame's section is painted no further down
  // than one row below it.
  if (IsIconic(AdaptedWnd)) body.Bottom = captionBottom + 1;
  if (SkinData->BackgroundDirty && SkinData->SectionIndex >= 0) {
    // the border window may ask for the picture before the first non-client paint read the title
    CachedText = DlgFrameWindowText(AdaptedWnd);
    // With a border window the frame is painted apart at the dialog's size and then set into the
    // larger cache with the shadow around it. Without one it goes straight into the cache.
    TkBitmap32 frame;
    TkBitmap32& img = BorderFrame ? frame : cache;
    if (BorderFrame) frame.SetSize(W, H);
    // A freshly painted frame may have other corners, so the next non-client paint cuts the window
    // region again.
    RegionDirty = true;
    const TkGeneralData& sec = M->gd()[size_t(SkinData->SectionIndex)];
    // Active is state 1 and inactive 0, limited to what the skin has: a section with one state
    // uses 0 for both.
    const int state = std::min(IsActive ? 1 : 0, std::max(0, sec.States - 1));
    PaintSkinDataItem(*SkinData, EmptyCacheInfo, state, body, TPoint(0, 0), img, false);
    PaintTitle(img, captionBottom);
    // Keeps the title band as it looks before the buttons are drawn. ShowTitleButtonLook copies
    // from it to wipe a button before drawing its new state, so this copy must come before
    // PaintTitleButtons.
    TitleBackground = std::make_unique<TkBitmap32>(W, std::max(1, std::min(H, captionBottom)));
    CopyRect(*TitleBackground, 0, 0, img, TRect(0, 0, W, TitleBackground->Height()));
    if (CaptionHeight(true) != 0) PaintTitleButtons(img);
    if (BorderFrame) {
      // The corner rectangles tell the composition which parts of the frame's rectangle are cut
      // away, so they have to match the current size first.
      BuildCornerRects();
      ComposeBorderImage(cache, img, IsActive ? M->ActiveShadow : M->InactiveShadow, S, CornerRects);
    }
  }
  SkinData->BackgroundDirty = false;
}

// Paints from back to front: title section, icon, the caption section behind the text, then the
// text. CachedText must have been read before; an empty text ends the work after the icon.
void TkcDialogWnd::PaintTitle(TkBitmap32& Img, int CaptionBottom) {
  if (CaptionHeight(true) == 0) return;
  TkSkinManager* M = SkinData->SkinManager();
  const TkcCacheInfo self = BuildCacheInfo(&Img, 0, 0);
  if (TitleSectionIndex >= 0 && TitleSectionIndex < int(M->gd().size())) {
    const TkGeneralData& ts = M->gd()[size_t(TitleSectionIndex)];
    const int state = std::min(IsActive ? 1 : 0, std::max(0, ts.States - 1));
    PaintSectionItem(TitleSectionIndex, TitleSectionName, self, state, TRect(0, 0, Img.Width(), CaptionBottom), TPoint(0, 0),
                     Img, M);
  }
  if (CaptionIcon) {
    HICON icon = CaptionIcon;
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    // An icon whose pixels cannot be read is replaced by the system's application icon.
    if (!GetIconPixels(icon, &w, &h, &px)) icon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(uintptr_t(IDI_APPLICATION)));
    DlgFrameBlendIcon(Img, icon, GetIconRect());
  }
  TkTextFont font;
  font.Bold = true;
  const int iconW = CaptionIcon ? GetSystemMetrics(SM_CXSMICON) : 0;
  TRect tr(FrameWidth() + iconW + M->SkinData().BILeft + 4, 2, Img.Width() - ButtonsWidth() - 6, CaptionBottom);
  if (tr.Width() <= 0 || tr.Height() <= 0 || CachedText.empty()) return;
  const int th = std::min(tr.Height(), int(FontTextSize(font, CachedText).cy));
  // Centres the text by its measured height: in a band of 25 the rectangle runs from 2 to 25, so a
  // text 13 high gets top 2 + (23 - 13) / 2 = 7 and bottom 20. Text higher than the band is
  // limited to the rectangle.
  tr.Top += (tr.Height() - th) / 2;
  tr.Bottom = tr.Top + th;
  unsigned format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
  if (SavedExStyle & (DlgFrameRtlReading | DlgFrameLayoutRtl)) format |= DT_RTLREADING | DT_RIGHT;
  int textSection = TitleSectionIndex;
  CaptionSectionIndex = M->FindSectionIndex("CAPTION");
  if (CaptionSectionIndex >= 0) {
    const int tw = FontTextSize(font, CachedText).cx;
    // The caption section covers the text, not the whole free width: it starts at the side the
    // text is aligned to, is cut to the free room, and then grows by 4 pixels sideways and 2 up
    // and down.
    TRect cr = tr;
    if (format & DT_RIGHT)
      cr.Left = std::max(tr.Left, tr.Right - tw);
    else
      cr.Right = std::min(tr.Right, tr.Left + tw);
    cr = TRect(cr.Left - 4, cr.Top - 2, cr.Right + 4, cr.Bottom + 2);
    // The section takes its background from a copy, because it is painted into the same image and
    // would otherwise read pixels it has just changed.
    TkBitmap32 under(Img.Width(), Img.Height());
    CopyRect(under, 0, 0, Img, TRect(0, 0, Img.Width(), Img.Height()));
    PaintSectionItem(CaptionSectionIndex, "CAPTION", BuildCacheInfo(&under, 0, 0), IsActive ? 1 : 0, cr, TPoint(0, 0), Img, M);
    // From here the text takes its look from the caption section instead of the title section.
    textSection = CaptionSectionIndex;
  }
  DrawArgbText(Img, CachedText, false, tr, format, textSection, IsActive, M, clCaptionText, font);
}

// At is given apart from B.Rect because the cache may be shifted by the shadow while the rectangle
// stays in window coordinates. A button with an empty rectangle was not laid out and is not drawn.
void TkcDialogWnd::DrawButton(TkBitmap32& Img, TitleButtonState& B, bool Enabled, TPoint At) {
  TkSkinManager* M = SkinData->SkinManager();
  if (B.State < 0) B.State = 0;
  if (!M->IsMaskIndexValid(B.ImageMaskIndex) || B.Rect.Width() <= 0) return;
  const TkMaskData& m = M->ma()[size_t(B.ImageMaskIndex)];
  const TkcCacheInfo bg = BuildCacheInfo(&Img, 0, 0);
  // A disabled button and a button of an inactive dialog share one look.
  const bool normal = IsActive && Enabled;
  // State 2 is pressed; a mask with just 2 frames shows its last frame, 1, for it instead of
  // reading past the end.
  DrawMaskGlyph(Img, At.X, At.Y, m, std::min<int>(B.State, m.FrameCount - 1), bg, normal ? 1 : 2);
}

// Showing fades the dialog in and hiding lets its picture fade out, where layered windows are
// composed and the manager's dialog animations have a time.
void TkcDialogWnd::PlayDialogAnimationFor(const TMessage& Message) {
  // AnimationRunning keeps an animation from starting a second one through the messages it causes
  // itself.
  if (!SkinManager || !LayeredWindowsAvailable() || AnimationRunning) return;
  const TkcAnimEffects& fx = SkinManager->AnimEffects;
  if (Message.Msg == WM_SHOWWINDOW && Message.WParam && fx.DialogShow.Active && fx.DialogShow.Time > 0) {
    // The dialog may not have been painted yet, so the title is read here for the animation's
    // picture.
    CachedText = DlgFrameWindowText(AdaptedWnd);
    PlayDialogShowAnimation(this, fx.DialogShow.Time, 255, fx.DialogShow.Mode);
    return;
  }
  if (Message.Msg != WM_WINDOWPOSCHANGED || !fx.DialogHide.Active || fx.DialogHide.Time <= 0) return;
  // Hiding is recognised by the flag in the position change; other moves and size changes pass
  // without an animation.
  const auto* pos = reinterpret_cast<const WINDOWPOS*>(Message.LParam);
  if (pos && (pos->flags & SWP_HIDEWINDOW)) PlayDialogHideAnimation(this);
}

// Lays the buttons out from right to left and draws them into Img at the same time. The rectangles
// stored here are in window coordinates and are what TitleHitTest and the single-button repaints
// use afterwards.
void TkcDialogWnd::PaintTitleButtons(TkBitmap32& Img) {
  if (!(SavedStyle & WS_SYSMENU)) return;
  TkSkinManager* M = SkinData->SkinManager();
  const auto& sd = M->SkinData();
  const int gi = M->FindSectionIndex("GLOBALINFO");
  // The gap from the skin belongs to the big images. The close mask is compared as well because
  // another border kind can end up with the big set when the skin has no small one.
  const bool spaced = BorderKind == 1 || BorderKind == 3 ||
                      (gi >= 0 && CloseButtonState.ImageMaskIndex == M->FindMaskInherited(gi, "GLOBALINFO", "BICONCLOSE"));
  const int gap = spaced ? sd.BISpace : 0;
  int x = Img.Width() - sd.BIRight - FrameWidth();
  const TkcDialogCaptionFlags f = CaptionFlags();
  const bool zoomed = IsZoomed(AdaptedWnd), iconic = IsIconic(AdaptedWnd);
  auto place = [&](TitleButtonState& B, bool Help) {
    // Moves x leftwards: with an image width of 300, a right margin of 5 and a frame of 3, x
    // starts at 292. A button 20 wide covers 272 to 292, and with a gap of 2 the next one ends at
    // 270.
    B.Rect.Right = x;
    B.Rect.Left = x - ButtonWidth(B);
    x = B.Rect.Left - gap;
    const int h = ButtonHeight(B.ImageMaskIndex);
    // A skin can set its big buttons against the top edge; the help button and the small ones are
    // centred in the title band.
    B.Rect.Top = B.BigImages && !Help && sd.BIVertAlign == 1 ? 0 : (FrameWidth() + CaptionHeight(true) - h) / 2;
    B.Rect.Bottom = B.Rect.Top + h;
  };
  // Old rectangles are emptied first, so a button that is not placed this time cannot be hit at
  // its former spot.
  for (TitleButtonState* b : {&CloseButtonState, &MaxButtonState, &MinButtonState, &HelpButtonState}) b->Rect = TRect();
  if (M->IsMaskIndexValid(CloseButtonState.ImageMaskIndex)) {
    place(CloseButtonState, false);
    DrawButton(Img, CloseButtonState, f.CloseEnabled, CloseButtonState.Rect.TopLeft());
  }
  if (f.HasMax) {
    // A zoomed dialog shows the restore image in this place. The mask is swapped before place, so
    // that the width and height fit the image drawn, and put back so that the normal image is
    // still known after restoring.
    const int own = MaxButtonState.ImageMaskIndex;
    if (zoomed && gi >= 0) MaxButtonState.ImageMaskIndex = M->FindMaskInherited(gi, "GLOBALINFO", "BICONNORM");
    place(MaxButtonState, false);
    DrawButton(Img, MaxButtonState, f.RestoreEnabled || f.MaxEnabled, MaxButtonState.Rect.TopLeft());
    MaxButtonState.ImageMaskIndex = own;
  }
  if (f.HasMin) {
    const int own = MinButtonState.ImageMaskIndex;
    // The same swap for an iconic dialog, whose minimize button restores it.
    if (iconic && gi >= 0) MinButtonState.ImageMaskIndex = M->FindMaskInherited(gi, "GLOBALINFO", "BICONNORM");
    place(MinButtonState, false);
    DrawButton(Img, MinButtonState, f.RestoreEnabled || f.MinEnabled, MinButtonState.Rect.TopLeft());
    MinButtonState.ImageMaskIndex = own;
  }
  if (f.HasHelp) {
    place(HelpButtonState, true);
    DrawButton(Img, HelpButtonState, true, HelpButtonState.Rect.TopLeft());
  }
}

// Collects the corner pieces that UpdateRegion cuts out of the window and PrepareCache hands to
// the shadow composition. It uses DialogWidth and DialogHeight, so the window's geometry must have
// been read just before.
void TkcDialogWnd::BuildCornerRects() {
  CornerRects.clear();
  TkSkinManager* M = SkinData->SkinManager();
  if (!M) return;
  const int W = DialogWidth, H = DialogHeight;
  if (M->IsMaskIndexValid(SkinData->BorderMaskIndex)) {
    const TkMaskData& m = M->ma()[size_t(SkinData->BorderMaskIndex)];
    AddMaskCornerRects(CornerRects, W, m, 0, false);
    AddMaskCornerRects(CornerRects, W, m, H - m.MB, true);
  }
  if (TitleSectionIndex >= 0) {
    // The title may have a border mask of its own, whose top corners are cut in addition to those
    // of the frame.
    const int tm = M->FindMaskInherited(TitleSectionIndex, TitleSectionName, "BORDERSMASK");
    if (M->IsMaskIndexValid(tm)) AddMaskCornerRects(CornerRects, W, M->ma()[size_t(tm)], 0, false);
  }
}

// Starts from the full rectangle and subtracts the corner rectangles. A popup of kind 2 keeps its
// shape unless it is iconic, and so does a dialog that claims its own region.
void TkcDialogWnd::UpdateRegion(bool Repaint) {
  if (!IsIconic(AdaptedWnd) && BorderKind == 2) return;
  if (SendMessageA(AdaptedWnd, DlgFrameOwnRegionQuery, DlgFrameOwnRegionMark, 0) == LRESULT(DlgFrameOwnRegionMark)) return;
  // Must be set before SetWindowRgn, which can bring a non-client paint back into PaintNonClient.
  SettingRegion = true;
  HRGN rgn = CreateRectRgn(0, 0, DialogWidth, DialogHeight);
  for (const TRect& r : CornerRects) {
    HRGN cut = CreateRectRgn(r.Left, r.Top, r.Right, r.Bottom);
    CombineRgn(rgn, rgn, cut, RGN_DIFF);
    DeleteObject(cut);
  }
  // After a successful call the region belongs to the system, so it is not deleted here; the cut
  // pieces were copied into it and were deleted in the loop.
  SetWindowRgn(AdaptedWnd, rgn, Repaint);
}

// Copies four strips around the client area and leaves the inside to EraseBackground. For a dialog
// of 300 x 200 with a top of 25 and sides of 3 these are 300 x 25 at the top, 3 x 175 at x = 0 and
// x = 297, and 300 x 3 at y = 197. The shadow's part of the cache is skipped by the origin.
void TkcDialogWnd::CopyFrameToWindow() {
  if (!SkinData->CacheBitmap) return;
  const TkBitmap32& img = *SkinData->CacheBitmap;
  HDC dc = GetWindowDC(AdaptedWnd);
  if (!dc) return;
  const int saved = SaveDC(dc);
  const TPoint o = CacheOrigin();
  const int W = DialogWidth, H = DialogHeight;
  const int band = std::min(H, int(WindowClientOffset().Y)), side = FrameWidth();
  BlitToDc(dc, 0, 0, W, band, img, o.X, o.Y);
  BlitToDc(dc, 0, band, side, H - band, img, o.X, o.Y + band);
  BlitToDc(dc, W - side, band, side, H - band, img, o.X + W - side, o.Y + band);
  BlitToDc(dc, 0, H - side, W, side, img, o.X, o.Y + H - side);
  RestoreDC(dc, saved);
  ReleaseDC(AdaptedWnd, dc);
}

// Geometry comes first, since the region and the cache are both measured with it. The region is
// set before the picture is copied, so the copy goes into the final shape.
void TkcDialogWnd::PaintNonClient() {
  if (OwnerProvider) OwnerProvider->AttachChildAdapters(AdaptedWnd);
  GetWindowGeometry(AdaptedWnd, ParentHandle, DialogRect, ParentBounds, DialogWidth, DialogHeight, PosInParent);
  if (!SettingRegion && RegionDirty && (BorderKind != 2 || (SavedStyle & WS_THICKFRAME))) {
    BuildCornerRects();
    // Cleared before the region is set, so a nested paint does not find the same work waiting
    // again.
    RegionDirty = false;
    UpdateRegion(true);
  }
  PrepareCache();
  CopyFrameToWindow();
  SkinData->SetUpdatingFlag(false);
  SettingRegion = false;
}

// Marks the picture old and asks for a repaint of frame, client and children, which happens when
// the paint messages arrive. The border window has no such paint and is brought up to date at
// once, unless it is hidden or frozen.
void TkcDialogWnd::RepaintFrame() {
  SkinData->BackgroundDirty = true;
  InvalidateRect(AdaptedWnd, nullptr, FALSE);
  RedrawWindow(AdaptedWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
  if (BorderFrame && IsWindowVisible(BorderFrame->Handle()) && !BorderFrame->Frozen)
    BorderFrame->UpdateExBorders(true, 255);
}

void TkcDialogWnd::EraseBackground(TMessage& Message) {
  GetWindowGeometry(AdaptedWnd, ParentHandle, DialogRect, ParentBounds, DialogWidth, DialogHeight, PosInParent);
  // The first erase is the moment when the dialog's children get their adapters; the flag keeps
  // later erases from searching again.
  if (!ChildrenAttached) {
    ChildrenAttached = true;
    if (OwnerProvider) OwnerProvider->AttachChildAdapters(AdaptedWnd);
  }
  HDC dc = reinterpret_cast<HDC>(Message.WParam);
  // A message without a DC is answered with one fetched here, which is then also released here. A
  // DC from the caller is merely restored.
  const bool own = !dc;
  if (own) dc = GetDC(AdaptedWnd);
  SkinData->SetUpdatingFlag(false);
  // The child rectangles change the clip region of a DC that may belong to the caller, so its
  // state is saved and put back after the copy.
  const int saved = SaveDC(dc);
  ExcludeChildRects(dc, AdaptedWnd, 0, 0);
  if (SkinData->BackgroundDirty || !SkinData->CacheBitmap) PrepareCache();
  if (SkinData->CacheBitmap) {
    RECT cr{};
    GetClientRect(AdaptedWnd, &cr);
    BlitToDc(dc, 0, 0, cr.right, cr.bottom, *SkinData->CacheBitmap, ClientOffsetX(), ClientOffsetY());
  }
  RestoreDC(dc, saved);
  if (own) ReleaseDC(AdaptedWnd, dc);
  // The children are told after the background is complete, as their own pictures may be built on
  // it.
  for (HWND c = GetTopWindow(AdaptedWnd); c; c = GetWindow(c, GW_HWNDNEXT)) SendSuiteCommand(c, scParentUpdateDone, 0);
  // A result other than zero tells the system that the background is erased and needs no class
  // brush.
  Message.Result = 1;
}

// ---- title buttons ----

int TkcDialogWnd::TitleHitTest(POINT Screen) {
  // Refreshes DialogRect too, which NcLButtonDown uses afterwards to place the system menu.
  GetWindowGeometry(AdaptedWnd, ParentHandle, DialogRect, ParentBounds, DialogWidth, DialogHeight, PosInParent);
  TkcTitleHitInput in;
  in.P = TPoint(Screen.x - DialogRect.Left, Screen.y - DialogRect.Top);
  // The band has the close button's height, centred in the title: frame 3, caption 22 and a button
  // of 21 give rows 2 to 23. Points above or below it are not the buttons'.
  in.BandTop = (FrameWidth() + CaptionHeight(true) - ButtonHeight(CloseButtonState.ImageMaskIndex)) / 2;
  in.BandBottom = in.BandTop + ButtonHeight(CloseButtonState.ImageMaskIndex);
  in.IconLeft = FrameWidth();
  in.IconRight = FrameWidth() + GetSystemMetrics(SM_CXSMICON);
  in.Close = CloseButtonState.Rect;
  in.Max = MaxButtonState.Rect;
  in.Min = MinButtonState.Rect;
  in.Help = HelpButtonState.Rect;
  in.Flags = CaptionFlags();
  in.Iconic = IsIconic(AdaptedWnd);
  in.Zoomed = IsZoomed(AdaptedWnd);
  in.Width = DialogWidth;
  in.Height = DialogHeight;
  // Without a caption the band is moved far away, so that no point of the dialog falls into it.
  if (CaptionHeight(true) == 0) in.BandTop = in.BandBottom = -100000;
  const int code = DialogTitleHitCode(in);
  // Testing also lights the button under the mouse. For 0, caption and system menu the hot button
  // is left as it is, and the caller decides whether to clear it.
  if (code == HTTRANSPARENT) SetHotButton(0, true);
  else if (code != 0 && code != HTCAPTION && code != HTSYSMENU) SetHotButton(code, true);
  return code;
}

// A call with the code that is already hot changes nothing, so a pressed button stays pressed
// while the mouse moves on it. Another code resets the old button and cancels the press; returning
// to the button later does not bring it back.
void TkcDialogWnd::SetHotButton(int Code, bool Repaint) {
  if (Code == HotHitCode) return;
  if (TitleButtonState* old = ButtonByCode(HotHitCode)) {
    old->State = 0;
    if (Repaint) RepaintTitleButton(HotHitCode);
  }
  HotHitCode = Code;
  ButtonPressed = false;
  if (TitleButtonState* b = ButtonByCode(Code)) {
    b->State = 1;
    if (Repaint) RepaintTitleButton(Code);
  }
}

// Goes round SetHotButton, whose early return would skip a button that is already hot. A maximize
// button that can neither maximize nor restore is not shown as pressed, but its release is still
// waited for.
void TkcDialogWnd::PressButton(int Code) {
  if (TitleButtonState* old = ButtonByCode(HotHitCode)) {
    old->State = 0;
    RepaintTitleButton(HotHitCode);
  }
  HotHitCode = Code;
  const TkcDialogCaptionFlags f = CaptionFlags();
  if (TitleButtonState* b = ButtonByCode(Code))
    if (Code != HTMAXBUTTON || f.MaxEnabled || (IsZoomed(AdaptedWnd) && f.RestoreEnabled)) b->State = 2;
  ButtonPressed = true;
  RepaintTitleButton(Code);
}

namespace {
// The timer runs on the dialog's own window beside the dialog's timers, so WMTimer picks it out by
// this number and lets the others through.
constexpr UINT_PTR DialogFadeTimerId = 0x5B80;
}  // namespace

// Makes the same choice of image as PaintTitleButtons but without changing the stored mask, so a
// single button can be redrawn alone. Enabled is an output; for the help button it stays true.
int TkcDialogWnd::ButtonImageIndex(int Code, const TitleButtonState& B, bool& Enabled) const {
  TkSkinManager* M = SkinData->SkinManager();
  const TkcDialogCaptionFlags f = CaptionFlags();
  const int gi = M ? M->FindSectionIndex("GLOBALINFO") : -1;
  Enabled = true;
  if (Code == HTMAXBUTTON) {
    Enabled = f.MaxEnabled || f.RestoreEnabled;
    if (IsZoomed(AdaptedWnd) && gi >= 0) return M->FindMaskInherited(gi, "GLOBALINFO", "BICONNORM");
  } else if (Code == HTMINBUTTON) {
    Enabled = f.MinEnabled || f.RestoreEnabled;
    if (IsIconic(AdaptedWnd) && gi >= 0) return M->FindMaskInherited(gi, "GLOBALINFO", "BICONNORM");
  } else if (Code == HTCLOSE) {
    Enabled = f.CloseEnabled;
  }
  return B.ImageMaskIndex;
}

void TkcDialogWnd::RepaintTitleButton(int Code) {
  TitleButtonState* b = ButtonByCode(Code);
  if (!b) return;
  // -1 stands for no fade frame: the button is shown in its plain state when glowing is off or it
  // has no rectangle.
  int alpha = -1;
  if (SkinManager && SkinManager->Effects.AllowGlowing() && b->Rect.Width() > 0) {
    alpha = b->Fade.Start(b->State, b->State == 2 ? 1 : 10, b->State != 0);
    // One timer of 12 ms drives the fades of the four buttons together; StepButtonFades ends it
    // when no fade is left.
    if (b->Fade.TimerOn() && !FFadeTimer) FFadeTimer = SetTimer(AdaptedWnd, DialogFadeTimerId, 12, nullptr);
    if (alpha < 0 && b->Fade.TimerOn()) return;  // the next tick shows it
  }
  ShowTitleButtonLook(Code, alpha);
}

// Redraws one button in the cache and on the screen without painting the whole frame. It does
// nothing until a full paint has made the cache, the clean title band and the rectangle.
void TkcDialogWnd::ShowTitleButtonLook(int Code, int Alpha) {
  TitleButtonState* b = ButtonByCode(Code);
  TkSkinManager* M = SkinData->SkinManager();
  if (!b || !M || !SkinData->CacheBitmap || !TitleBackground || b->Rect.Width() <= 0) return;
  // In a narrow dialog a button can reach the icon; it is then not redrawn alone, since that would
  // wipe part of the icon.
  if (b->Rect.Left <= GetIconRect().Right) return;
  if (ShowButtonFadeWindow(Code, Alpha)) return;
  TkBitmap32& img = *SkinData->CacheBitmap;
  const TRect r = b->Rect;
  const TPoint at(r.Left + CacheOrigin().X, r.Top + CacheOrigin().Y);
  // The clean band is put back first. Drawing a translucent glyph over the previous one would let
  // the two states add up.
  CopyRect(img, at.X, at.Y, *TitleBackground,
           TRect(r.Left, r.Top, std::min(r.Right, TitleBackground->Width()), std::min(r.Bottom, TitleBackground->Height())));
  const int own = b->ImageMaskIndex;
  bool enabled = true;
  b->ImageMaskIndex = ButtonImageIndex(Code, *b, enabled);
  const int image = b->ImageMaskIndex;
  // A disabled button that is hot or pressed is drawn with the enabled look.
  DrawButton(img, *b, enabled || b->State != 0, at);
  b->ImageMaskIndex = own;
  // The window DC starts at the dialog's corner, so the target is the plain rectangle, while the
  // source in the cache is shifted by the shadow.
  if (HDC dc = GetWindowDC(AdaptedWnd)) {
    BlitToDc(dc, r.Left, r.Top, r.Width(), r.Height(), img, at.X, at.Y);
    ReleaseDC(AdaptedWnd, dc);
  }
  UpdateTitleButtonGlow(M, AdaptedWnd, Code, b->State, b->Rect, image, true, b->GlowIndex);
}

// The fade's frame in a layered window over the button; the frame keeps the normal look under it.
bool TkcDialogWnd::ShowButtonFadeWindow(int Code, int Alpha) {
  // This function calls ShowTitleButtonLook to paint below the window, and that calls back here;
  // the flag ends the circle. TitleBackground must exist, which ShowTitleButtonLook has checked.
  if (FInFadeWindow) return false;  // painting the look under the window
  TitleButtonState* b = ButtonByCode(Code);
  TkSkinManager* M = SkinData->SkinManager();
  bool enabled = true;
  const int image = b && M ? ButtonImageIndex(Code, *b, enabled) : -1;
  if (!M || !M->IsMaskIndexValid(image)) return false;
  // Without a window for this frame the caller goes on and draws the button directly.
  TkcButtonFadeWindow* fw = FFadeWindows.FrameWindow(Code, b->State, Alpha);
  if (!fw) return false;
  // The state is set to 0 just for painting the normal look underneath, and must be put back
  // because the fade and the hit test go on from the real one.
  const int state = b->State;
  b->State = 0;
  FInFadeWindow = true;
  ShowTitleButtonLook(Code, -1);
  FInFadeWindow = false;
  b->State = state;
  TkBitmap32 face = TitleButtonFace(*TitleBackground, b->Rect, M->ma()[size_t(image)], fw->FaceState);
  RECT wr{};
  GetWindowRect(AdaptedWnd, &wr);
  const TRect screen(wr.left + b->Rect.Left, wr.top + b->Rect.Top, wr.left + b->Rect.Right, wr.top + b->Rect.Bottom);
  TkcTitleFadeWindows::Show(*fw, face, screen, GetWindow(AdaptedWnd, GW_HWNDPREV), Alpha);
  return true;
}

// Moves the four fades on by one step. A button whose fade is still running keeps the timer alive;
// when none is, timer, glows and fade windows are released together.
void TkcDialogWnd::StepButtonFades() {
  bool any = false;
  for (int code : {HTMINBUTTON, HTMAXBUTTON, HTCLOSE, HTHELP}) {
    TitleButtonState* b = ButtonByCode(code);
    // Compares the cursor in window coordinates, because the button rectangles are kept in them.
    const auto cursorOver = [&] {
      POINT p;
      GetCursorPos(&p);
      RECT wr{};
      GetWindowRect(AdaptedWnd, &wr);
      return b->Rect.Contains(TPoint(p.x - wr.left, p.y - wr.top));
    };
    if (StepTitleFade(
            b->Fade, b->State, cursorOver, [&](int Alpha) { ShowTitleButtonLook(code, Alpha); },
            [&] { SetHotButton(0, true); }))
      any = true;
  }
  if (!any) FreeButtonAnimations();
}

// Can run more than once and after the window is gone: the timer is killed only while the window
// exists, and its id is cleared in either case. It serves hiding, closing and destruction as well
// as the normal end of a fade.
void TkcDialogWnd::FreeButtonAnimations() {
  if (FFadeTimer && AdaptedWnd && IsWindow(AdaptedWnd)) KillTimer(AdaptedWnd, DialogFadeTimerId);
  FFadeTimer = 0;
  for (TitleButtonState* b : {&MinButtonState, &MaxButtonState, &CloseButtonState, &HelpButtonState}) {
    b->Fade.Reset();
    FreeTitleButtonGlow(b->GlowIndex);
  }
  FFadeWindows.Clear();
}

// The items are brought up to date just before showing, as the dialog may have been zoomed or
// restored since the last time.
void TkcDialogWnd::ShowSystemMenu(int X, int Y) {
  if (!DialogSysMenu) return;
  DialogSysMenu->UpdateItems();
  DialogSysMenu->WindowHandle = AdaptedWnd;
  DialogSysMenu->Popup(X, Y);
}

// ---- the mouse on the frame ----

namespace {
// The halves are read as signed numbers: on a screen left of the main one x can be negative, and
// 0xFFF6 has to become -10, not 65526.
POINT DlgFrameScreenPoint(const TMessage& Message) {
  return POINT{short(LOWORD(Message.LParam)), short(HIWORD(Message.LParam))};
}
}  // namespace

// A press on the frame: the system menu, a title button, or a move (faded with BlendOnMoving).
bool TkcDialogWnd::NcLButtonDown(TMessage& Message) {
  // The eight sizing codes are kept as the message gives them; other points are tested again with
  // the skin's own layout, which differs from the system's.
  int code = int(Message.WParam);
  if (code < HTLEFT || code > HTBOTTOMRIGHT) code = TitleHitTest(DlgFrameScreenPoint(Message));
  switch (code) {
    case HTSYSMENU:
      SetHotButton(0, true);
      ShowSystemMenu(DialogRect.Left + FrameWidth(), DialogRect.Top + FrameWidth() + GetSystemMetrics(SM_CYSMICON));
      return true;
    case HTMINBUTTON:
    case HTMAXBUTTON:
    case HTCLOSE:
    case HTHELP:
      PressButton(code);
      return true;
    default:
      break;
  }
  // Adding HTCAPTION to SC_MOVE starts a move with the mouse, where SC_MOVE alone would wait for
  // the arrow keys.
  if (IsIconic(AdaptedWnd)) {
    SendMessageA(AdaptedWnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
    return true;
  }
  if (code == HTCAPTION && BlendOnMovingWanted()) {
    // The dialog is painted as active before the blend begins, since PrepareCache does nothing
    // once the move has started.
    SkinData->BackgroundDirty = true;
    IsActive = true;
    PrepareCache();
    StartBlendOnMoving(Message.LParam);
    return true;
  }
  // The dialog's own procedure hears the skin's hit code, never one of the system's caption
  // buttons, which the skinned frame does not show.
  if (Message.WParam < HTLEFT || Message.WParam > HTBOTTOMRIGHT) Message.WParam = WPARAM(code < 0 ? HTNOWHERE : code);
  return false;
}

// The release of a pressed title button runs its command when it comes over that button.
bool TkcDialogWnd::ButtonRelease(TMessage& Message) {
  // A release without a press on a title button is not the frame's business: it clears the hot
  // button and lets the message go on to the dialog.
  if (!ButtonPressed) {
    SetHotButton(0, true);
    return false;
  }
  POINT p = DlgFrameScreenPoint(Message);
  // WM_LBUTTONUP brings client coordinates, while the non-client release already brings screen
  // coordinates.
  if (Message.Msg == WM_LBUTTONUP) ClientToScreen(AdaptedWnd, &p);
  // Must be read before TitleHitTest, which makes the button under the mouse hot and so overwrites
  // HotHitCode.
  const int pressed = HotHitCode;
  const int code = TitleHitTest(p);
  ButtonPressed = false;
  // Letting go beside the pressed button cancels the command, and the release is still swallowed.
  if (code != pressed) {
    SetHotButton(0, true);
    return true;
  }
  RunTitleButton(code);
  Message.Result = 0;
  return true;
}

void TkcDialogWnd::RunTitleButton(int Code) {
  switch (Code) {
    case HTMINBUTTON:
      SendMessageA(AdaptedWnd, WM_SYSCOMMAND, IsIconic(AdaptedWnd) ? SC_RESTORE : SC_MINIMIZE, 0);
      break;
    case HTMAXBUTTON:
      // In an iconic dialog this button works only while maximizing is enabled. A zoomed dialog is
      // restored, another one maximized.
      if (!IsIconic(AdaptedWnd) || CaptionFlags().MaxEnabled)
        SendMessageA(AdaptedWnd, WM_SYSCOMMAND, IsZoomed(AdaptedWnd) ? SC_RESTORE : SC_MAXIMIZE, 0);
      if (DialogSysMenu) DialogSysMenu->UpdateItems();
      break;
    case HTCLOSE:
      // The fades and the hot state are cleared before the command, because the dialog may be gone
      // when SendMessageA returns; nothing is touched after it. The clearing does not repaint.
      FreeButtonAnimations();
      SetHotButton(0, false);
      SendMessageA(AdaptedWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
    case HTHELP:
      SetHotButton(0, true);
      SendMessageA(AdaptedWnd, WM_SYSCOMMAND, SC_CONTEXTHELP, 0);
      if (DialogSysMenu) DialogSysMenu->UpdateItems();
      break;
    default:
      break;
  }
}

// Answers true for other codes as well, so the system's own double-click handling does not run. On
// the caption it toggles between maximized and restored if the dialog allows either; on the icon
// it closes.
bool TkcDialogWnd::NcLButtonDblClk(TMessage& Message) {
  const int code = int(Message.WParam);
  const TkcDialogCaptionFlags f = CaptionFlags();
  if (code == HTCAPTION && (f.MaxEnabled || f.RestoreEnabled)) {
    SendMessageA(AdaptedWnd, WM_SYSCOMMAND, IsZoomed(AdaptedWnd) || IsIconic(AdaptedWnd) ? SC_RESTORE : SC_MAXIMIZE,
                 0);
    if (DialogSysMenu) DialogSysMenu->UpdateItems();
  } else if (code == HTSYSMENU) {
    SendMessageA(AdaptedWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  }
  return true;
}

// A right press on the caption waits for its release, which opens the system menu.
bool TkcDialogWnd::NcRButtonDown(TMessage& Message) {
  return Message.WParam == HTCAPTION || Message.WParam == HTSYSMENU;
}

bool TkcDialogWnd::NcRButtonUp(TMessage& Message) {
  if (Message.WParam != HTCAPTION && Message.WParam != HTSYSMENU) return false;
  SetHotButton(0, true);
  const POINT p = DlgFrameScreenPoint(Message);
  ShowSystemMenu(p.x, p.y);
  return true;
}

bool TkcDialogWnd::MouseLeave(TMessage&) {
  SetHotButton(0, true);
  return false;
}

// Keeps one brush and replaces it when the skin's colour changes. It is returned from
// WM_CTLCOLORSTATIC, where the system uses the brush without deleting it, so the adapter stays its
// owner.
HBRUSH TkcDialogWnd::StaticBrush() {
  TkSkinManager* M = SkinData->SkinManager();
  const TColor c = M ? M->GlobalSectionColor() : clBtnFace;
  if (!FStaticBrush || c != FStaticBrushColor) {
    if (FStaticBrush) DeleteObject(FStaticBrush);
    FStaticBrush = CreateSolidBrush(ColorToRGB(c));
    FStaticBrushColor = c;
  }
  return FStaticBrush;
}

// ---- the window procedure ----

// One named handler per message; a handler answers true when the message ends there, otherwise
// it goes on to the scroll-bar adapter's procedure.
void TkcDialogWnd::SkinWndProc(TMessage& Message) {
  // The pointers are tested before the manager is asked whether it is active. A detached adapter
  // or an inactive skin passes the message on without calling a handler.
  if (Detached || !(SkinData && SkinManager && SkinManager->Active()) || !SkinnedMessage(Message))
    TkcScrollWnd::SkinWndProc(Message);
}

bool TkcDialogWnd::SkinnedMessage(TMessage& Message) {
  switch (Message.Msg) {
    case SuiteMessage: return SuiteCommand(Message);
    case WM_TIMER: return WMTimer(Message);
    case WM_SHOWWINDOW: return WMShowWindow(Message);
    case WM_COMMAND: return WMCommand(Message);
    case WM_DESTROY: return WMDestroy(Message);
    case WM_WINDOWPOSCHANGED: return WMWindowPosChanged(Message);
    case WM_SIZE: return WMSize(Message);
    case WM_ENABLE: return WMEnableOrSetText(Message);
    case WM_SETTEXT: return WMEnableOrSetText(Message);
    case WM_PAINT: return WMPaint(Message);
    case WM_ERASEBKGND: EraseBackground(Message); return true;
    case WM_NCHITTEST: return WMNcHitTest(Message);
    case WM_NCPAINT: return WMNcPaint(Message);
    case WM_NCACTIVATE: return WMNcActivate(Message);
    case WM_NCLBUTTONDOWN: return FrameMouse(Message, &TkcDialogWnd::NcLButtonDown);
    case WM_NCLBUTTONUP: return FrameMouse(Message, &TkcDialogWnd::ButtonRelease);
    // A button pressed on the frame may be released over the client area, which arrives as this
    // message; ButtonRelease converts its coordinates.
    case WM_LBUTTONUP: return FrameMouse(Message, &TkcDialogWnd::ButtonRelease);
    case WM_NCLBUTTONDBLCLK: return FrameMouse(Message, &TkcDialogWnd::NcLButtonDblClk);
    case WM_NCRBUTTONDOWN: return FrameMouse(Message, &TkcDialogWnd::NcRButtonDown);
    case WM_NCRBUTTONUP: return FrameMouse(Message, &TkcDialogWnd::NcRButtonUp);
    case WM_MOUSELEAVE: return FrameMouse(Message, &TkcDialogWnd::MouseLeave);
    case WM_MOUSEMOVE: return WMMouseMove(Message);
    case WM_CTLCOLORSTATIC: return WMCtlColorStatic(Message);
    case DlgFrameSetDefId: return DMSetDefId(Message);
    default: return false;
  }
}

// The suite sub-commands the frame answers itself; the others go on to the scroll-bar adapter.
bool TkcDialogWnd::SuiteCommand(TMessage& Message) {
  // Setting the updating state and rescanning return false after their work, so the scroll-bar
  // adapter handles them too.
  switch (SuiteSubCommand(uint32_t(Message.WParam))) {
    case scSkinLoaded: SkinLoaded(Message); return true;
    case scRepaintSkin: RepaintSkin(); return true;
    case scSetUpdating: SetUpdating(Message); return false;
    case scAskUpdating: Message.Result = SkinData->PaintLocked ? 1 : 0; return true;
    case scAskBgNotPlain: Message.Result = BackgroundNotPlain() ? 1 : 0; return true;
    case scAskBgColor: Message.Result = LRESULT(SkinData->EffectiveBackColor(0, AdaptedWnd)); return true;
    case scRescanDialog: RescanDialog(); return false;
    case scAskBgInfo: AnswerBackgroundInfo(reinterpret_cast<TkcBackgroundInfo*>(Message.LParam)); return true;
    case scAskClientOffset: Message.Result = LRESULT(MAKELONG(ClientOffsetX(), ClientOffsetY())); return true;
    default: return false;
  }
}

// The border window follows the manager's setting whichever skin was loaded; the rest is done only
// when the message names this dialog's own manager. The old title band is dropped, so no single
// button is redrawn on it before the next full paint.
void TkcDialogWnd::SkinLoaded(TMessage& Message) {
  if (TkSkinManager* M = SkinData->SkinManager()) UpdateBorderWindow(M->ExtendedBorders());
  if (reinterpret_cast<TkSkinManager*>(Message.LParam) != SkinData->SkinManager()) return;
  SkinData->RefreshSkinIndexes();
  SkinData->BackgroundDirty = true;
  RegionDirty = true;
  TitleBackground.reset();
  CaptionSectionIndex = SkinData->SkinManager()->FindSectionIndex("CAPTION");
  ChooseButtonMasks();
  SendToChildWindows(AdaptedWnd, Message.Msg, Message.WParam, Message.LParam);
}

void TkcDialogWnd::RepaintSkin() {
  SkinData->RefreshSkinIndexes();
  if (TkSkinManager* M = SkinData->SkinManager()) UpdateBorderWindow(M->ExtendedBorders());
  SkinData->BackgroundDirty = true;
  RegionDirty = true;
  RedrawWindow(AdaptedWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  if (BorderFrame && IsWindowVisible(BorderFrame->Handle())) BorderFrame->UpdateExBorders(true, 255);
}

void TkcDialogWnd::SetUpdating(const TMessage& Message) {
  // The flag may come in the upper word of WParam or the lower word of LParam; a 1 in either
  // switches it on, anything else switches it off.
  SkinData->SetUpdatingFlag(LOWORD(Message.WParam >> 16) == 1 || (Message.LParam & 0xFFFF) == 1);
  if (SkinData->IsUpdating()) SkinData->BackgroundDirty = true;
}

// A gradient share of 0 and an image share of 0 mean a plain colour; a sum above 0 tells the
// children that the background differs from place to place.
bool TkcDialogWnd::BackgroundNotPlain() const {
  TkSkinManager* M = SkinData->SkinManager();
  const int si = SkinData->SectionIndex;
  if (!M || si < 0 || si >= int(M->gd().size())) return false;
  return M->gd()[size_t(si)].GradientPercent + M->gd()[size_t(si)].ImagePercent > 0;
}

void TkcDialogWnd::RescanDialog() {
  if (OwnerProvider) OwnerProvider->AttachChildAdapters(AdaptedWnd);
}

// A child asks for the dialog's background: the cache, placed at the client offset.
void TkcDialogWnd::AnswerBackgroundInfo(TkcBackgroundInfo* Info) {
  // Makes sure there is a current picture before it is handed out. A child that has the background
  // painted into its DC gets its position shifted before the filling; one that is given the bitmap
  // (kind 2) gets the client offset written in afterwards.
  if (!Info) return;
  if (SkinData->BackgroundDirty || !SkinData->CacheBitmap) PrepareCache();
  const int ox = ClientOffsetX(), oy = ClientOffsetY();
  if (Info->PaintIntoDc) {
    Info->X += ox;
    Info->Y += oy;
  }
  SkinData->FillBackgroundInfo(*Info, 0, AdaptedWnd);
  if (Info->Kind == 2 && !Info->PaintIntoDc) {
    Info->X = ox;
    Info->Y = oy;
  }
}

bool TkcDialogWnd::WMTimer(TMessage& Message) {
  if (Message.WParam != DialogFadeTimerId) return false;
  StepButtonFades();
  return true;
}

bool TkcDialogWnd::WMShowWindow(TMessage& Message) {
  // A hidden dialog needs no fades, and their windows and glows must not stay on the screen
  // without it.
  if (!Message.WParam) FreeButtonAnimations();
  Message.Result = CallPrevWndProc(Message);
  PlayDialogAnimationFor(Message);
  return true;
}

// A hidden dialog takes its border window away (after its hide animation took the picture); a
// moved or sized one takes it along.
bool TkcDialogWnd::WMWindowPosChanged(TMessage& Message) {
  Message.Result = CallPrevWndProc(Message);
  PlayDialogAnimationFor(Message);
  const auto* pos = reinterpret_cast<const WINDOWPOS*>(Message.LParam);
  if (pos && (pos->flags & SWP_HIDEWINDOW)) {
    CoverSnapshot.reset();
    BorderFrame.reset();
  } else if (BorderFrame && !BorderFrame->Frozen && !(DialogState & dsMovingWithBlend) && IsWindowVisible(AdaptedWnd)) {
    // Passing false moves the border window along without forcing a new picture.
    BorderFrame->UpdateExBorders(false, 255);
  }
  return true;
}

// Cancel and Yes close the dialog: its picture, children included, goes into the cache for the
// hide animation, and a cover (the border window, or a snapshot window) keeps it on the screen
// while the dialog takes itself apart. A dialog that stays open is shown as it is again.
bool TkcDialogWnd::WMCommand(TMessage& Message) {
  const auto& hide = SkinManager->AnimEffects.DialogHide;
  // The whole WParam is compared, so the upper word with the notification code must be 0, as it is
  // for a button click. Without a hide animation the command takes the normal way.
  if ((Message.WParam != IDCANCEL && Message.WParam != IDYES) || !hide.Active || hide.Time <= 0) return false;
  if (SkinData->BackgroundDirty || !SkinData->CacheBitmap) PrepareCache();
  if (SkinData->CacheBitmap) CaptureDialogImage(this, *SkinData->CacheBitmap, false);
  if (BorderFrame && BorderFrame->Handle()) {
    BorderFrame->UpdateExBorders(false, 255);
    // Frozen before the dialog's procedure runs, so that its moves, size changes and repaints
    // leave the border window's picture as it is.
    BorderFrame->Frozen = true;
    Message.Result = CallPrevWndProc(Message);
    // Asked again after the call: hiding or destroying the dialog in its procedure removes
    // BorderFrame.
    if (BorderFrame && IsWindowVisible(AdaptedWnd)) {
      BorderFrame->Frozen = false;
      BorderFrame->UpdateExBorders(true, 255);
    }
    return true;
  }
  CoverSnapshot.reset(CreateCoverForm(AdaptedWnd));
  TkcScrollWnd::SkinWndProc(Message);
  CoverSnapshot.reset();
  if (IsWindowVisible(AdaptedWnd)) RepaintFrame();
  return true;
}

// The border window goes before the dialog's window (it is owned by it).
bool TkcDialogWnd::WMDestroy(TMessage&) {
  UpdateBorderWindow(false);
  return false;
}

bool TkcDialogWnd::WMSize(TMessage& Message) {
  // Marked before the dialog's procedure runs, so a paint started from there already uses the new
  // size.
  SkinData->BackgroundDirty = true;
  RegionDirty = true;
  Message.Result = CallPrevWndProc(Message);
  if (!IsWindowVisible(AdaptedWnd)) return true;
  RedrawWindow(AdaptedWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
  if (BorderFrame && !BorderFrame->Frozen) {
    // The flag is on just while the border window is updated for the new size.
    DialogState |= dsBorderUpdateInSize;
    BorderFrame->UpdateExBorders(true, 255);
    DialogState &= ~uint32_t(dsBorderUpdateInSize);
  }
  return true;
}

// A new text or enabling changes the caption's look: the frame is painted again at once.
bool TkcDialogWnd::WMEnableOrSetText(TMessage& Message) {
  if (!IsWindowVisible(AdaptedWnd)) return false;
  // The dialog's procedure runs first: it stores the new text, which is then read back for the
  // title. A hidden dialog skips this, since the text is read again when its frame is painted.
  Message.Result = CallPrevWndProc(Message);
  if (Message.Msg == WM_SETTEXT) CachedText = DlgFrameWindowText(AdaptedWnd);
  SkinData->BackgroundDirty = true;
  // Sent directly, so WMNcPaint paints the frame before this handler returns.
  SendMessageA(AdaptedWnd, WM_NCPAINT, 0, 0);
  return true;
}

bool TkcDialogWnd::WMPaint(TMessage& Message) {
  if (SuppressClientPaint) {
    // The empty pair marks the client area as painted; without it the system would send WM_PAINT
    // again and again.
    PAINTSTRUCT ps;
    BeginPaint(AdaptedWnd, &ps);
    EndPaint(AdaptedWnd, &ps);
    Message.Result = 0;
    return true;
  }
  Message.Result = CallPrevWndProc(Message);
  return true;
}

bool TkcDialogWnd::WMNcHitTest(TMessage& Message) {
  const POINT p{short(LOWORD(Message.LParam)), short(HIWORD(Message.LParam))};
  const int code = TitleHitTest(p);
  // Buttons, the system menu and the transparent edge are answered here. For a caption point or no
  // hit, the hot button is cleared and the dialog's own procedure decides.
  if (code != 0 && code != HTCAPTION) {
    Message.Result = code;
    return true;
  }
  SetHotButton(0, true);
  Message.Result = CallPrevWndProc(Message);
  // The system frame lost its system-menu button: a caption point stays a caption point.
  if (code == HTCAPTION && (Message.Result == HTCLIENT || Message.Result == HTNOWHERE)) Message.Result = HTCAPTION;
  return true;
}

bool TkcDialogWnd::WMNcPaint(TMessage& Message) {
  if (!IsWindowVisible(AdaptedWnd)) return false;
  CachedText = DlgFrameWindowText(AdaptedWnd);
  // A border window that is still hidden is shown with the dialog's first visible frame paint.
  if (BorderFrame && !BorderFrame->Frozen && !IsWindowVisible(BorderFrame->Handle()))
    BorderFrame->UpdateExBorders(true, 255);
  PaintNonClient();
  Message.Result = 1;
  return true;
}

bool TkcDialogWnd::WMNcActivate(TMessage& Message) {
  if (!IsWindowVisible(AdaptedWnd)) return false;
  // The system can draw its own caption while handling this message, so the skinned frame is
  // painted after it, with the new active state.
  Message.Result = CallPrevWndProc(Message);
  IsActive = Message.WParam != 0;
  RepaintFrame();
  return true;
}

// A press, release or click the frame handled reaches no one else with its hit code.
bool TkcDialogWnd::FrameMouse(TMessage& Message, bool (TkcDialogWnd::*Handler)(TMessage&)) {
  if (!(this->*Handler)(Message)) return false;
  Message.WParam = 0;
  return true;
}

bool TkcDialogWnd::WMMouseMove(TMessage& Message) {
  if (IsWindowEnabled(AdaptedWnd))
    if (TkSkinManager* D = TkSkinManager::DefaultManager()) D->SetHotWindow(nullptr);
  Message.Result = CallPrevWndProc(Message);
  return true;
}

bool TkcDialogWnd::WMCtlColorStatic(TMessage& Message) {
  HDC dc = reinterpret_cast<HDC>(Message.WParam);
  TkSkinManager* M = SkinData->SkinManager();
  // The text background gets the same colour as the brush, so no differing box shows behind the
  // letters.
  if (dc && M) SetBkColor(dc, ColorToRGB(M->GlobalSectionColor()));
  Message.Result = reinterpret_cast<LRESULT>(StaticBrush());
  return true;
}

// A new default button may be a new window: the children get their adapters again.
bool TkcDialogWnd::DMSetDefId(TMessage& Message) {
  TkcScrollWnd::SkinWndProc(Message);
  if (OwnerProvider && !Detached) OwnerProvider->AttachChildAdapters(AdaptedWnd);
  return true;
}

// ---- the extended border window ----

TkcDialogBorder::TkcDialogBorder(TkcDialogWnd* Owner) : OwnerDialog(Owner) { CreateBorderWindow(); }

HWND TkcDialogBorder::OwnerHandle() const { return OwnerDialog ? OwnerDialog->AdaptedWnd : nullptr; }

// The picture is the dialog's own cache, not a copy: the border window shows exactly what
// PrepareCache painted, and the pointer may be null before the first paint.
const TkBitmap32* TkcDialogBorder::Picture() const {
  return OwnerDialog && OwnerDialog->SkinData ? OwnerDialog->SkinData->CacheBitmap.get() : nullptr;
}

TRect TkcDialogBorder::GetShadowSizes() const { return OwnerDialog ? OwnerDialog->GetShadowSize() : TRect(); }

// Brings the border window's picture, place and order in line with the dialog. Repaint forces a
// new picture; otherwise one is painted only if the cache is dirty or missing. Without an owner
// window or a picture nothing happens.
void TkcDialogBorder::UpdateExBorders(bool Repaint, uint8_t Alpha) {
  HWND o = OwnerHandle();
  if (!o || !OwnerDialog->SkinData) return;
  if (Repaint) OwnerDialog->SkinData->BackgroundDirty = true;
  if (OwnerDialog->SkinData->BackgroundDirty || !Picture()) OwnerDialog->PrepareCache();
  const TkBitmap32* picture = Picture();
  if (!picture || picture->Empty()) return;
  CreateBorderWindow();
  HWND h = Handle();
  if (!h) return;
  RECT orc{}, brc{};
  GetWindowRect(o, &orc);
  GetWindowRect(h, &brc);
  // The border window starts further out than the dialog by the owner offsets; StopBlendOnMoving
  // adds the same offsets to get back to the dialog's place.
  const POINT at{orc.left - OwnerOffsetX(), orc.top - OwnerOffsetY()};
  if (brc.left != at.x || brc.top != at.y || brc.right - brc.left != picture->Width() ||
      brc.bottom - brc.top != picture->Height())
    FrameForm->SetBounds(at.x, at.y, picture->Width(), picture->Height());
  UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING;
  // While frozen, the border window may lie over the dialog as its cover or as the dragged
  // picture, so its place in the order is kept.
  if (Frozen) flags |= SWP_NOZORDER;
  // shown first: the picture then reaches the screen at once
  if (!IsWindowVisible(h)) SetWindowPos(h, o, 0, 0, 0, 0, flags | SWP_SHOWWINDOW);
  UpdateLayeredFromBitmap(h, picture, Alpha, &at);
  // Inserting after the dialog puts the border window directly behind it, with the shadow showing
  // around the edges.
  SetWindowPos(h, o, 0, 0, 0, 0, flags);
}

// A point outside the dialog's rectangle lies in the shadow. If there is no owner or its rectangle
// cannot be read, the point also counts as shadow and the mouse goes through.
bool TkcDialogBorder::InShadow(POINT Screen) const {
  RECT orc{};
  HWND o = OwnerHandle();
  return !o || !GetWindowRect(o, &orc) || !PtInRect(&orc, Screen);
}

void TkcDialogBorder::BorderWndProc(TMessage& Message) {
  // Erasing and non-client painting are dropped because the window's look comes from the layered
  // bitmap. A click must not activate this window, or the dialog would lose its active state.
  switch (Message.Msg) {
    case WM_ERASEBKGND:
    case WM_NCPAINT:
      return;
    case WM_MOUSEACTIVATE:
      Message.Result = MA_NOACTIVATE;
      return;
    case WM_NCHITTEST:
      // the shadow lets the mouse through; the rest lies under the dialog, or is dragged
      Message.Result = !Frozen && InShadow(POINT{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)})
                           ? HTTRANSPARENT
                           : HTOBJECT;
      return;
    default:
      PassOn(Message);
      return;
  }
}

// Creates or removes the border window, and does nothing when the wanted state is already there.
// Both changes mark the cache dirty, because the shadow margins alter its size and the frame's
// place in it.
void TkcDialogWnd::UpdateBorderWindow(bool Enabled) {
  TkSkinManager* M = SkinData ? SkinData->SkinManager() : nullptr;
  if (!Enabled || !M || !AdaptedWnd) {
    if (!BorderFrame) return;
    BorderFrame.reset();
    if (SkinData) SkinData->BackgroundDirty = true;
    return;
  }
  if (BorderFrame) return;
  BorderFrame = std::make_unique<TkcDialogBorder>(this);
  SkinData->BackgroundDirty = true;
  if (IsWindowVisible(AdaptedWnd)) BorderFrame->UpdateExBorders(true, 255);
}

// ---- the blend while moving ----

bool TkcDialogWnd::BlendOnMovingWanted() const {
  // A blend value of 255 would be opaque and needs no blending. The last test keeps a second blend
  // from starting during a move.
  const auto& blend = SkinManager->AnimEffects.BlendOnMoving;
  return blend.Active && blend.BlendValue != 255 && !IsIconic(AdaptedWnd) && LayeredWindowsAvailable() &&
         !(DialogState & dsMovingWithBlend);
}

void TkcDialogWnd::StartBlendOnMoving(LPARAM Point) {
  if (!BlendOnMovingWanted()) return;
  const auto& blend = SkinManager->AnimEffects.BlendOnMoving;
  // From here PrepareCache keeps its picture and position changes no longer pull the border window
  // along; in the border variant it is the border window that moves.
  DialogState |= dsMovingWithBlend;
  BlendTimer = std::make_unique<TkcMoveTimer>(Application);
  BlendTimer->ShownAlpha = 255;
  BlendTimer->TargetAlpha = blend.BlendValue;
  // Spreads the way from opaque to the target over about 30 steps: a target of 195 gives (255 -
  // 195) / 30 = 2 for each.
  BlendTimer->AlphaStep = uint8_t((255 - blend.BlendValue) / 30);
  BlendTimer->FormWnd = AdaptedWnd;
  // Asked at the time of use instead of storing the pointer, since BorderFrame can be removed
  // while the timer exists.
  BlendTimer->BorderOf = [this]() -> TkcBorderWindowBase* { return BorderFrame.get(); };
  HWND mover = AdaptedWnd;
  if (BorderFrame && BorderFrame->Handle()) {
    // the dialog goes into its border window, which shows the whole dialog and is dragged
    BorderFrame->UpdateExBorders(false, 255);
    BorderFrame->Frozen = true;
    mover = BorderFrame->Handle();
    // The dialog is put behind the window that is dragged and then made fully transparent, so the
    // picture is seen just once.
    SetWindowPos(AdaptedWnd, mover, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOREDRAW | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING | SWP_NOACTIVATE);
    SetWindowLongA(AdaptedWnd, GWL_EXSTYLE, GetWindowLongA(AdaptedWnd, GWL_EXSTYLE) | LONG(WS_EX_LAYERED));
    UpdateLayeredFromBitmap(AdaptedWnd, nullptr, 0, nullptr);
  } else {
    // a cover hides the switch to a layered window
    std::unique_ptr<TForm> cover(CreateCoverForm(AdaptedWnd));
    SetWindowAlpha(AdaptedWnd, true, 255);
    RedrawWindow(AdaptedWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  }
  BlendTimer->SetEnabled(true);
  // The call returns when the user has ended the move, so the clean-up can follow directly. The
  // point is passed on for the move to start at the mouse.
  SendMessageA(mover, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, Point);
  StopBlendOnMoving();
}

void TkcDialogWnd::StopBlendOnMoving() {
  if (!(DialogState & dsMovingWithBlend)) return;
  const HWND border = BorderFrame ? BorderFrame->Handle() : nullptr;
  std::unique_ptr<TForm> cover;
  if (border) {
    // the dialog comes out where its border window was dragged to
    if (const TkBitmap32* picture = BorderFrame->Picture()) UpdateLayeredFromBitmap(border, picture, 255, nullptr);
    RECT brc{};
    GetWindowRect(border, &brc);
    SetWindowPos(AdaptedWnd, nullptr, brc.left + BorderFrame->OwnerOffsetX(), brc.top + BorderFrame->OwnerOffsetY(), 0,
                 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    // Without a border window a cover hides the change back from the layered style until the
    // dialog has been repainted.
    cover.reset(CreateCoverForm(AdaptedWnd));
  }
  BlendTimer->SetEnabled(false);
  // Must be cleared before the redraw below, since PrepareCache paints nothing while it is set.
  DialogState &= ~uint32_t(dsMovingWithBlend);
  SetWindowLongA(AdaptedWnd, GWL_EXSTYLE, GetWindowLongA(AdaptedWnd, GWL_EXSTYLE) & ~LONG(WS_EX_LAYERED));
  SetFocus(AdaptedWnd);
  // Repaints at once, so the dialog is complete before the cover above it is taken away.
  RedrawWindow(AdaptedWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  cover.reset();
  BlendTimer->ShownAlpha = 255;
  BlendTimer.reset();
  if (BorderFrame) {
    // Unfrozen before the update, which then puts the border window behind the dialog again.
    BorderFrame->Frozen = false;
    BorderFrame->UpdateExBorders(true, 255);
  }
}

// ---- the hook's frame factory ----

void RegisterDialogFrame() {
  // Gives the dialog hook a way to make this adapter without knowing its class; it has to run
  // before the first dialog that should get this frame.
  SetDialogFrameFactory([](HWND Wnd, TkSkinManager* M, TkcProvider* Provider) -> TkcMainWnd* {
    return NewAdapter<TkcDialogWnd>(Wnd, M, Provider);
  });
}

}  // namespace skin
