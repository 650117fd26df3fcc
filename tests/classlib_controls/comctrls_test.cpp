// Radio groups, progress bars and up-down buttons.
#include "classlib/comctrls.h"
#include "classlib/radiogroup.h"
#include "platform/controls/controls.h"
#include "tests/classlib_visual/visual_fixture.h"

namespace {

// Gives each test a shown form, so a control gets its window as soon as it has a parent and can be
// clicked and asked by message.
class ComCtrlsTest : public VisualTest {
 protected:
  TForm* Form = nullptr;
  void SetUp() override {
    VisualTest::SetUp();
    Form = NewForm(420, 320);
    Form->Show();
    Pump();
  }
};

TEST_F(ComCtrlsTest, RadioGroupFollowsItemsAndReportsTheChoice) {
  auto* g = new TRadioGroup(Form);
  g->SetParent(Form);
  g->SetBounds(10, 10, 200, 100);
  std::vector<int> clicks;
  // Notes the index as it stands when the event comes, so the new choice must already be in place
  // by then.
  g->OnClick = [&](TObject*) { clicks.push_back(g->ItemIndex()); };
  g->Items()->Add("Метры");
  g->Items()->Add("Футы");
  g->Items()->Add("Мили");
  ASSERT_EQ(g->ButtonCount(), 3);
  EXPECT_EQ(g->Buttons(1)->Caption(), "Футы");
  // Setting the index in code raises OnClick too, which is why the list of clicks starts with 1.
  g->SetItemIndex(1);
  EXPECT_TRUE(g->Buttons(1)->Checked());
  Click(At(g->Buttons(2), 5, 5));
  Pump();
  EXPECT_EQ(g->ItemIndex(), 2);
  EXPECT_FALSE(g->Buttons(1)->Checked());
  EXPECT_EQ(clicks, (std::vector<int>{1, 2}));
  // fewer items drop the extra buttons and a choice beyond them
  g->Items()->Delete(2);
  EXPECT_EQ(g->ButtonCount(), 2);
  // The chosen button was the one removed. The choice becomes none and does not pass to a
  // neighbour.
  EXPECT_EQ(g->ItemIndex(), -1);
  // With two columns the two buttons stand side by side: the second is further right at the same
  // height.
  g->SetColumns(2);
  EXPECT_GT(g->Buttons(1)->Left(), g->Buttons(0)->Left());
  EXPECT_EQ(g->Buttons(1)->Top(), g->Buttons(0)->Top());
}

TEST_F(ComCtrlsTest, ProgressBarKeepsItsPositionInRange) {
  auto* p = new TProgressBar(Form);
  p->SetMax(105);
  p->SetPosition(200);  // before the window: clamped and kept
  p->SetParent(Form);
  p->SetBounds(10, 10, 200, 16);
  EXPECT_EQ(p->Position(), 105);
  // The position was set before there was a window, so this shows that both the range and the
  // clamped value were handed over to it.
  EXPECT_EQ(SendMessageA(p->Handle(), PBM_GETPOS, 0, 0), 105);
  p->SetPosition(-5);
  EXPECT_EQ(p->Position(), 0);
  // The three steps from 0 go 40, 80, 120. The last is beyond the maximum of 105, and the excess
  // of 15 becomes the new position.
  p->SetStep(40);
  p->StepIt();
  p->StepIt();
  p->StepIt();  // 120 wraps round past the end
  EXPECT_EQ(p->Position(), 15);
}

TEST_F(ComCtrlsTest, UpDownChangingExCarriesTheDirectionAndMayRefuse) {
  auto* u = new TUpDown(Form);
  u->SetParent(Form);
  u->SetBounds(10, 10, 17, 30);
  u->SetMin(0);
  u->SetMax(10);
  u->SetPosition(5);
  std::vector<std::pair<int, TUpDownDirection>> asked;
  bool refuse = false;
  // The handler is asked before the position changes. NewValue is the position proposed, and
  // clearing Allow leaves the old one in place.
  u->OnChangingEx = [&](TObject*, bool& Allow, int NewValue, TUpDownDirection Dir) {
    asked.push_back({NewValue, Dir});
    Allow = !refuse;
  };
  Click(At(u, 8, 4));  // upper half: up
  Pump();
  Click(At(u, 8, 26));  // lower half: down
  Pump();
  refuse = true;
  Click(At(u, 8, 26));
  Pump();
  // From 5 the first click proposes 6 and the second 5, and both are taken. The third proposes 4
  // and is refused, so it is listed here although the position stays at 5.
  EXPECT_EQ(asked, (std::vector<std::pair<int, TUpDownDirection>>{
                       {6, TUpDownDirection::updUp}, {5, TUpDownDirection::updDown}, {4, TUpDownDirection::updDown}}));
  EXPECT_EQ(u->Position(), 5);  // the refused step left it alone
}

TEST_F(ComCtrlsTest, ClassesAreRegistered) {
  // The classes are looked up by name afterwards, so the two registration calls have to come
  // first.
  RegisterCommonControls();
  RegisterRadioGroup();
  for (const char* name : {"TProgressBar", "TUpDown", "TRadioGroup"}) EXPECT_NE(GetClass(name), nullptr) << name;
}

}  // namespace

