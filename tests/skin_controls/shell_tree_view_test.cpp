// The shell folder model and the shell tree on a small folder tree made for each test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "classlib/streaming.h"
#include "classlib/sysutils.h"
#include "control_fixture.h"
#include "platform/controls/controls.h"
#include "skin/controls/dialogs_suite.h"
#include "skin/controls/shell_icons.h"
#include "skin/controls/shell_list_view.h"
#include "skin/controls/shell_tree_view.h"
#include "skin/core/bound_label.h"
#include "skin/core/skin_manager.h"
#include "tests/test_watchdog.h"

using namespace skin;
namespace fs = std::filesystem;

namespace {

// A folder tree: a/a1/a11, b, .hidden, and a file (files never show in a folder tree).
class ShellTreeTest : public ctltest::SkinControlTest {
protected:
  // The base fixture is set up first, then the class registration and the folder tree, so that a
  // test body finds everything ready to create controls on.
  void SetUp() override {
    SkinControlTest::SetUp();
    RegisterSkinShellForTests();
    // The tests compare Dir as plain text with the paths the tree gives back, so it must be
    // spelled the way CanonicalFolderPath spells it. The process id gives each running test
    // process a folder of its own.
    Dir = fs::path(CanonicalFolderPath((fs::temp_directory_path() / ("orvalin-shell-" + std::to_string(getpid()))).string()));
    // Leftovers under the same name would add nodes that the exact lists in the tests don't
    // expect.
    fs::remove_all(Dir);
    fs::create_directories(Dir / "a" / "a1" / "a11");
    fs::create_directories(Dir / "b");
    fs::create_directories(Dir / ".hidden");
    std::ofstream(Dir / "журнал.log") << "x";
    // The hook belongs to the shared SkinServices() object and outlives the test, so the old one
    // is kept for TearDown. The replacement captures this and must not stay installed after the
    // fixture is gone.
    SavedErrorBox = SkinServices().ShowErrorBox;
    SkinServices().ShowErrorBox = [this](const std::string& T) { Errors.push_back(T); };
  }
  // The error hook goes back before the base teardown, so nothing that runs there can reach Errors
  // through it. The folder is deleted last, when the base class has finished with the controls.
  void TearDown() override {
    SkinServices().ShowErrorBox = SavedErrorBox;
    SkinControlTest::TearDown();
    fs::remove_all(Dir);
  }
  static void RegisterSkinShellForTests() { RegisterShellListView(); }
  // Types and root are set before the form shows, so the first fill already follows both. The tree
  // comes back filled, with the messages of showing it handled.
  TkShellTreeView* NewTree(TkcShellObjectTypes Types = {TkcShellObjectType::otFolders}) {
    TForm* f = NewForm();
    auto* t = Add<TkShellTreeView>(f, 8, 8, 300, 250);
    t->SetObjectTypes(Types);
    t->SetRoot(Dir.string());
    f->Show();
    Pump();
    return t;
  }
  // A right click on Node's label with the keys that answer a menu queued after it.
  void RightClickNode(TkShellTreeView* T, TTreeNode* Node, std::initializer_list<UINT> MenuKeys) {
    // DisplayRect(true) covers the label alone, without indent or icon. The click lands 3 pixels
    // inside its left edge at half height, which works for a one-letter name too.
    const TRect r = Node->DisplayRect(true);
    const POINT p = At(T, r.Left + 3, (r.Top + r.Bottom) / 2);
    InjectMouseMove(p);
    InjectMouseButton(p, TInputButton::Right, true);
    InjectMouseButton(p, TInputButton::Right, false);
    // The keys have to be in the queue before Pump: a popup menu runs its own message loop, and a
    // key injected after Pump would come too late to answer it.
    for (UINT k : MenuKeys) {
      InjectKey(k, true);
      InjectKey(k, false);
    }
    // Pump returns once the menu has closed. Keys that fail to close it would hang the test here,
    // hence the watched call.
    orvalin_test::Watched([] { Pump(); });
  }
  // Collects one level only: it walks the siblings from First and doesn't go down into children. A
  // null First, as for a node without children, gives an empty list.
  static std::vector<std::string> Texts(TTreeNode* First) {
    std::vector<std::string> out;
    for (TTreeNode* n = First; n; n = n->GetNextSibling()) out.push_back(n->Text());
    return out;
  }
  fs::path Dir;
  std::vector<std::string> Errors;
  std::function<void(const std::string&)> SavedErrorBox;
};

TEST_F(ShellTreeTest, RootTextsResolveOrFallBackToTheOldRoot) {
  // Names are matched without regard to case, and an unknown name gives -1.
  EXPECT_EQ(RootFolderOrdinal("RFMYCOMPUTER"), 1);
  EXPECT_EQ(RootFolderOrdinal("rfPersonal"), 14);
  EXPECT_EQ(RootFolderOrdinal("rfNope"), -1);
  // Old is the root in force before, and Text is what is asked for. WantText is the text left in
  // the caller's string: "c" turns into "C:\" and stands for "/", while a trailing slash stays in
  // the text but is dropped from the path. The last case can't be resolved, so the folder and the
  // text both fall back to Old and one error is reported.
  struct Case {
    std::string Old, Text, WantText, WantPath;
    bool Virtual, Error;
  } cases[] = {
      {"", "rfDesktop", "rfDesktop", "", true, false},
      {"", "rfMyComputer", "rfMyComputer", "/", false, false},
      {"", "c", "C:\\", "/", false, false},  // a Windows drive text from an old settings file
      {"", Dir.string() + "/a/", Dir.string() + "/a/", Dir.string() + "/a", false, false},
      {"rfMyComputer", Dir.string() + "/нет", "rfMyComputer", "/", false, true},
  };
  for (const Case& c : cases) {
    Errors.clear();
    // MakeRootShellFolder rewrites the string it is given, so each case passes a copy.
    std::string text = c.Text;
    auto f = MakeRootShellFolder(c.Old, text);
    ASSERT_TRUE(f) << c.Text;
    EXPECT_EQ(text, c.WantText);
    EXPECT_EQ(f->IsVirtual(), c.Virtual) << c.Text;
    EXPECT_EQ(f->FullPath(), c.WantPath) << c.Text;
    EXPECT_EQ(Errors.size(), c.Error ? 1u : 0u) << c.Text;
  }
  // Errors is cleared at the start of each pass, so it still holds the message of the last case.
  // That case has to stay the failing one for this line to work.
  EXPECT_EQ(Errors.at(0), "Error Setting Path : " + Dir.string() + "/нет");
  std::string bad = "/нет/такой";
  // With an empty old root there is nothing to fall back to, so the same message arrives as an
  // exception instead of going through the error hook.
  try {
    MakeRootShellFolder("", bad);
    ADD_FAILURE() << "no root at all must raise";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "Error Setting Path : /нет/такой");
  }
}

