// The skinned extended combo box: its face and button, how items are drawn (indents, images, the
// selection), the read-only lock, and the layout properties; the shell combo box on a small
// folder made for each test, linked to a shell list view and a shell tree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "classlib/streaming.h"
#include "control_fixture.h"
#include "platform/controls/controls.h"
#include "platform/controls/specialfolders.h"
#include "platform/user/display_backend.h"
#include "skin/controls/combo_box_ex.h"
#include "skin/controls/controls_registry.h"
#include "skin/controls/edit.h"
#include "skin/controls/shell_combo_box.h"
#include "skin/controls/shell_icons.h"
#include "skin/controls/shell_list_view.h"
#include "skin/controls/shell_tree_view.h"
#include "skin/core/dc_helpers.h"
#include "tests/support/ui/keys.h"

using namespace skin;
namespace fs = std::filesystem;

namespace {

class ComboExTest : public ctltest::SkinControlTest {
protected:
  // The items and their order matter to the tests: "Тарво" is 0, "Селка" is 1 and "Морвин" is 2.
  // The captions are short, so the right part of a row stays free of text.
  TkCustomComboBoxEx* NewCombo(TForm* F, int X, int Y, TComboBoxExStyle Style = TComboBoxExStyle::csExDropDownList) {
    auto* c = Add<TkCustomComboBoxEx>(F, X, Y, 160, 24);
    c->SetStyle(Style);
    for (const char* s : {"Тарво", "Селка", "Морвин"}) c->ItemsEx()->AddItem(s);
    return c;
  }
  // Item Index drawn by the control at W x H for the ODS_ flags in State.
  static TkBitmap32 ItemPicture(TkCustomComboBoxEx* C, int Index, UINT State, int W = 150, int H = 18) {
    TkBitmap32 out(W, H);
    TkBitmapDc dc(out);
    // Draws the item straight into a bitmap without opening the list. StoreInto has to come before
    // the return, as it brings what was drawn on the device context back into the bitmap.
    C->DrawSkinItem(Index, TRect(0, 0, W, H), dc.Dc(), State);
    dc.StoreInto(out);
    return out;
  }
  // The first column holding a pixel other than Back's; -1 when none does.
  static int FirstMarkedColumn(const TkBitmap32& B, uint32_t Back) {
    // Goes column by column from the left, so the first hit is the leftmost mark. The top byte is
    // masked off because only the colour counts, not the opacity.
    for (int x = 0; x < B.Width(); ++x)
      for (int y = 0; y < B.Height(); ++y)
        if ((B.At(x, y) & 0xFFFFFF) != (Back & 0xFFFFFF)) return x;
    return -1;
  }
};

TEST_F(ComboExTest, FaceHasTheButtonOnlyWhenShownAndTheChoiceRunsToTheBorderWithoutIt) {
  ApplySkin();
  TForm* f = NewForm();
  Add<TkEdit>(f, 10, 100, 100, 24);  // takes the focus
  auto* c = NewCombo(f, 10, 10);
  auto* bare = NewCombo(f, 10, 50);
  bare->SetShowButton(false);
  f->Show();
  Pump();
  c->SetItemIndex(1);
  bare->SetItemIndex(1);
  Pump();
  Shot(f, "combo_box_ex");
  EXPECT_EQ(c->SkinData()->SkinSection(), "COMBOBOX");
  // The button is as wide as a system scroll bar. When it is hidden its rectangle has no width, so
  // the tests cannot use that rectangle to find the place on the bare combo.
  EXPECT_EQ(c->ButtonRect().Width(), GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(bare->ButtonRect().Width(), 0);
  // Both faces agree left of the button; only the one with a button differs right of that.
  const TRect b = c->ButtonRect();
  int leftDiffer = 0, buttonDiffer = 0;
  for (int y = 4; y < 20; ++y) {
    // The borders and a gap of 2 pixels on either side of the button's edge are left out, so only
    // the inner faces are compared. A true comparison adds 1 to the count.
    for (int x = 4; x < b.Left - 2; ++x) leftDiffer += ControlPixel(c, x, y) != ControlPixel(bare, x, y);
    for (int x = b.Left + 2; x < b.Right - 2; ++x) buttonDiffer += ControlPixel(c, x, y) != ControlPixel(bare, x, y);
  }
  EXPECT_EQ(leftDiffer, 0);
  EXPECT_GT(buttonDiffer, 20);
  // A caption long enough to reach the border changes the button's place on the bare combo only.
  const auto region = [&](TkCustomComboBoxEx* C) {
    std::vector<uint32_t> px;
    for (int y = 4; y < 20; ++y)
      for (int x = b.Left + 1; x < b.Right - 1; ++x) px.push_back(ControlPixel(C, x, y));
    return px;
  };
  const auto withButton = region(c), bareBefore = region(bare);
  // Forty wide letters are more than a 160 pixel combo can show, so the text runs as far right as
  // it is allowed to.
  c->ItemsEx()->Items(1)->SetCaption(std::string(40, 'W'));
  bare->ItemsEx()->Items(1)->SetCaption(std::string(40, 'W'));
  Pump();
  // The text is cut off before the button, so nothing changes there, while on the bare combo the
  // letters now fill that spot.
  EXPECT_EQ(region(c), withButton);
  EXPECT_NE(region(bare), bareBefore);
}

TEST_F(ComboExTest, ItemsAreIndentedTenPixelsALevelAndShowTheirImage) {
  ApplySkin();
  TForm* f = NewForm();
  auto* c = NewCombo(f, 10, 10);
  f->Show();
  Pump();
  // Index -1 stands for no item, so the picture is the bare row and one pixel of it serves as the
  // background colour.
  const uint32_t back = ItemPicture(c, -1, 0).At(75, 9);
  struct Case {
    int Indent;
    // Each level adds 10 pixels, so indent 2 gives 20. An indent of -1 draws like 0 and does not
    // move the caption to the left.
    int Shift;
  } cases[] = {{-1, 0}, {0, 0}, {1, 10}, {2, 20}};
  // Where the text starts depends on the font, so it is measured once and the cases compare shifts
  // from it rather than fixed columns.
  const int plain = FirstMarkedColumn(ItemPicture(c, 0, 0), back);
  ASSERT_GE(plain, 0);
  for (const Case& k : cases) {
    c->ItemsEx()->Items(0)->SetIndent(k.Indent);
    EXPECT_EQ(FirstMarkedColumn(ItemPicture(c, 0, 0), back), plain + k.Shift) << k.Indent;
  }
  // With images the caption moves right of the image; a valid image index draws the picture.
  c->ItemsEx()->Items(0)->SetIndent(0);
  // ShellImages(false) is the list of 16 pixel images, which is where the 16 in the last check
  // comes from.
  c->SetImages(ShellImages(false));
  c->ItemsEx()->Items(0)->SetImageIndex(int(TkcShellIcon::siFolder));
  const TkBitmap32 withImage = ItemPicture(c, 0, 0);
  // With no image of its own the item still keeps the place free, so captions line up whether or
  // not an item has a picture.
  c->ItemsEx()->Items(0)->SetImageIndex(-1);
  const TkBitmap32 noImage = ItemPicture(c, 0, 0);
  EXPECT_LT(FirstMarkedColumn(withImage, back), 2 + 4) << "the image starts the row";
  EXPECT_GT(FirstMarkedColumn(noImage, back), 16 + 4) << "the caption follows the image's place";
}

TEST_F(ComboExTest, SelectionCoversTheRowExceptInTheEditableStyle) {
  ApplySkin();
  TForm* f = NewForm();
  auto* list = NewCombo(f, 10, 10, TComboBoxExStyle::csExDropDownList);
  auto* editable = NewCombo(f, 10, 50, TComboBoxExStyle::csExDropDown);
  f->Show();
  Pump();
  // Both combos use the same skin and list colour, so the background taken from one serves for the
  // other.
  const uint32_t back = ItemPicture(list, -1, 0).At(75, 9);
  // Far right of a short caption: the selection on the list style, the list's colour on the other.
  EXPECT_NE(ItemPicture(list, 1, ODS_SELECTED).At(140, 9) & 0xFFFFFF, back & 0xFFFFFF);
  // In the editable style the selection covers only the caption, so this far right the plain row
  // shows through.
  EXPECT_EQ(ItemPicture(editable, 1, ODS_SELECTED).At(140, 9) & 0xFFFFFF, back & 0xFFFFFF);
  // Behind the caption both show the selection.
  EXPECT_NE(ItemPicture(editable, 1, ODS_SELECTED).At(5, 1) & 0xFFFFFF, back & 0xFFFFFF);
}

TEST_F(ComboExTest, ReadOnlyComboIgnoresTypingClipboardAndDoesNotOpen) {
  ApplySkin();
  TForm* f = NewForm();
  // The edit gives the form another control to hold the focus, so the click below has to move it
  // to the combo.
  Add<TkEdit>(f, 10, 100, 100, 24);
  auto* c = NewCombo(f, 10, 10, TComboBoxExStyle::csExDropDown);
  c->SetItemIndex(0);
  c->SetReadOnly(true);
  f->Show();
  Pump();
  const TRect b = c->ButtonRect();
  Click(At(c, b.Left + 4, 12));
  Pump();
  // The locked combo still takes the focus, unlike the read-only check box; only opening and
  // changing are refused.
  EXPECT_EQ(f->ActiveControl(), c);
  EXPECT_FALSE(c->DroppedDown());
  EXPECT_FALSE(c->DroppedState);
  // On an unlocked list these would move the choice down, search by letter, jump to the last item
  // and open the list.
  orvalin_test::Keys({VK_DOWN, 'S', VK_END, VK_F4});
  // Ctrl+X and Ctrl+V leave the text as it is.
  for (UINT key : {UINT('X'), UINT('V')}) {
    // Ctrl is held down around the letter and let go each time, so that it does not affect the
    // keys sent later.
    InjectKey(VK_CONTROL, true);
    orvalin_test::Key(key);
    InjectKey(VK_CONTROL, false);
  }
  Pump();
  EXPECT_EQ(c->ItemIndex(), 0);
  EXPECT_EQ(c->Text(), "Тарво");
  EXPECT_FALSE(c->DroppedDown());
  // Unlocked, the same arrow moves the choice.
  c->SetReadOnly(false);
  // The same key as before now works, which proves that the lock and not a missing focus stopped
  // it.
  orvalin_test::Key(VK_DOWN);
  Pump();
  EXPECT_EQ(c->ItemIndex(), 1);
}

TEST_F(ComboExTest, OpeningTheListKeepsTheDroppedStateUntilItCloses) {
  ApplySkin();
  TForm* f = NewForm();
  auto* c = NewCombo(f, 10, 10);
  f->Show();
  Pump();
  const TRect b = c->ButtonRect();
  // 4 pixels into the button is well inside it, so the click opens the list rather than landing on
  // the text.
  Click(At(c, b.Left + 4, 12));
  Pump();
  EXPECT_TRUE(c->DroppedDown());
  EXPECT_TRUE(c->DroppedState);
  // Escape closes the list without choosing; the state must be reset on that way out too, or the
  // face would stay drawn as open.
  orvalin_test::Key(VK_ESCAPE);
  Pump();
  EXPECT_FALSE(c->DroppedState);
}

TEST_F(ComboExTest, FaceTurnsHotUnderTheMouseAndBackWhenItLeaves) {
  ApplySkin();
  TForm* f = NewForm();
  auto* c = NewCombo(f, 10, 10);
  f->Show();
  Pump();
  // Taken before the mouse is moved onto the combo, as the later pictures are judged against it.
  const auto idle = ControlImage(c);
  InjectMouseMove(At(c, 40, 12));
  Pump();
  EXPECT_TRUE(c->SkinData()->IsMouseOver);
  EXPECT_NE(ControlImage(c), idle);
  // The combo is 24 pixels high, so an offset of 200 lies far below it and counts as leaving.
  InjectMouseMove(At(c, 40, 200));
  Pump();
  EXPECT_FALSE(c->SkinData()->IsMouseOver);
  // The whole picture must match, so no trace of the hot look may remain.
  EXPECT_EQ(ControlImage(c), idle);
}

TEST_F(ComboExTest, PropertiesReadFromAndWrittenToALayout) {
  // The reader creates controls by their type name, so the types must be registered before the
  // text is read.
  RegisterSkinControls();
  TForm* f = NewForm();
  TkCustomComboBoxEx* c = nullptr;
  TLayoutBindings b;
  // Ties the name in the layout to the variable, which the reader fills in; it stays null if no
  // such component is read.
  b.Field("ComboBoxEx1", c);
  ReadComponentText(f, R"(Form1 : TForm {
  ComboBoxEx1 : TkCustomComboBoxEx {
    Left = 10
    Top = 10
    Width = 160
    Height = 24
    Style = csExDropDownList
    ItemsEx = (
      { Caption = "Тарво" Indent = 1 }
      { Caption = "Селка" }
    )
    ItemIndex = 1
    BoundLabel.Active = True
    BoundLabel.Caption = "Модель"
    DisabledKind = [dkGrayed]
    ShowButton = False
    SkinData.SkinSection = "COMBOBOX"
    ReadOnly = True
  }
})",
                    b);
  ASSERT_NE(c, nullptr);
  f->Show();
  Pump();
  // The chosen item survives loading although it depends on the items, which the layout reads from
  // the same block.
  EXPECT_EQ(c->ItemIndex(), 1);
  EXPECT_FALSE(c->ShowButton());
  EXPECT_TRUE(c->ReadOnly());
  EXPECT_EQ(c->ItemsEx()->Items(0)->Indent(), 1);
  const std::string text = WriteComponentText(f);
  size_t last = 0;
  // the published properties in their order
  for (const char* want : {"BoundLabel.Active = True", "DisabledKind = [dkGrayed]", "ShowButton = False", "ReadOnly = True"}) {
    // Each name must be found further on than the one before, which checks presence and order at
    // once.
    const size_t at = text.find(want);
    ASSERT_NE(at, std::string::npos) << want << "\n" << text;
    EXPECT_GT(at, last) << want;
    last = at;
  }
}

