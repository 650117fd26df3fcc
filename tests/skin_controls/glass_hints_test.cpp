// Glass hints: template insets, template choice, placement, the balloon window on the headless
// screen with and without a compositing manager, the application's hints, and the committed
// balloon pictures.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tools/hintgen/hint_art.h"
#include "classlib/extctrls.h"
#include "classlib/forms.h"
#include "classlib/streaming.h"
#include "platform/display/headless.h"
#include "skin/controls/controls_registry.h"
#include "skin/controls/glass_hints.h"
#include "skin/controls/hint_markup.h"
#include "skin/core/animations.h"
#include "skin/core/skin_manager.h"
#include "skin/core/skin_png.h"
#include "tests/support/ui/ppm.h"

namespace {

using namespace skin;

std::string GlassTestFile(const std::string& Relative) {
  std::ifstream In(std::string(ORVALIN_SOURCE_DIR) + "/" + Relative, std::ios::binary);
  std::ostringstream S;
  S << In.rdbuf();
  return S.str();
}

TkBitmap32 GlassPremultiplied(TkBitmap32 B) {
  PremultiplyBitmap(B);
  return B;
}

class GlassHintsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Display = UseHeadlessDisplay(1280, 1024);
    InitApplication();
    RegisterGlassHints();
    SetHintResourceProvider([](const std::string& Name) { return GlassTestFile("assets/hints/" + Name + ".png"); });
    SetAnimationSleep([this](int Ms) { Pauses.push_back(Ms); });
    HoldMessageClock(true);
  }
  void TearDown() override {
    HoldMessageClock(false);
    for (auto it = Forms.rbegin(); it != Forms.rend(); ++it) delete *it;
    Forms.clear();
    Hints.reset();
    PumpMessagesUntilIdle();
    SetAnimationSleep(nullptr);
    DoneApplication();
    SetHintResourceProvider(nullptr);
  }
  static void Pump() {
    Application->ProcessMessages();
    PumpMessagesUntilIdle();
  }
  // A component as a layout makes one: loaded, so that it takes over the application's hints.
  TkGlassHints* NewHints() {
    Hints = std::make_unique<TkGlassHints>(nullptr);
    Hints->Loaded();
    return Hints.get();
  }
  // A template whose four pictures are plain boxes of different sizes (so a test can tell them
  // apart), each with margins of 5.
  static TkcHintTemplate* AddBoxTemplate(TkGlassHints* H, const std::string& Name, int Size) {
    TkcHintTemplate* T = H->Templates()->Add();
    T->SetName(Name);
    T->Font()->SetName("DejaVu Sans");
    T->Font()->SetHeight(-13);
    TkcHintImage* Images[] = {T->ImageDefault(), T->Img_LeftBottom(), T->Img_RightBottom(), T->Img_RightTop()};
    for (int i = 0; i < 4; ++i) {
      Images[i]->SetStraightImage(TkBitmap32(Size + i, Size, 0xFF3366CCu));
      for (int k = 0; k < 4; ++k) {
        Images[i]->ClientMargins()->SetValue(k, 5);
        Images[i]->BordersWidths()->SetValue(k, 4);
      }
    }
    return T;
  }
  RECT WindowRect(TWinControl* W) {
    RECT R{};
    GetWindowRect(W->Handle(), &R);
    return R;
  }

  THeadlessDisplay* Display = nullptr;
  std::unique_ptr<TkGlassHints> Hints;
  std::vector<TForm*> Forms;
  std::vector<int> Pauses;
};

// ---- template insets ----

TEST_F(GlassHintsTest, BorderSizesAreClampedToThePicture) {
  TkcHintTemplate T(nullptr);
  TkcHintImage* I = T.ImageDefault();
  TkcBordersSizes* B = I->BordersWidths();
  // nothing fits an empty picture
  B->SetLeft(5);
  EXPECT_EQ(B->Left(), 0);
  // a new picture puts every inset half way in
  I->SetStraightImage(TkBitmap32(40, 30, 0xFF000000u));
  EXPECT_EQ((std::vector<int>{B->Top(), B->Left(), B->Bottom(), B->Right()}), (std::vector<int>{14, 19, 14, 19}));
  EXPECT_EQ(I->ClientMargins()->Left(), 19);
  struct TStep {
    int Index, Value;
    std::vector<int> After;  // Top, Left, Bottom, Right
  };
  const TStep Steps[] = {
      {1, 100, {14, 39, 14, 0}},  // wider than the picture: width - 1, and Right gives way
      {3, 20, {14, 19, 14, 20}},  // Right takes its room back from Left
      {0, 50, {29, 19, 0, 20}},   // likewise for Top and Bottom
      {2, 3, {26, 19, 3, 20}},
      {1, -4, {26, 0, 3, 20}},    // negative reads as 0
  };
  for (const TStep& S : Steps) {
    B->SetValue(S.Index, S.Value);
    EXPECT_EQ((std::vector<int>{B->Top(), B->Left(), B->Bottom(), B->Right()}), S.After)
        << "index " << S.Index << " = " << S.Value;
  }
}