TEST_F(ShellTreeTest, ItemNamesFollowTheExtensionRule) {
  // Both names contain a dot, one as a file and one as a folder, so that the hide rule can be seen
  // cutting ".txt" but not ".2024".
  std::ofstream(Dir / "report.txt") << "x";
  fs::create_directories(Dir / "полёты.2024");
  // The root "/" has no last path part to show, so it gets a display name of its own, as the
  // desktop does below.
  struct Case {
    std::string Path;
    TkcShowExtension Rule;
    std::string Name;
  } cases[] = {
      {(Dir / "report.txt").string(), TkcShowExtension::seHide, "report"},
      {(Dir / "report.txt").string(), TkcShowExtension::seShow, "report.txt"},
      {(Dir / "report.txt").string(), TkcShowExtension::seSystem, "report.txt"},
      {(Dir / "полёты.2024").string(), TkcShowExtension::seHide, "полёты.2024"},  // folders keep their whole name
      {"/", TkcShowExtension::seSystem, "Компьютер"},
  };
  for (const Case& c : cases) EXPECT_EQ(TkcShellFolder(nullptr, c.Path).ItemName(c.Rule), c.Name) << c.Path;
  EXPECT_EQ(TkcShellFolder(nullptr, TkcRootFolder::rfDesktop).ItemName(TkcShowExtension::seSystem), "Рабочий стол");
  // files show only when asked for, after the folders
  TkcShellFolder dir(nullptr, Dir.string());
  // Within the folders and within the files the names come sorted. ".hidden" is missing because
  // otHidden is not among the types asked for.
  std::vector<std::string> names;
  for (auto& f : dir.Children({TkcShellObjectType::otFolders, TkcShellObjectType::otNonFolders}))
    names.push_back(f->ItemName(TkcShowExtension::seShow));
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "полёты.2024", "report.txt", "журнал.log"}));
}

