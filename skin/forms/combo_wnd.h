#pragma once
// Combo boxes: the combo window (border, drop-down button, selected text) and its list window,
// whose adapter is made when the list first shows.
#include <map>

#include "skin/forms/edit_wnd.h"

namespace skin {

class TkcComboListWnd;

class TkcComboBoxWnd : public TkcEditWnd {
public:
  using TkcEditWnd::TkcEditWnd;
  ~TkcComboBoxWnd() override;
  void SkinWndProc(TMessage& Message) override;
  // The drop-down button in window coordinates.
  virtual void GetButtonRect(TRect& R);

  HWND ListWnd = nullptr;
  TkcComboListWnd* ListAdapter = nullptr;
  bool ListOpening = false;

protected:
  void PaintComboButton(HDC DC);
  void RepaintComboButton();
  void PaintComboText();
  void PrepareSimpleComboCache();
  void FreeListAdapter();
  void ColorListBox(TMessage& Message);
  // One brush per list colour, kept while the adapter lives: the list asks at every paint.
  HBRUSH ListBrush(TColor Color);
  std::map<TColor, HBRUSH> FListBrushes;

private:
  // SkinWndProc's handlers (true: the message ended there).
  void ComboSuiteCommand(TMessage& Message);
  bool ComboMessage(TMessage& Message);
  void SkinUnloaded(TMessage& Message);
  void ChainAndRepaintButton(TMessage& Message);
  void FocusLeft(TMessage& Message);
  void ComboPaint(TMessage& Message);
  void PaintComboFrame(HDC DC);
  void RedrawHostedNow();
  void WMDrawItem(TMessage& Message);
  void WMNcCalcSize(TMessage& Message);
  void ComboCommand(TMessage& Message);
  bool CMMouseEnter(TMessage& Message);
  bool CMMouseLeave(TMessage& Message);
};

class TkcComboListWnd : public TkcEditWnd {
public:
  TkcComboListWnd(HWND Handle, TkCommonData* SkinData, TkSkinManager* SkinManager, const std::string& SkinSection,
                  bool Repaint);
  void SkinWndProc(TMessage& Message) override;

  bool Tracking = false;
  bool SimpleStyle = false;

  // Makes the list adapter; a drop-down list is widened by one pixel so that its frame is
  // calculated again.
  static TkcComboListWnd* CreateEx(HWND Handle, TkCommonData* SkinData, TkSkinManager* SkinManager,
                                   const std::string& SkinSection, bool Repaint, bool SimpleStyle);

protected:
  bool ReleasesCaptureOnButtonUp() const override;
  bool PassesButtonUpOn() const override;
  void PrepareComboListCache();

private:
  // SkinWndProc's handlers (true: the message ended there).
  bool ListMessage(TMessage& Message);
  void ListEraseBkgnd(TMessage& Message);
  void ListNcPaint();
  void NcButtonDownAt(TMessage& Message);
  void TrackEnded();
  void ListLButtonUp(TMessage& Message);
};

// The selected item's text of a combo box (or its window text without a selection), sized by
// the item's length.
std::string ComboSelectedText(HWND Combo);

// Registers the combo adapters for the combo boxes of system dialogs.
void RegisterComboDialogAdapters();

}  // namespace skin
