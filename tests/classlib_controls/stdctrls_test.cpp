// The standard controls: what code writes and what the user does, and the events of each.
#include <algorithm>

#include "classlib/buttons.h"
#include "classlib/extctrls.h"
#include "classlib/stdctrls.h"
#include "platform/controls/controls.h"
#include "tests/classlib_visual/visual_fixture.h"
#include "tests/test_watchdog.h"

namespace {

// Exercises the standard controls on a shown form from two sides: setters and window messages as
// code uses them, and injected keys and clicks as a user makes them. Event handlers write into
// local counters or lists, and the checks compare their number and order, because many controls
// stay silent for code but not for the user. Injected input is only queued, so it takes effect
// when Pump runs or when a modal loop reads it. For that reason the ShowModal tests inject their
// keys first and the others pump before checking.
class StdCtrlsTest : public VisualTest {
 protected:
  TForm* Form = nullptr;
  void SetUp() override {
    VisualTest::SetUp();
    Form = NewForm(420, 320);
    Form->Show();
    Pump();
  }
  // Makes a control owned by Form and places it in Parent, or in Form when none is given. A zero
  // width or height keeps the size the control was constructed with.
  template <class T>
  T* Add(int X, int Y, int W = 0, int H = 0, TWinControl* Parent = nullptr) {
    auto* c = new T(Form);
    c->SetParent(Parent ? Parent : Form);
    c->SetBounds(X, Y, W ? W : c->Width(), H ? H : c->Height());
    return c;
  }
  // Sends a press and a release and pumps, so the effect is visible on return. Text is what the
  // press types and need not match Vk: Key('A', "ж") types ж.
  static void Key(UINT Vk, const std::string& Text = std::string()) {
    InjectKey(Vk, true, Text);
    InjectKey(Vk, false);
    Pump();
  }
};

TEST_F(StdCtrlsTest, CheckBoxWriteRaisesChangedThenClick) {
  auto* cb = Add<TCheckBox>(10, 10);
  std::vector<std::string> seen;
  // The wrapper notes CM_CHANGED and passes every message on to the saved procedure; without that
  // call the check box would stop working.
  TWndMethod old = cb->WindowProc;
  cb->WindowProc = [&](TMessage& M) {
    if (M.Msg == CM_CHANGED) seen.push_back("changed");
    old(M);
  };
  cb->OnClick = [&](TObject*) { seen.push_back(cb->Checked() ? "click on" : "click off"); };
  cb->SetChecked(true);
  cb->SetChecked(true);  // no change, nothing raised
  EXPECT_EQ(seen, (std::vector<std::string>{"changed", "click on"}));
  // Asks the window itself, so the control's state and the window's cannot drift apart unnoticed.
  EXPECT_EQ(SendMessageA(cb->Handle(), BM_GETCHECK, 0, 0), LRESULT(BST_CHECKED));
  // the user's click toggles once and raises the same pair
  seen.clear();
  Click(At(cb, 5, 8));
  Pump();
  EXPECT_EQ(seen, (std::vector<std::string>{"changed", "click off"}));
  // The wrapper refers to locals of this test, while the check box belongs to the form and
  // outlives them, so the old procedure goes back first.
  cb->WindowProc = old;
}

// From unchecked, three toggles pass through grayed and checked and come back to unchecked.
TEST_F(StdCtrlsTest, CheckBoxStatesCycleWithAllowGrayed) {
  auto* cb = Add<TCheckBox>(10, 10);
  cb->SetAllowGrayed(true);
  std::vector<TCheckBoxState> states;
  for (int i = 0; i < 3; ++i) {
    cb->Toggle();
    states.push_back(cb->State());
  }
  EXPECT_EQ(states, (std::vector<TCheckBoxState>{cbGrayed, cbChecked, cbUnchecked}));
}

// The group is the parent: a and b share the box and exclude each other, while the button placed
// on the form keeps its check.
TEST_F(StdCtrlsTest, RadioButtonCheckedClearsItsSiblingsOnly) {
  auto* box = Add<TGroupBox>(10, 10, 200, 120);
  auto* a = Add<TRadioButton>(10, 20, 0, 0, box);
  auto* b = Add<TRadioButton>(10, 40, 0, 0, box);
  auto* other = Add<TRadioButton>(250, 20);  // another parent, another group
  a->SetChecked(true);
  other->SetChecked(true);
  int clicks = 0;
  // Attached after the first writes, so the single click counted is the one raised by checking b
  // from code.
  b->OnClick = [&](TObject*) { ++clicks; };
  b->SetChecked(true);
  EXPECT_FALSE(a->Checked());
  EXPECT_TRUE(b->Checked());
  EXPECT_TRUE(other->Checked());
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(SendMessageA(a->Handle(), BM_GETCHECK, 0, 0), LRESULT(BST_UNCHECKED));
  // a click on the other button of the box moves the check back
  Click(At(a, 5, 8));
  Pump();
  EXPECT_TRUE(a->Checked());
  EXPECT_FALSE(b->Checked());
}

TEST_F(StdCtrlsTest, EditChangesFromCodeAndTyping) {
  auto* e = Add<TEdit>(10, 10, 200);
  auto* m = Add<TMemo>(10, 40, 200, 100);
  int editChanges = 0, memoChanges = 0;
  e->OnChange = [&](TObject*) { ++editChanges; };
  m->OnChange = [&](TObject*) { ++memoChanges; };
  e->SetText("код");
  m->SetText("строка");
  EXPECT_EQ(editChanges, 1);
  EXPECT_EQ(memoChanges, 0);  // a memo stays silent when code sets its text
  // typed Cyrillic reaches Text unchanged, one change per character
  e->SetText("");
  // Clearing an edit's text from code is itself a change, so the count starts again after it.
  editChanges = 0;
  e->SetFocus();
  Pump();
  for (const char* ch : {"В", "ы", "с", "о", "т", "а", " ", "№", "1"}) Key('A', ch);
  EXPECT_EQ(e->Text(), "Высота №1");
  // Six letters, a space, № and a digit make nine changes, although most of these characters take
  // more than one byte in UTF-8.
  EXPECT_EQ(editChanges, 9);
  // a KeyPress handler that clears the key swallows it
  e->OnKeyPress = [](TObject*, char32_t& K) {
    if (K == U'x') K = 0;
  };
  Key('X', "x");
  Key('Y', "ы");
  EXPECT_EQ(e->Text(), "Высота №1ы");
}

TEST_F(StdCtrlsTest, EditSelectionAndLimits) {
  auto* e = Add<TEdit>(10, 10, 200);
  e->SetText("Привет");
  // positions and the limit count letters, as the user sees them
  e->SetSelStart(1);  // after "П"
  e->SetSelLength(2);  // "ри"
  EXPECT_EQ(e->SelText(), "ри");
  EXPECT_EQ(e->SelStart(), 1);
  EXPECT_EQ(e->SelLength(), 2);
  // Replaces only the selected letters: П + оз + вет.
  e->SetSelText("оз");
  EXPECT_EQ(e->Text(), "Позвет");
  e->SetMaxLength(3);
  e->SelectAll();
  // The whole text is selected, so all three allowed letters are free for the new text and the
  // fourth one, г, is cut off.
  e->SetSelText("абвг");
  EXPECT_EQ(e->Text(), "абв");
  e->SetCharCase(TEditCharCase::ecUpperCase);  // recreates the window: the text turns upper case
  EXPECT_EQ(e->Text(), "АБВ");
  e->SetFocus();
  Pump();
  e->SelectAll();
  // The typed letter replaces the selection and is turned upper case on its way in, as the
  // existing text was.
  Key('A', "ж");
  EXPECT_EQ(e->Text(), "Ж");
}

TEST_F(StdCtrlsTest, MemoLinesReadAndWriteTheText) {
  auto* m = Add<TMemo>(10, 10, 200, 100);
  int changes = 0;
  m->OnChange = [&](TObject*) { ++changes; };
  m->Lines()->Add("первая");
  m->Lines()->Add("вторая");
  EXPECT_EQ(m->Lines()->Count(), 2);
  EXPECT_EQ(m->Lines()->Strings(1), "вторая");
  // Every line ends in a line break, the last one too, yet that final break does not count as a
  // third line.
  EXPECT_EQ(m->Text(), "первая\r\nвторая\r\n");
  EXPECT_EQ(changes, 2);  // added lines are edits of the memo
  m->Lines()->Insert(0, "нулевая");
  // After the insert вторая has moved from index 1 to index 2, so this deletes it.
  m->Lines()->Delete(2);
  EXPECT_EQ(m->Lines()->Text(), "нулевая\r\nпервая\r\n");
  changes = 0;
  // Unlike Add, Clear raises no OnChange.
  m->Lines()->Clear();
  EXPECT_EQ(m->Lines()->Count(), 0);
  EXPECT_EQ(changes, 0);
}

// The items and the index are set before the list box has a parent, and must still be there once
// it has been placed on the form. Later the style changes must keep the items as well.
TEST_F(StdCtrlsTest, ListBoxItemsSurviveTheWindowAndSelectionNotifies) {
  auto* lb = new TListBox(Form);
  lb->Items()->Add("один");
  lb->Items()->Add("два");
  lb->Items()->Add("три");
  lb->SetItemIndex(1);
  lb->SetParent(Form);
  lb->SetBounds(10, 10, 150, 100);
  EXPECT_EQ(lb->Items()->Count(), 3);
  EXPECT_EQ(lb->ItemIndex(), 1);
  int clicks = 0;
  lb->OnClick = [&](TObject*) { ++clicks; };
  lb->SetItemIndex(2);
  EXPECT_EQ(clicks, 0);  // from code: silent
  TRect r = lb->ItemRect(0);
  // Three pixels below the top of the first item's rectangle is inside that item whatever the font
  // height.
  Click(At(lb, 5, r.Top + 3));
  Pump();
  EXPECT_EQ(lb->ItemIndex(), 0);
  EXPECT_EQ(clicks, 1);
  lb->SetSorted(true);  // recreated, the items kept and sorted
  // Alphabetical order is два, один, три, so the item added second now comes first.
  EXPECT_EQ(lb->Items()->Strings(0), "два");
  EXPECT_EQ(lb->Items()->Count(), 3);
  lb->SetMultiSelect(true);
  lb->SetSelected(0, true);
  lb->SetSelected(2, true);
  EXPECT_EQ(lb->SelCount(), 2);
  // Valid indexes are 0 to 2; one past the end raises an error instead of being ignored.
  EXPECT_THROW(lb->SetSelected(7, true), EListError);
}

TEST_F(StdCtrlsTest, ComboBoxSelectionEventsAndDropDown) {
  auto* cb = Add<TComboBox>(10, 10, 160);
  cb->SetStyle(TComboBoxStyle::csDropDownList);
  for (const char* s : {"COM1", "COM2", "COM3"}) cb->Items()->Add(s);
  std::vector<std::string> seen;
  cb->OnChange = [&](TObject*) { seen.push_back("change " + cb->Text()); };
  cb->OnDropDown = [&](TObject*) { seen.push_back("drop"); };
  cb->OnCloseUp = [&](TObject*) { seen.push_back("close"); };
  cb->SetItemIndex(1);
  EXPECT_EQ(cb->Text(), "COM2");
  EXPECT_TRUE(seen.empty());  // ItemIndex from code raises nothing
  cb->SetFocus();
  Pump();
  Key(VK_DOWN);
  // With the list closed the arrow picks at once: from COM2 to COM3, with one change and no drop
  // or close.
  EXPECT_EQ(seen, (std::vector<std::string>{"change COM3"}));
  seen.clear();
  Click(At(cb, 20, 8));
  Pump();
  EXPECT_TRUE(cb->DroppedDown());
  // In the open list the arrow only moves the highlight; the change comes with Enter, after the
  // list has closed, as the order below shows.
  Key(VK_UP);
  Key(VK_RETURN);
  EXPECT_FALSE(cb->DroppedDown());
  EXPECT_EQ(seen, (std::vector<std::string>{"drop", "close", "change COM2"}));
  EXPECT_EQ(cb->ItemIndex(), 1);
  // Escape with the list open closes it and keeps the form (and the choice)
  cb->SetDroppedDown(true);
  Key(VK_ESCAPE);
  EXPECT_FALSE(cb->DroppedDown());
  EXPECT_EQ(cb->ItemIndex(), 1);
}

// A button with a modal result closes the dialog when pressed, and ShowModal returns that result.
TEST_F(StdCtrlsTest, ButtonModalResultEndsShowModal) {
  TForm* dlg = NewForm(200, 120);
  auto* ok = new TButton(dlg);
  ok->SetParent(dlg);
  ok->SetCaption("ОК");
  ok->SetModalResult(mrOk);
  ok->SetBounds(20, 20, 75, 25);
  // a press of Space on the focused button, queued before the modal loop runs
  dlg->SetActiveControl(ok);
  InjectKey(VK_SPACE, true);
  InjectKey(VK_SPACE, false);
  EXPECT_EQ(orvalin_test::Watched([&] { return dlg->ShowModal(); }), mrOk);
}

// Layouts find classes and properties by name, so each class must be registered and its properties
// must be writable through SetPropValue.
TEST_F(StdCtrlsTest, ClassesAreRegisteredForLayouts) {
  RegisterStandardControls();
  for (const char* name : {"TButton", "TCheckBox", "TRadioButton", "TEdit", "TMemo", "TGroupBox", "TListBox",
                           "TComboBox", "TScrollBar"})
    EXPECT_NE(GetClass(name), nullptr) << name;
  auto* e = Add<TEdit>(0, 0);
  SetPropValue(e, "Text", Variant(std::string("значение")));
  SetPropValue(e, "MaxLength", Variant(5));
  EXPECT_EQ(e->Text(), "значение");
  // The limit of five does not cut the eight letters already there.
  EXPECT_EQ(e->MaxLength(), 5);
}

}  // namespace

