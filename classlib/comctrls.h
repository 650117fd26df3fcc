#pragma once
// Common controls over the native classes: TProgressBar, TUpDown, TTabControl and
// TPageControl with its TTabSheet pages.
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "classlib/collection.h"
#include "classlib/controls.h"
#include "classlib/imglist.h"
#include "classlib/stdctrls.h"
#include "platform/controls/controls.h"

enum class TProgressBarOrientation { pbHorizontal, pbVertical };
// pbstMarquee: no position shown, a block runs along the bar every MarqueeInterval ms.
enum class TProgressBarStyle { pbstNormal, pbstMarquee };

class TProgressBar : public TWinControl {
 public:
  explicit TProgressBar(TComponent* AOwner);
  ~TProgressBar() override { LeaveParent(this); }
  int Min() const { return FMin; }
  int Max() const { return FMax; }
  int Position();
  void SetMin(int V) { SetRange(V, FMax); }
  void SetMax(int V) { SetRange(FMin, V); }
  void SetRange(int AMin, int AMax);
  void SetPosition(int V);
  bool Smooth() const { return FSmooth; }
  void SetSmooth(bool V);
  TProgressBarOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TProgressBarOrientation V);
  int Step() const { return FStep; }
  void SetStep(int V);
  void StepIt();
  void StepBy(int Delta) { SetPosition(Position() + Delta); }
  TProgressBarStyle Style() const { return FStyle; }
  void SetStyle(TProgressBarStyle V);
  int MarqueeInterval() const { return FMarqueeInterval; }
  void SetMarqueeInterval(int V);

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  int FMin = 0, FMax = 100, FPosition = 0, FStep = 10;
  bool FSmooth = false;
  TProgressBarStyle FStyle = TProgressBarStyle::pbstNormal;
  int FMarqueeInterval = 10;
  TProgressBarOrientation FOrientation = TProgressBarOrientation::pbHorizontal;
};

enum class TUDOrientation { udHorizontal, udVertical };
enum class TUDBtnType { btNext, btPrev };
enum class TUpDownDirection { updNone, updUp, updDown };
using TUDChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;
using TUDChangingEventEx =
    std::function<void(TObject* Sender, bool& AllowChange, int NewValue, TUpDownDirection Direction)>;
using TUDClickEvent = std::function<void(TObject* Sender, TUDBtnType Button)>;

class TCustomUpDown : public TWinControl {
 public:
  explicit TCustomUpDown(TComponent* AOwner);
  ~TCustomUpDown() override { LeaveParent(this); }
  int Min() const { return FMin; }
  int Max() const { return FMax; }
  void SetMin(int V);
  void SetMax(int V);
  int Position();
  void SetPosition(int V);
  int Increment() const { return FIncrement; }
  void SetIncrement(int V) { FIncrement = V > 0 ? V : 1; }
  TUDOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TUDOrientation V);
  bool Wrap() const { return FWrap; }
  void SetWrap(bool V);
  bool ArrowKeys = true;
  TUDChangingEvent OnChanging;
  TUDChangingEventEx OnChangingEx;
  TUDClickEvent OnClick;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void WndProc(TMessage& Message) override;
  virtual bool CanChange(int NewValue, TUpDownDirection Direction);
  int FMin = 0, FMax = 100, FPosition = 0, FIncrement = 1;
  TUDOrientation FOrientation = TUDOrientation::udVertical;
  bool FWrap = false;
};

class TUpDown : public TCustomUpDown {
 public:
  explicit TUpDown(TComponent* AOwner) : TCustomUpDown(AOwner) {}
};

using TTabChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;
class TCustomTabControl;
// An owner-drawn tab: TabIndex counts the tabs shown; Rect is inside the tab's frame.
using TDrawTabEvent = std::function<void(TCustomTabControl* Control, int TabIndex, const TRect& Rect, bool Active)>;

