#pragma once
// The skinned panel family: TkPanel (its face from the skin section "PANEL", or the one its
// outer bevel chooses, through its cache bitmap or straight onto the device context for a plain
// background), TkDragBar (a title-like bar that moves another control, normally its form), and
// TkColorsPanel (a grid of colour swatches with one selected item). A panel whose section the
// skin lacks (the program's "UNKNOWN" colour swatches) paints exactly like the class library's
// panel with its own Color.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classlib/extctrls.h"
#include "classlib/strings.h"
#include "skin/controls/skinned.h"

namespace skin {

using TPaintEvent = std::function<void(TObject* Sender, TCanvas* Canvas)>;

class TkPanel : public TkSkinned<TPanel> {
public:
  explicit TkPanel(TComponent* AOwner);
  void Loaded() override;
  void Invalidate() override;

  TPaintEvent OnPaint;
  // BevelOuter when it was last looked at (the section follows a change of it).
  TBevelCut OldBevel = TBevelCut::bvRaised;

  // Paints the face (nothing without an active skin); DC 0 is the panel's own canvas.
  virtual void PaintToDC(HDC DC, bool SendEndUpdate);
  // The caption into Rect of a device context (the panel's font, its skin's font colour).
  virtual void PaintCaption(TRect Rect, HDC DC);
  // Paints the cache bitmap; false when nothing was painted (no cache needed, or the parent's
  // background is not ready).
  bool PrepareCache();
  // The caption's text rectangle: the client area less the bevels and the border.
  TRect CaptionRect();

protected:
  void Paint() override;
  void PaintWindow(HDC DC) override;
  // The suite's commands answered with or without a skin come first; without a skin the standard
  // look; with one the remaining suite commands, painting and the state changes, then the shared
  // and standard path.
  bool OpeningMessage(TMessage& Message) override;
  bool SkinnedMessage(TMessage& M) override;
  void AfterStandard(TMessage& Message) override;
  // With a skin, after the standard window: a grown panel paints later, an enabled change
  // repaints the owner's part.
  void ResizeEvent() override;
  void EnabledChangeEvent() override;
  // The window procedure's steps and handlers; those answering bool end the message with true.
  bool SkinCommand(TMessage& M);
  void SuiteCommand(TMessage& M);
  bool WindowMessage(TMessage& M);
  void SkinLoadedEvent(const TkSkinNotice& N) override;
  void SkinUnloadedEvent(const TkSkinNotice& N) override;
  void SkinRefreshedEvent(const TkSkinNotice& N) override;
  bool AskBgInfo(TMessage& M);
  void UnskinnedMessage(TMessage& M) override;
  void ParentUpdateDone();
  void AskUpdating(TMessage& M);
  bool PaintFaceEvent(TkPaintInfo& E) override;
  bool EraseBackgroundEvent(TkPaintInfo& E) override;
  bool PrintEvent(TkPaintInfo& E) override;
  void VisibleChanged(TMessage& M);
  void PosChanging();
  bool CachedPath() const;
  void PaintDirect(HDC DC);
  void AnswerBackground(TkcBackgroundInfo& Info);
  // The caption into the cache bitmap, then OnPaint on a canvas over it.
  void PaintCaptionToCache();
  bool FPaintDeferred = false;  // the last paint waited for the parent's background
};

class TkDragBar : public TkPanel {
public:
  explicit TkDragBar(TComponent* AOwner);
  void Loaded() override;
  TControl* DraggedControl() const { return FDraggedControl; }
  void SetDraggedControl(TControl* V) { FDraggedControl = V; }

protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  bool OpeningMessage(TMessage& Message) override;
  void SkinUnloadedEvent(const TkSkinNotice& N) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  TControl* FDraggedControl = nullptr;
};

// One swatch of a colour panel.
struct TkColorItem {
  int Index = 0;
  TColor Color = 0xFFFFFF;
  TRect Rect;
  bool Selected = false;
};

class TkColorsPanel : public TkPanel {
public:
  explicit TkColorsPanel(TComponent* AOwner);
  ~TkColorsPanel() override;
  void Loaded() override;

  TStrings* Colors() const { return FColors.get(); }
  void SetColors(TStrings* V);
  int ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int V);
  int ItemWidth() const { return FItemWidth; }
  void SetItemWidth(int V) { SetGridValue(FItemWidth, V); }
  int ItemHeight() const { return FItemHeight; }
  void SetItemHeight(int V) { SetGridValue(FItemHeight, V); }
  int ItemMargin() const { return FItemMargin; }
  void SetItemMargin(int V) { SetGridValue(FItemMargin, V); }
  int ColCount() const { return FColCount; }
  void SetColCount(int V) { SetGridValue(FColCount, V); }
  int RowCount() const { return FRowCount; }
  void SetRowCount(int V) { SetGridValue(FRowCount, V); }
  TNotifyEvent OnChange;
  int OldItemIndex = -1;
  const std::vector<TkColorItem>& Items() const { return FItems; }

  // Rebuilds the swatches from Colors and the grid values (missing entries become white ones).
  void BuildItems();
  // The swatch under a point (each counts with its margin), -1 for none.
  int ItemAtPos(TPoint P) const;
  // The selected swatch's colour; white without a selection.
  TColor SelectedColor() const;
  void PaintItems(HDC DC);
  void PaintToDC(HDC DC, bool SendEndUpdate) override;

protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void FocusInEvent(HWND Previous) override;
  void FocusOutEvent(HWND Next) override;

private:
  void SetGridValue(int& Field, int V);
  void PaintSelectionMark(HDC DC);
  std::unique_ptr<TStringList> FColors;
  std::vector<TkColorItem> FItems;
  int FItemIndex = -1, FItemWidth = 21, FItemHeight = 21, FItemMargin = 6, FColCount = 5, FRowCount = 2;
};

// Makes the three panels and their published properties known to layouts.
void RegisterPanelControls();

}  // namespace skin