#include "classlib/buttons.h"

namespace {

TEST_F(StdCtrlsTest, BitBtnKindsAndGlyph) {
  TForm* dlg = NewForm(240, 120);
  auto* ok = new TBitBtn(dlg);
  ok->SetParent(dlg);
  ok->SetBounds(20, 20, 100, 30);
  // The kind alone sets the caption, the modal result and the default flag checked below.
  ok->SetKind(TBitBtnKind::bkOK);
  EXPECT_EQ(ok->Caption(), "ОК");
  EXPECT_EQ(ok->ModalResult(), mrOk);
  EXPECT_TRUE(ok->Default());
  TBitmap glyph;
  glyph.SetSize(16, 16);
  glyph.Canvas()->Brush()->SetColor(clRed);
  glyph.Canvas()->FillRect(TRect(0, 0, 16, 16));
  // The bottom left pixel names the transparent colour; the other pixels stay red and can be
  // looked for on screen.
  glyph.Canvas()->SetPixels(0, 15, clFuchsia);  // the key colour: drawn as see-through
  ok->SetGlyph(&glyph);
  InjectKey(VK_SPACE, true);
  InjectKey(VK_SPACE, false);
  dlg->SetActiveControl(ok);
  EXPECT_EQ(orvalin_test::Watched([&] { return dlg->ShowModal(); }), mrOk);
  // the glyph sits left of the caption, vertically centred
  dlg->Show();
  Pump();
  TRect r = ok->BoundsRect();
  bool red = false;
  // Walks along the middle row from the left edge to the centre of the button. Finding red there
  // shows both that the glyph was drawn and that it lies in the left half.
  for (int x = r.Left; x < r.Left + r.Width() / 2 && !red; ++x) {
    POINT p = ImagePoint(dlg, x, r.Top + r.Height() / 2);
    // Pixel has red in the high byte, 0xFF0000, whereas clRed holds it in the low byte.
    red = Pixel(dlg, p.x, p.y) == 0xFF0000u;
  }
  EXPECT_TRUE(red);
}

}  // namespace