class ShellComboTest : public ctltest::SkinControlTest {
protected:
  void SetUp() override {
    // The base must be set up first, as the rest builds on it.
    SkinControlTest::SetUp();
    RegisterShellComboBox();
    RegisterShellListView();
    // The process id in the name keeps test runs at the same time out of each other's folders. The
    // path is made canonical because the tests compare it as text with the paths the controls
    // report.
    Dir = fs::path(CanonicalFolderPath((fs::temp_directory_path() / ("orvalin-combo-" + std::to_string(getpid()))).string()));
    // Clears what an aborted run with the same id may have left, so the listings hold exactly what
    // is made below.
    fs::remove_all(Dir);
    fs::create_directories(Dir / "Полёты" / "2024" / "май");
    fs::create_directories(Dir / "архив");
    std::ofstream(Dir / "б.log") << "1";
  }
  void TearDown() override {
    // The base goes first, so that whatever it takes down still finds the folder in place.
    SkinControlTest::TearDown();
    fs::remove_all(Dir);
  }
  // Each item as its caption and indent.
  static std::vector<std::pair<std::string, int>> Items(TkcCustomShellComboBox* C) {
    std::vector<std::pair<std::string, int>> out;
    for (int i = 0; i < C->ItemsEx()->Count(); ++i)
      out.emplace_back(C->ItemsEx()->Items(i)->Caption(), C->ItemsEx()->Items(i)->Indent());
    return out;
  }
  fs::path Dir;
};

