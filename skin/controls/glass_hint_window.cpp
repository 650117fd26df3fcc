// The balloon windows: size, placement, the picture and how it reaches the screen.
#include "skin/controls/glass_hints.h"

#include <algorithm>
#include <cmath>

#include "classlib/forms.h"
#include "classlib/sysutils.h"
#include "platform/user/user.h"
#include "skin/controls/glass_hints_internal.h"
#include "skin/controls/hint_markup.h"
#include "skin/core/animations.h"
#include "skin/core/skin_manager.h"
#include "skin/core/skin_paint.h"
#include "skin/core/skin_regions.h"
#include "skin/core/skin_text.h"
#include "skin/core/suite_message.h"

namespace skin {

using glass_detail::FromTBitmap;
using glass_detail::NewBitmap;
using glass_detail::ToTBitmap;

namespace {

// Shared by every balloon; the constant alpha moves while a balloon fades in.
BLENDFUNCTION GHintBlend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};

// Each step is followed by a pause of 8 ms, so a full fade holds ShowLayered for about 18 x 8 =
// 144 ms.
constexpr int kGlassFadeSteps = 18;
constexpr int kGlassFadePauseMs = 8;
// Pixels at least this opaque belong to a balloon that is shown without a compositor.
constexpr uint32_t kGlassShapeAlpha = 128;

// Direction uses FitToMonitor's codes: 1 is above the point, 2 to its left, 3 both, and other
// values mean below and to the right. The picture chosen is named after the balloon corner that
// then lies at the point.
TkcHintImage* GlassImageOf(TkcHintTemplate* T, int Direction) {
  switch (Direction) {
    case 1: return T->Img_LeftBottom();
    case 2: return T->Img_RightTop();
    case 3: return T->Img_RightBottom();
    default: return T->ImageDefault();
  }
}

// R grown by the picture's client margins around the text, never smaller than the picture.
TRect GlassAroundText(const TRect& Text, const TkcHintImage* Img) {
  // Only Right and Bottom move, so the result is a size and the text's offset is applied later by
  // PaintContent. Text of 100 x 20 with margins of 10 gives 120 x 40; a picture 150 wide raises
  // that to 150 x 40.
  TRect R = Text;
  R.Right += Img->ClientMargins()->Left() + Img->ClientMargins()->Right();
  R.Bottom += Img->ClientMargins()->Top() + Img->ClientMargins()->Bottom();
  if (R.Width() < Img->ImageWidth()) R.Right = R.Left + Img->ImageWidth();
  if (R.Height() < Img->ImageHeight()) R.Bottom = R.Top + Img->ImageHeight();
  return R;
}

}  // namespace

// ---- placement ----
int FitToMonitor(TRect& R, TPoint P, int D, bool SkinMode) {
  // R comes in with its top left corner at the wanted point and is shifted here by its own size: D
  // 1 puts it above, 2 to the left, 3 both. The result describes where the balloon ended up after
  // a correction; 0 also stands for a rectangle that needed none.
  const int H = R.Height(), W = R.Width();
  bool Down = D != 1 && D != 3, Right = D != 2 && D != 3;
  if (D == 1 || D == 3) R = TRect(R.Left, R.Top - H, R.Right, R.Bottom - H);
  if (D == 2 || D == 3) R = TRect(R.Left - W, R.Top, R.Right - W, R.Bottom);
  // The monitor is picked by the shifted corner, and the nearest one is taken when that corner is
  // off every screen. If it can't be queried, R keeps the shift but is not fitted.
  HMONITOR Mon = MonitorFromPoint(POINT{R.Left, R.Top}, MONITOR_DEFAULTTONEAREST);
  MONITORINFO Info;
  if (!Mon || !GetMonitorInfoA(Mon, &Info)) return 0;
  const RECT& M = Info.rcMonitor;
  bool Moved = false;
  // A skinned balloon slides up to the edge, others flip above the point. With the monitor's
  // bottom at 1080, a height of 100 and P.Y at 1020, Top becomes 980 with a skin and 920 without.
  if (R.Top + H > M.bottom) {
    R.Top = SkinMode ? M.bottom - H : P.Y - H;
    Down = false;
    Moved = true;
  }
  // Tested after the bottom edge so that the top wins: a balloon taller than the monitor keeps its
  // first lines on screen. The left edge is tested after the right one for the same reason.
  if (R.Top < M.top) {
    R.Top = M.top;
    Down = true;
    Moved = true;
  }
  if (R.Left + W > M.right) {
    if (SkinMode) {
      R.Left = M.right - W;
    } else {
      R.Left = P.X - W;
      R.Top = P.Y - 16;
    }
    Right = false;
    Moved = true;
  }
  if (R.Left < M.left) {
    R.Left = M.left;
    Right = true;
    Moved = true;
  }
  // The corrections above change only Left and Top, so the far edges are rebuilt from the size
  // taken at the start.
  R.Right = R.Left + W;
  R.Bottom = R.Top + H;
  if (!Moved) return 0;
  // A balloon pushed back from both the bottom and the right edge has Down and Right false and
  // gives 3.
  return Down ? (Right ? 0 : 2) : (Right ? 1 : 3);
}

