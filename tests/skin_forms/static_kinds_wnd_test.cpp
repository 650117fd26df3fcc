// The icon, bitmap, link, size-grip and nested-dialog adapters in a system dialog: what each
// paints from the skin, what it leaves alone, how the grip answers the hit test, and the native
// look (and the static's own image) after the skin goes.
#include <tuple>

#include "platform/controls/controls.h"
#include "platform/user/display_backend.h"
#include "skin/core/skin_regions.h"
#include "skin/core/suite_helpers.h"
#include "skin/forms/dialog_hook.h"
#include "skin/forms/icon_link_wnd.h"
#include "skin/forms/panel_wnd.h"
#include "skin/forms/sizer_wnd.h"
#include "tests/skin_forms/forms_fixture.h"

using namespace skin;

namespace {

constexpr uint32_t KindsFace = 0x008080;  // CHECKBOX's COLOR 8421376 as a pixel
constexpr uint32_t KindsGrip = 0x00FF00;

// A 12 x 12 green grip image below a red strip.
std::string KindsMaster() {
  // The green square covers x 0 to 11 and y 15 to 26, which is the rectangle 0, 15, 12, 27 that
  // GRIPIMAGE names in KindsOptions. Moving one without the other would make the grip show the red
  // around it.
  std::vector<std::tuple<int, int, uint32_t>> px;
  for (int x = 0; x < 12; ++x)
    for (int y = 0; y < 12; ++y) px.emplace_back(x, y + 15, KindsGrip);
  return skintest::MakeBmp(40, 30, 0xFF0000, px);
}

// With Grip false the GRIPIMAGE line is left out altogether while the sections stay the same, so
// the two skins differ in nothing but the grip.
std::string KindsOptions(bool Grip) {
  return std::string("[GLOBALINFO]\nMASTERBITMAP=M.BMP\nCOLOR=12632256\n") +
         (Grip ? "GRIPIMAGE=@0000@0015@0012@0027@1@0\n" : "") +
         "[DIALOG]\nCOLOR=12632256\n[EDIT]\nCOLOR=16777215\n"
         "[CHECKBOX]\nCOLOR=8421376\nFONTCOLOR=0\n";
}

// A bare window procedure for the SysLink class. It draws no text of its own, so any link text
// seen in a test comes from the adapter.
LRESULT KindsLinkProc(HWND W, UINT Msg, WPARAM WParam, LPARAM LParam) { return DefWindowProcA(W, Msg, WParam, LParam); }

class StaticKinds : public formstest::FormsTest {
protected:
  void SetUp() override {
    // The services are one shared object, so they are emptied before the base fixture starts and
    // again at the end of TearDown; otherwise hooks from one test could act in another.
    SkinServices() = TkSkinServices();
    FormsTest::SetUp();
    ASSERT_EQ(skintest::LoadStoredSkin(*M, KindsOptions(true), {{"M.BMP", KindsMaster()}}), "");
    InstallFormSkinningServices();
    WNDCLASSEXA wc;
    wc.lpfnWndProc = KindsLinkProc;
    wc.lpszClassName = "SysLink";
    RegisterClassExA(&wc);
  }
  void TearDown() override {
    // Destroyed before the base fixture is torn down. A test that destroys the dialog itself must
    // set Dialog to null, or it would be destroyed twice.
    if (Dialog) DestroyWindow(Dialog);
    FormsTest::TearDown();
    // The factories are registered outside the fixture and would outlive it, so each kind listed
    // here is set back to none.
    for (auto k : {TkcDialogAdapterKind::Icon, TkcDialogAdapterKind::Link, TkcDialogAdapterKind::Sizer,
                   TkcDialogAdapterKind::TransPanel, TkcDialogAdapterKind::Panel, TkcDialogAdapterKind::SilentPanel})
      SetDialogAdapterFactory(k, nullptr);
    SkinServices() = TkSkinServices();
  }
  uint32_t At(HWND Child, int X, int Y) { return orvalin_test::WindowPartPixel(Child, X, Y); }
  // Builds and shows a dialog from rows of class, text, style and rectangle. Ids count up from 10
  // in list order, so the third item is 12. No adapter is attached here: the services installed in
  // SetUp do that, so the skin a test needs must be loaded before this call.
  void MakeDialog(const std::vector<std::tuple<const char*, const char*, DWORD, int, int, int, int>>& Items) {
    TDialogTemplate t;
    t.Caption = "Статики";
    t.Style |= WS_VISIBLE;
    t.Width = 260;
    t.Height = 160;
    int id = 10;
    for (const auto& [cls, text, style, x, y, w, h] : Items) t.Add(cls, text, id++, style, x, y, w, h);
    Dialog = CreateDialogIndirectParamA(nullptr, t, nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return 0; }, 0);
    Pump();
  }
  void Repaint(HWND W) {
    RedrawWindow(W, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    Pump();
  }
  HWND Dialog = nullptr;
};

TEST(StaticKindsRules, LinkTagsAndPanelSections) {
  struct {
    const char* Text;
    const char* Shown;
  } links[] = {{"Сайт <A>проекта</A>", "Сайт проекта"},
               {"<A>один</A> и <A>два</A>", "один и два"},
               {"<a>строчные</a>", "<a>строчные</a>"},  // the tags are taken out as written only
               {"", ""}};
  for (const auto& l : links) EXPECT_EQ(LinkDisplayText(l.Text), l.Shown) << l.Text;
  using B = TBevelCut;
  // The outer bevel alone does not decide the section: lowered with a raised inner bevel gives
  // GROUPBOX, lowered with none gives PANEL_LOW. A single border gives PANEL_LOW even where the
  // outer bevel is none and the inner one raised.
  struct {
    B Outer, Inner;
    TBorderStyle Border;
    const char* Section;
  } panels[] = {{B::bvLowered, B::bvRaised, TBorderStyle::bsNone, "GROUPBOX"},
                {B::bvLowered, B::bvNone, TBorderStyle::bsNone, "PANEL_LOW"},
                {B::bvRaised, B::bvLowered, TBorderStyle::bsNone, "GROUPBOX"},
                {B::bvRaised, B::bvSpace, TBorderStyle::bsNone, "PANEL"},
                {B::bvNone, B::bvRaised, TBorderStyle::bsSingle, "PANEL_LOW"},
                {B::bvSpace, B::bvNone, TBorderStyle::bsNone, "CHECKBOX"}};
  for (const auto& p : panels)
    EXPECT_STREQ(PanelSectionFor(p.Outer, p.Inner, p.Border), p.Section) << int(p.Outer) << "/" << int(p.Inner);
}

TEST_F(StaticKinds, GripPaintsItsImageAndAnswersAsTheCorner) {
  MakeDialog({{"SCROLLBAR", "", 0x10, 230, 130, 20, 20}});
  HWND grip = GetDlgItem(Dialog, 10);
  ASSERT_NE(dynamic_cast<TkcSizerWnd*>(GetWindowAdapter(grip)), nullptr);
  Repaint(grip);
  // A 12-pixel image against the far corner of a 20-pixel window covers 8 to 19 on both axes, so
  // (19, 19) and (8, 8) are its two extreme corners and (2, 2) lies outside it.
  EXPECT_EQ(At(grip, 19, 19), KindsGrip) << "the image at the bottom-right corner";
  EXPECT_EQ(At(grip, 8, 8), KindsGrip);
  EXPECT_EQ(At(grip, 2, 2), 0xC0C0C0u) << "the dialog's background above and left of it";
  // The hit test takes screen coordinates, hence the window's own corner is added. The first two
  // points lie off the image: the whole window answers as the corner, not just the painted part.
  for (POINT p : {POINT{1, 1}, POINT{10, 3}, POINT{19, 19}}) {
    RECT r{};
    GetWindowRect(grip, &r);
    EXPECT_EQ(SendMessageA(grip, WM_NCHITTEST, 0, MAKELPARAM(r.left + p.x, r.top + p.y)), LRESULT(HTBOTTOMRIGHT));
  }
  formstest::ShotWindow(Dialog, "dialog_grip");
  M->SetActive(false);
  Pump();
  EXPECT_EQ(GetWindowAdapter(grip), nullptr);
  EXPECT_NE(SendMessageA(grip, WM_NCHITTEST, 0, 0), LRESULT(HTBOTTOMRIGHT)) << "the native answer again";
}

TEST_F(StaticKinds, GripWithoutImageKeepsItsPixels) {
  ASSERT_EQ(skintest::LoadStoredSkin(*M, KindsOptions(false), {{"M.BMP", KindsMaster()}}), "");
  MakeDialog({{"SCROLLBAR", "", 0x10, 230, 130, 20, 20}});
  HWND grip = GetDlgItem(Dialog, 10);
  ASSERT_NE(GetWindowAdapter(grip), nullptr);
  const uint32_t before = At(grip, 19, 19);
  Repaint(grip);
  EXPECT_EQ(At(grip, 19, 19), before);
  // Comparing with the earlier pixel alone would also pass if the grip had been green from the
  // start.
  EXPECT_NE(At(grip, 19, 19), KindsGrip);
}

TEST_F(StaticKinds, ImagesOverTheSectionAndTheStaticKeepsItsBitmap) {
  // Ids 10, 11 and 12. The last static is never given a bitmap, to cover the empty case.
  MakeDialog({{"STATIC", "", SS_BITMAP, 10, 10, 40, 30},
              {"STATIC", "", SS_ICON, 60, 10, 40, 40},
              {"STATIC", "", SS_BITMAP, 110, 10, 40, 30}});
  HWND bitmap = GetDlgItem(Dialog, 10), icon = GetDlgItem(Dialog, 11), empty = GetDlgItem(Dialog, 12);
  auto* a = dynamic_cast<TkcIconWnd*>(GetWindowAdapter(bitmap));
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->IsBitmap);
  auto* ai = dynamic_cast<TkcIconWnd*>(GetWindowAdapter(icon));
  ASSERT_NE(ai, nullptr);
  EXPECT_FALSE(ai->IsBitmap);
  ASSERT_NE(GetWindowAdapter(empty), nullptr);

