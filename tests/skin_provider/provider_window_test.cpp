// The skin provider on real forms of the headless screen: attaching and detaching, the suite
// answers the controls rely on, the hit codes of the skinned frame, and moving, sizing,
// maximizing, restoring and closing the form through its frame with the mouse.
#include <algorithm>
#include <vector>

#include "classlib/sysutils.h"
#include "skin/controls/fade.h"
#include "skin/core/broadcasts.h"
#include "skin/core/dc_helpers.h"
#include "skin/core/skin_regions.h"
#include "skin/core/suite_helpers.h"
#include "tests/skin_provider/provider_fixture.h"
#include "tests/support/ui/pixels.h"

using namespace skin;
using providertest::ProviderTest;

namespace {

bool Registered(TCustomForm* F) {
  const auto& l = SkinnedForms();
  return std::find(l.begin(), l.end(), F) != l.end();
}

int ProvidersOn(TCustomForm* F) {
  int n = 0;
  for (int i = 0; i < F->ComponentCount(); ++i) n += dynamic_cast<TkSkinProvider*>(F->Components(i)) != nullptr;
  return n;
}

}  // namespace

TEST_F(ProviderTest, ProvidersComeWithTheHookAndGoInAnyOrder) {
  TForm* a = ShownForm();
  TForm* b = ShownForm();
  TkSkinProvider* pa = ProviderOf(a);
  TkSkinProvider* pb = ProviderOf(b);
  ASSERT_NE(pa, nullptr);
  ASSERT_NE(pb, nullptr);
  EXPECT_FALSE(pa->DeferredInit) << "the first non-client message applies the skin";
  EXPECT_TRUE(pa->SkinApplied);
  EXPECT_TRUE(Registered(a) && Registered(b));

  // the provider goes before its form: the form keeps working with its own procedure
  delete pa;
  EXPECT_EQ(ProviderOf(a), nullptr);
  EXPECT_FALSE(Registered(a));
  a->SetBounds(120, 110, 300, 200);
  Pump();
  EXPECT_EQ(QueryWindowFlag(a->Handle(), scIsSkinned), false);

  // the form goes first: its provider goes with it
  Forms.erase(std::find(Forms.begin(), Forms.end(), b));
  delete b;
  EXPECT_FALSE(Registered(b));
  Pump();

  // a form made again after its neighbours went still gets one
  TForm* c = ShownForm();
  EXPECT_NE(ProviderOf(c), nullptr);
}

TEST_F(ProviderTest, AStoredProviderReplacesTheOneTheHookMadeOnlyWhileItWaits) {
  TForm* f = NewForm();
  TkSkinProvider* early = TkSkinProvider::CreateRuntime(f);
  ASSERT_TRUE(early->DeferredInit);
  auto* stored = new TkSkinProvider(f);
  EXPECT_EQ(ProvidersOn(f), 1) << "the waiting run-time provider is gone";
  EXPECT_EQ(ProviderOf(f), stored);
  EXPECT_FALSE(stored->Inert);

  // a second one while a working provider holds the form does nothing
  auto* second = new TkSkinProvider(f);
  EXPECT_TRUE(second->Inert);
  EXPECT_EQ(ProviderOf(f), stored);
  delete second;
  EXPECT_EQ(ProviderOf(f), stored) << "an inert provider gives back nothing it never took";

  // only forms take providers
  TComponent plain(nullptr);
  try {
    new TkSkinProvider(&plain);
    FAIL() << "a provider on a non-form owner";
  } catch (const EAbort& e) {
    EXPECT_EQ(e.Message(), "TkSkinProvider component may be used with forms only!");
  }
  EXPECT_EQ(plain.ComponentCount(), 0);
}