// The result is four margins packed into a TRect, not an area. A margin set in the mask wins;
// otherwise it is a third of one frame cell, so a picture 90 wide with 3 frames gives 90 / 9 = 10.
// Without a manager or a valid mask all four are zero.
TRect HintMaskMargins(int MaskIndex) {
  TkSkinManager* M = TkSkinManager::DefaultManager();
  if (!M || !M->IsMaskIndexValid(MaskIndex)) return TRect();
  const TkMaskData& Mask = M->ma()[size_t(MaskIndex)];
  // a mask that claims no frames is read as one frame rather than divided by zero
  const int Frames = std::max<int>(1, Mask.FrameCount);
  // MaskRows is one less than the number of rows, so 0 means one row. A picture 60 high with
  // MaskRows 1 gives a default margin of 60 / 6 = 10.
  const int Rows = std::max<int>(1, Mask.MaskRows + 1);
  const int SW = Mask.SourceRect.Width(), SH = Mask.SourceRect.Height();
  return TRect(Mask.ML > 0 ? Mask.ML : SW / (3 * Frames), Mask.MT > 0 ? Mask.MT : SH / (3 * Rows),
               Mask.MR > 0 ? Mask.MR : SW / (3 * Frames), Mask.MB > 0 ? Mask.MB : SH / (3 * Rows));
}

// ---- hint windows ----
TkcCustomHintWindow::TkcCustomHintWindow(TComponent* AOwner) : THintWindow(AOwner) {
  // The blend is shared, and a fade to a translucent skin leaves its alpha below 255, so a new
  // window starts it afresh.
  GHintBlend = BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
}

TkcCustomHintWindow::~TkcCustomHintWindow() = default;

void TkcCustomHintWindow::CreateParams(TCreateParams& Params) {
  THintWindow::CreateParams(Params);
  // This has to follow the base call, which fills in the style being changed here.
  Params.Style &= ~DWORD(WS_BORDER);
}

void TkcCustomHintWindow::GetHintPos(TPoint& P) {
  // An X of -1 marks that no position is stored. ActivateHint puts the mark back after showing, so
  // a stored position serves one balloon and the next one falls back to the cursor.
  if (glass_detail::ActiveHints && glass_detail::ActiveHints->LastHintPos.X != -1) {
    P = glass_detail::ActiveHints->LastHintPos;
    return;
  }
  POINT C{0, 0};
  GetCursorPos(&C);
  P = TPoint(C.x, C.y);
}

TRect TkcCustomHintWindow::SkinMargins() const { return HintMaskMargins(BorderMaskIndex); }

// Measures the balloon as a rectangle at the origin. The width limit is the component's MaxWidth,
// or the screen width when that is below 1; the width passed in is ignored. It also looks up the
// skin indices that painting uses, so it has to run before ActivateHint.
TRect TkcCustomHintWindow::CalcHintRect(int, const std::string& AHint, void*) {
  TkGlassHints* A = glass_detail::ActiveHints;
  if (!A) return TRect();
  const bool SkinMode = A->UsesSkinSection();
  TkSkinManager* M = TkSkinManager::DefaultManager();
  if (SkinMode && M) {
    SectionIndex = M->FindSectionIndex(A->SkinSection);
    BorderMaskIndex = M->FindMaskExact(A->SkinSection, "BORDERSMASK");
    TextureIndex = M->FindTextureInherited(SectionIndex, A->SkinSection, "PATTERN");
  }
  // A frame sets the size by itself: no text is measured and no skin margins are added.
  if (A->HintFrame) return TRect(0, 0, A->HintFrame->Width(), A->HintFrame->Height());
  TRect R(0, 0, A->MaxWidth < 1 ? glass_detail::ScreenWidth() : A->MaxWidth, 0);
  TCanvas* C = A->HintBitmap->Canvas();
  // Without a skin the font already on the HintBitmap canvas is used, so a descendant has to set
  // it before calling this method.
  if (SkinMode && Screen) C->Font()->Assign(Screen->HintFont());
  if (A->HTMLMode) {
    TkHtml Html;
    Html.Init(A->HintBitmap.get(), AHint, R);
    Html.Render(R);
  } else {
    // DT_CALCRECT makes the call fit R to the wrapped text instead of drawing it.
    UINT Flags = DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_VCENTER | DT_NOPREFIX | DrawTextBiDiModeFlagsReadingOnly();
    C->TextRectEx(R, AHint, Flags);
  }
  if (SkinMode) {
    const TRect Mm = SkinMargins();
    // The extra 8 is a gap of 4 pixels on each side, which PaintContent takes off again; the two
    // must change together. Text 100 wide with margins of 5 gives 118.
    R.Right += Mm.Left + Mm.Right + 8;
    R.Bottom += Mm.Top + Mm.Bottom + 8;
  }
  return R;
}