class TCustomTabControl : public TWinControl {
 public:
  explicit TCustomTabControl(TComponent* AOwner);
  ~TCustomTabControl() override;
  // The tab chosen; a write selects without asking OnChanging or raising OnChange.
  int TabIndex();
  void SetTabIndex(int V);
  // The area inside the frame, below the tabs, in client coordinates.
  TRect DisplayRect();
  // The tabs wrap into rows instead of scrolling.
  bool MultiLine() const { return FMultiLine; }
  void SetMultiLine(bool V);
  // The tab faces are painted by DrawTab (OnDrawTab), on Canvas.
  bool OwnerDraw() const { return FOwnerDraw; }
  void SetOwnerDraw(bool V);
  int RowCount();
  TCanvas* Canvas() const { return FCanvas.get(); }
  TTabChangingEvent OnChanging;
  TNotifyEvent OnChange;
  TDrawTabEvent OnDrawTab;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void WndProc(TMessage& Message) override;
  void AdjustClientRect(TRect& Rect) override;
  virtual bool CanChange();
  virtual void Change();
  // The tab captions the window should show, in order.
  virtual std::vector<std::string> TabCaptions() = 0;
  // Paints one owner-drawn tab on Canvas: OnDrawTab, else the caption centred.
  virtual void DrawTab(int TabIndex, const TRect& Rect, bool Active);
  void SyncTabs();
  int FSavedIndex = -1;
  bool FMultiLine = false, FOwnerDraw = false;
  std::unique_ptr<TCanvas> FCanvas;
};

class TTabControl : public TCustomTabControl {
 public:
  explicit TTabControl(TComponent* AOwner);
  TStrings* Tabs() const { return FTabs.get(); }
  void SetTabs(TStrings* V) { FTabs->Assign(V); }

 protected:
  std::vector<std::string> TabCaptions() override;
  std::unique_ptr<TStringList> FTabs;
};

class TPageControl;

class TTabSheet : public TWinControl {
 public:
  explicit TTabSheet(TComponent* AOwner);
  ~TTabSheet() override;
  TPageControl* PageControl() const { return FPageControl; }
  void SetPageControl(TPageControl* V);
  void SetParent(TWinControl* AParent) override;
  bool TabVisible() const { return FTabVisible; }
  void SetTabVisible(bool V);
  int PageIndex() const;
  void SetPageIndex(int V);
  // Its tab's index among the visible tabs, or -1 when its tab is hidden.
  int TabIndex() const;

 protected:
  friend class TPageControl;
  void WndProc(TMessage& Message) override;
  TPageControl* FPageControl = nullptr;
  bool FTabVisible = true;
};

class TPageControl : public TCustomTabControl {
 public:
  explicit TPageControl(TComponent* AOwner);
  ~TPageControl() override;
  int PageCount() const { return int(FPages.size()); }
  TTabSheet* Pages(int I) const { return FPages[size_t(I)]; }
  TTabSheet* ActivePage() const { return FActivePage; }
  void SetActivePage(TTabSheet* Page);
  int ActivePageIndex() const;
  void SetActivePageIndex(int V);
  // Safe to read from any thread: the index of the page shown, -1 for none.
  int GetActivePageIndex() const { return FActiveIndex.load(); }
  TTabSheet* FindNextPage(TTabSheet* Cur, bool GoForward, bool CheckTabVisible);
  void SelectNextPage(bool GoForward, bool CheckTabVisible = true);

 protected:
  friend class TTabSheet;
  std::vector<std::string> TabCaptions() override;
  void Change() override;
  void InsertPage(TTabSheet* Page);
  void RemovePage(TTabSheet* Page);
  void PagesChanged();
  std::vector<TTabSheet*> FPages;
  TTabSheet* FActivePage = nullptr;
  std::atomic<int> FActiveIndex{-1};
};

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
  void* Data = nullptr;
  TRect DisplayRect() const;
  TCustomListView* ListView() const;
  // Opens the in-place editor on the caption; false when the list view is read-only or the
  // OnEditing handler refuses.
  bool EditCaption();

 private:
  friend class TListItems;
  friend class TCustomListView;
  TListItems* FOwner;
  std::string FCaption;
  int FImageIndex = -1;
  std::unique_ptr<TStringList> FSubItems = std::make_unique<TStringList>();
};

