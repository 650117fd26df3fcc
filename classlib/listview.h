#pragma once
// TCustomListView/TListView with TListItems/TListItem and the TListColumns of its report view.
#include <functional>
#include <memory>
#include <vector>

#include "classlib/collection.h"
#include "classlib/commonctl.h"
#include "classlib/controls.h"
#include "classlib/imglist.h"
#include "classlib/sets.h"
#include "classlib/stdctrls.h"
#include "platform/controls/controls.h"

class TCustomListView;
class TListItems;

class TListItem : public TPersistent {
 public:
  TListItem(TListItems* Owner) : FOwner(Owner) {}
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& V);
  TStrings* SubItems() const { return FSubItems.get(); }
  int Index() const;
  bool Selected() const;
  void SetSelected(bool V);
  bool Focused() const;
  void SetFocused(bool V);
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int V);
  // The picture from the list view's StateImages shown before the item (-1 none).
  int StateIndex() const { return FStateIndex; }
  void SetStateIndex(int V);
  // The item's check box while the list view shows Checkboxes; a click on the box changes it too.
  bool Checked() const { return FChecked; }
  void SetChecked(bool V);
  void* Data = nullptr;
  TRect DisplayRect() const;
  TCustomListView* ListView() const;
  // Opens the in-place editor on the caption; false when the list view is read-only or the
  // OnEditing handler refuses.
  bool EditCaption();

 private:
  friend class TListItems;
  friend class TCustomListView;
  // The list view shows the item's changed text, pictures or check box while it has a window.
  void ShowChange() const;
  // The item's LVIS_ state bits in the list view's window (none without one), and setting them.
  bool HasState(uint32_t State) const;
  void SetState(uint32_t State, bool On);
  TListItems* FOwner;
  std::string FCaption;
  int FImageIndex = -1;
  int FStateIndex = -1;
  bool FChecked = false;
  std::unique_ptr<TStringList> FSubItems = std::make_unique<TStringList>();
};

class TListItems : public TPersistent {
 public:
  explicit TListItems(TCustomListView* Owner) : FOwner(Owner) {}
  ~TListItems() override;
  int Count() const { return int(FItems.size()); }
  // In an owner-data list view the item is filled by the owner (OwnerDataFetch) first.
  TListItem* Item(int I) const;
  // Owner data: the list view has N items, each asked of the owner when it is needed.
  void SetCount(int N);
  TListItem* operator[](int I) const { return Item(I); }
  TListItem* Add();
  TListItem* Insert(int Index);
  void Delete(int Index);
  void Clear();
  void BeginUpdate();
  void EndUpdate();
  TCustomListView* Owner() const { return FOwner; }

 private:
  friend class TListItem;
  friend class TCustomListView;
  TCustomListView* FOwner;
  std::vector<std::unique_ptr<TListItem>> FItems;
  int FUpdate = 0;
};

// One column of the report view; layouts store the columns as a collection.
class TListColumn : public TCollectionItem {
 public:
  explicit TListColumn(TCollection* Collection);
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& V);
  // The width in pixels; with AutoSize the column takes what its texts need.
  int Width() const { return FWidth; }
  void SetWidth(int V);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment V);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool V);
  void Assign(TPersistent* Source) override;
  std::string DisplayName() const override { return FCaption; }

 private:
  friend class TCustomListView;
  std::string FCaption;
  int FWidth = 50;
  TAlignment FAlignment = TAlignment::taLeftJustify;
  bool FAutoSize = false;
};

class TListColumns : public TOwnedCollection {
 public:
  explicit TListColumns(TCustomListView* Owner);
  TListColumn* Add() { return static_cast<TListColumn*>(TCollection::Add()); }
  TListColumn* Items(int Index) const { return static_cast<TListColumn*>(TCollection::Items(Index)); }
  TListColumn* operator[](int Index) const { return Items(Index); }
  TCustomListView* Owner() const { return FListView; }

