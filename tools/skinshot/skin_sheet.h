#pragma once
// The skin sheet of skinshot: every section of a skin in all its states, labelled, and the
// skin-wide glyphs, painted onto one picture.
#include "skin/core/skin_manager.h"

// Each tile is painted over its own part of the sheet as the parent's background, so the work
// and the memory of a sheet grow with its size, whatever the number of sections and states.
skin::TkBitmap32 PaintSkinSheet(skin::TkSkinManager& M);

// Paints section Index of M in State into R of Sheet, over Sheet's own pixels there as the
// parent's background.
void PaintSkinTile(skin::TkSkinManager& M, skin::TkBitmap32& Sheet, int Index, int State, TRect R);
