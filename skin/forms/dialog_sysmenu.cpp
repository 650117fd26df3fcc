/*
 * Builds the popup menu that acts as a skinned dialog's system menu and turns its commands into
 * WM_SYSCOMMAND messages to the dialog's window. The constructor creates the items once; their
 * visibility and enabling are set later from the owner dialog's caption flags, border kind and
 * window state. Until OwnerDialog is set, clicks and updates do nothing.
 */
#include "skin/forms/dialog_sysmenu.h"

#include "skin/core/skin_effects.h"
#include "skin/forms/dialog_frame.h"

namespace skin {

TkcSystemMenu::TkcSystemMenu(TComponent* AOwner) : TkCustomSysMenu(AOwner) {
  ItemRestore = AddCommand("miRestore", 58981, SC_RESTORE, true);
  ItemMove = AddCommand("miMove", 58980, SC_MOVE, false);
  ItemSize = AddCommand("miSize", 58979, SC_SIZE, false);
  ItemMinimize = AddCommand("miMinimize", 58978, SC_MINIMIZE, false);
  ItemMaximize = AddCommand("miMaximize", 58977, SC_MAXIMIZE, true);
  auto* line = new TMenuItem(this);
  line->SetCaption("-");
  Items()->Add(line);
  ItemClose = AddCommand("miClose", 58976, SC_CLOSE, false);
  ItemClose->SetShortCut(scAlt | VK_F4);
}

TMenuItem* TkcSystemMenu::AddCommand(const char* Name, int CaptionId, unsigned Command, bool Update) {
  auto* item = new TMenuItem(this);
  item->SetName(Name);
  item->SetCaption(SuiteCaption(CaptionId));
  item->OnClick = [this, Command, Update](TObject*) {
    if (!OwnerDialog || !OwnerDialog->AdaptedWnd) return;
    // SendMessageA returns only after the dialog has handled the command, so the UpdateItems call
    // that follows reads the new zoomed or iconic state.
    SendMessageA(OwnerDialog->AdaptedWnd, WM_SYSCOMMAND, Command, 0);
    if (Update) UpdateItems();
  };
  Items()->Add(item);
  return item;
}

bool TkcSystemMenu::VisibleClose() { return OwnerDialog && (OwnerDialog->SavedStyle & WS_SYSMENU); }

void TkcSystemMenu::UpdateItems() {
  if (!OwnerDialog) return;
  const TkcDialogCaptionFlags f = OwnerDialog->CaptionFlags();
  const uint8_t k = OwnerDialog->BorderKind;
  const HWND w = OwnerDialog->AdaptedWnd;
  const bool zoomed = w && IsZoomed(w), iconic = w && IsIconic(w);
  // Visibility and enabling are separate rules: border kind 5 hides Restore but keeps Size, while
  // kind 1 shows Size greyed out.
  ItemRestore->SetVisible(k != 0 && k != 2 && k != 4 && k != 5 && f.HasSysMenu);
  ItemMove->SetVisible(true);
  ItemSize->SetVisible(k != 0 && k != 2 && k != 4);
  ItemMinimize->SetVisible(f.HasMin);
  ItemMaximize->SetVisible(f.HasMax);
  ItemClose->SetVisible(f.HasSysMenu);
  ItemRestore->SetEnabled(f.RestoreEnabled);
  ItemMove->SetEnabled(!zoomed);
  ItemSize->SetEnabled(k != 1 && !iconic);
  ItemMinimize->SetEnabled(f.MinEnabled);
  ItemMaximize->SetEnabled(f.MaxEnabled);
  ItemClose->SetEnabled(true);
}

}  // namespace skin
