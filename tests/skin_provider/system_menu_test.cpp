// The skinned system menu: what it shows and allows for each kind of form, the commands it is
// built from, and the list of skins.
#include <algorithm>

#include "skin/provider/system_menu.h"
#include "tests/skin_provider/provider_fixture.h"

using namespace skin;
using providertest::ProviderTest;

// Checks the skinned system menu at two levels. The first two tests feed plain inputs to the
// functions that decide the rights and reduce list captions to skin names, so they need no window.
// The other two show a form, take its provider, have the menu or its skin list built, then inspect
// the items and click them in code. A build has to come after the changes it should pick up, such
// as an added command or added skins.
TEST(SystemMenuRights, FollowTheFormsStyleIconsAndState) {
  using BS = TBorderStyle;
  using WS = TWindowState;
  // In the expected flags a final V stands for visible and a final E for enabled. The rows are
  // filled by position, so a new field must go into each row at the same place.
  struct Case {
    const char* Name;
    BS Style;
    WS State;
    bool Iconic, MainForm;
    bool MaxV, MinV, RestoreV, RestoreE, MinE, MoveE, SizeV, SizeE;
  };
  // Visible and enabled are judged separately: the dialog row hides Size yet expects it enabled.
  // The two iconic rows differ only in MainForm, and that alone turns MinE from false to true.
  const Case cases[] = {
      {"sizeable, normal", BS::bsSizeable, WS::wsNormal, false, false, true, true, true, false, true, true, true, true},
      {"sizeable, maximized", BS::bsSizeable, WS::wsMaximized, false, false, true, true, true, true, true, false, true,
       true},
      {"dialog", BS::bsDialog, WS::wsNormal, false, false, false, false, false, false, true, true, false, true},
      {"single", BS::bsSingle, WS::wsNormal, false, false, true, true, true, false, true, true, true, false},
      {"iconic secondary", BS::bsSizeable, WS::wsMinimized, true, false, true, true, true, true, false, true, true,
       false},
      {"iconic main form", BS::bsSizeable, WS::wsMinimized, true, true, true, true, true, true, true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh input for each row, so nothing carries over and the fields not set here keep their
    // defaults.
    TkcSysMenuInput in;
    in.Style = c.Style;
    in.State = c.State;
    in.Iconic = c.Iconic;
    in.MainForm = c.MainForm;
    const TkcSystemMenuRights r = SystemMenuRightsOf(in);
    EXPECT_EQ(r.MaxVisible, c.MaxV);
    EXPECT_EQ(r.MinVisible, c.MinV);
    EXPECT_EQ(r.RestoreVisible, c.RestoreV);
    EXPECT_EQ(r.RestoreEnabled, c.RestoreE);
    EXPECT_EQ(r.MinEnabled, c.MinE);
    EXPECT_EQ(r.MoveEnabled, c.MoveE);
    EXPECT_EQ(r.SizeVisible, c.SizeV);
    EXPECT_EQ(r.SizeEnabled, c.SizeE);
    EXPECT_TRUE(r.CloseEnabled);
  }
  // Without a system menu even closing is refused, although each row above allows it.
  TkcSysMenuInput none;
  none.SystemMenu = false;
  const TkcSystemMenuRights r = SystemMenuRightsOf(none);
  EXPECT_FALSE(r.CloseEnabled || r.MaxVisible || r.MinVisible || r.RestoreVisible);
}

TEST(SystemMenuSkinList, TheInternalMarkerIsNotPartOfTheSkinName) {
  // The ampersand goes wherever it stands, and the marker goes together with what follows it, so
  // the trailing 2 of the third caption is dropped too.
  const struct {
    const char* Caption;
    const char* Name;
  } cases[] = {{"&Orvalin", "Orvalin"},
               {"Orvalin (внутренний)", "Orvalin"},
               {"Orvalin (внутренний) 2", "Orvalin"},
               {"Зе&лёный", "Зелёный"}};
  for (const auto& c : cases) EXPECT_EQ(SkinNameOfListCaption(c.Caption), c.Name) << c.Caption;
}

TEST_F(ProviderTest, TheSystemMenuCarriesTheStandardCommandsAndTheApplications) {
  TForm* f = ShownForm();
  TkSkinProvider* p = ProviderOf(f);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->SkinnedSysMenu, nullptr);
  // a command the application adds to the window's system menu
  HMENU sys = GetSystemMenu(f->Handle(), FALSE);
  // Added before UpdateItems, which has to find it in the window's own menu. The tab parts the
  // caption from the shortcut, and 0x120 lies well below the SC_ commands, which start at 0xF000.
  ASSERT_TRUE(AppendMenuA(sys, MF_STRING, 0x120, "О форме\tCtrl+K"));
  p->SkinnedSysMenu->UpdateItems(true);
  TkSystemMenu& m = *p->SkinnedSysMenu;
  EXPECT_EQ(m.ExtraCount, 1);
  // Names and tags are filled in step, so an index found in one vector is valid for the other and
  // for the menu's items.
  std::vector<std::string> names;
  std::vector<intptr_t> tags;
  for (int i = 0; i < m.Items()->Count(); ++i) {
    names.push_back(m.Items()->Items(i)->Name());
    tags.push_back(m.Items()->Items(i)->Tag);
  }
  const auto at = [&](const char* N) { return int(std::find(names.begin(), names.end(), N) - names.begin()); };
  EXPECT_EQ(tags[size_t(at("kcIR"))], SC_RESTORE);
  EXPECT_EQ(tags[size_t(at("kcIM"))], SC_MOVE);
  EXPECT_EQ(tags[size_t(at("kcIS"))], SC_SIZE);
  EXPECT_EQ(tags[size_t(at("kcIN"))], SC_MINIMIZE);
  EXPECT_EQ(tags[size_t(at("kcIX"))], SC_MAXIMIZE);
  EXPECT_EQ(tags[size_t(at("kcIC"))], SC_CLOSE);
  // the application's command lies between maximize and close, with its shortcut
  const auto extra = std::find(tags.begin(), tags.end(), 0x120);
  ASSERT_NE(extra, tags.end());
  const int ei = int(extra - tags.begin());
  EXPECT_GT(ei, at("kcIX"));
  EXPECT_LT(ei, at("kcIC"));
  TMenuItem* item = m.Items()->Items(ei);
  EXPECT_EQ(item->Caption(), "О форме");
  EXPECT_EQ(item->ShortCut(), TextToShortCut("Ctrl+K"));
  item->Click();
  MSG msg;
  // The filter admits only WM_SYSCOMMAND, so other queued messages cannot be taken for the answer,
  // and PM_REMOVE keeps the command from being handled later.
  ASSERT_TRUE(PeekMessageA(&msg, f->Handle(), WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 0x120u) << "the command is posted to the form";
  // on a normal sizeable form restore is shown but not allowed
  EXPECT_TRUE(m.ItemRestore->Visible());
  EXPECT_FALSE(m.ItemRestore->Enabled());
  EXPECT_TRUE(m.ItemMaximize->Enabled());
}

TEST_F(ProviderTest, TheSkinListBreaksIntoColumnsOfTwenty) {
  for (int i = 0; i < 44; ++i) {
    // Two letters make each name unique: i = 0 gives aa, 25 gives az, 26 gives ba and 43 gives br.
    const char name[] = {char('a' + i / 26), char('a' + i % 26), 0};
    M->InternalSkins.Add(std::string("skin_") + name, M->InternalSkins.Items[0].PackedStream);
  }
  TForm* f = ShownForm();
  TkSkinProvider* p = ProviderOf(f);
  ASSERT_NE(p, nullptr);
  p->SkinnedSysMenu->BuildSkinSubMenu();
  TMenuItem* list = p->SkinnedSysMenu->Items()->Items(0);
  ASSERT_EQ(list->Name(), "SkinSelectItem");
  EXPECT_EQ(list->Caption(), "Доступные скины");
  // The 44 copies plus the skin that was already there.
  ASSERT_EQ(list->Count(), 45);
  std::vector<int> breaks;
  int checked = 0;
  for (int i = 0; i < list->Count(); ++i) {
    // A break marks the first item of a new column, so 45 entries fall into columns of 20, 20 and
    // 5, with breaks at 20 and 40.
    if (list->Items(i)->Break() == TMenuBreak::mbBreak) breaks.push_back(i);
    // The flag adds 0 or 1, so the sum also shows when more than one entry is marked.
    checked += list->Items(i)->Checked();
  }
  EXPECT_EQ(breaks, (std::vector<int>{20, 40}));
  EXPECT_EQ(checked, 1) << "the skin in use is marked";
  // choosing an entry switches the skin
  list->Items(0)->Click();
  EXPECT_EQ(M->SkinName(), list->Items(0)->Caption());
}