// Copying a template copies its pictures exactly: a picture is premultiplied once, when it is
// decoded, never again on the way from one template to another.
TEST_F(GlassHintsTest, CopiedTemplatesKeepTheirPixels) {
  TkGlassHints* H = NewHints();
  TkcHintTemplate* A = AddBoxTemplate(H, "A", 20);
  A->ImageDefault()->SetStraightImage(TkBitmap32(20, 20, 0x80FF8040u));
  A->ImageDefault()->BordersWidths()->SetLeft(3);
  const TkBitmap32 Original = A->ImageDefault()->Image()->Bitmap();
  EXPECT_EQ(Original.At(0, 0), 0x807F4020u);
  TkGlassHints Copy(nullptr);
  Copy.Tag = -98;
  Copy.Assign(H);
  Copy.Assign(H);  // twice: still the same pixels
  TkcHintTemplate* B = Copy.Templates()->Items(0);
  EXPECT_EQ(B->ImageDefault()->Image()->Bitmap().Pixels(), Original.Pixels());
  EXPECT_EQ(B->ImageDefault()->BordersWidths()->Left(), 3);
  EXPECT_EQ(B->Name(), "A");
  // a component only copies to another component
  TFont F;
  EXPECT_THROW(H->Assign(&F), EConvertError);
}

TEST_F(GlassHintsTest, TemplateNamesMatchInAnyCase) {
  TkGlassHints* H = NewHints();
  AddBoxTemplate(H, "Blue", 20);
  AddBoxTemplate(H, "Красный", 24);
  const std::pair<const char*, int> Cases[] = {{"Blue", 0}, {"bLUE", 0}, {"красный", 1}, {"Green", -1}, {"", -1}};
  for (const auto& [Name, Index] : Cases) {
    H->SetTemplateName(Name);
    EXPECT_EQ(H->TemplateIndex, Index) << Name;
  }
  // no match: the balloon is the built-in one
  H->SetTemplateName("Green");
  TkcPngHintWindow W(nullptr);
  W.CalcHintRect(0, "x", nullptr);
  EXPECT_EQ(CurrentHintTemplate(), DefaultHintTemplate());
  EXPECT_EQ(DefaultHintTemplate()->ImageDefault()->ImageWidth(), 32);
  EXPECT_EQ(DefaultHintTemplate()->ImageDefault()->BordersWidths()->Right(), 15);
  EXPECT_EQ(DefaultHintTemplate()->ImageDefault()->ClientMargins()->Bottom(), 14);
}

// ---- placement ----

TEST_F(GlassHintsTest, PlacementKeepsBalloonsOnTheMonitor) {
  struct TCase {
    const char* What;
    TPoint P;
    int Preferred;
    bool Skin;
    TPoint TopLeft;
    int Direction;
  };
  const TCase Cases[] = {
      {"room everywhere", {500, 500}, 0, false, {500, 500}, 0},
      {"asked to open up-left, room there", {500, 500}, 3, false, {400, 450}, 0},
      {"right edge, template", {1250, 500}, 0, false, {1150, 484}, 2},
      {"bottom edge, template", {500, 1000}, 0, false, {500, 950}, 1},
      {"bottom-right corner, template", {1250, 1000}, 0, false, {1150, 984}, 3},
      {"right edge, skin", {1250, 500}, 0, true, {1180, 500}, 2},
      {"bottom edge, skin", {500, 1000}, 0, true, {500, 974}, 1},
      {"above the top", {10, 5}, 1, false, {10, 0}, 0},
      {"left of the left edge", {20, 300}, 2, false, {0, 300}, 0},
  };
  for (const TCase& C : Cases) {
    TRect R(C.P.X, C.P.Y, C.P.X + 100, C.P.Y + 50);
    EXPECT_EQ(FitToMonitor(R, C.P, C.Preferred, C.Skin), C.Direction) << C.What;
    EXPECT_EQ(R, TRect(C.TopLeft.X, C.TopLeft.Y, C.TopLeft.X + 100, C.TopLeft.Y + 50)) << C.What;
  }
}

