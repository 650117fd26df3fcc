/*
 * Measures a form's title-bar items, places them in the title band, turns presses into clicks and
 * fades hovered items through a layered overlay window. A property change runs through
 * ItemChanged, which remeasures an auto-sized item and then sends the form a synchronous message;
 * positions come from UpdateLayout, which needs widths already measured and the band already set.
 * Painting is left to each item's PaintProc, and the pixel helpers here all treat 0x00FF00FF as a
 * hole. A hover fade is a timer owned by the form but tied to its item by pointers both ways, so
 * whichever goes first must clear the other's link.
 */
#include "skin/forms/title_items.h"

#include <algorithm>
#include <cstdlib>

#include "classlib/sysutils.h"
#include "skin/core/animations.h"
#include "skin/core/skin_effects.h"
#include "skin/core/suite_message.h"

namespace skin {

namespace {

// The drop-down mark is drawn as a vector triangle as wide as the symbol-font arrow it stands
// for: three quarters of the font's character height.
int TitleItemArrowWidth(const TkTextFont& F) { return std::max(5, (std::abs(F.Height) * 3 + 2) / 4); }

// SendMessage returns only after the window has handled the message, so callers must have finished
// their own changes before they notify.
void SendItemsChanged(HWND Wnd) {
  if (Wnd && IsWindow(Wnd)) SendMessageA(Wnd, SuiteMessage, SuiteWParam(scTitleItemsChanged), 1);
}

// A null form counts as loading, so callers may dereference the form once this is false.
bool TitleFormLoading(TCustomForm* F) { return !F || F->ComponentState().Contains(csLoading); }

// The three faces of the drop-down button (normal, hot, pressed), 17 x 20 each: a rounded
// plate whose shade deepens with the state, made in code and premultiplied like a picture
// whose alpha is stored inverted.
TkBitmap32 MakeMenuButtonFaces() {
  // The bitmap starts out as key pixels; the corners skipped below stay key and so remain holes.
  TkBitmap32 b(51, 20, 0x00FF00FF);
  const uint32_t fill[3] = {0x004A7FB0, 0x003A8FD8, 0x00205A8D};
  const uint8_t cover[3] = {150, 90, 40};  // stored inverted: 255 - alpha
  for (int s = 0; s < 3; ++s)
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 17; ++x) {
        const bool corner = (y < 2 || y > 17) && (x < 2 || x > 14);
        if (corner) continue;
        const bool edge = y == 0 || y == 19 || x == 0 || x == 16;
        // Inverting later gives alphas 105, 165 and 215 for the normal, hot and pressed face, so
        // the plate grows denser with each state.
        const uint32_t c = edge ? 0x00183050 : fill[s];
        b.At(s * 17 + x, y) = (uint32_t(cover[s]) << 24) | c;
      }
  // Must run exactly once, because a second pass would invert the alpha again and darken the
  // colours further.
  InvertAlphaPremultiply(b);
  return b;
}

}  // namespace

// ---- pixel helpers ----

