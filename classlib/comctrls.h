#pragma once
// Common controls over the native classes: TProgressBar, TUpDown, TTabControl and
// TPageControl with its TTabSheet pages.
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "classlib/controls.h"
#include "classlib/stdctrls.h"

enum class TProgressBarOrientation { pbHorizontal, pbVertical };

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

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  int FMin = 0, FMax = 100, FPosition = 0, FStep = 10;
  bool FSmooth = false;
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

class TCustomTabControl : public TWinControl {
 public:
  explicit TCustomTabControl(TComponent* AOwner);
  ~TCustomTabControl() override;
  // The tab chosen; a write selects without asking OnChanging or raising OnChange.
  int TabIndex();
  void SetTabIndex(int V);
  // The area inside the frame, below the tabs, in client coordinates.
  TRect DisplayRect();
  TTabChangingEvent OnChanging;
  TNotifyEvent OnChange;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void WndProc(TMessage& Message) override;
  void AdjustClientRect(TRect& Rect) override;
  virtual bool CanChange();
  virtual void Change();
  // The tab captions the window should show, in order.
  virtual std::vector<std::string> TabCaptions() = 0;
  void SyncTabs();
  int FSavedIndex = -1;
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

void RegisterCommonControls();