TEST_F(ProviderTest, SuiteAnswersTheControlsRelyOn) {
  TForm* f = NewForm();
  int heard = 0;
  TWndMethod own = f->WindowProc;
  f->WindowProc = [&heard, own](TMessage& m) {
    if (m.Msg == SuiteMessage) ++heard;
    own(m);
  };
  f->Show();
  Pump();
  TkSkinProvider* p = ProviderOf(f);
  ASSERT_NE(p, nullptr);
  HWND h = f->Handle();
  heard = 0;
  EXPECT_EQ(SendMessageA(h, SuiteMessage, SuiteWParam(scIsSkinned), 0), 1);

  // the client offset: x in the low word, y in the high word
  POINT org{0, 0};
  ClientToScreen(h, &org);
  const RECT wr = WindowRect(f);
  const LRESULT off = SendMessageA(h, SuiteMessage, SuiteWParam(scAskClientOffset), 0);
  EXPECT_EQ(LOWORD(off), org.x - wr.left);
  EXPECT_EQ(HIWORD(off), org.y - wr.top);

  // the program's form is a plain colour, active or not; a form that paints itself gives its
  // controls the form image as their background
  TkcBackgroundInfo plain;
  SendMessageA(h, SuiteMessage, SuiteWParam(scAskBgInfo), reinterpret_cast<LPARAM>(&plain));
  EXPECT_EQ(plain.Kind, 1);
  EXPECT_EQ(plain.Color, TColor(16184563));
  TForm* other = ShownForm(200, 150);
  ASSERT_NE(GetActiveWindow(), h);
  EXPECT_FALSE(p->IsActive);
  SendMessageA(h, SuiteMessage, SuiteWParam(scAskBgInfo), reinterpret_cast<LPARAM>(&plain));
  EXPECT_EQ(plain.Kind, 1);
  EXPECT_EQ(plain.Color, TColor(16184563));
  f->OnPaint = [](TObject*) {};
  SendMessageA(h, SuiteMessage, SuiteWParam(scPlainBgState), 1);
  TkcBackgroundInfo info;
  SendMessageA(h, SuiteMessage, SuiteWParam(scAskBgInfo), reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.Kind, 2);
  EXPECT_EQ(info.Bmp, p->CacheBitmap());
  EXPECT_EQ(info.X, org.x - wr.left);
  EXPECT_EQ(info.Y, org.y - wr.top);
  ASSERT_NE(info.Bmp, nullptr);
  EXPECT_EQ(info.Bmp->Width(), wr.right - wr.left);

  // sub-commands the provider does not know reach neither the form nor its controls
  for (uint16_t sub : {uint16_t(5), uint16_t(20), uint16_t(63)}) SendMessageA(h, SuiteMessage, SuiteWParam(sub), 0);
  EXPECT_EQ(heard, 0);

  // the provider still answers while the skin is off
  M->SetActive(false);
  Pump();
  EXPECT_EQ(SendMessageA(h, SuiteMessage, SuiteWParam(scIsSkinned), 0), 1);
  EXPECT_EQ(ProviderOf(f), p);
  M->SetActive(true);
  Pump();
  (void)other;
}