// Without a skin, the size depends on the picture and the picture on where the balloon fits. So
// the text is measured once, sized with the default picture, placed on trial, and sized again if
// the resulting direction has a picture of its own.
TRect TkcPngHintWindow::CalcHintRect(int MaxWidth, const std::string& AHint, void* AData) {
  TkGlassHints* A = glass_detail::ActiveHints;
  if (!A) return TRect();
  const bool SkinMode = A->UsesSkinSection();
  if (!SkinMode) {
    TkcHintTemplates* T = A->Templates();
    // An index outside the list selects the default template, so CurrentTemplate is replaced on
    // each unskinned measurement.
    glass_detail::CurrentTemplate = A->TemplateIndex >= 0 && A->TemplateIndex < T->Count() ? T->Items(A->TemplateIndex)
                                                                               : DefaultHintTemplate();
    // The inherited measurement uses this canvas, so the template's font must be on it first.
    A->HintBitmap->Canvas()->Font()->Assign(glass_detail::CurrentTemplate->Font());
  }
  const TRect Text = TkcCustomHintWindow::CalcHintRect(MaxWidth, AHint, AData);
  if (SkinMode) return Text;
  glass_detail::CurrentImage = glass_detail::CurrentTemplate->ImageDefault();
  TRect R = GlassAroundText(Text, glass_detail::CurrentImage);
  TPoint P = ExplicitPos;
  // A zero in either coordinate of ExplicitPos counts as no explicit position.
  if (P.X == 0 || P.Y == 0) GetHintPos(P);
  // Trial is used only to learn the direction; ActivateHint works out the real position from the
  // final size.
  TRect Trial(P.X, P.Y, P.X + R.Width(), P.Y + R.Height());
  const int Dir = FitToMonitor(Trial, P, A->HintDirection, false);
  Direction = uint8_t(Dir);
  TkcHintImage* Alt = GlassImageOf(glass_detail::CurrentTemplate, Dir);
  // An empty picture for this direction leaves the default one in use. Otherwise the size is
  // redone, since margins and minimum size belong to the picture.
  if (Alt != glass_detail::CurrentImage && !Alt->Image()->Empty()) {
    glass_detail::CurrentImage = Alt;
    R = GlassAroundText(Text, Alt);
  }
  return R;
}

// Only the size of Rect is used; its position is replaced by ExplicitPos or GetHintPos and then
// fitted to the monitor.
void TkcCustomHintWindow::ActivateHint(TRect Rect, const std::string& AHint) {
  TkGlassHints* A = glass_detail::ActiveHints;
  if (!A) return;
  const bool SkinMode = A->UsesSkinSection();
  SetCaption(AHint);
  TPoint P = ExplicitPos;
  if (P.X == 0 || P.Y == 0) GetHintPos(P);
  const int W = Rect.Width(), H = Rect.Height();
  Rect = TRect(P.X, P.Y, P.X + W, P.Y + H);
  Direction = uint8_t(FitToMonitor(Rect, P, A->HintDirection, SkinMode));
  // Directions 1 and 3 are above the point, and an unskinned balloon there is raised by another 16
  // pixels.
  if (!SkinMode && (Direction == 1 || Direction == 3)) Rect = TRect(Rect.Left, Rect.Top - 16, Rect.Right, Rect.Bottom - 16);
  Rect = TRect(Rect.Left, Rect.Top, Rect.Left + W, Rect.Top + H);
  // The mask and the background take their size from HintBitmap, so it must be resized before
  // ShowLayered paints them.
  A->HintBitmap->SetSize(W, H);
  HandleNeeded();
  // SWP_NOACTIVATE leaves the focus with the window the user is working in.
  SetWindowPos(Handle(), HWND_TOPMOST, Rect.Left, Rect.Top, W, H, SWP_NOACTIVATE);
  FLeft = Rect.Left;
  FTop = Rect.Top;
  FWidth = W;
  FHeight = H;
  ShowLayered(W, H);
  FVisible = true;
  A->LastHintPos.X = -1;
}