// ---- sizes ----

TEST_F(GlassHintsTest, BalloonSizeFollowsTextMarginsAndPicture) {
  TkGlassHints* H = NewHints();
  AddBoxTemplate(H, "Small", 20);
  AddBoxTemplate(H, "Large", 300);
  TkcPngHintWindow W(nullptr);
  W.ExplicitPos = TPoint(400, 400);
  auto bmp = std::make_unique<TBitmap>(1, 1, TPixelFormat::pf32bit);
  bmp->Canvas()->Font()->SetName("DejaVu Sans");
  bmp->Canvas()->Font()->SetHeight(-13);
  const int Tw = bmp->Canvas()->TextWidth("Подсказка"), Th = bmp->Canvas()->TextHeight("Подсказка");
  // a small picture: the text and the margins around it
  H->SetTemplateName("Small");
  EXPECT_EQ(W.CalcHintRect(0, "Подсказка", nullptr), TRect(0, 0, Tw + 10, Th + 10));
  // a large picture: never smaller than the picture
  H->SetTemplateName("Large");
  EXPECT_EQ(W.CalcHintRect(0, "Подсказка", nullptr), TRect(0, 0, 300, 300));
  // text wraps at MaxWidth; 0 or less is the screen's width
  H->SetTemplateName("Small");
  const std::string Long = "слово слово слово слово слово слово слово слово слово слово слово слово";
  H->MaxWidth = 120;
  TRect Narrow = W.CalcHintRect(0, Long, nullptr);
  EXPECT_LE(Narrow.Width(), 120 + 10);
  EXPECT_GT(Narrow.Height(), 2 * Th);
  for (int Max : {0, -5}) {
    H->MaxWidth = Max;
    TRect Wide = W.CalcHintRect(0, Long, nullptr);
    EXPECT_EQ(Wide.Height(), Th + 10) << Max;
    EXPECT_GT(Wide.Width(), 120) << Max;
  }
  // mark-up is measured by the mark-up renderer
  H->MaxWidth = 300;
  H->HTMLMode = true;
  TRect Html = W.CalcHintRect(0, "a<BR>b", nullptr);
  EXPECT_EQ(Html.Height(), 2 * bmp->Canvas()->TextHeight("X") + 2 + 10);
}

// ---- the balloon window ----

// What the display shows of a layered balloon, over white (0x00RRGGBB per pixel); with
// ORVALIN_SHOT_DIR set it also goes to <dir>/<Name>.ppm for looking at.
std::vector<uint32_t> BalloonOverWhite(THeadlessDisplay* D, HWND W, int Wd, int Ht, const std::string& Name) {
  std::vector<uint32_t> Over(size_t(Wd) * size_t(Ht));
  for (int y = 0; y < Ht; ++y)
    for (int x = 0; x < Wd; ++x) {
      uint32_t P = 0;
      D->ShownPixel(W, x, y, &P);
      const uint32_t Ia = 255 - (P >> 24);
      auto ch = [&](int S) { return std::min<uint32_t>(255, ((P >> S) & 0xFF) + Ia); };
      Over[size_t(y) * size_t(Wd) + size_t(x)] = (ch(16) << 16) | (ch(8) << 8) | ch(0);
    }
  orvalin_test::WritePpm(orvalin_test::ShotPath(Name), Over.data(), Wd, Ht);
  return Over;
}

// Alpha of the picture the display shows at a window point (0 outside).
uint32_t GlassShownAlpha(THeadlessDisplay* D, HWND W, int X, int Y) {
  uint32_t P = 0;
  return D->ShownPixel(W, X, Y, &P) ? P >> 24 : 0;
}

