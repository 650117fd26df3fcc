#pragma once
// Small controls of the report windows: a flat, owner-drawn, editable drop-down combo box (the
// preview's zoom box) and a plain panel that holds non-button controls in a tool bar.
#include "classlib/extctrls.h"
#include "classlib/stdctrls.h"

// Mixes two colours (system colours resolved first): each of red, green and blue is
// (c1 * Alpha + c2 * (D - Alpha) + D / 2) / D with D = 100 for Alpha < 100, else 1000.
TColor BlendColors(TColor Color1, TColor Color2, int Alpha);
// The height (tmHeight) of Font on the screen.
int FontTextHeight(TFont* Font);

class TrptCustomComboBox : public TCustomComboBox {
public:
  explicit TrptCustomComboBox(TComponent* AOwner);
  ~TrptCustomComboBox() override;

  int ListWidth() const { return FListWidth; }  // 0: the control's width
  void SetListWidth(int V) { FListWidth = V; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool V);
  // The dropped list's height: ItemHeight for each shown item (at most DropDownCount) plus 2;
  // one item's height plus 2 when there is nothing to show.
  int DropDownHeight() const;
  int DroppedListWidth() const { return FListWidth != 0 ? FListWidth : Width(); }
  // Whether the last drop went upwards (no room below on the screen).
  bool DropsUp() const { return FDropUp; }

protected:
  // Room left of the edit for an item picture; this box has none.
  virtual void DrawItemImage(HDC Dc, int ItemIndex, const TRect& Rect);
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void WndProc(TMessage& Message) override;
  int FEditOffset = 0;

private:
  enum class TButtonState { bsNormal, bsActive, bsDropped };
  void PaintFlat();
  void DrawFrame(HDC Dc, bool Highlighted);
  void DrawButton(HDC Dc, TButtonState State);
  void DrawLook(bool Active, TButtonState State);
  bool IsActive();
  void PlaceEdit();
  void UnhookList();
  void OnComboCommand(TMessage& Message);
  void OnMouseEnterLeave(bool Inside);
  static LRESULT ListHook(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
  LRESULT ListMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);

  HWND FListHandle = nullptr;
  HWND FEditHandle = nullptr;
  WNDPROC FListProc = nullptr;
  int FButtonWidth = 11;
  int FListWidth = 0;
  bool FMouseInControl = false;
  bool FEditFocused = false;
  bool FDropUp = false;
  bool FReadOnly = false;
};

class TrptComboBox : public TrptCustomComboBox {
public:
  explicit TrptComboBox(TComponent* AOwner) : TrptCustomComboBox(AOwner) {}
};

// A tool-bar slot: aligned left (or top when its panel sits in a vertical dock), 8 x 8, no bevels.
class TrptTBPanel : public TPanel {
public:
  explicit TrptTBPanel(TComponent* AOwner);
  void SetParent(TWinControl* AParent) override;

protected:
  void Paint() override;
};

// Makes the classes known to layouts and scripts.
void RegisterReportControls();
