#pragma once
// Tab controls the library does not own: a system tab control or a listed class-library tab
// control (TkcTabControlWnd), a listed class-library page control (TkcPageControlWnd) and each
// page window of either (TkcPageWnd). The page area comes from a page-control section, the tabs
// from the tab sections of their side, the selected tab is drawn over the rest on screen, and the
// tab scroll arrows get an up-down adapter.
#include <memory>
#include <vector>

#include "classlib/comctrls.h"
#include "skin/forms/main_wnd.h"
#include "skin/forms/spin_wnd.h"

namespace skin {

// The side the tabs stand on, from the tab control's style.
enum TkcTabPosition { tpTop = 0, tpBottom = 1, tpLeft = 2, tpRight = 3 };
int TabPositionOfStyle(uint32_t Style);
// 0 tabs, 1 buttons, 2 flat buttons.
int TabKindOfStyle(uint32_t Style);

// The pure rectangle rules of the adapter (W x H the window, Display the display rectangle).
// The face of a tab from its item rectangle: the selected one grows over its neighbours and the
// page frame, the others step back from it. Buttons keep their item rectangles.
TRect TabFaceRect(TRect Item, int Position, int Kind, bool Selected);
TRect TabPageRectOf(int W, int H, const TRect& Display, int Position, bool HasTabs);
TRect TabsAreaRectOf(int W, int H, const TRect& Display, int Position, bool HasTabs);
// The row of a tab, 1 being the row farthest from the page area.
int TabRowOf(const TRect& Item, int Rows, const TRect& Area, int Position);

class TkcTabControlWnd : public TkcMainWnd {
public:
  using TkcMainWnd::TkcMainWnd;
  ~TkcTabControlWnd() override;
  void AfterConstruction() override;
  void SkinWndProc(TMessage& Message) override;
  virtual void DisplayRect(TRect& R);
  virtual void PageRect(TRect& R);

  int TabPosition() const;
  int TabKind() const;
  int TabCount() const;
  int SelectedTab() const;
  TRect TabsAreaRect();
  // Empty for an index outside the tabs.
  TRect TabRect(int Index, bool Selected);
  int TabRow(int Index);
  // The page-area section for the current tab position ("CHECKBOX" without tabs).
  std::string PageSectionName() const;
  void UpdateScrollerAdapter();
  // Paints the whole control into DC (from WM_PRINT) or into the window.
  void PaintTabControl(HDC DC, bool FromPrint);

  TkcSpinWnd* ScrollerAdapter = nullptr;  // owned

protected:
  void PaintTabsArea(TkBitmap32& Cache, const TkcCacheInfo& Parent);
  void DrawSelectedTab(int Index, TkBitmap32& Frame);
  void PaintTab(int Index, int State, TPoint Offset, TkBitmap32& Target);
  // The section and border mask of the tabs; false when the tabs are not skinned.
  bool TabSkinItems(int& Section, std::string& Name, int& Mask) const;
  void FreeScroller();

private:
  // The stages of the window procedure and their handlers.
  bool SuiteCommand(TMessage& Message, bool Active);
  bool SkinnedMessage(TMessage& Message);
  void DefaultPath(TMessage& Message);
  void SkinLoaded(TMessage& Message, bool ForUs);
  void SkinUnloaded(TMessage& Message, bool ForUs);
  void RepaintSkin(TMessage& Message, bool ForUs);
  void RepaintAfterParentUpdate();
  bool WMEraseBkgnd(TMessage& Message);
  void WMPrint(TMessage& Message);
  void TCMSetCurSel(TMessage& Message);
  void Resized(int OldWidth, int OldHeight);
};

class TkcPageControlWnd : public TkcTabControlWnd {
public:
  using TkcTabControlWnd::TkcTabControlWnd;
  void AfterConstruction() override;
  void SkinWndProc(TMessage& Message) override;
  // Gives every page window that is not skinned yet a page adapter.
  void AttachPageAdapters();
};

class TkcPageWnd : public TkcMainWnd {
public:
  using TkcMainWnd::TkcMainWnd;
  void AfterConstruction() override;
  void SkinWndProc(TMessage& Message) override;
  void PaintPage(TMessage& Message);

  TTabSheet* Sheet = nullptr;

private:
  // The stages of the window procedure and their handlers.
  bool SuiteCommand(TMessage& Message);
  bool SkinnedMessage(TMessage& Message);
  void SkinLoaded(TMessage& Message, bool ForUs);
  void SkinChanged(TMessage& Message, bool ForUs);
  bool RepaintAfterParentUpdate();
  void AnswerBackgroundInfo(TMessage& Message);
  void WMPaint(TMessage& Message);
  void WMPrint(TMessage& Message);
};

// The page adapters made by tab and page-control adapters (owned here; freed with
// FreePageAdapters, or dropped once their window is gone when new ones are added).
const std::vector<std::unique_ptr<TkcPageWnd>>& PageAdapters();
void FreePageAdapters();

// Registers the tab-control adapter for the children of system dialogs.
void RegisterTabDialogAdapters();

}  // namespace skin