void InvertAlphaPremultiply(TkBitmap32& Bmp) {
  for (uint32_t& p : Bmp.Pixels()) {
    // The match is exact, top byte included: magenta with any other top byte is converted like an
    // ordinary colour.
    if (p == 0x00FF00FFu) continue;
    const uint32_t a = 255 - (p >> 24);
    // The shift divides by 256, not 255, so results round down. The normal face's blue 0xB0 with
    // stored 150 gives a = 105 and 176 * 105 >> 8 = 72.
    auto ch = [&](int sh) { return (((p >> sh) & 0xFF) * a) >> 8; };
    p = (a << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
  }
}

// SrcRect's Right and Bottom are included here, unlike in StretchTitlePiece. A rectangle whose
// Right is Left - 1 therefore copies nothing, which is how a zero margin works in
// StretchNineSlice.
void CopyNonMagentaPixels(TkBitmap32& Dst, const TkBitmap32& Src, int DstX, TRect SrcRect, int DstRow) {
  const int top = std::max(0, SrcRect.Top), bottom = std::min(Src.Height() - 1, SrcRect.Bottom);
  const int left = std::max(0, SrcRect.Left), right = std::min(Src.Width() - 1, SrcRect.Right);
  for (int sy = top; sy <= bottom; ++sy) {
    // Measured from the unclipped SrcRect.Top, so cutting off rows outside the source does not
    // shift the rest; dx does the same for columns.
    const int dy = DstRow + (sy - SrcRect.Top);
    if (dy < 0 || dy >= Dst.Height()) continue;
    for (int sx = left; sx <= right; ++sx) {
      const int dx = DstX + (sx - SrcRect.Left);
      if (dx < 0 || dx >= Dst.Width()) continue;
      const uint32_t p = Src.At(sx, sy);
      if (p != 0x00FF00FFu) Dst.At(dx, dy) = p;
    }
  }
}

namespace {
// Nearest-pixel stretch of Src's S onto Dst's D, key pixels left out.
void StretchTitlePiece(TkBitmap32& Dst, const TkBitmap32& Src, TRect D, TRect S) {
  // Also keeps the divisions below from dividing by zero.
  if (D.Width() <= 0 || D.Height() <= 0 || S.Width() <= 0 || S.Height() <= 0) return;
  for (int y = 0; y < D.Height(); ++y) {
    // Integer division picks the source row: 3 rows stretched to 10 give row 0 for y 0 to 3, row 1
    // for 4 to 6 and row 2 for 7 to 9.
    const int dy = D.Top + y, sy = S.Top + y * S.Height() / D.Height();
    if (dy < 0 || dy >= Dst.Height() || sy < 0 || sy >= Src.Height()) continue;
    for (int x = 0; x < D.Width(); ++x) {
      const int dx = D.Left + x, sx = S.Left + x * S.Width() / D.Width();
      if (dx < 0 || dx >= Dst.Width() || sx < 0 || sx >= Src.Width()) continue;
      const uint32_t p = Src.At(sx, sy);
      if (p != 0x00FF00FFu) Dst.At(dx, dy) = p;
    }
  }
}
}  // namespace

// D and S exclude their right and bottom ends, while the corner copies include theirs, hence the -
// 1 in the corner rectangles. Corners keep their source size; only the strips between them
// stretch.
void StretchNineSlice(TkBitmap32& Dst, const TkBitmap32& Src, TRect D, TRect S, TRect M) {
  // corners, both ends of each range included
  CopyNonMagentaPixels(Dst, Src, D.Left, TRect(S.Left, S.Top, S.Left + M.Left - 1, S.Top + M.Top - 1), D.Top);
  CopyNonMagentaPixels(Dst, Src, D.Right - M.Right, TRect(S.Right - M.Right, S.Top, S.Right - 1, S.Top + M.Top - 1), D.Top);
  CopyNonMagentaPixels(Dst, Src, D.Left, TRect(S.Left, S.Bottom - M.Bottom, S.Left + M.Left - 1, S.Bottom - 1),
                       D.Bottom - M.Bottom);
  CopyNonMagentaPixels(Dst, Src, D.Right - M.Right,
                       TRect(S.Right - M.Right, S.Bottom - M.Bottom, S.Right - 1, S.Bottom - 1), D.Bottom - M.Bottom);
  // The source length left between the margins: a height of 20 with margins 4 and 6 leaves 10 rows
  // to stretch. With nothing left, the side strips are skipped.
  const int sch = S.Height() - M.Top - M.Bottom, scw = S.Width() - M.Left - M.Right;
  if (sch > 0) {
    StretchTitlePiece(Dst, Src, TRect(D.Left, D.Top + M.Top, D.Left + M.Left, D.Bottom - M.Bottom),
                      TRect(S.Left, S.Top + M.Top, S.Left + M.Left, S.Bottom - M.Bottom));
    StretchTitlePiece(Dst, Src, TRect(D.Right - M.Right, D.Top + M.Top, D.Right, D.Bottom - M.Bottom),
                      TRect(S.Right - M.Right, S.Top + M.Top, S.Right, S.Bottom - M.Bottom));
  }
  if (scw > 0) {
    StretchTitlePiece(Dst, Src, TRect(D.Left + M.Left, D.Top, D.Right - M.Right, D.Top + M.Top),
                      TRect(S.Left + M.Left, S.Top, S.Right - M.Right, S.Top + M.Top));
    StretchTitlePiece(Dst, Src, TRect(D.Left + M.Left, D.Bottom - M.Bottom, D.Right - M.Right, D.Bottom),
                      TRect(S.Left + M.Left, S.Bottom - M.Bottom, S.Right - M.Right, S.Bottom));
  }
  // Needs no test of its own, since StretchTitlePiece returns when either rectangle is empty.
  StretchTitlePiece(Dst, Src, TRect(D.Left + M.Left, D.Top + M.Top, D.Right - M.Right, D.Bottom - M.Bottom),
                    TRect(S.Left + M.Left, S.Top + M.Top, S.Right - M.Right, S.Bottom - M.Bottom));
}

// ---- font data ----

TkcFontData::TkcFontData(HWND ANotifyWnd) : NotifyWnd(ANotifyWnd) {}
TkcFontData::~TkcFontData() = default;

void TkcFontData::Notify() { SendItemsChanged(NotifyWnd); }

// Notifies even when the flag keeps its value, unlike the glow setters; an index outside 0 to 4 is
// ignored.
void TkcFontData::SetUseSys(int Index, bool Value) {
  if (Index < 0 || Index >= 5) return;
  FUseSys[Index] = Value;
  Notify();
}

void TkcFontData::SetGlowSize(int Value) {
  if (Value == FGlowSize) return;
  FGlowSize = Value;
  Notify();
}

void TkcFontData::SetGlowColor(TColor Value) {
  if (Value == FGlowColor) return;
  FGlowColor = Value;
  Notify();
}

void TkcFontData::PrepareActualFont() {
  NONCLIENTMETRICSA m;
  const bool ok = SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0) != 0;
  if (ok) {
    ActualFont->SetName(m.lfCaptionFont.lfFaceName);
    TFontStyles st;
    // The style set knows only bold or not, so semibold (600) and heavier weights count as bold.
    if (m.lfCaptionFont.lfWeight >= 600) st.Include(fsBold);
    if (m.lfCaptionFont.lfItalic) st.Include(fsItalic);
    ActualFont->SetStyle(st);
  }
  // The item's own values go in last, so they replace the system's wherever a flag is off.
  if (!UseSysStyle()) ActualFont->SetStyle(Font->Style());
  if (!UseSysFontName()) ActualFont->SetName(Font->Name());
  ActualFont->SetHeight(UseSysSize() ? (ok ? int(m.lfCaptionFont.lfHeight) : 0) : Font->Height());
}

