#pragma once
// TkCustomListView / TkListView and TkTreeView: the skinned list and tree views. The skin gives
// them the section's colours, a scroll-bar adapter of form skinning, and custom-draw handlers:
// the list view's paints every item itself (a disabled list's texts between the font colour and
// the list's colour), the selected ones on the skin's "SELECTION" section (or the manager's
// selection colours); the tree view's paints the selected node so. The handlers are installed in place
// of the user's, which are kept and called instead of the skin's item painting, and put back
// when the skin goes. The shell views derive from these two.
#include <functional>
#include <memory>
#include <optional>

#include "classlib/comctrls.h"
#include "skin/controls/skinned.h"
#include "skin/core/bound_label.h"

namespace skin {

// A column's width while its divider is dragged (-1 when the notification carries none).
using TColumnResizeEvent = std::function<void(TCustomListView* Sender, int ColumnIndex, int ColumnWidth)>;

class TkCustomListView : public TkSkinned<TCustomListView> {
public:
  explicit TkCustomListView(TComponent* AOwner);
  ~TkCustomListView() override;
  void Loaded() override;

  TkBoundLabel* BoundLabel() const { return FBoundLabel.get(); }
  bool HighlightHeaders() const { return FHighlightHeaders; }
  void SetHighlightHeaders(bool V) { FHighlightHeaders = V; }
  void SetViewStyle(TViewStyle V);
  int SelectionSection() const { return FSelectionSection; }
  // The item drawn hot (the mouse is over it; -1 none).
  int HotItemIndex() const { return FHotItemIndex; }
  // The sum of the widths of the first N columns.
  int ColumnsLeft(int N) const;
  TNotifyEvent OnMouseEnter, OnMouseLeave;
  TColumnResizeEvent OnBeginColumnResize, OnColumnResize, OnEndColumnResize;

  // The column header: the subclassed "SysHeader32" window, the column under the mouse (-2
  // none) and the one held down (-1 none).
  HWND HeaderWindow() const { return FHeaderWnd; }
  int HoverColumn() const { return FHoverColumn; }
  int DownColumn() const { return FDownColumn; }
  int HeaderRowHeight() const { return FHeaderRowHeight; }
  TRect HeaderItemRect(int Position) const;
  int HeaderColumnAtCursor(POINT Screen) const;
  void PaintHeader();

