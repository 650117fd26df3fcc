// The folder picker driven on the headless screen: the form is answered from a thread timer while
// its modal loop runs.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "classlib/streaming.h"
#include "control_fixture.h"
#include "dialog_steps.h"
#include "platform/controls/controls.h"
#include "skin/controls/button.h"
#include "skin/controls/shell_icons.h"
#include "skin/controls/path_dialog.h"
#include "skin/controls/scroll_box.h"
#include "skin/controls/shell_tree_view.h"
#include "skin/controls/speed_button.h"
#include "skin/core/skin_manager.h"

using namespace skin;
namespace fs = std::filesystem;

namespace {

// Runs the folder dialog against real folders in a temporary directory. Execute does not return
// until the form closes, so a test first sets the fields of Dialog, then creates a DialogSteps
// with the actions to perform on the open form, and only then calls Execute. The steps press the
// form's buttons and copy what they see into local variables, because the form is gone once
// Execute returns. The checks after it compare those copies, Dialog->Path, the current folder and
// the disk. The fixture saves and restores the two things shared by the whole process, the current
// folder and the error box hook.
class PathDialogTest : public ctltest::SkinControlTest {
protected:
  void SetUp() override {
    SkinControlTest::SetUp();
    RegisterPathDialog();
    // The process id keeps test runs going on at the same time out of each other's folders. The
    // path is made canonical here so that it can be compared as text with the paths the dialog
    // gives back.
    Dir = fs::path(CanonicalFolderPath((fs::temp_directory_path() / ("orvalin-path-" + std::to_string(getpid()))).string()));
    // Clears what an earlier run with the same process id may have left behind.
    fs::remove_all(Dir);
    // Names 1 and 2 are taken on purpose, so the next folder the dialog creates has to be New
    // folder3.
    fs::create_directories(Dir / "логи" / "New folder1");
    fs::create_directories(Dir / "логи" / "New folder2");
    SavedCwd = fs::current_path();
    SavedErrorBox = SkinServices().ShowErrorBox;
    // Error messages are collected in Errors instead of being shown, so no message box waits for
    // an answer.
    SkinServices().ShowErrorBox = [this](const std::string& T) { Errors.push_back(T); };
    Owner = NewForm();
    Dialog = new TkPathDialog(Owner);
    Dialog->Root = "rfDesktop";
    Dialog->Caption = "Выберите каталог для сохранения";
  }
  void TearDown() override {
    // The hook installed by SetUp captures this fixture, so it must be gone before the fixture is
    // destroyed.
    SkinServices().ShowErrorBox = SavedErrorBox;
    // Leaves the temporary folder before it is deleted below; an accepted dialog may have made it
    // the current one.
    fs::current_path(SavedCwd);
    SkinControlTest::TearDown();
    fs::remove_all(Dir);
  }
  // Tells DialogSteps which window is the dialog. With no dialog open the form pointer is null and
  // the answer is false.
  static bool IsPathForm(HWND W) { return CurrentPathDialogForm() && CurrentPathDialogForm()->Handle() == W; }
  static TPathDialogForm* Form() { return CurrentPathDialogForm(); }
  // Goes through the open form without a null check, so it may be called only from within a step.
  static TkShellTreeView* Tree() { return Form()->kShellTreeView1; }

