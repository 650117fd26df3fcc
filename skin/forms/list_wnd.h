#pragma once
// List views and tree views: their frame and scroll bars as any edit-like window, background and
// text colours from the skin section, and for a list view in report view the column header,
// which the adapter subclasses and paints from "COLHEADER" (sort arrows from the scroll-button
// glyphs).
#include "skin/forms/edit_wnd.h"

namespace skin {

struct TkcHeaderLink;

// The list view's view style from its owner control, or LVM_GETVIEW for a plain window, as the
// number of its TViewStyle (0 icons, 1 small icons, 2 list, 3 report).
int ListViewStyleOf(HWND Wnd, TControl* Owner);

class TkcListViewWnd : public TkcEditWnd {
public:
  using TkcEditWnd::TkcEditWnd;
  ~TkcListViewWnd() override;
  void AfterConstruction() override;
  void SaveOriginalColors() override;
  void RestoreOriginalColors() override;
  void ApplySkinColors() override;
  void SkinWndProc(TMessage& Message) override;

  // Subclasses the header window (when none is subclassed yet) and lets it go.
  void HookHeader(HWND Header);
  void ReleaseHeader();
  // Header position under a screen point, -2 when none.
  int ColumnAtPoint(POINT Screen) const;
  // The rectangle of header position I (in display order with drag-and-drop columns).
  TRect ColumnRect(int I) const;
  // Paints one column (item Index, -2 for the free area right of the last one) into DC at R.
  void PaintColumn(HDC DC, const TRect& R, int Index);
  void PaintHeader(HDC DC);

  HWND HeaderWnd = nullptr;
  int HotColumn = -1;
  int DownColumn = -1;

private:
  friend struct TkcHeaderLink;
  LRESULT HeaderProc(UINT Msg, WPARAM WParam, LPARAM LParam);
  LRESULT CallHeaderPrev(UINT Msg, WPARAM WParam, LPARAM LParam);
  // The stages of the window procedure and their handlers; a stage answers true when the
  // message ends there.
  bool ListSuiteCommand(TMessage& Message);
  bool ListBeforeChain(TMessage& Message);
  void ListAfterChain(TMessage& Message);
  void RepaintSkinWithHeader(TMessage& Message);
  void AnswerSectionIndex(TMessage& Message);
  void LeaveHeaderHot();
  void WMHScroll(TMessage& Message);
  void WMVScroll(TMessage& Message);
  void WMParentNotify(TMessage& Message);
  void PrintHeader(TMessage& Message);
  int ViewStyle() const { return ListViewStyleOf(AdaptedWnd, SkinData ? SkinData->HostControl : nullptr); }
  TkcHeaderLink* FHeaderLink = nullptr;
};

class TkcTreeViewWnd : public TkcEditWnd {
public:
  using TkcEditWnd::TkcEditWnd;
  ~TkcTreeViewWnd() override { Leave(); }
  void ApplySkinColors() override;
  void RestoreOriginalColors() override;
  void SkinWndProc(TMessage& Message) override;
};

// Keeps a tree-view adapter on a skinned tree view's window while its skin is active.
void RefreshTreeViewWndAdapter(TkCommonData* SkinData, TkcTreeViewWnd*& Adapter);

// Registers the list-view and tree-view adapters for the children of system dialogs.
void RegisterListDialogAdapters();

}  // namespace skin