  std::vector<uint32_t> red(20 * 10, 0xFFFF0000u);
  HBITMAP bmp = CreateBitmap(20, 10, 1, 32, red.data());
  // The images are set after the adapters are attached, so the messages have to get through the
  // adapter to the static beneath.
  SendMessageA(bitmap, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bmp));
  std::vector<uint32_t> blue(16 * 16, 0xFF0000FFu);
  HICON ico = CreateIconFromPixels(16, 16, blue.data(), true, POINT{0, 0});
  SendMessageA(icon, STM_SETICON, reinterpret_cast<WPARAM>(ico), 0);
  for (HWND w : {bitmap, icon, empty}) Repaint(w);
  const uint32_t emptyBefore = At(empty, 5, 5);

  // The icon is 16 x 16 in a 40 x 40 static: (4, 4) falls on it, while (30, 30) would be blue too
  // if the icon were stretched to fill the window.
  struct {
    HWND W;
    int X, Y;
    uint32_t Colour;
    const char* What;
  } cases[] = {{icon, 4, 4, 0x0000FF, "the icon at its own size"},
               {icon, 30, 30, KindsFace, "the section beside the icon"}};
  for (const auto& c : cases) EXPECT_EQ(At(c.W, c.X, c.Y), c.Colour) << c.What;
  const uint32_t b = At(bitmap, 4, 4);
  EXPECT_GT(b >> 16, 0xC0u) << "the 32-bit bitmap over the section: red";
  EXPECT_NE(At(bitmap, 4, 4), KindsFace);
  EXPECT_EQ(At(empty, 5, 5), emptyBefore) << "an empty bitmap static shows nothing new";
  formstest::ShotWindow(Dialog, "dialog_images");

  M->SetActive(false);
  Pump();
  EXPECT_EQ(GetWindowAdapter(bitmap), nullptr);
  BITMAP info{};
  // GetObjectA returns 0 for a handle that is no longer valid, so a nonzero result shows that the
  // adapter did not delete a bitmap it does not own.
  EXPECT_NE(GetObjectA(ToObj(bmp), sizeof info, &info), 0) << "the window's bitmap outlives the adapter";
  Repaint(icon);
  EXPECT_NE(At(icon, 30, 30), KindsFace) << "the native look again";
  // The statics still refer to the bitmap and the icon, so the dialog goes first and the test then
  // frees both, having created them.
  DestroyWindow(Dialog);
  Dialog = nullptr;
  DeleteObject(ToObj(bmp));
  DestroyIcon(ico);
}