using ItemList = std::vector<std::pair<std::string, int>>;

TEST_F(ShellComboTest, IconsNameTheirPlacesAndMatchTheirGenerator) {
  std::ofstream(Dir / "a.txt") << "1";
  struct Case {
    TkcShellFolder Folder;
    // Open matters for the same folder listed twice below: closed it gives siFolder, open it gives
    // siFolderOpen.
    bool Open;
    TkcShellIcon Icon;
  } cases[] = {{TkcShellFolder(nullptr, TkcRootFolder::rfDesktop), false, TkcShellIcon::siDesktop},
               {TkcShellFolder(nullptr, TkcRootFolder::rfNetwork), false, TkcShellIcon::siNetwork},
               {TkcShellFolder(nullptr, "/"), false, TkcShellIcon::siComputer},
               {TkcShellFolder(nullptr, UserHomeFolder()), false, TkcShellIcon::siHome},
               {TkcShellFolder(nullptr, Dir.string()), false, TkcShellIcon::siFolder},
               {TkcShellFolder(nullptr, Dir.string()), true, TkcShellIcon::siFolderOpen},
               {TkcShellFolder(nullptr, (Dir / "a.txt").string()), false, TkcShellIcon::siFile}};
  for (const Case& c : cases) EXPECT_EQ(ShellIconOf(c.Folder, c.Open), c.Icon) << c.Folder.FullPath();
  for (bool large : {false, true}) {
    TkGlassImageList* list = ShellImages(large);
    // siFile is the last icon, so its number plus one is the size of the list. An icon added after
    // it would have to be counted here.
    EXPECT_EQ(list->Count(), int(TkcShellIcon::siFile) + 1);
    EXPECT_EQ(list->Width(), large ? 32 : 16);
    // every icon has something opaque in its middle and see-through corners
    for (int i = 0; i < list->Count(); ++i) {
      auto img = list->GetBitmap32(i, list->Width(), list->Height());
      ASSERT_TRUE(img) << i;
      // The top byte of a pixel is its opacity: 0 in the corner means see-through, and more than
      // 200 of 255 near the middle means almost solid.
      EXPECT_EQ(img->At(0, 0) >> 24, 0u) << i;
      EXPECT_GT(img->At(list->Width() / 2, list->Height() / 2 + 1) >> 24, 200u) << i;
    }
  }
  const std::string tool = std::string(ORVALIN_BINARY_DIR) + "/tools/shelliconsgen/shelliconsgen";
  const std::string dir = ::testing::TempDir() + "shellicons";
  // The tool runs only if the folder could be made, and a failure of either gives a result other
  // than 0. The folder may exist already, which mkdir -p accepts.
  ASSERT_EQ(std::system(("mkdir -p " + dir + " && " + tool + " " + dir).c_str()), 0) << tool << " is not built";
  for (const char* name : {"shell_icons_16.png", "shell_icons_32.png", "shell_icons_png.inc"}) {
    // Both files are read as raw bytes, so the comparison also covers line ends and the binary
    // image data.
    std::ifstream a(dir + "/" + name, std::ios::binary), b(std::string(ORVALIN_SOURCE_DIR) + "/skin/controls/" + name,
                                                            std::ios::binary);
    const std::string made((std::istreambuf_iterator<char>(a)), {}), kept((std::istreambuf_iterator<char>(b)), {});
    // A file that cannot be opened reads as empty, so two missing files would compare as equal.
    // This check rules that out.
    EXPECT_FALSE(made.empty()) << name;
    EXPECT_TRUE(made == kept) << name << " is out of date: run shelliconsgen skin/controls";
  }
}