namespace {

// Adds a page control with three named pages on top of the shown form. Sheet keeps the pages by
// creation order, which differs from the tab order once a page is hidden.
class PageTest : public ComCtrlsTest {
 protected:
  TPageControl* Pages = nullptr;
  TTabSheet* Sheet[3] = {};
  void SetUp() override {
    // The form is made in the base SetUp, so it has to run before anything here uses Form.
    ComCtrlsTest::SetUp();
    Pages = new TPageControl(Form);
    Pages->SetParent(Form);
    Pages->SetBounds(10, 10, 380, 260);
    const char* names[] = {"Датчики", "Команды", "Журнал"};
    for (int i = 0; i < 3; ++i) {
      Sheet[i] = new TTabSheet(Form);
      Sheet[i]->SetPageControl(Pages);
      Sheet[i]->SetCaption(names[i]);
    }
    Pump();
  }
  // Gives the middle of a tab for a click. The index counts the tabs the window shows, so with
  // page 1 hidden, index 1 means the third page.
  POINT TabPoint(int TabIndex) {
    RECT r;
    SendMessageA(Pages->Handle(), TCM_GETITEMRECT, WPARAM(TabIndex), LPARAM(&r));
    return At(Pages, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
};

TEST_F(PageTest, TabClickAsksOnChangingWhichMayRefuse) {
  // No page was made active in code: the first one added is, and only its sheet is visible.
  EXPECT_EQ(Pages->ActivePage(), Sheet[0]);
  EXPECT_TRUE(Sheet[0]->Visible());
  EXPECT_FALSE(Sheet[1]->Visible());
  bool allow = false;
  std::vector<std::string> seen;
  Pages->OnChanging = [&](TObject*, bool& Allow) {
    seen.push_back("changing");
    Allow = allow;
  };
  // The caption is read at the time of the event, so the new page must already be the active one.
  Pages->OnChange = [&](TObject*) { seen.push_back("change " + Pages->ActivePage()->Caption()); };
  Click(TabPoint(1));
  Pump();
  EXPECT_EQ(Pages->ActivePage(), Sheet[0]);  // refused
  EXPECT_EQ(Pages->TabIndex(), 0);
  allow = true;
  Click(TabPoint(2));
  Pump();
  EXPECT_EQ(Pages->ActivePage(), Sheet[2]);
  EXPECT_TRUE(Sheet[2]->Visible());
  EXPECT_FALSE(Sheet[0]->Visible());
  EXPECT_EQ(Pages->GetActivePageIndex(), 2);
  // The refused click leaves a "changing" with no "change" after it; the allowed click leaves
  // both, in that order.
  EXPECT_EQ(seen, (std::vector<std::string>{"changing", "changing", "change Журнал"}));
  // a page fills the display area under the tabs
  TRect d = Pages->DisplayRect();
  EXPECT_EQ(Sheet[2]->BoundsRect(), d);
  // written from code: no events
  seen.clear();
  Pages->SetActivePage(Sheet[1]);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(Pages->TabIndex(), 1);
}

TEST_F(PageTest, HiddenTabsShiftTheTabIndexOfTheRest) {
  // Hiding the tab removes it from the window but keeps the page. The hidden page has tab index
  // -1, and the third page moves up from tab 2 to tab 1.
  Sheet[1]->SetTabVisible(false);
  EXPECT_EQ(SendMessageA(Pages->Handle(), TCM_GETITEMCOUNT, 0, 0), 2);
  EXPECT_EQ(Sheet[1]->TabIndex(), -1);
  EXPECT_EQ(Sheet[2]->TabIndex(), 1);
  Click(TabPoint(1));
  Pump();
  EXPECT_EQ(Pages->ActivePage(), Sheet[2]);
  // The search forward from the last page wraps round to the first.
  EXPECT_EQ(Pages->FindNextPage(Sheet[2], true, true), Sheet[0]);
  delete Sheet[2];  // the active page goes: the next one takes its place
  // The hidden page is passed over: the first page becomes active, although the hidden one still
  // counts as a page below.
  EXPECT_EQ(Pages->ActivePage(), Sheet[0]);
  EXPECT_EQ(Pages->PageCount(), 2);
}

}  // namespace

namespace {

TEST_F(ComCtrlsTest, ListViewSelectionByClicksAndItsEvents) {
  auto* lv = new TListView(Form);
  lv->SetViewStyle(TViewStyle::vsList);
  lv->SetMultiSelect(true);
  // The column and the first two items are added before the window exists, so they have to be
  // handed over when it is made.
  lv->AddColumn("", 180);
  for (const char* s : {"Полёт 1", "Полёт 2"}) lv->Items()->Add()->SetCaption(s);
  lv->SetParent(Form);
  lv->SetBounds(10, 10, 380, 120);
  lv->Items()->Add()->SetCaption("Полёт 3");  // added with the window there
  Pump();
  std::vector<std::string> seen;
  // Writes each report as a sign and a caption, so both the order and the direction of the changes
  // can be compared.
  lv->OnSelectItem = [&](TObject*, TListItem* Item, bool Sel) { seen.push_back((Sel ? "+" : "-") + Item->Caption()); };
  int prePaints = 0, itemPaints = 0;
  lv->OnAdvancedCustomDraw = [&](TCustomListView*, const TRect&, TCustomDrawStage Stage, bool&) {
    if (Stage == TCustomDrawStage::cdPrePaint) ++prePaints;
  };
  lv->OnAdvancedCustomDrawItem = [&](TCustomListView*, TListItem*, TCustomDrawState, TCustomDrawStage, bool&) { ++itemPaints; };
  Click(At(lv, 10, lv->Items()->Item(0)->DisplayRect().Top + 3));
  Pump();
  // With Ctrl held, the click adds the third item and leaves the first selected. The key has to be
  // let go afterwards, or the plain click further down would add as well.
  InjectKey(VK_CONTROL, true);
  Click(At(lv, 10, lv->Items()->Item(2)->DisplayRect().Top + 3));
  InjectKey(VK_CONTROL, false);
  Pump();
  EXPECT_EQ(seen, (std::vector<std::string>{"+Полёт 1", "+Полёт 3"}));
  EXPECT_EQ(lv->SelCount(), 2);
  // Selected gives the first of several selected items, and GetNextItem goes on from it to the
  // next, passing the unselected one between.
  EXPECT_EQ(lv->Selected(), lv->Items()->Item(0));
  EXPECT_EQ(lv->GetNextItem(lv->Selected(), true), lv->Items()->Item(2));
  EXPECT_GT(prePaints, 0);
  EXPECT_GE(itemPaints, 3);
  // a plain click keeps one; the view style change keeps the selection
  seen.clear();
  Click(At(lv, 10, lv->Items()->Item(1)->DisplayRect().Top + 3));
  Pump();
  // The items that lose the selection are reported first, in item order, and the newly selected
  // one last.
  EXPECT_EQ(seen, (std::vector<std::string>{"-Полёт 1", "-Полёт 3", "+Полёт 2"}));
  lv->SetViewStyle(TViewStyle::vsReport);
  EXPECT_TRUE(lv->Items()->Item(1)->Selected());
  // Полёт 2 moves from index 1 to 0 here and must stay selected, so the selection belongs to the
  // item and not to its place.
  lv->Items()->Delete(0);
  EXPECT_EQ(lv->Items()->Count(), 2);
  EXPECT_EQ(lv->Selected()->Caption(), "Полёт 2");
  EXPECT_THROW(lv->Items()->Delete(5), EListError);
}

}  // namespace

namespace {

TEST_F(ComCtrlsTest, StatusBarPanelsSimpleTextAndOwnerDraw) {
  auto* sb = new TStatusBar(Form);
  sb->SetParent(Form);
  auto* p0 = sb->AddPanel();
  p0->SetWidth(120);
  p0->SetText("Порт: COM3");
  auto* p1 = sb->AddPanel();
  p1->SetStyle(TStatusPanelStyle::psOwnerDraw);
  int drawn = 0;
  sb->OnDrawPanel = [&](TStatusBar*, TStatusPanel* P, const TRect& R) {
    // Only the second panel is owner-drawn, so the position below can be checked on each call:
    // panel 0 is 120 wide, and a gap of 2 puts the next one at 122.
    if (P == p1) ++drawn;
    EXPECT_EQ(R.Left, 122);
  };
  Pump();
  EXPECT_EQ(sb->Top() + sb->Height(), Form->ClientHeight());  // aligned to the bottom
  char buf[64] = {};
  SendMessageA(sb->Handle(), SB_GETTEXTA, 0, LPARAM(buf));
  EXPECT_STREQ(buf, "Порт: COM3");
  sb->Invalidate();
  Pump();
  EXPECT_GT(drawn, 0);
  sb->SetSimpleText("Печать страницы 1 из 3");
  sb->SetSimplePanel(true);
  EXPECT_TRUE(SendMessageA(sb->Handle(), SB_ISSIMPLE, 0, 0));
  // SB_SIMPLEID takes the place of a panel number and asks for the simple text, which is kept
  // apart from the panels' texts.
  SendMessageA(sb->Handle(), SB_GETTEXTA, SB_SIMPLEID, LPARAM(buf));
  EXPECT_STREQ(buf, "Печать страницы 1 из 3");
}

}  // namespace

#include "classlib/imglist.h"

namespace {

// Works on image lists without any form. A strip of 12 by 4 pixels goes into a list of 4 by 4
// images, so it has to be cut into three.
TEST(ImageList, StripsSplitIntoImagesAndKeyColoursStaySeeThrough) {
  TImageList list(nullptr);
  list.SetWidth(4);
  list.SetHeight(4);
  TBitmap strip;
  strip.SetSize(12, 4);  // three images: red, green, blue, each with a fuchsia corner
  const TColor colours[] = {clRed, clLime, clBlue};
  for (int i = 0; i < 3; ++i) {
    strip.Canvas()->Brush()->SetColor(colours[i]);
    strip.Canvas()->FillRect(TRect(i * 4, 0, i * 4 + 4, 4));
    // The key colour sits in the bottom left pixel of each image, at column i * 4 and row 3.
    strip.Canvas()->SetPixels(i * 4, 3, clFuchsia);
  }
  // The result is the index of the first image added, so it is 0 here although three went in.
  EXPECT_EQ(list.AddMasked(&strip, clFuchsia), 0);
  EXPECT_EQ(list.Count(), 3);
  TBitmap target;
  target.SetSize(4, 4);
  target.Canvas()->Brush()->SetColor(clWhite);
  target.Canvas()->FillRect(TRect(0, 0, 4, 4));
  // Image 2 is the blue one. Its pixel (1, 1) covers the white ground, while at (0, 3) the white
  // must remain.
  list.Draw(target.Canvas(), 0, 0, 2);
  EXPECT_EQ(ColorToRGB(target.Canvas()->Pixels(1, 1)), ColorToRGB(clBlue));
  EXPECT_EQ(ColorToRGB(target.Canvas()->Pixels(0, 3)), ColorToRGB(clWhite));  // the key stays see-through
  list.Delete(0);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_THROW(list.Delete(5), EListError);
  list.SetWidth(8);  // a new size empties the list
  EXPECT_EQ(list.Count(), 0);
}

// A list that takes another list's handle without sharing it lets it go in every way without
// harming that list: the first list still draws its images and frees its handle once. When the
// first list goes before, the second is left empty instead of holding what went.
TEST(ImageList, LettingGoOfAnotherListsHandleLeavesThatListWhole) {
  // The ways a handle can be given up. The first four end the borrowing from the taker's side
  // while the owner lives; in the last the owner goes first.
  enum TLetGo { kListEnds, kCleared, kNewHandle, kImageAdded, kOwnerEndsFirst };
  for (TLetGo how : {kListEnds, kCleared, kNewHandle, kImageAdded, kOwnerEndsFirst}) {
    SCOPED_TRACE(int(how));
    auto owner = std::make_unique<TImageList>(nullptr);
    owner->SetWidth(2);
    owner->SetHeight(2);
    TBitmap pic;
    pic.SetSize(2, 2);
    pic.Canvas()->Brush()->SetColor(clRed);
    pic.Canvas()->FillRect(TRect(0, 0, 2, 2));
    owner->Add(&pic, nullptr);
    auto taker = std::make_unique<TImageList>(nullptr);
    int changes = 0;
    taker->OnChange = [&](TObject*) { ++changes; };
    // From here both lists use one native list, which belongs to owner.
    taker->SetHandle(owner->Handle());
    ASSERT_EQ(taker->Count(), 1);
    switch (how) {
      case kListEnds:
        taker.reset();
        break;
      case kCleared:
        taker->Clear();
        break;
      case kNewHandle:
        taker->SetHandle(nullptr);
        break;
      case kImageAdded:
        // Adding must not write into the borrowed list. The taker first makes a copy of its own,
        // so it ends with 2 images while the owner still has 1.
        taker->Add(&pic, nullptr);
        break;
      case kOwnerEndsFirst:
        // Taking the handle may already have counted as a change, so the counter starts again and
        // holds only what the owner's end causes.
        changes = 0;
        owner.reset();
        EXPECT_FALSE(taker->HandleFromElsewhere());
        EXPECT_EQ(taker->Count(), 0);
        EXPECT_EQ(changes, 1);
        // Goes on with the next case of the loop and not just out of the switch: the owner is
        // gone, and the drawing below would use it.
        continue;
    }
    if (how == kImageAdded) {
      EXPECT_EQ(taker->Count(), 2);  // its own copy and the new one
    }
    // the owner draws through its handle as before
    TBitmap target;
    target.SetSize(2, 2);
    target.Canvas()->Brush()->SetColor(clWhite);
    target.Canvas()->FillRect(TRect(0, 0, 2, 2));
    // One image also shows that the picture added to the taker did not end up here. The assertion
    // stops the test before it draws from a list that is not whole.
    ASSERT_EQ(ImageList_GetImageCount(owner->Handle()), 1);
    // Draws through the raw handle, because it is the handle that another list could have freed.
    ImageList_Draw(owner->Handle(), 0, target.Canvas()->Handle(), 0, 0, ILD_NORMAL);
    EXPECT_EQ(ColorToRGB(target.Canvas()->Pixels(1, 1)), ColorToRGB(clRed));
  }
}

}  // namespace

namespace {

TEST_F(ComCtrlsTest, TreeViewNodesSelectionAndExpansionWithRefusals) {
  auto* tv = new TTreeView(Form);
  tv->SetParent(Form);
  tv->SetBounds(10, 10, 300, 250);
  TTreeNodes* n = tv->Items();
  n->BeginUpdate();
  // Builds disk with logs below it and flight below that. Add with a node makes a sibling of that
  // node, so the second drive stands beside disk and not inside it.
  TTreeNode* disk = n->Add(nullptr, "Диск C:");
  TTreeNode* logs = n->AddChild(disk, "Журналы");
  TTreeNode* flight = n->AddChild(logs, "Полёт 1");
  TTreeNode* other = n->Add(disk, "Диск D:");
  n->EndUpdate();
  EXPECT_EQ(n->Count(), 4);
  // Levels start at 0 for a top node, so disk is 0, logs 1 and flight 2.
  EXPECT_EQ(flight->Level(), 2);
  EXPECT_EQ(flight->Parent(), logs);
  // GetNext and Item follow the tree from top to bottom, children before siblings: disk, logs,
  // flight, other. That makes flight number 2 although it is the deepest node.
  EXPECT_EQ(disk->GetNext(), logs);
  EXPECT_EQ(flight->GetNext(), other);
  EXPECT_EQ(n->Item(2), flight);
  EXPECT_TRUE(disk->HasChildren());
  // Counts direct children only: logs but not flight. The Count of the whole collection above
  // takes in all 4 nodes.
  EXPECT_EQ(disk->Count(), 1);

  std::vector<std::string> seen;
  // Both answers are read by the handlers at each call, so the test switches between refusing and
  // allowing without setting new handlers.
  bool allowExpand = false, allowChange = true;
  tv->OnExpanding = [&](TObject*, TTreeNode* N, bool& A) {
    seen.push_back("expanding " + N->Text());
    A = allowExpand;
  };
  tv->OnChanging = [&](TObject*, TTreeNode* N, bool& A) {
    seen.push_back("changing " + N->Text());
    A = allowChange;
  };
  tv->OnChange = [&](TObject*, TTreeNode* N) { seen.push_back("change " + N->Text()); };
  // a click on the label selects; a double click toggles the expansion (refused first)
  TRect r = disk->DisplayRect(true);
  Click(At(tv, r.Left + 3, r.Top + 3));
  // The first click is handled by itself and selects the node. The next two are sent together to
  // make the double click.
  Pump();
  Click(At(tv, r.Left + 3, r.Top + 3));
  Click(At(tv, r.Left + 3, r.Top + 3));
  Pump();
  EXPECT_FALSE(disk->Expanded());
  allowExpand = true;
  // The Right key opens the selected node. It asks through the same event as the double click, and
  // this time the answer is yes.
  InjectKey(VK_RIGHT, true);
  InjectKey(VK_RIGHT, false);
  Pump();
  EXPECT_TRUE(disk->Expanded());
  // a refused change keeps the selection
  allowChange = false;
  InjectKey(VK_DOWN, true);
  InjectKey(VK_DOWN, false);
  Pump();
  EXPECT_EQ(tv->Selected(), disk);
  // The first click gives "changing" and "change". The double click and the Right key each ask to
  // expand. The Down key asks about Журналы and is refused, so no "change" follows.
  EXPECT_EQ(seen, (std::vector<std::string>{"changing Диск C:", "change Диск C:", "expanding Диск C:",
                                            "expanding Диск C:", "changing Журналы"}));
  // selecting a hidden node opens its way; deleting a branch takes its nodes
  allowChange = true;
  // The node lies under logs, which is still closed. Selecting it must open the nodes above it, or
  // the selection could not be seen.
  flight->SetSelected(true);
  EXPECT_TRUE(logs->Expanded());
  EXPECT_EQ(tv->Selected(), flight);
  logs->Delete();
  // Deleting logs takes flight with it, so 2 of the 4 nodes are left. The selected node was one of
  // them, and the selection goes to disk, the parent of the deleted branch.
  EXPECT_EQ(n->Count(), 2);
  EXPECT_EQ(tv->Selected(), disk);
  n->Clear();
  EXPECT_EQ(n->Count(), 0);
  EXPECT_EQ(n->GetFirstNode(), nullptr);
}

}  // namespace

namespace {

TEST_F(ComCtrlsTest, TrackBarMovesByKeysAndClicksAndReportsChanges) {
  auto* t = new TTrackBar(Form);
  t->SetParent(Form);
  t->SetBounds(10, 10, 220, 45);
  t->SetMax(20);
  t->SetPageSize(5);
  std::vector<int> seen;
  t->OnChange = [&](TObject*) { seen.push_back(t->Position()); };
  // A position set in code raises OnChange too, so the list starts with 3.
  t->SetPosition(3);
  t->SetFocus();
  Pump();
  // From 3 the Right key goes to 4, Page Down adds the page of 5 to make 9, and End goes to 20.
  // The second End changes nothing and must not be reported.
  for (UINT k : {VK_RIGHT, VK_NEXT, VK_END, VK_END}) {
    InjectKey(k, true);
    InjectKey(k, false);
  }
  Pump();
  // a click before the thumb pages back
  RECT th;
  // Only the height of the thumb is used, to aim the click at the track. The thumb stands at 20,
  // so a click near the left end lies before it and moves back one page, to 15.
  SendMessageA(t->Handle(), TBM_GETTHUMBRECT, 0, LPARAM(&th));
  Click(At(t, 20, (th.top + th.bottom) / 2));
  Pump();
  EXPECT_EQ(seen, (std::vector<int>{3, 4, 9, 20, 15}));
  t->SetPosition(99);  // clamped
  EXPECT_EQ(t->Position(), 20);
}

}  // namespace

#include "classlib/streaming.h"

namespace {

// Reads a page control with tabs at the left from a layout, checks the window it makes, writes it
// out again, and then changes the position and frees the images while it is shown.
TEST_F(ComCtrlsTest, PageControlTabPositionAndImagesComeFromLayouts) {
  const char* layout = R"(Form1 : TForm {
  Icons : TImageList {
  }
  Pages : TPageControl {
    Left = 10  Top = 10  Width = 300  Height = 200
    TabPosition = tpLeft
    Images = Icons
    First : TTabSheet { Caption = "Один"  ImageIndex = 2 }
    Second : TTabSheet { Caption = "Два" }
  }
})";
  auto* f = NewForm();
  ReadComponentText(f, layout, TLayoutBindings());
  auto* pc = dynamic_cast<TPageControl*>(f->FindComponent("Pages"));
  ASSERT_NE(pc, nullptr);
  EXPECT_EQ(pc->TabPosition(), TTabPosition::tpLeft);
  EXPECT_EQ(pc->Images(), f->FindComponent("Icons"));
  ASSERT_EQ(pc->PageCount(), 2);
  EXPECT_EQ(pc->Pages(0)->ImageIndex(), 2);
  // The second page was given no image index, so it has the default of 0. That is why the written
  // text must not contain it.
  EXPECT_EQ(pc->Pages(1)->ImageIndex(), 0);
  f->Show();
  Pump();
  // Tabs at the side need the window's vertical style, so the position from the layout has to be
  // there when the window is made.
  EXPECT_TRUE(GetWindowLongA(pc->Handle(), GWL_STYLE) & TCS_VERTICAL);
  const TRect page = pc->DisplayRect();
  // With no row of tabs above it, the page starts 4 pixels from the top, the same as later with
  // the tabs at the bottom.
  EXPECT_EQ(page.Top, 4);
  EXPECT_GT(page.Left, 20) << "the page starts right of the column of tabs";
  EXPECT_EQ(pc->Pages(0)->Left(), page.Left);
  TCITEMA it{};
  it.mask = TCIF_IMAGE;
  SendMessageA(pc->Handle(), TCM_GETITEMA, 0, LPARAM(&it));
  EXPECT_EQ(it.iImage, 2) << "the window draws the page's image";
  EXPECT_NE(SendMessageA(pc->Handle(), TCM_GETIMAGELIST, 0, 0), 0);