 protected:
  void Update(TCollectionItem* Item) override;

 private:
  TCustomListView* FListView;
};

enum class TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
enum class TListArrangement { arAlignBottom, arAlignLeft, arAlignRight, arAlignTop, arDefault, arSnapToGrid };
enum class TItemChange { ctText, ctImage, ctState };
using TLVSelectItemEvent = std::function<void(TObject* Sender, TListItem* Item, bool Selected)>;
using TLVChangeEvent = std::function<void(TObject* Sender, TListItem* Item, TItemChange Change)>;
using TLVColumnClickEvent = std::function<void(TObject* Sender, TListColumn* Column)>;
using TLVEditingEvent = std::function<void(TObject* Sender, TListItem* Item, bool& AllowEdit)>;
using TLVEditedEvent = std::function<void(TObject* Sender, TListItem* Item, std::string& S)>;
using TLVOwnerDataEvent = std::function<void(TObject* Sender, TListItem* Item)>;
enum class TItemRequestKind { irText, irImage, irParam, irState, irIndent };
using TItemRequest = TSet<TItemRequestKind>;
enum class TItemFind { ifData, ifPartialString, ifExactString, ifNearest };
using TLVAdvancedCustomDrawEvent =
    std::function<void(TCustomListView* Sender, const TRect& ARect, TCustomDrawStage Stage, bool& DefaultDraw)>;
using TLVAdvancedCustomDrawItemEvent = std::function<void(TCustomListView* Sender, TListItem* Item,
                                                          TCustomDrawState State, TCustomDrawStage Stage, bool& DefaultDraw)>;

