/*
 * Wraps the Windows ComboBoxEx32 control around a collection of items with captions, images and
 * indents. The collection is the master copy: its Update calls either resend one row through
 * ItemChanged or let SyncItems compare the wanted items with FShown, the record of the rows the
 * window holds. A string list adapter edits the same collection by caption. Since the window can
 * be destroyed and created again, the selection is carried over in FSavedIndex and FSavedItem. The
 * control's inner combo and edit windows are subclassed so that their focus and keyboard messages
 * reach this control and its form.
 */
#include "classlib/comboex.h"

#include <algorithm>
#include <mutex>

#include "classlib/forms.h"
#include "classlib/typinfo.h"
#include "platform/controls/controls.h"


namespace {

// The captions of ItemsEx as a string list: adding a string adds an item.
class TComboExStrings : public TStrings {
 public:
  // The adapter stores no strings of its own, just this pointer, so the collection must outlive
  // it.
  explicit TComboExStrings(TComboExItems* Items) : FItems(Items) {}
  int Count() const override { return FItems->Count(); }
  std::string Strings(int I) const override { return FItems->Items(I)->Caption(); }
  void SetStrings(int I, const std::string& S) override { FItems->Items(I)->SetCaption(S); }
  // An item's Data doubles as the string's object. The cast from void* is valid only when Data was
  // stored from a TObject pointer, as SetObjects does.
  TObject* Objects(int I) const override { return static_cast<TObject*>(FItems->Items(I)->Data); }
  void SetObjects(int I, TObject* O) override { FItems->Items(I)->Data = O; }
  int Add(const std::string& S) override { return FItems->AddItem(S)->Index(); }
  void Insert(int I, const std::string& S) override {
    if (I == FItems->Count()) {
      FItems->AddItem(S);
      return;
    }
    // Insert opens and closes a block of its own; this outer one keeps the count above zero until
    // the caption is set, so the window gets the row once and complete. A bad index raises from
    // Insert, and the catch restores the count.
    FItems->BeginUpdate();
    try {
      FItems->Insert(I)->SetCaption(S);
    } catch (...) {
      FItems->EndUpdate();
      throw;
    }
    FItems->EndUpdate();
  }
  void Delete(int I) override { FItems->Delete(I); }
  void Clear() override { FItems->Clear(); }

 protected:
  void SetUpdateState(bool Updating) override {
    if (Updating) FItems->BeginUpdate();
    else FItems->EndUpdate();
  }

 private:
  TComboExItems* FItems;
};

COMBOBOXEXITEMA NativeItem(TComboExItem* I, int Index) {
  COMBOBOXEXITEMA it;
  // The mask tells the control which fields to read, so a field added below needs its flag here
  // too.
  it.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_OVERLAY | CBEIF_INDENT | CBEIF_LPARAM;
  it.iItem = Index;
  it.pszText = const_cast<char*>(I->Caption().c_str());
  it.iImage = I->ImageIndex();
  it.iSelectedImage = I->SelectedImageIndex();
  it.iOverlay = I->OverlayImageIndex();
  it.iIndent = I->Indent();
  it.lParam = LPARAM(I);
  return it;
}

}  // namespace

// ---- TComboExItem ----

void TComboExItem::Set(int& Field, int V) {
  // Setting the same value again sends no message to the window. A real change goes through
  // Changed(false) to ItemChanged, which rewrites just this row.
  if (Field == V) return;
  Field = V;
  Changed(false);
}
void TComboExItem::SetCaption(const std::string& V) {
  if (FCaption == V) return;
  FCaption = V;
  Changed(false);
}
void TComboExItem::SetImageIndex(int V) { Set(FImageIndex, V); }
void TComboExItem::SetSelectedImageIndex(int V) { Set(FSelectedImageIndex, V); }
void TComboExItem::SetOverlayImageIndex(int V) { Set(FOverlayImageIndex, V); }
void TComboExItem::SetIndent(int V) { Set(FIndent, V); }

void TComboExItem::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TComboExItem*>(Source);
  if (!S) {
    TCollectionItem::Assign(Source);
    return;
  }
  // The fields are written directly instead of through the setters, so the window gets one row
  // update rather than one for each property. Data is copied as a bare pointer, and both items
  // then refer to the same object.
  FCaption = S->FCaption;
  FImageIndex = S->FImageIndex;
  FSelectedImageIndex = S->FSelectedImageIndex;
  FOverlayImageIndex = S->FOverlayImageIndex;
  FIndent = S->FIndent;
  Data = S->Data;
  Changed(false);
}