  const std::string text = WriteComponentText(f);
  for (const char* s : {"TabPosition = tpLeft", "Images = Icons", "ImageIndex = 2"})
    EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
  EXPECT_EQ(text.find("ImageIndex = 0"), std::string::npos) << "the default is not written";

  // the position changes at run time, and a freed image list is let go of
  pc->SetTabPosition(TTabPosition::tpBottom);
  Pump();
  EXPECT_EQ(pc->DisplayRect().Top, 4);
  // The row of tabs now takes more than 20 pixels at the lower edge, so the page has to end above
  // it.
  EXPECT_LT(pc->DisplayRect().Bottom, pc->ClientHeight() - 20);
  // The list is freed while the page control still uses it. Both the property and the window must
  // drop it, or later painting would use a freed handle.
  delete f->FindComponent("Icons");
  EXPECT_EQ(pc->Images(), nullptr);
  EXPECT_EQ(SendMessageA(pc->Handle(), TCM_GETIMAGELIST, 0, 0), 0);
}

// Drags the header divider at x (header client coordinates) by dx.
void DragHeader(HWND header, int x, int dx) {
  // The height of 5 is inside the header. Both ends of the drag are turned into screen
  // coordinates, because the injected mouse works with those.
  POINT a{x, 5}, b{x + dx, 5};
  ClientToScreen(header, &a);
  ClientToScreen(header, &b);
  InjectMouseMove(a);
  InjectMouseButton(a, TInputButton::Left, true);
  // Each step is handled before the next one is sent, so the header has taken the press before the
  // move arrives.
  PumpMessagesUntilIdle();
  InjectMouseMove(b);
  PumpMessagesUntilIdle();
  InjectMouseButton(b, TInputButton::Left, false);
  PumpMessagesUntilIdle();
}

TEST_F(ComCtrlsTest, ListViewColumnsComeFromALayoutAndFollowTheHeader) {
  const char* layout = R"(Form1 : TForm {
  Files : TListView {
    Left = 10
    Top = 10
    Width = 360
    Height = 200
    ViewStyle = vsReport
    Columns = (
      { Caption = "Файл" Width = 150 }
      { Caption = "Размер" Width = 70 Alignment = taRightJustify }
    )
  }
})";
  auto* f = NewForm(420, 320);
  ReadComponentText(f, layout, TLayoutBindings());
  auto* lv = dynamic_cast<TListView*>(f->FindComponent("Files"));
  ASSERT_NE(lv, nullptr);
  ASSERT_EQ(lv->Columns()->Count(), 2);
  EXPECT_EQ(lv->Columns(1)->Caption(), "Размер");
  EXPECT_EQ(lv->Columns(1)->Alignment(), TAlignment::taRightJustify);
  // The rows are added before the form is shown, so the window has to receive them, sub-items
  // included, when it is made.
  for (const char* name : {"log_01.bin", "log_02.bin"}) {
    TListItem* it = lv->Items()->Add();
    it->SetCaption(name);
    it->SubItems()->Add("1024");
  }
  f->Show();
  Pump();
  HWND header = reinterpret_cast<HWND>(SendMessageA(lv->Handle(), LVM_GETHEADER, 0, 0));
  ASSERT_NE(header, nullptr);
  EXPECT_TRUE(IsWindowVisible(header));
  EXPECT_EQ(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0), 2);

  std::vector<std::string> clicked;
  lv->OnColumnClick = [&](TObject*, TListColumn* C) { clicked.push_back(C->Caption()); };
  // The first column is 150 wide and the second 70, so x = 190 lies in the second section. The
  // same screen point is used again at the end of the test.
  POINT p{190, 5};
  ClientToScreen(header, &p);
  Click(p);
  Pump();
  EXPECT_EQ(clicked, (std::vector<std::string>{"Размер"}));

  // without FullDrag the rows wait for the release; either way the column takes the width
  int during = -1;
  // The header holds the mouse capture while a divider is dragged, so the width is noted only if
  // the rows are painted in the middle of a drag.
  lv->OnAdvancedCustomDraw = [&](TCustomListView*, const TRect&, TCustomDrawStage, bool&) {
    if (GetCapture() == header) during = int(SendMessageA(lv->Handle(), LVM_GETCOLUMNWIDTH, 0, 0));
  };
  // The divider stands at 150 and is gripped one pixel before it. Pulling it by 40 makes the first
  // column 190 wide.
  DragHeader(header, 149, 40);
  EXPECT_EQ(during, -1);
  EXPECT_EQ(lv->Columns(0)->Width(), 190);
  lv->OnAdvancedCustomDraw = nullptr;
  // The row reaches across both columns: 190 + 70 = 260.
  EXPECT_EQ(lv->Items()->Item(0)->DisplayRect().Right, 260);
  // a width set in code reaches the header
  lv->Columns(1)->SetWidth(90);
  HDITEMA hi;
  hi.mask = HDI_WIDTH;
  SendMessageA(header, HDM_GETITEMA, 1, LPARAM(&hi));
  EXPECT_EQ(hi.cxy, 90);
  // a column added with the window there joins the header; the sizes stay under theirs
  lv->Columns()->Add()->SetCaption("Дата");
  EXPECT_EQ(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0), 3);
  char size[16] = {};
  LVITEMA sub;
  // Sub-item 0 would be the caption; 1 is the first text beside it, the size. The message's own
  // index 1 means the second row.
  sub.iSubItem = 1;
  sub.pszText = size;
  sub.cchTextMax = sizeof size;
  SendMessageA(lv->Handle(), LVM_GETITEMTEXTA, 1, LPARAM(&sub));
  EXPECT_STREQ(size, "1024");
  // The extra column is removed again, because the copy read back at the end must have just the
  // two columns of the layout.
  lv->Columns()->Delete(2);
  // without ColumnClick the sections neither press nor click
  lv->SetColumnClick(false);
  // The header is fetched again, because the change of style may have put a new window in its
  // place.
  header = reinterpret_cast<HWND>(SendMessageA(lv->Handle(), LVM_GETHEADER, 0, 0));
  EXPECT_FALSE(GetWindowLongA(header, GWL_STYLE) & HDS_BUTTONS);
  Click(p);
  Pump();
  EXPECT_EQ(clicked.size(), 1u);
  // written out and read back, the columns keep what they were given
  std::string text = WriteComponentText(f);
  EXPECT_NE(text.find("Columns = ("), std::string::npos);
  auto* g = NewForm();
  ReadComponentText(g, text, TLayoutBindings());
  auto* copy = dynamic_cast<TListView*>(g->FindComponent("Files"));
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->Columns()->Count(), 2);
  // The width from the drag is what gets stored, not the 150 the layout began with.
  EXPECT_EQ(copy->Columns(0)->Width(), 190);
  EXPECT_EQ(copy->Columns(1)->Alignment(), TAlignment::taRightJustify);
}

