#pragma once
// The skinned combo box: the standard combo box whose face (frame, the chosen item, the drop-down
// button) is composed in a cache bitmap, whose items it always draws itself, and whose drop-down
// list gets a list adapter of form skinning. ReadOnly keeps the user from changing the choice.
#include <functional>
#include <memory>
#include <string>

#include "classlib/stdctrls.h"
#include "skin/controls/bound_input.h"
#include "skin/controls/control_frame.h"

class TCustomImageList;

namespace skin {

// What the plain and the extended combo box share.

// The height the drop-down glyph is centred by: the skin's combo glyph mask, else 16.
int ComboButtonGlyphHeight(TkCommonData& Data);
// The button into the control's cache: the skin's "COMBOBTN" section for State (0 normal, 1 hot,
// 2 open) and the combo glyph centred in it over a control ControlHeight high.
void PaintComboButton(TkCommonData& Data, const TRect& Button, int State, int ControlHeight);

// One item of a skinned combo box, as the control hands it to ComposeComboItem.
struct TkComboItemLook {
  TFont* Font = nullptr;
  bool Enabled = true;
  bool EditPart = false;  // the face's item, drawn over the control's cache
  bool Selected = false;
  bool Focused = false;
  bool ValidIndex = false;
  std::string Text;
  // DT_RIGHT and DT_RTLREADING as the control's reading order asks.
  UINT BiDiFlags = 0;
  // The editable style's edit part shows TypedText in the edit's colour.
  bool ShowsTypedText = false;
  std::string TypedText;
  // A selected list item shows the selection only behind its text (the editable extended combo).
  bool SelectionBehindText = false;
  // A selected edit part keeps the control's face (the editable extended combo).
  bool EditSelectionPlain = false;
  // List items move right by Indent levels of IndentPixels each (a negative indent is none).
  int Indent = -1;
  TCustomImageList* Images = nullptr;
  int ImageIndex = -1;
  // Draws the item's content itself over its background (the owner-drawn styles).
  std::function<void(TkBitmap32& Item)> OwnerDraw;
};
inline constexpr int ComboIndentPixels = 10;
// The item's picture, Rect's size: background (the cache at Rect for the edit part, the skin's
// list colour for a list item), the selection look, the image and the caption.
TkBitmap32 ComposeComboItem(TkCommonData& Data, const TRect& Rect, const TkComboItemLook& Look);

// The suite sub-commands both combo boxes answer alike: a new skin (passed on to the list
// adapter), the skin gone (plain colours back, then Unskinned), a repaint, the parent's update
// done, "skinned?" and the mouse gone. Repaint and Unskinned are the control's own; true when the
// message is answered.
bool ComboSuiteCommand(TWinControl* Control, TkCommonData& Data, TkControlAdapter* ListAdapter, TMessage& Message,
                       const std::function<void()>& Repaint, const std::function<void()>& Unskinned);
// Lets go of a combo box's drop-down list: its frame back to a plain border, its adapter freed.
void ForgetComboListWindow(HWND& List, std::unique_ptr<TkControlAdapter>& Adapter);
// Takes a combo box's drop-down list List, shown for the first time, into ListWindow; with form
// skinning it gets a list adapter (Simple: the list of a simple-style combo).
void AttachComboListWindow(HWND List, TkCommonData& Data, bool Simple, HWND& ListWindow,
                           std::unique_ptr<TkControlAdapter>& Adapter);
// A key or character message a read-only combo box swallows: characters, and the keys that would
// change the choice (space to the arrows, 9, the letters, and F4 when WithF4).
bool ComboReadOnlyKey(const TMessage& Message, bool WithF4);

// The hot look of a combo box following CM_MOUSEENTER / CM_MOUSELEAVE: a leave onto the
// control's own parts is none; Redraw repaints the face; Standard is the standard processing.
void ComboMouseEnterLeave(TWinControl* Control, TkCommonData& Data, bool ListOpen, TMessage& Message,
                          const std::function<void()>& Redraw, const std::function<void(TMessage&)>& Standard);

class TkCustomComboBox : public TkBoundInput<TCustomComboBox> {
public:
  explicit TkCustomComboBox(TComponent* AOwner);
  ~TkCustomComboBox() override;

  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  void SetDropDownCount(int Value);

  // The drop-down list window while it carries an adapter (0 before the list was first shown).
  HWND ListBoxWindow = nullptr;
  TkControlAdapter* ListAdapter() const { return FListAdapter.get(); }
  int ScaleNumerator = 1, ScaleDenominator = 1;
  bool ListOpen = false;
  bool ButtonVisible = true;

  bool IsOwnerDrawn() const;
  TRect ButtonRect() const;
  int ArrowGlyphHeight() const;
  // The focus is on the combo box, its edit or its list.
  bool ComboFocused();
  // The height of an item that is not owner-measured: the font's "A" scaled, plus 2.
  int TextItemHeight() const;

  void Invalidate() override;
  void ChangeScale(int M, int D) override;

  // The face into DC (0: a client DC of its own).
  void PaintToDC(HDC DC);
  bool PrepareCache();
  void PaintButton();
  void DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) override;

protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  // The suite's commands, the read-only lock and the items' drawing and measuring come first,
  // skin or not; with a skin the messages answered or noted before the standard processing, the
  // standard processing, then the face redrawn where what it shows changed.
  bool OpeningMessage(TMessage& Message) override;
  void UnskinnedMessage(TMessage& Message) override;
  bool SkinnedMessage(TMessage& Message) override;
  // The standard combo knows nothing of the suite message: an answer given there stands.
  bool SharedMessage(TMessage& Message) override;
  void AfterStandard(TMessage& Message) override;
  // With a skin, after the standard window: the face follows the choice and the font.
  void ChangeEvent() override;
  void FontChangeEvent() override;

private:
  friend LRESULT ComboEditChildProc(HWND, UINT, WPARAM, LPARAM);
  bool ComboSuiteCommand(TMessage& Message);
  bool ReadOnlyDiscards(const TMessage& Message) const;
  void DrawItemMessage(TMessage& Message);
  void SuiteAfterDefault(TMessage& Message);
  void RedrawFace();
  void CMFontChanged();
  bool FocusEntered(TMessage& Message);
  void FocusLeft(TMessage& Message);
  bool PaintFaceEvent(TkPaintInfo& E) override;
  bool PaintFrameEvent(TkPaintInfo& E) override;
  bool WMCommand();
  void WMCtlColorListBox(TMessage& Message);
  bool PrintEvent(TkPaintInfo& E) override;
  void CNCommand(TMessage& Message);
  void MouseEnterLeave(TMessage& Message);
  void DrawItemSkinned(int Index, const TRect& Rect, TOwnerDrawState State);
  void DrawItemPlain(int Index, const TRect& Rect, TOwnerDrawState State);
  void ForgetListWindow();
  void HookEditChild();
  LRESULT EditChildMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);

  TAlignment FAlignment = TAlignment::taLeftJustify;
  bool FReadOnly = false;
  std::unique_ptr<TkControlAdapter> FListAdapter;
  HWND FEditChild = nullptr;
  WNDPROC FEditProc = nullptr;
};

class TkComboBox : public TkCustomComboBox {
public:
  explicit TkComboBox(TComponent* AOwner) : TkCustomComboBox(AOwner) {}
};

void RegisterComboBoxControls();

}  // namespace skin
