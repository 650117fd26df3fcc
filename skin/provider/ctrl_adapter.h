#pragma once
// Skin for the controls of a skinned form that are not skinned controls themselves: window
// controls whose class names the skin manager's foreign-class lists name get skin data and a
// window adapter, listed speed buttons a painter, frames a frame adapter, forms placed inside the
// form a provider of their own, and plain labels the skin's font colour.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classlib/controls.h"
#include "skin/core/common_data.h"
#include "skin/forms/main_wnd.h"

namespace skin {

class TkSkinProvider;
class TkcCtrlAdapter;

// One adapted window control.
class TkcAdapterItem : public TPersistent {
public:
  explicit TkcAdapterItem(TkcCtrlAdapter* Owner);
  ~TkcAdapterItem() override;
  void ChooseWndAdapter(TWinControl* Control);

  TWinControl* Control = nullptr;
  std::string Section;  // the section asked for ("" when none was)
  std::unique_ptr<TkCommonData> SkinData;
  TkcCtrlAdapter* Adapter = nullptr;
  TkcMainWnd* WndAdapter = nullptr;  // owned
};

// One adapted speed button: its skin data and the handler that paints it (a
// TkcSpeedButtonHandler unless a speed-button factory is set). The handler goes before the skin
// data it paints with.
class TkcGraphItem : public TPersistent {
public:
  TkcGraphItem();
  ~TkcGraphItem() override;
  void Attach();
  // True when the handler gave the control back after its skin was unloaded.
  bool HandlerReleased() const;
  TControl* Control = nullptr;
  TkcCtrlAdapter* Adapter = nullptr;
  std::string Section;
  std::unique_ptr<TkCommonData> SkinData;
  std::unique_ptr<TObject> Handler;
};

// Makes the window adapter of foreign-class list Index for a control's window; nil when that
// kind of adapter does not exist.
using TkcListAdapterFactory =
    std::function<TkcMainWnd*(HWND Wnd, TkCommonData* SkinData, TkSkinManager* M, const std::string& Section)>;
// Puts Factory in place of list ListIndex's and returns the one it replaced.
TkcListAdapterFactory SetListAdapterFactory(int ListIndex, TkcListAdapterFactory Factory);
// Makes the painter of a listed speed button in place of the speed-button handler (nil: the
// button is not adapted).
using TkcSpeedButtonHandlerFactory =
    std::function<std::unique_ptr<TObject>(TControl* Button, const std::string& Section, TkSkinManager* M)>;
void SetSpeedButtonHandlerFactory(TkcSpeedButtonHandlerFactory Factory);

// The first foreign-class list (0..20) that names ClassName, or -1.
int ForeignListIndexOf(const TkSkinManager& M, const std::string& ClassName);

class TkcCtrlAdapter : public TPersistent {
public:
  explicit TkcCtrlAdapter(TkSkinProvider* Provider);
  ~TkcCtrlAdapter() override;

  virtual bool IsControlSkinnable(TControl* Control);
  TkcAdapterItem* ItemAt(int Index) const;
  int ItemCount() const { return int(AdapterItems.size()); }
  void AttachSpeedButton(TControl* Control);
  void AttachControl(TWinControl* Control) { AttachControlAs(Control, AddSection); }
  void AttachControlAs(TWinControl* Control, const std::string& Section);
  void DeleteItemAt(int Index);
  void SendToControls(UINT Msg, WPARAM WParam, LPARAM LParam);
  void ScanControls(TWinControl* Parent);
  void DropDeadItems();
  void ClearAll();

  std::string AddSection;
  std::vector<std::unique_ptr<TkcAdapterItem>> AdapterItems;
  std::vector<std::unique_ptr<TkcGraphItem>> GraphicItems;
  TkSkinProvider* OwnerProvider = nullptr;

private:
  TkSkinManager* Manager() const;
  bool OfferToEvent(TComponent* Item, bool& CanBeAdded, std::string& Section);
  void RecolourLabel(TControl* Label);
};

}  // namespace skin