// Reads ActualFont, so PrepareActualFont has to run first. An empty name or a height of 0 leaves
// the TkTextFont default in place.
TkTextFont TkcFontData::TextFont() const {
  TkTextFont f;
  if (!ActualFont->Name().empty()) f.Face = ActualFont->Name();
  if (ActualFont->Height() != 0) f.Height = ActualFont->Height();
  f.Bold = ActualFont->Style().Contains(fsBold);
  f.Underline = ActualFont->Style().Contains(fsUnderline);
  return f;
}

// ---- items ----

TkcTitleBarItem::TkcTitleBarItem(TCollection* Collection) : TCollectionItem(Collection) {
  TkTitleBar* bar = TitleBar();
  FontData = std::make_unique<TkcFontData>(bar ? bar->FormWindow() : nullptr);
  if (FName.empty()) FName = "TkcTitleBarItem";
}

TkcTitleBarItem::~TkcTitleBarItem() {
  FreeHoverAnimation();
  HideItemHint(this);
}

// Null when the item sits in some other kind of collection, so callers have to check the result.
TkTitleBar* TkcTitleBarItem::TitleBar() const {
  auto* items = dynamic_cast<TkcTitleItems*>(Collection());
  return items ? static_cast<TkTitleBar*>(items->GetOwner()) : nullptr;
}

void TkcTitleBarItem::AssignTo(TPersistent* Dest) {
  auto* d = dynamic_cast<TkcTitleBarItem*>(Dest);
  if (!d) {
    TPersistent::AssignTo(Dest);
    return;
  }
  // Goes through the setters where there are any, so the destination remeasures itself and tells
  // its own form about the changes.
  d->SetAutoSize(FAutoSize);
  d->SetAlign(FAlign);
  d->SetCaption(FCaption);
  d->Enabled = Enabled;
  d->SetGlyph(FGlyph.get());
  d->SetTabGroup(FTabGroup);
  d->Hint = Hint;
  d->SetImageIndex(FImageIndex);
  d->SetName(FName);
  d->SetNumGlyphs(FNumGlyphs);
  d->SetStyle(FStyle);
  d->SetVisible(FVisible);
  d->OnMouseDown = OnMouseDown;
  d->OnMouseUp = OnMouseUp;
}

// Resize says whether the property can alter the measured size. While AutoSize is on, a Width or
// Height set on a visible item is overwritten at once by MeasureContent, except for bsSpacing
// items or while the form loads.
#define TITLE_ITEM_SETTER(Name, Type, Field, Resize) \
  void TkcTitleBarItem::Set##Name(Type V) {          \
    if (Field == V) return;                          \
    Field = V;                                       \
    ItemChanged(Resize);                             \
  }
TITLE_ITEM_SETTER(Visible, bool, FVisible, true)
TITLE_ITEM_SETTER(Caption, const std::string&, FCaption, true)
TITLE_ITEM_SETTER(TabGroup, int, FTabGroup, false)
TITLE_ITEM_SETTER(NumGlyphs, int, FNumGlyphs, true)
TITLE_ITEM_SETTER(Style, TkcBtnStyle, FStyle, true)
TITLE_ITEM_SETTER(Align, TkcItemAlign, FAlign, true)
TITLE_ITEM_SETTER(Height, int, FHeight, true)
TITLE_ITEM_SETTER(Width, int, FWidth, true)
TITLE_ITEM_SETTER(AutoSize, bool, FAutoSize, true)
TITLE_ITEM_SETTER(Spacing, int, FSpacing, true)
#undef TITLE_ITEM_SETTER