namespace {

TEST_F(StdCtrlsTest, DefaultAndCancelButtonsAnswerEnterAndEscape) {
  TForm* dlg = NewForm(260, 140);
  auto* edit = new TEdit(dlg);
  edit->SetParent(dlg);
  edit->SetBounds(10, 10, 120, 21);
  auto* box = new TGroupBox(dlg);  // buttons inside a box hear the keys too
  box->SetParent(dlg);
  box->SetBounds(10, 40, 240, 60);
  auto* ok = new TButton(dlg);
  ok->SetParent(box);
  ok->SetBounds(10, 20, 75, 25);
  ok->SetDefault(true);
  ok->SetModalResult(mrOk);
  auto* cancel = new TButton(dlg);
  cancel->SetParent(box);
  cancel->SetBounds(100, 20, 75, 25);
  cancel->SetCancel(true);
  // The form may answer Escape with mrCancel by itself, so the result alone would not show that
  // the button was pressed; the count does.
  int cancels = 0;
  cancel->OnClick = [&](TObject*) { ++cancels; };
  cancel->SetModalResult(mrCancel);
  // The focus is in the edit, so neither key reaches a button directly: the dialog has to find the
  // default and the cancel button, here one level down in the box.
  dlg->SetActiveControl(edit);
  // Enter ends the first run; the Escape queued behind it ends the second (and keeps a broken
  // Enter from waiting for ever)
  InjectKey(VK_RETURN, true);
  InjectKey(VK_RETURN, false);
  InjectKey(VK_ESCAPE, true);
  InjectKey(VK_ESCAPE, false);
  EXPECT_EQ(orvalin_test::Watched([&] { return dlg->ShowModal(); }), mrOk);
  // The second run starts with the edit focused again, whatever the first one left active.
  dlg->SetActiveControl(edit);
  EXPECT_EQ(orvalin_test::Watched([&] { return dlg->ShowModal(); }), mrCancel);
  EXPECT_EQ(cancels, 1);  // through the Cancel button, not the form's own Escape
}

TEST_F(StdCtrlsTest, DropDownComboChangesOnceForAPickAndOnceForEachKeyTyped) {
  auto* cb = Add<TComboBox>(10, 10, 160);
  for (const char* s : {"9600", "57600", "115200"}) cb->Items()->Add(s);
  std::vector<std::string> seen;
  cb->OnChange = [&](TObject*) { seen.push_back(cb->Text()); };
  cb->SetText("19200");  // from code: no event
  cb->SetItemIndex(0);
  EXPECT_TRUE(seen.empty());
  cb->SetFocus();
  Pump();
  // From index 0, 9600, the arrow goes to 57600 and reports it once.
  Key(VK_DOWN);  // a pick with the list closed
  EXPECT_EQ(seen, (std::vector<std::string>{"57600"}));
  seen.clear();
  // End moves the caret behind the last digit and drops any selection, so the 0 is appended: 57600
  // becomes 576000.
  Key(VK_END);
  Key('0', "0");
  EXPECT_EQ(seen, (std::vector<std::string>{"576000"}));
  // with OnSelect the pick goes there instead of OnChange
  int selects = 0;
  cb->OnSelect = [&](TObject*) { ++selects; };
  seen.clear();
  // The typed 576000 is not in the list, yet the arrow still moves on to 115200, the item after
  // 57600.
  Key(VK_DOWN);
  EXPECT_EQ(selects, 1);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(cb->Text(), "115200");
}

// A label that draws its caption in brackets: measuring and painting both go its way.
class TBracketLabel : public TLabel {
 public:
  using TLabel::TLabel;
  // One entry for each call: DT_CALCRECT when the label was being measured, 0 when it was being
  // painted.
  std::vector<UINT> Calls;