TEST_F(GlassHintsTest, WithACompositorTheBalloonFadesInOnce) {
  Display->Compositor = true;
  TkGlassHints* H = NewHints();
  AddBoxTemplate(H, "Box", 30);
  H->SetTemplateName("Box");
  H->ShowHintAt(TPoint(300, 200), "Первая");
  TkcPngHintWindow* W = H->OwnHintWindow;
  ASSERT_NE(W, nullptr);
  EXPECT_TRUE(W->ShownLayered());
  EXPECT_TRUE(GetWindowLongA(W->Handle(), GWL_EXSTYLE) & WS_EX_LAYERED);
  EXPECT_TRUE(IsWindowVisible(W->Handle()));
  // 18 steps of rising constant alpha up to opaque, an 8 ms pause after each, no real sleep
  ASSERT_EQ(W->FadeSteps.size(), 18u);
  for (size_t i = 1; i < W->FadeSteps.size(); ++i) EXPECT_GT(W->FadeSteps[i], W->FadeSteps[i - 1]);
  EXPECT_EQ(W->FadeSteps.back(), 255);
  EXPECT_EQ(Pauses, std::vector<int>(18, 8));
  EXPECT_EQ(WindowRect(W).left, 300);
  EXPECT_EQ(WindowRect(W).top, 200);
  EXPECT_EQ(GlassShownAlpha(Display, W->Handle(), 10, 10), 255u);
  // a second balloon while one is shown comes up at once
  Pauses.clear();
  H->ShowHintAt(TPoint(320, 220), "Вторая");
  EXPECT_EQ(H->OwnHintWindow, W);
  EXPECT_TRUE(W->FadeSteps.empty());
  EXPECT_TRUE(Pauses.empty());
  EXPECT_EQ(W->Caption(), "Вторая");
  // after HideHint the next one fades again
  H->HideHint();
  EXPECT_EQ(H->OwnHintWindow, nullptr);
  H->HideHint();  // nothing shown: nothing to do
  H->ShowHintAt(TPoint(300, 200), "Третья");
  EXPECT_EQ(H->OwnHintWindow->FadeSteps.size(), 18u);
  // not animated: straight to opaque
  H->HideHint();
  H->Animated = false;
  Pauses.clear();
  H->ShowHintAt(TPoint(300, 200), "Четвёртая");
  EXPECT_TRUE(H->OwnHintWindow->FadeSteps.empty());
  EXPECT_TRUE(Pauses.empty());
  EXPECT_EQ(GlassShownAlpha(Display, H->OwnHintWindow->Handle(), 10, 10), 255u);
}

// Without a compositor the balloon is an opaque window cut to the picture: its see-through
// corners are outside the window, never black inside it.
TEST_F(GlassHintsTest, WithoutACompositorTheBalloonIsShaped) {
  Display->Compositor = false;
  TkGlassHints* H = NewHints();
  H->ShowHintAt(TPoint(300, 200), "Без композитора");  // the built-in picture
  TkcPngHintWindow* W = H->OwnHintWindow;
  ASSERT_NE(W, nullptr);
  EXPECT_FALSE(W->ShownLayered());
  EXPECT_FALSE(GetWindowLongA(W->Handle(), GWL_EXSTYLE) & WS_EX_LAYERED);
  EXPECT_TRUE(W->FadeSteps.empty());
  Pump();
  HRGN Rgn = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(W->Handle(), Rgn), ERROR);
  const RECT R = WindowRect(W);
  const int Wd = R.right - R.left, Ht = R.bottom - R.top;
  EXPECT_FALSE(PtInRegion(Rgn, 0, 0));                    // the rounded corner
  EXPECT_FALSE(PtInRegion(Rgn, Wd - 1, Ht - 1));          // the faint end of the shadow
  EXPECT_TRUE(PtInRegion(Rgn, Wd / 2, Ht / 2));
  std::vector<uint32_t> Px;
  int Iw = 0, Ih = 0;
  ASSERT_TRUE(ReadWindowImage(W->Handle(), &Px, &Iw, &Ih));
  // the outermost pixels of every row inside the region are the picture's edge seen opaquely,
  // not the black of a clear pixel
  int Rows = 0;
  for (int y = 0; y < Ih; ++y) {
    int First = -1, Last = -1;
    for (int x = 0; x < Iw; ++x)
      if (PtInRegion(Rgn, x, y)) {
        if (First < 0) First = x;
        Last = x;
      }
    if (First < 0) continue;
    ++Rows;
    for (int x : {First, Last}) EXPECT_GT(Px[size_t(y) * size_t(Iw) + size_t(x)] & 0xFF, 0x30u) << x << "," << y;
  }
  EXPECT_GT(Rows, Ht / 2);
  // for looking at: the window's picture inside its region, white outside
  orvalin_test::WritePpmOf(orvalin_test::ShotPath("hint_shaped"), Iw, Ih, [&](int x, int y) {
    return PtInRegion(Rgn, x, y) ? Px[size_t(y) * size_t(Iw) + size_t(x)] : 0xFFFFFFu;
  });
  // the pale yellow body
  const uint32_t Mid = Px[size_t(6) * size_t(Iw) + size_t(Wd / 2)] & 0xFFFFFF;
  EXPECT_GT(Mid >> 16, 0xF0u);
  EXPECT_GT((Mid >> 8) & 0xFF, 0xE0u);
  DeleteObject(Rgn);
}

