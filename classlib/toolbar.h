#pragma once
// Tool bars over the native "ToolbarWindow32": TToolBar holds TToolButton controls (window-less
// children whose Parent is the bar, so layouts nest them) and mirrors each as a native button
// whose command id is the button's Index. The native bar lays the buttons out; each TToolButton
// takes the rectangle of its native button.
#include <memory>
#include <vector>

#include "classlib/comctrls.h"
#include "classlib/controls.h"
#include "classlib/imglist.h"
#include "classlib/menus.h"

class TToolBar;
class TToolButton;

enum class TToolButtonStyle { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };
constexpr TToolButtonStyle tbsButton = TToolButtonStyle::tbsButton, tbsCheck = TToolButtonStyle::tbsCheck,
                           tbsDropDown = TToolButtonStyle::tbsDropDown,
                           tbsSeparator = TToolButtonStyle::tbsSeparator, tbsDivider = TToolButtonStyle::tbsDivider;

// The edges drawn round the bar in its non-client area.
enum class TEdgeBorder { ebLeft, ebTop, ebRight, ebBottom };
using TEdgeBorders = TSet<TEdgeBorder>;
constexpr TEdgeBorder ebLeft = TEdgeBorder::ebLeft, ebTop = TEdgeBorder::ebTop, ebRight = TEdgeBorder::ebRight,
                      ebBottom = TEdgeBorder::ebBottom;
enum class TEdgeStyle { esNone, esRaised, esLowered };

// What a custom-drawn button still wants the bar to draw (the native TBCDRF_ answers).
enum class TTBCustomDrawFlag { tbNoEdges, tbHiliteHotTrack, tbNoOffset, tbNoMark, tbNoEtchedEffect };
using TTBCustomDrawFlags = TSet<TTBCustomDrawFlag>;

using TTBCustomDrawEvent = std::function<void(TToolBar* Sender, const TRect& ARect, bool& DefaultDraw)>;
using TTBCustomDrawBtnEvent =
    std::function<void(TToolBar* Sender, TToolButton* Button, TCustomDrawState State, bool& DefaultDraw)>;
using TTBAdvancedCustomDrawEvent =
    std::function<void(TToolBar* Sender, const TRect& ARect, TCustomDrawStage Stage, bool& DefaultDraw)>;
using TTBAdvancedCustomDrawBtnEvent =
    std::function<void(TToolBar* Sender, TToolButton* Button, TCustomDrawState State, TCustomDrawStage Stage,
                       TTBCustomDrawFlags& Flags, bool& DefaultDraw)>;

// The class library's notification, sent to the bar's window after a button's drop-down menu
// has closed.
constexpr UINT CN_DROPDOWNCLOSED = 0x1400;

class TToolButton : public TGraphicControl {
 public:
  explicit TToolButton(TComponent* AOwner);
  ~TToolButton() override;
  TToolBar* ToolBar() const { return FToolBar; }
  int Index() const;
  void SetIndex(int V);
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int V);
  TToolButtonStyle Style() const { return FStyle; }
  void SetStyle(TToolButtonStyle V);
  // A check button that is down; a plain button held down.
  bool Down() const { return FDown; }
  void SetDown(bool V);
  // Neighbouring grouped check buttons keep one of them down.
  bool Grouped() const { return FGrouped; }
  void SetGrouped(bool V);
  bool Marked() const { return FMarked; }
  void SetMarked(bool V);
  bool Indeterminate() const { return FIndeterminate; }
  void SetIndeterminate(bool V);
  TPopupMenu* DropdownMenu() const { return FDropdownMenu; }
  void SetDropdownMenu(TPopupMenu* V);
  bool IsSeparator() const { return FStyle == tbsSeparator || FStyle == tbsDivider; }

  void SetEnabled(bool V) override;
  void SetVisible(bool V) override;
  void SetText(const std::string& V) override;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 protected:
  // The bar draws the buttons; a divider draws its own line (also on bars that draw separators
  // as plain gaps).
  void Paint() override;

 private:
  friend class TToolBar;
  void Changed();
  TToolBar* FToolBar = nullptr;
  int FImageIndex = -1;
  TToolButtonStyle FStyle = tbsButton;
  bool FDown = false, FGrouped = false, FMarked = false, FIndeterminate = false;
  TPopupMenu* FDropdownMenu = nullptr;
  bool FMenuLinked = false;
};

class TToolBar : public TWinControl {
 public:
  explicit TToolBar(TComponent* AOwner);
  ~TToolBar() override;
  int ButtonCount() const { return int(FButtons.size()); }
  TToolButton* Buttons(int I) const { return FButtons.at(size_t(I)); }
  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* V);
  int ButtonWidth() const { return FButtonWidth; }
  void SetButtonWidth(int V);
  int ButtonHeight() const { return FButtonHeight; }
  void SetButtonHeight(int V);
  bool Flat() const { return FFlat; }
  void SetFlat(bool V);
  // Captions beside the images instead of below them.
  bool List() const { return FList; }
  void SetList(bool V);
  bool ShowCaptions() const { return FShowCaptions; }
  void SetShowCaptions(bool V);
  // Each edge style that is not esNone is one pixel on every side in EdgeBorders.
  TEdgeBorders EdgeBorders() const { return FEdgeBorders; }
  void SetEdgeBorders(TEdgeBorders V);
  TEdgeStyle EdgeInner() const { return FEdgeInner; }
  void SetEdgeInner(TEdgeStyle V);
  TEdgeStyle EdgeOuter() const { return FEdgeOuter; }
  void SetEdgeOuter(TEdgeStyle V);
  // Bound to the painting DC while a custom-draw event runs.
  TCanvas* Canvas() const { return FCanvas.get(); }

  TTBCustomDrawEvent OnCustomDraw;
  TTBCustomDrawBtnEvent OnCustomDrawButton;
  TTBAdvancedCustomDrawEvent OnAdvancedCustomDraw;
  TTBAdvancedCustomDrawBtnEvent OnAdvancedCustomDrawButton;

  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Loaded() override;

 protected:
  friend class TToolButton;
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void WndProc(TMessage& Message) override;
  void RebuildButtons();
  void UpdateButton(int Index);
  void UpdateButtonBounds();
  void UpdateGroup(TToolButton* Pressed);
  void SyncDownStates();
  void CustomDrawNotify(TMessage& Message);
  void DropDownNotify(TMessage& Message);

  std::vector<TToolButton*> FButtons;
  TCustomImageList* FImages = nullptr;
  bool FImagesLinked = false;
  std::unique_ptr<TImageListSource> FImageSource;
  int FButtonWidth = 23, FButtonHeight = 22;
  bool FFlat = false, FList = false, FShowCaptions = false;
  void EdgesChanged();
  void PaintEdges();
  TEdgeBorders FEdgeBorders{ebTop};
  TEdgeStyle FEdgeInner = TEdgeStyle::esRaised, FEdgeOuter = TEdgeStyle::esLowered;
  bool FPlacing = false;  // moving the buttons to their native rectangles
  std::unique_ptr<TCanvas> FCanvas;

 private:
  // WndProc's handlers; those answering bool say whether the message is done.
  void CNCommand(TMessage& Message);
  bool CNNotify(TMessage& Message);
  void CMControlListChange(TMessage& Message);
  void WMNcCalcSize(TMessage& Message);
  bool RouteMouseToNativeBar(TMessage& Message);
};

// Makes TToolBar and TToolButton known to layouts (RegisterCommonControls calls it).
void RegisterToolBarControls();