// Builds the picture, then hands it to a layered window or, where those are unavailable, to
// ShowShaped. A zero W or H stands for the window's current size.
void TkcCustomHintWindow::ShowLayered(int W, int H) {
  TkGlassHints* A = glass_detail::ActiveHints;
  if (W == 0) W = Width();
  if (H == 0) H = Height();
  PrepareLayeredImage(W, H);
  if (!LayeredBitmap) return;
  FadeSteps.clear();
  if (!LayeredWindowsAvailable()) {
    ShowShaped(W, H);
  } else {
    FShownLayered = true;
    // Undoes what an earlier shaped showing or UpdateRegion left behind: Paint then has nothing to
    // draw, and the picture's alpha alone gives the outline.
    FOpaque.reset();
    SetWindowRgn(Handle(), nullptr, FALSE);
    // UpdateLayeredWindow fails on a window without this style, so it is set before the first
    // update.
    SetWindowLongA(Handle(), GWL_EXSTYLE, GetWindowLongA(Handle(), GWL_EXSTYLE) | WS_EX_LAYERED);
    SIZE Size{W, H};
    POINT Src{0, 0};
    HDC Dc = LayeredBitmap->Canvas()->Handle();
    // The null destination keeps the position set by ActivateHint, and with ULW_ALPHA the colour
    // key is ignored.
    auto update = [&] { UpdateLayeredWindow(Handle(), nullptr, nullptr, &Size, Dc, &Src, 0x1FFFFFFF, &GHintBlend, ULW_ALPHA); };
    // A balloon that replaces one still on show skips the fade and appears at once.
    if (Animated() && A && !A->HintShown) {
      int T = 0;
      if (A->UsesSkinSection()) {
        TkSkinManager* M = TkSkinManager::DefaultManager();
        if (M && M->IsSectionIndexValid(SectionIndex)) T = M->gd()[size_t(SectionIndex)].Transparency;
        // A transparency of 100 selects the picture's own alpha in PrepareLayeredImage, so the
        // constant alpha must go to full here, not to zero.
        if (T == 100) T = 0;
      }
      T = std::clamp(T, 0, 100);
      // A transparency of 20 gives a target of 80 x 2.55 = 204 and a step of 11.33, so the alpha
      // runs 11, 23, 34 and so on up to 204.
      const int Target = int(std::nearbyint((100 - T) * 2.55));
      const double Step = double(Target) / kGlassFadeSteps;
      if (!ComponentState().Contains(csDestroying)) {
        // The fully transparent picture is handed over before the window is shown, so nothing
        // flashes up ahead of the fade.
        GHintBlend.SourceConstantAlpha = 0;
        update();
        ShowWindow(Handle(), SW_SHOWNOACTIVATE);
        RedrawWindow(Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_NOERASE);
        double Alpha = 0;
        for (int i = 0; i < kGlassFadeSteps; ++i) {
          // The sum is kept as a double and rounded only for output, so rounding errors don't
          // build up and the last step lands on the target.
          Alpha += Step;
          GHintBlend.SourceConstantAlpha = BYTE(std::nearbyint(Alpha));
          if (ComponentState().Contains(csDestroying)) break;
          update();
          FadeSteps.push_back(GHintBlend.SourceConstantAlpha);
          AnimationSleep(kGlassFadePauseMs);
        }
      }
    } else {
      GHintBlend.SourceConstantAlpha = 255;
      update();
      ShowWindow(Handle(), SW_SHOWNOACTIVATE);
      update();  // the display takes the picture of a window that is already shown
    }
  }
  if (A) A->HintShown = true;
  // The picture is no longer needed: the system keeps its own copy for a layered window, and
  // ShowShaped keeps one in FOpaque.
  LayeredBitmap.reset();
}

bool TkcCustomHintWindow::Animated() const { return glass_detail::ActiveHints && glass_detail::ActiveHints->Animated; }

