#pragma once
// TRadioGroup: a group box holding one radio button per line of Items, arranged in columns.
#include <memory>
#include <vector>

#include "classlib/stdctrls.h"

class TCustomRadioGroup : public TCustomGroupBox {
 public:
  explicit TCustomRadioGroup(TComponent* AOwner);
  ~TCustomRadioGroup() override;
  TStrings* Items() const { return FItems.get(); }
  void SetItems(TStrings* V) { FItems->Assign(V); }
  // Writing it checks that button, which raises OnClick like a click does.
  int ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int V);
  int Columns() const { return FColumns; }
  void SetColumns(int V);
  int ButtonCount() const { return int(FButtons.size()); }
  TRadioButton* Buttons(int I) const { return FButtons[size_t(I)]; }
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  void Loaded() override;

 protected:
  void UpdateButtons();
  void ArrangeButtons();
  void ButtonClicked(TRadioButton* B);
  std::unique_ptr<TStringList> FItems;
  std::vector<TRadioButton*> FButtons;
  int FItemIndex = -1;
  int FColumns = 1;
  bool FUpdating = false;
};

class TRadioGroup : public TCustomRadioGroup {
 public:
  explicit TRadioGroup(TComponent* AOwner) : TCustomRadioGroup(AOwner) {}
};

void RegisterRadioGroup();