void TkcTitleBarItem::ImageIndexWillChange() {
  // SetItemState stores 2 again while the menu is open, and GetItemState still answers 2 for an
  // item that is down.
  if (GetItemState() == 2) SetItemState(0);
}

void TkcTitleBarItem::SetImageIndex(int V) {
  // Comes before the equality test, so setting the same index also ends a stored pressed state.
  ImageIndexWillChange();
  if (FImageIndex == V) return;
  FImageIndex = V;
  ItemChanged(true);
}
// MeasureContent looks only at FImageIndex, so the hot, disabled and pressed indexes never call
// for a new size.
void TkcTitleBarItem::SetHotImageIndex(int V) {
  ImageIndexWillChange();
  if (FHotImageIndex == V) return;
  FHotImageIndex = V;
  ItemChanged(false);
}
void TkcTitleBarItem::SetDisabledImageIndex(int V) {
  ImageIndexWillChange();
  if (FDisabledImageIndex == V) return;
  FDisabledImageIndex = V;
  ItemChanged(false);
}
void TkcTitleBarItem::SetPressedImageIndex(int V) {
  ImageIndexWillChange();
  if (FPressedImageIndex == V) return;
  FPressedImageIndex = V;
  ItemChanged(false);
}

// Null puts in a new empty bitmap instead of a null pointer, because MeasureContent uses FGlyph
// without a check.
void TkcTitleBarItem::SetGlyph(TBitmap* V) {
  if (V) FGlyph->Assign(V);
  else FGlyph = std::make_unique<TBitmap>();
  ItemChanged(true);
}

void TkcTitleBarItem::SetDown(bool V) {
  if (FDown == V) return;
  FDown = V;
  SetItemState(V ? 2 : 0);
  ItemChanged(false);
}

void TkcTitleBarItem::SetSkinSection(const std::string& V) {
  if (FSkinSection == V) return;
  FSkinSection = V;
  // Runs before the form is notified, so the provider has heard of the new section by the time the
  // message arrives.
  if (SectionChangeProc) SectionChangeProc(this);
  ItemChanged(false);
}

void TkcTitleBarItem::SetItemState(int S) {
  if (S == ItemState) return;
  // While the menu is open any new state is stored as 2, so mouse moves cannot take away the
  // pressed look.
  ItemState = MenuShown ? 2 : S;
}

int TkcTitleBarItem::ImageIndexForState(int State) const {
  // Disabled wins over every state. A negative index falls back to the normal image: with
  // FImageIndex 4 and no hot image, state 1 gives 4; the result is still negative if FImageIndex
  // is.
  int i = !Enabled ? FDisabledImageIndex : State == 1 ? FHotImageIndex : State == 2 ? FPressedImageIndex : FImageIndex;
  return i < 0 ? FImageIndex : i;
}

void TkcTitleBarItem::FreeHoverAnimation() {
  delete HoverAnimation;
  HoverAnimation = nullptr;
}

void TkcTitleBarItem::ItemChanged(bool Resize) {
  TkTitleBar* bar = TitleBar();
  // Nothing is measured or sent while the form loads; TkTitleBar::Loaded measures the auto-sized
  // items afterwards.
  if (!bar || TitleFormLoading(bar->OwnerForm)) return;
  if (Resize && FAutoSize) MeasureContent(false);
  // The overlay holds a picture of the old look; dropping it makes the next ShowOverlay paint a
  // fresh one.
  if (HoverAnimation) HoverAnimation->FreeOverlays();
  // Handle() would create the window, so it is asked for only when the window already exists.
  if (bar->OwnerForm->HandleAllocated()) SendItemsChanged(bar->OwnerForm->Handle());
}

