// The form's menus and the skin provider: the menu line painted in its form's reading order and
// used where it is painted, and the menus handed to the skinned-menu painter and taken back as the
// skin comes, goes and comes again.
#include <algorithm>
#include <optional>
#include <vector>

#include "classlib/sysutils.h"
#include "tests/skin_forms/forms_fixture.h"
#include "tests/skin_provider/provider_fixture.h"

using namespace skin;
using providertest::ProviderTest;

namespace {

struct TLocaleBack {
  bool Was = SysLocale.MiddleEast;
  ~TLocaleBack() { SysLocale.MiddleEast = Was; }
};

// A shown form whose menu line has a short title ("Файл", two items below it), a long one
// ("Контроллер и связь", five items) and another short one ("Вид", one item).
class ProviderMenusTest : public ProviderTest {
protected:
  TForm* MenuForm(int W = 460) {
    TForm* f = NewForm(W, 260);
    f->SetCaption("Проба");
    Menu = new TMainMenu(f);
    const struct {
      const char* Caption;
      int Items;
    } titles[] = {{"Файл", 2}, {"Контроллер и связь", 5}, {"Вид", 1}};
    for (const auto& t : titles) {
      auto* title = new TMenuItem(f);
      title->SetCaption(t.Caption);
      Menu->Items()->Add(title);
      for (int i = 0; i < t.Items; ++i) {
        auto* item = new TMenuItem(f);
        item->SetCaption("Пункт " + std::to_string(i + 1));
        title->Add(item);
      }
    }
    f->SetMenu(Menu);
    f->Show();
    Pump();
    return f;
  }
  // The menu line's rows as the window shows them (the frame's sides left out as 0).
  std::vector<uint32_t> LineBand(TForm* F, const TkcFrameGeometry& G) {
    std::vector<uint32_t> v;
    for (int y = G.Border + G.Caption; y < G.ClientTop; ++y)
      for (int x = 0; x < G.Width; ++x) v.push_back(x < G.Border || x >= G.Width - G.Border ? 0 : Pixel(F, x, y));
    return v;
  }
  // The runs of columns where Text differs from Empty (gaps under 8 pixels join), left to right.
  static std::vector<std::pair<int, int>> InkRuns(const std::vector<uint32_t>& Empty, const std::vector<uint32_t>& Text,
                                                  int Width) {
    std::vector<bool> ink(size_t(Width), false);
    for (size_t i = 0; i < Text.size(); ++i)
      if (Text[i] != Empty[i]) ink[i % size_t(Width)] = true;
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < Width; ++x) {
      if (!ink[size_t(x)]) continue;
      if (!runs.empty() && x - runs.back().second < 8) runs.back().second = x;
      else runs.emplace_back(x, x);
    }
    return runs;
  }
  TMainMenu* Menu = nullptr;
};