  virtual void DoBeginColumnResize(int Column, int Width);
  virtual void DoEndColumnResize(int Column, int Width);
  virtual void DoColumnResize(int Column, int Width);
  virtual TCustomImageList* CurrentImages() const;
  virtual void HookCustomDraw(bool Install);

protected:
  void CreateWnd() override;
  // The mouse events and the header's arrival whatever follows, and the suite's commands, come
  // first; then what a skin answers before the standard processing, the standard processing with
  // the bound label and the header's column tracking, and what a skin follows up. A list view
  // without a window, with no skin or while loading takes the standard path.
  bool OpeningMessage(TMessage& M) override;
  bool SkinnedPath() const override;
  bool PaintReady() override { return true; }
  void UnskinnedMessage(TMessage& M) override;
  bool SkinnedMessage(TMessage& M) override;
  void AfterStandard(TMessage& M) override;
  // With a skin, after the standard window: the adapter follows the bounds, the hot row the mouse.
  void ResizeEvent() override;
  void EnabledChangeEvent() override;
  void MouseLeaveEvent() override;
  void SkinCustomDraw(const TRect& R, TCustomDrawStage Stage, bool& DefaultDraw);
  void SkinCustomDrawItem(TListItem* Item, TCustomDrawState State, TCustomDrawStage Stage, bool& DefaultDraw);
  void PrepareCache();
  void UpdateSkinIndexes();
  void ApplySectionColors();
  void RefreshAdapter();
  void PaintHeaderSection(HDC DC, const TRect& R, int Column);
  int HeaderNotifyColumn(const NMHDR* N) const;
  static int HeaderNotifyWidth(const NMHDR* N);

private:
  static LRESULT HeaderProc(void* Self, HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
  LRESULT HeaderWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
  // The header procedure's steps and handlers.
  LRESULT HeaderDefault(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
  std::optional<LRESULT> HeaderBeforeDefault(HWND Wnd, UINT Msg, WPARAM WParam);
  void HeaderAfterDefault(HWND Wnd, UINT Msg, LPARAM LParam);
  LRESULT HeaderNcDestroy(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
  void HeaderSuiteCommand(WPARAM WParam);
  void HeaderPaint(HWND Wnd);
  void HeaderPrintClient(WPARAM WParam);
  void HeaderPressEnded();
  void HeaderMouseMove(HWND Wnd, LPARAM LParam);
  void HeaderButtonDown(HWND Wnd, LPARAM LParam);
  void HeaderMouseLeft();
  void AttachHeader(HWND Wnd);
  void ReleaseHeader();
  bool HeaderSkinned() const;
  // Every item is painted here: its place in the list's colour, its image, and its caption, on
  // the skin's selection face when it is selected, on half of it when it is hot.
  void DrawSkinnedItem(TListItem* Item, bool Selected, bool Hot, bool Focused);
  // A selected or hot report row with RowSelect: the whole row composed on the selection face.
  void DrawSkinnedRow(TListItem* Item, bool Selected, bool Hot, bool Focused);
  // The unselected item under the mouse becomes the hot one (the one before is repainted).
  bool TrackHotItem(TListItem* Item);
  // A hot item's face: half of it, half the control's background at the client point At.
  void BlendWithBackground(TkBitmap32& Face, TPoint At);
  // The caption's colour on the selection face when the skin has no "SELECTION" text.
  TColor FaceTextColor(bool Selected, bool Focused) const;
  void DrawSubItems(HDC DC, TListItem* Item, const TRect& Bounds, TColor TextColor, bool Fill);
  // Before the item: its picture from StateImages, or the skin's small check box with Checkboxes.
  void DrawItemStateBox(TListItem* Item, const TRect& Bounds, const TRect& Icon);
  // With GridLines, the report row's line under it and one at every column's right.
  void DrawRowGridLines(const TRect& Bounds);
  // The window procedure's steps and handlers; those answering bool end the message with true.
  void FirstMessage(TMessage& M);
  bool SuiteCommand(TMessage& M);
  // After the standard processing, skin or not: the bound label and the header's column tracking.
  void StandardFollowUp(TMessage& M);
  void ParentNotify(TMessage& M);
  void SkinLoaded(TMessage& M);
  void SkinUnloaded(TMessage& M);
  void RepaintSkin(TMessage& M);
  bool ParentUpdateDone();
  bool EraseBackgroundEvent(TkPaintInfo& E) override;
  bool PaintFrameEvent(TkPaintInfo& E) override;
  bool MouseMoveEvent(TkMouseInfo& E) override;
  bool WMEraseBkgnd();
  bool HeaderMouseLeave(TMessage& M);
  void HeaderNotify(const NMHDR& N);
  void BoundsChanged();
  void ShowingChanged();
  // The hot item drawn plain: the mouse left the view, or moved (MouseAt) off the item.
  void HotItemLeft(const TPoint* MouseAt);
  std::unique_ptr<TkBoundLabel> FBoundLabel;
  std::unique_ptr<TkControlAdapter> FAdapter;
  HWND FHeaderWnd = nullptr;
  WNDPROC FHeaderProc = nullptr, FHeaderDefProc = nullptr;
  int FDownColumn = -1, FHoverColumn = -2, FHeaderRowHeight = 0;
  bool FHeaderMouseDown = false;
  TLVAdvancedCustomDrawEvent FSavedDraw;
  TLVAdvancedCustomDrawItemEvent FSavedDrawItem;
  bool FHooked = false, FStillLoading = true, FViewStyleBusy = false, FHighlightHeaders = true;
  int FSelectionSection = -1;
  int FHotItemIndex = -1;
  TColor FGridLineColor = clBtnFace;
};

class TkListView : public TkCustomListView {
public:
  using TkCustomListView::TkCustomListView;
};

class TkTreeView : public TkSkinned<TCustomTreeView, TkCtrlSkinData> {
public:
  explicit TkTreeView(TComponent* AOwner);
  ~TkTreeView() override;
  void Loaded() override;
  TkBoundLabel* BoundLabel() const { return FBoundLabel.get(); }

protected:
  void CreateWnd() override;
  // The suite's commands come first; with a skin the state the face follows, the shared handler,
  // the standard tree and its adapter; the bound label follows the standard processing.
  bool OpeningMessage(TMessage& M) override;
  void UnskinnedMessage(TMessage& M) override;
  bool SkinnedMessage(TMessage& M) override;
  void AfterStandard(TMessage& M) override;
  void SkinCustomDrawItem(TTreeNode* Node, TCustomDrawState State, TCustomDrawStage Stage, bool& PaintImages,
                          bool& DefaultDraw);
  void InstallSkinHandler();
  void ApplySectionColors();
  void RefreshAdapter();

private:
  std::unique_ptr<TkBoundLabel> FBoundLabel;
  std::unique_ptr<TkControlAdapter> FAdapter;
  TTVAdvancedCustomDrawItemEvent FSavedDrawItem;
  bool FHooked = false;
};

void RegisterListViewControls();

}  // namespace skin
