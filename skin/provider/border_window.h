#pragma once
// The extended border window: a layered, borderless window right behind a skinned form, a little
// larger than it, that shows the form's whole non-client image with extended borders and a soft
// shadow, hit-tests the title, borders and title buttons for the form and lets clicks in the
// transparent shadow fall through. It is for desktops with a compositor; the program keeps
// ExtendedBorders off. The geometry is pure (the functions below); TkcBorderForm drives the window.
#include <memory>
#include <vector>

#include "classlib/forms.h"
#include "skin/core/common_data.h"
#include "skin/forms/ex_border.h"

namespace skin {

class TkSkinProvider;

// A user title button or title-bar item as the border window sees it (border-window coordinates).
struct TkcBorderExtra {
  TRect Rect;
  int Code = 0;          // 1000 + n or 2000 + n
  bool Enabled = true;   // a disabled element (or a tab already down) answers -1
};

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
  // the system menu's answers and the title buttons (empty rectangles: not placed); SystemMenu is
  // biSystemMenu of the owner
  bool SystemMenu = true, MaxVisible = true, MaxEnabled = true, MinVisible = true, MinEnabled = true;
  bool RestoreEnabled = false, CloseEnabled = true, Help = false;
  TRect Close, Max, Min, HelpRect;
  // the visible user title buttons and title-bar items (spacers and info items left out)
  std::vector<TkcBorderExtra> Extras;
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
// The client hole while a shrinking resize is applied, along one axis: where the hole ends.
// Start: the hole's start; Client: the current client extent; Last: the client extent before the
// resize; New / Current: the window extent asked for and the current one; Min: the constraint.
int ShrinkingHoleEnd(int Start, int Client, int Last, int New, int Current, int Min);
// The cursor a hit code asks for over the border window; nullptr for none.
uintptr_t BorderCursorFor(int HitCode);

// A form's stored bounds before a double click on a border stretched it over its snap area.
struct TkcStretchBounds {
  int Left = 0, Top = 0, Width = 0, Height = 0;
};
// The height a vertically stretched form gets from the position change (NewY, NewHeight) that
// ends the stretch: with its top unmoved, the top goes back to the stored top and the bottom stays
// where the change puts it; a form whose top moves takes its stored height back.
int StretchedHeightAfterMove(int NewY, int NewHeight, int Top, const TkcStretchBounds& Stored);

// The hit code a non-client message carries when the border window hands it on: the form asks
// the border window what lies under the mouse.
inline constexpr WPARAM AskBorderHitCode = WPARAM(-1);

class TkcBorderForm : public TkcBorderWindowBase {
public:
  explicit TkcBorderForm(TkSkinProvider* Owner);
  ~TkcBorderForm() override;

  TkSkinProvider* OwnerProvider = nullptr;
  bool HolePunching = false;
  bool Busy = false;
  TkCommonData* SkinData = nullptr;  // the owner's
  bool HolePunched = false;
  // What the hit test and the region rest on, refreshed from the owner before each use.
  TkcBorderGeometry Geometry;
  // The picture on the window: the shadow with the owner's image in it.
  TkBitmap32 Image;

  HWND OwnerHandle() const override;
  const TkBitmap32* Picture() const override { return &Image; }
  uint32_t OwnerFormState() const;
  TRect ShadowSize() const;
  int OwnerOffsetX();
  int OwnerOffsetY();
  void CreateBorderWindow();
  // Places the window right behind the owner and pushes the owner's image with its shadow.
  void UpdateExBorders(bool Repaint, uint8_t Alpha);
  // Shows Owner (an image of the owner window, e.g. a snapshot) with the shadow, constant Alpha.
  void ShowOwnerImage(const TkBitmap32& Owner, uint8_t Alpha);
  // Hands the window to a show or hide animation: Snapshot becomes Owner inside the shadow, and
  // the window, around the owner without a region (above it with AboveOwner), shows it at Alpha
  // and stays Busy until the animation gives it back. Nil without an owner window.
  HWND TakeForAnimation(const TkBitmap32& Owner, TkBitmap32& Snapshot, bool AboveOwner, uint8_t Alpha);
  HRGN CreateRegion(int NewWidth, int NewHeight);
  void RestoreRegion();
  // Hit code for the owner at the message's screen position.
  int BorderHitTest(const TMessage& Message);
  bool InShadow(const TMessage& Message);
  bool SetSizeCursor(TMessage& Message);
  void BorderWndProc(TMessage& Message) override;
  void RefreshGeometry();

private:
  void PlaceAndPush(bool SizeChanged, bool Repaint, uint8_t Alpha);
  // Owner inside the skin's shadow for the owner's present activity.
  void ComposeWithShadow(TkBitmap32& Out, const TkBitmap32& Owner);
  TPoint PointOf(const TMessage& Message) const;
  TkSkinManager* Manager() const;
  void ForwardToOwner(TMessage& Message, WPARAM HitCode);
  void OnShowWindow(TMessage& Message);
  void ShowImageForHide();
  void OnMouseActivate(TMessage& Message);
  void OnWindowPosChanging(TMessage& Message);
  void OnWindowPosChanged(TMessage& Message);
  void OnNcHitTest(TMessage& Message);
  void OnNcMouseMove(TMessage& Message);
  void OnNcLButtonDown(TMessage& Message);
  void OnNcLButtonDblClk(TMessage& Message);
  void CaptionDoubleClick(TMessage& Message);
  void ToggleStretch(bool Horizontal, const TRect& Area);
  void TitleItemDoubleClick(int Code);
  void OnClientMouse(TMessage& Message);
};

}  // namespace skin