// Without a compositor: an ordinary window showing the picture over a neutral colour, cut to the
// picture's opaque part by a window region.
void TkcCustomHintWindow::ShowShaped(int W, int H) {
  FShownLayered = false;
  if (GetWindowLongA(Handle(), GWL_EXSTYLE) & WS_EX_LAYERED)
    SetWindowLongA(Handle(), GWL_EXSTYLE, GetWindowLongA(Handle(), GWL_EXSTYLE) & ~LONG(WS_EX_LAYERED));
  // The picture's colours are premultiplied, so only the face colour is scaled by the remaining
  // opacity before adding. For alpha 128, red 64 and a face red of 240 the result is 64 + 240 x
  // 127 / 255 = 184. The 127 added before dividing rounds to nearest.
  TkBitmap32 Pic = FromTBitmap(*LayeredBitmap);
  TkBitmap32 Cut(W, H, 0);
  const DWORD Face = GetSysColor(COLOR_BTNFACE);
  const uint32_t Br = GetRValue(Face), Bg = GetGValue(Face), Bb = GetBValue(Face);
  for (int y = 0; y < H && y < Pic.Height(); ++y)
    for (int x = 0; x < W && x < Pic.Width(); ++x) {
      uint32_t& P = Pic.At(x, y);
      const uint32_t A = P >> 24, Ia = 255 - A;
      // Cut starts black, meaning inside; white marks the pixels that the region leaves out.
      if (A < kGlassShapeAlpha) Cut.At(x, y) = 0x00FFFFFF;
      const uint32_t R = std::min<uint32_t>(255, ((P >> 16) & 0xFF) + (Br * Ia + 127) / 255);
      const uint32_t G = std::min<uint32_t>(255, ((P >> 8) & 0xFF) + (Bg * Ia + 127) / 255);
      const uint32_t B = std::min<uint32_t>(255, (P & 0xFF) + (Bb * Ia + 127) / 255);
      P = 0xFF000000u | (R << 16) | (G << 8) | B;
    }
  FOpaque = std::make_unique<TBitmap>();
  ToTBitmap(Pic, *FOpaque);
  WindowRegion = MakeBitmapRegion(Cut, 0x00FFFFFF);
  SetWindowRgn(Handle(), WindowRegion, TRUE);  // the window owns the region now
  ShowWindow(Handle(), SW_SHOWNOACTIVATE);
  InvalidateRect(Handle(), nullptr, FALSE);
  UpdateWindow(Handle());
}

void TkcCustomHintWindow::Paint() {
  // FOpaque exists only for a shaped window; a layered one gets its picture from
  // UpdateLayeredWindow and paints nothing here.
  if (FOpaque) Canvas()->Draw(0, 0, FOpaque.get());
}

void TkcCustomHintWindow::UpdateRegion() {
  // The mask is stored even when no region is set, because PrepareLayeredImage reads it
  // afterwards.
  MaskBitmap = MakeMaskBitmap();
  if (!MaskBitmap || !glass_detail::ActiveHints || !glass_detail::ActiveHints->UsesSkinSection()) return;
  WindowRegion = MakeBitmapRegion(FromTBitmap(*MaskBitmap), 0x00FFFFFF);
  SetWindowRgn(Handle(), WindowRegion, TRUE);
}

std::unique_ptr<TBitmap> TkcCustomHintWindow::MakeMaskBitmap() {
  // Finds the outline by painting the section over a placeholder colour: pixels that still hold it
  // were not covered and become white, the rest black.
  TkGlassHints* A = glass_detail::ActiveHints;
  if (!A) return nullptr;
  const int W = A->HintBitmap->Width(), H = A->HintBitmap->Height();
  constexpr uint32_t Placeholder = 0x00FE00FF;
  TkBitmap32 Bmp(W, H, Placeholder);
  TkcCacheInfo Bg;
  Bg.FillColor = PixelToColor(Placeholder);
  Bg.Ready = true;
  PaintSectionWithBorder(SectionIndex, BorderMaskIndex, TextureIndex, -1, A->SkinSection, Bg, 0, TRect(0, 0, W, H),
                         TPoint(0, 0), Bmp, nullptr);
  // The top byte is left out of the comparison, so alpha written by the painting doesn't affect
  // the outcome.
  for (uint32_t& P : Bmp.Pixels()) P = (P & 0xFFFFFF) == Placeholder ? 0x00FFFFFFu : 0u;
  auto Out = std::make_unique<TBitmap>();
  ToTBitmap(Bmp, *Out);
  return Out;
}

