// A small form made of the page control, scroll box, list and tree views and number edit, shown
// with the program's skin and without one, and the calculator opened from a number edit. With
// ORVALIN_SHOT_DIR set each state is written as a picture.
#include "boxes_fixture.h"
#include "skin/controls/calc_form.h"
#include "skin/controls/label.h"
#include "skin/controls/list_views.h"
#include "skin/controls/num_edit.h"
#include "skin/controls/page_control.h"
#include "skin/controls/scroll_box.h"

using namespace skin;

namespace {
// BuildDemo makes the whole form and leaves pointers to the two controls the test drives. Each
// call overwrites them, so they refer to the form built last.
class ViewsDemoTest : public BoxesTest {
protected:
  TForm* BuildDemo() {
    TForm* f = NewForm(540, 400);
    f->SetCaption("Журналы");
    auto* pc = new TkPageControl(f);
    pc->SetParent(f);
    pc->SetBounds(8, 8, 500, 340);
    pc->SetShowCloseBtns(true);
    Pages = pc;
    // The order of creation sets the page index: this sheet is page 0 and the settings sheet is
    // page 1, which the test opens by number.
    auto* files = new TkTabSheet(f);
    files->SetPageControl(pc);
    files->SetCaption("Файлы");
    auto* settings = new TkTabSheet(f);
    settings->SetPageControl(pc);
    settings->SetCaption("Настройки");
    auto* lv = new TkListView(f);
    lv->SetParent(files);
    lv->SetBounds(6, 6, 300, 290);
    lv->SetViewStyle(TViewStyle::vsReport);
    // Keeps the selected row marked while the list does not have the focus, so it shows in the
    // picture.
    lv->SetHideSelection(false);
    lv->AddColumn("Файл", 160);
    lv->AddColumn("Размер", 90)->SetAlignment(TAlignment::taRightJustify);
    for (int i = 1; i <= 6; ++i) {
      TListItem* it = lv->Items()->Add();
      it->SetCaption("flight_00" + std::to_string(i) + ".log");
      it->SubItems()->Add(std::to_string(i * 1234));
    }
    lv->Items()->Item(2)->SetSelected(true);
    auto* tv = new TkTreeView(f);
    tv->SetParent(files);
    tv->SetBounds(314, 6, 170, 290);
    TTreeNode* root = tv->Items()->AddChild(nullptr, "Журналы");
    for (const char* s : {"2025", "2026"}) tv->Items()->AddChild(root, s);
    // The children are added first, so there is something to expand; false opens this level only.
    root->Expand(false);
    tv->SetSelected(root);
    auto* box = new TkScrollBox(f);
    box->SetParent(settings);
    box->SetBounds(6, 6, 240, 200);
    // The rows are 28 pixels apart, so the last one starts at 8 + 11 * 28 = 316, well below the
    // box height of 200, and the box has something to scroll.
    for (int i = 0; i < 12; ++i) {
      auto* l = new TkLabel(f);
      l->SetParent(box);
      l->SetBounds(8, 8 + i * 28, 120, 16);
      l->SetCaption("Параметр " + std::to_string(i + 1));
      auto* e = new TkCurrencyEdit(f);
      e->SetParent(box);
      e->SetBounds(130, 6 + i * 28, 80, 21);
      e->SetValue(i * 12.5L);
    }
    Number = new TkCustomNumEdit(f);
    Number->SetParent(settings);
    Number->SetBounds(260, 6, 150, 21);
    Number->SetValue(42);
    return f;
  }
  TkPageControl* Pages = nullptr;
  TkCustomNumEdit* Number = nullptr;
};

TEST_F(ViewsDemoTest, SkinnedAndStandardLooks) {
  // The skinned pass comes first and switches the manager off at its end, so the second pass shows
  // the standard look. Each pass builds a new form; the earlier one is only hidden.
  for (bool skinned : {true, false}) {
    if (skinned) LoadProgramSkin();
    TForm* f = BuildDemo();
    f->Show();
    Pump();
    Shot(f, skinned ? "views_demo_files_skinned" : "views_demo_files_standard");
    // The number edit sits on this page, so the page is opened before its button is clicked.
    Pages->SetActivePage(Pages->Pages(1));
    Pump();
    Shot(f, skinned ? "views_demo_settings_skinned" : "views_demo_settings_standard");
    Number->ClickButton();
    Pump();
    // Stops the test here if the click made no calculator, since the lines below use the pointer.
    ASSERT_NE(Number->Calculator(), nullptr);
    EXPECT_TRUE(Number->Calculator()->Visible());
    Shot(Number->Calculator(), skinned ? "views_demo_calculator_skinned" : "views_demo_calculator_standard");
    Number->ClosePopup();
    Pump();
    // Opening and closing the calculator must leave the settings page active.
    EXPECT_EQ(Pages->ActivePageIndex(), 1);
    f->Hide();
    if (skinned) Manager->SetActive(false);
  }
}

}  // namespace
