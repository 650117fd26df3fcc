#pragma once
// TCustomTreeView/TTreeView with TTreeNodes/TTreeNode (the nodes live in the window).
#include <functional>
#include <memory>
#include <vector>

#include "classlib/commonctl.h"
#include "classlib/controls.h"
#include "classlib/imglist.h"
#include "classlib/stdctrls.h"
#include "platform/controls/controls.h"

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

 private:
  // WndProc's handlers for the window's own notes, one per code.
  bool CNNotify(TMessage& Message);
  void TVNSelectOrExpand(TMessage& Message);
  void TVNDeleteItem(TMessage& Message);
  void TVNGetDispInfo(TMessage& Message);
  void TVNBeginLabelEdit(TMessage& Message);
  void TVNEndLabelEdit(TMessage& Message);
  void NMRClick(TMessage& Message);
  void NMCustomDraw(TMessage& Message);
};

class TTreeView : public TCustomTreeView {
 public:
  explicit TTreeView(TComponent* AOwner) : TCustomTreeView(AOwner) {}
};
