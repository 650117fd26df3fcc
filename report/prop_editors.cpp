/*
 * Turns the property values of the edited objects into text and back, lists the values on offer
 * and draws them. Objects are added first; reads then come from the first of them, while writes go
 * through SetAll to each one. The base EditValue steps to the next value by combining
 * FillValueList, ValueText and SetValueText, so a derived editor with a list needs to override
 * just these. Colours and fonts open a dialog instead. Where a value has a name, the name is tried
 * first and a plain number is the fallback, in both directions.
 */
#include "report/prop_editors.h"

#include "classlib/controls.h"
#include "classlib/dialogs.h"
#include "classlib/menus.h"
#include "classlib/sysutils.h"

// ---- base

void TrptPropertyEditor::AddObject(TObject* Obj, PPropInfo Prop) {
  // Objects and Props grow together, so index i in one belongs to index i in the other. The
  // getters test only Objects before they read Props[0], and SetAll walks both with one index.
  Objects.push_back(Obj);
  Props.push_back(Prop);
}

std::string TrptPropertyEditor::PropertyName() const { return Props.empty() ? std::string() : Props[0]->Name; }

std::string TrptPropertyEditor::ValueText() { return "(Unknown)"; }

void TrptPropertyEditor::FillValueList() { Values.Clear(); }

bool TrptPropertyEditor::EditValue() {
  Values.Clear();
  FillValueList();
  // Sorting has to come before the search below, since the next value is taken from the sorted
  // order.
  if (Attributes() & paSortList) Values.Sort();
  // The base FillValueList adds nothing, so an editor that does not override it ends here with the
  // property untouched.
  if (Values.Count() == 0) return false;
  int Current = Values.IndexOf(ValueText());
  // With three values, index 0 moves to 1 and index 2 wraps to 0. A current text that is not in
  // the list gives -1 and also starts at 0.
  int Next = Current < 0 || Current >= Values.Count() - 1 ? 0 : Current + 1;
  SetValueText(Values.Strings(Next));
  return true;
}

void TrptPropertyEditor::DrawListItem(TCanvas* Canvas, int Index, const TRect& Rect) {
  Canvas->FillRect(Rect);
  Canvas->TextOut(Rect.Left + ItemIndent + 4, Rect.Top + 1, Values.Strings(Index));
  Canvas->Pen()->SetColor(TColor(RGB(128, 128, 128)));
}

void TrptPropertyEditor::DrawValue(TCanvas* Canvas, const TRect& Rect) {
  Canvas->TextOut(Rect.Left + ItemIndent - 2, Rect.Top, ValueText());
  Canvas->Pen()->SetColor(TColor(RGB(128, 128, 128)));
}

long double TrptPropertyEditor::GetFloatValue() const {
  return Objects.empty() ? 0 : Props[0]->Get(Objects[0]).AsDouble();
}

int64_t TrptPropertyEditor::GetOrdValue() const {
  return Objects.empty() ? 0 : Props[0]->Get(Objects[0]).AsInt64();
}

std::string TrptPropertyEditor::GetStrValue() const {
  return Objects.empty() ? std::string() : VarToStr(Props[0]->Get(Objects[0]));
}

// A property without a setter is skipped silently; the remaining objects still get the value.
void TrptPropertyEditor::SetAll(const Variant& Value) {
  for (size_t i = 0; i < Objects.size(); ++i)
    if (Props[i]->Set) Props[i]->Set(Objects[i], Value);
}

// The value is narrowed to double here, because that is what goes into the Variant.
void TrptPropertyEditor::SetFloatValue(long double Value) { SetAll(Variant(double(Value))); }
void TrptPropertyEditor::SetOrdValue(int64_t Value) { SetAll(Variant(Value)); }
void TrptPropertyEditor::SetStrValue(const std::string& Value) { SetAll(Variant(Value)); }

// ---- simple kinds

void TrptIntegerProperty::SetValueText(const std::string& Value) { SetOrdValue(StrToInt(Value)); }

std::string TrptClassProperty::ValueText() { return "(" + (Props.empty() ? std::string() : Props[0]->TypeName) + ")"; }

// ---- colours

std::string TrptColorProperty::ValueText() { return ColorToString(TColor(GetOrdValue())); }

void TrptColorProperty::SetValueText(const std::string& Value) {
  TColor C;
  // The text is taken as a colour name first and as a number only when no such name is known.
  if (IdentToColor(Value, C)) SetOrdValue(C);
  else SetOrdValue(StrToInt(Value));
}

void TrptColorProperty::FillValueList() {
  Values.Clear();
  GetColorValues([this](const std::string& S) { AddValue(S); });
}

