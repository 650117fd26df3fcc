#include "skin/controls/controls_registry.h"

#include "skin/controls/edit.h"

namespace skin {

void RegisterSkinControls() {
  RegisterEditControls();
}

}  // namespace skin