TEST_F(ShellComboTest, ListsTheRootWithItsFoldersAndThePathChainOfTheFolderShown) {
  ApplySkin();
  TForm* f = NewForm();
  auto* c = Add<TkcCustomShellComboBox>(f, 10, 10, 220, 24);
  c->SetRoot(Dir.string());
  f->Show();
  Pump();
  const std::string root = Dir.filename().string();
  // "архив" comes before "Полёты" although capitals have lower codes, so the order does not depend
  // on case.
  EXPECT_EQ(Items(c), (ItemList{{root, 0}, {"архив", 1}, {"Полёты", 1}})) << "folders only, files are not listed";
  EXPECT_EQ(c->ItemIndex(), 0);
  EXPECT_EQ(c->Style(), TComboBoxExStyle::csExDropDownList);
  EXPECT_EQ(c->ItemsEx()->Items(1)->ImageIndex(), int(TkcShellIcon::siFolder));
  // a folder two levels below a listed one: the missing ancestors are put in, one level deeper each
  int changes = 0;
  c->OnChange = [&](TObject*) { ++changes; };
  // The folder is named by its full path. "Полёты" is listed already at indent 1, so only "2024"
  // at 2 and "май" at 3 are added, and the new folder ends up at index 4.
  c->GoToItemId((Dir / "Полёты" / "2024" / "май").string());
  EXPECT_EQ(Items(c), (ItemList{{root, 0}, {"архив", 1}, {"Полёты", 1}, {"2024", 2}, {"май", 3}}));
  EXPECT_EQ(c->ItemIndex(), 4);
  EXPECT_EQ(changes, 1);
  c->GoToItemId((Dir / "Полёты" / "2024" / "май").string());
  EXPECT_EQ(changes, 1) << "the folder chosen already changes nothing";
  // a folder outside the root has no ancestor listed: the items are the root's again
  c->GoToItemId("/");
  // The chain put in earlier is gone as well: the list is built afresh, and the choice falls back
  // to the root.
  EXPECT_EQ(Items(c), (ItemList{{root, 0}, {"архив", 1}, {"Полёты", 1}}));
  EXPECT_EQ(c->ItemIndex(), 0);
  Shot(f, "shell_combo_box");
  c->SetUseShellImages(false);
  // Setting the root builds the items again, this time with no image index since the shell images
  // are switched off.
  c->SetRoot(Dir.string() + "/");  // another spelling of the same root still rebuilds
  EXPECT_EQ(c->ItemsEx()->Items(1)->ImageIndex(), -1);
}