// In mark-up mode the balloon draws the mark-up: here, red text inside the picture's margins.
TEST_F(GlassHintsTest, MarkupIsDrawnInTheBalloon) {
  Display->Compositor = true;
  TkGlassHints* H = NewHints();
  AddBoxTemplate(H, "Box", 30);
  H->SetTemplateName("Box");
  H->HTMLMode = true;
  H->ShowHintAt(TPoint(300, 200), "<FONT COLOR=#FF0000>Красный</FONT><BR>текст");
  TkcPngHintWindow* W = H->OwnHintWindow;
  const RECT R = WindowRect(W);
  int Red = 0, OutsideMargins = 0;
  for (int y = 0; y < R.bottom - R.top; ++y)
    for (int x = 0; x < R.right - R.left; ++x) {
      uint32_t P = 0;
      Display->ShownPixel(W->Handle(), x, y, &P);
      if (((P >> 16) & 0xFF) > 0xC0 && ((P >> 8) & 0xFF) < 0x60 && (P & 0xFF) < 0x60) {
        ++Red;
        if (x < 5 || y < 5) ++OutsideMargins;
      }
    }
  EXPECT_GT(Red, 20);
  EXPECT_EQ(OutsideMargins, 0);
}

// A new point is in force before the balloon picks its picture: a balloon moved next to the
// right edge opens to the left with the picture whose pointer is at the top right.
TEST_F(GlassHintsTest, TheNewPointChoosesThePicture) {
  Display->Compositor = true;
  TkGlassHints* H = NewHints();
  TkcHintTemplate* T = AddBoxTemplate(H, "Box", 30);
  H->SetTemplateName("Box");
  H->ShowHintAt(TPoint(300, 300), "Сначала здесь");
  EXPECT_EQ(CurrentHintImage(), T->ImageDefault());
  H->ShowHintAt(TPoint(1270, 300), "Потом у края");
  EXPECT_EQ(CurrentHintImage(), T->Img_RightTop());
  const RECT R = WindowRect(H->OwnHintWindow);
  EXPECT_EQ(R.right, 1270);
  EXPECT_EQ(R.top, 300 - 16);
  // near the bottom it opens upwards and its bottom ends 16 pixels above the point
  H->ShowHintAt(TPoint(300, 1020), "Внизу");
  EXPECT_EQ(CurrentHintImage(), T->Img_LeftBottom());
  EXPECT_EQ(WindowRect(H->OwnHintWindow).bottom, 1020 - 16);
  EXPECT_EQ(H->OwnHintWindow->Direction, 1);
}

TEST_F(GlassHintsTest, ShowHintAtRunsTheShowEvent) {
  Display->Compositor = true;
  TkGlassHints* H = NewHints();
  std::vector<std::string> Seen;
  H->OnShowHint = [&](std::string& S, bool& CanShow, THintInfo& Info, TFrame*&) {
    Seen.push_back(S);
    EXPECT_EQ(Info.HintControl, nullptr);
    EXPECT_EQ(Info.HintPos, TPoint(300, 200));
    S = "Заменённый и гораздо более длинный текст";
    CanShow = false;  // not heeded on this road
  };
  H->ShowHintAt(TPoint(300, 200), "Коротко");
  EXPECT_EQ(Seen, std::vector<std::string>{"Коротко"});
  TkcPngHintWindow* W = H->OwnHintWindow;
  EXPECT_TRUE(IsWindowVisible(W->Handle()));
  EXPECT_EQ(W->Caption(), "Заменённый и гораздо более длинный текст");
  // the size is that of the new text
  TkcPngHintWindow Probe(nullptr);
  Probe.ExplicitPos = TPoint(300, 200);
  const TRect Expected = Probe.CalcHintRect(0, "Заменённый и гораздо более длинный текст", nullptr);
  const RECT R = WindowRect(W);
  EXPECT_EQ(R.right - R.left, Expected.Width());
  EXPECT_EQ(R.bottom - R.top, Expected.Height());
}

