#pragma once
// TkPageControl and TkTabSheet: the skinned page control. The standard tab control still lays
// the tabs out (their rectangles come from it, with the padding set here); with an active skin
// the control composes the page frame ("PAGECONTROL"), every tab ("TABTOP" or a page's own
// section), close buttons and button or menu tabs into its cache and copies it out, and its
// pages show that cache as their background. It decides which page may become active (button
// tabs never do, OnPageChanging may refuse), tracks the hot tab and the close buttons, and hides
// a page switch under a cover while the skin asks for the page-change animation. Without a skin
// the class library's page control paints itself. The tabs lie on any side (TabPosition: the
// frame from the side's "PAGECONTROL" variant, the tabs from "TABTOP", "TABBOTTOM", "TABLEFT" or
// "TABRIGHT", captions of left and right tabs reading upwards unless RotateCaptions lays them
// flat, which in turn stands the captions of top and bottom tabs upright) and show the pages'
// images. Style tsButtons paints normal tabs from "BUTTON", tsFlatButtons from "TOOLBUTTON".
#include <functional>
#include <memory>
#include <string>

#include "classlib/comctrls.h"
#include "classlib/menus.h"
#include "skin/controls/fade.h"
#include "skin/controls/skinned.h"
#include "skin/core/skin_manager.h"
#include "skin/core/skin_text.h"

namespace skin {

class TkPageControl;
class TkTabSheet;

enum class TkcTabType { ttButton, ttMenu, ttTab };
enum class TkcCloseAction { acaHide, acaFree };

using TkcCloseBtnClick =
    std::function<void(TComponent* Sender, int TabIndex, bool& CanClose, TkcCloseAction& Action)>;
using TkcTabChangingEvent = std::function<void(TObject* Sender, TkTabSheet* NewPage, bool& AllowChange)>;
using TkcTabMouseEvent = std::function<void(TComponent* Sender, int TabIndex)>;

// A page's own skin options: the section painted under the page while it is active.
class TkTabSkinData : public TPersistent {
public:
  bool GetCustomColor() const { return FCustomColor; }
  void SetCustomColor(bool V) { FCustomColor = V; }
  bool GetCustomFont() const { return FCustomFont; }
  void SetCustomFont(bool V) { FCustomFont = V; }
  const std::string& SkinSection() const { return FSkinSection; }
  void SetSkinSection(const std::string& V) { FSkinSection = V; }

private:
  bool FCustomColor = false, FCustomFont = false;
  std::string FSkinSection;
};

// Where the parts of one tab go inside the tab's bitmap.
struct TabContentLayout {
  TRect ImageRect, TextRect, CloseRect, ArrowRect, FocusRect;
  int TextWidth = 0, TextHeight = 0;
  int TextX = 0, TextY = 0;
  int ArrowKind = 0;  // 4 right, 8 down
};

class TkTabSheet : public TkSkinned<TTabSheet> {
public:
  explicit TkTabSheet(TComponent* AOwner);
  ~TkTabSheet() override;

  TPopupMenu* TabMenu() const { return FTabMenu; }
  void SetTabMenu(TPopupMenu* V) { FTabMenu = V; }
  const std::string& TabSkin() const { return FTabSkin; }
  void SetTabSkin(const std::string& V);
  TkcTabType TabType() const { return FTabType; }
  void SetTabType(TkcTabType V);
  const std::string& ButtonSkin() const { return FButtonSkin; }
  void SetButtonSkin(const std::string& V);
  bool UseCloseBtn() const { return FUseCloseBtn; }
  void SetUseCloseBtn(bool V);
  TkTabSkinData* SkinData() const { return FTabSkinData.get(); }
  TNotifyEvent OnClickBtn;

  TkPageControl* SkinnedControl() const;

protected:
  void CreateParams(TCreateParams& Params) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // A page takes the skinned path while its page control has a skin.
  bool SkinnedPath() const override;
  bool PaintReady() override { return true; }
  bool SkinnedMessage(TMessage& M) override;
  bool PaintFaceEvent(TkPaintInfo& Info) override;
  bool EraseBackgroundEvent(TkPaintInfo& Info) override;
  bool PrintEvent(TkPaintInfo& Info) override;
  bool PaintFrameEvent(TkPaintInfo& Info) override;

private:
  bool PaintFromControl(HDC DC);
  void AskBgInfo(TMessage& M, TkPageControl* Control);
  TPopupMenu* FTabMenu = nullptr;
  std::string FTabSkin, FButtonSkin;
  TkcTabType FTabType = TkcTabType::ttTab;
  bool FUseCloseBtn = true;
  std::unique_ptr<TkTabSkinData> FTabSkinData;
};

class TkPageControl : public TkSkinned<TPageControl> {
public:
  explicit TkPageControl(TComponent* AOwner);
  ~TkPageControl() override;
  void Loaded() override;

