#pragma once
// The drawing classes for scripts (library script_graphics): colours, enumerations, TFont, TPen,
// TBrush, TCanvas, TGraphic, TPicture, TBitmap. Call once before the first AddRTTI; the module
// then runs after the engine's own modules.
void ScRegisterGraphicsBindings();
