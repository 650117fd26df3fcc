#pragma once
// The skinned radio button (the check box's rules with the RADIOCHECKED / RADIOUNCHECKED glyphs
// and a ReadOnly lock) and the radio group that makes one button per line of its Items, lays
// them out in columns and keeps ItemIndex in step with the checked one.
#include <memory>
#include <string>
#include <vector>

#include "classlib/stdctrls.h"
#include "classlib/strings.h"
#include "skin/controls/check_box.h"
#include "skin/controls/group_box.h"

namespace skin {

class TkRadioButton : public TkBoxButton<TRadioButton> {
public:
  explicit TkRadioButton(TComponent* AOwner);

  TBitmap* GlyphChecked() const { return FGlyphChecked.get(); }
  void SetGlyphChecked(TBitmap* V);
  TBitmap* GlyphUnChecked() const { return FGlyphUnChecked.get(); }
  void SetGlyphUnChecked(TBitmap* V);
  virtual bool IsReadOnly() const { return FReadOnly; }
  bool ReadOnly() const override { return IsReadOnly(); }
  void SetShowFocus(bool V);
  // The class library's accessor (siblings turned off), then OnValueChanged for every button
  // whose value it changed.
  void SetChecked(bool V);
  bool Checked() const { return TRadioButton::Checked(); }
  // Whether a click may check the button.
  virtual bool CanModify() { return true; }

  TRect GlyphRect();

protected:
  // At design time the hover and focus go to the class library alone.
  bool HoverFocusMessage(TMessage& M) override;
  TBitmap* CurrentBitmap() const;
  TRect GlyphBox() override { return GlyphRect(); }
  void PaintContent(TkBitmap32& Cache) override;
  bool SkinnedMessage(TMessage& M) override;
  // At design time the standard window paints too, over the skinned face.
  bool PaintFaceEvent(TkPaintInfo& E) override;
  void SetCheckMessage(TMessage& M);
  // The standard window keeps the state (the keyboard moves through the group by it); the face
  // waits for the setter's one repaint (ShowNewState).
  void ShowSkinnedState(WPARAM State) override;
  // The face of a changed state, once.
  void ShowNewState();
  // A click checks the button when CanModify allows; Space checks it without asking.
  void PressCompleted(bool Armed, bool ByKey) override;
  bool ReportsLockedRelease() const override { return true; }
  WPARAM StandardCheckState() const override;
  bool TakesInputAtDesignTime() const override { return false; }
  std::unique_ptr<TBitmap> FGlyphUnChecked, FGlyphChecked;
};

class TkRadioGroup;

class TkGroupButton : public TkRadioButton {
public:
  explicit TkGroupButton(TkRadioGroup* Group);
  ~TkGroupButton() override;
  bool CanModify() override;

protected:
  bool OpeningMessage(TMessage& Message) override;
  void StandardMessage(TMessage& Message) override;
  void LastWord(TMessage& Message) override;
  // The key reaches the group's own events after the button's.
  void KeyPress(char32_t& Key) override;
  void KeyDown(WORD& Key, TShiftState Shift) override;

private:
  TkRadioGroup* FGroup;
  bool FInClick = false, FInQuery = false;
  const TMessage* FClickMessage = nullptr;  // the click FInClick holds the button for
};

using TkcIndexChangingEvent = std::function<void(TObject* Sender, int NewIndex, bool& AllowChange)>;

// Where the radio group puts button Index of Count: column-major, below a caption band of
// FontHeight.
TRect RadioGroupButtonRect(int Index, int Count, int Columns, int GroupWidth, int GroupHeight, int FontHeight);

// The skinned group box holding one TkGroupButton per line of Items, laid out column by column;
// ItemIndex follows the checked button, OnChanging may refuse a user's choice, and the buttons'
// keys reach the group's own key events. The buttons are the group's own: never streamed.
class TkRadioGroup : public TkGroupBox {
public:
  explicit TkRadioGroup(TComponent* AOwner);
  ~TkRadioGroup() override;
  void Loaded() override;

  TkcIndexChangingEvent OnChanging;
  TStrings* Items() const { return FItems.get(); }
  void SetItems(TStrings* V);
  TkcAnimatEvents AnimatEvents = DefaultAnimatEvents;
  int ItemIndex() const { return FItemIndex; }
  // Limited to -1 .. button count - 1; while the layout is read only stored.
  void SetItemIndex(int V);
  int Columns() const { return FColumns; }
  // Limited to 1 .. 16.
  void SetColumns(int V);
  bool ShowFocus = true;
  int ButtonCount() const { return int(FButtons.size()); }
  TkGroupButton* Buttons(int I) const { return FButtons[size_t(I)]; }

  // Whether the checked item may become NewIndex (OnChanging decides).
  virtual bool CanModify(int NewIndex);
  void ArrangeButtons();

protected:
  bool OpeningMessage(TMessage& Message) override;
  void EnabledChangeEvent() override;
  void FontChangeEvent() override;
  void ResizeEvent() override;

private:
  friend class TkGroupButton;
  void SetButtonCount(int N);
  void UpdateButtons();
  void ItemsChanged();
  void ButtonClick(TObject* Sender);
  int IndexOfButton(const TkGroupButton* B) const;
  std::unique_ptr<TStringList> FItems;
  int FItemIndex = -1;
  int FColumns = 1;
  bool FUpdating = false;
  std::vector<TkGroupButton*> FButtons;
};

void RegisterRadioControls();

}  // namespace skin