TEST_F(ProviderTest, HitCodeAtEveryPartOfTheFrame) {
  TForm* f = NewForm(400, 300);
  auto* menu = new TMainMenu(f);
  auto* item = new TMenuItem(menu);
  item->SetCaption("Файл");
  menu->Items()->Add(item);
  f->SetMenu(menu);
  f->SetCaption("Проба");
  f->Show();
  Pump();
  TkSkinProvider* p = ProviderOf(f);
  ASSERT_NE(p, nullptr);
  Shot(f, "provider_frame");
  const int W = 400, H = 300, B = GetSystemMetrics(SM_CXFRAME), C = GetSystemMetrics(SM_CYCAPTION);
  const struct {
    const char* Where;
    POINT P;
    int Code;
  } cases[] = {
      {"top edge", {W / 2, 1}, HTTOP},
      {"left edge", {1, H / 2}, HTLEFT},
      {"right edge", {W - 1, H / 2}, HTRIGHT},
      {"bottom edge", {W / 2, H - 1}, HTBOTTOM},
      {"caption", {W / 3, B + C / 2}, HTCAPTION},
      {"icon", Center(p->IconRect), HTSYSMENU},
      {"close", Center(p->CloseBtn.Rect), HTCLOSE},
      {"maximize", Center(p->MaximizeBtn.Rect), HTMAXBUTTON},
      {"minimize", Center(p->MinimizeBtn.Rect), HTMINBUTTON},
      {"menu line", {W / 2, B + C + 4}, HTMENU},
      {"client", {W / 2, H / 2}, HTCLIENT},
  };
  for (const auto& c : cases) EXPECT_EQ(HitAt(f, c.P.x, c.P.y), c.Code) << c.Where;
  // the corners size in two directions where the window has them; cut corners hit nothing
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(f->Handle(), rgn), ERROR);
  const struct {
    int X0, Y0, Code;
  } corners[] = {{0, 0, HTTOPLEFT}, {W - B, 0, HTTOPRIGHT}, {0, H - B, HTBOTTOMLEFT}, {W - B, H - B, HTBOTTOMRIGHT}};
  for (const auto& c : corners) {
    int inside = 0;
    for (int y = c.Y0; y < c.Y0 + B - 1; ++y)
      for (int x = c.X0; x < c.X0 + B - 1; ++x) {
        const bool in = PtInRegion(rgn, x, y);
        inside += in;
        EXPECT_EQ(HitAt(f, x, y), in ? c.Code : HTNOWHERE) << x << "," << y;
      }
    EXPECT_GT(inside, 0) << "corner " << c.Code;
  }
  DeleteObject(rgn);
  // the three buttons lie in the title, right to left, inside the frame
  EXPECT_LT(p->MinimizeBtn.Rect.Right, p->MaximizeBtn.Rect.Right);
  EXPECT_LT(p->MaximizeBtn.Rect.Right, p->CloseBtn.Rect.Right);
  EXPECT_LE(p->CloseBtn.Rect.Right, W - B);

  // with the grip on, the corner inside the client area sizes the form
  p->GripMode = TkGripMode::gmRightBottom;
  p->MarkBackgroundChanged();
  const TRect g = p->GripRect();
  ASSERT_GT(g.Width(), 0);
  EXPECT_EQ(HitAt(f, g.Right - 1, g.Bottom - 1), HTBOTTOMRIGHT);
  EXPECT_EQ(HitAt(f, g.Left, g.Bottom - 1), HTCLIENT) << "only strictly right of the grip's corner";
}

TEST_F(ProviderTest, TheMouseMovesSizesMaximizesRestoresAndClosesTheForm) {
  TForm* f = ShownForm(400, 300);
  TkSkinProvider* p = ProviderOf(f);
  ASSERT_NE(p, nullptr);
  const int B = GetSystemMetrics(SM_CXFRAME), C = GetSystemMetrics(SM_CYCAPTION);
  const RECT start = WindowRect(f);

  Drag(f, POINT{150, B + C / 2}, 30, 20);
  RECT r = WindowRect(f);
  EXPECT_EQ(r.left, start.left + 30);
  EXPECT_EQ(r.top, start.top + 20);
  EXPECT_EQ(r.right - r.left, 400);

  Drag(f, POINT{399, 150}, 25, 0);
  Drag(f, POINT{200, 299}, 0, 15);
  r = WindowRect(f);
  EXPECT_EQ(r.right - r.left, 425);
  EXPECT_EQ(r.bottom - r.top, 315);
  const RECT normal = r;

  // maximize fills the work area, the frame hanging outside it
  ClickWindowPoint(f, Center(p->MaximizeBtn.Rect));
  ASSERT_TRUE(IsZoomed(f->Handle()));
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  r = WindowRect(f);
  EXPECT_EQ(r.left, work.left - B);
  EXPECT_EQ(r.top, work.top - B);
  EXPECT_EQ(r.right, work.right + B);
  EXPECT_EQ(r.bottom, work.bottom + B);
  // the region shows exactly the work area
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(f->Handle(), rgn), ERROR);
  RECT box;
  GetRgnBox(rgn, &box);
  DeleteObject(rgn);
  EXPECT_EQ(box.left, B);
  EXPECT_EQ(box.right, (r.right - r.left) - B);

  // the same button now restores
  ClickWindowPoint(f, Center(p->MaximizeBtn.Rect));
  EXPECT_FALSE(IsZoomed(f->Handle()));
  r = WindowRect(f);
  EXPECT_EQ(r.left, normal.left);
  EXPECT_EQ(r.right, normal.right);

  // a double click on the caption maximizes and restores
  const POINT cap = ScreenOf(f, 150, B + C / 2);
  Click(cap);
  Click(cap);
  Pump();
  EXPECT_TRUE(IsZoomed(f->Handle()));
  const POINT cap2 = ScreenOf(f, 150, B + C / 2);
  Click(cap2);
  Click(cap2);
  Pump();
  EXPECT_FALSE(IsZoomed(f->Handle()));

  ClickWindowPoint(f, Center(p->MinimizeBtn.Rect));
  EXPECT_TRUE(IsIconic(f->Handle()));
  ShowWindow(f->Handle(), SW_RESTORE);
  Pump();

  ClickWindowPoint(f, Center(p->CloseBtn.Rect));
  EXPECT_FALSE(f->Visible());
}

