#pragma once
// The standard controls over the native window classes: TButton, TCheckBox, TRadioButton,
// TEdit, TMemo, TGroupBox, TListBox, TComboBox and TScrollBar. Each creates a window of its
// native class (subclassed under its own class name) and turns the native notifications into
// the class library's events.
#include <memory>
#include <string>

#include "classlib/controls.h"
#include "classlib/extctrls.h"
#include "classlib/forms.h"
#include "classlib/menus.h"
#include "classlib/strings.h"

// Registers the classes of this header (and of buttons.h, radiogroup.h, dialogs.h) for
// streaming and scripting; every constructor calls it, and so may a layout reader.
void RegisterStandardControls();

class TButtonControl : public TWinControl {
 public:
  explicit TButtonControl(TComponent* AOwner);
  ~TButtonControl() override;

 protected:
  void WndProc(TMessage& Message) override;
  // Shows a new check state in the window (BM_SETCHECK to it); the state setters call it. A
  // control that paints its own face may show the state there instead.
  virtual void ShowCheckState(WPARAM State);
  // A programmatic check change runs Click unless this is set (state written while reading).
  bool FClicksDisabled = false;
};

class TButton : public TButtonControl {
 public:
  explicit TButton(TComponent* AOwner);
  bool Default() const { return FDefault; }
  void SetDefault(bool V);
  bool Cancel() const { return FCancel; }
  void SetCancel(bool V) { FCancel = V; }
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult V) { FModalResult = V; }
  void Click() override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void WndProc(TMessage& Message) override;
  // Shows the button as the default one or not: the focused button has the default look, and
  // the Default button has it while the focus is on no button (CM_FOCUSCHANGED).
  virtual void SetButtonStyle(bool ADefault);
  bool FDefault = false, FCancel = false;
  bool FActive = false;  // shown as the default one
  TModalResult FModalResult = mrNone;
};

enum class TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };
constexpr TCheckBoxState cbUnchecked = TCheckBoxState::cbUnchecked, cbChecked = TCheckBoxState::cbChecked,
                         cbGrayed = TCheckBoxState::cbGrayed;
enum class TLeftRight { taLeftJustify, taRightJustify };

class TCustomCheckBox : public TButtonControl {
 public:
  explicit TCustomCheckBox(TComponent* AOwner);
  TCheckBoxState State() const { return FState; }
  void SetState(TCheckBoxState V);
  bool Checked() const { return FState == cbChecked; }
  void SetChecked(bool V) { SetState(V ? cbChecked : cbUnchecked); }
  bool AllowGrayed() const { return FAllowGrayed; }
  void SetAllowGrayed(bool V) { FAllowGrayed = V; }
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment V);
  virtual void Toggle();
  // CM_CHANGED first, then OnClick: what the skinned check box waits for.
  void Click() override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void WndProc(TMessage& Message) override;
  TCheckBoxState FState = cbUnchecked;
  bool FAllowGrayed = false;
  TAlignment FAlignment = TAlignment::taRightJustify;
};

class TCheckBox : public TCustomCheckBox {
 public:
  explicit TCheckBox(TComponent* AOwner) : TCustomCheckBox(AOwner) {}
};

class TRadioButton : public TButtonControl {
 public:
  explicit TRadioButton(TComponent* AOwner);
  bool Checked() const { return FChecked; }
  // True turns off the other radio buttons of the same parent.
  void SetChecked(bool V);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment V);

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void WndProc(TMessage& Message) override;
  bool FChecked = false;
  TAlignment FAlignment = TAlignment::taRightJustify;
};

enum class TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// A bevel drawn around a control inside its border: kinds as the class library names them.
enum class TBevelKind { bkNone, bkTile, bkSoft, bkFlat };

