#include "skin/controls/controls_registry.h"

#include "skin/controls/edit.h"
#include "skin/controls/label.h"

namespace skin {

void RegisterSkinControls() {
  RegisterLabelControls();
  RegisterEditControls();
}

}  // namespace skin
