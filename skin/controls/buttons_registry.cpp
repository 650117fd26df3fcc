/*
 * Runs the six registration routines of the button family in a fixed sequence, glass image list
 * first, so that callers need just one call.
 */
#include "skin/controls/buttons_registry.h"

#include "skin/controls/button.h"
#include "skin/controls/check_box.h"
#include "skin/controls/glass_image_list.h"
#include "skin/controls/radio_button.h"
#include "skin/controls/speed_button.h"
#include "skin/controls/spin_edit.h"

namespace skin {

void RegisterButtonFamilyControls() {
  RegisterGlassImageList();
  RegisterSkinnedButtons();
  RegisterSpeedButtons();
  RegisterSpinEditControls();
  RegisterCheckBoxControls();
  RegisterRadioControls();
}

}  // namespace skin