// While active, the component's balloons are the application's hints: a control's hint comes up
// as a balloon after the hint pause, at the point the application gives.
TEST_F(GlassHintsTest, ControlHintsComeUpAsBalloons) {
  Display->Compositor = false;
  auto* F = new TForm(nullptr);
  Forms.push_back(F);
  F->SetBounds(100, 100, 400, 300);
  auto* P = new TPanel(F);
  P->SetParent(F);
  P->SetBounds(10, 10, 200, 100);
  P->SetHint("Подсказка панели");
  P->SetShowHint(true);
  TkGlassHints* H = NewHints();
  EXPECT_EQ(ActiveGlassHints(), H);
  EXPECT_EQ(Application->HintPause, 300);
  EXPECT_EQ(Application->HintHidePause, 5000);
  std::vector<std::string> Seen;
  H->OnShowHint = [&](std::string& S, bool&, THintInfo&, TFrame*&) { Seen.push_back(S); };
  F->Show();
  Pump();
  const TPoint At = P->ClientToScreen(TPoint(30, 30));
  InjectMouseMove(POINT{At.X, At.Y});
  Pump();
  AdvanceMessageClock(299);
  Pump();
  EXPECT_FALSE(Application->CurrentHintWindow() && IsWindowVisible(Application->CurrentHintWindow()->Handle()));
  AdvanceMessageClock(1);
  Pump();
  auto* W = dynamic_cast<TkcPngHintWindow*>(Application->CurrentHintWindow());
  ASSERT_NE(W, nullptr);
  EXPECT_TRUE(IsWindowVisible(W->Handle()));
  EXPECT_EQ(W->Caption(), "Подсказка панели");
  EXPECT_EQ(Seen, std::vector<std::string>{"Подсказка панели"});
  const RECT R = WindowRect(W);
  EXPECT_EQ(R.left, H->LastHintInfo.HintPos.X);
  EXPECT_EQ(R.top, H->LastHintInfo.HintPos.Y);
  EXPECT_EQ(H->LastHintPos.X, -1);  // used once
  EXPECT_TRUE(H->HintShown);
  // a click hides it
  InjectMouseButton(POINT{At.X, At.Y}, TInputButton::Left, true);
  InjectMouseButton(POINT{At.X, At.Y}, TInputButton::Left, false);
  Pump();
  EXPECT_FALSE(IsWindowVisible(W->Handle()));
  EXPECT_FALSE(H->HintShown);
  // switched off: the plain hint window again
  H->SetActive(false);
  EXPECT_EQ(ActiveGlassHints(), nullptr);
  EXPECT_EQ(Application->CurrentHintWindow(), nullptr);
  InjectMouseMove(POINT{At.X + 200, At.Y + 150});
  InjectMouseMove(POINT{At.X, At.Y});
  Pump();
  AdvanceMessageClock(1000);
  Pump();
  ASSERT_NE(Application->CurrentHintWindow(), nullptr);
  EXPECT_EQ(dynamic_cast<TkcPngHintWindow*>(Application->CurrentHintWindow()), nullptr);
}

// A show-hint handler may hand back a frame: the balloon is the frame's size plus the picture's
// margins, and the frame's controls are drawn into it.
TEST_F(GlassHintsTest, AFrameFromTheShowEventIsDrawnInTheBalloon) {
  Display->Compositor = true;
  auto* F = new TForm(nullptr);
  Forms.push_back(F);
  F->SetBounds(100, 100, 400, 300);
  auto* P = new TPanel(F);
  P->SetParent(F);
  P->SetBounds(10, 10, 200, 100);
  P->SetHint("Рамка");
  P->SetShowHint(true);
  TkGlassHints* H = NewHints();
  AddBoxTemplate(H, "Box", 30);
  H->SetTemplateName("Box");
  H->OnShowHint = [](std::string&, bool&, THintInfo&, TFrame*& Frame) {
    Frame = new TFrame(nullptr);
    Frame->SetBounds(0, 0, 60, 30);
    auto* Swatch = new TPanel(Frame);
    Swatch->SetParent(Frame);
    Swatch->SetBevelOuter(TBevelCut::bvNone);
    Swatch->SetColor(clLime);
    Swatch->SetBounds(5, 5, 20, 10);
  };
  F->Show();
  Pump();
  const TPoint At = P->ClientToScreen(TPoint(30, 30));
  InjectMouseMove(POINT{At.X, At.Y});
  Pump();
  AdvanceMessageClock(300);
  Pump();
  auto* W = dynamic_cast<TkcPngHintWindow*>(Application->CurrentHintWindow());
  ASSERT_NE(W, nullptr);
  ASSERT_NE(H->HintFrame, nullptr);
  const RECT R = WindowRect(W);
  EXPECT_EQ(R.right - R.left, 60 + 10);
  EXPECT_EQ(R.bottom - R.top, 30 + 10);
  uint32_t Px = 0;
  ASSERT_TRUE(Display->ShownPixel(W->Handle(), 5 + 5 + 10, 5 + 5 + 5, &Px));
  EXPECT_EQ(Px, 0xFF00FF00u);
  // the frame goes with the balloon
  InjectMouseButton(POINT{At.X, At.Y}, TInputButton::Left, true);
  InjectMouseButton(POINT{At.X, At.Y}, TInputButton::Left, false);
  Pump();
  EXPECT_EQ(H->HintFrame, nullptr);
}