  TkTabSheet* Sheet(int I) const { return dynamic_cast<TkTabSheet*>(Pages(I)); }
  TkTabSheet* ActivePage() const { return dynamic_cast<TkTabSheet*>(TPageControl::ActivePage()); }
  // A button tab never becomes the active page: the nearest normal one does.
  void SetActivePage(TTabSheet* Page);

  bool ShowCloseBtns() const { return FShowCloseBtns; }
  void SetShowCloseBtns(bool V);
  const std::string& CloseBtnSkin() const { return FCloseBtnSkin; }
  void SetCloseBtnSkin(const std::string& V);
  int TabPadding() const { return FTabPadding; }
  void SetTabPadding(int V);
  bool ShowFocus() const { return FShowFocus; }
  void SetShowFocus(bool V);
  bool ActiveIsBold() const { return FActiveIsBold; }
  void SetActiveIsBold(bool V);
  bool AccessibleDisabledPages() const { return FAccessibleDisabledPages; }
  void SetAccessibleDisabledPages(bool V) { FAccessibleDisabledPages = V; }
  bool ShowUpDown() const { return FShowUpDown; }
  void SetShowUpDown(bool V);
  // Captions across the tabs' direction: on top or bottom tabs they read upwards in tall tabs, on
  // left or right tabs they lie flat in wide ones. Setting it sizes the tabs to suit.
  bool RotateCaptions() const { return FRotateCaptions; }
  void SetRotateCaptions(bool V);
  // Whether the captions are drawn rotated (side tabs, or RotateCaptions on top or bottom).
  bool CaptionsRotated() const;

  TkcAnimatEvents AnimatEvents = DefaultAnimatEvents;
  TkcCloseBtnClick OnCloseBtnClick;
  TkcTabChangingEvent OnPageChanging;
  TkcTabMouseEvent OnTabMouseEnter, OnTabMouseLeave;

  // Page-state readers.
  int HotTab() const { return FHotTab; }
  int HotCloseButton() const { return FHotCloseButton; }
  int PressedCloseButton() const { return FPressedCloseButton; }
  int CloseButtonWidth() const { return FCloseButtonWidth; }
  int CloseButtonHeight() const { return FCloseButtonHeight; }
  int VisibleTabsPainted() const { return FVisibleTabsPainted; }
  // The horizontal tab padding last handed to the tab control.
  int SentTabPadding() const { return FSentPadding; }
  // The frame section the last paint used (a side's variant of "PAGECONTROL" for other sides).
  const std::string& PositionSection() const { return FPositionSection; }