// Adds up picture, caption and drop-down mark. A bsMenu item with a 16 x 16 image, spacing 4, a 60
// x 13 caption, a menu and font height -11 (mark 8 wide) gets content 16 + 4 + 60 + 4 + 8 = 92 by
// 16 + 1 = 17. With margin 3 and menu pad 4 it becomes 106 x 23. A hidden item keeps its last
// size.
void TkcTitleBarItem::MeasureContent(bool MeasureOnly) {
  if (!FVisible) return;
  TkTitleBar* bar = TitleBar();
  TCustomImageList* images = bar ? bar->Images() : nullptr;
  int w = 0, h = 0;
  // The image list wins over the glyph; an index outside the list falls through to the glyph.
  if (images && FImageIndex >= 0 && FImageIndex < images->Count()) {
    w = images->Width();
    h = images->Height();
  } else if (!FGlyph->Empty()) {
    // The glyph holds its NumGlyphs pictures side by side; the max guards against a count of 0.
    w = FGlyph->Width() / std::max(1, FNumGlyphs);
    h = FGlyph->Height();
  }
  // Must come before TextFont, which only reads what this prepares.
  FontData->PrepareActualFont();
  const TkTextFont font = FontData->TextFont();
  if (!FCaption.empty()) {
    const TSize ts = FontTextSize(font, FCaption);
    if (w != 0) w += FSpacing;
    if (FStyle == TkcBtnStyle::bsTab) w += 4;
    w += ts.cx;
    h = std::max(h, int(ts.cy));
  }
  if ((FStyle == TkcBtnStyle::bsButton || FStyle == TkcBtnStyle::bsMenu) && DropdownMenu)
    w += (FStyle == TkcBtnStyle::bsMenu ? 4 : 1) + TitleItemArrowWidth(font);
  if (FStyle == TkcBtnStyle::bsMenu || FStyle == TkcBtnStyle::bsTab) h += 1;
  ImageSize = TSize{w, h};
  // Spacers keep the width they were given, and MeasureOnly refreshes nothing but ImageSize.
  if (MeasureOnly || FStyle == TkcBtnStyle::bsSpacing) return;
  const int margin = bar ? bar->ItemsMargin : 3;
  FWidth = std::max(16, 2 * (MenuPad() + margin) + w);
  FHeight = std::max(16, 2 * margin + h);
}

int TitleItemArrowWidthOf(const TkTextFont& Font) { return TitleItemArrowWidth(Font); }

void TkcTitleBarItem::FireClick() {
  // Cleared before the handler runs, so a following MouseUp does not click a second time.
  PressStarted = false;
  if (OnClick) OnClick(this);
}

void TkcTitleBarItem::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // A press already under way is ignored until FireClick or MouseUp ends it.
  if (PressStarted || !Enabled) return;
  PressStarted = true;
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
  TkTitleBar* bar = TitleBar();
  if (FStyle == TkcBtnStyle::bsTab) {
    if (FDown) return;
    // A tab clicks on the press, not the release. The handler runs before the states change, so it
    // still sees the group's previous tab down and this one up.
    FireClick();
    if (bar)
      for (int i = 0; i < bar->Items()->Count(); ++i) {
        TkcTitleBarItem* o = bar->Items()->Items(i);
        // Only visible items with the same TabGroup are raised, so groups work independently of
        // each other.
        if (o != this && o->Visible() && o->FTabGroup == FTabGroup && o->Down()) o->SetDown(false);
      }
    SetDown(true);
    return;
  }
  if ((FStyle == TkcBtnStyle::bsButton || FStyle == TkcBtnStyle::bsMenu) && DropdownMenu && DropdownMenu->Items() &&
      DropdownMenu->Items()->Count() > 0) {
    TCustomForm* host = HostForm ? HostForm : bar ? bar->OwnerForm : nullptr;
    RECT wr{0, 0, 0, 0};
    // ItemRect is relative to the window's corner, not the client area, so the window's origin
    // turns it into screen coordinates.
    if (host && host->HandleAllocated()) GetWindowRect(host->Handle(), &wr);
    // Set only around Popup: during that call GetItemState answers 2 and SetItemState cannot store
    // anything else.
    MenuShown = true;
    DropdownMenu->Popup(ItemRect.Left + wr.left, ItemRect.Bottom + wr.top);
    MenuShown = false;
    ItemState = 0;
    FreeHoverAnimation();
    ItemChanged(false);
    // Fires after Popup returns and clears PressStarted, so the release that follows adds no
    // second click.
    FireClick();
  }
}

void TkcTitleBarItem::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (!Enabled) return;
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
  // Tabs are left out because MouseDown has already clicked them.
  if (PressStarted && FStyle != TkcBtnStyle::bsTab) FireClick();
  PressStarted = false;
}

// ---- collection and bar ----

TkcTitleItems::TkcTitleItems(TkTitleBar* AOwner) : TCollection(TCollection::ItemsOf<TkcTitleBarItem>()), FOwner(AOwner) {
  PropName = "Items";
}

TPersistent* TkcTitleItems::GetOwner() { return FOwner; }

TkTitleBar::TkTitleBar(TComponent* AOwner) : TComponent(AOwner) {
  OwnerForm = dynamic_cast<TCustomForm*>(AOwner);
  // A null owner ends up here too, since the cast then gives null. OwnerForm must be set before
  // the items exist, because each new item asks the bar for its window.
  if (!OwnerForm) throw EAbort("TkTitleBar component may be used with forms only!");
  MenuButtonImage = MakeMenuButtonFaces();
  FItems = std::make_unique<TkcTitleItems>(this);
}