// Replaces the base stepping through the list with the colour dialog. Cancelling returns false and
// writes nothing; OK writes the chosen colour to all the objects.
bool TrptColorProperty::EditValue() {
  TColorDialog Dialog(nullptr);
  Dialog.Color = TColor(GetOrdValue());
  if (!Dialog.Execute()) return false;
  SetOrdValue(Dialog.Color);
  return true;
}

namespace {
// A square of the row height less 4 pixels in Color, then the text after it.
void DrawSwatch(TCanvas* Canvas, const TRect& Rect, int Left, TColor Color) {
  // A row 18 pixels high gives a side of 14, which leaves 2 pixels free above and below.
  int Side = Rect.Height() - 4;
  // The brush belongs to the caller's canvas, so its colour is put back before the text is drawn.
  TColor SavedBrush = Canvas->Brush()->Color();
  Canvas->Brush()->SetColor(Color);
  Canvas->Rectangle(Left, Rect.Top + 2, Left + Side, Rect.Top + 2 + Side);
  Canvas->Brush()->SetColor(SavedBrush);
}
}  // namespace

void TrptColorProperty::DrawListItem(TCanvas* Canvas, int Index, const TRect& Rect) {
  Canvas->FillRect(Rect);
  TColor C = clBlack;
  IdentToColor(Values.Strings(Index), C);
  DrawSwatch(Canvas, Rect, Rect.Left + ItemIndent + 2, C);
  // With no indent and a row height of 18 the swatch spans 2 to 16 and the text starts at 20.
  Canvas->TextOut(Rect.Left + ItemIndent + Rect.Height() + 2, Rect.Top + 1, Values.Strings(Index));
  Canvas->Pen()->SetColor(TColor(RGB(128, 128, 128)));
}

void TrptColorProperty::DrawValue(TCanvas* Canvas, const TRect& Rect) {
  // Here the swatch starts 4 pixels further left than in the list, and the text 6 pixels further
  // left.
  DrawSwatch(Canvas, Rect, Rect.Left + ItemIndent - 2, TColor(GetOrdValue()));
  Canvas->TextOut(Rect.Left + ItemIndent + Rect.Height() - 4, Rect.Top, ValueText());
  Canvas->Pen()->SetColor(TColor(RGB(128, 128, 128)));
}

// ---- fonts

bool TrptFontProperty::EditValue() {
  if (Objects.empty() || !Props[0]->GetObject) return false;
  auto* Font = dynamic_cast<TFont*>(Props[0]->GetObject(Objects[0]));
  if (!Font) return false;
  TFontDialog Dialog(nullptr);
  Dialog.Device = TFontDialogDevice::fdBoth;
  Dialog.Options.Include(TFontDialogOption::fdForceFontExist);
  // The dialog starts from the first object's font, even when the others differ.
  Dialog.SetFont(Font);
  if (!Dialog.Execute()) return false;
  // The chosen font is copied into the font each object already has, so no object ends up sharing
  // the dialog's font. Objects whose property yields no TFont are passed over.
  for (size_t i = 0; i < Objects.size(); ++i)
    if (auto* F = Props[i]->GetObject ? dynamic_cast<TFont*>(Props[i]->GetObject(Objects[i])) : nullptr)
      F->Assign(Dialog.Font());
  return true;
}

void TrptFontNameProperty::FillValueList() {
  Values.Clear();
  for (const std::string& Face : ScreenFontNames()) AddValue(Face);
}

std::string TrptFontCharsetProperty::ValueText() {
  std::string S;
  int V = int(GetOrdValue());
  return CharsetToIdent(V, S) ? S : Format("%d", {V});
}

void TrptFontCharsetProperty::SetValueText(const std::string& Value) {
  int V;
  SetOrdValue(IdentToCharset(Value, V) ? V : StrToInt(Value));
}

void TrptFontCharsetProperty::FillValueList() {
  Values.Clear();
  GetCharsetValues([this](const std::string& S) { AddValue(S); });
}

// ---- modal results, short cuts, cursors

namespace {
// The position in this table is the stored value: mrNone is 0, mrCancel 2, mrYesToAll 10. The
// bound 10 is written out in ValueText and SetValueText, so a longer table needs both changed.
const char* const kModalResults[] = {"mrNone", "mrOk",  "mrCancel", "mrAbort",   "mrRetry",   "mrIgnore",
                                     "mrYes",  "mrNo",  "mrAll",    "mrNoToAll", "mrYesToAll"};
constexpr const char* kNone = "(None)";
}  // namespace

std::string TrptModalResultProperty::ValueText() {
  int64_t V = GetOrdValue();
  // A stored 2 shows as "mrCancel", while 11 shows as "11", which SetValueText reads back through
  // StrToInt.
  return V >= 0 && V <= 10 ? kModalResults[V] : std::to_string(V);
}