  bool IsButtonTab(int PageIndex) const;
  bool CanActivatePage(TTabSheet* Sheet);
  TTabSheet* NearestTabPage(int PageIndex) const;
  int PageIndexOfTab(int TabIndex) const;
  int TabAtPos(TPoint P);
  TRect SkinTabRect(int TabIndex, bool Raised);
  TRect PageFrameRect();
  TRect TabBandRect();
  void LayoutTabContent(TkTabSheet* Sheet, TabContentLayout& Layout, bool IsButton, int State, TRect R);
  void UpdateCloseButtonMetrics();
  void RepaintTab(int PageIndex, int State, HDC DC = nullptr);
  // Closes page I as its close button does (OnCloseBtnClick may keep or hide it).
  void ClosePage(int I);
  // A dock site (DockSite): a control docked here gets a page of its own (a form's caption on the
  // tab), filling it; one docked again from its page moves that page to the end.
  void DoAddDockClient(TControl* Client, const TRect& ARect) override;

protected:
  void CreateWnd() override;
  // Without a skin, turned captions need the tabs drawn here: the standard tab control is told
  // to leave their faces to the control (owner-drawn) while RotateCaptions is on.
  void CreateParams(TCreateParams& Params) override;
  void DrawTab(int TabIndex, const TRect& Rect, bool Active) override;
  // The suite's commands and input (alike with and without a skin) come first; the standard look
  // when there is no skin; then painting, the messages every skinned control shares, the
  // standard processing and what follows it.
  bool OpeningMessage(TMessage& M) override;
  void UnskinnedMessage(TMessage& M) override;
  void AfterStandard(TMessage& M) override;
  // With a skin, after the standard window: the face follows the size, the font and the enabled
  // state, the active tab the focus.
  void ResizeEvent() override;
  void FontChangeEvent() override;
  void EnabledChangeEvent() override;
  void FocusInEvent(HWND Previous) override;
  void FocusOutEvent(HWND Next) override;
  virtual void PaintCloseButton(TkBitmap32& Bmp, const TRect& R, int State);

private:
  friend class TkTabSheet;
  bool Skinned() const { return FSkinData && FSkinData->HasActiveSkin(false); }
  bool PageChangeAnimated() const;
  int VisibleTabCount() const;
  int StateOfPage(int PageIndex) const;
  void SendTabPadding();
  void UpdateUpDown();
  bool PaintControl(HDC DC);
  void ComposeFace();
  void PaintTabs();
  void PaintTab(int PageIndex, int State, TkBitmap32& Target, TPoint At);
  void RepaintTabBand(HDC DC);
  // Without a skin the standard tabs are painted first; close buttons, with the captions beside
  // them, go over them.
  void PaintStdTabOverlay();
  // A caption in a tab of the standard look, laid out as the skinned tab's (R: the tab's face).
  void DrawStdTabCaption(HDC DC, TkTabSheet* Sheet, const TabContentLayout& L, TPoint At, TColor Color);
  void RedrawAll();
  // The window procedure's steps and handlers; those answering bool end the message with true.
  bool SuiteCommand(TMessage& M);
  bool InputMessage(TMessage& M);
  void SkinLoaded(TMessage& M);
  void SkinUnloaded(TMessage& M);
  void RepaintSkin(TMessage& M);
  void ParentUpdateDone();
  bool MouseMoveEvent(TkMouseInfo& E) override;
  bool MouseDownEvent(TkMouseInfo& E) override;
  bool MouseUpEvent(TkMouseInfo& E) override;
  bool KeyDownEvent(TkKeyInfo& E) override;
  bool MouseMove(TkMouseInfo& E);
  bool MouseLeft(TMessage& M);
  void MouseLeave();
  // A left button pressed (Down) or let go over the tabs.
  bool MouseButton(const TkMouseInfo& E, bool Down);
  bool KeyDown(TkKeyInfo& E);
  bool DialogKey(TMessage& M);
  bool Notify(TMessage& M);
  void DockClient(TMessage& M);
  void SetImageList(TMessage& M);
  bool HintShow(TMessage& M);
  bool PaintFaceEvent(TkPaintInfo& E) override;
  bool EraseBackgroundEvent(TkPaintInfo& E) override;
  bool PrintEvent(TkPaintInfo& E) override;
  void Resized();
  void RepaintActiveTab();
  void TabsChanged(bool Inserted);
  void DoubleClicked();
  TkTextFont TabFont(bool Bold) const;
  bool SideTabs() const { return TabPosition() == TTabPosition::tpLeft || TabPosition() == TTabPosition::tpRight; }
  // The skin section of a normal tab on the control's side.
  const char* TabSection() const;
  bool TabHasImage(TTabSheet* Sheet) const;
  void DrawRotatedTabCaption(HDC DC, const std::string& Caption, const TabContentLayout& L, TColor Color, bool Bold);

  int FVisibleTabsPainted = 0;
  std::string FPositionSection;
  bool FShowCloseBtns = false;
  std::string FCloseBtnSkin;
  bool FShowUpDown = true, FShowFocus = true, FActiveIsBold = false, FAccessibleDisabledPages = true;
  bool FRotateCaptions = false;
  int FHotCloseButton = -1, FPressedCloseButton = -1;
  int FTabPadding = 0;
  std::unique_ptr<TkControlAdapter> FUpDownAdapter;
  HWND FUpDownWnd = nullptr;
  int FHotTab = -1, FDroppedDownTab = -1;
  int FCloseButtonIndex = -1, FCloseButtonWidth = 15, FCloseButtonHeight = 15;
  int FSentPadding = -1;
  TkTabSheet* FNewDockSheet = nullptr;  // the page a control being docked goes to
};

// The close button of the standard look: a red square with a white cross (state 1 hot, 2 pressed).
void DrawStdCloseButton(HDC DC, const TRect& R, int State);

void RegisterPageControls();

}  // namespace skin