TkTitleBar::~TkTitleBar() {
  // the items' hover fades belong to the form's timers: end them before the items go
  FItems.reset();
}

HWND TkTitleBar::FormWindow() const { return OwnerForm ? OwnerForm->Handle() : nullptr; }

void TkTitleBar::Loaded() {
  TComponent::Loaded();
  // Makes up for the measuring that ItemChanged skipped while the form was loading.
  for (int i = 0; i < FItems->Count(); ++i)
    if (FItems->Items(i)->AutoSize()) FItems->Items(i)->MeasureContent(false);
}

void TkTitleBar::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // Drops the pointer when the image list is destroyed, so MeasureContent never reads a dead list;
  // SetImages asks for this notice through FreeNotification.
  if (Operation == TOperation::opRemove && AComponent == FImages) FImages = nullptr;
}

void TkTitleBar::SetImages(TCustomImageList* Value) {
  if (Value == FImages) return;
  FImages = Value;
  if (FImages) FImages->FreeNotification(this);
  UpdateLayout();
  NotifyForm();
}

void TkTitleBar::SetShowCaption(bool Value) {
  if (Value == FShowCaption) return;
  FShowCaption = Value;
  NotifyForm();
}

void TkTitleBar::ImagesChanged() {
  for (int i = 0; i < FItems->Count(); ++i)
    if (FItems->Items(i)->AutoSize()) FItems->Items(i)->MeasureContent(false);
  NotifyForm();
}

void TkTitleBar::NotifyForm() {
  // TitleFormLoading is also true for a null form, so it has to be tested first.
  if (TitleFormLoading(OwnerForm) || !OwnerForm->HandleAllocated()) return;
  SendItemsChanged(OwnerForm->Handle());
}

// Two passes: the first sums the visible widths for each alignment, the second gives each group a
// start and moves it on item by item, so items of a group stand in collection order.
void TkTitleBar::UpdateLayout() {
  LeftWidth = RightWidth = CenterWidth = CenterInSpaceWidth = 0;
  auto sumOf = [&](TkcItemAlign A) -> int& {
    switch (A) {
      case TkcItemAlign::tbaRight: return RightWidth;
      case TkcItemAlign::tbaCenter: return CenterWidth;
      case TkcItemAlign::tbaCenterInSpace: return CenterInSpaceWidth;
      default: return LeftWidth;
    }
  };
  for (int i = 0; i < FItems->Count(); ++i)
    if (FItems->Items(i)->Visible()) sumOf(FItems->Items(i)->Align()) += FItems->Items(i)->Width();
  // Indexed by TkcItemAlign, so the order must match the enum. With a band of 10 to 410,
  // TitleRight 500 and widths left 100, right 60, centre 80 and centre-in-space 40, the starts are
  // 10, 350, 215 and 210. The centre group is centred up to TitleRight; the last one is centred in
  // the gap between the left and right groups.
  int pos[4] = {ItemBand.Left, ItemBand.Right - RightWidth, ItemBand.Left + (TitleRight - ItemBand.Left - CenterWidth) / 2,
                ItemBand.Left + LeftWidth +
                    (ItemBand.Right - ItemBand.Left - RightWidth - LeftWidth - CenterInSpaceWidth) / 2};
  for (int i = 0; i < FItems->Count(); ++i) {
    TkcTitleBarItem* it = FItems->Items(i);
    // A hidden item takes no room and keeps its old ItemRect.
    if (!it->Visible()) continue;
    int top;
    // Menus hang from the top of the band, tabs stand on its bottom, and the rest are centred on
    // the caption's middle line.
    switch (it->Style()) {
      case TkcBtnStyle::bsMenu: top = ItemBand.Top; break;
      case TkcBtnStyle::bsTab: top = ItemBand.Bottom - it->Height(); break;
      default: top = CaptionMiddleY - it->Height() / 2; break;
    }
    int& x = pos[int(it->Align())];
    it->ItemRect = TRect(x, top, x + it->Width(), top + it->Height());
    x += it->Width();
  }
}

// ---- hints ----

THintWindow* ShowTitleHintWindow(const std::string& Hint, HWND MonitorWnd) {
  auto* hw = new THintWindow(nullptr);
  hw->SetColor(clInfoBk);
  TRect r = hw->CalcHintRect(800, Hint, nullptr);
  POINT c{0, 0};
  GetCursorPos(&c);
  r = TRect(c.x + 8, c.y + 16, c.x + 8 + r.Width(), c.y + 16 + r.Height() + 4);
  MONITORINFO mi;
  mi.cbSize = sizeof mi;
  if (GetMonitorInfoA(MonitorFromWindow(MonitorWnd, MONITOR_DEFAULTTONEAREST), &mi)) {
    // Moves the hint without shrinking it: at x 1880 and 100 wide, with the work area ending at
    // 1920, it lands on 1820 to 1920.
    if (r.Right > mi.rcWork.right) r = TRect(mi.rcWork.right - r.Width(), r.Top, mi.rcWork.right, r.Bottom);
    if (r.Bottom > mi.rcWork.bottom) r = TRect(r.Left, mi.rcWork.bottom - r.Height(), r.Right, mi.rcWork.bottom);
  }
  hw->ActivateHint(r, Hint);
  return hw;
}