TEST_F(ShellComboTest, DesktopRootListsItsPlacesAndTheComputersFoldersBelowTheComputer) {
  TForm* f = NewForm();
  auto* c = Add<TkcCustomShellComboBox>(f, 10, 10, 220, 24);
  f->Show();
  Pump();
  ASSERT_GT(c->ItemsEx()->Count(), 2);
  EXPECT_EQ(c->ItemsEx()->Items(0)->Caption(), "Рабочий стол");
  EXPECT_EQ(c->ItemsEx()->Items(0)->ImageIndex(), int(TkcShellIcon::siDesktop));
  // The computer is looked up by its path "/". It must come after item 0, which is the desktop
  // itself.
  const int computer = c->IndexOfItemId("/");
  ASSERT_GT(computer, 0);
  EXPECT_EQ(c->ItemsEx()->Items(computer)->Caption(), "Компьютер");
  EXPECT_EQ(c->ItemsEx()->Items(computer)->Indent(), 1);
  EXPECT_EQ(c->ItemsEx()->Items(computer)->ImageIndex(), int(TkcShellIcon::siComputer));
  // every item after the computer is one of its folders, one level deeper
  ASSERT_LT(computer + 1, c->ItemsEx()->Count());
  // The folders of the computer close the list, so the loop may run to the end. The check before
  // it makes sure there is at least one to look at.
  for (int i = computer + 1; i < c->ItemsEx()->Count(); ++i) {
    EXPECT_EQ(c->ItemsEx()->Items(i)->Indent(), 2);
    // The parent path must be the root of the file system, so only direct subfolders are accepted
    // here.
    EXPECT_EQ(fs::path(c->FolderOfItem(i)->FullPath()).parent_path().string(), "/");
  }
  for (int i = 1; i < computer; ++i) EXPECT_EQ(c->ItemsEx()->Items(i)->Indent(), 1) << "the desktop's places";
}