TEST_F(ComCtrlsTest, ListViewAutoSizedColumnFollowsItsLongestText) {
  auto* lv = new TListView(Form);
  lv->SetParent(Form);
  lv->SetBounds(10, 10, 380, 200);
  lv->SetViewStyle(TViewStyle::vsReport);
  TListColumn* name = lv->AddColumn("Файл", 40);
  // The starting width of 40 no longer counts after this: the column takes its width from the
  // texts in it.
  name->SetAutoSize(true);
  lv->AddColumn("Размер", 60);
  lv->Items()->Add()->SetCaption("a.log");
  Pump();
  int shortWidth = name->Width();
  lv->Items()->Add()->SetCaption("очень длинное имя файла журнала.log");
  // There is no Pump before this check, so the width has to be up to date as soon as the caption
  // is set.
  EXPECT_GT(name->Width(), shortWidth + 100);
  EXPECT_EQ(SendMessageA(lv->Handle(), LVM_GETCOLUMNWIDTH, 0, 0), name->Width());
  EXPECT_EQ(lv->Columns(1)->Width(), 60);  // the other column keeps its width
}

TEST_F(ComCtrlsTest, ListViewHeaderShowsOnlyInTheReportViewAndWhenAsked) {
  auto* lv = new TListView(Form);
  lv->SetParent(Form);
  lv->SetBounds(10, 10, 300, 200);
  lv->AddColumn("Имя", 120);
  for (const char* s : {"A", "B", "C"}) lv->Items()->Add()->SetCaption(s);
  // Selected once, before the loop, so the same selection has to last through all the view changes
  // that follow.
  lv->Items()->Item(1)->SetSelected(true);
  struct {
    TViewStyle View;
    bool ShowHeaders;
    bool Header;
  } cases[] = {{TViewStyle::vsReport, true, true},
               {TViewStyle::vsIcon, true, false},
               {TViewStyle::vsSmallIcon, true, false},
               {TViewStyle::vsList, true, false},
               {TViewStyle::vsReport, false, false}};
  for (auto& c : cases) {
    lv->SetShowColumnHeaders(c.ShowHeaders);
    lv->SetViewStyle(c.View);
    Pump();
    // The header is looked up as a child window by its class name. It may be absent or merely
    // hidden; the comparison below takes both as not shown.
    HWND header = FindWindowExA(lv->Handle(), nullptr, "SysHeader32", nullptr);
    EXPECT_EQ(header && IsWindowVisible(header), c.Header) << int(c.View) << c.ShowHeaders;
    EXPECT_TRUE(lv->Items()->Item(1)->Selected());  // the selection survives the switch
    EXPECT_EQ(lv->Items()->Item(2)->Caption(), "C");
  }
}

