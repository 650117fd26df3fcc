// TRadioGroup: its buttons follow Items; a click or an ItemIndex write checks one of them.
#include "classlib/radiogroup.h"

#include <algorithm>
#include <mutex>

#include "classlib/streaming.h"

TCustomRadioGroup::TCustomRadioGroup(TComponent* AOwner) : TCustomGroupBox(AOwner) {
  RegisterRadioGroup();
  // The buttons are made here from Items; the box is not a container for other controls.
  FControlStyle.Exclude(csAcceptsControls);
  FItems = std::make_unique<TStringList>();
  // While a layout loads, changes to Items build nothing; Loaded makes the buttons once at the
  // end.
  FItems->OnChange = [this](TObject*) {
    if (!ComponentState().Contains(csLoading)) UpdateButtons();
  };
}

TCustomRadioGroup::~TCustomRadioGroup() {
  // Detached first, so that no late change of the list can call UpdateButtons on a group being
  // torn down.
  FItems->OnChange = nullptr;
  // the buttons are owned by the group and freed with it
  for (TRadioButton* b : FButtons) delete b;
  FButtons.clear();
  LeaveParent(this);
}

// Matches the buttons to Items by count, adding and removing at the end, then rewrites the
// captions. The choice is thus kept by position, not by text.
void TCustomRadioGroup::UpdateButtons() {
  // SetChecked below raises the button's OnClick; the flag makes ButtonClicked ignore it, so a
  // rebuild is not reported as a click.
  FUpdating = true;
  while (int(FButtons.size()) > FItems->Count()) {
    delete FButtons.back();
    FButtons.pop_back();
  }
  while (int(FButtons.size()) < FItems->Count()) {
    auto* b = new TRadioButton(nullptr);
    b->SetParent(this);
    b->OnClick = [this, b](TObject*) { ButtonClicked(b); };
    FButtons.push_back(b);
  }
  for (size_t i = 0; i < FButtons.size(); ++i) {
    FButtons[i]->SetCaption(FItems->Strings(int(i)));
    FButtons[i]->SetEnabled(Enabled());
  }
  // The chosen line is gone, so nothing is chosen.
  if (FItemIndex >= int(FButtons.size())) FItemIndex = -1;
  if (FItemIndex >= 0) FButtons[size_t(FItemIndex)]->SetChecked(true);
  FUpdating = false;
  ArrangeButtons();
}

void TCustomRadioGroup::ArrangeButtons() {
  if (FButtons.empty()) return;
  HDC dc = CreateCompatibleDC(nullptr);  // a measure only: no screen picture needed
  HGDIOBJ old = SelectObject(dc, ToObj(Font()->Handle()));
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  DeleteDC(dc);
  int cols = std::max(1, FColumns);
  int n = int(FButtons.size());
  // Rounds up: 5 buttons in 2 columns need (5 + 1) / 2 = 3 rows.
  int rows = (n + cols - 1) / cols;
  int buttonWidth = (Width() - 10) / cols;
  int room = Height() - tm.tmHeight - 5;
  int buttonHeight = std::max(1, room / rows);
  // Half of the pixels left over by the division go above the first row: room 101 with 3 rows
  // leaves 2, so 1.
  int topMargin = tm.tmHeight + 1 + (room % rows) / 2;
  // Fills column by column: with 3 rows, button 3 starts the second column.
  for (int i = 0; i < n; ++i)
    FButtons[size_t(i)]->SetBounds((i / rows) * buttonWidth + 8, (i % rows) * buttonHeight + topMargin,
                                   std::max(0, buttonWidth - 10), buttonHeight);
}

// FItemIndex follows the buttons here, for user clicks and for SetItemIndex alike, before Click
// runs, so handlers read the new index.
void TCustomRadioGroup::ButtonClicked(TRadioButton* B) {
  if (FUpdating || !B->Checked()) return;
  auto it = std::find(FButtons.begin(), FButtons.end(), B);
  if (it == FButtons.end()) return;
  FItemIndex = int(it - FButtons.begin());
  Changed();
  Click();
}

void TCustomRadioGroup::SetItemIndex(int V) {
  // The buttons may not exist yet, so the raw value is parked and Loaded checks its range.
  if (ComponentState().Contains(csLoading)) {
    FItemIndex = V;
    return;
  }
  if (V < -1 || V >= int(FButtons.size())) V = -1;
  if (V == FItemIndex) return;
  if (V < 0) {
    // Unchecking a radio button raises no click, so clearing the choice is silent.
    if (FItemIndex >= 0) FButtons[size_t(FItemIndex)]->SetChecked(false);
    FItemIndex = -1;
    return;
  }
  FButtons[size_t(V)]->SetChecked(true);  // clears the others and reports through ButtonClicked
}

void TCustomRadioGroup::SetColumns(int V) {
  V = std::clamp(V, 1, 16);
  if (V == FColumns) return;
  FColumns = V;
  ArrangeButtons();
  Invalidate();
}

void TCustomRadioGroup::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TCustomGroupBox::SetBounds(ALeft, ATop, AWidth, AHeight);
  ArrangeButtons();
}

void TCustomRadioGroup::Loaded() {
  TCustomGroupBox::Loaded();
  int index = FItemIndex;
  // Hidden from UpdateButtons, so that the parked index is applied below under FUpdating and
  // loading raises no click of the group.
  FItemIndex = -1;
  UpdateButtons();
  FUpdating = true;
  if (index >= 0 && index < int(FButtons.size())) {
    FButtons[size_t(index)]->SetChecked(true);
    FItemIndex = index;
  }
  FUpdating = false;
}

void RegisterRadioGroup() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterStandardControls();
    RegisterStringsProperty<TCustomRadioGroup>("Items", &TCustomRadioGroup::Items);
    DefineClass<TCustomRadioGroup, TCustomGroupBox>("TCustomRadioGroup")
        .NoFactory()
        .Property("Columns", &TCustomRadioGroup::Columns, &TCustomRadioGroup::SetColumns).Default(1)
        .Property("ItemIndex", &TCustomRadioGroup::ItemIndex, &TCustomRadioGroup::SetItemIndex).Default(-1)
        .Custom("Items", TTypeKind::tkString, [](TCustomRadioGroup* G) { return Variant(G->Items()->Text()); },
                [](TCustomRadioGroup* G, const Variant& V) { G->Items()->SetText(V.AsString()); });
    DefineClass<TRadioGroup, TCustomRadioGroup>("TRadioGroup");
  });
}
