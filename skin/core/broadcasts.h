#pragma once
// The registry of skinned forms, the two routes by which the skin manager sends the suite
// message to every form, the three stages of the skin-change animation across forms, and the
// skin editor's live-preview record.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "classlib/forms.h"
#include "skin/core/provider_link.h"
#include "skin/core/skin_manager.h"

namespace skin {

// Forms with a skin provider, in registration order; removal puts the last entry in the freed
// place. A form registered twice is removed whole.
void RegisterSkinnedForm(TCustomForm* Form);
void UnregisterSkinnedForm(TCustomForm* Form);
const std::vector<TCustomForm*>& SkinnedForms();

// The windows of the dialog hook's providers (the dialog-skinning layer sets it).
void SetDialogProviderWindows(std::function<std::vector<HWND>()> Windows);
std::vector<HWND> DialogProviderWindows();

// Each skinned form and its children, then every visible dialog of the dialog hook.
void BroadcastToSkinnedForms(UINT Msg, WPARAM WParam, LPARAM LParam);
// Every form the application owns (last first) that is not a skinned window itself, with its
// children, then the skinned forms. Forms may go away while it runs: the ones that remain still
// hear the message once, and the skinned forms always hear it.
void BroadcastToAllForms(UINT Msg, WPARAM WParam, LPARAM LParam);

// The program's own icon, small (16 x 16) and large (32 x 32), that form title bars show when a
// form has none of its own; nil when the program has no icon. Made once on first use and freed
// at exit, or earlier by FreeAppIcons.
TIcon* AppSmallIcon();
TIcon* AppLargeIcon();
void FreeAppIcons();

// The title height last used to maximize a form again after a skin change.
extern int32_t LastMaxTitleHeight;
// The skin-change animation: capture the old looks (before the load), freeze the forms (when the
// new skin is broadcast), then thaw, cross-fade and repaint them.
void CaptureFormsForSkinChange(TkSkinManager* Manager);
void FreezeFormsForSkinChange(TkSkinManager* Manager);
void FinishSkinChangeAnimation(TkSkinManager* Manager, bool Animate);

// The skin editor's live preview record (WM_COPYDATA with WParam 7): 0xA400, then the name,
// the directory and the description. Answers 1 when applied, 0 for anything else; the record's
// length is checked before any field is read.
inline constexpr size_t PreviewRecordSize = 30646;
intptr_t ApplyEditorPreview(TkSkinManager& Manager, uintptr_t WParam, const void* Data, size_t DataSize);
// The same for the WM_COPYDATA message a form provider receives; Message.Result is set.
void ApplyEditorPreview(TkSkinManager& Manager, TMessage& Message);

// The skin editor's link, one per process: the form under live preview (0: none); the program
// was started for the editor ("/kcpreview") and has not announced a form yet; a skin received
// from the editor is being applied.
extern HWND PreviewWindowHandle;
extern bool PreviewMode;
extern bool ApplyingPreview;

}  // namespace skin
