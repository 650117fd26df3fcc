/*
 * Builds a halo picture from a skin mask, shows it in a layered window around a control and keeps
 * the glows in one list. CreateGlowEffect finds the mask, adds an effect to the list and lets it
 * show itself; the position in the list is the caller's handle. Freeing one glow empties its slot
 * without moving the others, and freeing all starts the list anew. RegisterGlowServices must run
 * before the skin core can reach these functions through its service table.
 */
#include "skin/forms/glow.h"

#include "skin/core/dc_helpers.h"
#include "skin/core/skin_bitmap.h"
#include "skin/core/skin_effects.h"
#include "skin/core/skin_paint.h"
#include "skin/forms/dialog_hook.h"

namespace skin {

namespace {
std::vector<TkcGlowEffect*> GGlowEffects;
constexpr const char* GlowWindowClass = "KcGlowWindow";

// The glow never takes the mouse.
LRESULT GlowWindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Msg == WM_NCHITTEST) return HTTRANSPARENT;
  return DefWindowProcA(Wnd, Msg, WParam, LParam);
}

void RegisterGlowWindowClass() {
  static bool done = false;
  if (done) return;
  WNDCLASSEXA wc;
  wc.lpfnWndProc = GlowWindowProc;
  wc.lpszClassName = GlowWindowClass;
  RegisterClassExA(&wc);
  done = true;
}
}  // namespace

// Where the control is cut off, the glow ends at the visible edge instead of running past it. Take
// a control 100 wide at x 100 with side margins 10 and inset 2: fully visible, the glow is 116
// wide at x 92. With only 30 to 100 visible, L is 10 + 30 - 2 = 38, so it is 78 wide and starts at
// 130, just where the visible part does. With 30 to 60 visible, both sides are cut and exactly 30
// remain.
TkcGlowPlacement GlowPlacement(const TRect& C, const TRect& V, int ML, int MT, int MR, int MB, int Inset) {
  TkcGlowPlacement p;
  p.W = C.Width() + ML + MR - 2 * Inset;
  p.H = C.Height() + MT + MB - 2 * Inset;
  int L = 0, T = 0, R = 0, B = 0;
  if (V.Width() != C.Width() || V.Height() != C.Height()) {
    L = V.Left != 0 ? ML + V.Left - Inset : 0;
    T = V.Top != 0 ? MT + V.Top - Inset : 0;
    R = V.Right == C.Width() ? 0 : L != 0 ? p.W - L - V.Width() : C.Width() + MR - V.Width() - Inset;
    B = V.Bottom == C.Height() ? 0 : T != 0 ? p.H - T - V.Height() : C.Height() + MB - V.Height() - Inset;
    p.W -= L + R;
    p.H -= T + B;
  }
  p.CutLeft = L;
  p.CutTop = T;
  p.X = C.Left + Inset + L - ML;
  p.Y = C.Top + Inset + T - MT;
  return p;
}

TkcGlowEffect::~TkcGlowEffect() {
  if (GlowWindow) {
    // The flag is up during DestroyWindow as it is during creation, so that the dialog hook can
    // tell the glow's window messages from a dialog's.
    FreeingGlowWindows = true;
    DestroyWindow(GlowWindow);
    FreeingGlowWindows = false;
  }
}