class TListItems : public TPersistent {
 public:
  explicit TListItems(TCustomListView* Owner) : FOwner(Owner) {}
  ~TListItems() override;
  int Count() const { return int(FItems.size()); }
  TListItem* Item(int I) const { return FItems.at(size_t(I)).get(); }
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
enum class TCustomDrawStage { cdPrePaint, cdPostPaint, cdPreErase, cdPostErase };
enum class TCustomDrawStateItem { cdsSelected, cdsGrayed, cdsDisabled, cdsChecked, cdsFocused, cdsDefault, cdsHot };
using TCustomDrawState = TSet<TCustomDrawStateItem>;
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
  TCustomImageList* LargeImages() const { return FLargeImages; }
  void SetLargeImages(TCustomImageList* V);
  TCustomImageList* SmallImages() const { return FSmallImages; }
  void SetSmallImages(TCustomImageList* V);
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
  std::unique_ptr<TListItems> FItems;
  std::unique_ptr<TListColumns> FColumns;
  std::vector<UINT> FSavedStates;  // item states kept while the window is recreated
  TViewStyle FViewStyle = TViewStyle::vsIcon;
  bool FMultiSelect = false, FHideSelection = true, FReadOnly = false, FShowColumnHeaders = true;
  bool FColumnClick = true, FFullDrag = false;
  void HeaderStyleChanged();
  int FPushingColumns = 0;  // the control itself is changing the native columns
  int FPushingAll = 0;      // every item is being handed to a new window
  TCustomImageList* FLargeImages = nullptr;
  TCustomImageList* FSmallImages = nullptr;
  std::unique_ptr<TImageListSource> FLargeSource, FSmallSource;
  std::unique_ptr<TCanvas> FCanvas;
};

class TListView : public TCustomListView {
 public:
  explicit TListView(TComponent* AOwner) : TCustomListView(AOwner) {}
};

class TStatusBar;
enum class TStatusPanelStyle { psText, psOwnerDraw };
enum class TStatusPanelBevel { pbNone, pbLowered, pbRaised };

class TStatusPanel {
 public:
  explicit TStatusPanel(TStatusBar* Owner) : FOwner(Owner) {}
  const std::string& Text() const { return FText; }
  void SetText(const std::string& V);
  int Width() const { return FWidth; }
  void SetWidth(int V);
  TStatusPanelStyle Style() const { return FStyle; }
  void SetStyle(TStatusPanelStyle V);
  TStatusPanelBevel Bevel() const { return FBevel; }
  void SetBevel(TStatusPanelBevel V);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment V);
  int Index() const;

 private:
  TStatusBar* FOwner;
  std::string FText;
  int FWidth = 50;
  TStatusPanelStyle FStyle = TStatusPanelStyle::psText;
  TStatusPanelBevel FBevel = TStatusPanelBevel::pbLowered;
  TAlignment FAlignment = TAlignment::taLeftJustify;
};

using TDrawPanelEvent = std::function<void(TStatusBar* StatusBar, TStatusPanel* Panel, const TRect& Rect)>;

class TStatusBar : public TWinControl {
 public:
  explicit TStatusBar(TComponent* AOwner);
  ~TStatusBar() override;
  int PanelCount() const { return int(FPanels.size()); }
  TStatusPanel* Panels(int I) const { return FPanels.at(size_t(I)).get(); }
  TStatusPanel* AddPanel();
  void ClearPanels();
  bool SimplePanel() const { return FSimplePanel; }
  void SetSimplePanel(bool V);
  const std::string& SimpleText() const { return FSimpleText; }
  void SetSimpleText(const std::string& V);
  bool SizeGrip() const { return FSizeGrip; }
  void SetSizeGrip(bool V);
  TCanvas* Canvas() const { return FCanvas.get(); }
  TDrawPanelEvent OnDrawPanel;
  void UpdatePanels();

 protected:
  friend class TStatusPanel;
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void WndProc(TMessage& Message) override;
  std::vector<std::unique_ptr<TStatusPanel>> FPanels;
  bool FSimplePanel = false, FSizeGrip = true;
  std::string FSimpleText;
  std::unique_ptr<TCanvas> FCanvas;
};

enum class TTrackBarOrientation { trHorizontal, trVertical };

class TTrackBar : public TWinControl {
 public:
  explicit TTrackBar(TComponent* AOwner);
  ~TTrackBar() override { LeaveParent(this); }
  int Min() const { return FMin; }
  int Max() const { return FMax; }
  void SetMin(int V);
  void SetMax(int V);
  int Position() const { return FPosition; }
  // A write moves the thumb and raises OnChange when the position changes.
  void SetPosition(int V);
  TTrackBarOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TTrackBarOrientation V);
  int Frequency() const { return FFrequency; }
  void SetFrequency(int V);
  int LineSize() const { return FLineSize; }
  void SetLineSize(int V);
  int PageSize() const { return FPageSize; }
  void SetPageSize(int V);
  TNotifyEvent OnChange;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void WndProc(TMessage& Message) override;
  int FMin = 0, FMax = 10, FPosition = 0, FFrequency = 1, FLineSize = 1, FPageSize = 2;
  TTrackBarOrientation FOrientation = TTrackBarOrientation::trHorizontal;
};

class TCustomTreeView;
class TTreeNodes;