// Where the menu line's titles are painted for each reading order of the form and locale: the
// first title at the line's left end and the others right of it, or the first at the line's right
// end and the others left of it; each title's tracking rectangle holds its caption, so a click
// where it is painted opens it.
TEST_F(ProviderMenusTest, TheMenuLineReadsAsItsForm) {
  TLocaleBack back;
  using B = TBiDiMode;
  const struct {
    bool MiddleEast;
    TBiDiMode Mode;
    std::optional<TBiDiMode> MenuMode;  // a mode given to the main menu itself
    bool FromRight;
  } cases[] = {
      {false, B::bdLeftToRight, {}, false},
      {false, B::bdRightToLeft, {}, false},
      {true, B::bdLeftToRight, {}, false},
      {true, B::bdRightToLeft, {}, true},
      {true, B::bdRightToLeftNoAlign, {}, true},
      {true, B::bdRightToLeftReadingOnly, {}, true},
      // a main menu given a mode of its own keeps it, whatever its form reads
      {true, B::bdLeftToRight, B::bdRightToLeft, true},
      {true, B::bdRightToLeft, B::bdLeftToRight, false},
  };
  TForm* f = MenuForm();
  TkSkinProvider* p = ProviderOf(f);
  ASSERT_NE(p, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "middle east " << c.MiddleEast << ", mode " << int(c.Mode));
    SysLocale.MiddleEast = c.MiddleEast;
    if (c.MenuMode) Menu->SetBiDiMode(*c.MenuMode);
    f->SetBiDiMode(c.Mode);
    Pump();
    EXPECT_EQ(Menu->IsRightToLeft(), c.FromRight);
    const TkcFrameGeometry g = p->Geometry();
    // the same line without captions: what the captions change is theirs
    std::vector<std::string> captions;
    for (int i = 0; i < 3; ++i) {
      captions.push_back(Menu->Items()->Items(i)->Caption());
      Menu->Items()->Items(i)->SetCaption("");
    }
    p->RepaintNonClient();
    Pump();
    const std::vector<uint32_t> empty = LineBand(f, g);
    for (int i = 0; i < 3; ++i) Menu->Items()->Items(i)->SetCaption(captions[size_t(i)]);
    p->RepaintNonClient();
    Pump();
    if (c.FromRight && c.Mode == TBiDiMode::bdRightToLeft) Shot(f, "menu_line_right_to_left");
    const std::vector<uint32_t> text = LineBand(f, g);
    auto runs = InkRuns(empty, text, g.Width);
    ASSERT_EQ(runs.size(), 3u) << "three captions";
    if (c.FromRight) std::reverse(runs.begin(), runs.end());  // in reading order
    const auto width = [](const std::pair<int, int>& R) { return R.second - R.first; };
    EXPECT_GT(width(runs[1]), std::max(width(runs[0]), width(runs[2]))) << "the long title is the second";
    if (c.FromRight) EXPECT_LT(g.Width - g.Border - runs[0].second, 24) << "at the line's right end";
    else EXPECT_LT(runs[0].first - g.Border, 24) << "at the line's left end";
    // the window's menu tracking has each title where it is painted
    const RECT wr = WindowRect(f);
    for (int i = 0; i < 3; ++i) {
      RECT r;
      ASSERT_TRUE(GetMenuItemRect(f->Handle(), GetMenu(f->Handle()), UINT(i), &r));
      const auto& run = runs[size_t(i)];
      EXPECT_LE(r.left - wr.left, run.first) << "title " << i;
      EXPECT_GE(r.right - wr.left, run.second + 1) << "title " << i;
    }
  }
  f->SetBiDiMode(TBiDiMode::bdLeftToRight);
}

// A title whose caption changes while the form shows shows the new caption, as a form that had
// it from the start does.
TEST_F(ProviderMenusTest, ATitleShowsItsNewCaption) {
  TForm* changed = MenuForm();
  TkSkinProvider* p = ProviderOf(changed);
  ASSERT_NE(p, nullptr);
  TMainMenu* menu = Menu;
  menu->Items()->Items(0)->SetCaption("Журнал полёта");
  p->RepaintNonClient();
  Pump();
  TForm* fresh = NewForm(460, 260);
  fresh->SetCaption("Проба");
  auto* line = new TMainMenu(fresh);
  for (const char* c : {"Журнал полёта", "Контроллер и связь", "Вид"}) {
    auto* title = new TMenuItem(fresh);
    title->SetCaption(c);
    line->Items()->Add(title);
    auto* item = new TMenuItem(fresh);
    item->SetCaption("Пункт");
    title->Add(item);
  }
  fresh->SetMenu(line);
  fresh->Show();
  Pump();
  const TkcFrameGeometry g = p->Geometry();
  ASSERT_EQ(ProviderOf(fresh)->Geometry().ClientTop, g.ClientTop);
  const std::vector<uint32_t> a = LineBand(changed, g), b = LineBand(fresh, g);
  size_t differing = 0;
  for (size_t i = 0; i < a.size(); ++i) differing += a[i] != b[i];
  EXPECT_EQ(differing, 0u);
}