class TCustomEdit : public TWinControl {
 public:
  explicit TCustomEdit(TComponent* AOwner);
  ~TCustomEdit() override;
  std::string Text() const { return GetText(); }
  void SetTextValue(const std::string& V) { SetText(V); }
  int SelStart();
  void SetSelStart(int V);
  int SelLength();
  void SetSelLength(int V);
  std::string SelText();
  void SetSelText(const std::string& V);
  void SelectAll();
  void ClearSelection();
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();
  void Undo();
  bool CanUndo();
  void Clear() { SetText(""); }
  bool Modified();
  void SetModified(bool V);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool V);
  int MaxLength() const { return FMaxLength; }
  void SetMaxLength(int V);
  TEditCharCase CharCase() const { return FCharCase; }
  void SetCharCase(TEditCharCase V);
  char32_t PasswordChar() const { return FPasswordChar; }
  void SetPasswordChar(char32_t V);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle V);
  // With a single border: sunken 3-D (a client edge) when true, a flat line when false.
  bool Ctl3D() const { return FCtl3D; }
  void SetCtl3D(bool V);
  // A bevel inside the border (bkNone: none). bkFlat draws one flat line; the others draw
  // BevelInner and BevelOuter (bkSoft with soft shadows); each visible cut takes a pixel.
  TBevelKind BevelKind() const { return FBevelKind; }
  void SetBevelKind(TBevelKind V);
  TBevelCut BevelInner() const { return FBevelInner; }
  void SetBevelInner(TBevelCut V);
  TBevelCut BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut V);
  // Pixels the bevel takes on each side.
  int BevelSize() const;
  bool AutoSelect = true;
  bool HideSelection = true;
  TNotifyEvent OnChange;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void WndProc(TMessage& Message) override;
  void DoEnter() override;
  virtual void Change();
  bool FReadOnly = false;
  int FMaxLength = 0;
  TEditCharCase FCharCase = TEditCharCase::ecNormal;
  char32_t FPasswordChar = 0;
  TBorderStyle FBorderStyle = TBorderStyle::bsSingle;
  bool FCtl3D = true;
  TBevelKind FBevelKind = TBevelKind::bkNone;
  TBevelCut FBevelInner = TBevelCut::bvRaised, FBevelOuter = TBevelCut::bvLowered;
  void FrameChanged();
  void PaintBevel();
  bool FCreatingWnd = false;
};

class TEdit : public TCustomEdit {
 public:
  explicit TEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}
};

class TCustomMemo : public TCustomEdit {
 public:
  explicit TCustomMemo(TComponent* AOwner);
  ~TCustomMemo() override;
  TStrings* Lines() const { return FLines.get(); }
  void SetLines(TStrings* V) { FLines->Assign(V); }
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle V);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool V);
  bool WantReturns = true;
  bool WantTabs = false;

 protected:
  void CreateParams(TCreateParams& Params) override;
  bool WantsKey(WORD Key) override;
  std::unique_ptr<TStrings> FLines;
  TScrollStyle FScrollBars = TScrollStyle::ssNone;
  bool FWordWrap = true;
};

class TMemo : public TCustomMemo {
 public:
  explicit TMemo(TComponent* AOwner) : TCustomMemo(AOwner) {}
};

class TCustomGroupBox : public TCustomControl {
 public:
  explicit TCustomGroupBox(TComponent* AOwner);
  ~TCustomGroupBox() override;

 protected:
  void AdjustClientRect(TRect& Rect) override;
  void Paint() override;
  void WndProc(TMessage& Message) override;
};

class TGroupBox : public TCustomGroupBox {
 public:
  explicit TGroupBox(TComponent* AOwner) : TCustomGroupBox(AOwner) {}
};

using TDrawItemEvent = std::function<void(TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State)>;
using TMeasureItemEvent = std::function<void(TWinControl* Control, int Index, int& Height)>;

enum class TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable };

class TCustomListBox : public TWinControl {
 public:
  explicit TCustomListBox(TComponent* AOwner);
  ~TCustomListBox() override;
  TStrings* Items() const { return FItems.get(); }
  void SetItems(TStrings* V) { FItems->Assign(V); }
  int ItemIndex();
  void SetItemIndex(int V);
  int Count() { return FItems->Count(); }
  bool Selected(int Index);
  void SetSelected(int Index, bool V);
  int SelCount();
  bool MultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(bool V);
  bool ExtendedSelect() const { return FExtendedSelect; }
  void SetExtendedSelect(bool V);
  bool Sorted() const { return FSorted; }
  void SetSorted(bool V);
  TListBoxStyle Style() const { return FStyle; }
  void SetStyle(TListBoxStyle V);
  int ItemHeight() const { return FItemHeight; }
  void SetItemHeight(int V);
  int TopIndex();
  void SetTopIndex(int V);
  int ItemAtPos(TPoint Pos, bool Existing);
  TRect ItemRect(int Index);
  void Clear() { FItems->Clear(); }
  TCanvas* Canvas() const { return FCanvas.get(); }
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle V);
  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;

 protected:
  friend class TListBoxStrings;
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void WndProc(TMessage& Message) override;
  virtual void DrawItem(int Index, const TRect& Rect, TOwnerDrawState State);
  std::unique_ptr<TStrings> FItems;
  std::unique_ptr<TStringList> FSaved;  // the items while there is no window
  int FSavedIndex = -1;
  std::unique_ptr<TCanvas> FCanvas;
  bool FMultiSelect = false, FExtendedSelect = true, FSorted = false;
  TListBoxStyle FStyle = TListBoxStyle::lbStandard;
  int FItemHeight = 16;
  TBorderStyle FBorderStyle = TBorderStyle::bsSingle;
};

