#pragma once
// TCustomTabControl, TTabControl and TPageControl with its TTabSheet pages.
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "classlib/controls.h"
#include "classlib/imglist.h"
#include "classlib/stdctrls.h"
#include "platform/controls/controls.h"

// The side of the control the tabs lie on; left and right tabs stand in one column.
enum class TTabPosition { tpTop, tpBottom, tpLeft, tpRight };
// How the tabs look: tabs over a framed page, push buttons, or flat buttons.
enum class TTabStyle { tsTabs, tsButtons, tsFlatButtons };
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
  TTabPosition TabPosition() const { return FTabPosition; }
  void SetTabPosition(TTabPosition V);
  TTabStyle Style() const { return FStyle; }
  void SetStyle(TTabStyle V);
  // The size of every tab along its row (0: each from its caption) and the height of the rows
  // (0: from the font); for tabs in a column the width runs down the column and the height across it.
  int TabWidth() const { return FTabWidth; }
  void SetTabWidth(int V);
  int TabHeight() const { return FTabHeight; }
  void SetTabHeight(int V);
  // The pictures shown on the tabs, beside the captions (GetImageIndex chooses each tab's).
  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* V);
  TCanvas* Canvas() const { return FCanvas.get(); }
  TTabChangingEvent OnChanging;
  TNotifyEvent OnChange;
  TDrawTabEvent OnDrawTab;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void WndProc(TMessage& Message) override;
  void AdjustClientRect(TRect& Rect) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  virtual bool CanChange();
  virtual void Change();
  // The tab captions the window should show, in order.
  virtual std::vector<std::string> TabCaptions() = 0;
  // Paints one owner-drawn tab on Canvas: OnDrawTab, else the caption centred.
  virtual void DrawTab(int TabIndex, const TRect& Rect, bool Active);
  // The image of the tab shown at TabIndex: the tab's own index unless a descendant knows better.
  virtual int GetImageIndex(int TabIndex);
  void SyncTabs();
  // Hands TabWidth and TabHeight to the window.
  void SendTabSize();
  int FSavedIndex = -1;
  TTabStyle FStyle = TTabStyle::tsTabs;
  int FTabWidth = 0, FTabHeight = 0;
  bool FMultiLine = false, FOwnerDraw = false;
  TTabPosition FTabPosition = TTabPosition::tpTop;
  TCustomImageList* FImages = nullptr;
  std::unique_ptr<TImageListSource> FImageSource;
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
  // The picture of its tab in the page control's Images.
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int V);

 protected:
  friend class TPageControl;
  void WndProc(TMessage& Message) override;
  TPageControl* FPageControl = nullptr;
  bool FTabVisible = true;
  int FImageIndex = 0;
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
  int GetImageIndex(int TabIndex) override;
  void Change() override;
  void InsertPage(TTabSheet* Page);
  void RemovePage(TTabSheet* Page);
  void PagesChanged();
  std::vector<TTabSheet*> FPages;
  TTabSheet* FActivePage = nullptr;
  std::atomic<int> FActiveIndex{-1};
};