void ShowItemHint(TkcTitleBarItem* Item) {
  // An existing ItemHintWindow means the hint is already up; making another would lose the pointer
  // HideItemHint needs to free it.
  if (!Item || !Item->ShowHint || Item->ItemHintWindow || Item->Hint.empty()) return;
  TkTitleBar* bar = Item->TitleBar();
  Item->ItemHintWindow = ShowTitleHintWindow(Item->Hint, bar ? bar->FormWindow() : nullptr);
}

void HideItemHint(TkcTitleBarItem* Item) {
  if (!Item || !Item->ItemHintWindow) return;
  delete Item->ItemHintWindow;
  Item->ItemHintWindow = nullptr;
}

// ---- hover fade ----

TkcItemAnimation::TkcItemAnimation(TComponent* AOwner) : TTimer(AOwner) {
  // Stays off until StartFade or StartItemAnimation turns it on, once the item and step count are
  // set.
  SetEnabled(false);
  SetInterval(12);
  SetOnTimer([this](TObject*) { Tick(); });
}

TkcItemAnimation::~TkcItemAnimation() {
  SetEnabled(false);
  FreeOverlays();
  delete FadingOverlay;
  FadingOverlay = nullptr;
  // The form owns this timer and may destroy it before the item; clearing the link keeps the item
  // from deleting it again.
  if (Item && Item->HoverAnimation == this) Item->HoverAnimation = nullptr;
}

void TkcItemAnimation::FreeOverlays() {
  OverlayImage.reset();
  delete Overlay;
  Overlay = nullptr;
}

// Step always points at the next frame. With 10 steps AlphaStep is 25: this shows 25, the ticks
// show 50 up to 225, and the tick at Step 10 shows 255. Fading out counts down from the step
// already reached. A call for the current target does nothing.
void TkcItemAnimation::StartFade(int State, bool FadeIn) {
  if (State == TargetState) return;
  TargetState = State;
  if (State != 0) {
    if (State == 2) FreeOverlays();
    Step = 1;
    FadingIn = FadeIn;
    ShowOverlay(std::min(AlphaStep(), 255));
    ++Step;
  } else {
    FadingIn = false;
    --Step;
    ShowOverlay(255);
  }
  // A single step already shows its full alpha of 255 above, so it needs no timer here.
  if (TotalSteps > 1) SetEnabled(true);
}

void TkcItemAnimation::Tick() {
  if (!Enabled()) return;
  if (FadingIn) {
    // A finished fade-in leaves the timer running as a mouse watch. TotalSteps -1 marks that full
    // alpha has been shown, so later ticks only check the cursor.
    if (Step >= TotalSteps) {
      CheckMouse();
      if (TotalSteps != -1) {
        TotalSteps = -1;
        ShowOverlay(255);
      }
      // The previous look goes only now that the new overlay covers it at full alpha.
      delete FadingOverlay;
      FadingOverlay = nullptr;
      return;
    }
    ShowOverlay(std::max(0, std::min(AlphaStep() * Step, 255)));
    ++Step;
    return;
  }
  if (Step <= 0) {
    // Matches no real state, so the next StartFade is not taken for a repeat, not even one to
    // state 0.
    TargetState = -1;
    SetEnabled(false);
    FreeOverlays();
    return;
  }
  ShowOverlay(std::min(AlphaStep() * Step, 255));
  --Step;
}

void TkcItemAnimation::CheckMouse() {
  if (!Item) return;
  RECT wr{0, 0, 0, 0};
  if (Item->HostForm && Item->HostForm->HandleAllocated()) GetWindowRect(Item->HostForm->Handle(), &wr);
  else if (HostWnd) GetWindowRect(HostWnd, &wr);
  POINT c{0, 0};
  GetCursorPos(&c);
  // ItemRect is in window coordinates, so the cursor is made relative to the window's corner
  // first.
  if (!Item->ItemRect.Contains(TPoint(c.x - wr.left, c.y - wr.top))) {
    SetEnabled(false);
    if (HostWnd) SendMessageA(HostWnd, WM_MOUSELEAVE, 0, 0);
  }
}