// ---- TComboExItems ----

TComboExItems::TComboExItems(TCustomComboBoxEx* Owner)
    : TOwnedCollection(Owner, TCollection::ItemsOf<TComboExItem>()), FCombo(Owner) {
  // Gives the items readable name paths: the third one ends in ".ItemsEx[2]".
  PropName = "ItemsEx";
}

TComboExItem* TComboExItems::AddItem(const std::string& Caption, int ImageIndex, int SelectedImageIndex,
                                     int OverlayImageIndex, int Indent, void* Data) {
  // one update: the window gets the item whole
  BeginUpdate();
  TComboExItem* I;
  try {
    I = Add();
    I->SetCaption(Caption);
    I->SetImageIndex(ImageIndex);
    I->SetSelectedImageIndex(SelectedImageIndex);
    I->SetOverlayImageIndex(OverlayImageIndex);
    I->SetIndent(Indent);
    I->Data = Data;
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  return I;
}

void TComboExItems::Update(TCollectionItem* Item) {
  if (Item) FCombo->ItemChanged(static_cast<TComboExItem*>(Item));
  else FCombo->SyncItems();
}

void TComboExItems::Notify(TCollectionItem* Item, TCollectionNotification Action) {
  // Both removal notices are handled alike. Delete sends two of them, and the second finds nothing
  // left to replace. Item is only compared as a pointer, because on cnExtracting it may already be
  // partly destroyed.
  if (Action == TCollectionNotification::cnAdded) return;
  if (Item == FCombo->FSavedItem) {
    FCombo->FSavedItem = nullptr;
    FCombo->FSavedIndex = -1;
  }
  // The window still holds the row, but the item goes: a new item may be given the same
  // address, and must not be taken for the row that is already shown.
  std::replace(FCombo->FShown.begin(), FCombo->FShown.end(), Item, static_cast<TCollectionItem*>(nullptr));
}

// ---- TCustomComboBoxEx ----

TCustomComboBoxEx::TCustomComboBoxEx(TComponent* AOwner) : TCustomComboBox(AOwner) {
  RegisterComboBoxExControls();
  FItemsEx = std::make_unique<TComboExItems>(this);
  // The adapter wraps the collection, so the collection has to be created first.
  FItems = std::make_unique<TComboExStrings>(FItemsEx.get());
}

TCustomComboBoxEx::~TCustomComboBoxEx() {
  if (FImages) FImages->RemoveFreeNotification(this);
  // The window lets go of the image list while FImageSource still holds it; the member is released
  // only after this body ends.
  if (HandleAllocated()) SendMessageA(FHandle, CBEM_SETIMAGELIST, 0, 0);
  LeaveParent(this);
  FShown.clear();
  if (FBrush) DeleteObject(FBrush);
}

void TCustomComboBoxEx::WndProc(TMessage& M) {
  switch (M.Msg) {
    case CN_CTLCOLOREDIT:
    case CN_CTLCOLORLISTBOX:
    case CN_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(M.WParam);
      COLORREF want = ColorToRGB(Color());
      SetTextColor(dc, ColorToRGB(Font()->Color()));
      SetBkColor(dc, want);
      // Windows paints with the returned brush after this handler has ended, so it lives in a
      // field. It is rebuilt only when the colour differs, and the destructor frees the last one.
      if (!FBrush || FBrushColor != want) {
        if (FBrush) DeleteObject(FBrush);
        FBrush = CreateSolidBrush(want);
        FBrushColor = want;
      }
      M.Result = LRESULT(FBrush);
      return;
    }
    case CM_COLORCHANGED:
    case CM_FONTCHANGED:
      // the parts paint themselves: the outer window has nothing to show
      TCustomComboBox::WndProc(M);
      if (FInnerCombo) RedrawWindow(FInnerCombo, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
      return;
  }
  TCustomComboBox::WndProc(M);
}

void TCustomComboBoxEx::CreateParams(TCreateParams& P) {
  // Skips the plain combo's version, since the window class here is ComboBoxEx32 and the style
  // bits come from FExStyle.
  TWinControl::CreateParams(P);
  CreateSubClass(P, "ComboBoxEx32");
  switch (FExStyle) {
    case TComboBoxExStyle::csExDropDown: P.Style |= CBS_DROPDOWN; break;
    case TComboBoxExStyle::csExSimple: P.Style |= CBS_SIMPLE; break;
    case TComboBoxExStyle::csExDropDownList: P.Style |= CBS_DROPDOWNLIST; break;
  }
}

void TCustomComboBoxEx::CreateWnd() {
  std::string text = FText;
  // the plain combo's creation would add its own saved strings: only the window's is wanted
  TWinControl::CreateWnd();
  SendMessageA(FHandle, CB_SETMINVISIBLE, WPARAM(FDropDownCount), 0);
  if (FMaxLength) SendMessageA(FHandle, CB_LIMITTEXT, WPARAM(FMaxLength), 0);
  SendMessageA(FHandle, CBEM_SETIMAGELIST, 0, LPARAM(static_cast<HIMAGELIST>(FImageSource.get())));
  // The control is a container: the real combo box and its edit field are child windows that
  // receive the keys and the focus themselves. A list-only style has no edit field, and HookInner
  // accepts the null handle.
  FInnerCombo = reinterpret_cast<HWND>(SendMessageA(FHandle, CBEM_GETCOMBOCONTROL, 0, 0));
  FInnerEdit = reinterpret_cast<HWND>(SendMessageA(FHandle, CBEM_GETEDITCONTROL, 0, 0));
  HookInner(FInnerCombo, FComboProc);
  HookInner(FInnerEdit, FEditProc);
  // The new window has no rows. Emptying FShown makes SyncItems send all the items, and only after
  // that can an index be selected.
  FShown.clear();
  FSavedItem = nullptr;
  SyncItems();
  // A saved selection goes before saved text. A drop-down list has no editable text, so there only
  // the index counts.
  if (FSavedIndex >= 0) TCustomComboBox::SetItemIndex(FSavedIndex);
  else if (!text.empty() && FExStyle != TComboBoxExStyle::csExDropDownList) SetWindowTextA(FHandle, text.c_str());
  FSavedIndex = -1;
}

void TCustomComboBoxEx::DestroyWnd() {
  // Saves the state for a window that will be created again; a control being destroyed for good
  // needs none of it. The item is remembered beside its index so that edits made without a window
  // can move the index along.
  if (HandleAllocated() && !ComponentState().Contains(csDestroying)) {
    FSavedIndex = ItemIndex();
    FSavedItem = FSavedIndex >= 0 && FSavedIndex < FItemsEx->Count() ? FItemsEx->Items(FSavedIndex) : nullptr;
    FText = GetText();
  }
  FShown.clear();
  TWinControl::DestroyWnd();
  // Cleared only after the window is gone: InnerProc still uses the handles and old procedures for
  // the messages sent during destruction.
  FInnerCombo = FInnerEdit = nullptr;
  FComboProc = FEditProc = nullptr;
}

namespace {
constexpr const char* kInnerProp = "OrvalinComboBoxEx";
}

void TCustomComboBoxEx::HookInner(HWND H, WNDPROC& Old) {
  Old = nullptr;
  if (!H) return;
  // The property and the old procedure must be in place before the new procedure is set, because
  // InnerProc looks up both and would otherwise hand messages to DefWindowProcA.
  SetPropA(H, kInnerProp, reinterpret_cast<HANDLE>(this));
  Old = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(H, GWLP_WNDPROC));
  SetWindowLongPtrA(H, GWLP_WNDPROC, LONG_PTR(&TCustomComboBoxEx::InnerProc));
}