void TrptModalResultProperty::SetValueText(const std::string& Value) {
  if (Value.empty()) return SetOrdValue(0);
  for (int i = 0; i <= 10; ++i)
    if (SameText(Value, kModalResults[i])) return SetOrdValue(i);
  SetOrdValue(StrToInt(Value));
}

void TrptModalResultProperty::FillValueList() {
  Values.Clear();
  for (const char* Name : kModalResults) AddValue(Name);
}

std::string TrptShortCutProperty::ValueText() {
  TShortCut S = TShortCut(GetOrdValue());
  // The low byte holds the key, so a value with modifier bits alone also shows as "(None)".
  return (S & 0xFF) == 0 ? std::string(kNone) : ShortCutToText(S);
}

void TrptShortCutProperty::SetValueText(const std::string& Value) {
  if (Value.empty() || SameText(Value, kNone)) return SetOrdValue(0);
  SetOrdValue(TextToShortCut(Value));
}

// The list is not sorted, so this order is the one EditValue steps through: none, Ctrl and
// Ctrl+Alt with letters, the function keys under four modifier pairs, then the editing keys. That
// makes 1 + 26 + 26 + 48 + 6 + 2 = 109 entries.
void TrptShortCutProperty::FillValueList() {
  Values.Clear();
  AddValue(kNone);
  for (WORD K = 'A'; K <= 'Z'; ++K) AddValue(ShortCutToText(ShortCut(K, false, true, false)));
  for (WORD K = 'A'; K <= 'Z'; ++K) AddValue(ShortCutToText(ShortCut(K, false, true, true)));
  for (auto [Shift, Ctrl] : {std::pair{false, false}, {false, true}, {true, false}, {true, true}})
    for (WORD K = VK_F1; K <= VK_F12; ++K) AddValue(ShortCutToText(ShortCut(K, Shift, Ctrl, false)));
  for (WORD K : {WORD(VK_INSERT), WORD(VK_DELETE)}) {
    AddValue(ShortCutToText(ShortCut(K, false, false, false)));
    AddValue(ShortCutToText(ShortCut(K, true, false, false)));
    AddValue(ShortCutToText(ShortCut(K, false, true, false)));
  }
  AddValue(ShortCutToText(ShortCut(VK_BACK, false, false, true)));
  AddValue(ShortCutToText(ShortCut(VK_BACK, true, false, true)));
}

std::string TrptCursorProperty::ValueText() {
  std::string S;
  int V = int(GetOrdValue());
  return CursorToIdent(V, S) ? S : std::to_string(V);
}

void TrptCursorProperty::SetValueText(const std::string& Value) {
  int V;
  SetOrdValue(IdentToCursor(Value, V) ? V : StrToInt(Value));
}

void TrptCursorProperty::FillValueList() {
  Values.Clear();
  GetCursorValues([this](const std::string& S) { AddValue(S); });
}

// ---- dates and times

namespace {
// Accepts a date alone, a time alone, or a date and a time parted at the first blank.
TDateTime TextToDateTime(const std::string& Text) {
  TDateTime D = 0, T = 0;
  if (TryStrToDate(Text, D)) return D;
  if (TryStrToTime(Text, T)) return T;
  size_t Blank = Text.find(' ');
  // For a day before the zero date the time is subtracted, because the fraction of a TDateTime
  // counts away from zero: day -2 at 06:00 is -2.25, not -1.75.
  if (Blank != std::string::npos && TryStrToDate(Text.substr(0, Blank), D) && TryStrToTime(Trim(Text.substr(Blank)), T))
    return D + (D < 0 ? -T : T);
  throw EConvertError("'" + Text + "' is not a valid date and time");
}
}  // namespace

std::string TrptDateTimeProperty::ValueText() {
  long double V = GetFloatValue();
  // Zero stands for no value and shows as empty text; SetValueText turns empty text back into 0.
  return V == 0 ? std::string() : DateTimeToStr(TDateTime(V));
}

void TrptDateTimeProperty::SetValueText(const std::string& Value) {
  SetFloatValue(Value.empty() ? 0 : TextToDateTime(Value));
}

std::string TrptDateProperty::ValueText() {
  long double V = GetFloatValue();
  return V == 0 ? std::string() : DateToStr(TDateTime(V));
}

void TrptDateProperty::SetValueText(const std::string& Value) { SetFloatValue(Value.empty() ? 0 : StrToDate(Value)); }

std::string TrptTimeProperty::ValueText() {
  long double V = GetFloatValue();
  return V == 0 ? std::string() : TimeToStr(TDateTime(V));
}

void TrptTimeProperty::SetValueText(const std::string& Value) { SetFloatValue(Value.empty() ? 0 : StrToTime(Value)); }