// A node of a tree view; the tree owns it. Nodes exist with the tree's window.
class TTreeNode : public TPersistent {
 public:
  TTreeNode(TTreeNodes* Owner, HTREEITEM Item) : FOwner(Owner), FItem(Item) {}
  std::string Text() const;
  void SetText(const std::string& V);
  void* Data = nullptr;
  HTREEITEM ItemId() const { return FItem; }
  TTreeNode* Parent() const;
  int Count() const;
  TTreeNode* Item(int I) const;
  TTreeNode* GetFirstChild() const;
  TTreeNode* GetNextSibling() const;
  TTreeNode* GetPrevSibling() const;
  // The next node in the whole tree, depth first (visible or not).
  TTreeNode* GetNext() const;
  int Index() const;
  int Level() const;
  bool HasChildren() const;
  void SetHasChildren(bool V);
  bool Expanded() const;
  void SetExpanded(bool V);
  void Expand(bool Recurse);
  void Collapse(bool Recurse);
  bool Selected() const;
  void SetSelected(bool V);
  // The images the node shows (asked for as the tree paints, after OnGetImageIndex and
  // OnGetSelectedIndex) and the overlay drawn over them (-1: none).
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int V);
  int SelectedIndex() const { return FSelectedIndex; }
  void SetSelectedIndex(int V);
  int OverlayIndex() const { return FOverlayIndex; }
  void SetOverlayIndex(int V);
  TRect DisplayRect(bool TextOnly) const;
  void Delete();
  void DeleteChildren();
  TCustomTreeView* TreeView() const;
  // Sorts the node's children: by SortProc, which receives the two nodes (TTreeNode*) and
  // Data; AlphaSort by OnCompare when set, else by text without regard to case.
  bool CustomSort(PFNTVCOMPARE SortProc, LPARAM Data, bool Recurse = false);
  bool AlphaSort(bool Recurse = false);
  // Starts renaming the node in place; false when OnEditing (or the window) refuses.
  bool EditText();
  // Ends the rename under way; Cancel drops the typed text.
  void EndEdit(bool Cancel);

 private:
  friend class TTreeNodes;
  friend class TCustomTreeView;
  TTreeNodes* FOwner;
  HTREEITEM FItem;
  int FImageIndex = 0, FSelectedIndex = 0, FOverlayIndex = -1;
};

class TTreeNodes : public TPersistent {
 public:
  explicit TTreeNodes(TCustomTreeView* Owner) : FOwner(Owner) {}
  ~TTreeNodes() override;
  int Count() const { return int(FNodes.size()); }
  TTreeNode* GetFirstNode() const;
  // The node at Index in depth-first order.
  TTreeNode* Item(int Index) const;
  TTreeNode* Add(TTreeNode* Sibling, const std::string& S);
  TTreeNode* AddFirst(TTreeNode* Sibling, const std::string& S);
  TTreeNode* AddChild(TTreeNode* Parent, const std::string& S);
  TTreeNode* AddChildFirst(TTreeNode* Parent, const std::string& S);
  TTreeNode* Insert(TTreeNode* Sibling, const std::string& S);
  void Delete(TTreeNode* Node);
  void Clear();
  void BeginUpdate();
  void EndUpdate();
  TCustomTreeView* Owner() const { return FOwner; }
  TTreeNode* NodeOf(HTREEITEM Item) const;

 private:
  friend class TTreeNode;
  friend class TCustomTreeView;
  TTreeNode* InsertAt(HTREEITEM Parent, HTREEITEM After, const std::string& S);
  TCustomTreeView* FOwner;
  std::vector<std::unique_ptr<TTreeNode>> FNodes;
  int FUpdate = 0;
};

using TTVChangedEvent = std::function<void(TObject* Sender, TTreeNode* Node)>;
using TTVChangingEvent = std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowChange)>;
using TTVExpandingEvent = std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowExpansion)>;
using TTVCollapsingEvent = std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowCollapse)>;
using TTVExpandedEvent = std::function<void(TObject* Sender, TTreeNode* Node)>;
using TTVImageEvent = std::function<void(TObject* Sender, TTreeNode* Node)>;
using TTVCompareEvent = std::function<void(TObject* Sender, TTreeNode* Node1, TTreeNode* Node2, int Data, int& Compare)>;
using TTVEditingEvent = std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowEdit)>;
using TTVEditedEvent = std::function<void(TObject* Sender, TTreeNode* Node, std::string& S)>;
using TTVAdvancedCustomDrawEvent =
    std::function<void(TCustomTreeView* Sender, const TRect& ARect, TCustomDrawStage Stage, bool& DefaultDraw)>;