TEST_F(ShellTreeTest, TreeFillsOnDemandWithFoldersOnlyAndGoesToAPath) {
  TkShellTreeView* t = NewTree();
  EXPECT_EQ(Texts(t->Items()->GetFirstNode()), (std::vector<std::string>{"a", "b"}));
  TTreeNode* a = t->Items()->GetFirstNode();
  // The node can tell that it has something to open before any child node exists: "a" holds a1,
  // while "b" is empty. Count() stays 0 until the node is opened.
  EXPECT_TRUE(a->HasChildren());
  EXPECT_FALSE(a->GetNextSibling()->HasChildren());
  EXPECT_EQ(a->Count(), 0) << "children are read when the node opens";
  // The argument false opens this one level, so a1 is read but a11 is not yet.
  a->Expand(false);
  EXPECT_EQ(Texts(a->GetFirstChild()), std::vector<std::string>{"a1"});

  // At this point a1 has never been opened, so GoToPath must read the missing levels on its way
  // down.
  t->GoToPath((Dir / "a" / "a1" / "a11").string());
  EXPECT_EQ(t->SelectedFolderPath(), (Dir / "a" / "a1" / "a11").string());
  // The root folder has no node of its own: "a" is at level 0, a1 at level 1 and a11 at level 2.
  EXPECT_EQ(t->Selected()->Level(), 2);
  // a folder that is gone: the nearest ancestor in the tree is selected
  t->GoToPath((Dir / "b" / "нет").string());
  EXPECT_EQ(t->SelectedFolderPath(), (Dir / "b").string());
  // The index counts the tree's nodes from 0, and one past the end gives a null pointer instead of
  // raising.
  EXPECT_EQ(t->ShellFolderAt(0)->FullPath(), (Dir / "a").string());
  EXPECT_EQ(t->ShellFolderAt(999), nullptr);

  // hidden folders when asked for; a folder made later shows after a refresh, the selection kept
  t->SetObjectTypes({TkcShellObjectType::otFolders, TkcShellObjectType::otHidden});
  EXPECT_EQ(Texts(t->Items()->GetFirstNode()), (std::vector<std::string>{".hidden", "a", "b"}));
  t->GoToPath((Dir / "a" / "a1").string());
  fs::create_directories(Dir / "a" / "a0");
  // The refreshed node itself survives RefreshNode and is used again below, while its children are
  // read anew. The selected a1 is found again by its path.
  TTreeNode* na = t->Selected()->Parent();
  t->RefreshNode(na);
  EXPECT_EQ(Texts(na->GetFirstChild()), (std::vector<std::string>{"a0", "a1"}));
  EXPECT_EQ(t->SelectedFolderPath(), (Dir / "a" / "a1").string());
}

// OnAddFolder sees each folder as its node is added and may leave it out; a node whose only
// child was left out has nothing to open.
TEST_F(ShellTreeTest, AddFolderLeavesOutTheFoldersItRefuses) {
  // The tree is built by hand here because OnAddFolder must be in place before SetRoot; NewTree
  // would read the first level without it.
  TForm* f = NewForm();
  auto* t = Add<TkShellTreeView>(f, 8, 8, 300, 250);
  std::vector<std::string> Seen;
  // The answer goes back through CanAdd. The handler writes it on each call, so the result doesn't
  // depend on its starting value.
  t->OnAddFolder = [&](TObject* Sender, TkcShellFolder* Folder, bool& CanAdd) {
    EXPECT_EQ(Sender, t);
    Seen.push_back(Folder->FullPath());
    const std::string Name = fs::path(Folder->FullPath()).filename().string();
    CanAdd = Name != "b" && Name != "a1";
  };
  t->SetRoot(Dir.string());
  f->Show();
  Pump();
  EXPECT_EQ(Texts(t->Items()->GetFirstNode()), std::vector<std::string>{"a"});
  TTreeNode* a = t->Items()->GetFirstNode();
  a->Expand(false);
  // "a" looked as if it could be opened until its only child was refused. Opening it leaves no
  // child nodes and takes the mark away.
  EXPECT_EQ(a->Count(), 0);
  EXPECT_FALSE(a->HasChildren());
  // The refused folders are listed too, since the handler is asked before the node is kept. a1
  // comes last and once: it is asked about when "a" opens, not when "a" itself is added.
  EXPECT_EQ(Seen, (std::vector<std::string>{(Dir / "a").string(), (Dir / "b").string(), (Dir / "a" / "a1").string()}));
}

