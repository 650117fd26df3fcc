#pragma once
// The window classes for scripts (library script_forms): forms, controls, their events bound to
// script procedures, the application object, and the standard dialogs. Call once before the
// first AddRTTI; it also registers the drawing classes the forms use. Modules run in the order
// dialogs, graphics, forms (after the engine's own modules).
void ScRegisterFormsBindings();
// Only the dialog module (message box, input box, the dialog enumerations).
void ScRegisterDialogBindings();
