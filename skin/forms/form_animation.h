#pragma once
// Helpers shared by form and dialog skinning: the desktop-composition questions, taskbar
// thumbnails, cover windows, frame and caption sizes, and the show and hide animations of the
// skinned dialog frame. This desktop has no window manager library to ask for composition or
// taskbar pictures: composition is what the display says about layered windows, and the
// thumbnail and preview requests answer that nothing was given.
#include <cstdint>

#include "classlib/forms.h"
#include "skin/core/skin_bitmap.h"
#include "skin/core/skin_effects.h"
#include "skin/core/skin_manager.h"

namespace skin {

class TkcDialogWnd;

// The result of a composition request the desktop cannot serve.
inline constexpr int32_t DwmNotImplemented = int32_t(0x80004001u);

// ---- composition and taskbar ----
int32_t SetDwmWindowAttribute(HWND Wnd, int Attribute, const void* Data, int Size);
// Desktop composition: layered windows are composed by the display.
bool CompositionActive();
void SetDwmTransitionsDisabled(HWND Wnd, bool Disabled);
void SetBlurBehind(HWND Wnd, bool Enable, HRGN Region);
void InvalidateIconicBitmaps(HWND Wnd);
// The size of a taskbar picture of a W x H source inside MaxWidth x MaxHeight, keeping its aspect
// (halves rounded to even); false when any size is 0 or the result is empty.
bool ThumbnailSize(int MaxWidth, int MaxHeight, int W, int H, int& OutWidth, int& OutHeight);
// A thumbnail or live preview of a form for the taskbar: none can be handed over here.
bool SetIconicThumbnail(HWND Wnd, const TkBitmap32* Source, int MaxWidth, int MaxHeight);
bool SetIconicLivePreview(HWND Wnd, const TkBitmap32* Source);
HWND FindTaskbarWindow();
// Where minimize and restore animations put their window in z-order.
HWND AnimationZOrder();

// ---- covers and sizes ----
// A topmost snapshot window over Wnd (Tag -98, no activation); the caller frees it. Without
// layered windows the snapshot is painted into an ordinary window.
TForm* CreateCoverForm(HWND Wnd);
// The frame width of a window: ExBorderWidth (an extended border's, 0 without one) when asked
// for and not 0, else SM_CXFRAME for a sizing frame, SM_CXDLGFRAME for a border, else 0.
int GetFormBorderWidth(HWND Wnd, int ExBorderWidth, bool UseExBorder);
// 0 while a border window draws the frame, else GetFormBorderWidth.
int GetWindowFrameWidth(HWND Wnd, bool HasBorderWindow, int ExBorderWidth, bool UseExBorder);
// The system caption height of a form: the small one for a tool window that is not iconic.
int GetSysCaptionHeight(TCustomForm* Form);
bool IsSingleImageMask(int MaskIndex, const TkSkinManager* Manager);

// ---- the skinned dialog frame's animations ----
// The dialog's client area into Bmp at its client offset: from the screen, or its child windows
// printed; that area (FromScreen) or the whole bitmap made opaque.
void CaptureDialogImage(TkcDialogWnd* Dialog, TkBitmap32& Bmp, bool FromScreen);
// Shows the dialog through a layered overlay fading (and with atAero growing) in.
void PlayDialogShowAnimation(TkcDialogWnd* Dialog, int Time, uint8_t Alpha, TkcAnimType Mode);
// Lets the dialog's picture fade out with the DialogHide settings after it is gone.
void PlayDialogHideAnimation(TkcDialogWnd* Dialog);

}  // namespace skin