class TListBox : public TCustomListBox {
 public:
  explicit TListBox(TComponent* AOwner) : TCustomListBox(AOwner) {}
};

enum class TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

class TCustomComboBox : public TWinControl {
 public:
  explicit TCustomComboBox(TComponent* AOwner);
  ~TCustomComboBox() override;
  TStrings* Items() const { return FItems.get(); }
  void SetItems(TStrings* V) { FItems->Assign(V); }
  // -1 when nothing is chosen; a write selects without raising OnChange.
  int ItemIndex();
  void SetItemIndex(int V);
  TComboBoxStyle Style() const { return FStyle; }
  void SetStyle(TComboBoxStyle V);
  int DropDownCount() const { return FDropDownCount; }
  void SetDropDownCount(int V);
  bool DroppedDown();
  void SetDroppedDown(bool V);
  int ItemHeight() const { return FItemHeight; }
  void SetItemHeight(int V);
  bool Sorted() const { return FSorted; }
  void SetSorted(bool V);
  int MaxLength() const { return FMaxLength; }
  void SetMaxLength(int V);
  std::string Text() const { return GetText(); }
  void Clear();
  TCanvas* Canvas() const { return FCanvas.get(); }
  TNotifyEvent OnChange, OnSelect, OnDropDown, OnCloseUp;
  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;

 protected:
  friend class TComboBoxStrings;
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void WndProc(TMessage& Message) override;
  bool WantsKey(WORD Key) override;
  virtual void Change();
  virtual void Select();
  virtual void DropDown();
  virtual void CloseUp();
  virtual void DrawItem(int Index, const TRect& Rect, TOwnerDrawState State);
  std::unique_ptr<TStrings> FItems;
  std::unique_ptr<TStringList> FSaved;
  int FSavedIndex = -1;
  std::unique_ptr<TCanvas> FCanvas;
  TComboBoxStyle FStyle = TComboBoxStyle::csDropDown;
  int FDropDownCount = 8;
  int FItemHeight = 16;
  bool FSorted = false;
  int FMaxLength = 0;
};

class TComboBox : public TCustomComboBox {
 public:
  explicit TComboBox(TComponent* AOwner) : TCustomComboBox(AOwner) {}
};

enum class TScrollCode { scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll };
using TScrollEvent = std::function<void(TObject* Sender, TScrollCode ScrollCode, int& ScrollPos)>;

class TScrollBar : public TWinControl {
 public:
  explicit TScrollBar(TComponent* AOwner);
  ~TScrollBar() override;
  TScrollBarKind Kind() const { return FKind; }
  void SetKind(TScrollBarKind V);
  int Min() const { return FMin; }
  int Max() const { return FMax; }
  int Position() const { return FPosition; }
  void SetMin(int V) { SetParams(FPosition, V, FMax); }
  void SetMax(int V) { SetParams(FPosition, FMin, V); }
  void SetPosition(int V) { SetParams(V, FMin, FMax); }
  void SetParams(int APosition, int AMin, int AMax);
  int PageSize() const { return FPageSize; }
  void SetPageSize(int V);
  int SmallChange = 1;
  int LargeChange = 1;
  TNotifyEvent OnChange;
  TScrollEvent OnScroll;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void WndProc(TMessage& Message) override;
  TScrollBarKind FKind = TScrollBarKind::sbHorizontal;
  int FMin = 0, FMax = 100, FPosition = 0, FPageSize = 0;
};

// Leaves the parent while the control is still a windowed control, so the form forgets it as
// its active or focused control (the base destructor runs too late for that).
void LeaveParent(TWinControl* Control);

// The window class of a native control taken over by a class-library control.
void CreateSubClass(TCreateParams& Params, const char* ControlClassName);