TEST_F(ShellTreeTest, NodesShowTheShellIconsUnlessTheTreeHasNone) {
  TkShellTreeView* t = NewTree({TkcShellObjectType::otFolders, TkcShellObjectType::otNonFolders});
  EXPECT_EQ(t->Images(), ShellImages(false));
  std::vector<std::pair<int, int>> icons;
  // The nodes are a, b and the log file, in that order. A folder changes to the open icon when
  // selected, while a file has the same icon for both states.
  for (TTreeNode* n = t->Items()->GetFirstNode(); n; n = n->GetNextSibling())
    icons.emplace_back(n->ImageIndex(), n->SelectedIndex());
  const int folder = int(TkcShellIcon::siFolder), open = int(TkcShellIcon::siFolderOpen), file = int(TkcShellIcon::siFile);
  EXPECT_EQ(icons, (std::vector<std::pair<int, int>>{{folder, open}, {folder, open}, {file, file}}));
  // the shared icons are never written to a layout
  const std::string text = WriteComponentText(t->Owner());
  // The leading space matters: without it the search would also hit a property whose name merely
  // ends in Images, such as UseShellImages.
  EXPECT_EQ(text.find(" Images = "), std::string::npos) << text;
  t->SetUseShellImages(false);
  EXPECT_EQ(t->Images(), nullptr);
}

TEST_F(ShellTreeTest, RenamingANodeRenamesTheFolderOrKeepsBothWithAMessage) {
  TkShellTreeView* t = NewTree();
  t->GoToPath((Dir / "a").string());
  TTreeNode* a = t->Selected();
  a->Expand(false);
  struct Case {
    // "b" is refused because that folder exists already, "x/y" because a name can't hold a path
    // separator. The third name is free and goes through.
    std::string Typed;
    bool Renamed;
  } cases[] = {{"b", false}, {"x/y", false}, {"новая", true}};
  for (const Case& c : cases) {
    Errors.clear();
    const std::string before = a->Text();
    ASSERT_TRUE(a->EditText());
    // The edit window exists while the label is being edited, so it is fetched after EditText and
    // not kept from one case to the next.
    HWND edit = HWND(SendMessageA(t->Handle(), TVM_GETEDITCONTROL, 0, 0));
    ASSERT_TRUE(edit);
    SetWindowTextA(edit, c.Typed.c_str());
    // The argument false accepts the text in the edit window; true would cancel it.
    a->EndEdit(false);
    Pump();
    if (c.Renamed) {
      EXPECT_TRUE(Errors.empty());
      EXPECT_EQ(a->Text(), c.Typed);
      EXPECT_TRUE(fs::is_directory(Dir / c.Typed / "a1"));
      EXPECT_FALSE(fs::exists(Dir / before));
      // the children follow the new path
      t->GoToPath((Dir / c.Typed / "a1").string());
      // a1 was read under the old name. Reaching it by the new path shows that the rename was
      // carried down to the child nodes.
      EXPECT_EQ(t->SelectedFolderPath(), (Dir / c.Typed / "a1").string());
    } else {
      EXPECT_EQ(Errors, std::vector<std::string>{"Rename to " + c.Typed + " failed"});
      EXPECT_EQ(a->Text(), before) << "the node keeps its name";
      EXPECT_TRUE(fs::is_directory(Dir / before / "a1"));
    }
  }
}