TEST_F(ProviderTest, ATitleButtonActsOnlyWhenReleasedOverItself) {
  TForm* f = ShownForm(400, 300);
  TkSkinProvider* p = ProviderOf(f);
  ASSERT_NE(p, nullptr);
  const POINT close = ScreenOf(f, Center(p->CloseBtn.Rect).x, Center(p->CloseBtn.Rect).y);
  const POINT minimize = ScreenOf(f, Center(p->MinimizeBtn.Rect).x, Center(p->MinimizeBtn.Rect).y);
  const POINT caption = ScreenOf(f, 100, 10);
  struct Case {
    const char* Name;
    POINT Down, Up;
  };
  for (const Case& c : {Case{"close released over the caption", close, caption},
                        Case{"minimize released over close", minimize, close},
                        Case{"close released over the client area", close, ScreenOf(f, 200, 200)}}) {
    SCOPED_TRACE(c.Name);
    InjectMouseMove(c.Down);
    InjectMouseButton(c.Down, TInputButton::Left, true);
    Pump();
    EXPECT_EQ(p->ButtonByCode(p->HotHitCode) ? p->ButtonByCode(p->HotHitCode)->State : -1, 2) << "pressed look";
    InjectMouseMove(c.Up);
    InjectMouseButton(c.Up, TInputButton::Left, false);
    Pump();
    EXPECT_TRUE(f->Visible());
    EXPECT_FALSE(IsIconic(f->Handle()));
    EXPECT_FALSE(TitleButtonPressed);
  }
}

TEST_F(ProviderTest, HoveringATitleButtonFadesItInAndOut) {
  TForm* f = ShownForm(400, 300);
  TkSkinProvider* p = ProviderOf(f);
  ASSERT_NE(p, nullptr);
  const POINT c = Center(p->CloseBtn.Rect);
  const TRect br = p->CloseBtn.Rect;
  auto look = [&] {
    uint64_t sum = 0;
    for (int y = br.Top; y < br.Bottom; ++y)
      for (int x = br.Left; x < br.Right; ++x) sum = sum * 31 + Pixel(f, x, y);
    return sum;
  };
  const uint64_t normal = look();
  InjectMouseMove(ScreenOf(f, c.x, c.y));
  Pump();
  EXPECT_EQ(p->CloseBtn.State, 1);
  for (int i = 0; i < 12; ++i) {
    AdvanceMessageClock(12);
    Pump();
  }
  const uint64_t hot = look();
  EXPECT_NE(hot, normal) << "the hot look is shown after the fade";
  InjectMouseMove(ScreenOf(f, 150, 10));
  Pump();
  for (int i = 0; i < 12; ++i) {
    AdvanceMessageClock(12);
    Pump();
  }
  EXPECT_EQ(p->CloseBtn.State, 0);
  EXPECT_EQ(look(), normal) << "back to the normal look";
}

