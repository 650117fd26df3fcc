#pragma once
// The skinned combo box: the standard combo box whose face (frame, the chosen item, the drop-down
// button) is composed in a cache bitmap, whose items it always draws itself, and whose drop-down
// list gets a list adapter of form skinning. ReadOnly keeps the user from changing the choice.
#include <memory>

#include "classlib/stdctrls.h"
#include "skin/controls/control_frame.h"

namespace skin {

class TkCustomComboBox : public TCustomComboBox {
public:
  explicit TkCustomComboBox(TComponent* AOwner);
  ~TkCustomComboBox() override;

  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  TkDisabledKind DisabledKind() const { return FDisabledKind; }
  void SetDisabledKind(TkDisabledKind Value);
  TkCtrlSkinData* SkinData() const { return FSkinData.get(); }
  TkBoundLabel* BoundLabel() const { return FBoundLabel.get(); }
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
  void Loaded() override;
  void ChangeScale(int M, int D) override;

  // The face into DC (0: a client DC of its own).
  void PaintToDC(HDC DC);
  bool PrepareCache();
  void PaintButton();
  void DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) override;

protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void WndProc(TMessage& Message) override;

private:
  friend LRESULT ComboEditChildProc(HWND, UINT, WPARAM, LPARAM);
  bool ComboSuiteCommand(TMessage& Message);
  bool ReadOnlyDiscards(const TMessage& Message) const;
  void SkinnedWndProc(TMessage& Message);
  void MouseEnterLeave(TMessage& Message);
  void DrawItemSkinned(int Index, const TRect& Rect, TOwnerDrawState State);
  void DrawItemPlain(int Index, const TRect& Rect, TOwnerDrawState State);
  void ForgetListWindow();
  void HookEditChild();
  LRESULT EditChildMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);

  TAlignment FAlignment = TAlignment::taLeftJustify;
  bool FReadOnly = false;
  TkDisabledKind FDisabledKind = DefaultDisabledKind;
  std::unique_ptr<TkCtrlSkinData> FSkinData;
  std::unique_ptr<TkBoundLabel> FBoundLabel;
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
