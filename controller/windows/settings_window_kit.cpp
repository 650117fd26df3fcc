/*
 * Moves settings between a window's controls, its .cfg files and a controller, driven by tables of
 * fields that name their controls. Bind comes first: it checks that the named controls exist and
 * fills the lists that the other TSettingsControls methods walk. A file passes from the prompts
 * through ReadModelFile to ApplyFileValues, then gets its range colours and a message about
 * refused values. A controller transfer runs in TSettingsWorker, whose callbacks cross to the UI
 * thread with Synchronize and end in ApplyTransfer. The Modified flag links these paths: edits set
 * it, and a finished file command or transfer clears it. The rest are helpers for panels, focus,
 * the mouse wheel and window size.
 */
#include "controller/windows/settings_window_kit.h"

#include <cmath>
#include <algorithm>
#include <cstdio>

#include "classlib/sysutils.h"
#include "common/remembered_folders.h"
#include "controller/windows/balloons.h"
#include "controller/windows/link_window.h"
#include "controller/windows/warning_notice.h"
#include "platform/user/display_backend.h"
#include "skin/controls/dialogs_suite.h"
#include "skin/controls/speed_button.h"
#include "skin/core/animations.h"

namespace ctlwin {

using controller::TFieldCoding;

namespace {

// A bound as a range hint writes it, with a decimal comma: "3/99" for whole ranges, otherwise
// every bound with at least one decimal ("0,5/20,0", "0,01/9,9").
std::string KitHintNumber(double V, bool WholeRange) {
  char Buf[32];
  std::snprintf(Buf, sizeof Buf, "%g", V);
  std::string S = Buf;
  // %g drops trailing zeros, so for the range 0.5 to 20 the upper bound prints as "20" and gets
  // ".0" here, giving "20,0" after the comma is put in.
  if (!WholeRange && S.find('.') == std::string::npos) S += ".0";
  for (char& Ch : S)
    if (Ch == '.') Ch = ',';
  return S;
}

bool KitIsValueCoding(TFieldCoding C) {
  // F is shown by a check box, M by a group of radio buttons and K by a key selector; the
  // remaining codings have a decimal spin edit.
  return C != TFieldCoding::F && C != TFieldCoding::M && C != TFieldCoding::K;
}

}  // namespace

std::string FieldRangeHint(const controller::TSettingsField& F) {
  const bool Whole = F.Min == std::floor(F.Min) && F.Max == std::floor(F.Max);
  // For D512 the table holds the bounds without their sign, and the minus is written before both:
  // 10 and 70 give "-10/-70".
  if (F.Coding == TFieldCoding::D512) return "-" + KitHintNumber(F.Min, Whole) + "/-" + KitHintNumber(F.Max, Whole);
  return KitHintNumber(F.Min, Whole) + "/" + KitHintNumber(F.Max, Whole);
}

void TSettingsControls::Bind(TComponent* Form, std::vector<const controller::TSettingsBlock*> Blocks,
                             std::vector<std::string> BeaconButtons) {
  FForm = Form;
  FBlocks = std::move(Blocks);
  FBeacon = std::move(BeaconButtons);
  // Binding again starts from empty lists, so no control of an earlier call stays in them.
  FValues.clear();
  FRanges.clear();
  for (const controller::TSettingsBlock* B : FBlocks)
    for (const controller::TSettingsField& F : B->Fields) {
      // One M field stands for the whole radio group. The position of a name in BeaconButtons is
      // the value it stands for. A missing control throws here, because the later methods use most
      // of the bound controls without a null check.
      if (F.Coding == TFieldCoding::M) {
        for (const std::string& N : FBeacon)
          if (!dynamic_cast<skin::TkRadioButton*>(Form->FindComponent(N)))
            throw Exception("The settings window has no radio button " + N);
        continue;
      }
      if (F.Coding == TFieldCoding::F) {
        if (!Check(F.Control)) throw Exception(std::string("The settings window has no check box ") + F.Control);
        continue;
      }
      if (F.Coding == TFieldCoding::K) {
        if (!Combo(F.Control)) throw Exception(std::string("The settings window has no key selector ") + F.Control);
        continue;
      }
      skin::TkDecimalSpinEdit* E = Value(F.Control);
      if (!E) throw Exception(std::string("The settings window has no value control ") + F.Control);
      // No limits and negatives allowed: writing a value never changes it.
      E->MinValue = 0;
      E->MaxValue = 0;
      E->AllowNegative = true;
      int Dec = controller::FieldDecimals(F.Coding);
      E->SetDecimalPlaces(Dec);
      // Fields with whole bounds (timers of 3..99 s, angles of 10..70 degrees) step by whole units.
      bool Whole = F.Min == std::floor(F.Min) && F.Max == std::floor(F.Max);
      E->Increment = Dec == 0 || Whole ? 1 : Dec == 1 ? 0.1L : 0.01L;
      E->SetHint(FieldRangeHint(F));
      E->SetShowHint(true);
      // The field keeps its own colour under the skin: white, or light red out of its range.
      E->SkinData()->SetCustomColor(true);
      FValues.push_back(E);
      // The bounds are parsed back from the hint's own text, so the check and the hint the user
      // reads agree, the minus signs of D512 included.
      FRanges[E] = controller::ParseHintRange(FieldRangeHint(F));
    }
}

void TSettingsControls::BindRangeRules() {
  // Needs Bind first, since FValues is empty before it. The assignments replace handlers the
  // fields already had, so a window with rules of its own has to set them after this call.
  // OnChange captures this object, which therefore has to outlive the fields' events.
  for (skin::TkDecimalSpinEdit* E : FValues) {
    E->OnChange = [this](TObject*) { Modified = true; };
    E->OnKeyUp = [E](TObject*, WORD&, TShiftState) { Balloons().CheckFieldRange(E); };
    E->OnUpClick = [E](TObject*) { Balloons().StepFieldUp(E); };
    E->OnDownClick = [E](TObject*) { Balloons().StepFieldDown(E); };
  }
}

skin::TkDecimalSpinEdit* TSettingsControls::Value(const std::string& Name) const {
  // Null before Bind, for an unknown name and for a control of another class. ApplyOne relies on
  // this to find out what kind of control a name belongs to.
  return FForm ? dynamic_cast<skin::TkDecimalSpinEdit*>(FForm->FindComponent(Name)) : nullptr;
}

skin::TkCheckBox* TSettingsControls::Check(const std::string& Name) const {
  return FForm ? dynamic_cast<skin::TkCheckBox*>(FForm->FindComponent(Name)) : nullptr;
}

skin::TkComboBox* TSettingsControls::Combo(const std::string& Name) const {
  return FForm ? dynamic_cast<skin::TkComboBox*>(FForm->FindComponent(Name)) : nullptr;
}

int TSettingsControls::BeaconChoice() const {
  // The first checked button wins; -1 means that none is checked.
  for (size_t I = 0; I < FBeacon.size(); ++I)
    if (auto* R = dynamic_cast<skin::TkRadioButton*>(FForm->FindComponent(FBeacon[I])); R && R->Checked())
      return int(I);
  return -1;
}

controller::TSettingsValues TSettingsControls::Read(const controller::TSettingsBlock& Block) const {
  controller::TSettingsValues V;
  for (const controller::TSettingsField& F : Block.Fields) {
    if (F.Coding == TFieldCoding::M) {
      int Choice = BeaconChoice();
      // A group with nothing checked is read as 2, so the -1 of BeaconChoice does not reach the
      // values.
      V[F.Control] = Choice < 0 ? 2 : Choice;
    } else if (F.Coding == TFieldCoding::F) {
      V[F.Control] = Check(F.Control)->Checked() ? 1 : 0;
    } else if (F.Coding == TFieldCoding::K) {
      // This is -1 when nothing is selected; AllValid turns such a selector down before a write.
      V[F.Control] = Combo(F.Control)->ItemIndex();
    } else if (KitIsValueCoding(F.Coding)) {
      V[F.Control] = double(Value(F.Control)->Value());
    }
  }
  return V;
}

controller::TSettingsValues TSettingsControls::ReadAll() const {
  controller::TSettingsValues All;
  // merge leaves a key that is already present, so a control named in two blocks enters once.
  for (const controller::TSettingsBlock* B : FBlocks) All.merge(Read(*B));
  return All;
}

void TSettingsControls::ApplyOne(const std::string& Control, double V) {
  // Here only the control's name is known, not its coding, so the kind is found by trying the
  // classes in turn. The beacon choice goes first because its name stands for a group and not for
  // one control.
  if (Control == controller::BeaconConditionControl) {
    // The value is checked before it becomes an index, and against the number of buttons this
    // window really bound; otherwise the group stays as it is.
    if (!controller::IsBeaconChoice(V) || size_t(V) >= FBeacon.size()) return;
    if (auto* R = dynamic_cast<skin::TkRadioButton*>(FForm->FindComponent(FBeacon[size_t(V)]))) R->SetChecked(true);
    return;
  }
  if (auto* C = Check(Control)) {
    C->SetChecked(V != 0);
    return;
  }
  if (auto* K = Combo(Control)) {
    // The byte becomes the selector's item index; one that names no item selects nothing.
    int Index = int(V);
    K->SetItemIndex(Index >= 0 && Index < K->Items()->Count() ? Index : -1);
    // Called by hand so that whatever hangs on the selection follows a value put in by the program
    // as well.
    if (K->OnChange) K->OnChange(K);
    return;
  }
  if (auto* E = Value(Control)) E->SetValue(V);
}

void TSettingsControls::Apply(const controller::TSettingsBlock& Block, const controller::TSettingsValues& Values,
                              const std::vector<std::string>& OutOfRange) {
  // Lives to the end of the method because the SetValue calls below can fire OnChange, which
  // BindRangeRules makes set Modified.
  const TProgramValues Keep(Modified);
  for (const controller::TSettingsField& F : Block.Fields) {
    auto It = Values.find(F.Control);
    // A field without a value in Values leaves its control as it stands.
    if (It == Values.end()) continue;
    if (F.Coding == TFieldCoding::F) {
      // Only exactly 1 ticks the box here, while ApplyOne ticks it for any value other than 0.
      Check(F.Control)->SetChecked(It->second == 1);
    } else if (KitIsValueCoding(F.Coding)) {
      skin::TkDecimalSpinEdit* E = Value(F.Control);
      E->SetValue(It->second);
      bool Bad = std::find(OutOfRange.begin(), OutOfRange.end(), F.Control) != OutOfRange.end();
      // TColor keeps blue in the high byte and red in the low one, so 0xB3B3FF is a light red. The
      // colour is more than a mark: Invalid reads it back and refuses the field while it stays.
      E->SetColor(Bad ? TColor(0xB3B3FF) : TColor(0xFFFFFF));
    } else if (F.Coding == TFieldCoding::M) {
      ApplyOne(controller::BeaconConditionControl, It->second);
    } else if (F.Coding == TFieldCoding::K) {
      ApplyOne(F.Control, It->second);
    }
  }
}

controller::TSettingsDisplay TSettingsControls::Display() const {
  controller::TSettingsDisplay D;
  for (const controller::TSettingsBlock* B : FBlocks)
    for (const controller::TSettingsField& F : B->Fields) {
      // Values are taken as the text on screen, not as numbers, and radio buttons as one check
      // each. Key selectors are left out of this snapshot.
      if (F.Coding == TFieldCoding::F) D.Checks[F.Control] = Check(F.Control)->Checked();
      else if (KitIsValueCoding(F.Coding)) D.Texts[F.Control] = Value(F.Control)->Text();
    }
  for (const std::string& N : FBeacon)
    if (auto* R = dynamic_cast<skin::TkRadioButton*>(FForm->FindComponent(N))) D.Checks[N] = R->Checked();
  return D;
}

void TSettingsControls::ColourByRange() {
  // A field in its range turns white even if an order rule had painted it FieldOrderRed, so order
  // checks have to run after this call.
  for (skin::TkDecimalSpinEdit* E : FValues)
    E->SetColor(Balloons().IsFieldInRange(E) ? FieldWhite : FieldLightRed);
}

controller::TMinMax TSettingsControls::RangeOf(const skin::TkDecimalSpinEdit* E) const {
  auto It = FRanges.find(E);
  // A null pointer or a control that Bind did not enter finds nothing and gets a default TMinMax.
  return It == FRanges.end() ? controller::TMinMax{} : It->second;
}

bool TSettingsControls::OutOfRange(skin::TkDecimalSpinEdit* E) const {
  const controller::TMinMax R = RangeOf(E);
  // A range that could not be parsed sets no limit: without R.Valid the value counts as in range.
  return R.Valid && controller::CheckRange(double(E->Value()), R) != controller::TRangeState::InRange;
}

bool TSettingsControls::Invalid(skin::TkDecimalSpinEdit* E) const {
  // The colour counts as well as the number. A value inside its range is still refused while a
  // rule between fields keeps it red, and painting the field white lifts that refusal.
  return OutOfRange(E) || E->Color() == FieldLightRed || E->Color() == FieldOrderRed;
}

skin::TkDecimalSpinEdit* TSettingsControls::FirstInvalid() const {
  const std::vector<skin::TkDecimalSpinEdit*> Bad = AllInvalid();
  return Bad.empty() ? nullptr : Bad[0];
}

namespace {
// Where a control stands in its window (client coordinates of the form, whatever scrolls).
TPoint KitPlaceInForm(TControl* C) {
  TPoint P(C->Left(), C->Top());
  // Each parent's offset is added up to the form but without the form's own, which would turn the
  // result into a screen position.
  for (TWinControl* Parent = C->Parent(); Parent && !dynamic_cast<TCustomForm*>(Parent); Parent = Parent->Parent()) {
    P.X += Parent->Left();
    P.Y += Parent->Top();
  }
  return P;
}

// The controls in the order the window is read: row by row from the top, each row from the
// left. Controls whose middles lie within half a control's height of a row's first stand in it.
template <class T>
void KitSortAsRead(std::vector<T*>& Controls) {
  struct TPlaced {
    T* Control;
    TPoint At;
    int Middle;
  };
  std::vector<TPlaced> Placed;
  for (T* E : Controls) {
    const TPoint At = KitPlaceInForm(E);
    Placed.push_back({E, At, int(At.Y) + E->Height() / 2});
  }
  // Sorting by middle first puts the members of a row next to each other, which the scan below
  // needs, as it only looks forward.
  std::stable_sort(Placed.begin(), Placed.end(),
                   [](const TPlaced& A, const TPlaced& B) { return A.Middle < B.Middle; });
  for (size_t Row = 0; Row < Placed.size();) {
    // Each control is compared with the row's first, not with its neighbour, so a slowly falling
    // line of controls does not chain into one row. With heights of 20 and middles at 110, 114 and
    // 140, the second is 4 away and joins the row (the limit is 10), while the third is 30 away
    // and starts the next.
    size_t End = Row + 1;
    while (End < Placed.size() && Placed[End].Middle - Placed[Row].Middle <= Placed[Row].Control->Height() / 2) ++End;
    std::stable_sort(Placed.begin() + long(Row), Placed.begin() + long(End),
                     [](const TPlaced& A, const TPlaced& B) { return A.At.X < B.At.X; });
    Row = End;
  }
  for (size_t I = 0; I < Placed.size(); ++I) Controls[I] = Placed[I].Control;
}
}  // namespace

std::vector<skin::TkDecimalSpinEdit*> TSettingsControls::AllInvalid() const {
  std::vector<skin::TkDecimalSpinEdit*> Found;
  for (skin::TkDecimalSpinEdit* E : FValues) {
    // Fields whose names are listed in Unchecked are passed over, whatever their value or colour.
    if (std::find(Unchecked.begin(), Unchecked.end(), E->Name()) != Unchecked.end()) continue;
    if (Invalid(E)) Found.push_back(E);
  }
  KitSortAsRead(Found);
  return Found;
}

std::vector<skin::TkComboBox*> TSettingsControls::SelectorsWithoutKey() const {
  std::vector<skin::TkComboBox*> Found;
  // Compares the item index with the field's bounds. An empty selection has the index -1 and is
  // caught wherever Min is 0 or more.
  for (const controller::TSettingsBlock* B : FBlocks)
    for (const controller::TSettingsField& F : B->Fields)
      if (F.Coding == TFieldCoding::K)
        if (skin::TkComboBox* K = Combo(F.Control); K && (K->ItemIndex() < F.Min || K->ItemIndex() > F.Max))
          Found.push_back(K);
  return Found;
}

bool TSettingsControls::AllValid(TWindowPrompts& Prompts, const std::string& Refusal) {
  const std::vector<skin::TkDecimalSpinEdit*> Values = AllInvalid();
  // A selector showing no key (a controller's byte that names none) cannot travel either.
  std::vector<TWinControl*> Bad(Values.begin(), Values.end());
  for (skin::TkComboBox* K : SelectorsWithoutKey()) Bad.push_back(K);
  if (Bad.empty()) return true;
  // AllInvalid has already sorted the values, but the selectors were added at the end, so the
  // joint list is sorted again to match the order on screen.
  KitSortAsRead(Bad);
  auto Why = [this](TWinControl* C, bool Alone) -> std::string {
    auto* E = dynamic_cast<skin::TkDecimalSpinEdit*>(C);
    if (!E) return Alone ? "\rКлюч не выбран" : ": ключ не выбран";
    // A field in its range that is refused for its colour is listed by title alone, since a range
    // would not explain the refusal.
    if (!OutOfRange(E)) return "";
    const controller::TMinMax R = RangeOf(E);
    if (Alone) return "\r" + controller::RangeText(R);
    return ": от " + controller::ShownBound(R.MinText) + " до " + controller::ShownBound(R.MaxText);
  };
  // Every refused field in one box, so that a read with many values out of range is mended in
  // one round, not one field per attempt. Among several, each switched-off one is marked, so that
  // the user knows which ones the greyed mending means.
  std::string Text = Refusal;
  bool Greyed = false;
  for (skin::TkDecimalSpinEdit* E : Values) Greyed = Greyed || !E->Enabled();
  if (Bad.size() == 1) {
    Text += "\rНедопустимое значение: " + Title(Bad[0]) + Why(Bad[0], true);
    if (Greyed) Text += std::string("\r") + DisabledFieldMendText;
  } else {
    Text += "\rНедопустимые значения:";
    for (TWinControl* C : Bad) Text += "\r" + Title(C) + Why(C, false) + (C->Enabled() ? "" : " (выключено)");
    if (Greyed) Text += std::string("\r") + DisabledFieldsMendText;
  }
  Prompts.Ask(Text, "Внимание!", MB_OK | MB_ICONWARNING);
  // Has to come before the focus step below: a disabled field cannot take the focus.
  for (skin::TkDecimalSpinEdit* E : Values)
    if (!E->Enabled()) OpenForMending(E);
  // The keyboard goes to the first refused field with its text selected, so that what the user
  // types next replaces the refused value; no window's own focus rule may follow this.
  if (Bad[0]->CanFocus()) {
    Bad[0]->SetFocus();
    if (auto* E = dynamic_cast<skin::TkDecimalSpinEdit*>(Bad[0])) E->SelectAll();
  }
  return false;
}

void TSettingsControls::OpenForMending(skin::TkDecimalSpinEdit* E) {
  E->SetEnabled(true);
  // FMending holds the fields open for mending now, FMendable those whose OnExit has already been
  // wrapped. The second list keeps a field that is opened twice from being wrapped twice.
  if (std::find(FMending.begin(), FMending.end(), E) == FMending.end()) FMending.push_back(E);
  if (std::find(FMendable.begin(), FMendable.end(), E) != FMendable.end()) return;
  FMendable.push_back(E);
  E->OnExit = [this, E, Then = E->OnExit](TObject* Sender) {
    // The earlier handler runs first, because it may change the value or the colour that Invalid
    // looks at next.
    if (Then) Then(Sender);
    auto It = std::find(FMending.begin(), FMending.end(), E);
    // While the value is still refused the field stays open, and the next exit checks it again.
    if (It == FMending.end() || Invalid(E)) return;
    FMending.erase(It);
    auto* Title = dynamic_cast<TControl*>(FForm->FindComponent("lbl" + E->Name()));
    // The label tells whether the row is still meant to be off. EnableRow switches label and field
    // together, while OpenForMending enables only the field, so a grey label means the field goes
    // grey again. If the row was switched on meanwhile, the field stays enabled.
    if (Title && !Title->Enabled()) E->SetEnabled(false);
  };
}

std::string TSettingsControls::Title(TControl* Field) const {
  std::string Title;
  const bool Switch = dynamic_cast<skin::TkCheckBox*>(Field) || dynamic_cast<skin::TkRadioButton*>(Field);
  // A check box or radio button carries its own caption; other controls are named by the label
  // called "lbl" plus their name, less the trailing spaces, colons and asterisks.
  if (Switch && !Field->Caption().empty()) {
    Title = Field->Caption();
  } else {
    if (auto* L = dynamic_cast<TControl*>(Field->Owner() ? Field->Owner()->FindComponent("lbl" + Field->Name()) : nullptr))
      Title = L->Caption();
    while (!Title.empty() && (Title.back() == ' ' || Title.back() == ':' || Title.back() == '*')) Title.pop_back();
  }
  std::string Group;
  // The nearest parent with a caption names the group; the search stops before the form, so the
  // window's title does not get in.
  for (TWinControl* P = Field->Parent(); P && !dynamic_cast<TCustomForm*>(P); P = P->Parent())
    if (!P->Caption().empty()) {
      Group = P->Caption();
      break;
    }
  // Apart holds an extra word for fields whose titles would read alike. With the title "Высота",
  // the group "Парашют" and the word "основной" the result is «Высота» (Парашют, основной).
  // Without a title the word takes its place.
  if (auto It = Apart.find(Field->Name()); It != Apart.end()) {
    if (Title.empty()) Title = It->second;
    else Group += (Group.empty() ? "" : ", ") + It->second;
  }
  // With no title the group stands in for it, and with no group either the component's name is
  // shown, so the text does not come out empty.
  if (Title.empty()) return Group.empty() ? Field->Name() : "«" + Group + "»";
  return "«" + Title + "»" + (Group.empty() ? "" : " (" + Group + ")");
}

void TSettingsControls::ApplyFileValues(std::span<const controller::TCfgKey> Keys,
                                        const controller::TSettingsValues& Values) {
  const TProgramValues Keep(Modified);
  bool BeaconDone = false;
  for (const controller::TCfgKey& K : Keys) {
    // Keys without Read are passed over and leave their controls alone.
    if (!K.Read) continue;
    if (K.BeaconChoice >= 0) {
      // Several keys can describe the one beacon choice; the first of them applies it and the
      // others are skipped.
      if (BeaconDone) continue;
      BeaconDone = true;
    }
    auto It = Values.find(K.Control);
    if (It != Values.end()) ApplyOne(K.Control, It->second);
  }
}

namespace {
// A decimal comma, as the window shows numbers.
std::string KitShownNumber(double V) {
  std::string S = FloatToStr(V);
  for (char& Ch : S)
    if (Ch == '.') Ch = ',';
  return S;
}

// A file's text as a message quotes it: its start, not a page of it.
std::string ShownFileText(const std::string& Text) {
  constexpr size_t Most = 24;  // code points
  size_t End = 0, Count = 0;
  // Counts characters, not bytes: after each lead byte the continuation bytes (10xxxxxx) are
  // stepped over, so the cut does not split a UTF-8 character. 24 Cyrillic letters, for example,
  // take 48 bytes.
  while (End < Text.size() && Count < Most) {
    ++End;
    while (End < Text.size() && (uint8_t(Text[End]) & 0xC0) == 0x80) ++End;
    ++Count;
  }
  return End < Text.size() ? Text.substr(0, End) + "…" : Text;
}
}  // namespace

void TSettingsControls::TellFileRefusals(TWindowPrompts& Prompts, const std::vector<controller::TCfgRefusal>& Refused) {
  // Has to run after the file's values are in the controls, since the "оставлено" parts below are
  // read from the controls themselves.
  if (Refused.empty()) return;
  std::string Text = FileValuesRefusedText;
  bool AnyShown = false;
  for (const controller::TCfgRefusal& R : Refused) {
    const std::string Control = R.Key->Control;
    TControl* C = nullptr;
    if (R.Key->BeaconChoice >= 0 && size_t(R.Key->BeaconChoice) < FBeacon.size())
      C = dynamic_cast<TControl*>(FForm->FindComponent(FBeacon[size_t(R.Key->BeaconChoice)]));
    else C = dynamic_cast<TControl*>(FForm->FindComponent(Control));
    // The number as the field reads it (the file stores some values times 10 or 1000); a text
    // that is no whole number as the file holds it.
    const double Read = R.Key->Factor == 0 ? R.Stored : R.Stored / R.Key->Factor;
    const bool NotWhole = !R.Text.empty();
    // With a Factor of 10 a stored 55 is shown as 5,5; with a Factor of 0 the stored number is
    // shown undivided.
    Text += "\r" + (C ? Title(C) : Control) + ": в файле " +
            (NotWhole ? "«" + ShownFileText(R.Text) + "»" : KitShownNumber(Read));
    // A value that was not kept back stands in its field, so the message gives the bounds to mend
    // it by. For a kept one it says why the file's value was turned down and what the control
    // holds instead.
    if (!R.Kept) {
      AnyShown = true;
      // The bounds as the field's hint writes them.
      const controller::TMinMax Range = C ? RangeOf(dynamic_cast<skin::TkDecimalSpinEdit*>(C)) : controller::TMinMax{};
      if (Range.Valid)
        Text += ", допустимый диапазон от " + controller::ShownBound(Range.MinText) + " до " +
                controller::ShownBound(Range.MaxText);
      continue;
    }
    const bool Switch = R.Key->Factor == 0 || R.Key->BeaconChoice >= 0;
    const std::string Why = Switch ? ", допустимо 0 или 1" : NotWhole ? ", не целое число" : ", такого пункта нет";
    if (auto* K = dynamic_cast<skin::TkComboBox*>(C)) {
      Text += Why + "; оставлено «" + K->Text() + "»";
    } else if (auto* Box = dynamic_cast<skin::TkCheckBox*>(C)) {
      Text += Why + "; оставлено «" + (Box->Checked() ? "включено" : "выключено") + "»";
    } else if (auto* E = dynamic_cast<skin::TkDecimalSpinEdit*>(C)) {
      Text += Why + "; оставлено " + KitShownNumber(double(E->Value()));
    } else {
      Text += Why + "; оставлено как было";  // a beacon choice's switch, a value no control shows
    }
  }
  if (AnyShown)
    Text += "\rВыделенные поля не записываются в контроллер, пока их значения не исправлены.";
  Prompts.Ask(Text, "Внимание!", MB_OK | MB_ICONWARNING);
}

void EnableControl(TComponent* Form, const std::string& Name, bool On) {
  // A name the form does not have is passed over, which lets EnableRow serve rows without a label
  // or a unit.
  if (auto* C = dynamic_cast<TControl*>(Form->FindComponent(Name))) C->SetEnabled(On);
}

void EnableRow(TComponent* Form, const std::string& Control, bool On) {
  for (const std::string& N : {"lbl" + Control, Control, "unit" + Control}) EnableControl(Form, N, On);
}

namespace {
skin::TkCommonData* KitSkinData(TControl* C) {
  if (auto* E = dynamic_cast<skin::TkEdit*>(C)) return E->SkinData();
  if (auto* B = dynamic_cast<skin::TkCheckBox*>(C)) return B->SkinData();
  if (auto* K = dynamic_cast<skin::TkComboBox*>(C)) return K->SkinData();
  // Null for other classes, such as plain labels; MarkText then changes only the font.
  return nullptr;
}
}  // namespace

void MarkText(TControl* C, bool Wrong, bool Bold) {
  C->Font()->SetColor(Wrong ? clRed : clBlack);
  // The style is set as a whole, so a call with Wrong false also takes the bold off again.
  C->Font()->SetStyle(Wrong && Bold ? TFontStyles{TFontStyle::fsBold} : TFontStyles{});
  // The custom font is switched on only while the text is wrong; after that the skin's own font
  // setting applies again.
  if (skin::TkCommonData* D = KitSkinData(C)) D->SetCustomFont(Wrong);
}

namespace {
void KitSetReadOnly(TComponent* C, bool On) {
  // A null C, from a name the form lacks, fails every cast and is ignored.
  if (auto* E = dynamic_cast<skin::TkDecimalSpinEdit*>(C)) E->SetReadOnly(On);
  else if (auto* B = dynamic_cast<skin::TkCheckBox*>(C)) B->SetReadOnly(On);
  else if (auto* R = dynamic_cast<skin::TkRadioButton*>(C)) R->SetReadOnly(On);
}
}  // namespace

void ApplyDefaultBox(TSettingsControls& Fields, TComponent* Form, const TDefaultBox& D, bool Ticked) {
  auto Lock = [&](bool L) {
    for (auto& [N, V] : D.Values) KitSetReadOnly(Form->FindComponent(N), L);
    for (auto& [N, V] : D.Switches) KitSetReadOnly(Form->FindComponent(N), L);
    for (const char* N : D.Locked) KitSetReadOnly(Form->FindComponent(N), L);
  };
  // Unlocked first, so that the values and switches can be put in.
  Lock(false);
  if (Ticked) {
    // The names in Switches have to be check boxes of the form and those in Values its value
    // fields, as the results of the lookups are used without a check. Clearing the default box
    // skips this part, so the default values stay and can then be edited.
    for (auto& [N, V] : D.Switches) Fields.Check(N)->SetChecked(V);
    for (auto& [N, V] : D.Values) {
      skin::TkDecimalSpinEdit* E = Fields.Value(N);
      E->SetValue(V);
      // A named copy: clang before 16 cannot capture a structured binding.
      const std::string Name = N;
      // Fields listed in NotWhite keep their colour, and with it a refusal that another rule may
      // have placed on them.
      bool White = std::none_of(D.NotWhite.begin(), D.NotWhite.end(), [&](const char* W) { return Name == W; });
      if (White) E->SetColor(TColor(0xFFFFFF));
    }
  }
  Lock(Ticked);
}

namespace {
// One box at a time holds the focus rule; KitEarlierHook is the application's message handler from
// before it was installed.
TWinControl* KitFocusBox = nullptr;
TMessageEvent KitEarlierHook;

bool KitKeepsFocus(TControl* C) {
  return dynamic_cast<skin::TkBaseSpinEdit*>(C) || dynamic_cast<skin::TkCheckBox*>(C) ||
         dynamic_cast<TButton*>(C) || dynamic_cast<skin::TkSpeedButton*>(C);
}
}  // namespace

void InstallFocusScrollOnClick(TWinControl* Box) {
  // The old installation is undone first. Otherwise the handler saved below would be this
  // function's own lambda, which would then call itself without end.
  if (KitFocusBox) RemoveFocusScrollOnClick(KitFocusBox);
  KitFocusBox = Box;
  KitEarlierHook = Application->OnMessage;
  Application->OnMessage = [](MSG& M, bool& Handled) {
    // only a press in the settings window itself: one in another window (the main window's menu,
    // a window opened from it) keeps the keyboard where the user put it
    if (M.message == WM_LBUTTONDOWN && KitFocusBox && KitFocusBox->HandleAllocated() && M.hwnd &&
        GetAncestor(M.hwnd, GA_ROOT) == GetAncestor(KitFocusBox->Handle(), GA_ROOT)) {
      TControl* Under = FindDragTarget(TPoint(M.pt.x, M.pt.y), true);
      // A click on an empty place, a panel or a label moves the focus to the box, while fields,
      // check boxes and buttons keep it. With nothing under the mouse Under is null and counts as
      // an empty place.
      if (!KitKeepsFocus(Under) && KitFocusBox->CanFocus()) KitFocusBox->SetFocus();
    }
    // The earlier handler sees each message, including the clicks handled above, since Handled is
    // not set here.
    if (KitEarlierHook) KitEarlierHook(M, Handled);
  };
}

void RemoveFocusScrollOnClick(TWinControl* Box) {
  // A box that has already been replaced by another does not take down the newer one's rule.
  if (KitFocusBox != Box) return;
  KitFocusBox = nullptr;
  // Puts back the handler saved at installation, so code that assigns OnMessage in between has to
  // undo its own change first.
  Application->OnMessage = KitEarlierHook;
  KitEarlierHook = nullptr;
}

void ShowPanelsInTurn(const std::vector<TControl*>& Panels, bool Visible, bool Animated) {
  // The 50 ms between two panels pass in steps with the pending messages run after each: a
  // whole panel sequence takes a few hundred milliseconds, and the window keeps answering.
  constexpr int KitPanelPauseMs = 50, KitPanelPauseSteps = 5;
  for (size_t I = 0; I < Panels.size(); ++I) {
    Panels[I]->SetVisible(Visible);
    // There is no pause after the last panel: four panels make three pauses, about 150 ms. Update
    // paints the panel before the wait, so that it is seen at once. ProcessMessages can run other
    // handlers in the middle of the sequence, so callers must allow for their window's state
    // changing meanwhile.
    if (Animated && I + 1 < Panels.size()) {
      Panels[I]->Update();
      for (int Step = 0; Step < KitPanelPauseSteps; ++Step) {
        skin::AnimationSleep(KitPanelPauseMs / KitPanelPauseSteps);
        Application->ProcessMessages();
      }
    }
  }
}

void ShowBlocksInTurn(TScrollingWinControl* Box, const std::vector<TControl*>& Panels, bool Visible, bool Animated) {
  // The background and the scroll bar change before the first panel appears and after the last one
  // has gone, so the panels do not stand on the colour of the empty box.
  if (Visible) {
    Box->SetColor(clBtnFace);
    Box->VertScrollBar()->SetVisible(true);
  }
  ShowPanelsInTurn(Panels, Visible, Animated);
  if (!Visible) {
    Box->SetColor(clBtnShadow);
    Box->VertScrollBar()->SetVisible(false);
  }
}

std::string FileNameOnly(const std::string& Path) {
  size_t P = Path.find_last_of("/\\");
  // Both kinds of slash end a folder, and a name without one comes back whole.
  return P == std::string::npos ? Path : Path.substr(P + 1);
}

// In FormatDateTime "nn" stands for minutes; "mm" is primarily the month.
std::string TimedLine(const std::string& Text) { return FormatDateTime("hh:nn:ss", Now()) + ": " + Text; }

bool TWindowPrompts::MayCloseChangedSettings(bool& Modified, const std::function<bool()>& Save) {
  if (!Modified) return true;
  int Answer = Ask("Настройки были изменены.\rСохранить настройки в файл?", "Внимание!",
                   MB_YESNOCANCEL | MB_ICONINFORMATION);
  if (Answer == IDCANCEL) return false;
  // The result of Save decides: a cancelled file dialog or a failed write returns false and keeps
  // the window open with its edits.
  if (Answer == IDYES) return Save();
  // Having answered No, the user is not asked about the same edits again.
  Modified = false;
  return true;
}

bool MayLeaveProgram() {
  // with the desktop gone nobody can see a question, let alone answer it
  if (!Screen || DesktopGone()) return true;
  // The windows are gathered before the first question, so the walk over the screen's forms is
  // finished when message boxes begin to run.
  std::vector<TForm*> Holding;
  for (int I = 0; I < Screen->FormCount(); ++I) {
    auto* Form = dynamic_cast<TForm*>(Screen->Forms(I));
    auto* Unsaved = dynamic_cast<TUnsavedSettings*>(Form);
    if (Unsaved && Unsaved->HoldsUnsavedSettings()) Holding.push_back(Form);
  }
  for (TForm* Form : Holding) {
    auto* Unsaved = dynamic_cast<TUnsavedSettings*>(Form);
    // Asked a second time because an earlier question may have led to this window's settings being
    // saved or dropped.
    if (!Unsaved->HoldsUnsavedSettings()) continue;
    // the user sees which settings the question is about
    controller::BringForwardToAsk(*Form);
    // The first refusal stops the leaving; windows already answered for keep the result of their
    // answers.
    if (!Unsaved->MayDropUnsavedSettings()) return false;
  }
  return true;
}

bool TWindowPrompts::ChooseFileToSave(std::string& Name) {
  skin::TkSaveDialog Dialog(nullptr);
  Dialog.Filter = "Settings|*.cfg";
  Dialog.DefaultExt = "cfg";
  Dialog.FileName = "Settings";
  Dialog.InitialDir = RememberedFolder(kSettingsFileFolder, GetCurrentDir());
  if (!RunDialog(Dialog)) return false;
  // The folder is remembered before the question about overwriting, so it holds for the next
  // dialog even if the user says No. Name is written only once everything is agreed.
  RememberFolderOfFile(kSettingsFileFolder, Dialog.FileName);
  if (FileExists(Dialog.FileName) &&
      Ask("Файл с таким именем уже существует\rПерезаписать файл?", Application->Title(),
                  MB_YESNO | MB_ICONWARNING) != IDYES)
    return false;
  Name = Dialog.FileName;
  return true;
}

bool TWindowPrompts::ConfirmNewFile(bool SettingsShown) {
  // The question comes only when settings are shown that the defaults would replace; otherwise the
  // notice window is shown, if there is one, and the work goes on.
  if (SettingsShown)
    return Ask("Внимание! Будет создан файл\rс настройками по умолчанию.", "Внимание!",
               MB_OKCANCEL | MB_ICONINFORMATION) == IDOK;
  if (auto* Notice = FindWindowOfClass<TForm17>()) ShowNotice(Notice);
  return true;
}

bool TWindowPrompts::MayDropUnsavedFile(bool Modified) {
  return !Modified || Ask("Текущий файл с настройками не сохранен.\rВы уверены что хотите сознать новый файл?",
                          Application->Title(), MB_YESNO | MB_ICONWARNING) == IDYES;
}

bool TWindowPrompts::ChooseFileToOpen(std::string& Name) {
  skin::TkOpenDialog Dialog(nullptr);
  Dialog.Filter = "Settings|*.cfg";
  Dialog.DefaultExt = "cfg";
  Dialog.InitialDir = RememberedFolder(kSettingsFileFolder, GetCurrentDir());
  if (!RunDialog(Dialog)) return false;
  RememberFolderOfFile(kSettingsFileFolder, Dialog.FileName);
  Name = Dialog.FileName;
  return true;
}

bool TWindowPrompts::ReadModelFile(const std::string& Name, int32_t RecordType,
                                   std::span<const controller::TCfgKey> Keys,
                                   std::span<const controller::TSettingsBlock* const> Blocks,
                                   controller::TSettingsValues& Values, std::vector<controller::TCfgRefusal>& Refused) {
  // The type is compared before anything is loaded, so a file of another device leaves Values and
  // Refused as they were.
  if (controller::ReadRecordType(Name) != RecordType) {
    Ask(controller::WrongSettingsFileText, Application->Title(), MB_OK | MB_ICONERROR);
    return false;
  }
  controller::LoadSettingsFile(Name, RecordType, Keys, Values, Blocks, &Refused);
  return true;
}

bool TWindowPrompts::Attempt(const std::function<void()>& Write) {
  try {
    Write();
  } catch (const Exception& E) {
    Ask(E.Message(), Application->Title(), MB_OK | MB_ICONERROR);
    return false;
  }
  return true;
}

bool TSettingsFileCommands::Open(controller::TSettingsValues Keep) {
  std::string Name;
  if (!FPrompts.ChooseFileToOpen(Name)) return false;
  // Chosen is told as soon as a file is picked, before its type is known; Opened follows only when
  // the file was accepted.
  if (Chosen) Chosen(Name);
  std::vector<controller::TCfgRefusal> Refused;
  // Keep is this call's own copy, so a refused file leaves the caller's values, the controls and
  // the current file name unchanged.
  if (!FPrompts.ReadModelFile(Name, FRecordType, FKeys, FFields.Blocks(), Keep, Refused)) return false;
  FFields.ApplyFileValues(FKeys, Keep);
  // Nobody has checked a file's values yet.
  FFields.ColourByRange();
  // Cleared after the values and colours are in, because from here on the window matches the newly
  // opened file.
  FFields.Modified = false;
  FFileName = Name;
  if (Opened) Opened(Name);
  FFields.TellFileRefusals(FPrompts, Refused);
  return true;
}

// A file keeps what the window holds, out of range or not (a controller's settings read as they
// are, a half-mended edit): only the write to a controller is checked. Opened again, such a value
// shows red as it did.
bool TSettingsFileCommands::Save() {
  std::string Name = FFileName;
  // Works on a copy of the name: FFileName changes only in WriteFile, after the write has
  // succeeded.
  if (Name.empty() && !FPrompts.ChooseFileToSave(Name)) return false;
  return WriteFile(Name);
}

bool TSettingsFileCommands::SaveAs() {
  std::string Name;
  return FPrompts.ChooseFileToSave(Name) && WriteFile(Name);
}

bool TSettingsFileCommands::WriteFile(const std::string& Name) {
  // After a failed write the file name and Modified keep their state, so the question about
  // unsaved settings still comes.
  if (!FPrompts.Attempt([&] { Write(Name); })) return false;
  FFileName = Name;
  if (Written) Written(Name);
  FFields.Modified = false;
  return true;
}

TSettingsWorker::TSettingsWorker(TForm* Form, controller::TLink& Link, TSettingsControls& Fields, TTransferModes Modes)
    : FForm(Form), FLink(Link), FFields(Fields), FModes(std::move(Modes)) {
  // The thread object deletes itself when it ends, so a pointer to it must not be used once it may
  // have finished. It holds references to the link and the fields, and the window that has them
  // must wait for it with WaitForWorker before going.
  FreeOnTerminate = true;
}

controller::TSettingsCallbacks TSettingsWorker::TransferCallbacks(std::function<void(const std::string&)> AddMessage) {
  controller::TSettingsCallbacks S;
  S.Message = [this, AddMessage](const std::string& Line) {
    // Synchronize returns only after the UI thread has run the call, which is why Line can be
    // captured by reference.
    Synchronize([&] { AddMessage(Line); });
  };
  if (FModes.ShowStatus)
    S.Status = [this, AddMessage](bool Ok, const std::string& Text) {
      Balloons().SetStatusMessage(Ok, Text);
      // Set before Synchronize, because ApplyTransfer picks its action by this mode. The
      // remembered status above has to be in place by then too.
      TransferMode = tmStatus;
      Synchronize([&] {
        // The balloon goes after two seconds; the message list keeps how the exchange ended.
        AddMessage(Text);
        // Every block went through: the window holds what the controller holds.
        if (Ok) FFields.Modified = false;
        ApplyTransfer();
      });
    };
  S.BlockRead = [this](int Block, const controller::TSettingsValues& V, const std::vector<std::string>& Bad) {
    FValues = V;
    // With FlagOutOfRange off the list stays empty, and Apply then paints the block's values white
    // even when they are out of range.
    FOutOfRange = FModes.FlagOutOfRange ? Bad : std::vector<std::string>{};
    // Blocks count from 1 and the modes from 0, so block 2 takes ReadModes[1]. at() throws for a
    // block that has no mode.
    TransferMode = FModes.ReadModes.at(size_t(Block - 1));
    Synchronize([this] { ApplyTransfer(); });
  };
  // A block written takes its values from the worker's own copy of what the click checked: the UI
  // thread has nothing to add.
  S.BlockValues = [this](int Block) {
    TransferMode = FModes.WriteModes.at(size_t(Block - 1));
    // Starts empty, so that nothing of a block handled earlier travels along; a field missing from
    // Checked is left out.
    FValues.clear();
    for (const controller::TSettingsField& F : FModes.Block(Block).Fields)
      if (auto It = Checked.find(F.Control); It != Checked.end()) FValues.insert(*It);
    TransferMode = tmNone;
    return FValues;
  };
  return S;
}

void TSettingsWorker::ApplyTransfer() {
  auto BlockOfMode = [this](const std::vector<int32_t>& Modes) {
    auto It = std::find(Modes.begin(), Modes.end(), TransferMode);
    // Gives the block's number from 1, with 0 for "not a mode of this list", which the if below
    // takes as false. With the read modes 1 and 2, mode 2 gives block 2.
    return It == Modes.end() ? 0 : int(It - Modes.begin()) + 1;
  };
  if (TransferMode == tmStatus) Balloons().ShowRememberedStatus(FForm);
  else if (int Read = BlockOfMode(FModes.ReadModes)) FFields.Apply(FModes.Block(Read), FValues, FOutOfRange);
  // Reset after use, so a further call without a new mode does nothing.
  TransferMode = tmNone;
}

void TSettingsWorker::RunJob(const std::function<void()>& Job) {
  try {
    Job();
  } catch (...) {
    // A job that fails in an unforeseen way ends like one that got no reply.
  }
}

bool TSettingsWorker::RunReadOrWrite(int32_t Operation, TExchangeJob Read, TExchangeJob Write,
                                     std::function<void(const std::string&)> AddMessage) {
  controller::TSettingsCallbacks S = TransferCallbacks(std::move(AddMessage));
  // Stays false when the job throws or when Operation is neither 1 nor 2, so the caller sees both
  // as an exchange that did not go through.
  bool Through = false;
  RunJob([&] {
    if (Operation == 1) Through = Read(FLink, S);
    else if (Operation == 2) Through = Write(FLink, S);
  });
  return Through;
}

bool ClaimWorker(std::atomic<bool>& Busy) {
  bool Expected = false;
  // Test and set are one atomic step: of two callers at once only one gets true, and the other
  // must not start a worker. The one that got true owes a ReleaseWorker.
  return Busy.compare_exchange_strong(Expected, true);
}

void ReleaseWorker(std::atomic<bool>& Busy) {
  // The flag falls before the signal, so that a main thread woken in WaitForWorker already finds
  // it cleared.
  Busy = false;
  SignalMainThread();
}

void WaitForWorker(const std::atomic<bool>& Busy) {
  // The main thread has to keep serving Synchronize calls while it waits. In a plain wait the
  // worker would stand in Synchronize and the main thread on Busy, each waiting for the other.
  CheckSynchronizeUntil([&Busy] { return !Busy; });
}

void ResizeSettingsWindow(TForm* Form, TControl* Box, TControl* Memo, const TSettingsWindowSize& Size) {
  // A size of 0 means no rule for that side. The form is brought into its limits first, because
  // the heights below derive from the result: a form of 500 with a MinHeight of 600 and a
  // BoxMargin of 100 gets a box of 500.
  if (Size.Width && Form->Width() != Size.Width) Form->SetWidth(Size.Width);
  if (Size.MinHeight && Form->Height() < Size.MinHeight) Form->SetHeight(Size.MinHeight);
  if (Size.MaxHeight && Form->Height() > Size.MaxHeight) Form->SetHeight(Size.MaxHeight);
  Box->SetHeight(Form->Height() - Size.BoxMargin);
  if (Memo) Memo->SetHeight(Form->Height() - Size.MemoMargin);
}

void WheelScrollsSettings(TForm* Form, TScrollingWinControl* Box) {
  Form->OnMouseWheel = [Box](TObject*, TShiftState, int WheelDelta, TPoint, bool& Handled) {
    TControlScrollBar* Bar = Box->VertScrollBar();
    // Only the direction of the wheel counts, not the size of its step: turning it towards the
    // user (a negative delta) moves the settings 15 further down.
    Bar->SetPosition(Bar->Position() + (WheelDelta < 0 ? 15 : -15));
    Handled = true;
  };
  // The wheel reaches the focused control first: a value control would step its value, a key
  // selector change its key, the message list scroll. Each of them hands the step to the
  // window's own wheel handler instead, which scrolls the settings.
  for (int I = 0; I < Form->ComponentCount(); ++I) {
    auto* C = dynamic_cast<TControl*>(Form->Components(I));
    // A control with a wheel handler of its own keeps it. Controls created after this call are not
    // reached, so it belongs after the layout is loaded.
    if (!C || C->OnMouseWheel) continue;
    C->OnMouseWheel = [Form](TObject*, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled) {
      // The form's handler is looked up at each turn of the wheel, so one assigned later takes
      // effect for the controls too.
      if (Form->OnMouseWheel) Form->OnMouseWheel(Form, Shift, WheelDelta, MousePos, Handled);
    };
  }
}

}  // namespace ctlwin