TEST_F(StaticKinds, LinkTextUnderlinedOverTheSection) {
  MakeDialog({{"SysLink", "Сайт <A>проекта</A>", 0, 10, 10, 200, 24},
              {"SysLink", "Сайт <A>проекта</A>", WS_TABSTOP, 10, 50, 200, 24}});
  HWND link = GetDlgItem(Dialog, 10), tab = GetDlgItem(Dialog, 11);
  ASSERT_NE(dynamic_cast<TkcLinkWnd*>(GetWindowAdapter(link)), nullptr);
  Repaint(link);
  Repaint(tab);
  EXPECT_EQ(At(link, 198, 22), KindsFace) << "the section behind the text";
  // The underline: one row of text-coloured pixels much longer than any letter.
  int longest = 0;
  // Finds the longest unbroken run of dark pixels in any one row. A pixel counts when all three
  // channels are under 0x40; KindsFace has 0x80 in green and blue, so the background ends a run,
  // and run starts again at 0 on each row.
  for (int y = 0; y < 24; ++y) {
    int run = 0;
    for (int x = 0; x < 200; ++x) {
      const uint32_t p = At(link, x, y);
      run = (p >> 16) < 0x40 && ((p >> 8) & 0xFF) < 0x40 && (p & 0xFF) < 0x40 ? run + 1 : 0;
      longest = std::max(longest, run);
    }
  }
  EXPECT_GT(longest, 60);
  EXPECT_NE(At(tab, 198, 22), KindsFace) << "a link with a tab stop is left to itself";
  formstest::ShotWindow(Dialog, "dialog_link");
}