// A click on the first title where a right-to-left line paints it opens that title's menu, hung
// from the title's right end and read right to left; Left goes on to the next title, which lies
// to the left.
TEST_F(ProviderMenusTest, ARightToLeftMenuLineOpensWhereItIsPainted) {
  TLocaleBack back;
  SysLocale.MiddleEast = true;
  TForm* f = MenuForm();
  f->SetBiDiMode(TBiDiMode::bdRightToLeft);
  Pump();
  ASSERT_NE(ProviderOf(f), nullptr);
  HMENU opened[2] = {};
  int openings = 0;
  HWND helper = formstest::NewRecordingWindow(nullptr, WS_POPUP, 10, 10);
  // the first menu that opens is looked at from inside the menu loop
  TWndMethod provider = f->WindowProc;
  f->WindowProc = [&](TMessage& M) {
    if (M.Msg == WM_INITMENUPOPUP && openings < 2) {
      opened[openings++] = reinterpret_cast<HMENU>(M.WParam);
      if (openings == 1) PostMessageA(helper, WM_USER + 50, 0, 0);
    }
    provider(M);
  };
  RECT title{};
  ASSERT_TRUE(GetMenuItemRect(f->Handle(), GetMenu(f->Handle()), 0, &title));
  RECT popup{};
  formstest::Heard().OnLook = [&] {
    if (HWND w = FindWindowA("#32768", nullptr)) {
      GetWindowRect(w, &popup);
      Shot(f, "menu_line_right_to_left_open");
      if (!orvalin_test::ShotPath("x").empty()) orvalin_test::ShotWindow(w, "menu_line_right_to_left_popup");
    }
    InjectKey(VK_LEFT, true);
    InjectKey(VK_LEFT, false);
    InjectKey(VK_ESCAPE, true);
    InjectKey(VK_ESCAPE, false);
    InjectKey(VK_ESCAPE, true);
    InjectKey(VK_ESCAPE, false);
  };
  Click(POINT{(title.left + title.right) / 2, (title.top + title.bottom) / 2});
  PumpMessagesUntilIdle();
  formstest::Heard().OnLook = nullptr;
  DestroyWindow(helper);
  f->WindowProc = provider;
  EXPECT_EQ(opened[0], Menu->Items()->Items(0)->Handle()) << "the clicked title's menu";
  EXPECT_EQ(opened[1], Menu->Items()->Items(1)->Handle()) << "Left goes to the next title";
  EXPECT_NEAR(popup.right, title.right, 4) << "hung from the title's right end";
  EXPECT_LT(popup.left, title.left);
  EXPECT_GE(popup.top, title.bottom - 1);
  f->SetBiDiMode(TBiDiMode::bdLeftToRight);
}

// The menus are handed to the painter with the skin and taken back without it: the main menu is
// owner-drawn and the items under its titles have the painter's handlers only while a skin is on.
TEST_F(ProviderMenusTest, MenusFollowTheSkinThroughRemovalAndReturn) {
  TForm* f = MenuForm();
  TkSkinProvider* p = ProviderOf(f);
  ASSERT_NE(p, nullptr);
  auto* popupMenu = new TPopupMenu(f);
  auto* popupItem = new TMenuItem(f);
  popupItem->SetCaption("Копировать");
  popupMenu->Items()->Add(popupItem);
  TMenuItem* title = Menu->Items()->Items(0);
  TMenuItem* below = title->Items(0);
  const struct {
    const char* Step;
    bool Active;
  } steps[] = {{"shown", true}, {"skin removed", false}, {"skin back", true}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.Step);
    if (M->Active() != s.Active) {
      M->SetActive(s.Active);
      Pump();
    }
    if (s.Active) {
      // a new activation hands the popup menu made meanwhile over too
      SendMessageA(f->Handle(), WM_ACTIVATE, WA_ACTIVE, 0);
      Pump();
    }
    EXPECT_EQ(Menu->OwnerDraw(), s.Active);
    EXPECT_EQ(bool(below->OnMeasureItem), s.Active);
    EXPECT_EQ(bool(below->OnAdvancedDrawItem), s.Active);
    EXPECT_FALSE(title->OnAdvancedDrawItem) << "the menu line is the provider's to paint";
    EXPECT_EQ(popupMenu->OwnerDraw(), s.Active);
    EXPECT_EQ(bool(popupItem->OnMeasureItem), s.Active);
    EXPECT_TRUE(p->MenuHooked);
  }
}

// A rebuild asked for while one is under way is refused, so the line is handed over at the next
// chance; a form without a main menu has no line to build.
TEST_F(ProviderMenusTest, AMenuLineRebuildIsNotEnteredTwice) {
  TForm* f = MenuForm();
  TkSkinProvider* p = ProviderOf(f);
  ASSERT_NE(p, nullptr);
  p->MenuHooked = false;
  MenuRefreshBusy = true;
  p->InitMenus();
  MenuRefreshBusy = false;
  EXPECT_FALSE(p->MenuHooked);
  p->InitMenus();
  EXPECT_TRUE(p->MenuHooked);
  TForm* plain = ShownForm();
  TkSkinProvider* pp = ProviderOf(plain);
  ASSERT_NE(pp, nullptr);
  EXPECT_FALSE(pp->RefreshMenuBar());
}

}  // namespace