// Image lists freed while a list view still shows them, alone or by their owner (the form).
TEST_F(ComCtrlsTest, ListViewOutlivesItsImageLists) {
  // The first turn frees the lists one by one under a living list view; the second frees the whole
  // form, which has to take list view and lists apart without using what has already gone.
  for (bool ByOwner : {false, true}) {
    TForm* f = NewForm(300, 200);
    auto* lv = new TListView(f);
    auto* large = new TImageList(f);  // made after the list view: the form frees them first
    auto* small = new TImageList(f);
    lv->SetParent(f);
    lv->SetBounds(10, 10, 250, 150);
    lv->SetLargeImages(large);
    lv->SetSmallImages(small);
    lv->SetViewStyle(TViewStyle::vsSmallIcon);
    lv->Items()->Add()->SetCaption("Полёт.log");
    f->Show();
    Pump();
    if (ByOwner) {
      // The form is the newest one, so it is the last entry. It is taken off before it is deleted,
      // so that the fixture keeps no pointer to it.
      Forms.pop_back();
      delete f;
      continue;
    }
    delete large;
    delete small;
    // Lets the list view paint without its images before it is asked about them.
    Pump();
    EXPECT_EQ(lv->SmallImages(), nullptr);
  }
}

TEST_F(ComCtrlsTest, ListViewCaptionEditsAskTheOwnerAndTakeWhatItLeaves) {
  auto* lv = new TListView(Form);
  lv->SetParent(Form);
  lv->SetBounds(10, 10, 300, 200);
  lv->SetViewStyle(TViewStyle::vsList);
  for (const char* s : {"Полёт 1", "Полёт 2"}) lv->Items()->Add()->SetCaption(s);
  Pump();
  bool allow = true;
  std::vector<std::string> edited;
  lv->OnEditing = [&](TObject*, TListItem*, bool& Allow) { Allow = allow; };
  // The text comes by reference, and what the handler leaves in it becomes the caption. The text
  // as typed is noted first, so the two can be told apart.
  lv->OnEdited = [&](TObject*, TListItem*, std::string& S) {
    edited.push_back(S);
    S += " (копия)";
  };
  TListItem* item = lv->Items()->Item(1);
  // The rest needs the edit field, so the test stops here if editing does not start.
  ASSERT_TRUE(item->EditCaption());
  EXPECT_TRUE(lv->IsEditing());
  HWND edit = reinterpret_cast<HWND>(SendMessageA(lv->Handle(), LVM_GETEDITCONTROL, 0, 0));
  // Replaces the whole text at once instead of typing it; Enter then ends the edit and hands the
  // text to OnEdited.
  SetWindowTextA(edit, "Испытание");
  InjectKey(VK_RETURN, true);
  InjectKey(VK_RETURN, false);
  Pump();
  EXPECT_FALSE(lv->IsEditing());
  EXPECT_EQ(edited, (std::vector<std::string>{"Испытание"}));
  EXPECT_EQ(item->Caption(), "Испытание (копия)");
  char buf[64] = {};
  LVITEMA it;
  it.pszText = buf;
  it.cchTextMax = sizeof buf;
  // Reads the caption from the window, which must show the handler's version and not the text that
  // was typed.
  SendMessageA(lv->Handle(), LVM_GETITEMTEXTA, 1, LPARAM(&it));
  EXPECT_STREQ(buf, "Испытание (копия)");

  // Escape: OnEdited is not asked and nothing changes
  ASSERT_TRUE(item->EditCaption());
  InjectKey(VK_ESCAPE, true);
  InjectKey(VK_ESCAPE, false);
  Pump();
  // Still the one entry from the first edit.
  EXPECT_EQ(edited.size(), 1u);
  EXPECT_EQ(item->Caption(), "Испытание (копия)");

  allow = false;
  EXPECT_FALSE(item->EditCaption());
  EXPECT_FALSE(lv->IsEditing());
  // The handler agrees again, so in the next attempt ReadOnly alone is what prevents the edit.
  allow = true;
  lv->SetReadOnly(true);
  EXPECT_FALSE(item->EditCaption());
  EXPECT_FALSE(lv->IsEditing());
}

