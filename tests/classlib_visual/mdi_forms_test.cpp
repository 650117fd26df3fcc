// Multiple-document forms: a small fsMDIForm main form with a panel and a window menu, and
// fsMDIChild forms made inside its client.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/user/mdi.h"
#include "tests/classlib_visual/visual_fixture.h"

namespace {

class MdiFormTest : public VisualTest {
 protected:
  void SetUp() override {
    VisualTest::SetUp();
    Main = new TForm(Application);
    Application->SetMainForm(Main);
    Main->SetBounds(50, 50, 640, 480);
    Main->SetCaption("Главное");
    Main->SetFormStyle(TFormStyle::fsMDIForm);
    auto* menu = new TMainMenu(Main);
    auto* file = new TMenuItem(menu);
    file->SetCaption("&Файл");
    menu->Items()->Add(file);
    WindowItem = new TMenuItem(menu);
    WindowItem->SetCaption("&Окно");
    auto* tile = new TMenuItem(menu);
    tile->SetCaption("&Мозаика");
    WindowItem->Add(tile);
    menu->Items()->Add(WindowItem);
    Main->SetMenu(menu);
    Main->SetWindowMenu(WindowItem);
    Bar = new TPanel(Main);
    Bar->SetParent(Main);
    Bar->SetAlign(TAlign::alTop);
    Bar->SetHeight(30);
    Main->Show();
    Pump();
  }
  TForm* Child(const char* Caption) {
    auto* c = new TForm(Application);
    c->SetFormStyle(TFormStyle::fsMDIChild);
    c->SetCaption(Caption);
    c->SetBounds(10, 10, 300, 200);
    c->Show();
    Pump();
    return c;
  }
  TForm* Main = nullptr;
  TMenuItem* WindowItem = nullptr;
  TPanel* Bar = nullptr;
};

TEST_F(MdiFormTest, ChildrenLiveInTheClientBelowTheAlignedPanel) {
  ASSERT_TRUE(Main->ClientHandle());
  RECT client;
  GetWindowRect(Main->ClientHandle(), &client);
  MapWindowPoints(nullptr, Main->Handle(), reinterpret_cast<POINT*>(&client), 2);
  EXPECT_EQ(client.top, 30);  // under the panel
  EXPECT_EQ(client.right - client.left, Main->ClientWidth());
  EXPECT_EQ(client.bottom, Main->ClientHeight());
  TForm* a = Child("Первое");
  TForm* b = Child("Второе");
  EXPECT_EQ(GetParent(a->Handle()), Main->ClientHandle());
  EXPECT_EQ(Main->MDIChildCount(), 2);
  EXPECT_EQ(Main->ActiveMDIChild(), b);
  EXPECT_EQ(Main->MDIChildren(0), b);  // front first
  EXPECT_EQ(Main->MDIChildren(1), a);
  EXPECT_THROW(Main->MDIChildren(2), EListError);
  EXPECT_TRUE(b->Active());
  EXPECT_FALSE(a->Active());
  // the window menu lists the children
  HMENU wm = WindowItem->Handle();
  EXPECT_EQ(GetMenuItemCount(wm), 4);  // own item, separator, two children
  // Next and Previous walk the children; OnActivate follows the active child
  int activations = 0;
  a->OnActivate = [&](TObject*) { ++activations; };
  Main->Next();
  EXPECT_EQ(Main->ActiveMDIChild(), a);
  EXPECT_TRUE(a->Active());
  EXPECT_FALSE(b->Active());
  EXPECT_EQ(activations, 1);
  Main->Previous();
  EXPECT_EQ(Main->ActiveMDIChild(), b);
  // Tile in the form's tile mode: horizontal gives rows
  Main->TileMode = TTileMode::tbHorizontal;
  Main->Tile();
  EXPECT_EQ(a->Left(), b->Left());
  EXPECT_NE(a->Top(), b->Top());
  Main->TileMode = TTileMode::tbVertical;
  Main->Tile();
  EXPECT_EQ(a->Top(), b->Top());
  EXPECT_NE(a->Left(), b->Left());
  Main->Cascade();
  a->OnActivate = nullptr;
  EXPECT_EQ(std::min(a->Left(), b->Left()), 0);
  EXPECT_GT(std::max(a->Left(), b->Left()), 0);
  // a centred child is centred in the client, not on the screen
  auto* c = new TForm(Application);
  c->SetFormStyle(TFormStyle::fsMDIChild);
  c->SetPosition(TPosition::poScreenCenter);
  c->SetBounds(0, 0, 300, 200);
  c->Show();
  Pump();
  RECT area;
  GetClientRect(Main->ClientHandle(), &area);
  EXPECT_EQ(c->Left(), (area.right - 300) / 2);
  EXPECT_EQ(c->Top(), (area.bottom - 200) / 2);
}

TEST_F(MdiFormTest, MaximisingAndClosingChildren) {
  TForm* a = Child("Первое");
  TForm* b = Child("Второе");
  b->SetWindowState(TWindowState::wsMaximized);
  Pump();
  EXPECT_EQ(b->WindowState(), TWindowState::wsMaximized);
  RECT area;
  GetClientRect(Main->ClientHandle(), &area);
  EXPECT_EQ(b->ClientWidth(), area.right);
  EXPECT_EQ(b->ClientHeight(), area.bottom);
  EXPECT_EQ(area.bottom, Main->ClientHeight() - 30 - 2 * GetSystemMetrics(SM_CXEDGE));
  int items = GetMenuItemCount(Main->Menu()->Handle());
  EXPECT_EQ(GetMenuItemID(Main->Menu()->Handle(), items - 1), UINT(SC_CLOSE));
  // a menu command of the form still reaches its item; the child buttons reach the child
  SendMessageA(Main->Handle(), WM_COMMAND, SC_RESTORE, 0);
  Pump();
  EXPECT_EQ(b->WindowState(), TWindowState::wsNormal);
  // closing a child minimises it by default; a handler that frees it makes the next one active
  a->Close();
  Pump();
  EXPECT_EQ(a->WindowState(), TWindowState::wsMinimized);
  b->OnClose = [](TObject*, TCloseAction& Action) { Action = TCloseAction::caFree; };
  b->Close();
  Pump();
  EXPECT_EQ(Main->MDIChildCount(), 1);
  EXPECT_EQ(Main->ActiveMDIChild(), a);
  // a child cannot be modal: the loop would disable the frame it lives in
  auto* hidden = new TForm(Application);
  hidden->SetFormStyle(TFormStyle::fsMDIChild);
  EXPECT_THROW(hidden->ShowModal(), EInvalidOperation);
  EXPECT_EQ(Main->MDIChildCount(), 1);
  delete hidden;
}

TEST_F(MdiFormTest, AChildWithoutAnMdiMainFormIsRefused) {
  Main->SetFormStyle(TFormStyle::fsNormal);
  EXPECT_FALSE(Main->ClientHandle());
  auto* c = new TForm(Application);
  c->SetFormStyle(TFormStyle::fsMDIChild);
  EXPECT_THROW(c->Show(), EInvalidOperation);
  delete c;
  // and the main form becomes an MDI form again with a client of its own
  Main->SetFormStyle(TFormStyle::fsMDIForm);
  Main->HandleNeeded();
  EXPECT_TRUE(Main->ClientHandle());
  TForm* a = Child("Снова");
  EXPECT_EQ(Main->ActiveMDIChild(), a);
}

// The menu line as the window system has it: the captions of the items that carry text.
std::vector<std::string> MdiLineTexts(HMENU Bar) {
  std::vector<std::string> out;
  for (int i = 0; i < GetMenuItemCount(Bar); ++i) {
    char t[128] = {0};
    if (GetMenuStringA(Bar, UINT(i), t, sizeof t, MF_BYPOSITION) > 0) out.push_back(t);
  }
  return out;
}

TEST_F(MdiFormTest, TheActiveChildsMenuMergesIntoTheMainMenuLineByGroupIndex) {
  Main->Menu()->Items()->Items(0)->SetGroupIndex(0);  // "&Файл"
  WindowItem->SetGroupIndex(9);                        // "&Окно"
  struct TItemSpec {
    const char* Caption;
    uint8_t Group;
  };
  auto childWithMenu = [&](const char* Caption, std::vector<TItemSpec> Items) {
    auto* c = new TForm(Application);
    c->SetFormStyle(TFormStyle::fsMDIChild);
    c->SetCaption(Caption);
    auto* menu = new TMainMenu(c);
    for (const TItemSpec& i : Items) {
      auto* item = new TMenuItem(c);
      item->SetCaption(i.Caption);
      item->SetGroupIndex(i.Group);
      auto* sub = new TMenuItem(c);
      sub->SetCaption(std::string(i.Caption) + " подпункт");
      item->Add(sub);
      menu->Items()->Add(item);
    }
    c->SetMenu(menu);
    c->SetBounds(10, 10, 300, 200);
    c->Show();
    Pump();
    return c;
  };
  struct {
    const char* What;
    std::vector<TItemSpec> Items;
    std::vector<std::string> Line;
  } cases[] = {
      {"a group between", {{"&Правка", 1}}, {"&Файл", "&Правка", "&Окно"}},
      {"the same group replaces", {{"&Документ", 0}, {"&Вид", 5}}, {"&Документ", "&Вид", "&Окно"}},
      {"a group after all", {{"&Справка", 10}}, {"&Файл", "&Окно", "&Справка"}},
      {"several in one group", {{"&В", 3}, {"&А", 9}, {"&Б", 9}}, {"&Файл", "&В", "&А", "&Б"}},
  };
  HMENU bar = Main->Menu()->Handle();
  for (auto& c : cases) {
    TForm* child = childWithMenu("Документ", c.Items);
    EXPECT_EQ(MdiLineTexts(bar), c.Line) << c.What;
    child->OnClose = [](TObject*, TCloseAction& Action) { Action = TCloseAction::caFree; };
    child->Close();
    Pump();
    EXPECT_EQ(MdiLineTexts(bar), (std::vector<std::string>{"&Файл", "&Окно"})) << c.What;
  }
  // activation moves the merge: a child without a menu shows the main form's own line
  TForm* withMenu = childWithMenu("С меню", {{"&Правка", 1}});
  TForm* plain = Child("Без меню");
  EXPECT_EQ(MdiLineTexts(bar), (std::vector<std::string>{"&Файл", "&Окно"}));
  withMenu->BringToFront();
  Pump();
  ASSERT_EQ(MdiLineTexts(bar), (std::vector<std::string>{"&Файл", "&Правка", "&Окно"}));
  // the merged items are chosen through the main form's window; their popups open from there
  TMenuItem* edit = withMenu->Menu()->Items()->Items(0);
  int clicks = 0;
  edit->Items(0)->OnClick = [&](TObject*) { ++clicks; };
  SendMessageA(Main->Handle(), WM_COMMAND, edit->Items(0)->Command(), 0);
  EXPECT_EQ(clicks, 1);
  edit->Items(0)->SetShortCut(ShortCut('E', false, true, false));
  EXPECT_TRUE(Main->IsShortCut('E', TShiftState{ssCtrl}));
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(GetSubMenu(bar, 1), edit->Handle());
  // changing a merged item shows in the line; the window list and the child's buttons stay
  edit->SetCaption("&Изменить");
  withMenu->SetWindowState(TWindowState::wsMaximized);
  Pump();
  EXPECT_EQ(MdiLineTexts(bar), (std::vector<std::string>{"&Файл", "&Изменить", "&Окно"}));
  EXPECT_EQ(GetMenuItemID(bar, GetMenuItemCount(bar) - 1), UINT(SC_CLOSE));
  EXPECT_EQ(GetMenuItemCount(WindowItem->Handle()), 4);  // own item, separator, two children
  edit->SetVisible(false);
  EXPECT_EQ(MdiLineTexts(bar), (std::vector<std::string>{"&Файл", "&Окно"}));
  edit->SetVisible(true);
  // the child's menu freed while merged leaves the main form's line whole
  delete withMenu->Menu();
  EXPECT_EQ(MdiLineTexts(bar), (std::vector<std::string>{"&Файл", "&Окно"}));
  EXPECT_EQ(withMenu->Menu(), nullptr);
  EXPECT_EQ(GetMenuItemID(bar, GetMenuItemCount(bar) - 1), UINT(SC_CLOSE));
  plain->BringToFront();
  Pump();
  EXPECT_TRUE(IsMenu(WindowItem->Handle()));
  // another main menu takes the maximised child's buttons and the active child's items along
  auto* childMenu = new TMainMenu(plain);
  auto* view = new TMenuItem(plain);
  view->SetCaption("&Вид");
  view->SetGroupIndex(2);
  childMenu->Items()->Add(view);
  plain->SetMenu(childMenu);
  plain->SetWindowState(TWindowState::wsMaximized);
  Pump();
  auto* other = new TMainMenu(Main);
  auto* help = new TMenuItem(Main);
  help->SetCaption("&Справка");
  help->SetGroupIndex(0);
  other->Items()->Add(help);
  Main->SetMenu(other);
  Pump();
  HMENU otherBar = other->Handle();
  EXPECT_EQ(GetMenu(Main->Handle()), otherBar);
  EXPECT_EQ(MdiLineTexts(otherBar), (std::vector<std::string>{"&Справка", "&Вид"}));
  EXPECT_EQ(GetMenuItemID(otherBar, GetMenuItemCount(otherBar) - 1), UINT(SC_CLOSE));
  EXPECT_EQ(MdiLineTexts(bar), (std::vector<std::string>{"&Файл", "&Окно"}));
  EXPECT_NE(GetMenuItemID(bar, GetMenuItemCount(bar) - 1), UINT(SC_CLOSE));
}

}  // namespace
