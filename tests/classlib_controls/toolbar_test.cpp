// TToolBar and TToolButton: button placement, clicks, check groups, drop-down menus, the
// custom-draw events and tool buttons read from a layout.
#include "classlib/toolbar.h"

#include "classlib/extctrls.h"
#include "classlib/streaming.h"
#include "platform/controls/controls.h"
#include "tests/classlib_visual/visual_fixture.h"

namespace {

// Every test starts from a shown form holding an empty toolbar. Form owns the bar and the buttons
// added to it, while Bar is the buttons' parent. Layout and painting are examined after Pump has
// delivered the waiting messages. Clicks are injected as mouse input, so they take the route of a
// real user's click instead of calling OnClick directly.
class ToolBarTest : public VisualTest {
 protected:
  TForm* Form = nullptr;
  TToolBar* Bar = nullptr;
  void SetUp() override {
    VisualTest::SetUp();
    Form = NewForm(420, 320);
    Bar = new TToolBar(Form);
    Bar->SetParent(Form);
    Form->Show();
    Pump();
  }
  // The style is set before the parent, so the button joins the bar already in its final kind.
  // Buttons line up in the order of these calls: the third one added has Index 2. The caller pumps
  // when it needs the result on screen.
  TToolButton* AddButton(TToolButtonStyle Style, const std::string& Name = "") {
    auto* b = new TToolButton(Form);
    if (!Name.empty()) b->SetName(Name);
    b->SetStyle(Style);
    b->SetParent(Bar);
    return b;
  }
  void ClickAt(TControl* C, int X, int Y) {
    Click(At(C, X, Y));
    Pump();
  }
  // A button's bounds are in the bar's coordinates, so the click is aimed at Bar. They are read at
  // the moment of the call, which keeps the helper right after buttons have moved or changed
  // width.
  void ClickButton(TToolButton* B) { ClickAt(Bar, B->Left() + B->Width() / 2, B->Top() + B->Height() / 2); }
};

TEST_F(ToolBarTest, ButtonsTakeTheirNativePlacesAndClick) {
  TToolButton* open = AddButton(tbsButton);
  TToolButton* gap = AddButton(tbsSeparator);
  TToolButton* save = AddButton(tbsButton);
  TToolButton* off = AddButton(tbsButton);
  off->SetEnabled(false);
  Pump();
  EXPECT_EQ(Bar->Align(), alTop);
  // The places add up from the left: a button takes 23 pixels and the separator 8, so the third
  // starts at 23 + 8 = 31 and ends at 31 + 23 = 54.
  EXPECT_EQ(open->BoundsRect(), TRect(0, 0, 23, 22));
  EXPECT_EQ(gap->BoundsRect(), TRect(23, 0, 31, 22));
  EXPECT_EQ(save->BoundsRect(), TRect(31, 0, 54, 22));
  EXPECT_EQ(save->Index(), 2);

  std::vector<TObject*> clicks;
  // One handler serves all three buttons and records its sender, so the list shows both who was
  // clicked and in what order.
  for (TToolButton* b : {open, save, off}) b->OnClick = [&](TObject* S) { clicks.push_back(S); };
  ClickButton(save);
  ClickButton(off);
  ClickButton(open);
  // The disabled button was clicked between the other two and must leave no entry.
  EXPECT_EQ(clicks, (std::vector<TObject*>{save, open}));

  // Moving a button, hiding one and widening the buttons all move the others along.
  save->SetIndex(0);
  // The order is now save, open, gap, off.
  EXPECT_EQ(Bar->Buttons(0), save);
  EXPECT_EQ(open->Left(), 23);
  gap->SetVisible(false);
  // Only save and open stand before it now, 23 + 23 = 46; the hidden separator's 8 pixels are
  // gone.
  EXPECT_EQ(off->Left(), 46);
  Bar->SetButtonWidth(30);
  // The new width applies to the existing buttons too: 30 + 30 = 60.
  EXPECT_EQ(off->Left(), 60);
  // A freed button leaves the bar.
  delete open;
  // The hidden separator still counts, here and in the native bar: save, gap and off make 3. Only
  // save takes room before off, which therefore lands at 30.
  EXPECT_EQ(Bar->ButtonCount(), 3);
  EXPECT_EQ(SendMessageA(Bar->Handle(), TB_BUTTONCOUNT, 0, 0), 3);
  EXPECT_EQ(off->Left(), 30);
}

TEST_F(ToolBarTest, GroupedCheckButtonsKeepOneDownAndDownIsSetBeforeOnClick) {
  TToolButton* plain = AddButton(tbsCheck);
  TToolButton* a = AddButton(tbsCheck);
  TToolButton* b = AddButton(tbsCheck);
  TToolButton* c = AddButton(tbsCheck);
  for (TToolButton* x : {a, b, c}) x->SetGrouped(true);
  std::vector<bool> seen;
  // The state is read inside the handler, so the test fails if Down changes only after the event.
  b->OnClick = [&](TObject*) { seen.push_back(b->Down()); };
  plain->OnClick = [&](TObject*) { seen.push_back(plain->Down()); };
  Pump();

  ClickButton(a);
  ClickButton(b);
  EXPECT_FALSE(a->Down());
  EXPECT_TRUE(b->Down());
  ClickButton(plain);
  ClickButton(plain);
  // One entry from b going down, then two from plain, which goes down on its first click and up on
  // its second. Button a has no handler and adds nothing.
  EXPECT_EQ(seen, (std::vector<bool>{true, true, false}));
  EXPECT_TRUE(b->Down());  // a plain check button is no member of the group

  // From code: the group follows, and so does the native bar.
  c->SetDown(true);
  EXPECT_FALSE(b->Down());
  HWND h = Bar->Handle();
  // This message takes a command identifier, not a position, so the check relies on the bar using
  // each button's index as its command.
  EXPECT_TRUE(SendMessageA(h, TB_ISBUTTONCHECKED, WPARAM(c->Index()), 0));
  EXPECT_FALSE(SendMessageA(h, TB_ISBUTTONCHECKED, WPARAM(b->Index()), 0));
}

TEST_F(ToolBarTest, DropDownArrowRunsTheMenuAndTheBodyClicks) {
  auto* menu = new TPopupMenu(Form);
  auto* item = new TMenuItem(Form);
  item->SetCaption("Первый");
  menu->Items()->Add(item);
  int picked = 0;
  item->OnClick = [&](TObject*) { ++picked; };
  TToolButton* dd = AddButton(tbsDropDown);
  dd->SetDropdownMenu(menu);
  int clicks = 0, closed = 0;
  dd->OnClick = [&](TObject*) { ++clicks; };
  TWndMethod old = Bar->WindowProc;
  // The hook counts the closing notification and passes every message on to the previous
  // procedure, without which the bar would stop working.
  Bar->WindowProc = [&](TMessage& M) {
    if (M.Msg == CN_DROPDOWNCLOSED) ++closed;
    old(M);
  };
  Pump();
  // The arrow's width follows the system's scroll bar width. With a scroll bar of 17 pixels the
  // arrow takes 15 and the whole button 23 + 15 = 38.
  int arrow = GetSystemMetrics(SM_CXVSCROLL) - 2;
  EXPECT_EQ(dd->Width(), 23 + arrow);

  // Three pixels in from the right edge lies within the arrow part.
  POINT p = At(Bar, dd->Width() - 3, 5);
  InjectMouseMove(p);
  InjectMouseButton(p, TInputButton::Left, true);
  // The keys are injected before Pump because the open menu runs its own message loop and would
  // not return without them. Down highlights the only item and Return picks it.
  InjectKey(VK_DOWN, true);
  InjectKey(VK_RETURN, true);
  InjectMouseButton(p, TInputButton::Left, false);
  Pump();
  EXPECT_EQ(picked, 1);
  // The menu remembers which component opened it.
  EXPECT_EQ(menu->PopupComponent(), dd);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(clicks, 0);

  // An x of 4 falls in the body, left of the arrow, so this raises OnClick and leaves the menu
  // alone.
  ClickAt(Bar, 4, 5);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(picked, 1);

  // Without a menu the arrow is part of the button.
  dd->SetDropdownMenu(nullptr);
  ClickAt(Bar, dd->Width() - 3, 5);
  EXPECT_EQ(clicks, 2);
  // The hook refers to local variables of this test, and the bar outlives them, so the old
  // procedure must be back before the test returns.
  Bar->WindowProc = old;
}

TEST_F(ToolBarTest, CustomDrawEventsSeeStagesButtonsAndStates) {
  TToolButton* a = AddButton(tbsCheck);
  AddButton(tbsDivider);
  TToolButton* b = AddButton(tbsButton);
  a->SetDown(true);
  b->SetEnabled(false);
  std::vector<std::string> calls;
  // A button event for the divider would show up as "?". The expected list has none, so dividers
  // raise no button events.
  auto name = [&](TToolButton* x) { return x == a ? std::string("a") : x == b ? std::string("b") : std::string("?"); };
  Bar->OnAdvancedCustomDraw = [&](TToolBar* S, const TRect& R, TCustomDrawStage Stage, bool& Def) {
    EXPECT_EQ(S, Bar);
    EXPECT_EQ(R, Bar->ClientRect());
    calls.push_back(Stage == TCustomDrawStage::cdPrePaint ? "bar-pre" : "bar-post");
    if (Stage == TCustomDrawStage::cdPrePaint) {
      S->Canvas()->Brush()->SetColor(clLime);
      S->Canvas()->FillRect(R);
      // Refusing the default keeps the bar's own background off the lime fill. The buttons are
      // still drawn, as their events after "bar-pre" show.
      Def = false;
    }
  };
  Bar->OnAdvancedCustomDrawButton = [&](TToolBar* S, TToolButton* Btn, TCustomDrawState St, TCustomDrawStage Stage,
                                        TTBCustomDrawFlags&, bool& Def) {
    std::string s = name(Btn) + (Stage == TCustomDrawStage::cdPrePaint ? "-pre" : "-post");
    if (St.Contains(TCustomDrawStateItem::cdsChecked)) s += " checked";
    if (St.Contains(TCustomDrawStateItem::cdsDisabled)) s += " disabled";
    calls.push_back(s);
    if (Btn == a && Stage == TCustomDrawStage::cdPrePaint) {
      S->Canvas()->Brush()->SetColor(clRed);
      S->Canvas()->FillRect(Btn->BoundsRect());
      // Refusing the default drawing does not cancel the later stage: "a-post checked" is still
      // expected.
      Def = false;
    }
  };
  Bar->Invalidate();
  Pump();
  // The exact match also demands a single paint pass: the bar's events enclose those of the
  // buttons, which come in bar order, each with its own pair of stages.
  EXPECT_EQ(calls, (std::vector<std::string>{"bar-pre", "a-pre checked", "a-post checked", "b-pre disabled",
                                             "b-post disabled", "bar-post"}));
  // The first point is the middle of the 23 by 22 button, the second lies well past the last
  // button. Both go through screen coordinates because pixels are read from the form's image, not
  // the bar's.
  TPoint inA = Bar->ClientToScreen(TPoint(a->Left() + 11, 11)), free = Bar->ClientToScreen(TPoint(300, 11));
  TPoint fa = Form->ScreenToClient(inA), ff = Form->ScreenToClient(free);
  POINT pa = ImagePoint(Form, fa.X, fa.Y), pf = ImagePoint(Form, ff.X, ff.Y);
  EXPECT_EQ(Pixel(Form, pa.x, pa.y), Rgb(RGB(255, 0, 0)));  // the button left to its event
  EXPECT_EQ(Pixel(Form, pf.x, pf.y), Rgb(RGB(0, 255, 0)));  // the background left to the bar's event
}

TEST_F(ToolBarTest, OnlyADividerDrawsALineOnAPlainBar) {
  AddButton(tbsButton);
  TToolButton* sep = AddButton(tbsSeparator);
  TToolButton* div = AddButton(tbsDivider);
  Bar->Invalidate();
  Pump();
  auto column = [&](TToolButton* B) {
    // The sample is one pixel left of the middle, where the dark half of the etched line runs; in
    // a gap 8 pixels wide that is offset 3.
    TPoint c = Form->ScreenToClient(Bar->ClientToScreen(TPoint(B->Left() + B->Width() / 2 - 1, B->Height() / 2)));
    POINT p = ImagePoint(Form, c.X, c.Y);
    return Pixel(Form, p.x, p.y);
  };
  EXPECT_EQ(column(div), Rgb(GetSysColor(COLOR_BTNSHADOW)));
  EXPECT_EQ(column(sep), Rgb(GetSysColor(COLOR_BTNFACE)));
}

// Hidden buttons take no room, and a control sitting in a wide separator gap (the way a window
// puts a close button into its bar) keeps covering the gap's line on every paint, not only on
// the first one.
TEST_F(ToolBarTest, HiddenButtonsAndAControlInAGapAgreeWithTheNativeBar) {
  // A flat bar draws a line in its separators too, which the covering checks at the end depend on.
  Bar->SetFlat(true);
  AddButton(tbsButton);  // the first button, shown
  TToolButton* hiddenBefore = AddButton(tbsButton);
  TToolButton* gap = AddButton(tbsSeparator);
  TToolButton* hiddenAfter = AddButton(tbsButton);
  TToolButton* last = AddButton(tbsButton);
  gap->SetWidth(68);
  auto* guest = new TSpeedButton(Form);
  guest->SetParent(Bar);
  guest->SetFlat(true);
  guest->SetCaption("Close");
  hiddenBefore->SetVisible(false);
  hiddenAfter->SetVisible(false);
  // The guest does not follow the gap by itself, so this is called again after each change that
  // moves the gap.
  auto placeGuest = [&] { guest->SetBounds(gap->Left(), gap->Top(), gap->Width(), gap->Height()); };
  placeGuest();
  auto agree = [&](const char* When) {
    for (int i = 0; i < Bar->ButtonCount(); ++i) {
      TToolButton* b = Bar->Buttons(i);
      RECT r{};
      // The native bar returns zero for a hidden button's rectangle, so the result doubles as its
      // visibility, and r is compared only when it was filled in.
      bool shown = SendMessageA(Bar->Handle(), TB_GETITEMRECT, WPARAM(i), LPARAM(&r)) != 0;
      EXPECT_EQ(shown, b->Visible()) << When << ", button " << i;
      if (shown) {
        EXPECT_EQ(TRect(r.left, r.top, r.right, r.bottom), b->BoundsRect()) << When << ", button " << i;
      }
    }
  };
  agree("two hidden");
  // The hidden button before the gap takes nothing: 23 for the first button, then 23 + 68 = 91,
  // where the last button follows directly.
  EXPECT_EQ(gap->BoundsRect(), TRect(23, 0, 91, 22));
  EXPECT_EQ(last->Left(), 91);
  hiddenBefore->SetVisible(true);
  placeGuest();
  agree("one shown again");
  // The button shown again pushes everything by 23: the gap to 46 and the last button to 46 + 68 =
  // 114.
  EXPECT_EQ(gap->Left(), 46);
  EXPECT_EQ(last->Left(), 114);
  EXPECT_EQ(guest->Left(), 46);

  // the flat bar draws the gap's line first, the control paints over all of it
  auto lineColumn = [&] {
    TPoint c = Form->ScreenToClient(Bar->ClientToScreen(TPoint(gap->Left() + gap->Width() / 2 - 1, 3)));
    POINT p = ImagePoint(Form, c.X, c.Y);
    return Pixel(Form, p.x, p.y);
  };
  for (int paint = 1; paint <= 3; ++paint) {
    Bar->Invalidate();
    Pump();
    EXPECT_EQ(lineColumn(), Rgb(GetSysColor(COLOR_BTNFACE))) << "paint " << paint;
  }
  guest->SetVisible(false);
  Pump();
  EXPECT_EQ(lineColumn(), Rgb(GetSysColor(COLOR_BTNSHADOW)));  // the line is there to be covered
}

TEST_F(ToolBarTest, ImagesDrawFromTheImageList) {
  auto* list = new TImageList(Form);
  TBitmap bmp(16, 16, TPixelFormat::pf24bit);
  bmp.Canvas()->Brush()->SetColor(clBlue);
  bmp.Canvas()->FillRect(TRect(0, 0, 16, 16));
  list->Add(&bmp, nullptr);
  Bar->SetImages(list);
  TToolButton* b = AddButton(tbsButton);
  b->SetImageIndex(0);
  Pump();
  TPoint c = Form->ScreenToClient(Bar->ClientToScreen(TPoint(b->Left() + b->Width() / 2, b->Top() + b->Height() / 2)));
  POINT p = ImagePoint(Form, c.X, c.Y);
  EXPECT_EQ(Pixel(Form, p.x, p.y), Rgb(RGB(0, 0, 255)));
  delete list;  // the bar forgets it
  EXPECT_EQ(Bar->Images(), nullptr);
  EXPECT_EQ(SendMessageA(Bar->Handle(), TB_GETIMAGELIST, 0, 0), 0);
  // The button still has image index 0, so this repaint would reach for the freed list if the bar
  // or its window had kept it.
  Bar->Invalidate();
  Pump();
}

TEST_F(ToolBarTest, EdgesTakeTheirWidthOutOfTheClientArea) {
  // Alignment goes first, since a bar aligned to the top would not keep the bounds set next.
  Bar->SetAlign(alNone);
  Bar->SetBounds(0, 0, 200, 30);
  // Each of the inner and outer styles other than esNone takes one pixel from every listed side.
  // Raised plus lowered at the top gives 2; lowered alone on all four sides leaves (1, 1, 199,
  // 29); with no sides or no styles the client area is the whole window.
  struct Case {
    TEdgeBorders borders;
    TEdgeStyle inner, outer;
    TRect client;  // in window coordinates
  } cases[] = {
      {TEdgeBorders{ebTop}, TEdgeStyle::esRaised, TEdgeStyle::esLowered, TRect(0, 2, 200, 30)},
      {TEdgeBorders{}, TEdgeStyle::esRaised, TEdgeStyle::esLowered, TRect(0, 0, 200, 30)},
      {TEdgeBorders{ebLeft, ebTop, ebRight, ebBottom}, TEdgeStyle::esNone, TEdgeStyle::esLowered, TRect(1, 1, 199, 29)},
      {TEdgeBorders{ebBottom}, TEdgeStyle::esNone, TEdgeStyle::esNone, TRect(0, 0, 200, 30)},
  };
  for (auto& c : cases) {
    Bar->SetEdgeBorders(c.borders);
    Bar->SetEdgeInner(c.inner);
    Bar->SetEdgeOuter(c.outer);
    Pump();
    TPoint o = Bar->ClientToScreen(TPoint(0, 0));
    RECT wr;
    GetWindowRect(Bar->Handle(), &wr);
    // The client origin's offset from the window's corner, with the client size, gives the client
    // area in window coordinates. In the first case that is offset (0, 2) and size 200 by 28.
    TRect got = Bounds(o.X - wr.left, o.Y - wr.top, Bar->ClientWidth(), Bar->ClientHeight());
    EXPECT_EQ(got, c.client) << int(c.inner) << "/" << int(c.outer);
  }
  // the default etched line: shadow over highlight
  Bar->SetEdgeBorders(TEdgeBorders{ebTop});
  Bar->SetEdgeInner(TEdgeStyle::esRaised);
  Bar->SetEdgeOuter(TEdgeStyle::esLowered);
  Pump();
  // The edge lies outside the client area, so it is reached through screen coordinates: two rows
  // above client row 0 is the outer line, one row above it the inner.
  TPoint top = Form->ScreenToClient(TPoint(Bar->ClientToScreen(TPoint(100, 0)).X, Bar->ClientToScreen(TPoint(0, 0)).Y - 2));
  POINT p = ImagePoint(Form, top.X, top.Y);
  EXPECT_EQ(Pixel(Form, p.x, p.y), Rgb(GetSysColor(COLOR_BTNSHADOW)));
  EXPECT_EQ(Pixel(Form, p.x, p.y + 1), Rgb(GetSysColor(COLOR_BTNHIGHLIGHT)));
}

TEST_F(ToolBarTest, AnOwnerFreesItsImageListAndMenuBeforeTheBarSafely) {
  // created after the bar and its button, so the owner frees them first
  auto* f = NewForm(200, 100);
  auto* bar = new TToolBar(f);
  bar->SetParent(f);
  auto* b = new TToolButton(f);
  b->SetStyle(tbsDropDown);
  b->SetParent(bar);
  auto* list = new TImageList(f);
  auto* menu = new TPopupMenu(f);
  bar->SetImages(list);
  b->SetDropdownMenu(menu);
  f->Show();
  Pump();
  // The form is taken off the fixture's list before it is deleted here, so the list keeps no
  // pointer to it. It is the last entry, being the newest form.
  Forms.pop_back();
  delete f;  // the leak and address checkers watch this
  Pump();
}

TEST_F(ToolBarTest, ToolButtonsNestInALayout) {
  auto* f = NewForm(300, 200);
  int clicks = 0;
  TLayoutBindings bindings;
  // The layout names its handler as @ViewClick; this binding supplies the function behind that
  // name and must exist before the text is read.
  bindings.Handler("ViewClick", TNotifyEvent([&](TObject*) { ++clicks; }));
  ReadComponentText(f, R"(Form1 : TForm {
  Menu1 : TPopupMenu {
  }
  Bar1 : TToolBar {
    ShowCaptions = True
    Flat = True
    Btn1 : TToolButton {
      Caption = "Вид"
      Style = tbsCheck
      Grouped = True
      OnClick = @ViewClick
    }
    Btn2 : TToolButton {
      Style = tbsCheck
      Grouped = True
      Down = True
    }
    Sep1 : TToolButton {
      Style = tbsSeparator
      Width = 12
    }
    Btn3 : TToolButton {
      Style = tbsDropDown
      DropdownMenu = Menu1
      ImageIndex = 2
    }
  }
})",
                    bindings);
  auto* bar = dynamic_cast<TToolBar*>(f->FindComponent("Bar1"));
  ASSERT_NE(bar, nullptr);
  // The assertion stops the test here if buttons are lacking, since the lines below index up to 3.
  ASSERT_EQ(bar->ButtonCount(), 4);
  auto* btn1 = dynamic_cast<TToolButton*>(f->FindComponent("Btn1"));
  auto* btn2 = bar->Buttons(1);
  auto* sep = bar->Buttons(2);
  auto* btn3 = bar->Buttons(3);
  EXPECT_EQ(bar->Buttons(0), btn1);
  EXPECT_EQ(btn1->Parent(), bar);
  EXPECT_TRUE(bar->Flat() && bar->ShowCaptions());
  EXPECT_TRUE(btn2->Down());
  EXPECT_EQ(btn3->DropdownMenu(), f->FindComponent("Menu1"));
  EXPECT_EQ(btn3->ImageIndex(), 2);
  f->Show();
  Pump();
  EXPECT_EQ(sep->Width(), 12);
  // The position is computed from the neighbour, because captions are shown and button widths then
  // depend on the text.
  EXPECT_EQ(sep->Left(), btn2->Left() + btn2->Width());
  char text[32] = {};
  // The message takes no buffer size, so the array must have room for the whole caption and its
  // terminator.
  SendMessageA(bar->Handle(), TB_GETBUTTONTEXTA, 0, LPARAM(text));
  EXPECT_STREQ(text, "Вид");
  Click(At(bar, btn1->Left() + 3, btn1->Top() + 3));
  Pump();
  EXPECT_EQ(clicks, 1);
  // Btn2 came out of the layout already down; clicking Btn1 releases it, so Grouped works for
  // buttons read from text as well.
  EXPECT_TRUE(btn1->Down());
  EXPECT_FALSE(btn2->Down());

  // Writing the form back must restore references by name, both the menu's and the bound
  // handler's. Only fragments are searched for, so their order and indentation are left open.
  std::string written = WriteComponentText(f);
  for (const char* want : {"Btn1 : TToolButton", "Style = tbsCheck", "Grouped = True", "DropdownMenu = Menu1",
                           "OnClick = @ViewClick", "Style = tbsSeparator"})
    EXPECT_NE(written.find(want), std::string::npos) << want;
}

}  // namespace
