#pragma once
// Makes the button family known to layouts and scripts: the alpha image list, push and speed
// buttons, the spin edits with their arrow pair, check boxes, radio buttons and radio groups.
namespace skin {

void RegisterButtonFamilyControls();

}  // namespace skin