// A nested dialog shows what lies behind it: its section is see-through and its children are
// left out of the copy.
TEST_F(StaticKinds, NestedDialogShowsItsParentsBackground) {
  // 4227264 is 0x4080C0, three different channel values, so a mix-up of red and blue would show.
  // It also differs from CHECKBOX's colour, which must not appear in the nested dialog.
  ASSERT_EQ(skintest::LoadStoredSkin(*M,
                                     "[GLOBALINFO]\nMASTERBITMAP=M.BMP\nCOLOR=12632256\n[DIALOG]\nCOLOR=4227264\n"
                                     "[CHECKBOX]\nCOLOR=8421376\nTRANSPARENCY=100\n",
                                     {{"M.BMP", KindsMaster()}}),
            "");
  MakeDialog({});
  HWND inner = formstest::NewRecordingWindow(Dialog, WS_CHILD | WS_VISIBLE, 120, 80);
  HWND child = formstest::NewRecordingWindow(inner, WS_CHILD | WS_VISIBLE, 30, 20);
  // One subclass goes in before the adapter and one after it, so a message passes above, then the
  // adapter, then below. This puts the adapter in the middle of the chain when it is detached.
  formstest::TSubclass below;
  below.Install(inner);
  auto* a = NewAdapter<TkcTransPanelWnd>(inner, nullptr, M, "CHECKBOX", true);
  formstest::TSubclass above;
  above.Install(inner);
  Repaint(inner);
  TkcBackgroundInfo bg;
  QueryWindowBackground(bg, Dialog, false);
  ASSERT_EQ(bg.Kind, 1) << "the dialog answers with its colour";
  // Swaps red and blue to turn the colour value into a pixel: 0x4080C0 becomes 0xC08040.
  const uint32_t parent = ((uint32_t(bg.Color) & 0xFF) << 16) | (uint32_t(bg.Color) & 0xFF00) | ((uint32_t(bg.Color) >> 16) & 0xFF);
  EXPECT_EQ(At(inner, 100, 60), parent) << "the dialog's background, not the section's colour";
  EXPECT_NE(At(child, 5, 5), parent) << "the child is left out of the copy";
  EXPECT_NE(SendMessageA(inner, SuiteMessage, SuiteWParam(scIsSkinned), 0), 0);
  formstest::ShotWindow(Dialog, "dialog_nested");
  // The adapter leaves with a later subclass above it: both subclasses keep hearing the window.
  TkcMainWnd* gone = a;
  DetachAdapter(inner, true, false, gone);
  // The counts are taken after the detach, so only the message sent next can raise them, not those
  // the detach itself may cause.
  const int aboveCalls = above.Calls, belowCalls = below.Calls;
  SendMessageA(inner, WM_USER + 1, 0, 0);
  EXPECT_GT(above.Calls, aboveCalls);
  EXPECT_GT(below.Calls, belowCalls);
  EXPECT_EQ(SendMessageA(inner, SuiteMessage, SuiteWParam(scIsSkinned), 0), 0);
  // The window goes before the two procedure instances, because destroying it still sends messages
  // through them. It cannot be left to TearDown: both subclass objects are local and end with this
  // test.
  DestroyWindow(inner);
  FreeProcInstance(above.Self);
  FreeProcInstance(below.Self);
}

}  // namespace