TEST_F(ProviderTest, MaximizeFillsTheMonitorTheFormIsOn) {
  Display->FakeMonitors({RECT{0, 0, 1280, 1024}, RECT{1280, 0, 2560, 1024}});
  TForm* f = ShownForm(400, 300);
  f->SetBounds(1500, 200, 400, 300);
  Pump();
  SendMessageA(f->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  Pump();
  const int B = GetSystemMetrics(SM_CXFRAME);
  const RECT r = WindowRect(f);
  EXPECT_EQ(r.left, 1280 - B);
  EXPECT_EQ(r.right, 2560 + B);
  EXPECT_EQ(r.bottom, 1024 - Display->TaskbarHeight + B);
}

TEST_F(ProviderTest, ScreenSnapPutsTheFormOnTheWorkAreaEdge) {
  TForm* f = ShownForm(400, 300);
  TkSkinProvider* p = ProviderOf(f);
  ASSERT_NE(p, nullptr);
  p->ScreenSnap = true;
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  const struct {
    int Gap, Left;
  } cases[] = {{9, int(work.right) - 400}, {10, int(work.right) - 410}, {-5, int(work.right) - 400}};
  for (const auto& c : cases) {
    SetWindowPos(f->Handle(), nullptr, work.right - 400 - c.Gap, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(WindowRect(f).left, c.Left) << "gap " << c.Gap;
  }
}

TEST_F(ProviderTest, TheFormRegionCutsTheSkinCorners) {
  TForm* f = ShownForm(400, 300);
  TkSkinProvider* p = ProviderOf(f);
  ASSERT_NE(p, nullptr);
  ASSERT_FALSE(p->CornerRects.empty()) << "the program's title has rounded top corners";
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(f->Handle(), rgn), ERROR);
  for (const TRect& c : p->CornerRects) EXPECT_FALSE(PtInRegion(rgn, c.Left, c.Top)) << c.Left << "," << c.Top;
  EXPECT_TRUE(PtInRegion(rgn, 200, 2));
  EXPECT_TRUE(PtInRegion(rgn, 200, 150));
  DeleteObject(rgn);
}

// The skin's border is wider than a fixed frame: over a plain client background its inner part
// still shows at the client's edges, as the form image has it. A dialog frame of the same width
// keeps the plain fill there.
TEST_F(ProviderTest, AFixedFramesSkinnedBorderReachesIntoAPlainClientArea) {
  const struct {
    TBorderStyle Style;
    bool Border;  // the client's edge columns and rows show the border
  } cases[] = {{TBorderStyle::bsSingle, true}, {TBorderStyle::bsDialog, false}};
  // a plain grey form framed by a green border 6 pixels wide
  ASSERT_EQ(skintest::LoadStoredSkin(*M,
                                     "[GLOBALINFO]\nMASTERBITMAP=M.BMP\nCOLOR=12632256\n[FORM]\nCOLOR=12632256\n"
                                     "BORDERSMASK=^0000^0000^0030^0020^0006^0006^0006^0006^1^0^0^0\n"
                                     "[FORMTITLE]\nCOLOR=8404992\n[DIALOG]\nCOLOR=12632256\n",
                                     {{"M.BMP", skintest::MakeBmp(40, 20, 0x00C000)}}),
            "");
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.Style));
    TForm* f = NewForm(300, 200);
    f->SetBorderStyle(c.Style);
    f->SetCaption("Проба");
    f->Show();
    Pump();
    TkSkinProvider* p = ProviderOf(f);
    ASSERT_NE(p, nullptr);
    ASSERT_FALSE(p->SkinData->NeedsCachedPaint()) << "a plain background";
    const int mask = p->SkinData->BorderMaskIndex;
    ASSERT_TRUE(M->IsMaskIndexValid(mask));
    const TkcFrameGeometry g = p->Geometry();
    const int inner = M->MaskMarginLeft(mask) - g.ClientLeft;
    ASSERT_GT(inner, 0) << "the border is wider than the frame";
    RedrawWindow(f->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Pump();
    const TkBitmap32& img = *p->CacheBitmap();
    const uint32_t fill = orvalin_test::ClientPixel(f->Handle(), g.ClientWidth / 2, g.ClientHeight / 2);
    // the strips along the left, right and bottom edges, as wide as the border reaches in
    int shown = 0, plain = 0, strip = 0;
    const auto look = [&](int X, int Y) {
      const uint32_t screen = orvalin_test::ClientPixel(f->Handle(), X, Y);
      const uint32_t border = img.At(g.ClientLeft + X, g.ClientTop + Y) & 0xFFFFFFu;
      ++strip;
      if (border != fill && screen == border) ++shown;
      if (screen == fill) ++plain;
    };
    for (int y = 0; y < g.ClientHeight; ++y)
      for (int i = 0; i < inner; ++i) {
        look(i, y);
        look(g.ClientWidth - 1 - i, y);
      }
    for (int x = 0; x < g.ClientWidth; ++x)
      for (int i = 0; i < inner; ++i) look(x, g.ClientHeight - 1 - i);
    if (c.Border) {
      EXPECT_GT(shown, 0) << "where the border differs from the background, it shows";
      EXPECT_EQ(shown + plain, strip) << "nothing else";
      EXPECT_EQ(orvalin_test::ClientPixel(f->Handle(), inner, g.ClientHeight / 2), fill) << "only the border's width";
    } else {
      EXPECT_EQ(plain, strip);
    }
    delete f;
    Forms.erase(std::remove(Forms.begin(), Forms.end(), f), Forms.end());
    Pump();
  }
}