std::unique_ptr<TBitmap> TkcCustomHintWindow::MakeBackgroundBitmap() {
  TkGlassHints* A = glass_detail::ActiveHints;
  if (!A) return nullptr;
  const int W = A->HintBitmap->Width(), H = A->HintBitmap->Height();
  TkSkinManager* M = TkSkinManager::DefaultManager();
  // Clear means that the skin picture's own alpha shapes the balloon. It is then painted onto an
  // empty bitmap, otherwise over a solid fill whose outline comes from the mask.
  // PrepareLayeredImage repeats this test, and the two must agree.
  const bool Clear = M && M->IsSectionIndexValid(SectionIndex) && M->gd()[size_t(SectionIndex)].Transparency == 100 &&
                     M->IsMaskIndexValid(BorderMaskIndex);
  TkBitmap32 Bmp(W, H, 0);
  if (Clear) {
    PaintSectionArgb(SectionIndex, 0, TRect(0, 0, W, H), Bmp, M);
  } else {
    TkcCacheInfo Bg;
    Bg.FillColor = M && M->IsSectionIndexValid(SectionIndex) ? TColor(M->gd()[size_t(SectionIndex)].Color) : clInfoBk;
    Bg.Ready = true;
    PaintSectionWithBorder(SectionIndex, BorderMaskIndex, TextureIndex, -1, A->SkinSection, Bg, 0, TRect(0, 0, W, H),
                           TPoint(0, 0), Bmp, M);
  }
  auto Out = std::make_unique<TBitmap>();
  ToTBitmap(Bmp, *Out);
  PaintContent(Out.get());
  if (Clear) {
    // the text area is opaque whatever the picture says
    const TRect Mm = SkinMargins();
    TkBitmap32 Done = FromTBitmap(*Out);
    // The area reaches one pixel into the margins: with a width of 118 and margins of 5 it runs
    // from 4 to 114.
    SetArgbRectAlpha(Done, TRect(Mm.Left - 1, Mm.Top - 1, W - Mm.Right + 1, H - Mm.Bottom + 1), 255, false);
    ToTBitmap(Done, *Out);
  }
  return Out;
}

void TkcCustomHintWindow::GetContentRect(TRect& R) {
  R = TRect(0, 0, Width(), Height());
  // The picture's margins come off here only for a frame. For text PaintContent takes them off
  // itself, and doing both would inset it twice.
  if (glass_detail::ActiveHints && glass_detail::ActiveHints->HintFrame && !glass_detail::ActiveHints->UsesSkinSection() && glass_detail::CurrentImage) {
    const TkcBordersSizes* Cm = glass_detail::CurrentImage->ClientMargins();
    R = TRect(R.Left + Cm->Left(), R.Top + Cm->Top(), R.Right - Cm->Right(), R.Bottom - Cm->Bottom());
  }
}

// The frame's controls drawn over the balloon where the frame stands (the frame's own background
// stays the balloon's); the frame lives in the balloon window from now on.
void TkcCustomHintWindow::PaintFrameInto(TFrame* Frame, TBitmap* Bitmap, const TRect& R) {
  // The frame stays hidden while it is moved and given its new parent, and it remains hidden if
  // none of it fits on the bitmap.
  Frame->SetVisible(false);
  Frame->SetBounds(R.Left, R.Top, Frame->Width(), Frame->Height());
  Frame->SetParentWindow(Handle());
  const int Fw = std::min(Frame->Width(), Bitmap->Width() - R.Left), Fh = std::min(Frame->Height(), Bitmap->Height() - R.Top);
  if (Fw <= 0 || Fh <= 0) return;
  const TkBitmap32 Whole = FromTBitmap(*Bitmap);
  TkBitmap32 Under(Fw, Fh);
  // The controls are drawn over a copy of the balloon under the frame, so the places they leave
  // free keep the balloon's look.
  CopyRect(Under, 0, 0, Whole, TRect(R.Left, R.Top, R.Left + Fw, R.Top + Fh));
  TBitmap Tmp;
  ToTBitmap(Under, Tmp);
  Frame->SetVisible(true);
  HDC Dc = Tmp.Canvas()->Handle();
  for (int i = 0; i < Frame->ControlCount(); ++i) {
    TControl* C = Frame->Controls(i);
    if (!C->Visible()) continue;
    // Controls with a window paint themselves at an offset. The others are sent WM_PAINT with the
    // device context moved to their corner and clipped to their size.
    if (auto* W = dynamic_cast<TWinControl*>(C)) {
      W->PaintTo(Dc, C->Left(), C->Top());
      continue;
    }
    // Saving and restoring keeps one control's origin and clip from carrying over to the next.
    const int Saved = SaveDC(Dc);
    OffsetViewportOrgEx(Dc, C->Left(), C->Top(), nullptr);
    IntersectClipRect(Dc, 0, 0, C->Width(), C->Height());
    C->Perform(WM_PAINT, WPARAM(Dc), 0);
    RestoreDC(Dc, Saved);
  }
  TkBitmap32 Done = Whole;
  CopyRect(Done, R.Left, R.Top, FromTBitmap(Tmp), TRect(0, 0, Fw, Fh));
  ToTBitmap(Done, *Bitmap);
}

