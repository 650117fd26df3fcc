#pragma once
// The system menu of a skinned dialog: the frame takes WS_SYSMENU off the dialog so that the
// system draws no caption buttons of its own, and this menu stands in for the one it loses.
#include "classlib/menus.h"

namespace skin {

class TkcDialogWnd;

// The common base of the library's system menus: the queries a menu's user asks.
class TkCustomSysMenu : public TPopupMenu {
public:
  using TPopupMenu::TPopupMenu;
  virtual bool VisibleClose() = 0;
  virtual bool VisibleMax() = 0;
  virtual bool VisibleMin() = 0;
  virtual bool EnabledMax() = 0;
  virtual bool EnabledMin() = 0;
  virtual bool EnabledRestore() = 0;
};

class TkcSystemMenu : public TkCustomSysMenu {
public:
  explicit TkcSystemMenu(TComponent* AOwner);
  // Visibility and enabling of the six commands from the dialog's caption flags.
  void UpdateItems();

  bool VisibleClose() override;
  bool VisibleMax() override { return false; }
  bool VisibleMin() override { return false; }
  bool EnabledMax() override { return false; }
  bool EnabledMin() override { return false; }
  bool EnabledRestore() override { return false; }

  TkcDialogWnd* OwnerDialog = nullptr;
  TMenuItem* ItemRestore = nullptr;
  TMenuItem* ItemMove = nullptr;
  TMenuItem* ItemSize = nullptr;
  TMenuItem* ItemMinimize = nullptr;
  TMenuItem* ItemMaximize = nullptr;
  TMenuItem* ItemClose = nullptr;

private:
  TMenuItem* AddCommand(const char* Name, int CaptionId, unsigned Command, bool Update);
};

}  // namespace skin