TEST_F(ShellComboTest, ChoosingAnItemTakesTheLinkedViewsThereAndTheyBringTheComboAlong) {
  ApplySkin();
  TForm* f = NewForm(500, 320);
  auto* tree = Add<TkShellTreeView>(f, 0, 40, 150, 250);
  auto* c = Add<TkcCustomShellComboBox>(f, 0, 5, 300, 24);
  auto* l = Add<TkcCustomShellListView>(f, 160, 40, 300, 250);
  // The tree gets its root before it is linked, and linking passes that root on, so the combo
  // needs no SetRoot of its own.
  tree->SetRoot(Dir.string());
  tree->SetShellComboBox(c);
  l->SetShellTreeView(tree);
  l->SetShellComboBox(c);
  l->SetRoot(Dir.string());
  f->Show();
  Pump();
  EXPECT_EQ(c->Root(), Dir.string()) << "the tree hands its root to the combo box";
  EXPECT_EQ(c->ShellListView(), l);
  EXPECT_EQ(c->ShellTreeView(), tree);
  // the user chooses "Полёты" with the keyboard
  c->SetFocus();
  // The choice starts at the root, index 0, so two steps down pass "архив" and reach "Полёты" at
  // index 2.
  orvalin_test::Keys({VK_DOWN, VK_DOWN});
  Pump();
  ASSERT_EQ(c->ItemIndex(), 2);
  // One choice in the combo must move both views, the root of the list view and the selection of
  // the tree.
  EXPECT_EQ(l->RootFolder()->FullPath(), (Dir / "Полёты").string());
  EXPECT_EQ(tree->SelectedFolderPath(), (Dir / "Полёты").string());
  // the list opens a folder: the combo box shows its chain
  l->SetFocus();
  // The list view now shows "Полёты", whose only entry is "2024", so item 0 is that folder and
  // Return opens it.
  l->SetSelected(l->Items()->Item(0));
  orvalin_test::Key(VK_RETURN);
  Pump();
  EXPECT_EQ(l->RootFolder()->FullPath(), (Dir / "Полёты" / "2024").string());
  // The index is used to fetch the folder on the next line, so a missing choice of -1 must stop
  // the test here.
  ASSERT_GE(c->ItemIndex(), 0);
  EXPECT_EQ(c->FolderOfItem(c->ItemIndex())->FullPath(), (Dir / "Полёты" / "2024").string());
  // "Полёты" is at indent 1 and "2024" lies inside it, hence 2.
  EXPECT_EQ(c->ItemsEx()->Items(c->ItemIndex())->Indent(), 2);
  Shot(f, "shell_combo_linked");
  // The views are deleted while the combo lives on. It must drop its pointers to them, or its next
  // change would reach into freed memory.
  delete l;
  EXPECT_EQ(c->ShellListView(), nullptr) << "a freed list view is forgotten";
  delete tree;
  EXPECT_EQ(c->ShellTreeView(), nullptr);
}

