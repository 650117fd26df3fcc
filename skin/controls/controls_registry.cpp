#include "skin/controls/controls_registry.h"

#include "skin/controls/combo_box.h"
#include "skin/controls/edit.h"
#include "skin/controls/label.h"
#include "skin/controls/mask_edit.h"
#include "skin/controls/memo.h"
#include "skin/controls/updown.h"

namespace skin {

void RegisterSkinControls() {
  RegisterLabelControls();
  RegisterEditControls();
  RegisterMemoControls();
  RegisterMaskEditControls();
  RegisterUpDownControls();
  RegisterComboBoxControls();
}

}  // namespace skin