TEST_F(ShellTreeTest, ShellTreeReadsAndWritesItsPropertiesInLayouts) {
  TForm* f = NewForm();
  int asked = 0;
  TLayoutBindings b;
  // The layout refers to the handler by name, so the binding has to exist before the text is read.
  b.Handler("TreeAddFolder", TkcAddFolderEvent([&](TObject*, TkcShellFolder*, bool&) { ++asked; }));
  ReadComponentText(
      f,
      "Form1 : TForm {\n"
      "  Tree1 : TkShellTreeView {\n"
      "    Root = \"" +
          Dir.string() +
          "\"  ObjectTypes = [otFolders, otHidden]  ShowExt = seHide\n"
          "    AutoRefresh = True  ShowRoot = False  BoundLabel.Active = True  BoundLabel.Caption = \"Папка\"\n"
          "    AutoContextMenus = False\n"
          "    OnAddFolder = @TreeAddFolder\n"
          "  }\n"
          "  Tree2 : TkShellTreeView { }\n"
          "}\n",
      b);
  auto* t = dynamic_cast<TkShellTreeView*>(f->FindComponent("Tree1"));
  auto* t2 = dynamic_cast<TkShellTreeView*>(f->FindComponent("Tree2"));
  ASSERT_TRUE(t && t2);
  EXPECT_EQ(t->Root(), Dir.string());
  EXPECT_EQ(t->ShowExt, TkcShowExtension::seHide);
  EXPECT_TRUE(t->AutoRefresh());
  EXPECT_EQ(t->BoundLabel()->Caption(), "Папка");
  EXPECT_FALSE(t->AutoContextMenus);
  EXPECT_TRUE(t2->AutoContextMenus && t2->RightClickSelect);
  EXPECT_EQ(t2->Root(), "rfDesktop");
  // The text is taken before the form shows, so it holds what the layout set and nothing that
  // showing the form might add.
  const std::string text = WriteComponentText(f);
  f->Show();
  Pump();
  EXPECT_EQ(asked, 3) << "the handler named in the layout is asked for .hidden, a and b";
  for (const std::string& want :
       {"Root = \"" + Dir.string() + "\"", std::string("otHidden"), std::string("ShowExt = seHide"),
        std::string("OnAddFolder = @TreeAddFolder"), std::string("AutoContextMenus = False")})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
  // Tree2 is the last component, so the rest of the text belongs to it. It was left at its
  // defaults, and neither its root nor its right-click setting may be written. The search for
  // "Root" would find ShowRoot as well.
  const std::string second = text.substr(text.find("Tree2"));
  EXPECT_EQ(second.find("Root"), std::string::npos) << second;
  EXPECT_EQ(second.find("RightClickSelect"), std::string::npos) << second;
}

// A right click selects the node under the mouse and shows its commands (open, rename); the
// second renames the folder in place. A popup menu of the tree's own that pops up by itself, or
// AutoContextMenus off, leaves the click to the usual context popup.
TEST_F(ShellTreeTest, ARightClickSelectsTheNodeAndShowsItsShellMenu) {
  TkShellTreeView* t = NewTree();
  EXPECT_TRUE(t->RightClickSelect);
  TTreeNode* a = t->Items()->GetFirstNode();
  // "a" is selected first, so that the selection moving to b can come only from the right click.
  t->SetSelected(a);
  TTreeNode* b = a->GetNextSibling();
  RightClickNode(t, b, {VK_ESCAPE});
  EXPECT_EQ(t->Selected(), b);
  EXPECT_FALSE(t->IsEditing()) << "a cancelled menu does nothing";
  // The first Down marks "open", the second "rename", and Return runs it. The folder is renamed
  // once the edit is accepted below.
  RightClickNode(t, b, {VK_DOWN, VK_DOWN, VK_RETURN});
  ASSERT_TRUE(t->IsEditing());
  HWND edit = HWND(SendMessageA(t->Handle(), TVM_GETEDITCONTROL, 0, 0));
  ASSERT_TRUE(edit);
  SetWindowTextA(edit, "в");
  b->EndEdit(false);
  Pump();
  EXPECT_TRUE(fs::is_directory(Dir / "в"));
  EXPECT_EQ(b->Text(), "в");

  auto* own = new TPopupMenu(t->Owner());
  int ownPopups = 0;
  own->OnPopup = [&](TObject*) { ++ownPopups; };
  int contextPopups = 0;
  t->OnContextPopup = [&](TObject*, TPoint, bool&) { ++contextPopups; };
  // Case by case: the tree's own menu pops up by itself and wins; with its AutoPopup off the shell
  // menu shows instead; with AutoContextMenus off and no menu attached nothing pops up, but
  // OnContextPopup is still called.
  struct Case {
    bool AutoMenus;
    TPopupMenu* Menu;
    bool AutoPopup;
    bool ShellMenu;
    int OwnPopups;
  } cases[] = {{true, own, true, false, 1}, {true, own, false, true, 0}, {false, nullptr, true, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.AutoMenus << " " << (c.Menu != nullptr) << " " << c.AutoPopup);
    ownPopups = contextPopups = 0;
    t->AutoContextMenus = c.AutoMenus;
    t->SetPopupMenu(c.Menu);
    own->AutoPopup = c.AutoPopup;
    // the shell menu's second command is "rename"; the tree's own menu is closed by Escape
    RightClickNode(t, a,
                   c.ShellMenu ? std::initializer_list<UINT>{VK_DOWN, VK_DOWN, VK_RETURN}
                               : std::initializer_list<UINT>{VK_ESCAPE});
    EXPECT_EQ(t->Selected(), a);
    EXPECT_EQ(t->IsEditing(), c.ShellMenu);
    // Cancels the edit, so the folder keeps its name for the next case.
    if (t->IsEditing()) a->EndEdit(true);
    EXPECT_EQ(ownPopups, c.OwnPopups);
    EXPECT_EQ(contextPopups, c.ShellMenu ? 0 : 1);
  }
}

