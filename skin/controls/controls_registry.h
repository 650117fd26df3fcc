#pragma once
// Makes every skinned control class known to layouts and scripts. Each control family has a
// registration function of its own beside its class; this one calls them all.
namespace skin {

void RegisterSkinControls();

}  // namespace skin