TEST_F(ShellComboTest, ReadFromALayoutItBuildsItsItemsOnlyOnceTheLayoutIsRead) {
  RegisterSkinControls();
  TForm* f = NewForm();
  // Root stands before ObjectTypes in the text. Items built as soon as the root was read would not
  // yet know that files are wanted.
  ReadComponentText(f,
                    "Form1 : TForm {\n"
                    "  Combo1 : TkcCustomShellComboBox { Left = 10 Top = 10 Width = 200 Height = 24\n"
                    "    Root = \"" + Dir.string() + "\"  ObjectTypes = [otFolders, otNonFolders]  UseShellImages = False }\n"
                    "}\n",
                    TLayoutBindings());
  auto* c = dynamic_cast<TkcCustomShellComboBox*>(f->FindComponent("Combo1"));
  ASSERT_TRUE(c);
  f->Show();
  Pump();
  // The file appears because of otNonFolders. By name "б.log" would stand between the two folders,
  // so its place at the end shows that folders are listed before files.
  EXPECT_EQ(Items(c), (ItemList{{Dir.filename().string(), 0}, {"архив", 1}, {"Полёты", 1}, {"б.log", 1}}));
  EXPECT_EQ(c->ItemsEx()->Items(1)->ImageIndex(), -1);
  const std::string text = WriteComponentText(f);
  for (const char* want : {"ObjectTypes = [otFolders,otNonFolders]", "UseShellImages = False", "Root = "})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
  // Items are built from the disk on loading. Stored ones would go out of date as soon as the
  // folder changed.
  EXPECT_EQ(text.find("ItemsEx"), std::string::npos) << "the items are the folder's, not the layout's\n" << text;
}

}  // namespace