using TTVAdvancedCustomDrawItemEvent =
    std::function<void(TCustomTreeView* Sender, TTreeNode* Node, TCustomDrawState State, TCustomDrawStage Stage,
                       bool& PaintImages, bool& DefaultDraw)>;
class TCustomImageList;

class TCustomTreeView : public TWinControl {
 public:
  explicit TCustomTreeView(TComponent* AOwner);
  ~TCustomTreeView() override;
  TTreeNodes* Items() const { return FItems.get(); }
  TTreeNode* Selected() const;
  void SetSelected(TTreeNode* Node);
  TTreeNode* TopItem() const;
  bool ShowRoot() const { return FShowRoot; }
  void SetShowRoot(bool V);
  bool ShowButtons() const { return FShowButtons; }
  void SetShowButtons(bool V);
  // Dotted lines join the nodes to their parents.
  bool ShowLines() const { return FShowLines; }
  void SetShowLines(bool V);
  int Indent() const { return FIndent; }
  void SetIndent(int V);
  bool HideSelection() const { return FHideSelection; }
  void SetHideSelection(bool V);
  // Without ReadOnly a click on the selected node's label renames it.
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool V);
  // A right click selects the node under the mouse before the context menu.
  bool RightClickSelect = false;
  // Selecting a node expands it and collapses the branch left.
  bool AutoExpand() const { return FAutoExpand; }
  void SetAutoExpand(bool V);
  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* V);
  // A node's label is being renamed.
  bool IsEditing() const;
  TTreeNode* GetNodeAt(int X, int Y) const;
  // The canvas the custom-draw events paint on (valid during the events).
  TCanvas* Canvas() const { return FCanvas.get(); }
  void FullExpand();
  void FullCollapse();
  // Sorts the top nodes (see TTreeNode::CustomSort).
  bool CustomSort(PFNTVCOMPARE SortProc, LPARAM Data, bool Recurse = false);
  bool AlphaSort(bool Recurse = false);
  TTVCompareEvent OnCompare;
  TTVChangedEvent OnChange;
  TTVChangingEvent OnChanging;
  TTVExpandingEvent OnExpanding;
  TTVCollapsingEvent OnCollapsing;
  TTVExpandedEvent OnExpanded, OnCollapsed;
  TTVEditingEvent OnEditing;
  TTVEditedEvent OnEdited;
  TTVChangedEvent OnCancelEdit;
  // A node about to go (its children went before it); Data is still there to free.
  TTVExpandedEvent OnDeletion;
  TTVAdvancedCustomDrawEvent OnAdvancedCustomDraw;
  TTVAdvancedCustomDrawItemEvent OnAdvancedCustomDrawItem;
  // Asked before a node's image (selected image) is drawn; the handler may set it.
  TTVImageEvent OnGetImageIndex, OnGetSelectedIndex;

 protected:
  friend class TTreeNodes;
  friend class TTreeNode;
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void WndProc(TMessage& Message) override;
  virtual bool CanChange(TTreeNode* Node);
  virtual void Change(TTreeNode* Node);
  virtual bool CanExpand(TTreeNode* Node);
  virtual bool CanCollapse(TTreeNode* Node);
  // A node leaving the tree: OnDeletion.
  virtual void Delete(TTreeNode* Node);
  virtual void GetImageIndex(TTreeNode* Node);
  virtual void GetSelectedIndex(TTreeNode* Node);
  // OnEditing's answer to a rename about to start.
  virtual bool CanEdit(TTreeNode* Node);
  // The end of a rename: with a text (pszText), OnEdited may change it and the node takes it;
  // without, OnCancelEdit.
  virtual void Edit(const TVITEMA& Item);
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void SetStyleBit(DWORD Bit, bool On);
  // Color and Font.Color to the window (a skin recolours the tree through them).
  void PushColours();
  std::unique_ptr<TTreeNodes> FItems;
  bool FShowRoot = true, FShowButtons = true, FHideSelection = true;
  bool FReadOnly = false, FAutoExpand = false, FDestroying = false, FImagesLinked = false, FShowLines = true;
  int FIndent = 19;
  TCustomImageList* FImages = nullptr;
  std::unique_ptr<TImageListSource> FImageSource;
  std::unique_ptr<TCanvas> FCanvas;
};

class TTreeView : public TCustomTreeView {
 public:
  explicit TTreeView(TComponent* AOwner) : TCustomTreeView(AOwner) {}
};

void RegisterCommonControls();