 protected:
  // Measuring and painting take the same route and differ only in DT_CALCRECT, so the width found
  // by auto-size always fits the bracketed text.
  void DoDrawText(TRect& Rect, UINT Flags) override {
    Calls.push_back(Flags & DT_CALCRECT);
    std::string t = "[" + Caption() + "]";
    // The canvas needs the label's font before the text is measured, or the size would come from
    // whatever font it held.
    Canvas()->Font()->Assign(Font());
    Canvas()->TextRectEx(Rect, t, Flags);
  }
};

TEST_F(StdCtrlsTest, LabelsMeasureAndPaintThroughDoDrawText) {
  auto* plain = new TLabel(Form);
  plain->SetParent(Form);
  plain->SetCaption("Высота");
  auto* own = new TBracketLabel(Form);
  own->SetParent(Form);
  own->SetTop(40);
  own->SetCaption("Высота");
  EXPECT_GT(own->Width(), plain->Width()) << "auto-size measured the brackets";
  EXPECT_EQ(own->Height(), plain->Height());
  ASSERT_FALSE(own->Calls.empty());
  // Nothing has been pumped since the label was made, so the latest call is still a measuring one.
  EXPECT_EQ(own->Calls.back(), UINT(DT_CALCRECT));
  // Emptied first, so a 0 found afterwards can only come from the repaint asked for here.
  own->Calls.clear();
  own->Invalidate();
  Pump();
  EXPECT_NE(std::find(own->Calls.begin(), own->Calls.end(), 0u), own->Calls.end()) << "painted through it";
  // a caption change measures again, also while auto-size follows the font
  int w = own->Width();
  own->SetCaption("Высота полёта");
  EXPECT_GT(own->Width(), w);
}

// The default look moves to whichever push button has the focus and returns to ok when the focus
// is on no button. Enter presses the button that has the look.
TEST_F(StdCtrlsTest, TheDefaultLookFollowsTheFocusAndEnterGoesWithIt) {
  TForm* dlg = NewForm(300, 120);
  auto* edit = new TEdit(dlg);
  edit->SetParent(dlg);
  edit->SetBounds(10, 10, 120, 21);
  auto* ok = new TButton(dlg);
  ok->SetParent(dlg);
  ok->SetBounds(10, 50, 75, 25);
  ok->SetDefault(true);
  auto* other = new TButton(dlg);
  other->SetParent(dlg);
  other->SetBounds(100, 50, 75, 25);
  auto* bit = new TBitBtn(dlg);
  bit->SetParent(dlg);
  bit->SetBounds(190, 50, 75, 25);
  std::vector<std::string> clicks;
  ok->OnClick = [&](TObject*) { clicks.push_back("ok"); };
  other->OnClick = [&](TObject*) { clicks.push_back("other"); };
  dlg->Show();
  Pump();
  // Masks off everything but the button type, so other style bits cannot upset the comparison.
  auto kind = [](TButton* b) { return GetWindowLongA(b->Handle(), GWL_STYLE) & BS_TYPEMASK; };
  struct Case {
    TWinControl* Focus;
    DWORD Ok, Other;
    // The name expected in clicks, or null where Enter goes to the bitmap button, which records
    // nothing.
    const char* Enter;
  } cases[] = {
      {edit, BS_DEFPUSHBUTTON, BS_PUSHBUTTON, "ok"},
      {other, BS_PUSHBUTTON, BS_DEFPUSHBUTTON, "other"},
      {bit, BS_PUSHBUTTON, BS_PUSHBUTTON, nullptr},
      {edit, BS_DEFPUSHBUTTON, BS_PUSHBUTTON, "ok"},
  };
  for (auto& c : cases) {
    c.Focus->SetFocus();
    Pump();
    EXPECT_EQ(kind(ok), c.Ok) << c.Focus->ClassName();
    EXPECT_EQ(kind(other), c.Other) << c.Focus->ClassName();
    EXPECT_EQ(kind(bit), DWORD(BS_OWNERDRAW)) << "the bitmap button stays owner-drawn";
    clicks.clear();
    Key(VK_RETURN);
    if (c.Enter) {
      EXPECT_EQ(clicks, std::vector<std::string>{c.Enter}) << c.Focus->ClassName();
    }
  }
  // a bitmap button made the default later keeps painting itself
  bit->SetDefault(true);
  // The owner-drawn type and the default type share the same style bits, so taking the default
  // look would cost the button its painting.
  EXPECT_EQ(kind(bit), DWORD(BS_OWNERDRAW));
}

TEST_F(StdCtrlsTest, OwnerDrawnListsAskTheirEventsForHeightsAndFaces) {
  auto* lb = Add<TListBox>(10, 10, 150, 120);
  lb->SetStyle(TListBoxStyle::lbOwnerDrawVariable);
  // Heights grow with the index: 12, 16 and 20 pixels.
  lb->OnMeasureItem = [](TWinControl*, int Index, int& Height) { Height = 12 + 4 * Index; };
  std::vector<int> drawnList;
  lb->OnDrawItem = [&](TWinControl* C, int Index, TRect R, TOwnerDrawState) {
    EXPECT_EQ(C, lb);
    EXPECT_EQ(R.Height(), 12 + 4 * Index) << Index;
    drawnList.push_back(Index);
  };
  for (const char* s : {"Красный", "Зелёный", "Синий"}) lb->Items()->Add(s);
  Pump();
  RECT r;
  SendMessageA(lb->Handle(), LB_GETITEMRECT, 2, LPARAM(&r));
  // Item 2 starts below the first two, at 12 + 16 = 28, and is 20 high.
  EXPECT_EQ(r.top, 12 + 16);
  EXPECT_EQ(r.bottom - r.top, 20);
  // Items may be painted more than once and in any order; sorting and removing repeats leaves just
  // which ones were drawn.
  std::sort(drawnList.begin(), drawnList.end());
  drawnList.erase(std::unique(drawnList.begin(), drawnList.end()), drawnList.end());
  EXPECT_EQ(drawnList, (std::vector<int>{0, 1, 2}));

  auto* cb = Add<TComboBox>(180, 10, 160);
  cb->SetStyle(TComboBoxStyle::csOwnerDrawFixed);
  cb->SetItemHeight(20);
  for (const char* s : {"1200", "9600", "115200"}) cb->Items()->Add(s);
  // The closed box and the open list draw through the same event, so the flag is kept to tell the
  // two apart.
  std::vector<std::pair<int, bool>> drawnCombo;  // index, drawn in the closed box
  cb->OnDrawItem = [&](TWinControl*, int Index, TRect, TOwnerDrawState State) {
    drawnCombo.emplace_back(Index, State.Contains(TOwnerDrawStateItem::odComboBoxEdit));
  };
  cb->SetItemIndex(1);
  Pump();
  EXPECT_EQ(SendMessageA(cb->Handle(), CB_GETITEMHEIGHT, 0, 0), 20);
  EXPECT_NE(std::find(drawnCombo.begin(), drawnCombo.end(), std::make_pair(1, true)), drawnCombo.end());
  // Forgets the drawing done so far, so the entries looked for next come from the open list.
  drawnCombo.clear();
  cb->SetDroppedDown(true);
  Pump();
  for (int i = 0; i < 3; ++i)
    EXPECT_NE(std::find(drawnCombo.begin(), drawnCombo.end(), std::make_pair(i, false)), drawnCombo.end()) << i;
  cb->SetDroppedDown(false);
}

TEST_F(StdCtrlsTest, AutoSelectSelectsTheTextOnTabbingInNotOnClicking) {
  auto* first = Add<TEdit>(10, 10, 120);
  auto* second = Add<TEdit>(10, 40, 120);
  auto* memo = Add<TMemo>(10, 70, 120, 60);
  second->SetText("Высота 312 м");
  memo->SetText("строка");
  first->SetFocus();
  Pump();
  Key(VK_TAB);
  EXPECT_TRUE(second->Focused());
  EXPECT_EQ(second->SelStart(), 0);
  // Six letters, a space, three digits, a space and м make 12; the length counts characters, not
  // bytes.
  EXPECT_EQ(second->SelLength(), 12) << "all of it";
  Key(VK_TAB);
  EXPECT_TRUE(memo->Focused());
  EXPECT_EQ(memo->SelLength(), 0) << "a memo keeps its caret";
  // a click places the caret instead
  first->SetFocus();
  Pump();
  Click(At(second, 30, 8));
  Pump();
  EXPECT_TRUE(second->Focused());
  EXPECT_EQ(second->SelLength(), 0);
  // without AutoSelect Tab leaves the selection alone
  second->AutoSelect = false;
  // Puts the caret after the second letter with nothing selected; leaving the edit and tabbing
  // back must keep exactly that.
  second->SetSelStart(2);
  first->SetFocus();
  Pump();
  Key(VK_TAB);
  EXPECT_EQ(second->SelLength(), 0);
  EXPECT_EQ(second->SelStart(), 2);
}

}  // namespace
