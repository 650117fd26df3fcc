#pragma once
// The skinned extended combo box: items with images and indents. Its face (frame, the chosen
// item, the drop-down button) is composed in the cache and shown by the inner combo window, its
// items are drawn by the control, and its drop-down list gets a list adapter of form skinning.
// ReadOnly keeps the user from changing the choice.
#include <memory>
#include <optional>

#include "classlib/comboex.h"
#include "skin/controls/bound_input.h"
#include "skin/controls/control_frame.h"

namespace skin {

class TkCustomComboBoxEx : public TkBoundInput<TCustomComboBoxEx> {
public:
  explicit TkCustomComboBoxEx(TComponent* AOwner);
  ~TkCustomComboBoxEx() override;

  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  bool ShowButton() const { return FShowButton; }
  void SetShowButton(bool Value);
  // The list is open.
  bool DroppedState = false;
  // The combo window inside the control, and the drop-down list once it was first shown.
  HWND ComboWindow() const { return FInnerCombo; }
  HWND ListBoxWindow = nullptr;
  TkControlAdapter* ListAdapter() const { return FListAdapter.get(); }

  // The button's place in the control (empty in the simple style or without ShowButton).
  TRect ButtonRect() const;
  int ButtonGlyphHeight();
  void PaintButton();
  bool PrepareCache();
  // The face into DC (0: a DC of the inner combo window).
  void PaintToDC(HDC DC);
  // WM_DRAWITEM with an active skin: the item drawn by DrawSkinItem; true when answered.
  virtual bool DrawItemMessage(TMessage& Message);
  // Item Index into DC at Rect (DC 0: into the cache); State holds ODS_ flags.
  virtual bool DrawSkinItem(int Index, const TRect& Rect, HDC DC, UINT State);

protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  // The suite's commands, the read-only lock and the items' drawing come first, skin or not; with
  // a skin the messages answered or noted before the standard processing, the standard
  // processing, then the face redrawn where what it shows changed.
  bool OpeningMessage(TMessage& Message) override;
  bool SkinnedMessage(TMessage& Message) override;
  // The standard combo knows nothing of the suite message: an answer given there stands.
  bool SharedMessage(TMessage& Message) override;
  void AfterStandard(TMessage& Message) override;
  void FollowUp(TMessage& Message) override;
  // With a skin, after the standard window: the face shows the chosen item.
  void ChangeEvent() override;

private:
  friend LRESULT ComboExPartProc(HWND, UINT, WPARAM, LPARAM);
  LRESULT ComboWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
  bool ReadOnlyDiscards(const TMessage& Message) const;
  bool ExSuiteCommand(TMessage& Message);
  void RedrawFace(bool Children);
  bool FocusChanged(TMessage& Message);
  bool EraseBackgroundEvent(TkPaintInfo& E) override;
  bool PaintFrameEvent(TkPaintInfo& E) override;
  void WMCommand(TMessage& Message);
  void WMCtlColorListBox(TMessage& Message);
  void WMPrintClient(TMessage& Message);
  void CNCommand(TMessage& Message);
  bool MouseEnterLeave(TMessage& Message);
  std::optional<LRESULT> ReadOnlyPartMessage(UINT Msg, WPARAM WParam, LPARAM LParam);
  std::optional<LRESULT> PartDrawItem(UINT Msg, WPARAM WParam, LPARAM LParam);
  void PartButtonDown();
  std::optional<LRESULT> SkinnedPartMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam, WNDPROC Old);
  LRESULT PartFocusChanged(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam, WNDPROC Old);
  LRESULT PaintComboPart(HWND Wnd, WPARAM WParam);
  std::optional<LRESULT> PaintEditPart(HWND Wnd);
  void PartMouseMove(HWND Wnd);
  void SetListColors();
  void ForgetListWindow();
  void HookPart(HWND Wnd);
  void RedrawInner(bool Children);
  bool FocusedNow();

  std::unique_ptr<TkControlAdapter> FListAdapter;
  bool FReadOnly = false;
  bool FShowButton = true;
  bool FFocusGuard = false;
};

void RegisterComboBoxExSkinControls();

}  // namespace skin