void TkcGlowEffect::ShowGlow(const TRect& ControlRect, const TRect& VisibleRect, HWND Wnd) {
  // An effect shows at most one window; a second call while it exists does nothing.
  if (GlowWindow || !SkinManager || !SkinManager->IsMaskIndexValid(GlowMaskIndex)) return;
  const int ML = SkinManager->MaskMarginLeft(GlowMaskIndex), MT = SkinManager->MaskMarginTop(GlowMaskIndex);
  const int MR = SkinManager->MaskMarginRight(GlowMaskIndex), MB = SkinManager->MaskMarginBottom(GlowMaskIndex);
  const TkcGlowPlacement p = GlowPlacement(ControlRect, VisibleRect, ML, MT, MR, MB, GlowInset);
  const int fullW = ControlRect.Width() + ML + MR - 2 * GlowInset, fullH = ControlRect.Height() + MT + MB - 2 * GlowInset;
  if (p.W <= 0 || p.H <= 0 || fullW <= 0 || fullH <= 0) return;
  // The halo is painted at full size and then cut. Painting the mask straight into the smaller
  // part would draw corners and edges where the control is merely clipped.
  TkBitmap32 image(fullW, fullH);
  std::fill(image.Pixels().begin(), image.Pixels().end(), 0u);
  PaintMaskNineSliceArgb(image, TRect(0, 0, fullW, fullH), EmptyCacheInfo, SkinManager->ma()[size_t(GlowMaskIndex)], 0);
  TkBitmap32 part(p.W, p.H);
  CopyRect(part, 0, 0, image, TRect(p.CutLeft, p.CutTop, p.CutLeft + p.W, p.CutTop + p.H));
  // AC_SRC_ALPHA blending expects colours already multiplied by their alpha; without this the soft
  // edges would come out too bright.
  PremultiplyBitmap(part);
  RegisterGlowWindowClass();
  FreeingGlowWindows = true;  // its creation must not reach the dialog hook as a dialog
  GlowWindow = CreateWindowExA(WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT, GlowWindowClass, "",
                               WS_POPUP, p.X, p.Y, p.W, p.H, nullptr, nullptr, nullptr, nullptr);
  FreeingGlowWindows = false;
  if (!GlowWindow) return;
  HWND after = Wnd;
  // GW_HWNDPREV is the window directly above Wnd, and inserting after it places the glow between
  // the two. A topmost form needs HWND_TOPMOST, or its glow would stay below it.
  if (Wnd && (GetWindowLongA(Wnd, GWL_EXSTYLE) & WS_EX_TOPMOST)) after = HWND_TOPMOST;
  else if (Wnd && GetWindow(Wnd, GW_HWNDPREV)) after = GetWindow(Wnd, GW_HWNDPREV);
  SetWindowPos(GlowWindow, after, p.X, p.Y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING);
  TkBitmapDc src(part);
  if (src.Dc()) {
    SIZE size{p.W, p.H};
    POINT from{0, 0};
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    UpdateLayeredWindow(GlowWindow, nullptr, nullptr, &size, src.Dc(), &from, 0, &bf, ULW_ALPHA);
  }
  // Shown only after the picture is set, and without activation, so the form keeps the focus.
  ShowWindow(GlowWindow, SW_SHOWNOACTIVATE);
}

const std::vector<TkcGlowEffect*>& GlowEffects() { return GGlowEffects; }

int CreateGlowEffect(const TRect& ControlRect, const TRect& VisibleRect, const std::string& Section,
                     const std::string& MaskName, int Margin, uint8_t /*Alpha*/, HWND Wnd, TkSkinManager* Manager) {
  if (!LayeredWindowsAvailable()) return -1;
  TkSkinManager* M = Manager ? Manager : TkSkinManager::DefaultManager();
  if (!M) return -1;
  const int mask = M->FindMaskExact(Section, MaskName + "0");
  if (!M->IsMaskIndexValid(mask)) return -1;
  auto* g = new TkcGlowEffect();
  g->SkinManager = M;
  g->GlowInset = Margin;
  g->GlowMaskIndex = mask;
  GGlowEffects.push_back(g);
  // The index is returned even if ShowGlow made no window, for example for an empty visible part,
  // so the caller frees it the same way.
  g->ShowGlow(ControlRect, VisibleRect, Wnd);
  return int(GGlowEffects.size()) - 1;
}

// The slot is set to null, not erased, because erasing would shift the indices other owners hold.
// Index becomes -1 even when it was out of range, so a second call is harmless.
void FreeGlowEffect(int& Index) {
  if (Index >= 0 && Index < int(GGlowEffects.size())) {
    TkcGlowEffect* g = GGlowEffects[size_t(Index)];
    GGlowEffects[size_t(Index)] = nullptr;
    delete g;
  }
  Index = -1;
}

void FreeAllGlowEffects() {
  std::vector<TkcGlowEffect*> all;
  // The list is emptied before the windows are destroyed, so code running during their destruction
  // finds no half-freed glows. Slots already null pass through delete without effect. New glows
  // count from 0 again, so an index from before must not be used.
  all.swap(GGlowEffects);
  for (TkcGlowEffect* g : all) delete g;
}

void RegisterGlowServices() {
  TkSkinServices& s = SkinServices();
  s.CreateGlowEffect = [](const TRect& R, const TRect& Clip, const std::string& Section, TkSkinManager* M, HWND Host,
                          uint8_t Alpha, int Margin, const std::string& MaskName) {
    return CreateGlowEffect(R, Clip, Section, MaskName, Margin, Alpha, Host, M);
  };
  // The service takes the index by value, so only the lambda's copy becomes -1; the caller has to
  // reset its own.
  s.FreeGlowEffect = [](int Index) { FreeGlowEffect(Index); };
  s.FreeAllGlowEffects = [] { FreeAllGlowEffects(); };
}

}  // namespace skin