// A component kept out of the application's settings (Tag -98) changes none of them.
TEST_F(GlassHintsTest, AComponentTaggedMinus98LeavesTheApplicationAlone) {
  const int Pause = Application->HintPause, HidePause = Application->HintHidePause;
  TkGlassHints H(nullptr);
  H.Tag = -98;
  H.SetPauseHide(1234);
  H.Loaded();
  H.SetActive(true);
  EXPECT_EQ(ActiveGlassHints(), nullptr);
  EXPECT_EQ(Application->HintPause, Pause);
  EXPECT_EQ(Application->HintHidePause, HidePause);
  EXPECT_FALSE(Application->OnShowHint);
}

// Drawn from the skin's HINT section; a border mask that claims no frames is read as one frame.
TEST_F(GlassHintsTest, SkinModeDrawsTheHintSection) {
  Display->Compositor = true;
  TkSkinManager M;
  M.InternalSkins.Add("orvalin", GlassTestFile("assets/skins/orvalin.ksz"));
  M.SetSkinName("orvalin");
  M.SetActive(true);
  ASSERT_TRUE(M.Active());
  TkGlassHints* H = NewHints();
  H->SetUseSkinData(true);
  ASSERT_TRUE(H->UsesSkinSection());
  H->ShowHintAt(TPoint(300, 200), "Из раздела обложки");
  TkcPngHintWindow* W = H->OwnHintWindow;
  ASSERT_GE(W->SectionIndex, 0);
  const RECT R = WindowRect(W);
  const int Wd = R.right - R.left, Ht = R.bottom - R.top;
  // the section's colour in the middle, opaque
  uint32_t Mid = 0;
  ASSERT_TRUE(Display->ShownPixel(W->Handle(), Wd / 2, 3, &Mid));
  EXPECT_EQ(Mid >> 24, 255u);
  EXPECT_GT(Ht, 8);
  BalloonOverWhite(Display, W->Handle(), Wd, Ht, "hint_skin");
  ASSERT_GE(W->BorderMaskIndex, 0);
  TkMaskData& Mask = M.ma()[size_t(W->BorderMaskIndex)];
  Mask.FrameCount = 0;
  Mask.ML = Mask.MR = 0;
  const TRect Mm = HintMaskMargins(W->BorderMaskIndex);
  EXPECT_EQ(Mm.Left, Mask.SourceRect.Width() / 3);
  H->HideHint();
}

// ---- the program's balloons ----