// A minimised form with a taskbar button of its own is only that button: the provider paints
// none of its frame until it is restored. One without paints its frame as usual.
TEST_F(ProviderTest, AMinimisedFormWithItsOwnTaskbarButtonPaintsNoFrame) {
  const struct { bool AppWindow, Painted; } cases[] = {{false, true}, {true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.AppWindow);
    TForm* f = ShownForm(300, 200);
    const HWND h = f->Handle();
    if (c.AppWindow) SetWindowLongA(h, GWL_EXSTYLE, GetWindowLongA(h, GWL_EXSTYLE) | LONG(WS_EX_APPWINDOW));
    ShowWindow(h, SW_MINIMIZE);
    Pump();
    ASSERT_TRUE(IsIconic(h));
    TkSkinProvider* p = ProviderOf(f);
    ASSERT_NE(p, nullptr);
    // the frame marked, then asked for with the region due for rebuilding
    HDC dc = GetWindowDC(h);
    HBRUSH marker = CreateSolidBrush(RGB(255, 0, 255));
    RECT r{0, 0, 40, 10};
    FillRect(dc, &r, marker);
    DeleteObject(marker);
    ReleaseDC(h, dc);
    p->RegionDirty = true;
    SendMessageA(h, WM_NCPAINT, 1, 0);
    EXPECT_EQ(orvalin_test::WindowPixel(h, 20, 5) != 0xFF00FFu, c.Painted);
    ShowWindow(h, SW_RESTORE);
    Pump();
    EXPECT_NE(orvalin_test::WindowPixel(h, 20, 5), 0xFF00FFu) << "restored, the frame is painted";
    delete f;
    Forms.erase(std::remove(Forms.begin(), Forms.end(), f), Forms.end());
    Pump();
  }
}

