#pragma once
// The skinned system menu of a form: a pop-up menu built from the window's own system menu (its
// captions, shortcuts and the commands the application added), the standard commands with their
// system command numbers in Tag, the application's sub-menu, and the list of available skins.
#include <string>
#include <vector>

#include "classlib/menus.h"
#include "skin/provider/provider_geometry.h"

namespace skin {

class TkSkinProvider;

enum class TkcMenuItemPos { ipTop, ipBottom, ipBeforeClose };

// The application's sub-menu of the skinned system menu.
class TkcSysSubMenu : public TPersistent {
public:
  std::string Caption;              // shown only when not empty
  TPopupMenu* PopupMenu = nullptr;  // not owned; its items are copied
  void SetPopupMenu(TPopupMenu* V) { PopupMenu = V; }
  TkcMenuItemPos Position = TkcMenuItemPos::ipBeforeClose;
};

// The captions of the skin list: a new column starts every SkinListColumn entries.
inline constexpr int SkinListColumn = 20;
// The skin name an entry of the skin list stands for: its caption without "&", and without the
// internal-skin marker and whatever follows it.
std::string SkinNameOfListCaption(const std::string& Caption);

class TkSystemMenu : public TPopupMenu {
public:
  explicit TkSystemMenu(TkSkinProvider* Owner);

  // The six queries the title buttons and the standard menu ask.
  bool CloseEnabled();
  bool MaxVisible();
  bool MinVisible();
  bool MaxEnabled();
  bool MinEnabled();
  bool RestoreEnabled();
  bool RestoreVisible();
  bool MoveEnabled();
  bool SizeVisible();
  bool SizeEnabled();

  void BuildItems();
  void UpdateItems(bool Rebuild);
  void BuildSkinSubMenu();

  int ExtraCount = 0;
  TkSkinProvider* Provider = nullptr;
  TMenuItem *ItemRestore = nullptr, *ItemMove = nullptr, *ItemSize = nullptr, *ItemMinimize = nullptr,
            *ItemMaximize = nullptr, *ItemClose = nullptr;
  TMenuItem* SubMenuItem = nullptr;

private:
  TkcSystemMenuRights Rights();
  void SendCommand(WPARAM Command, bool Update);
  TMenuItem* StandardItem(HMENU Sys, UINT Command, const char* Name, int CaptionId);
  void AddSubMenu(TkcMenuItemPos Position);
  void SwitchSkin(TMenuItem* Item);
};

}  // namespace skin
