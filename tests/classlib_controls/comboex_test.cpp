// TComboBoxEx: ItemsEx and the window's items, selection and its events, images on the face,
// and layouts that store the items.
#include "classlib/comboex.h"

#include <memory>

#include "platform/controls/controls.h"
#include "tests/classlib_visual/visual_fixture.h"

namespace {

// The order matters: MakeImages adds one image per entry, so image index 0 is red, 1 is lime and 2
// is blue.
const TColor kColours[] = {clRed, clLime, clBlue};

// Sets up a shown form and helpers that look at the combo from outside: Native and Captions ask
// its window by message, and FirstColumn searches the painted image. A difference between the
// control's own items and the window's therefore shows up.
class ComboExTest : public VisualTest {
 protected:
  TForm* Form = nullptr;
  void SetUp() override {
    VisualTest::SetUp();
    Form = NewForm(420, 320);
    Form->Show();
    Pump();
  }
  // The style is set before the parent, so the window is made with it. Each combo lands at the
  // same place, so a test with a second one has to move it.
  TComboBoxEx* AddCombo(TComboBoxExStyle Style) {
    auto* c = new TComboBoxEx(Form);
    c->SetStyle(Style);
    c->SetParent(Form);
    c->SetBounds(10, 10, 200, 24);
    return c;
  }
  // Three 16x16 images of one solid colour each.
  TImageList* MakeImages() {
    auto* il = new TImageList(Form);
    for (TColor c : kColours) {
      TBitmap b;
      b.SetSize(16, 16);
      b.Canvas()->Brush()->SetColor(c);
      b.Canvas()->FillRect(TRect(0, 0, 16, 16));
      // The bitmap ends with each turn of the loop, so the list has to hold pixels of its own. No
      // mask is given.
      il->Add(&b, nullptr);
    }
    return il;
  }
  // Reads one item back from the window. The text goes into the caller's buffer, which must
  // therefore live as long as the result's text is used.
  static COMBOBOXEXITEMA Native(TComboBoxEx* C, int I, char* Buf, int Size) {
    COMBOBOXEXITEMA it;
    // The mask names the fields the window is to fill in; a field that is not named here must not
    // be read from the result.
    it.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_OVERLAY | CBEIF_INDENT;
    it.iItem = I;
    it.pszText = Buf;
    it.cchTextMax = Size;
    EXPECT_TRUE(SendMessageA(C->Handle(), CBEM_GETITEM, 0, LPARAM(&it)));
    return it;
  }
  static std::vector<std::string> Captions(TComboBoxEx* C) {
    std::vector<std::string> out;
    // The count comes from the window too, so missing or surplus items show up as a list of
    // another length.
    int n = int(SendMessageA(C->Handle(), CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char buf[64] = {};
      Native(C, i, buf, sizeof buf);
      out.push_back(buf);
    }
    return out;
  }
  // A whole key stroke. The text belongs to the press alone, so a key such as VK_DOWN types
  // nothing, and the messages are handled before the caller checks anything.
  static void Key(UINT Vk, const std::string& Text = std::string()) {
    InjectKey(Vk, true, Text);
    InjectKey(Vk, false);
    Pump();
  }
  // The first column of row Y in the form's image with the colour, or -1.
  int FirstColumn(int Y, TColor C) {
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    // Y is a row of this image and not a form coordinate, so callers convert it with ImagePoint
    // first.
    ReadWindowImage(Form->Handle(), &px, &w, &h);
    for (int x = 0; x < w; ++x)
      if ((px[size_t(Y) * size_t(w) + size_t(x)] & 0xFFFFFF) == Rgb(ColorToRGB(C))) return x;
    return -1;
  }
};

TEST_F(ComboExTest, ItemsExShapeTheWindowsItems) {
  auto* c = new TComboBoxEx(Form);
  // items made before the window exists arrive with it
  c->ItemsEx()->AddItem("Рабочий стол", 0, 1, -1, 0);
  c->ItemsEx()->AddItem("Диск C:", 2, 2, -1, 1);
  c->SetItemIndex(1);
  c->ItemsEx()->Insert(0)->SetCaption("Сеть");  // the choice follows its item without a window too
  EXPECT_EQ(c->ItemIndex(), 2);
  c->ItemsEx()->Delete(0);
  EXPECT_EQ(c->ItemIndex(), 1);
  c->SetParent(Form);
  c->SetBounds(10, 10, 200, 24);
  EXPECT_EQ(Captions(c), (std::vector<std::string>{"Рабочий стол", "Диск C:"}));
  EXPECT_EQ(c->ItemIndex(), 1);
  EXPECT_EQ(c->Text(), "Диск C:");
  char buf[64];
  COMBOBOXEXITEMA n = Native(c, 1, buf, sizeof buf);
  EXPECT_EQ(n.iImage, 2);
  EXPECT_EQ(n.iIndent, 1);

  // each later change reaches the window
  c->ItemsEx()->Insert(1)->SetCaption("Документы");
  c->Items()->Add("Сеть");
  // The order is now Рабочий стол, Документы, Диск C:, Сеть. Item 3 is the one added through
  // Items(), so both lists must work on the same items.
  c->ItemsEx()->Items(0)->SetSelectedImageIndex(2);
  c->ItemsEx()->Items(3)->SetOverlayImageIndex(1);
  EXPECT_EQ(Captions(c), (std::vector<std::string>{"Рабочий стол", "Документы", "Диск C:", "Сеть"}));
  EXPECT_EQ(Native(c, 0, buf, sizeof buf).iSelectedImage, 2);
  EXPECT_EQ(Native(c, 3, buf, sizeof buf).iOverlay, 1);
  EXPECT_EQ(c->ItemIndex(), 2);  // the chosen item moved down with the insertion
  // Moving the last item to the front pushes the other three down by one, so the choice goes from
  // 2 to 3 while Диск C: stays chosen.
  c->ItemsEx()->Items(3)->SetIndex(0);
  EXPECT_EQ(Captions(c), (std::vector<std::string>{"Сеть", "Рабочий стол", "Документы", "Диск C:"}));
  EXPECT_EQ(c->ItemIndex(), 3);
  // Deleting through the caption list removes the whole item, here Рабочий стол, from the window
  // as well.
  c->Items()->Delete(1);
  EXPECT_EQ(c->Items()->Count(), 3);
  EXPECT_EQ(Captions(c), (std::vector<std::string>{"Сеть", "Документы", "Диск C:"}));

  // an update sends the batch at its end
  c->ItemsEx()->BeginUpdate();
  c->ItemsEx()->Clear();
  for (const char* s : {"a", "b", "c"}) c->ItemsEx()->AddItem(s);
  EXPECT_EQ(SendMessageA(c->Handle(), CB_GETCOUNT, 0, 0), 3);  // not yet
  c->ItemsEx()->EndUpdate();
  EXPECT_EQ(Captions(c), (std::vector<std::string>{"a", "b", "c"}));

  // a new window (another style) gets the same items and choice
  c->SetItemIndex(2);
  c->SetStyle(TComboBoxExStyle::csExDropDownList);
  EXPECT_EQ(Captions(c), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(c->ItemIndex(), 2);
  // The plain drop-down list has no edit field, so the window has no handle to give.
  EXPECT_EQ(SendMessageA(c->Handle(), CBEM_GETEDITCONTROL, 0, 0), 0);
  // With three items the valid indexes are 0 to 2, so 3 is the first one past the end. Both lists
  // must throw instead of returning an item.
  EXPECT_THROW(c->ItemsEx()->Items(3), EListError);
  EXPECT_THROW(c->Items()->Strings(5), EListError);
}

TEST_F(ComboExTest, UserChoiceRaisesSelectAndDropDownEvents) {
  auto* c = AddCombo(TComboBoxExStyle::csExDropDownList);
  for (const char* s : {"COM1", "COM2", "COM3"}) c->ItemsEx()->AddItem(s);
  std::vector<std::string> seen;
  // The text is read inside the handler, so it must already be that of the new choice when the
  // event comes.
  c->OnSelect = [&](TObject*) { seen.push_back("select " + c->Text()); };
  c->OnDropDown = [&](TObject*) { seen.push_back("drop"); };
  c->OnCloseUp = [&](TObject*) { seen.push_back("close"); };
  c->SetItemIndex(0);
  EXPECT_TRUE(seen.empty());  // from code: no event
  c->SetFocus();
  Pump();
  // The choice moves from item 0 to item 1 with the list closed, so there is a select without drop
  // or close.
  Key(VK_DOWN);
  EXPECT_EQ(seen, (std::vector<std::string>{"select COM2"}));
  seen.clear();
  Click(At(c, 30, 10));
  Pump();
  EXPECT_TRUE(c->DroppedDown());
  HWND list = nullptr;
  COMBOBOXINFO info;
  // The opened list is a window of its own. The extended combo only wraps an inner combo box, so
  // that one is fetched first and then asked for its list.
  GetComboBoxInfo(reinterpret_cast<HWND>(SendMessageA(c->Handle(), CBEM_GETCOMBOCONTROL, 0, 0)), &info);
  list = info.hwndList;
  RECT r;
  SendMessageA(list, LB_GETITEMRECT, 2, LPARAM(&r));
  // Item rectangles are relative to the list window; three pixels below the top edge of row 2
  // lands inside it. The point has to be in screen coordinates before the click.
  POINT p{20, r.top + 3};
  ClientToScreen(list, &p);
  Click(p);
  Pump();
  EXPECT_FALSE(c->DroppedDown());
  EXPECT_EQ(c->ItemIndex(), 2);
  // The list closes before the choice is reported, so an OnSelect handler runs with the list
  // already shut.
  EXPECT_EQ(seen, (std::vector<std::string>{"drop", "close", "select COM3"}));

  // the editable style: typing raises OnChange, choosing fills the text
  auto* e = AddCombo(TComboBoxExStyle::csExDropDown);
  // Moved down because AddCombo would put it on top of the first combo.
  e->SetTop(50);
  for (const char* s : {"9600", "19200"}) e->ItemsEx()->AddItem(s);
  std::vector<std::string> changes;
  e->OnChange = [&](TObject*) { changes.push_back(e->Text()); };
  e->SetFocus();
  Pump();
  // The typed text fits no item. The Down key that follows then picks the first item, 9600, and
  // replaces the text.
  Key('5', "5");
  EXPECT_EQ(changes, (std::vector<std::string>{"5"}));
  Key(VK_DOWN);
  EXPECT_EQ(e->Text(), "9600");
  EXPECT_EQ(e->ItemIndex(), 0);
}

// The keys and the focus reach the control though its inner windows hold the focus.
TEST_F(ComboExTest, InnerWindowsActForTheControl) {
  auto* cancel = new TButton(Form);
  cancel->SetParent(Form);
  cancel->SetBounds(250, 100, 80, 25);
  // This button answers an Escape that reaches the form, so its click count tells whether the
  // combo kept the key to itself.
  cancel->SetCancel(true);
  int cancelled = 0;
  cancel->OnClick = [&](TObject*) { ++cancelled; };
  int top = 10;
  for (TComboBoxExStyle style : {TComboBoxExStyle::csExDropDownList, TComboBoxExStyle::csExDropDown}) {
    SCOPED_TRACE(int(style));
    auto* c = AddCombo(style);
    c->SetTop(top);
    for (const char* s : {"COM1", "COM2"}) c->ItemsEx()->AddItem(s);
    // Made right after the combo, so that it is the next stop for the Tab key.
    auto* next = new TButton(Form);
    next->SetParent(Form);
    next->SetBounds(250, top, 80, 25);
    top += 40;
    std::vector<WORD> downs;
    c->OnKeyDown = [&](TObject*, WORD& Key, TShiftState) { downs.push_back(Key); };
    Click(At(c, 5, 10));
    Pump();
    // The focus really sits in an inner window of the combo, yet the form must name the combo
    // itself as active.
    EXPECT_EQ(Form->ActiveControl(), c);
    // an open list takes Escape for itself; a closed one leaves it to the form
    c->SetDroppedDown(true);
    Key(VK_ESCAPE);
    EXPECT_FALSE(c->DroppedDown());
    EXPECT_EQ(cancelled, 0);
    Key(VK_ESCAPE);
    EXPECT_EQ(cancelled, 1);
    cancelled = 0;
    Key(VK_DOWN);
    EXPECT_EQ(c->ItemIndex(), 0);
    // OnKeyDown sees both Escapes, including the one that only closed the list. Each key appears
    // once, although it passes through an inner window.
    EXPECT_EQ(downs, (std::vector<WORD>{VK_ESCAPE, VK_ESCAPE, VK_DOWN}));
    Key(VK_TAB);
    EXPECT_EQ(Form->ActiveControl(), next);
    EXPECT_EQ(GetFocus(), next->Handle());
    // The handler refers to downs, which ends with this turn of the loop, while the combo lives on
    // with the form.
    c->OnKeyDown = nullptr;
  }
}

TEST_F(ComboExTest, FaceShowsTheChosenItemsImage) {
  auto* c = AddCombo(TComboBoxExStyle::csExDropDownList);
  TImageList* il = MakeImages();
  c->SetImages(il);
  c->ItemsEx()->AddItem("Красный", 0);
  c->ItemsEx()->AddItem("Синий", 2, 1);  // shows its selected image when chosen
  Pump();
  // The combo starts at 10 and is 24 high, so 10 + 12 is the row through its middle, where the
  // image is expected.
  POINT mid = ImagePoint(Form, 0, 10 + 12);
  EXPECT_EQ(FirstColumn(mid.y, clRed), -1);
  c->SetItemIndex(0);
  Pump();
  int x = FirstColumn(mid.y, clRed);
  // The red has to begin within the first 12 pixels of the combo, that is, at the left of the
  // face.
  EXPECT_GE(x, ImagePoint(Form, 10, 0).x);
  EXPECT_LT(x, ImagePoint(Form, 10 + 12, 0).x);
  c->SetItemIndex(1);
  Pump();
  // Item 1 has image 2 (blue) and selected image 1 (lime). The face shows the chosen item, so lime
  // must be there and blue must not.
  EXPECT_GE(FirstColumn(mid.y, clLime), 0);
  EXPECT_EQ(FirstColumn(mid.y, clBlue), -1);
  // the control's colour fills the face and the items
  c->SetColor(clYellow);
  Pump();
  EXPECT_GE(FirstColumn(mid.y, clYellow), 0);
  // a freed image list leaves the combo without images
  delete il;
  EXPECT_EQ(c->Images(), nullptr);
  // The face is painted by the inner combo window, so that one is invalidated as well. Without
  // this the old picture could stay and the check would say nothing about the freed list.
  Form->Invalidate();
  c->Invalidate();
  InvalidateRect(reinterpret_cast<HWND>(SendMessageA(c->Handle(), CBEM_GETCOMBOCONTROL, 0, 0)), nullptr, TRUE);
  Pump();
  EXPECT_EQ(FirstColumn(mid.y, clLime), -1);
}

TEST_F(ComboExTest, LayoutStoresItemsExAndReadsThemBack) {
  const char* layout = R"(Form1 : TForm {
  Images1 : TImageList {
  }
  Combo1 : TComboBoxEx {
    Left = 10
    Top = 10
    Width = 180
    Style = csExDropDownList
    ItemIndex = 1
    Images = Images1
    ItemsEx = (
      { Caption = "Рабочий стол" ImageIndex = 0 }
      { Caption = "Диск C:" ImageIndex = 2 SelectedImageIndex = 1 Indent = 1 }
    )
  }
})";
  auto* f = NewForm();
  ReadComponentText(f, layout, TLayoutBindings());
  auto* c = dynamic_cast<TComboBoxEx*>(f->FindComponent("Combo1"));
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->ItemsEx()->Count(), 2);
  EXPECT_EQ(c->Style(), TComboBoxExStyle::csExDropDownList);
  EXPECT_EQ(c->Images(), f->FindComponent("Images1"));
  TComboExItem* it = c->ItemsEx()->Items(1);
  EXPECT_EQ(it->Caption(), "Диск C:");
  EXPECT_EQ(it->ImageIndex(), 2);
  EXPECT_EQ(it->SelectedImageIndex(), 1);
  // The layout does not mention the overlay, so it stays at -1, meaning none.
  EXPECT_EQ(it->OverlayImageIndex(), -1);
  EXPECT_EQ(it->Indent(), 1);
  f->Show();
  Pump();
  EXPECT_EQ(c->ItemIndex(), 1);  // read before its items, applied after them
  EXPECT_EQ(c->Text(), "Диск C:");

  std::string text = WriteComponentText(f);
  EXPECT_NE(text.find("ItemsEx = ("), std::string::npos);
  EXPECT_EQ(text.find("Items = "), std::string::npos);  // the captions are not stored twice
  auto* g = NewForm();
  ReadComponentText(g, text, TLayoutBindings());
  auto* d = dynamic_cast<TComboBoxEx*>(g->FindComponent("Combo1"));
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->ItemsEx()->Count(), 2);
  EXPECT_EQ(d->ItemsEx()->Items(0)->Caption(), "Рабочий стол");
  EXPECT_EQ(d->ItemsEx()->Items(1)->Indent(), 1);
  // The first item was given no indent, and after writing and reading it must still be unset and
  // not 0.
  EXPECT_EQ(d->ItemsEx()->Items(0)->Indent(), -1);
  g->Show();
  Pump();
  EXPECT_EQ(d->ItemIndex(), 1);
  // Writing the second form must give the same text again, so nothing is lost or added by a
  // further round.
  EXPECT_EQ(WriteComponentText(g), text);
}

}  // namespace