TEST_F(ProviderTest, MenuLineItemsArePaintedWhereTheMenuTrackingFindsThem) {
  // the captions are written in the font the tracking measured them with: each stays inside its
  // rectangle with the padding round it, also where long captions wrap the line
  const struct {
    const char* Name;
    int Width;
    std::vector<const char*> Captions;
  } cases[] = {
      {"provider_menu_line", 500, {"Файл", "Контроллер", "Помощь"}},
      {"provider_menu_line_wrapped",
       520,
       {"Открыть файл", "Подключиться к контроллеру", "Перейти на основную программу", "Обновить прошивку",
        "Восстановить прошивку"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TForm* f = NewForm(c.Width, 300);
    auto* menu = new TMainMenu(f);
    for (const char* caption : c.Captions) {
      auto* item = new TMenuItem(menu);
      item->SetCaption(caption);
      menu->Items()->Add(item);
    }
    f->SetMenu(menu);
    f->Show();
    Pump();
    ASSERT_NE(ProviderOf(f), nullptr);
    HMENU hm = GetMenu(f->Handle());
    const RECT wr = WindowRect(f);
    RECT r{};
    for (int i = 0; i < int(c.Captions.size()); ++i) {
      ASSERT_TRUE(GetMenuItemRect(f->Handle(), hm, UINT(i), &r));
      OffsetRect(&r, -wr.left, -wr.top);
      const uint32_t background = Pixel(f, r.left + 1, r.top + 1);
      int ink = 0, left = r.right, right = r.left - 1;
      for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
          if (Pixel(f, x, y) != background) {
            ++ink;
            left = std::min(left, x);
            right = std::max(right, x);
          }
      EXPECT_GT(ink, 10) << "item " << i << " has its caption inside its tracking rectangle";
      EXPECT_GE(left - r.left, 4) << "item " << i << " is not cut on the left";
      EXPECT_GE(r.right - 1 - right, 4) << "item " << i << " is not cut on the right";
    }
    // nothing is painted on the line after the last item
    const uint32_t background = Pixel(f, r.left + 1, r.top + 1);
    int stray = 0;
    for (int y = r.top + 2; y < r.bottom - 2; ++y)
      for (int x = r.right + 2; x < c.Width - 20; ++x) stray += Pixel(f, x, y) != background;
    EXPECT_EQ(stray, 0);
    Shot(f, c.Name);
  }
}

TEST_F(ProviderTest, SessionEndWaitsForStuckFadesOnlyABoundedTime) {
  TForm* f = ShownForm();
  ASSERT_NE(ProviderOf(f), nullptr);
  const int saved = FadeTimerCount;
  FadeTimerCount = 1;  // a fade timer that never goes away
  uint32_t now = 0;
  int asked = 0;
  SetEndSessionTickSource([&] {
    ++asked;
    return now += 100;
  });
  SendMessageA(f->Handle(), WM_QUERYENDSESSION, 0, 0);
  SetEndSessionTickSource(nullptr);
  FadeTimerCount = saved;
  EXPECT_TRUE(FadingBlocked);
  FadingBlocked = false;
  EXPECT_LE(asked, int(EndSessionFadeWaitMs / 100) + 2);
}

TEST_F(ProviderTest, APrintedFormShowsItsSkinnedFrame) {
  TForm* f = ShownForm(400, 300);
  TkSkinProvider* p = ProviderOf(f);
  ASSERT_NE(p, nullptr);
  const RECT wr = WindowRect(f);
  TkBitmap32 shot(wr.right - wr.left, wr.bottom - wr.top, 0);
  {
    TkBitmapDc dc(shot);
    ASSERT_NE(dc.Dc(), nullptr);
    SendMessageA(f->Handle(), WM_PRINT, WPARAM(dc.Dc()), PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
    dc.StoreInto(shot);
  }
  // the title where the window shows it, the same pixels as on the screen
  const int B = GetSystemMetrics(SM_CXFRAME), C = GetSystemMetrics(SM_CYCAPTION);
  for (POINT q : {POINT{200, B + C / 2}, POINT{2, 150}, POINT{200, 150}})
    EXPECT_EQ(shot.At(q.x, q.y) & 0xFFFFFFu, Pixel(f, q.x, q.y)) << q.x << "," << q.y;
}

TEST_F(ProviderTest, ASkinChangeRepaintsAShownFormOnce) {
  M->AnimEffects.SkinChanging.Active = true;
  M->AnimEffects.SkinChanging.Time = 24;
  SetAnimationSleep([](int) {});
  TForm* f = ShownForm(300, 200);
  auto* panel = new TPanel(f);
  panel->SetParent(f);
  panel->SetBounds(10, 10, 100, 60);
  Pump();
  int paints = 0;
  TWndMethod saved = panel->WindowProc;
  panel->WindowProc = [&](TMessage& M) {
    if (M.Msg == WM_PAINT) ++paints;
    saved(M);
  };
  M->SetSkinName("Orvalin");
  Pump();
  panel->WindowProc = saved;
  SetAnimationSleep(nullptr);
  EXPECT_EQ(paints, 1) << "the change animation's repaint is the only one";
}