LRESULT TCustomComboBoxEx::InnerProc(HWND H, UINT Msg, WPARAM W, LPARAM L) {
  auto* self = static_cast<TCustomComboBoxEx*>(GetPropA(H, kInnerProp));
  if (!self) return DefWindowProcA(H, Msg, W, L);
  // One procedure serves both inner windows, so the handle decides which old procedure continues.
  WNDPROC old = H == self->FInnerEdit ? self->FEditProc : self->FComboProc;
  if (!old) return DefWindowProcA(H, Msg, W, L);
  TCustomForm* form = ::GetParentForm(self);
  switch (Msg) {
    case WM_SETFOCUS:
      // The focus lands on an inner window, so the form is told here which of its controls has it.
      if (form) form->SetFocusedControl(self);
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      WORD key = WORD(W);
      if (self->DoKeyDown(key, KeyDataToShiftState(L))) return 0;
      // GetKeyState is negative while a key is held. Tab without Ctrl leaves the control, forward
      // when Shift is up and backward when it is down; Ctrl+Tab goes on to the checks below.
      if (Msg == WM_KEYDOWN && key == VK_TAB && GetKeyState(VK_CONTROL) >= 0 && form) {
        form->SelectNext(self, GetKeyState(VK_SHIFT) >= 0, true);
        return 0;
      }
      // A key the combo has no use for is offered to the form as a dialog key, and goes no further
      // if the form takes it.
      if (Msg == WM_KEYDOWN && !self->WantsKey(key) && form && form->Perform(CM_DIALOGKEY, key, L)) return 0;
      // The old procedure gets the key as the handlers left it, not as it first arrived.
      W = key;
      break;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      WORD key = WORD(W);
      if (self->DoKeyUp(key, KeyDataToShiftState(L))) return 0;
      W = key;
      break;
    }
    case WM_CHAR: {
      char32_t ch = char32_t(W);
      if (self->DoKeyPress(ch)) return 0;
      W = WPARAM(ch);
      break;
    }
    // This is the last message a window receives, so the property and the procedure are undone
    // here. The message itself still reaches the old procedure through the local copy.
    case WM_NCDESTROY:
      RemovePropA(H, kInnerProp);
      SetWindowLongPtrA(H, GWLP_WNDPROC, LONG_PTR(old));
      break;
  }
  return CallWindowProcA(old, H, Msg, W, L);
}

