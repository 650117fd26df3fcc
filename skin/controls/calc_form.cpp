/*
 * A pop-up calculator that can serve an edit: it loads the edit's value when shown and hands a
 * result back on '=' or Enter. Typed characters and the buttons that carry a key meet in
 * ProcessKey, while the memory buttons call their own methods. EntryState steers both: 0 means the
 * readout is a finished number and the next digit starts a new one, 1 a number being typed, 2 an
 * error on show. The current number lives as text in FReadoutText, which CurrentValue parses back
 * for arithmetic. PendingOperator and AccumulatorValue hold the left-hand side until the next
 * operator arrives.
 */
#include "skin/controls/calc_form.h"

#include <cmath>

#include "classlib/sysutils.h"
#include "platform/user/user.h"
#include "skin/controls/num_edit.h"
#include "skin/core/suite_utils.h"

namespace skin {

namespace {
// Shown as hints of the drag bar's two buttons (the form shows no hints itself).
const char* const CalcCloseHint = "Закрыть";
const char* const CalcMinimizeHint = "Свернуть";
constexpr LONG CalcDropShadow = 0x20000;

// One calculator button: its place inside CalculatorPanel and the character it sends to
// ProcessKey. The height is not stored, as BuildControls gives them all 20.
struct CalcButtonSpec {
  const char* Caption;
  int X, Y, W;
  char Key;  // 0: a memory button
};
const CalcButtonSpec CalcButtonSpecs[] = {
    {"<-", 89, 29, 55, '\b'}, {"C", 146, 29, 55, 'C'},
    {"MC", 5, 51, 31, 0},     {"7", 38, 51, 31, '7'},  {"8", 71, 51, 31, '8'},   {"9", 104, 51, 31, '9'},
    {"/", 137, 51, 31, '/'},  {"sqrt", 170, 51, 31, 'Q'},
    {"MR", 5, 73, 31, 0},     {"4", 38, 73, 31, '4'},  {"5", 71, 73, 31, '5'},   {"6", 104, 73, 31, '6'},
    {"*", 137, 73, 31, '*'},  {"%", 170, 73, 31, '%'},
    {"MS", 5, 95, 31, 0},     {"1", 38, 95, 31, '1'},  {"2", 71, 95, 31, '2'},   {"3", 104, 95, 31, '3'},
    {"-", 137, 95, 31, '-'},  {"1/%", 170, 95, 31, 'R'},
    {"MP", 5, 117, 31, 0},    {"0", 38, 117, 31, '0'}, {"±", 71, 117, 31, '_'},  {".", 104, 117, 31, '.'},
    {"+", 137, 117, 31, '+'}, {"=", 170, 117, 31, '='},
};

// Strips spaces but no other white space; " 12 " gives a = 1, b = 2 and so "12". A string of
// nothing but spaces has no first match and comes back empty.
std::string TrimCalcText(const std::string& S) {
  size_t a = S.find_first_not_of(' '), b = S.find_last_not_of(' ');
  return a == std::string::npos ? std::string() : S.substr(a, b - a + 1);
}
}  // namespace

TkCalcForm::TkCalcForm(TComponent* AOwner) : TForm(AOwner) {
  Tag = -98;
  SetBorderStyle(TBorderStyle::bsNone);
  SetCaption("Calculator");
  SetClientWidth(214);
  SetClientHeight(172);
  SetColor(clBtnFace);
  KeyPreview = true;
  SetPosition(TPosition::poMainFormCenter);
  // Must run before anything writes the readout, because SetReadoutText uses DisplayPanel without
  // a null check.
  BuildControls();
  OnKeyPress = [this](TObject*, char32_t& Key) {
    // ProcessKey takes a plain char, so characters beyond ASCII are dropped here instead of being
    // cut down to some other key.
    if (Key < 0x80) ProcessKey(char(Key));
  };
  OnDeactivate = [this](TObject*) { Close(); };
  // Value and colour are fetched at each showing, since the edit's number or the active skin may
  // have changed in the meantime.
  OnShow = [this](TObject*) {
    if (OwnerEdit) ShowValue(OwnerEdit->Value());
    TkSkinManager* m = TkSkinManager::DefaultManager();
    SetColor(m && m->Active() ? m->GlobalSectionColor() : clBtnFace);
  };
}

void TkCalcForm::BuildControls() {
  MainPanel = new TkPanel(this);
  MainPanel->SetParent(this);
  MainPanel->SetAlign(alClient);
  MainPanel->SetBorderWidth(2);
  MainPanel->SetBorderStyle(TBorderStyle::bsSingle);
  MainPanel->SkinData()->SetSkinSection("PANEL");

  DragBar = new TkDragBar(this);
  DragBar->SetParent(MainPanel);
  DragBar->SetBounds(3, 3, 206, 20);
  DragBar->SetCaption("Calculator");
  DragBar->SkinData()->SetSkinSection("DRAGBAR");
  DragBar->SetDraggedControl(this);
  auto* close = new TkSpeedButton(this);
  close->SetParent(DragBar);
  close->SetBounds(189, 1, 17, 18);
  close->SetAlign(alRight);
  close->SetCaption("X");
  close->SkinData()->SetSkinSection("TOOLBUTTON");
  close->SetHint(CalcCloseHint);
  close->OnClick = [this](TObject*) { Close(); };
  auto* minimize = new TkSpeedButton(this);
  minimize->SetParent(DragBar);
  minimize->SetBounds(172, 1, 16, 18);
  minimize->SetAlign(alRight);
  minimize->SetCaption("_");
  minimize->SkinData()->SetSkinSection("TOOLBUTTON");
  minimize->SetHint(CalcMinimizeHint);
  minimize->OnClick = [](TObject*) {
    if (Application) Application->Minimize();
  };

  CalculatorPanel = new TkPanel(this);
  CalculatorPanel->SetParent(MainPanel);
  CalculatorPanel->SetBounds(3, 25, 206, 142);
  CalculatorPanel->SetAlign(alBottom);
  CalculatorPanel->SetBevelOuter(TBevelCut::bvNone);
  CalculatorPanel->SetBorderWidth(4);
  CalculatorPanel->SetCaption(" ");
  CalculatorPanel->SkinData()->SetSkinSection("PANEL");

  DisplayPanel = new TkPanel(this);
  DisplayPanel->SetParent(CalculatorPanel);
  DisplayPanel->SetAlign(alTop);
  DisplayPanel->SetHeight(20);
  DisplayPanel->SetAlignment(TAlignment::taRightJustify);
  DisplayPanel->SetCaption("0 ");
  DisplayPanel->SetColor(clWhite);
  DisplayPanel->SetBorderStyle(TBorderStyle::bsSingle);
  DisplayPanel->SetBevelOuter(TBevelCut::bvNone);
  DisplayPanel->SetBorderWidth(3);
  DisplayPanel->SkinData()->SetSkinSection("EDIT");

  MemoryPanel = new TkPanel(this);
  MemoryPanel->SetParent(CalculatorPanel);
  MemoryPanel->SetBounds(5, 29, 81, 19);
  MemoryPanel->SetBevelOuter(TBevelCut::bvLowered);
  MemoryPanel->SetCaption(" ");
  MemoryPanel->SkinData()->SetSkinSection("PANEL");

  for (const CalcButtonSpec& s : CalcButtonSpecs) {
    auto* b = new TkSpeedButton(this);
    b->SetParent(CalculatorPanel);
    b->SetBounds(s.X, s.Y, s.W, 20);
    b->SetCaption(s.Caption);
    b->SetCursor(crHandPoint);
    b->SkinData()->SetSkinSection("SPEEDBUTTON_SMALL");
    const std::string caption = s.Caption;
    // The reciprocal button stays in the list but hidden; the R key still reaches the same branch
    // of ProcessKey.
    if (caption == "1/%") b->SetVisible(false);
    if (s.Key >= '0' && s.Key <= '9') b->Tag = s.Key - '0';
    // Entries without a key are told apart by caption, and the last branch takes whatever is left.
    // A new keyless entry therefore needs its own test, or it would act as MemoryPlus.
    if (s.Key) {
      const char key = s.Key;
      b->OnClick = [this, key](TObject*) { ProcessKey(key); };
    } else if (caption == "MC") {
      b->OnClick = [this](TObject*) { MemoryClear(); };
    } else if (caption == "MR") {
      b->OnClick = [this](TObject*) { MemoryRecall(); };
    } else if (caption == "MS") {
      b->OnClick = [this](TObject*) { MemoryStore(); };
    } else {
      b->OnClick = [this](TObject*) { MemoryPlus(); };
    }
    FButtons.push_back(b);
  }

  PopupMenu1 = new TPopupMenu(this);
  auto item = [this](const char* Caption, TShortCut Short, bool Visible, std::function<void()> Act) {
    auto* i = new TMenuItem(this);
    i->SetCaption(Caption);
    i->SetShortCut(Short);
    i->SetVisible(Visible);
    i->OnClick = [Act](TObject*) { Act(); };
    PopupMenu1->Items()->Add(i);
    return i;
  };
  item("&Copy", 16429, true, [this] { SetClipboardText(FReadoutText); });
  TMenuItem* paste = item("&Paste", 8237, true, [this] { PasteNumber(); });
  item("OK", 13, false, [this] {
    // An error has no value to confirm. Otherwise the text is parsed and formatted again before
    // OnOk runs, so the handler finds a normalized readout.
    if (EntryState == 2) {
      Beep();
      return;
    }
    ShowValue(CurrentValue());
    if (OnOk) OnOk(this);
  });
  item("Cancel", 27, false, [this] {
    if (OnCancel) OnCancel(this);
  });
  // Checked at each opening of the menu, because the clipboard can change between two openings.
  PopupMenu1->OnPopup = [paste](TObject*) { paste->SetEnabled(IsClipboardFormatAvailable(CF_TEXT)); };
  MainPanel->SetPopupMenu(PopupMenu1);
  DisplayPanel->SetPopupMenu(PopupMenu1);
}

// Searches the buttons built from the table, so the drag bar's two buttons are not found. Returns
// null when no caption matches exactly.
TkSpeedButton* TkCalcForm::Button(const std::string& Caption) const {
  for (TkSpeedButton* b : FButtons)
    if (b->Caption() == Caption) return b;
  return nullptr;
}

void TkCalcForm::CreateParams(TCreateParams& Params) {
  TForm::CreateParams(Params);
  Params.Style |= WS_POPUP;
}

void TkCalcForm::CreateWnd() {
  TForm::CreateWnd();
  // The style belongs to the window class, so the bit affects every window of that class. The old
  // style is read first to keep its other bits.
  SetClassLongA(Handle(), GCL_STYLE, GetClassLongA(Handle(), GCL_STYLE) | CalcDropShadow);
}

// Collects the corner rectangles to cut from the window, taken from the main panel's border mask.
// The list is emptied first, so without an active skin or a valid mask it stays empty and
// MakeWindowRegion yields the full rectangle.
void TkCalcForm::BuildCornerList() {
  FCornerRects.clear();
  TkSkinManager* m = OwnerEdit && OwnerEdit->SkinData() ? OwnerEdit->SkinData()->SkinManager() : nullptr;
  if (!m || !m->Active() || !MainPanel) return;
  const int mask = MainPanel->SkinData()->BorderMaskIndex;
  if (!m->IsMaskIndexValid(mask)) return;
  const TkMaskData& md = m->ma()[size_t(mask)];
  AddMaskCornerRects(FCornerRects, Width(), md, 0, false);
  // The bottom corners start md.MB above the lower edge: with a height of 172 and an MB of 4 that
  // is row 168.
  AddMaskCornerRects(FCornerRects, Width(), md, Height() - md.MB, true);
}

void TkCalcForm::MakeWindowRegion() {
  HRGN rgn = CreateRectRgn(0, 0, Width(), Height());
  for (const TRect& r : FCornerRects) {
    HRGN cut = CreateRectRgn(r.Left, r.Top, r.Right, r.Bottom);
    CombineRgn(rgn, rgn, cut, RGN_DIFF);
    // CombineRgn has already merged the shape into rgn, so the helper region is released here;
    // otherwise one GDI handle would leak per rectangle.
    DeleteObject(cut);
  }
  // the window owns the region from here on
  SetWindowRgn(Handle(), rgn, FALSE);
}

void TkCalcForm::WndProc(TMessage& M) {
  if (M.Msg == WM_ERASEBKGND) {
    TkSkinManager* m = TkSkinManager::DefaultManager();
    if (m && m->Active()) {
      // A nonzero result tells Windows the background is done, so it is not filled before the
      // skinned panels paint.
      M.Result = 1;
      return;
    }
  }
  // The region is rebuilt on every non-client paint under an active skin, so it follows the
  // current size and mask. The message then continues to TForm.
  if (M.Msg == WM_NCPAINT && HandleAllocated() && OwnerEdit && OwnerEdit->SkinData()) {
    TkSkinManager* m = OwnerEdit->SkinData()->SkinManager();
    if (m && m->Active()) {
      BuildCornerList();
      MakeWindowRegion();
    }
  }
  TForm::WndProc(M);
}

void TkCalcForm::Beep() const {
  if (ErrorBeep) MessageBeep(0);
}

// All readout changes pass through here. An unchanged text returns early and raises no event. The
// trailing space goes to the panel's caption alone, not into FReadoutText.
void TkCalcForm::SetReadoutText(const std::string& S) {
  if (S == FReadoutText) return;
  FReadoutText = S;
  DisplayPanel->SetCaption(S + " ");
  DisplayPanel->SkinData()->BackgroundDirty = true;
  if (OnTextChange) OnTextChange(this);
}

// Formats to DigitLimit significant digits. OnDisplayChange fires here but not for typed digits,
// which go straight to SetReadoutText and raise OnTextChange alone.
void TkCalcForm::ShowValue(long double X) {
  const std::string s = FloatToStrF(X, ffGeneral, DigitLimit(), 0);
  if (s == FReadoutText) return;
  SetReadoutText(s);
  if (OnDisplayChange) OnDisplayChange(this);
}

// Yields 0 in the error state, because the text "Error" cannot be parsed as a number.
long double TkCalcForm::CurrentValue() const {
  if (EntryState == 2) return 0;
  return StrToFloat(TrimCalcText(FReadoutText));
}

// Begins a new number if the last one is finished. During an entry or an error it does nothing, so
// callers may call it before each edit of the readout.
void TkCalcForm::StartEntry() {
  if (EntryState != 0) return;
  EntryState = 1;
  SetReadoutText("0");
}

void TkCalcForm::ClearCalculator() {
  EntryState = 0;
  ShowValue(0);
  // With '=' pending, the next operator computes nothing and overwrites AccumulatorValue, so the
  // old accumulator needs no reset.
  PendingOperator = '=';
}

void TkCalcForm::ShowError() {
  // Set before the text changes, so an event handler that asks for CurrentValue gets 0 instead of
  // a failed conversion.
  EntryState = 2;
  SetReadoutText("Error");
  Beep();
  if (OnError) OnError(this);
}

void TkCalcForm::UpdateMemoryIndicator() { MemoryPanel->SetCaption(MemoryValue != 0 ? "M" : ""); }

void TkCalcForm::MemoryClear() {
  MemoryValue = 0;
  UpdateMemoryIndicator();
}

void TkCalcForm::MemoryStore() {
  if (EntryState == 2) return;
  // Ends the entry, so the next digit starts a new number instead of extending the stored one.
  EntryState = 0;
  MemoryValue = CurrentValue();
  UpdateMemoryIndicator();
}

void TkCalcForm::MemoryPlus() {
  if (EntryState == 2) return;
  EntryState = 0;
  MemoryValue += CurrentValue();
  UpdateMemoryIndicator();
}

void TkCalcForm::MemoryRecall() {
  if (EntryState == 2) return;
  // Going through 0 lets StartEntry begin afresh even in the middle of an entry. It leaves state
  // 1, so the recalled number counts as a typed operand: with 3 in memory, 5 + MR = shows 8.
  EntryState = 0;
  StartEntry();
  ShowValue(MemoryValue);
}

void TkCalcForm::PasteNumber() {
  std::string text;
  if (!IsClipboardFormatAvailable(CF_TEXT) || !GetClipboardText(&text)) return;
  // Currency sign and outer spaces are removed before parsing; text that still is no number sets
  // the readout to "0".
  text = TrimCalcText(ReplaceAllText(text, FormatSettings.CurrencyString, ""));
  double v = 0;
  if (TryStrToFloat(text, v)) ShowValue(v);
  else SetReadoutText("0");
}

void TkCalcForm::TransferToOwner() {
  if (!OwnerEdit) return;
  // an "Error" display hands over nothing: the edit keeps its value
  double v = 0;
  if (!TryStrToFloat(TrimCalcText(FReadoutText), v)) return;
  OwnerEdit->SetValue(v);
  if (OwnerEdit->CanFocus()) OwnerEdit->SetFocus();
  if (OwnerEdit->AutoSelect) OwnerEdit->SelectAll();
  if (OwnerEdit->OnChange) OwnerEdit->OnChange(OwnerEdit);
}

// Applies the pending operator to the accumulator and the typed number, then stores Key as the
// next pending one. For 5 + 3 =, '+' keeps 5 and '=' shows 8. Without a new entry nothing is
// computed, so 5 + * merely replaces '+' by '*'.
void TkCalcForm::OperatorStep(char Key) {
  if (EntryState == 1) {
    EntryState = 0;
    long double r = CurrentValue();
    // A percentage depends on the pending operator: 200 + 10 % turns r into 20 and shows 220,
    // while 200 * 10 % turns r into 0.1 and shows 20.
    if (Key == '%') {
      if (PendingOperator == '*' || PendingOperator == '/') r = r / 100;
      else if (PendingOperator == '+' || PendingOperator == '-') r = AccumulatorValue * r / 100;
    }
    switch (PendingOperator) {
      case '+': ShowValue(AccumulatorValue + r); break;
      case '-': ShowValue(AccumulatorValue - r); break;
      case '*': ShowValue(AccumulatorValue * r); break;
      case '/':
        if (r == 0) ShowError();
        else ShowValue(AccumulatorValue / r);
        break;
      default: break;
    }
  }
  PendingOperator = Key;
  // Read back from the readout, so a chain of operations continues with the rounded number on
  // show, or with 0 after a division by zero.
  AccumulatorValue = CurrentValue();
  if (Key == '\r' || Key == '%' || Key == '=') {
    if (OnResult) OnResult(this);
  }
  if (Key == '=' && OwnerEdit) {
    TransferToOwner();
    if (OwnerEdit->PopupForm()) Close();
  }
}

void TkCalcForm::ProcessKey(char Key) {
  if (Key >= 'a' && Key <= 'z') Key = char(Key - 'a' + 'A');
  // While an error is shown, keys other than C become 0, which matches no case below; OnCalcKey
  // then receives the 0 as well.
  if (EntryState == 2 && Key != 'C') Key = 0;
  if (OnCalcKey) OnCalcKey(Key);
  const char sep = FormatSettings.DecimalSeparator;
  switch (Key) {
    case 3: SetClipboardText(FReadoutText); break;
    case 22: PasteNumber(); break;
    case '\b': {
      // After a finished result this resets the readout to "0", so backspace clears a result whole
      // but takes single characters off an entry.
      StartEntry();
      const std::string& t = FReadoutText;
      // Removing the last digit of "7" or "-7" would leave no number, so both become "0".
      if (t.size() == 1 || (t.size() == 2 && t[0] == '-')) SetReadoutText("0");
      else SetReadoutText(t.substr(0, t.size() - 1));
      break;
    }
    case '.':
    case ',':
      StartEntry();
      // Either key adds the locale's separator, and a second one in the same number is ignored.
      if (FReadoutText.find(sep) == std::string::npos) SetReadoutText(FReadoutText + sep);
      break;
    case 'C': ClearCalculator(); break;
    case 27:
      // The first Escape clears a readout other than "0"; the next one returns the focus to the
      // edit and closes the form.
      if (FReadoutText != "0") {
        ClearCalculator();
      } else {
        if (OwnerEdit && OwnerEdit->CanFocus()) OwnerEdit->SetFocus();
        Close();
      }
      break;
    case 'Q':
    case 'R': {
      if (EntryState == 2) break;
      // Reset before the calculation, so that the 2 set by ShowError for a negative root or a
      // reciprocal of zero is kept.
      EntryState = 0;
      const long double v = CurrentValue();
      if (Key == 'Q') {
        if (v < 0) ShowError();
        else ShowValue(std::sqrt(v));
      } else {
        if (v == 0) ShowError();
        else ShowValue(1 / v);
      }
      break;
    }
    case '_': ShowValue(-CurrentValue()); break;
    case '+':
    case '-':
    case '*':
    case '/':
    case '=':
    case '%': OperatorStep(Key); break;
    case '\r':
      // Enter works in two steps: after 5 + 3 the first one shows 8 and ends the entry, the second
      // hands 8 to the edit and closes.
      if (EntryState == 0) {
        if (OwnerEdit) {
          TransferToOwner();
          Close();
        }
      } else if (EntryState == 1) {
        OperatorStep(Key);
      }
      break;
    default:
      if (Key >= '0' && Key <= '9') {
        StartEntry();
        // A lone "0" is dropped, so typing 5 gives "5" and not "05".
        std::string t = FReadoutText == "0" ? std::string() : FReadoutText;
        // A digit appended to scientific notation would change the exponent, so it is ignored.
        if (t.find('E') != std::string::npos) break;
        // The minus sign does not use up a digit place, but a decimal separator does.
        const size_t limit = size_t(DigitLimit()) + (!t.empty() && t[0] == '-' ? 1 : 0);
        if (t.size() < limit) SetReadoutText(t + Key);
        else Beep();
      }
      break;
  }
}

}  // namespace skin