// A linked list view takes the tree's root and shows the folder selected in the tree, and the tree
// follows the folder the list opens. The verbs keep the tree right: "open" runs in the folder
// that holds the item and the current folder comes back after it, also when it failed; "delete"
// takes away a node whose folder is gone, "paste" reads the node again.
TEST_F(ShellTreeTest, ALinkedListViewFollowsTheTreeAndTheVerbsKeepTheTreeRight) {
  TkShellTreeView* t = NewTree();
  // The list goes on the tree's form, to the right of it: the tree ends at 308 and the list starts
  // at 320.
  auto* l = Add<TkcCustomShellListView>(static_cast<TForm*>(t->Owner()), 320, 8, 200, 250);
  Pump();
  // Linking from the tree's side sets the list's pointer back as well, so the two agree on the
  // link and on the root.
  t->SetShellListView(l);
  EXPECT_EQ(l->ShellTreeView(), t);
  EXPECT_EQ(l->Root(), t->Root());
  t->GoToPath((Dir / "a").string());
  EXPECT_EQ(l->RootFolder()->FullPath(), (Dir / "a").string());
  ASSERT_EQ(l->FolderCount(), 1);
  // Row 0 is a1, the one folder in "a". Opening it in the list moves the tree's selection, which
  // in turn must leave the list on that same folder.
  EXPECT_TRUE(l->OpenRow(0));
  EXPECT_EQ(t->SelectedFolderPath(), (Dir / "a" / "a1").string());
  EXPECT_EQ(l->RootFolder()->FullPath(), (Dir / "a" / "a1").string());

  // The current folder belongs to the whole process, so it has to be back in place before other
  // tests run.
  const fs::path cwd = fs::current_path();
  t->GoToPath((Dir / "b").string());
  for (bool opened : {true, false}) {
    bool handled = false;
    // The selected folder is b, so the verb runs in Dir, which holds it. handled stays false: the
    // call prepares the verb and leaves running it to the caller.
    t->BeforeShellVerb("open", handled);
    EXPECT_FALSE(handled);
    EXPECT_EQ(fs::current_path(), Dir);
    t->AfterShellVerb("open", opened);
    EXPECT_EQ(fs::current_path(), cwd);
  }
  // The folder is removed behind the tree's back. The node disappears when the verb is reported as
  // done and the tree finds its folder gone.
  fs::remove(Dir / "b");
  t->AfterShellVerb("delete", true);
  EXPECT_EQ(Texts(t->Items()->GetFirstNode()), std::vector<std::string>{"a"});
  t->GoToPath((Dir / "a").string());
  fs::create_directories(Dir / "a" / "a0");
  t->AfterShellVerb("paste", false);
  EXPECT_EQ(Texts(t->Selected()->GetFirstChild()), std::vector<std::string>{"a1"}) << "a failed paste reads nothing";
  t->AfterShellVerb("paste", true);
  EXPECT_EQ(Texts(t->Selected()->GetFirstChild()), (std::vector<std::string>{"a0", "a1"}));

  t->SetShellListView(nullptr);
  EXPECT_EQ(l->ShellTreeView(), nullptr);
  // The link is made again so that the list is freed while the tree still points to it.
  t->SetShellListView(l);
  delete l;
  EXPECT_EQ(t->ShellListView(), nullptr) << "a freed list view is forgotten";
}

}  // namespace