class TCustomListView : public TWinControl {
 public:
  explicit TCustomListView(TComponent* AOwner);
  ~TCustomListView() override;
  TListItems* Items() const { return FItems.get(); }
  TListColumns* Columns() const { return FColumns.get(); }
  void SetColumns(TListColumns* V) { FColumns->Assign(V); }
  int ColumnCount() const { return FColumns->Count(); }
  TListColumn* Columns(int I) const { return FColumns->Items(I); }
  TListColumn* AddColumn(const std::string& Caption, int Width);
  bool ShowColumnHeaders() const { return FShowColumnHeaders; }
  void SetShowColumnHeaders(bool V);
  // The header's sections press like buttons and report clicks (OnColumnClick).
  bool ColumnClick() const { return FColumnClick; }
  void SetColumnClick(bool V);
  // A dragged divider moves the column's edge as it goes rather than on release.
  bool FullDrag() const { return FFullDrag; }
  void SetFullDrag(bool V);
  TViewStyle ViewStyle() const { return FViewStyle; }
  void SetViewStyle(TViewStyle V);
  bool MultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(bool V);
  // Read-only list views never edit their captions.
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool V);
  bool HideSelection() const { return FHideSelection; }
  void SetHideSelection(bool V);
  // The items live with the owner: Items()->SetCount gives their number, and each is filled by
  // OwnerDataFetch (OnData) when the window shows it or the program reads it.
  bool OwnerData() const { return FOwnerData; }
  void SetOwnerData(bool V);
  TCustomImageList* LargeImages() const { return FLargeImages; }
  void SetLargeImages(TCustomImageList* V);
  TCustomImageList* SmallImages() const { return FSmallImages; }
  void SetSmallImages(TCustomImageList* V);
  TCustomImageList* StateImages() const { return FStateImages; }
  void SetStateImages(TCustomImageList* V);
  // Lines between the rows and columns of the report view.
  bool GridLines() const { return FGridLines; }
  void SetGridLines(bool V);
  // A check box before every item (TListItem::Checked).
  bool Checkboxes() const { return FCheckboxes; }
  void SetCheckboxes(bool V);
  // A selected report row is highlighted across all its columns.
  bool RowSelect() const { return FRowSelect; }
  void SetRowSelect(bool V);
  // The item under the mouse is hot and becomes the selection when the mouse rests on it.
  bool HotTrack() const { return FHotTrack; }
  void SetHotTrack(bool V);
  // The window's scroll bars are drawn flat.
  bool FlatScrollBars() const { return FFlatScrollBars; }
  void SetFlatScrollBars(bool V);
  TListItem* Selected() const;
  void SetSelected(TListItem* Item);
  int SelCount() const;
  TListItem* ItemFocused() const;
  TListItem* GetNextItem(TListItem* Start, bool Selected);
  // A caption is being edited in place.
  bool IsEditing() const;
  // Places the items of the icon views in their rows again.
  void Arrange(TListArrangement Code);
  TCanvas* Canvas() const { return FCanvas.get(); }
  TLVSelectItemEvent OnSelectItem;
  TLVChangeEvent OnChange;
  TLVColumnClickEvent OnColumnClick;
  TLVEditingEvent OnEditing;
  TLVEditedEvent OnEdited;
  TLVAdvancedCustomDrawEvent OnAdvancedCustomDraw;
  TLVAdvancedCustomDrawItemEvent OnAdvancedCustomDrawItem;
  TLVOwnerDataEvent OnData;
  // Fills Item (caption, sub-items, image, Data) from the owner; answers whether it did.
  virtual bool OwnerDataFetch(TListItem* Item, TItemRequest Request);
  // The row an owner-data view's search (type-to-find, LVM_FINDITEM) finds from StartIndex,
  // round to the top when Wrap; -1 when none. Without an answer of the owner: -1.
  virtual int OwnerDataFind(TItemFind Find, const std::string& FindString, int StartIndex, bool Wrap);

 protected:
  friend class TListItem;
  friend class TListItems;
  friend class TListColumns;
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void WndProc(TMessage& Message) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void PushItem(int Index);
  void PushAll();
  void PushColumns();
  void PushColumn(int Index);
  // Widths of auto-sized columns from their texts.
  void AutoSizeColumns();
  void ImagesChanged();
  // Hands GridLines, Checkboxes, RowSelect, HotTrack and FlatScrollBars to the window.
  void ExtendedStyleChanged();
  // The native state image of an item: its check box, or its StateIndex picture.
  UINT StateImageOf(const TListItem* Item) const;
  std::unique_ptr<TListItems> FItems;
  std::unique_ptr<TListColumns> FColumns;
  std::vector<UINT> FSavedStates;  // item states kept while the window is recreated
  TViewStyle FViewStyle = TViewStyle::vsIcon;
  bool FMultiSelect = false, FHideSelection = true, FReadOnly = false, FShowColumnHeaders = true;
  bool FColumnClick = true, FFullDrag = false, FGridLines = false, FCheckboxes = false, FOwnerData = false;
  bool FRowSelect = false, FHotTrack = false, FFlatScrollBars = false;
  void HeaderStyleChanged();
  int FPushingColumns = 0;  // the control itself is changing the native columns
  int FPushingAll = 0;      // every item is being handed to a new window
  TCustomImageList* FLargeImages = nullptr;
  TCustomImageList* FSmallImages = nullptr;
  TCustomImageList* FStateImages = nullptr;
  std::unique_ptr<TImageListSource> FLargeSource, FSmallSource, FStateSource;
  std::unique_ptr<TCanvas> FCanvas;

 private:
  // WndProc's handlers: the header's notes, and the window's own notes one per code.
  bool WMNotifyFromHeader(TMessage& Message);
  bool CNNotify(TMessage& Message);
  void LVNGetDispInfo(TMessage& Message);
  void LVNOwnerDataFind(TMessage& Message);
  void LVNItemChanged(TMessage& Message);
  void LVNColumnClick(TMessage& Message);
  void LVNBeginLabelEdit(TMessage& Message);
  void LVNEndLabelEdit(TMessage& Message);
  void NMCustomDraw(TMessage& Message);
};

class TListView : public TCustomListView {
 public:
  explicit TListView(TComponent* AOwner) : TCustomListView(AOwner) {}
};