  fs::path Dir, SavedCwd;
  std::vector<std::string> Errors;
  std::function<void(const std::string&)> SavedErrorBox;
  TForm* Owner = nullptr;
  TkPathDialog* Dialog = nullptr;
};

TEST_F(PathDialogTest, OkReturnsTheFolderShownFirstAndCancelChangesNothing) {
  const std::string logs = (Dir / "логи").string();
  // The trailing slash is there to be removed: Path must come back without it.
  Dialog->Path = logs + "/";
  std::string selected, label;
  bool okEnabled = false;
  {
    ctltest::DialogSteps steps(IsPathForm, {[&](HWND) {
                                 selected = Tree()->SelectedFolderPath();
                                 okEnabled = Form()->kBitBtn1->Enabled();
                                 label = Form()->Caption();
                                 Form()->kBitBtn1->Click();
                               }});
    EXPECT_TRUE(Dialog->Execute());
    EXPECT_TRUE(steps.AllRan());
  }
  EXPECT_EQ(selected, logs);
  EXPECT_TRUE(okEnabled);
  EXPECT_EQ(label, "Выбрать директорию");
  EXPECT_EQ(Dialog->Path, logs) << "the path in its canonical form";
  EXPECT_EQ(fs::current_path(), fs::path(logs)) << "without NoChangeDir the current folder follows Path";
  EXPECT_EQ(CurrentPathDialogForm(), nullptr);

  // Names no folder, so if Cancel wrote anything back, even a tidied path, the last check would
  // notice.
  Dialog->Path = "не папка";
  {
    ctltest::DialogSteps steps(IsPathForm, {[&](HWND) {
                                 // Moves the selection first, so that Cancel has a different
                                 // folder to discard.
                                 Tree()->GoToPath((Dir / "логи" / "New folder1").string());
                                 Form()->kBitBtn2->Click();
                               }});
    EXPECT_FALSE(Dialog->Execute());
  }
  EXPECT_EQ(Dialog->Path, "не папка");
}

TEST_F(PathDialogTest, DotOrAMissingPathStartsAtTheFirstFolderAndLeavesTheCurrentFolder) {
  // A known starting point, and NoChangeDir stays off, so an unchanged current folder is due to
  // the cancel and not to that option.
  fs::current_path(Dir);
  for (const char* start : {".", "/нет/такой/папки"}) {
    Dialog->Path = start;
    std::string selected;
    ctltest::DialogSteps steps(IsPathForm, {[&](HWND) {
                                 // With nothing selected the text stays empty, and the check after
                                 // Execute fails instead of the step reading through a null
                                 // pointer.
                                 selected = Tree()->Selected() ? Tree()->Selected()->Text() : "";
                                 Form()->kBitBtn2->Click();
                               }});
    EXPECT_FALSE(Dialog->Execute());
    EXPECT_FALSE(selected.empty()) << start;
    EXPECT_EQ(fs::current_path(), Dir) << start;
    EXPECT_EQ(Dialog->Path, start);
  }
}

TEST_F(PathDialogTest, RootButtonsWidenTheFormAndReRootTheTree) {
  ApplySkin();
  Dialog->ShowRootBtns = true;
  Dialog->NoChangeDir = true;
  int width = 0, treeLeft = 0, okLeft = 0, createLeft = 0, buttons = 0, scrollWidth = 0;
  std::string rootAfter, firstAfter;
  std::vector<std::pair<int, std::string>> order;
  std::vector<std::pair<std::string, int>> icons;
  ctltest::DialogSteps steps(IsPathForm, {[&](HWND) {
                               TPathDialogForm* f = Form();
                               width = f->Width();
                               treeLeft = Tree()->Left();
                               okLeft = f->kBitBtn1->Left();
                               createLeft = f->kBitBtn3->Left();
                               scrollWidth = f->kScrollBox1->Width();
                               TkSpeedButton* computer = nullptr;
                               for (int i = 0; i < f->kScrollBox1->ControlCount(); ++i)
                                 if (auto* b = dynamic_cast<TkSpeedButton*>(f->kScrollBox1->Controls(i))) {
                                   ++buttons;
                                   order.emplace_back(b->Top(), b->Caption());
                                   // A button that does not use the shared large image list is
                                   // recorded as -1, which matches no wanted icon.
                                   icons.emplace_back(b->Caption(), b->Images() == ShellImages(true) ? b->ImageIndex() : -1);
                                   // The Tag of a root button holds its TkcRootFolder value, which
                                   // finds the button without relying on its caption.
                                   if (b->Tag == int(TkcRootFolder::rfMyComputer)) computer = b;
                                 }
                               // ASSERT_TRUE leaves only this step, not the test. The dialog would
                               // stay open then, and DialogSteps closes it.
                               ASSERT_TRUE(computer);
                               // The tree is first taken to a folder deep under the old root, so
                               // the change of root has something to replace.
                               Tree()->GoToPath((Dir / "логи").string());
                               Pump();
                               Shot(f, "path_dialog");
                               f->RootButtonClick(computer);
                               rootAfter = Tree()->Root();
                               firstAfter = Tree()->ShellFolderAt(0) ? Tree()->ShellFolderAt(0)->FullPath() : "";
                               f->kBitBtn2->Click();
                             }});
  EXPECT_FALSE(Dialog->Execute());
  const int frame = GetSystemMetrics(SM_CXFRAME);
  EXPECT_EQ(scrollWidth, 101);
  // The form grows by the scroll box of 101 and a gap of 4. The tree and the OK button move right
  // by the same 105, while the create button keeps its place at 12.
  EXPECT_EQ(width, 350 + 101 + 4 + frame);
  EXPECT_EQ(treeLeft, 8 + 105);
  EXPECT_EQ(okLeft, 173 + 105);
  EXPECT_EQ(createLeft, 12);
  EXPECT_EQ(buttons, 4);
  // Sorted by Top, the pairs follow the buttons from top to bottom, whatever order the scroll box
  // keeps its children in.
  std::sort(order.begin(), order.end());
  ASSERT_EQ(order.size(), 4u);
  EXPECT_EQ(order[0].second, "Рабочий стол");
  EXPECT_EQ(order[1].second, "Компьютер");
  // each button shows its place's large icon above the caption
  std::sort(icons.begin(), icons.end());
  ASSERT_EQ(icons.size(), 4u);
  // the documents folder, or the home folder where the user has none
  EXPECT_TRUE(icons[0].second == int(TkcShellIcon::siFolder) || icons[0].second == int(TkcShellIcon::siHome))
      << icons[0].second;
  // The documents icon depends on the user's folders and has been checked above, so it is replaced
  // by the placeholder that wantIcons holds.
  icons[0].second = -2;
  const std::vector<std::pair<std::string, int>> wantIcons = {
      {"Документы", -2},
      {"Компьютер", int(TkcShellIcon::siComputer)},
      {"Рабочий стол", int(TkcShellIcon::siDesktop)},
      {"Сеть", int(TkcShellIcon::siNetwork)}};
  EXPECT_EQ(icons, wantIcons);
  EXPECT_EQ(order[2].second, "Документы");
  EXPECT_EQ(order[3].second, "Сеть");
  EXPECT_EQ(rootAfter, "rfMyComputer");
  // The first folder listed under the computer must lie directly below the file system root.
  EXPECT_EQ(fs::path(firstAfter).parent_path(), fs::path("/")) << firstAfter;
}

TEST_F(PathDialogTest, CreateMakesTheNextNewFolderAndStartsRenamingIt) {
  Dialog->Path = (Dir / "логи").string();
  bool editing = false, stillOpen = false;
  std::string selected;
  ctltest::DialogSteps steps(IsPathForm, {[&](HWND) {
                                            Form()->kBitBtn3->Click();
                                            editing = Tree()->IsEditing();
                                            selected = Tree()->SelectedFolderPath();
                                            // The edit box belongs to the tree and exists only
                                            // during a rename, so it is asked for after the create
                                            // button has started one.
                                            HWND edit = HWND(SendMessageA(Tree()->Handle(), TVM_GETEDITCONTROL, 0, 0));
                                            SetWindowTextA(edit, "полёт 1");
                                            // OK while renaming ends the rename and keeps the dialog
                                            Form()->kBitBtn1->Click();
                                          },
                                          [&](HWND) {
                                            // This step can run only if the dialog survived the
                                            // first OK; the second OK then accepts the renamed
                                            // folder.
                                            stillOpen = true;
                                            Form()->kBitBtn1->Click();
                                          }});
  EXPECT_TRUE(Dialog->Execute());
  EXPECT_TRUE(steps.AllRan());
  EXPECT_TRUE(editing);
  // Read before the new name was typed, so it still shows the name the dialog chose.
  EXPECT_EQ(selected, (Dir / "логи" / "New folder3").string());
  EXPECT_TRUE(stillOpen);
  EXPECT_TRUE(fs::is_directory(Dir / "логи" / "полёт 1"));
  EXPECT_FALSE(fs::exists(Dir / "логи" / "New folder3"));
  EXPECT_EQ(Dialog->Path, (Dir / "логи" / "полёт 1").string());
}

TEST_F(PathDialogTest, CreateWhereNothingCanBeMadeShowsTheMessageAndChangesNothing) {
  Dialog->Path = "/proc";  // no folder can be made here, not even by the superuser
  Dialog->NoChangeDir = true;
  ctltest::DialogSteps steps(IsPathForm, {[&](HWND) {
                               Form()->kBitBtn3->Click();
                               // Cancel still has to close the form after the failed attempt.
                               Form()->kBitBtn2->Click();
                             }});
  EXPECT_FALSE(Dialog->Execute());
  // Comparing the whole list also proves that the message came exactly once.
  EXPECT_EQ(Errors, std::vector<std::string>{"Directory /proc/New folder1 can`t be created!"});
  EXPECT_FALSE(fs::exists("/proc/New folder1"));
}

TEST_F(PathDialogTest, CreateHiddenWithoutAllowCreateAndOkRefusesAFolderThatWentAway) {
  // Replaces the whole set, so sdAllowCreate is absent and the create button must be hidden.
  Dialog->DialogOptions = {TSelectDirOpt::sdPrompt};
  Dialog->Path = (Dir / "логи" / "New folder2").string();
  bool createVisible = true, stayed = false;
  ctltest::DialogSteps steps(IsPathForm, {[&](HWND) {
                                            createVisible = Form()->kBitBtn3->Visible();
                                            // Removes the selected folder behind the dialog's
                                            // back, after the tree has already shown it.
                                            fs::remove(Dir / "логи" / "New folder2");
                                            Form()->kBitBtn1->Click();
                                          },
                                          [&](HWND) {
                                            // Reaching this step shows that the form did not
                                            // close, and the disabled OK button shows that it
                                            // noticed the loss.
                                            stayed = !Form()->kBitBtn1->Enabled();
                                            Form()->kBitBtn2->Click();
                                          }});
  const std::string before = Dialog->Path;
  EXPECT_FALSE(Dialog->Execute());
  EXPECT_FALSE(createVisible);
  EXPECT_TRUE(stayed) << "OK does not answer with a folder that is gone";
  EXPECT_EQ(Dialog->Path, before);
}

// A right click on a folder of the dialog's tree selects it and shows its commands; "rename"
// edits its name there.
TEST_F(PathDialogTest, ARightClickOnAFolderOffersItsCommands) {
  Dialog->Path = (Dir / "логи" / "New folder2").string();
  bool editing = false;
  std::string selected;
  ctltest::DialogSteps steps(IsPathForm, {[&](HWND) {
                                            // The dialog starts on New folder2, and the first
                                            // child of its parent is New folder1. The click
                                            // therefore hits a folder not yet selected, and the
                                            // selection has to move.
                                            TTreeNode* first = Tree()->Selected()->Parent()->GetFirstChild();
                                            const TRect r = first->DisplayRect(true);
                                            // Injected input takes screen coordinates, so the
                                            // point is converted from the tree's own. It lies just
                                            // inside the left edge of the label, halfway down.
                                            const TPoint p =
                                                Tree()->ClientToScreen(TPoint(r.Left + 3, (r.Top + r.Bottom) / 2));
                                            InjectMouseMove(POINT{p.X, p.Y});
                                            InjectMouseButton(POINT{p.X, p.Y}, TInputButton::Right, true);
                                            InjectMouseButton(POINT{p.X, p.Y}, TInputButton::Right, false);
                                            // The keys pick the rename command by its place in the
                                            // menu, so adding or moving entries above it breaks
                                            // this test.
                                            for (UINT k : {VK_DOWN, VK_DOWN, VK_RETURN}) {
                                              InjectKey(k, true);
                                              InjectKey(k, false);
                                            }
                                          },
                                          [&](HWND) {
                                            // Reads the state before Cancel, which at this point
                                            // ends only the rename; closing the form takes the
                                            // further step below.
                                            editing = Tree()->IsEditing();
                                            selected = Tree()->SelectedFolderPath();
                                            Form()->kBitBtn2->Click();  // ends the editing
                                          },
                                          [&](HWND) { Form()->kBitBtn2->Click(); }});
  EXPECT_FALSE(Dialog->Execute());
  EXPECT_TRUE(steps.AllRan());
  EXPECT_TRUE(editing);
  EXPECT_EQ(selected, (Dir / "логи" / "New folder1").string());
}

TEST_F(PathDialogTest, PathDialogReadsAndWritesItsPropertiesInLayouts) {
  TForm* f = NewForm();
  ReadComponentText(f,
                    "Form1 : TForm {\n"
                    "  kPathDialog1 : TkPathDialog { Caption = \"Выберите каталог для сохранения\"  ShowRootBtns = True\n"
                    "    DialogOptions = [sdAllowCreate]  NoChangeDir = True  Path = \"/tmp\" }\n"
                    "  kPathDialog2 : TkPathDialog { }\n"
                    "}\n",
                    TLayoutBindings());
  auto* d = dynamic_cast<TkPathDialog*>(f->FindComponent("kPathDialog1"));
  auto* d2 = dynamic_cast<TkPathDialog*>(f->FindComponent("kPathDialog2"));
  ASSERT_TRUE(d && d2);
  EXPECT_EQ(d->Caption, "Выберите каталог для сохранения");
  EXPECT_TRUE(d->ShowRootBtns);
  EXPECT_TRUE(d->NoChangeDir);
  EXPECT_EQ(d->DialogOptions, TSelectDirOpts{TSelectDirOpt::sdAllowCreate});
  // The second dialog has an empty body, so these are the values a new component starts with.
  EXPECT_EQ(d2->Root, "rfDesktop");
  EXPECT_TRUE(d2->DialogOptions.Contains(TSelectDirOpt::sdPrompt));
  const std::string text = WriteComponentText(f);
  EXPECT_NE(text.find("ShowRootBtns = True"), std::string::npos) << text;
  // Searches from kPathDialog2 to the end, since the first dialog does write its DialogOptions.
  // Values left at their default must not be written.
  EXPECT_EQ(text.substr(text.find("kPathDialog2")).find("DialogOptions"), std::string::npos) << text;
}

// A dialog its steps leave open would wait for ever: it is closed and the case fails instead.
TEST_F(PathDialogTest, ADialogLeftOpenAfterItsLastStepIsClosedAndFailsTheCase) {
  // Starts as true so that the false checked at the end can only come from Execute.
  bool result = true;
  // Catches the failure that DialogSteps reports, so this test passes because of it. The steps
  // object lives inside the braces, so a failure raised when it is destroyed is caught too.
  EXPECT_NONFATAL_FAILURE(
      {
        ctltest::DialogSteps steps(IsPathForm, {[](HWND) {}});
        result = Dialog->Execute();
      },
      "stayed open after its last step");
  EXPECT_FALSE(result);
}

}  // namespace
