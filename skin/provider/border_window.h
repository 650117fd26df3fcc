#pragma once
// The extended border window: a layered, borderless window right behind a skinned form, a little
// larger than it, that shows the form's whole non-client image with extended borders and a soft
// shadow, hit-tests the title, borders and title buttons for the form and lets clicks in the
// transparent shadow fall through. It is for desktops with a compositor; the program keeps
// ExtendedBorders off. The geometry is pure (the functions below); TkcBorderForm drives the window.
#include <memory>

#include "classlib/forms.h"
#include "skin/core/common_data.h"

namespace skin {

class TkSkinProvider;

// Everything the border window's geometry rests on, in border-window coordinates.
struct TkcBorderGeometry {
  TRect Shadow;    // the four shadow sizes S
  int Align = 0;   // ALIGNOFFSET: how far the visible form reaches into the shadow
  int ExBorder = 4, ExTitle = 30;  // BORDERWIDTH and TITLEHEIGHT
  int Frame = 4;   // the owner's system frame width F
  int Width = 0, Height = 0;
  int Caption = 0;     // the owner's caption height with the extended title
  int MenuHeight = 0;
  bool Maximized = false, ThickFrame = true, Iconic = false, Enabled = true;
  TRect IconRect;
  // the system menu's answers and the title buttons (empty rectangles: not placed)
  bool SystemMenu = true, MaxVisible = true, MaxEnabled = true, MinVisible = true, MinEnabled = true;
  bool RestoreEnabled = false, CloseEnabled = true, Help = false;
  TRect Close, Max, Min, HelpRect;
  bool GripShown = false;
  TPoint Grip;
};

int BorderOwnerOffsetX(const TkcBorderGeometry& G);
// OwnerCaption: the owner's caption height without the extended title.
int BorderOwnerOffsetY(const TkcBorderGeometry& G, int OwnerCaption);
// The title button under P: 1 close, then maximize, minimize and help as far as shown; 0 none.
int BorderButtonOrdinalAt(const TkcBorderGeometry& G, TPoint P);
// The hit code for the owner (-1: nothing of the form).
int BorderHitTestAt(const TkcBorderGeometry& G, TPoint P);
// True when P lies in the transparent shadow outside the visible form.
bool InBorderShadow(const TkcBorderGeometry& G, TPoint P);
// The rectangle a maximized owner shows: shadow and frames cut away (ExBorderOffset: EBO).
TRect BorderMaximizedRect(const TkcBorderGeometry& G, int ExBorderOffset);
// The border window's region: the whole window (or the maximized rectangle) less the part the
// owner's visible client area covers. Nil when the whole window shows.
HRGN CreateBorderRegion(const TkcBorderGeometry& G, int ExBorderOffset, const TRect& ClientHole, bool Animating);

class TkcBorderForm : public TPersistent {
public:
  explicit TkcBorderForm(TkSkinProvider* Owner);
  ~TkcBorderForm() override;
  // Places the border window behind the owner and shows the image with constant Alpha.
  void UpdateExBorders(const TkBitmap32& Image, TPoint OwnerOffset, uint8_t Alpha);
  void SetRegion(HRGN Region);
  void BorderWndProc(TMessage& Message);
  HWND Handle() const;

  TkSkinProvider* OwnerProvider = nullptr;
  TForm* FrameForm = nullptr;  // owned
  TWndMethod SavedWndProc;
  bool Busy = false;
  // Filled by the owner before each update: what the hit test and the region rest on.
  TkcBorderGeometry Geometry;

private:
  void CreateBorderWindow();
  HWND OwnerHandle() const;
};

}  // namespace skin