TEST_F(ComCtrlsTest, ListViewCheckBoxesKeepWhatTheItemsSayAndFollowClicks) {
  const char* layout = R"(Form1 : TForm {
  Files : TListView {
    Left = 10
    Top = 10
    Width = 360
    Height = 200
    ViewStyle = vsReport
    Checkboxes = True
    GridLines = True
    Columns = ( { Caption = "Файл" Width = 150 } )
  }
})";
  auto* f = NewForm(420, 320);
  ReadComponentText(f, layout, TLayoutBindings());
  auto* lv = dynamic_cast<TListView*>(f->FindComponent("Files"));
  ASSERT_NE(lv, nullptr);
  EXPECT_TRUE(lv->Checkboxes());
  EXPECT_TRUE(lv->GridLines());
  for (const char* s : {"Полёт 1", "Полёт 2", "Полёт 3"}) lv->Items()->Add()->SetCaption(s);
  lv->Items()->Item(2)->SetChecked(true);  // before the window exists
  f->Show();
  Pump();
  // Gives the number of the state image the window shows for an item. With check boxes, 1 is an
  // empty box and 2 a ticked one; 0 means no state image.
  const auto native = [&](int I) {
    return STATEIMAGEMASKTOINDEX(UINT(SendMessageA(lv->Handle(), LVM_GETITEMSTATE, WPARAM(I), LVIS_STATEIMAGEMASK)));
  };
  EXPECT_EQ(SendMessageA(lv->Handle(), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), LRESULT(LVS_EX_CHECKBOXES | LVS_EX_GRIDLINES));
  EXPECT_EQ(native(0), 1u);
  EXPECT_EQ(native(2), 2u);
  // a click on the box checks the item and says so
  std::vector<TItemChange> changes;
  lv->OnChange = [&](TObject*, TListItem*, TItemChange C) { changes.push_back(C); };
  const TRect r = lv->Items()->Item(0)->DisplayRect();
  // Eight pixels from the left edge of the row is inside the check box; a click further right
  // would meet the caption instead.
  Click(At(lv, r.Left + 8, (r.Top + r.Bottom) / 2));
  Pump();
  EXPECT_TRUE(lv->Items()->Item(0)->Checked());
  EXPECT_FALSE(changes.empty());
  Shot(f, "list_view_checkboxes_standard");
  // what the items say outlives a new window, and a new window is no change
  changes.clear();
  lv->SetViewStyle(TViewStyle::vsList);
  lv->SetHideSelection(false);  // recreates the window
  Pump();
  // Handing the check marks to a new window sets item states there, and that must not reach the
  // handler as if somebody had changed them.
  EXPECT_TRUE(changes.empty());
  // Item 0 was ticked by the click and item 2 in code. Both marks must be there in the new window,
  // and item 1 must still be empty.
  EXPECT_EQ(native(0), 2u);
  EXPECT_EQ(native(1), 1u);
  EXPECT_TRUE(lv->Items()->Item(2)->Checked());
  // without boxes the items show their StateIndex pictures instead
  lv->SetCheckboxes(false);
  lv->Items()->Item(1)->SetStateIndex(0);
  // Item 0 is still ticked as far as its data goes, but with the boxes off the window must show no
  // mark for it.
  EXPECT_EQ(native(0), 0u);
  // The window counts state images from 1 and keeps 0 for none, so StateIndex 0 arrives there as
  // 1.
  EXPECT_EQ(native(1), 1u);
  const std::string text = WriteComponentText(f);
  // Check boxes are off again, which is the default, so the written text must not mention them,
  // while the grid lines still differ from their default and are stored.
  EXPECT_EQ(text.find("Checkboxes"), std::string::npos) << text;
  EXPECT_NE(text.find("GridLines = True"), std::string::npos) << text;
}

}  // namespace
