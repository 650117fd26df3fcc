#pragma once
// The extended combo box: items with an image, a selected image, an overlay image and an
// indent (ItemsEx, a collection layouts store), over the native "ComboBoxEx32" window. It shares
// the plain combo box's selection, text, drop-down and events.
#include <memory>
#include <string>
#include <vector>

#include "classlib/collection.h"
#include "classlib/imglist.h"
#include "classlib/stdctrls.h"

class TCustomComboBoxEx;

enum class TComboBoxExStyle { csExDropDown, csExSimple, csExDropDownList };

class TComboExItem : public TCollectionItem {
 public:
  explicit TComboExItem(TCollection* Collection) : TCollectionItem(Collection) {}
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& V);
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int V);
  int SelectedImageIndex() const { return FSelectedImageIndex; }
  void SetSelectedImageIndex(int V);
  int OverlayImageIndex() const { return FOverlayImageIndex; }
  void SetOverlayImageIndex(int V);
  // Indent levels of the item in the list (a negative indent counts as none).
  int Indent() const { return FIndent; }
  void SetIndent(int V);
  // The caller's value; not stored in layouts.
  void* Data = nullptr;
  void Assign(TPersistent* Source) override;
  std::string DisplayName() const override { return FCaption; }

 private:
  void Set(int& Field, int V);
  std::string FCaption;
  int FImageIndex = -1, FSelectedImageIndex = -1, FOverlayImageIndex = -1, FIndent = -1;
};

class TComboExItems : public TOwnedCollection {
 public:
  explicit TComboExItems(TCustomComboBoxEx* Owner);
  TComboExItem* Add() { return static_cast<TComboExItem*>(TCollection::Add()); }
  TComboExItem* AddItem(const std::string& Caption, int ImageIndex = -1, int SelectedImageIndex = -1,
                        int OverlayImageIndex = -1, int Indent = -1, void* Data = nullptr);
  TComboExItem* Insert(int Index) { return static_cast<TComboExItem*>(TCollection::Insert(Index)); }
  TComboExItem* Items(int Index) const { return static_cast<TComboExItem*>(TCollection::Items(Index)); }
  TComboExItem* operator[](int Index) const { return Items(Index); }

 protected:
  void Update(TCollectionItem* Item) override;
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override;

 private:
  TCustomComboBoxEx* FCombo;
};

class TCustomComboBoxEx : public TCustomComboBox {
 public:
  explicit TCustomComboBoxEx(TComponent* AOwner);
  ~TCustomComboBoxEx() override;
  TComboExItems* ItemsEx() const { return FItemsEx.get(); }
  void SetItemsEx(TComboExItems* V) { FItemsEx->Assign(V); }
  TComboBoxExStyle Style() const { return FExStyle; }
  void SetStyle(TComboBoxExStyle V);
  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* V);
  // A value read from a layout waits for the items that follow it; without a window the
  // choice follows its item when items before it come or go.
  void SetItemIndex(int V);
  int ItemIndex() { return TCustomComboBox::ItemIndex(); }

 protected:
  friend class TComboExItems;
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void Loaded() override;
  void WndProc(TMessage& Message) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // The window's items follow the collection: a single added or removed item alone, all of
  // them again when more changed at once (an update, a move).
  void SyncItems();
  void ItemChanged(TComboExItem* Item);
  // The focus and the keys live in the inner combo and its edit: they act for this control
  // (the form's active control, key events, Tab and the form's dialog keys).
  static LRESULT InnerProc(HWND H, UINT Msg, WPARAM W, LPARAM L);
  void HookInner(HWND H, WNDPROC& Old);
  HWND FInnerCombo = nullptr, FInnerEdit = nullptr;
  WNDPROC FComboProc = nullptr, FEditProc = nullptr;
  std::unique_ptr<TComboExItems> FItemsEx;
  std::unique_ptr<TImageListSource> FImageSource;
  // The items the window holds, in its order; an item gone while its row stays is nullptr.
  // Kept as collection items: the collection reports a removal from the item's destructor.
  std::vector<TCollectionItem*> FShown;
  TCustomImageList* FImages = nullptr;
  TComboBoxExStyle FExStyle = TComboBoxExStyle::csExDropDown;
  int FLoadedIndex = -1;
  TComboExItem* FSavedItem = nullptr;  // the choice while there is no window
  HBRUSH FBrush = nullptr;              // Color, for the parts' backgrounds
  COLORREF FBrushColor = 0;
};

class TComboBoxEx : public TCustomComboBoxEx {
 public:
  explicit TComboBoxEx(TComponent* AOwner) : TCustomComboBoxEx(AOwner) {}
};

// Makes the extended combo box known to layouts and scripts.
void RegisterComboBoxExControls();