void TCustomComboBoxEx::SetStyle(TComboBoxExStyle V) {
  if (FExStyle == V) return;
  FExStyle = V;
  // the shared combo code reads the plain style
  switch (V) {
    case TComboBoxExStyle::csExDropDown: FStyle = TComboBoxStyle::csDropDown; break;
    case TComboBoxExStyle::csExSimple: FStyle = TComboBoxStyle::csSimple; break;
    case TComboBoxExStyle::csExDropDownList: FStyle = TComboBoxStyle::csDropDownList; break;
  }
  // A combo box takes its style when it is created, so a live window has to be rebuilt. DestroyWnd
  // and CreateWnd carry the selection and the text across.
  if (HandleAllocated()) RecreateWnd();
}

void TCustomComboBoxEx::SetImages(TCustomImageList* V) {
  if (FImages == V) return;
  if (FImages) FImages->RemoveFreeNotification(this);
  FImages = V;
  // the window draws with the old source until it is told of the new one
  auto Old = std::move(FImageSource);
  FImageSource = V ? NewImageListSource(V) : nullptr;
  // Asks to be told when the image list is destroyed; Notification then comes back here with null.
  if (V) V->FreeNotification(this);
  if (HandleAllocated()) SendMessageA(FHandle, CBEM_SETIMAGELIST, 0, LPARAM(static_cast<HIMAGELIST>(FImageSource.get())));
}

void TCustomComboBoxEx::SetItemIndex(int V) {
  // During loading the items may not be there yet, so the index waits until Loaded applies it.
  if (ComponentState().Contains(csLoading)) {
    FLoadedIndex = V;
    return;
  }
  // Without a window the chosen item is noted as well, so SyncItems can follow it when others are
  // added or moved. An index out of range notes none.
  if (!HandleAllocated()) FSavedItem = V >= 0 && V < FItemsEx->Count() ? FItemsEx->Items(V) : nullptr;
  TCustomComboBox::SetItemIndex(V);
}

void TCustomComboBoxEx::Loaded() {
  TCustomComboBox::Loaded();
  if (FLoadedIndex >= 0) TCustomComboBox::SetItemIndex(FLoadedIndex);
  FLoadedIndex = -1;
}

void TCustomComboBoxEx::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomComboBox::Notification(AComponent, Operation);
  if (Operation == TOperation::opRemove && AComponent == FImages) SetImages(nullptr);
}