void TkcItemAnimation::ShowOverlay(int Alpha) {
  LastAlpha = Alpha;
  if (!Item) return;
  const int w = std::max(1, Item->ItemRect.Width()), h = std::max(1, Item->ItemRect.Height());
  // Painted once and kept until FreeOverlays or a handover; the other steps only change the alpha
  // it is shown with.
  if (!OverlayImage) {
    OverlayImage = std::make_unique<TkBitmap32>(w, h);
    if (Item->PaintProc) Item->PaintProc(Item, TRect(0, 0, w, h), 1, *OverlayImage);
    else FillArgbRect(*OverlayImage, TRect(0, 0, w, h), TColor(0x00FFFF), 255);
  }
  if (!LayeredWindowsAvailable()) return;
  if (!Overlay) {
    Overlay = new TForm(nullptr);
    Overlay->Tag = -98;
    Overlay->SetBorderStyle(TBorderStyle::bsNone);
    // WS_EX_TRANSPARENT on a layered window lets the mouse through to the form below, so hovering
    // and clicking still reach the item; WS_EX_NOACTIVATE keeps the form active.
    LONG ex = LONG(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT | WS_EX_LAYERED);
    if (Item->HostForm && Item->HostForm->FormStyle() == TFormStyle::fsStayOnTop) ex |= LONG(WS_EX_TOPMOST);
    SetWindowLongA(Overlay->Handle(), GWL_EXSTYLE, GetWindowLongA(Overlay->Handle(), GWL_EXSTYLE) | ex);
  }
  const HWND host = Item->HostForm && Item->HostForm->HandleAllocated() ? Item->HostForm->Handle() : HostWnd;
  RECT wr{0, 0, 0, 0};
  if (host) GetWindowRect(host, &wr);
  TRect r(wr.left + Item->ItemRect.Left, wr.top + Item->ItemRect.Top, 0, 0);
  r.Right = r.Left + Item->ItemRect.Width();
  r.Bottom = r.Top + Item->ItemRect.Height();
  // Centres a picture whose width differs from the item's: 30 wide over an item of 22 starts 4
  // pixels further left.
  if (r.Width() != OverlayImage->Width()) {
    r.Left -= (OverlayImage->Width() - r.Width()) / 2;
    r.Top -= (OverlayImage->Height() - r.Height()) / 2;
  }
  const bool topmost = host && (GetWindowLongA(host, GWL_EXSTYLE) & WS_EX_TOPMOST);
  // GW_HWNDPREV is the window just above the host; inserting behind it puts the overlay directly
  // over the host and under whatever covers the host.
  HWND after = topmost ? HWND_TOPMOST : host ? GetWindow(host, GW_HWNDPREV) : HWND_TOP;
  SetWindowPos(Overlay->Handle(), after ? after : HWND_TOP, r.Left, r.Top, OverlayImage->Width(), OverlayImage->Height(),
               SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING);
  UpdateLayeredFromBitmap(Overlay->Handle(), OverlayImage.get(), uint8_t(std::clamp(Alpha, 0, 255)), nullptr);
  ShowWindow(Overlay->Handle(), SW_SHOWNOACTIVATE);
}

void StartItemAnimation(TkcTitleBarItem* Item, int Steps, TCustomForm* HostForm, bool FadeIn) {
  if (!Item) return;
  TkTitleBar* bar = Item->TitleBar();
  TkcItemAnimation* a = Item->HoverAnimation;
  const int state = Item->GetItemState();
  if (!a) {
    if (!bar || !bar->OwnerForm) return;
    a = new TkcItemAnimation(bar->OwnerForm);
    Item->HoverAnimation = a;
    Item->HostForm = HostForm;
    // Window, item and step count must all be set before StartFade, which shows the first frame at
    // once.
    a->HostWnd = bar->FormWindow();
    a->Item = Item;
    a->TotalSteps = Steps;
    a->StartFade(state, true);
    return;
  }
  // On a press, or on leaving one for hover, the old overlay stays up as FadingOverlay while a new
  // picture is made, so no gap shows between the looks.
  if ((state == 1 && a->TargetState == 2) || state == 2) {
    delete a->FadingOverlay;
    a->FadingOverlay = a->Overlay;
    a->Overlay = nullptr;
    a->OverlayImage.reset();
  }
  // Makes the StartFade below a no-op, so a fade-in carries on from the current Step. A fade-out
  // turned round at Step 4 of 10 goes on with alpha 100, not from the start.
  if (FadeIn) a->TargetState = state;
  a->TotalSteps = Steps;
  a->FadingIn = FadeIn;
  a->SetEnabled(true);
  Item->HostForm = HostForm;
  a->StartFade(state, true);
  // A press does not fade: the next tick finds the last step reached and shows the new look at
  // full alpha.
  if (state == 2) a->Step = Steps;
}

}  // namespace skin