// Draws the frame or the caption onto the finished background. The insets here must mirror those
// added by CalcHintRect, or the text wraps differently from how it was measured.
void TkcCustomHintWindow::PaintContent(TBitmap* Bitmap) {
  TkGlassHints* A = glass_detail::ActiveHints;
  if (!A || !Bitmap) return;
  TRect R;
  GetContentRect(R);
  if (A->HintFrame) {
    PaintFrameInto(A->HintFrame, Bitmap, R);
    return;
  }
  const bool SkinMode = A->UsesSkinSection();
  TkSkinManager* M = TkSkinManager::DefaultManager();
  if (SkinMode) {
    const TRect Mm = SkinMargins();
    R = TRect(R.Left + Mm.Left + 4, R.Top + Mm.Top + 4, R.Right - Mm.Right - 4, R.Bottom - Mm.Bottom - 4);
  } else if (glass_detail::CurrentImage) {
    const TkcBordersSizes* Cm = glass_detail::CurrentImage->ClientMargins();
    R = TRect(R.Left + Cm->Left(), R.Top + Cm->Top(), R.Right - Cm->Right(), R.Bottom - Cm->Bottom());
  }
  TCanvas* C = Bitmap->Canvas();
  // A clear brush keeps the text from filling the background behind it.
  C->Brush()->SetStyle(TBrushStyle::bsClear);
  C->Pen()->SetStyle(TPenStyle::psSolid);
  if (SkinMode && Screen) C->Font()->Assign(Screen->HintFont());
  if (A->HTMLMode) {
    if (SkinMode && M && M->IsSectionIndexValid(SectionIndex))
      C->Font()->SetColor(TColor(M->gd()[size_t(SectionIndex)].FontColor[0]));
    TkHtml Html;
    Html.Init(Bitmap, Caption(), R);
    TRect Out;
    Html.Render(Out);
  } else if (SkinMode) {
    // DrawSectionText works on a TkBitmap32, so the picture is converted and written back, and the
    // canvas font is passed on as a description.
    TkBitmap32 Bmp = FromTBitmap(*Bitmap);
    TkTextFont F;
    F.Face = C->Font()->Name();
    F.Height = C->Font()->Height();
    F.Bold = C->Font()->Style().Contains(fsBold);
    F.Underline = C->Font()->Style().Contains(fsUnderline);
    // read right to left when the application is
    const UINT rtl = SysLocale.MiddleEast && Application && Application->BiDiMode() != TBiDiMode::bdLeftToRight
                         ? UINT(DT_RTLREADING)
                         : 0;
    DrawSectionText(Bmp, Caption(), true, R, DT_CENTER | DT_WORDBREAK | DT_EXPANDTABS | rtl, SectionIndex, 0, M,
                    clInfoText, F);
    ToTBitmap(Bmp, *Bitmap);
  } else {
    C->TextRectEx(R, Caption(), DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
  }
}

// UpdateRegion comes first because it makes the mask used below, then the background is painted
// with its content, and last the alpha is settled for the layered window.
void TkcCustomHintWindow::PrepareLayeredImage(int W, int H) {
  GHintBlend.SourceConstantAlpha = 255;
  LayeredBitmap = NewBitmap(W, H);
  UpdateRegion();
  BackgroundBitmap = MakeBackgroundBitmap();
  if (!BackgroundBitmap) return;
  TkSkinManager* M = TkSkinManager::DefaultManager();
  const bool Clear = M && M->IsSectionIndexValid(SectionIndex) && M->gd()[size_t(SectionIndex)].Transparency == 100 &&
                     M->IsMaskIndexValid(BorderMaskIndex);
  TkBitmap32 Bg = FromTBitmap(*BackgroundBitmap);
  // Here the painted alpha is not relied on: pixels that are white in the mask become fully
  // transparent and the others fully opaque. Pixels beyond the mask count as inside.
  if (!Clear) {
    TkBitmap32 Mask = MaskBitmap ? FromTBitmap(*MaskBitmap) : TkBitmap32(W, H, 0);
    for (int y = 0; y < Bg.Height(); ++y)
      for (int x = 0; x < Bg.Width(); ++x) {
        const bool Out = Mask.Contains(x, y) && ((Mask.At(x, y) >> 16) & 0xFF) == 255;
        Bg.At(x, y) = Out ? 0u : (Bg.At(x, y) | 0xFF000000u);
      }
  }
  ToTBitmap(Bg, *LayeredBitmap);
  // From here on a control asking for the background is answered with the plain colour.
  BackgroundBitmap.reset();
}

// With a skin the inherited picture is used. Otherwise the template's picture is stretched or
// tiled to the balloon's size and its alpha gives the shape, so any window region is removed.
void TkcPngHintWindow::PrepareLayeredImage(int W, int H) {
  TkGlassHints* A = glass_detail::ActiveHints;
  if (A && A->UsesSkinSection()) return TkcCustomHintWindow::PrepareLayeredImage(W, H);
  SetWindowRgn(Handle(), nullptr, FALSE);
  WindowRegion = nullptr;
  TkBitmap32 Pic(W, H, 0);
  if (!glass_detail::CurrentImage || glass_detail::CurrentImage->Image()->Empty()) {
    // a template without a picture still shows its text on an opaque hint-coloured box
    FillArgbRect(Pic, TRect(0, 0, W, H), TColor(GetSysColor(COLOR_INFOBK)), 255);
  } else if (glass_detail::CurrentTemplate) {
    const TkcHintImage* I = glass_detail::CurrentImage;
    const TkBitmap32& Src = I->Image()->Bitmap();
    const TkcBordersSizes* B = I->BordersWidths();
    const TRect Cut(B->Left(), B->Top(), B->Right(), B->Bottom());
    // The TRect built from these carries four flags, not an area: 1 stretches, 0 stands for any
    // other mode. The modes are stored in another order, hence indices 1, 0, 3, 2.
    auto mode = [I](int Index) { return I->BorderDrawModes()->Mode(Index) == dmStretch ? 1 : 0; };
    CopyNineSliceBitmap(Pic, Src, TRect(0, 0, W, H), TRect(0, 0, Src.Width(), Src.Height()), Cut, Cut,
                        TRect(mode(1), mode(0), mode(3), mode(2)), mode(4), true);
  }
  GHintBlend.SourceConstantAlpha = 255;
  LayeredBitmap = std::make_unique<TBitmap>();
  ToTBitmap(Pic, *LayeredBitmap);
  // PaintContent sets no font without a skin, so the template's font has to be on the canvas
  // before it runs.
  if (glass_detail::CurrentTemplate) LayeredBitmap->Canvas()->Font()->Assign(glass_detail::CurrentTemplate->Font());
  PaintContent(LayeredBitmap.get());
  // text drawing must not change how transparent the picture is
  TkBitmap32 Drawn = FromTBitmap(*LayeredBitmap);
  // GDI text output can overwrite the alpha byte, so the colour is taken from the drawn picture
  // and the alpha from Pic, as it was before drawing.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) Drawn.At(x, y) = (Drawn.At(x, y) & 0x00FFFFFFu) | (Pic.At(x, y) & 0xFF000000u);
  ToTBitmap(Drawn, *LayeredBitmap);
}

void TkcCustomHintWindow::WndProc(TMessage& Message) {
  if (Message.Msg == SuiteMessage) {
    // The command sits in the upper 16 bits of WParam.
    const uint32_t Cmd = uint32_t(Message.WParam) >> 16;
    if (Cmd == scAskBgNotPlain) {
      Message.Result = 1;
      return;
    }
    if (Cmd == scAskBgInfo && Message.LParam) {
      auto* Info = reinterpret_cast<TkcBackgroundInfo*>(Message.LParam);
      Info->X = Info->Y = 0;
      if (BackgroundBitmap) {
        // The answer points into FBackgroundCopy, which belongs to this window and is overwritten
        // by the next such question, so the asker must not keep or free it.
        FBackgroundCopy = FromTBitmap(*BackgroundBitmap);
        Info->Bmp = &FBackgroundCopy;
        Info->Kind = 2;
      } else {
        Info->Bmp = nullptr;
        Info->Kind = 1;
        Info->Color = Color();
      }
      return;
    }
  }
  switch (Message.Msg) {
    // Reported as done without erasing, which avoids a flash of background before the picture.
    case WM_ERASEBKGND:
      Message.Result = 1;
      return;
    case WM_NCPAINT:
      if (glass_detail::ActiveHints && glass_detail::ActiveHints->UsesSkinSection()) UpdateRegion();
      Message.Result = 1;
      return;
    default: break;
  }
  THintWindow::WndProc(Message);
  // A WParam of 0 means the window is being hidden. The base class has handled the message by
  // then, so the frame can be released, and clearing HintShown lets the next balloon fade in
  // again.
  if (Message.Msg == WM_SHOWWINDOW && Message.WParam == 0) {
    TkGlassHints* A = glass_detail::ActiveHints;
    if (A && A->HintShown) {
      A->FreeHintFrame();
      A->HintShown = false;
    }
  }
}

}  // namespace skin