void TCustomComboBoxEx::SyncItems() {
  if (!HandleAllocated()) {
    // With item 2 chosen and a new one inserted at 0, the saved index becomes 3, so the next
    // window selects the same item.
    if (FSavedItem) FSavedIndex = FSavedItem->Index();
    return;
  }
  std::vector<TComboExItem*> want;
  want.reserve(size_t(FItemsEx->Count()));
  for (int i = 0; i < FItemsEx->Count(); ++i) want.push_back(FItemsEx->Items(i));
  // k ends up as the length of the common start. With a b c shown and a x b c wanted it is 1, and
  // the rest matches from x onwards, so one insert at 1 is enough.
  size_t n = want.size(), m = FShown.size(), k = 0;
  while (k < n && k < m && want[k] == FShown[k]) ++k;
  if (k == n && k == m) return;
  if (n == m + 1 && std::equal(want.begin() + std::ptrdiff_t(k) + 1, want.end(), FShown.begin() + std::ptrdiff_t(k))) {
    COMBOBOXEXITEMA it = NativeItem(want[k], int(k));
    SendMessageA(FHandle, CBEM_INSERTITEM, 0, LPARAM(&it));
    FShown.insert(FShown.begin() + std::ptrdiff_t(k), want[k]);
    return;
  }
  // A deleted item has left a null in FShown: a null c against a c gives k = 1, and the tails
  // match after that row, so only row 1 is deleted.
  if (m == n + 1 && std::equal(want.begin() + std::ptrdiff_t(k), want.end(), FShown.begin() + std::ptrdiff_t(k) + 1)) {
    SendMessageA(FHandle, CBEM_DELETEITEM, WPARAM(k), 0);
    FShown.erase(FShown.begin() + std::ptrdiff_t(k));
    return;
  }
  // several changes at once: the window's items again, the chosen item kept where it still is
  int sel = int(SendMessageA(FHandle, CB_GETCURSEL, 0, 0));
  // Taken from FShown because the window's row numbers refer to the old order. If the chosen item
  // was deleted the entry is null, and nothing is selected afterwards.
  TCollectionItem* chosen = sel >= 0 && sel < int(m) ? FShown[size_t(sel)] : nullptr;
  FShown.clear();
  SendMessageA(FHandle, CB_RESETCONTENT, 0, 0);
  for (size_t i = 0; i < n; ++i) {
    COMBOBOXEXITEMA it = NativeItem(want[i], int(i));
    SendMessageA(FHandle, CBEM_INSERTITEM, 0, LPARAM(&it));
    FShown.push_back(want[i]);
  }
  auto at = std::find(want.begin(), want.end(), chosen);
  if (chosen && at != want.end()) SendMessageA(FHandle, CB_SETCURSEL, WPARAM(at - want.begin()), 0);
}

void TCustomComboBoxEx::ItemChanged(TComboExItem* Item) {
  // Nothing is lost without a window, as CreateWnd sends the items with their current values.
  if (!HandleAllocated()) return;
  auto at = std::find(FShown.begin(), FShown.end(), Item);
  // A row the window does not hold yet cannot be overwritten, so the full comparison adds it.
  if (at == FShown.end()) {
    SyncItems();
    return;
  }
  COMBOBOXEXITEMA it = NativeItem(Item, int(at - FShown.begin()));
  SendMessageA(FHandle, CBEM_SETITEM, 0, LPARAM(&it));
}

void RegisterComboBoxExControls() {
  // Each TCustomComboBoxEx constructor calls this function; the flag makes the registration run
  // once.
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterStandardControls();
    RegisterImageList();
    RegisterEnum<TComboBoxExStyle>("TComboBoxExStyle", {"csExDropDown", "csExSimple", "csExDropDownList"});
    DefineClass<TComboExItem, TCollectionItem>("TComboExItem")
        .Property("Caption", &TComboExItem::Caption, &TComboExItem::SetCaption)
        .Property("ImageIndex", &TComboExItem::ImageIndex, &TComboExItem::SetImageIndex).Default(-1)
        .Property("SelectedImageIndex", &TComboExItem::SelectedImageIndex, &TComboExItem::SetSelectedImageIndex)
          .Default(-1)
        .Property("OverlayImageIndex", &TComboExItem::OverlayImageIndex, &TComboExItem::SetOverlayImageIndex)
          .Default(-1)
        .Property("Indent", &TComboExItem::Indent, &TComboExItem::SetIndent).Default(-1);
    DefineClass<TComboExItems, TOwnedCollection>("TComboExItems").NoFactory();
    DefineClass<TCustomComboBoxEx, TCustomComboBox>("TCustomComboBoxEx")
        .NoFactory()
        // the items are stored whole as ItemsEx
        .Custom("Items", TTypeKind::tkString, [](TCustomComboBoxEx* C) { return Variant(C->Items()->Text()); },
                [](TCustomComboBoxEx* C, const Variant& V) { C->Items()->SetText(V.AsString()); })
          .Stored(false)
        .Property("ItemIndex", &TCustomComboBoxEx::ItemIndex, &TCustomComboBoxEx::SetItemIndex).Default(-1)
        .Property("Style", &TCustomComboBoxEx::Style, &TCustomComboBoxEx::SetStyle)
          .Default(TComboBoxExStyle::csExDropDown)
        .ObjectProperty("Images", &TCustomComboBoxEx::Images, &TCustomComboBoxEx::SetImages)
        .ObjectProperty("ItemsEx", &TCustomComboBoxEx::ItemsEx, &TCustomComboBoxEx::SetItemsEx);
    DefineClass<TComboBoxEx, TCustomComboBoxEx>("TComboBoxEx");
  });
}
