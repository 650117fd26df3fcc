/*
 * Runs the registration functions of the control families one after another, so that one call at
 * start-up makes the whole set available. No result is returned and no state is kept here; the
 * guards against a second run sit in the family functions themselves. A control family added to
 * the suite needs its function called here too, or layouts that go through this call will not find
 * its classes.
 */
#include "skin/controls/controls_registry.h"

#include "skin/controls/buttons_registry.h"
#include "skin/controls/combo_box.h"
#include "skin/controls/combo_box_ex.h"
#include "skin/controls/dialogs_suite.h"
#include "skin/controls/path_dialog.h"
#include "skin/controls/shell_combo_box.h"
#include "skin/controls/shell_list_view.h"
#include "skin/controls/shell_tree_view.h"
#include "skin/controls/edit.h"
#include "skin/controls/gauge.h"
#include "skin/controls/glass_hints.h"
#include "skin/controls/group_box.h"
#include "skin/controls/label.h"
#include "skin/controls/list_views.h"
#include "skin/controls/mask_edit.h"
#include "skin/controls/memo.h"
#include "skin/controls/num_edit.h"
#include "skin/controls/page_control.h"
#include "skin/controls/panel.h"
#include "skin/controls/progress_bar.h"
#include "skin/controls/scroll_box.h"
#include "skin/controls/status_bar.h"
#include "skin/controls/updown.h"
#include "skin/core/skin_manager_component.h"

namespace skin {

void RegisterSkinControls() {
  // the main window's layout holds the skin manager
  RegisterSkinManagerComponent();
  // A family can also register what it builds on: RegisterEditControls calls RegisterLabelControls
  // itself. The edit, gauge and dialog functions run their bodies under std::call_once, so a
  // repeated call does nothing.
  RegisterLabelControls();
  RegisterEditControls();
  RegisterMemoControls();
  RegisterMaskEditControls();
  RegisterUpDownControls();
  RegisterComboBoxControls();
  RegisterButtonFamilyControls();
  RegisterGroupBoxControls();
  RegisterPanelControls();
  RegisterProgressBarControls();
  RegisterGaugeControls();
  RegisterStatusBarControls();
  RegisterPageControls();
  RegisterScrollBoxControls();
  RegisterListViewControls();
  RegisterNumEditControls();
  RegisterGlassHints();
  RegisterShellControls();
  RegisterPathDialog();
  RegisterShellListView();
  RegisterComboBoxExSkinControls();
  RegisterShellComboBox();
  RegisterDialogControls();
}

}  // namespace skin
