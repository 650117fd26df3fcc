#pragma once
// TkCustomComboEdit, TkCustomNumEdit and TkCurrencyEdit: a skinned mask edit with an embedded
// flat button (TkEditButton) on its right edge that opens a popup form below or above the field;
// the number edit on top of it keeps a value, shows it with a display format while not focused,
// filters typed characters and opens the popup calculator; the currency edit is the published
// number edit without a button.
#include <memory>
#include <string>

#include "classlib/menus.h"
#include "skin/controls/glyph_mode.h"
#include "skin/controls/mask_edit.h"
#include "skin/controls/speed_button.h"

namespace skin {

class TkCustomComboEdit;
class TkCalcForm;

// The combo edit's button. Its glyph comes from the edit's GlyphMode: attached only while the
// button paints (the edit's own images for the look, else the built-in strip DefaultGlyphIndex of
// DefaultEditGlyphs) and detached again afterwards.
class TkEditButton : public TkSpeedButton {
public:
  explicit TkEditButton(TkCustomComboEdit* AOwner);
  TkCustomComboEdit* OwnerEdit() const { return FOwnerEdit; }
  bool PrepareCache() override;
  void AttachGlyph();
  void DetachGlyph();

protected:
  void Paint() override;

private:
  TkCustomComboEdit* FOwnerEdit;
  int FAttached = 0;
};

class TkCustomComboEdit : public TkMaskEdit {
public:
  explicit TkCustomComboEdit(TComponent* AOwner);
  ~TkCustomComboEdit() override;
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  TShortCut ClickKey = 0x8028;  // Alt+Down
  // The built-in strip the button shows without images of its own (-1: none).
  int DefaultGlyphIndex = -1;
  TkGlyphMode* GlyphMode() const { return FGlyphMode.get(); }
  void SetGlyphMode(TkGlyphMode* V) { FGlyphMode->Assign(V); }
  bool DirectInput() const { return FDirectInput; }
  void SetDirectInput(bool V);
  bool ReadOnly() const { return FComboReadOnly; }
  virtual void SetReadOnly(bool V);
  bool ShowButton() const { return FShowButton; }
  void SetShowButton(bool V);
  int PopupAlign = 0;  // 0: right edges meet, 1: left edges meet
  int PopupWidth = 197, PopupHeight = 166;
  TWinControl* PopupForm() const { return FPopupForm; }
  void SetPopupForm(TWinControl* V) { FPopupForm = V; }
  TkEditButton* EmbeddedButton() const { return FButton; }
  TNotifyEvent OnButtonClick;

  virtual void ShowPopup();
  virtual void ClosePopup();
  virtual void SelectWholeText();
  bool PopupVisible() const;
  void ClickButton();
  // Shows or hides the button as ShowButton says.
  void UpdateButton();

  void AdjustEditRect() override;
  void PaintText() override;
  bool IsHot() override;
  // The skinned face, then the button from its own cache over it while the edit has no focus.
  void PaintToDC(HDC DC) override;
  // The frame, then the button from its cache while the edit is hot or focused.
  void PaintBorder(HDC DC) override;
  // Where the client area, and so the button's coordinates, starts in the window.
  int ButtonOffset() { return (Width() - ClientWidth()) / 2; }

protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  bool OpeningMessage(TMessage& Message) override;
  void FocusInEvent(HWND Previous) override;
  void ResizeEvent() override;
  void FontChangeEvent() override;
  void ExitEvent() override;
  void EnabledChangeEvent() override;
  void SkinLoadedEvent(const TkSkinNotice& N) override;
  void SkinUnloadedEvent(const TkSkinNotice& N) override;
  void SkinRefreshedEvent(const TkSkinNotice& N) override;
  void LastWord(TMessage& Message) override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void KeyPress(char32_t& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void Change() override;
  int ButtonWidth() const;
  // Copies the button's freshly painted cache into a window device context.
  void PaintButtonFromCache(HDC DC);
  // The number edits keep their popup when the focus goes (the calculator takes it).
  virtual bool ClosesPopupOnKillFocus() const { return true; }

  std::unique_ptr<TkGlyphMode> FGlyphMode;
  TkEditButton* FButton = nullptr;
  TWinControl* FPopupForm = nullptr;

private:
  void FollowSkin(const TkSkinNotice& N);
  bool FComboReadOnly = false, FDirectInput = true, FShowButton = true;
};

class TkCustomNumEdit : public TkCustomComboEdit {
public:
  static constexpr const char* StandardFormat = "### ### ##0.00;-### ### ##0.00;0";

  explicit TkCustomNumEdit(TComponent* AOwner);
  ~TkCustomNumEdit() override;

  long double Value();
  void SetValue(long double X);
  int ValueAsInteger() { return int(Value()); }
  long double MinValue() const { return FMinValue; }
  void SetMinValue(long double V);
  long double MaxValue() const { return FMaxValue; }
  void SetMaxValue(long double V);
  int DecimalPlaces() const { return FDecimalPlaces; }
  void SetDecimalPlaces(int V);
  const std::string& DisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(const std::string& V);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment V);
  bool BeepOnError = true;
  bool CheckOnExit = false;

  // The number text a typed or stored text stands for: blanks and thousand separators gone,
  // '.' and ',' as the decimal separator, "" as "0" and "-" as "-0".
  static std::string NumberText(const std::string& S);
  long double LimitValue(long double X) const;
  // The value from the text (limited); raises the conversion error for a text that is no number.
  void StoreTextValue();
  virtual void ShowEditText();
  virtual std::string StandardDisplayFormat() const { return StandardFormat; }
  virtual bool AcceptsKey(char Key);
  virtual std::string DisplayText();
  std::string FormatDisplay(long double X) const;
  long double StoredValue() const { return FValue; }
  TkCalcForm* Calculator() const { return FCalc; }

  std::string GetText() const override;
  void SetText(const std::string& V) override;
  void ShowPopup() override;
  void PaintText() override;

protected:
  bool OpeningMessage(TMessage& Message) override;
  void SkinLoadedEvent(const TkSkinNotice& N) override;
  void SkinRefreshedEvent(const TkSkinNotice& N) override;
  void KeyPress(char32_t& Key) override;
  void Change() override;
  bool ClosesPopupOnKillFocus() const override { return false; }

private:
  void SetEditingState(bool Editing);
  void Reset();
  void Paste();
  long double FValue = 0, FMinValue = 0, FMaxValue = 0;
  int FDecimalPlaces = 2;
  std::string FDisplayFormat = StandardFormat;
  TAlignment FAlignment = TAlignment::taRightJustify;
  bool FEditingFocused = false, FReformatting = false;
  TkCalcForm* FCalc = nullptr;
};

class TkCurrencyEdit : public TkCustomNumEdit {
public:
  explicit TkCurrencyEdit(TComponent* AOwner);

protected:
  void CreateParams(TCreateParams& Params) override;
};

void RegisterNumEditControls();

}  // namespace skin