TEST_F(GlassHintsTest, TheSelkaWindowCarriesTheProgramsTemplates) {
  SetLayoutProvider([](const std::string& Name) -> std::optional<std::string> {
    std::string S = GlassTestFile("assets/forms/" + Name + ".layout");
    if (S.empty()) return std::nullopt;
    return S;
  });
  // the Selka window's layout holds the whole window, made of every kind of skinned control
  RegisterSkinControls();
  auto* F = new TForm(nullptr);
  Forms.push_back(F);
  F->LoadLayout("TForm14", TLayoutBindings());
  auto* H = dynamic_cast<TkGlassHints*>(F->FindComponent("kGlassHints1"));
  ASSERT_NE(H, nullptr);
  EXPECT_EQ(ActiveGlassHints(), H);
  EXPECT_EQ(H->MaxWidth, 300);
  EXPECT_EQ(Application->HintHidePause, 3000);
  EXPECT_EQ(H->SkinSection, "HINT");
  EXPECT_EQ(H->TemplateIndex, 0);
  const std::vector<hintart::TArtTemplate> Art = hintart::ArtTemplates();
  ASSERT_EQ(H->Templates()->Count(), int(Art.size()));
  const char* Names[] = {"Blue", "Red", "Red2", "Blue2", "Blue3", "Red3", "Value"};
  for (int i = 0; i < H->Templates()->Count(); ++i) {
    TkcHintTemplate* T = H->Templates()->Items(i);
    SCOPED_TRACE(Names[i]);
    EXPECT_EQ(T->Name(), Names[i]);
    TkcHintImage* Images[] = {T->ImageDefault(), T->Img_LeftBottom(), T->Img_RightBottom(), T->Img_RightTop()};
    for (size_t k = 0; k < 4; ++k) {
      const hintart::TArtImage& A = Art[size_t(i)].Images[k];
      // what the generator draws today is what the layout holds
      if (A.Picture.Empty()) {
        EXPECT_TRUE(Images[k]->Image()->Empty());
        continue;
      }
      EXPECT_EQ(Images[k]->Image()->Bitmap().Pixels(), GlassPremultiplied(A.Picture).Pixels()) << "run hintgen";
      EXPECT_EQ(Images[k]->ClientMargins()->Top(), A.Margins[0]);
      EXPECT_EQ(Images[k]->BordersWidths()->Right(), A.Borders[3]);
    }
  }
  TFont* Blue = H->Templates()->Items(0)->Font();
  EXPECT_EQ(Blue->Name(), "Tahoma");
  EXPECT_EQ(Blue->Height(), -15);
  EXPECT_EQ(Blue->Style(), TFontStyles{fsBold});
  EXPECT_EQ(Blue->Color(), clBlack);
  // the built-in picture is the generator's too
  TPNGGraphic Png;
  Png.LoadFromString(GlassTestFile("assets/hints/KCHINT.png"));
  EXPECT_EQ(Png.Bitmap.Pixels(), hintart::DrawDefaultHint().Pixels()) << "run hintgen";
}

// Each template as the display shows it over a plain background; with ORVALIN_SHOT_DIR set the
// pictures go to <dir>/hint_<name>.ppm for looking at.
TEST_F(GlassHintsTest, EveryTemplateShowsItsText) {
  Display->Compositor = true;
  SetLayoutProvider([](const std::string& Name) -> std::optional<std::string> {
    std::string S = GlassTestFile("assets/forms/" + Name + ".layout");
    if (S.empty()) return std::nullopt;
    return S;
  });
  // owned by the application, as the program's windows are: it goes when the application does
  auto* F = new TForm(Application);
  RegisterSkinControls();
  F->LoadLayout("TForm14", TLayoutBindings());
  auto* H = dynamic_cast<TkGlassHints*>(F->FindComponent("kGlassHints1"));
  ASSERT_NE(H, nullptr);
  for (const char* Name : {"Blue", "Red", "Red2", "Blue2", "Blue3", "Red3", "Value"}) {
    SCOPED_TRACE(Name);
    H->HideHint();
    H->SetTemplateName(Name);
    H->ShowHintAt(TPoint(400, 300), std::string("*Введено не допустимое значение\rДопустимый диапазон от 0,5 до 20,0"));
    HWND W = H->OwnHintWindow->Handle();
    RECT R;
    GetWindowRect(W, &R);
    const int Wd = R.right - R.left, Ht = R.bottom - R.top;
    // text wrapped at the component's 300 pixels, the picture's margins around it
    const TkcBordersSizes* Cm = CurrentHintImage()->ClientMargins();
    EXPECT_LE(Wd, 300 + Cm->Left() + Cm->Right());
    // over white: the body is light and the text dark
    const std::vector<uint32_t> Over = BalloonOverWhite(Display, W, Wd, Ht, std::string("hint_") + Name);
    int DarkText = 0;
    for (int y = 17; y < Ht - 12; ++y)
      for (int x = 11; x < Wd - 12; ++x) {
        const uint32_t Rgb = Over[size_t(y) * size_t(Wd) + size_t(x)];
        if ((Rgb & 0xFF) < 0x60 && ((Rgb >> 8) & 0xFF) < 0x60) ++DarkText;
      }
    EXPECT_GT(DarkText, 50);
  }
}

}  // namespace
