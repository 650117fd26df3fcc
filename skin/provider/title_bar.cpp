// The provider's extra title elements: user title buttons and title-bar items. Their layout left
// of the system buttons, their painting into the form image, hit codes, hot and pressed states,
// and the one-element repaint.
#include "skin/provider/title_bar.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "skin/controls/glass_image_list.h"
#include "skin/core/dc_helpers.h"
#include "skin/core/skin_effects.h"
#include "skin/core/skin_paint.h"
#include "skin/core/skin_text.h"

namespace skin {

namespace {

// Height shared by all user buttons, so that they line up with the close button. Without a manager
// or a valid close mask it is 21 pixels.
int CloseButtonHeightOf(const TkSkinProvider& P, TkSkinManager* M) {
  if (M && M->IsMaskIndexValid(P.CloseBtn.ImageIndex)) return MaskImageHeight(M->ma()[size_t(P.CloseBtn.ImageIndex)]);
  return 21;
}

// The button must hold both the skin face and the glyph with 2 spare pixels. A 24-pixel glyph on a
// 21-pixel mask gives 26; a 16-pixel glyph leaves it at 21.
int UserButtonWidthOf(const TkTitleButton& B, TkSkinManager* M, int MaskIndex) {
  const int w = M && M->IsMaskIndexValid(MaskIndex) ? MaskImageWidth(M->ma()[size_t(MaskIndex)]) : 21;
  const int g = B.Glyph()->Empty() ? 0 : B.Glyph()->Width() + 2;
  return std::max(g, w);
}

// A glyph centred in R: a 32-bit one by its alpha, others see-through where their bottom-left
// pixel's colour is.
void DrawTitleGlyph(TkBitmap32& Img, TBitmap* Glyph, TRect R, int Shift) {
  if (!Glyph || Glyph->Empty()) return;
  TkBitmap32 src = BitmapToArgb(Glyph);
  // Centring example: a 16-pixel glyph in a 30-pixel rectangle starts 7 pixels in. Shift moves it
  // right and down by the same amount, which the callers use for the pressed look.
  const int x = R.Left + (R.Width() - src.Width()) / 2 + Shift, y = R.Top + (R.Height() - src.Height()) / 2 + Shift;
  if (Glyph->PixelFormat() == TPixelFormat::pf32bit) {
    AlphaBlendRect(TRect(x, y, x + src.Width(), y + src.Height()), TRect(0, 0, src.Width(), src.Height()), Img, &src,
                   BuildCacheInfo(&Img, 0, 0), true);
    return;
  }
  // The pixel is ARGB while TColor holds blue in the high byte, so red and blue change places:
  // 0xFF112233 becomes 0x332211.
  const uint32_t key = src.At(0, src.Height() - 1);
  CopyBitmapKeyed(Img, src, x, y, TColor(((key & 0xFF) << 16) | (key & 0xFF00) | ((key >> 16) & 0xFF)));
}

// Text has two looks, normal and hot, so a pressed element (state 2) uses the hot values too. The
// glow helpers below follow the same rule.
TColor SectionFontColor(const TkGeneralData& S, int State) { return State > 0 ? S.HotFontColor[0] : S.FontColor[0]; }
int SectionGlowSize(const TkGeneralData& S, int State) { return State > 0 ? S.HotTextGlowSize : S.TextGlowSize; }
TColor SectionGlowColor(const TkGeneralData& S, int State) { return State > 0 ? S.HotTextGlowColor : S.TextGlowColor; }

// A down-pointing triangle W wide, centred on CenterY, starting at X.
void DrawDropDownMark(TkBitmap32& Img, int X, int CenterY, int W, TColor Color) {
  // Each row loses one pixel on both sides. W = 7 gives 4 rows of 7, 5, 3 and 1 pixels, the first
  // one 2 pixels above CenterY. Pixels outside the image are skipped.
  const int h = (W + 1) / 2;
  const uint32_t c = 0xFF000000u | (uint32_t(Color & 0xFF) << 16) | (uint32_t(Color) & 0xFF00) | ((uint32_t(Color) >> 16) & 0xFF);
  for (int row = 0; row < h; ++row) {
    const int y = CenterY - h / 2 + row;
    for (int x = X + row; x < X + W - row; ++x)
      if (Img.Contains(x, y)) Img.At(x, y) = c;
  }
}

}  // namespace

// ---- user title buttons ----

TkTitleButton::TkTitleButton(TCollection* Collection) : TCollectionItem(Collection) {}

// The button owns its hint window, so the window has to go with it.
TkTitleButton::~TkTitleButton() { HideTitleButtonHint(this); }

// Null when the button is not in a TkTitleButtons collection; callers must check.
TkSkinProvider* TkTitleButton::Provider() const {
  auto* c = dynamic_cast<TkTitleButtons*>(Collection());
  return c ? c->Provider() : nullptr;
}

void TkTitleButton::AssignTo(TPersistent* Dest) {
  auto* d = dynamic_cast<TkTitleButton*>(Dest);
  if (!d) {
    TPersistent::AssignTo(Dest);
    return;
  }
  d->Enabled = Enabled;
  d->SetGlyph(FGlyph.get());
  d->Hint = Hint;
  d->SetName(FName);
  d->UseSkinData = UseSkinData;
  d->OnMouseDown = OnMouseDown;
  d->OnMouseUp = OnMouseUp;
}

// A null argument installs an empty bitmap, so Glyph() can still be dereferenced. The fade is
// reset because it was started for the old picture.
void TkTitleButton::SetGlyph(TBitmap* V) {
  if (V) FGlyph->Assign(V);
  else FGlyph = std::make_unique<TBitmap>();
  Rec.Fade.Reset();
}

void TkTitleButton::SetVisible(bool V) {
  if (V == FVisible) return;
  FVisible = V;
  if (TkSkinProvider* p = Provider()) p->RepaintNonClient();
}

TkTitleButtons::TkTitleButtons(TkSkinProvider* AOwner)
    : TCollection(TCollection::ItemsOf<TkTitleButton>()), FOwner(AOwner) {
  PropName = "TitleButtons";
}

TPersistent* TkTitleButtons::GetOwner() { return FOwner; }

void ShowTitleButtonHint(TkTitleButton* Button) {
  // An existing hint window stays as it is, so repeated calls do not create a second one.
  if (!Button || Button->HintWindow || Button->Hint.empty()) return;
  TkSkinProvider* p = Button->Provider();
  HWND w = p && p->OwnerForm && p->OwnerForm->HandleAllocated() ? p->OwnerForm->Handle() : nullptr;
  Button->HintWindow = ShowTitleHintWindow(Button->Hint, w);
}

void HideTitleButtonHint(TkTitleButton* Button) {
  if (!Button || !Button->HintWindow) return;
  delete Button->HintWindow;
  Button->HintWindow = nullptr;
}

// ---- title-bar items: skin ----

void InitTitleItemSkin(TkSkinManager* M, TkcTitleBarItem* Item) {
  if (!M || !Item) return;
  auto* sd = dynamic_cast<TkcItemSkinData*>(Item->PainterData.get());
  if (!sd) return;
  // Both indices are cleared first, so a failed lookup leaves -1 and not an index into the
  // previous skin. Painting takes -1 as having no section.
  sd->ItemSectionIndex = -1;
  sd->BorderMaskIndex = -1;
  std::string name;
  if (!Item->SkinSection().empty() && M->FindSectionIndex(Item->SkinSection()) >= 0) name = Item->SkinSection();
  auto tryName = [&](const char* N) {
    if (name.empty() && M->FindSectionIndex(N) >= 0) name = N;
  };
  // The item's own section wins if the skin has it. Otherwise the names for its style are tried in
  // order, and tryName does nothing once one is found: a tab takes TB_TAB, and TABTOP only if that
  // is missing.
  switch (Item->Style()) {
    case TkcBtnStyle::bsButton: tryName("TB_BTN"); tryName("TOOLBUTTON"); break;
    case TkcBtnStyle::bsMenu: tryName("TB_MENUBTN"); break;
    case TkcBtnStyle::bsTab: tryName("TB_TAB"); tryName("TABTOP"); break;
    default: break;
  }
  sd->SkinSection = name;
  if (name.empty()) return;
  sd->ItemSectionIndex = M->FindSectionIndex(name);
  sd->BorderMaskIndex = M->FindMaskInherited(sd->ItemSectionIndex, name, "BORDERSMASK");
}

// Gives each item its skin data and hooks its painting and section changes to this provider. The
// hooks capture this, so they must not be called once the provider is gone. Items added later have
// no hooks until this runs again.
void TkSkinProvider::InitTitleBarItems() {
  if (!TitleBar) return;
  TkSkinManager* M = SkinManager();
  for (int i = 0; i < TitleBar->Items()->Count(); ++i) {
    TkcTitleBarItem* it = TitleBar->Items()->Items(i);
    if (!dynamic_cast<TkcItemSkinData*>(it->PainterData.get())) it->PainterData = std::make_unique<TkcItemSkinData>();
    InitTitleItemSkin(M, it);
    it->PaintProc = [this](TkcTitleBarItem* I, TRect R, int State, TkBitmap32& Bmp) {
      PaintTitleBarItem(*this, I, R, State, Bmp);
    };
    // The manager is asked for at call time instead of capturing M, so a later change of manager
    // is respected.
    it->SectionChangeProc = [this](TkcTitleBarItem* I) { InitTitleItemSkin(SkinManager(), I); };
  }
}

void TkSkinProvider::SetTitleBar(TkTitleBar* Value) {
  if (Value == TitleBar) return;
  TitleBar = Value;
  if (TitleBar) {
    TitleBar->FreeNotification(this);
    // Before a skin is applied only the pointer is stored, since there are no sections to look up
    // yet.
    if (SkinApplied) InitTitleBarItems();
  }
  if (SkinApplied) MarkBackgroundChanged();
}

void TkSkinProvider::FreeExtraElementAnimations() {
  if (FTitleButtons)
    for (int i = 0; i < FTitleButtons->Count(); ++i) FTitleButtons->Items(i)->Rec.Fade.Reset();
  // During destruction the bar is left alone, as it may already have been destroyed along with the
  // form's other components.
  if (TitleBar && !ComponentState().Contains(csDestroying))
    for (int i = 0; i < TitleBar->Items()->Count(); ++i) TitleBar->Items()->Items(i)->FreeHoverAnimation();
}

// ---- title-bar items: painting ----

void PaintTitleBarItem(TkSkinProvider& P, TkcTitleBarItem* Item, TRect R, int State, TkBitmap32& Bmp) {
  auto* sd = Item ? dynamic_cast<TkcItemSkinData*>(Item->PainterData.get()) : nullptr;
  TkSkinManager* M = P.SkinManager();
  TkTitleBar* bar = Item ? Item->TitleBar() : nullptr;
  if (!sd || !M || !bar) return;
  const int si = M->IsSectionIndexValid(sd->ItemSectionIndex) ? sd->ItemSectionIndex : -1;
  // True when painting straight into the form image, where the title is already behind the item.
  // Any other bitmap is cleared first and takes its background from the form image.
  const bool formImage = P.SkinData && &Bmp == P.SkinData->CacheBitmap.get();
  TkBitmap32 half;
  // A disabled item is drawn at full strength into a copy of the bitmap. The last step blends that
  // copy back, which fades picture, text and face together.
  TkBitmap32& target = Item->Enabled ? Bmp : (half = Bmp);
  // A zero width means the content has not been measured yet; the tab centring below needs the
  // size.
  if (Item->ImageSize.cx == 0) Item->MeasureContent(!Item->AutoSize());
  TkcFontData& fd = *Item->FontData;
  fd.PrepareActualFont();
  const TkTextFont font = fd.TextFont();
  const TkGeneralData* sec = si >= 0 ? &M->gd()[size_t(si)] : nullptr;
  // Limits the state to the two text looks and to what the section has. State 2 becomes 1, and a
  // section with a single state always gives 0.
  const int cs = sec ? std::min({State, sec->States - 1, 1}) : 0;
  TColor color = fd.UseSysColor() && sec ? SectionFontColor(*sec, cs) : fd.Font->Color();
  int glowSize = fd.UseSysGlowing() ? (sec ? SectionGlowSize(*sec, cs) : 0) : fd.GlowSize();
  TColor glowColor = fd.UseSysGlowing() ? (sec ? SectionGlowColor(*sec, cs) : 0) : fd.GlowColor();
  if (!formImage) FillArgbRect(target, R, 0, 0);
  const TkcCacheInfo bg = BuildCacheInfo(formImage || !P.SkinData->CacheBitmap ? &target : P.SkinData->CacheBitmap.get(), 0, 0);
  auto paintSection = [&](int St, TRect Area) {
    if (si < 0) return;
    // A state the section lacks falls back to its last one: state 2 with two states paints state
    // 1. The inner max keeps the result from going negative when the section has none.
    PaintSectionItem(si, sd->SkinSection, bg, std::min(St, std::max(0, sec->States - 1)), Area, TPoint(0, 0), target, M);
  };
  const int barH = bar->ItemBand.Height();
  switch (Item->Style()) {
    case TkcBtnStyle::bsButton:
    case TkcBtnStyle::bsInfo:
      paintSection(State, R);
      // Applies only at rest and without an own section name; a hot or pressed item keeps the
      // colours of its section. Colours and glow set by the user are not overridden.
      if (Item->SkinSection().empty() && State == 0 && P.TitleSectionIndex >= 0) {
        // a plain item's text looks like the caption
        const TkGeneralData& ts = M->gd()[size_t(P.TitleSectionIndex)];
        const int ta = std::min(P.IsActive ? 1 : 0, 1);
        if (fd.UseSysColor()) color = SectionFontColor(ts, ta);
        if (fd.UseSysGlowing()) {
          glowSize = SectionGlowSize(ts, ta);
          glowColor = SectionGlowColor(ts, ta);
        }
      }
      break;
    case TkcBtnStyle::bsMenu:
      if (si < 0) {
        // The built-in face stays 2 pixels shorter than the band, but only if the band is tall
        // enough to leave something.
        if (barH > 2) R.Bottom = std::min(R.Bottom, R.Top + barH - 2);
        // The built-in image holds three faces side by side, each 17 wide and 20 high. State 2
        // takes the columns from 34 up to 51.
        const int face = std::clamp(State, 0, 2);
        StretchNineSlice(target, bar->MenuButtonImage, R, TRect(face * 17, 0, face * 17 + 17, 20), TRect(8, 2, 8, 4));
        if (fd.UseSysColor()) color = TColor(0xFFFFFF);
        if (fd.UseSysGlowing()) {
          glowSize = 2;
          glowColor = TColor(0x0E5A8D);
        }
      } else {
        paintSection(State, R);
      }
      break;
    case TkcBtnStyle::bsTab: {
      const int st = std::min(State, 1);
      // A tab that is too tall loses height at the top, so its bottom edge stays in place. With a
      // 24-pixel band, a 30-pixel tab is cut to 22.
      if (barH > 2 && R.Height() > barH - 2) R.Top = R.Bottom - (barH - 2);
      if (si >= 0) {
        TRect tr = R;
        if (!Item->Down()) tr.Top += 2;  // a tab that is not down sits lower
        paintSection(Item->Down() ? 2 : st, tr);
      }
      // The face is already painted, so R can now shrink to the centred content. A 101-pixel tab
      // with 60 pixels of content starts it 20 pixels in.
      R.Left += (R.Width() - Item->ImageSize.cx - 1) / 2;
      R.Right = R.Left + Item->ImageSize.cx;
      break;
    }
    default: break;
  }
  // content: picture, caption, drop-down mark
  int x = R.Left + Item->MenuPad() + (Item->Style() == TkcBtnStyle::bsTab ? 0 : bar->ItemsMargin);
  const int midY = R.Top + Item->Height() / 2;
  const int idx = Item->ImageIndexForState(State);
  TCustomImageList* images = bar->Images();
  const bool caption = !Item->Caption().empty();
  // The image list comes before the item's glyph, which is used only when there is no valid image
  // for this state.
  if (images && idx >= 0 && idx < images->Count()) {
    TIcon icon;
    images->GetIcon(idx, &icon);
    BlendIconIntoImage(target, icon.Handle(), TRect(x, midY - images->Height() / 2, x + images->Width(),
                                                    midY - images->Height() / 2 + images->Height()));
    if (caption) x += images->Width() + Item->Spacing();
  } else if (!Item->Glyph()->Empty()) {
    const int gw = Item->Glyph()->Width() / std::max(1, Item->NumGlyphs()), gh = Item->Glyph()->Height();
    DrawTitleGlyph(target, Item->Glyph(), TRect(x, midY - gh / 2, x + gw, midY - gh / 2 + gh), 0);
    if (caption) x += gw + Item->Spacing();
  }
  int textRight = x;
  if (caption) {
    const TSize ts = FontTextSize(font, Item->Caption());
    // The text ends at the item's right edge even if it is wider; the end-ellipsis format then
    // shortens it. The glow is drawn first so that the letters lie on top of it.
    const TRect tr(x, midY - ts.cy / 2, std::min<int>(R.Right, x + ts.cx + 1), midY - ts.cy / 2 + ts.cy);
    const unsigned fmt = DT_SINGLELINE | DT_END_ELLIPSIS | DT_VCENTER | DT_NOPREFIX;
    if (glowSize > 0) DrawTextGlow(target, Item->Caption(), tr, fmt, 15, glowSize, glowColor, fd.TextGlowMask, font);
    DrawArgbTextColor(target, Item->Caption(), tr, fmt, color, font);
    textRight = tr.Right;
  }
  if ((Item->Style() == TkcBtnStyle::bsButton || Item->Style() == TkcBtnStyle::bsMenu) && Item->DropdownMenu)
    DrawDropDownMark(target, textRight + 1 + (Item->Style() == TkcBtnStyle::bsMenu ? 3 : 0), midY,
                     TitleItemArrowWidthOf(font), color);
  // An alpha of 128 mixes the finished copy with the untouched bitmap at about half strength,
  // within R only. For a tab, R has been narrowed to its content by now.
  if (!Item->Enabled) BlendBitmapRect(Bmp, half, 128, R, R.TopLeft());
}

// ---- layout, painting and hit test of the extra elements ----

bool TkSkinProvider::IsTitleElementCode(int Code) {
  // Tests only the number ranges, both ends included. The code may still belong to a hidden or
  // removed element, which the two lookups below report as null.
  return (Code >= UserButtonCodeBase && Code <= UserButtonCodeBase + 100) ||
         (Code >= TitleItemCodeBase && Code <= TitleItemCodeBase + 255);
}

// A code is the base plus the index in the collection, so it is valid only until the collection's
// order changes. Hidden buttons count as absent, which keeps them from taking mouse states or
// being painted.
TkTitleButton* TkSkinProvider::UserButtonByCode(int Code) const {
  const int i = Code - UserButtonCodeBase;
  if (!FTitleButtons || i < 0 || i >= FTitleButtons->Count()) return nullptr;
  TkTitleButton* b = FTitleButtons->Items(i);
  return b->Visible() ? b : nullptr;
}

TkcTitleBarItem* TkSkinProvider::TitleItemByCode(int Code) const {
  const int i = Code - TitleItemCodeBase;
  if (!TitleBar || i < 0 || i >= TitleBar->Items()->Count()) return nullptr;
  TkcTitleBarItem* it = TitleBar->Items()->Items(i);
  return it->Visible() ? it : nullptr;
}

void TkSkinProvider::AdoptFormTitleBar() {
  // a bar made after the provider is not recognisable while it is being inserted: look again
  if (TitleBar || !OwnerForm) return;
  // The search runs backwards, so with several bars on the form the one added last is taken.
  for (int i = OwnerForm->ComponentCount() - 1; i >= 0; --i)
    if (auto* bar = dynamic_cast<TkTitleBar*>(OwnerForm->Components(i))) {
      SetTitleBar(bar);
      return;
    }
}

// Places the elements from right to left and returns the new left limit. X starts at the right end
// of the free space and moves left past each visible button; the title items get what remains. Hit
// testing and painting use the rectangles stored here, so this must run before them.
int TkSkinProvider::LayoutExtraTitleElements(int X, int TitleRight, int TitleTop) {
  AdoptFormTitleBar();
  TkSkinManager* M = SkinManager();
  const int L = LargeTitleButtons ? 1 : 0;
  const int space = M ? M->SkinData().BISpace : 0;
  const int closeH = CloseButtonHeightOf(*this, M);
  if (FTitleButtons && FTitleButtons->Count() > 0) {
    X -= 6;
    for (int i = 0; i < FTitleButtons->Count(); ++i) {
      TkTitleButton* b = FTitleButtons->Items(i);
      // Hidden buttons receive a code too, because codes follow the index and not the visible
      // order.
      b->Rec.HitCode = UserButtonCodeBase + i;
      b->Rec.ImageIndex = b->UseSkinData && M && M->IsMaskIndexValid(UserButtonMaskIndex) ? UserButtonMaskIndex : -1;
      if (!b->Visible()) {
        // The empty rectangle clears an earlier position; painting and hit testing skip buttons
        // without width.
        b->Rec.Rect = TRect();
        continue;
      }
      // The width follows the skin mask even for a button that does not draw it, so buttons with
      // and without skin data match in size.
      const int w = UserButtonWidthOf(*b, M, UserButtonMaskIndex);
      const int top = TitleCenterY - closeH / 2;
      // With X = 494, a width of 21, a height of 21 and a centre at 15, the rectangle runs from
      // 473 to 494 and from 5 to 26. The skin's spacing is added only for large title buttons.
      b->Rec.Rect = TRect(X - w, top, X, top + closeH);
      X = b->Rec.Rect.Left - space * L;
    }
  }
  if (TitleBar) {
    TitleBar->TitleRight = TitleRight;
    TitleBar->CaptionMiddleY = TitleCenterY;
    // The band begins 6 pixels after the icon, or right at its edge when the icon has no width. It
    // ends 6 pixels before the last button placed.
    const int left = IconRect.Right + (IconRect.Right != IconRect.Left ? 6 : 0);
    TitleBar->ItemBand = TRect(left, TitleTop, X - 6, TitleBottom);
    // The bar places its items inside ItemBand, so the band has to be set first.
    TitleBar->UpdateLayout();
  }
  return X;
}

// The space left for the caption between the left and right items, with 8 pixels free on both
// sides. A band from 30 to 400 with widths of 50 and 40 gives 88 to 352. On a crowded bar Right
// can fall below Left, so the caller must check.
bool TkSkinProvider::TitleBarCaptionBand(int& Left, int& Right, int& CenterY) const {
  if (!TitleBar) return false;
  Left = TitleBar->ItemBand.Left + TitleBar->LeftWidth + 8;
  Right = TitleBar->ItemBand.Right - TitleBar->RightWidth - 8;
  CenterY = TitleBar->CaptionMiddleY;
  return true;
}

void TkSkinProvider::PaintExtraTitleElements(TkBitmap32& Img) {
  TkSkinManager* M = SkinManager();
  if (!M) return;
  TkcCacheInfo bg = BuildCacheInfo(&Img, 0, 0);
  if (FTitleButtons)
    for (int i = 0; i < FTitleButtons->Count(); ++i) {
      TkTitleButton* b = FTitleButtons->Items(i);
      if (!b->Visible() || b->Rec.Rect.Width() <= 0) continue;
      if (M->IsMaskIndexValid(b->Rec.ImageIndex)) {
        const TkMaskData& mask = M->ma()[size_t(b->Rec.ImageIndex)];
        // Only a button at rest is dimmed; under the mouse it shows its full look even on an
        // inactive form.
        const bool dim = (!b->Enabled || !IsActive) && b->Rec.State == 0;
        DrawMaskGlyph(Img, b->Rec.Rect.Left, b->Rec.Rect.Top, mask, std::min<int>(b->Rec.State, mask.FrameCount - 1), bg,
                      dim ? 0 : 1);
      }
      DrawTitleGlyph(Img, b->Glyph(), b->Rec.Rect, b->Rec.State == 2 ? 1 : 0);
    }
  if (!TitleBar) return;
  // items from the last to the first; a pressed tab last, so that it lies on top
  const int W = Img.Width();
  for (int pass = 0; pass < 2; ++pass)
    for (int i = TitleBar->Items()->Count() - 1; i >= 0; --i) {
      TkcTitleBarItem* it = TitleBar->Items()->Items(i);
      const bool pressedTab = it->Style() == TkcBtnStyle::bsTab && it->Down();
      // Items that touch or pass the image's edges are skipped whole and not clipped. This also
      // drops items whose rectangle is still empty at 0.
      if (pressedTab != (pass == 1) || !it->Visible() || it->ItemRect.Left <= 0 || it->ItemRect.Right >= W) continue;
      PaintTitleBarItem(*this, it, it->ItemRect, it->GetItemState(), Img);
    }
}

// Gives three kinds of answer: an element's code if it can be pressed, HTCLIENT if it is there but
// must not react, and 0 if nothing here claims the point. User buttons are asked before title
// items.
int TkSkinProvider::ExtraTitleHitTest(TPoint P) const {
  if (FTitleButtons)
    for (int i = 0; i < FTitleButtons->Count(); ++i) {
      const TkTitleButton* b = FTitleButtons->Items(i);
      if (b->Visible() && b->Rec.Rect.Width() > 0 && b->Rec.Rect.Contains(P))
        return b->Enabled ? UserButtonCodeBase + i : HTCLIENT;
    }
  if (TitleBar)
    for (int i = 0; i < TitleBar->Items()->Count(); ++i) {
      const TkcTitleBarItem* it = TitleBar->Items()->Items(i);
      if (!it->Visible() || !it->ItemRect.Contains(P)) continue;
      // Spacers and info texts answer 0, as if the bare title were there.
      if (it->Style() == TkcBtnStyle::bsSpacing || it->Style() == TkcBtnStyle::bsInfo) return 0;
      // A tab that is already down has nothing left to select, so it is as inert as a disabled
      // item.
      if (!it->Enabled || (it->Style() == TkcBtnStyle::bsTab && it->Down())) return HTCLIENT;
      return TitleItemCodeBase + i;
    }
  return 0;
}

// The left edge of the leftmost visible element. With none it stays INT32_MAX, so a caller can
// take the minimum with its own limit without a special case.
int TkSkinProvider::ExtraElementsLeft() const {
  int left = INT32_MAX;
  if (FTitleButtons)
    for (int i = 0; i < FTitleButtons->Count(); ++i)
      if (const TkTitleButton* b = FTitleButtons->Items(i); b->Visible() && b->Rec.Rect.Width() > 0)
        left = std::min(left, int(b->Rec.Rect.Left));
  if (TitleBar)
    for (int i = 0; i < TitleBar->Items()->Count(); ++i)
      if (const TkcTitleBarItem* it = TitleBar->Items()->Items(i); it->Visible() && it->ItemRect.Width() > 0)
        left = std::min(left, int(it->ItemRect.Left));
  return left;
}

void TkSkinProvider::PaintCaptionGlow(TkBitmap32& Img, const std::string& Text, TRect R, unsigned Format, int Section,
                                      const TkTextFont& Font) {
  TkSkinManager* M = SkinManager();
  if (!M || !M->IsSectionIndexValid(Section) || Text.empty()) return;
  const TkGeneralData& s = M->gd()[size_t(Section)];
  // An active form uses the section's hot glow values and an inactive one the normal values. A
  // size of zero or less means no glow. Only the glow is drawn here, not the text.
  const int size = IsActive ? s.HotTextGlowSize : s.TextGlowSize;
  if (size <= 0) return;
  DrawTextGlow(Img, Text, R, Format, 15, size, IsActive ? s.HotTextGlowColor : s.TextGlowColor,
               IsActive ? CaptionGlowActive : CaptionGlowInactive, Font);
}

// ---- states ----

void TkSkinProvider::ExtraElementLeft(int Code, bool Repaint) {
  // A code without a visible element ends this without a repaint. The state is changed before
  // painting, because PaintExtraElement reads it from the element.
  if (TkTitleButton* b = UserButtonByCode(Code)) {
    b->Rec.State = 0;
    HideTitleButtonHint(b);
  } else if (TkcTitleBarItem* it = TitleItemByCode(Code)) {
    // The item is used again after the handler returns, so the handler must not delete it. The
    // same holds for OnMouseEnter.
    if (it->OnMouseLeave) it->OnMouseLeave(it);
    it->SetItemState(0);
    HideItemHint(it);
  } else {
    return;
  }
  if (Repaint) PaintExtraElement(Code);
}

void TkSkinProvider::ExtraElementEntered(int Code, bool Repaint) {
  if (TkTitleButton* b = UserButtonByCode(Code)) {
    b->Rec.State = 1;
    ShowTitleButtonHint(b);
  } else if (TkcTitleBarItem* it = TitleItemByCode(Code)) {
    if (it->OnMouseEnter) it->OnMouseEnter(it);
    it->SetItemState(1);
    ShowItemHint(it);
  } else {
    return;
  }
  if (Repaint) PaintExtraElement(Code);
}

// Returns true when the press is held and a release has to follow through ReleaseExtraElement.
// False means no element was hit or the press is already over, as with tabs and drop-down menus.
bool TkSkinProvider::PressExtraElement(int Code, int X, int Y) {
  if (TkTitleButton* b = UserButtonByCode(Code)) {
    b->Rec.State = 2;
    HideTitleButtonHint(b);
    TitleButtonPressed = true;
    // Painted before the handler runs, so the pressed look is visible even if the handler takes
    // long.
    PaintExtraElement(Code);
    b->DoMouseDown(TMouseButton::mbLeft, TShiftState(), X, Y);
    return true;
  }
  TkcTitleBarItem* it = TitleItemByCode(Code);
  if (!it) return false;
  it->SetItemState(2);
  HideItemHint(it);
  if (it->Style() == TkcBtnStyle::bsTab) {
    // a tab changes at once: no press is held
    it->FreeHoverAnimation();
    HotHitCode = -1;
    it->MouseDown(TMouseButton::mbLeft, TShiftState(), X, Y);
    return false;
  }
  TitleButtonPressed = true;
  PaintExtraElement(Code);
  // Worked out before MouseDown, whose handlers may change the item or its menu; after that call
  // the item is not touched again.
  const bool menu = it->DropdownMenu && it->DropdownMenu->Items() && it->DropdownMenu->Items()->Count() > 0 &&
                    (it->Style() == TkcBtnStyle::bsButton || it->Style() == TkcBtnStyle::bsMenu);
  it->MouseDown(TMouseButton::mbLeft, TShiftState(), X, Y);
  if (menu) {
    // the menu took the release: the press is over
    TitleButtonPressed = false;
    HotHitCode = 0;
    return false;
  }
  return true;
}

// PressedCode is the element that took the press and Code is what lies under the mouse now. If
// they are equal the element goes back to hot; otherwise it is left and the new element, if there
// is one, becomes hot.
void TkSkinProvider::ReleaseExtraElement(int PressedCode, int Code, int X, int Y) {
  TitleButtonPressed = false;
  const bool over = Code == PressedCode;
  if (TkTitleButton* b = UserButtonByCode(PressedCode)) {
    b->Rec.State = over ? 1 : 0;
    // A user button hears of the release only when the mouse is still over it, so dragging away
    // cancels the click.
    if (over) b->DoMouseUp(TMouseButton::mbLeft, TShiftState(), X, Y);
  } else if (TkcTitleBarItem* pressed = TitleItemByCode(PressedCode)) {
    pressed->SetItemState(over ? 1 : 0);
    // Unlike user buttons, the release goes to whichever title item is under the mouse, which need
    // not be the pressed one.
    if (TkcTitleBarItem* at = TitleItemByCode(Code)) at->MouseUp(TMouseButton::mbLeft, TShiftState(), X, Y);
    // released elsewhere: the press ends without a click, so the item takes the next one
    pressed->PressStarted = false;
  }
  if (over) {
    // still under the mouse: hot again without a new enter
    HotHitCode = Code;
    PaintExtraElement(Code);
    return;
  }
  ExtraElementLeft(PressedCode, true);
  // Cleared before SetHotButton, so the old element no longer counts as hot when the new one is
  // set.
  HotHitCode = 0;
  SetHotButton(IsTitleElementCode(Code) ? Code : 0, true);
}

// Repaints one element in the form image and copies just its rectangle to the window, without a
// full title repaint. For a user button a fade window may take over, and then nothing is copied
// here.
void TkSkinProvider::PaintExtraElement(int Code) {
  TkTitleButton* b = UserButtonByCode(Code);
  TkcTitleBarItem* it = b ? nullptr : TitleItemByCode(Code);
  if ((!b && !it) || !OwnerForm || !OwnerForm->HandleAllocated() || !SkinData->CacheBitmap) return;
  TkBitmap32& img = *SkinData->CacheBitmap;
  const TRect r = b ? b->Rec.Rect : it->ItemRect;
  // Elements that were not placed, or that would run into the icon on a narrow form, are not
  // drawn.
  if (r.Width() <= 0 || r.Left < IconRect.Right) return;
  // the clean title under the element, then the element in its state
  CopyRect(img, r.Left, r.Top, WorkBitmap,
           TRect(r.Left - WorkBitmapOrigin.X, r.Top - WorkBitmapOrigin.Y, r.Right - WorkBitmapOrigin.X,
                 r.Bottom - WorkBitmapOrigin.Y));
  // FInFadeWindow stops a loop: ShowButtonFadeWindow calls back here for the face under its
  // window, and that call must paint directly instead of starting another fade. Child forms also
  // paint directly.
  if (b && !FInFadeWindow && LayeredWindowsAvailable() && !OwnerForm->Parent() && ProviderState == 0) {
    // a layered window per button shows the fade; the timer steps it with the system buttons'
    const int alpha = b->Rec.Fade.Start(b->Rec.State, b->Rec.State == 2 ? 1 : 10, b->Rec.State != 0);
    if (b->Rec.Fade.TimerOn()) EnsureFadeTimer();
    // If the window cannot be shown, the code goes on and paints the button directly, so the new
    // state is still visible.
    if (alpha >= 0 && ShowButtonFadeWindow(Code, b->Rec, alpha)) return;
    if (alpha < 0 && b->Rec.Fade.TimerOn()) return;  // the next tick shows it
  }
  if (b) {
    TkSkinManager* M = SkinManager();
    if (M && M->IsMaskIndexValid(b->Rec.ImageIndex)) {
      const TkMaskData& mask = M->ma()[size_t(b->Rec.ImageIndex)];
      DrawMaskGlyph(img, r.Left, r.Top, mask, std::min<int>(b->Rec.State, mask.FrameCount - 1), BuildCacheInfo(&img, 0, 0),
                    !IsActive && b->Rec.State == 0 ? 0 : 1);
    }
    DrawTitleGlyph(img, b->Glyph(), r, b->Rec.State == 2 ? 1 : 0);
  } else {
    PaintTitleBarItem(*this, it, r, it->GetItemState(), img);
    if (LayeredWindowsAvailable() && !OwnerForm->Parent())
      StartItemAnimation(it, 10, nullptr, it->GetItemState() != 0);
  }
  // A window DC has its origin at the window's corner, not the client area's. The form image uses
  // the same origin, so one set of coordinates serves both.
  HDC dc = GetWindowDC(OwnerForm->Handle());
  if (!dc) return;
  BlitToDc(dc, r.Left, r.Top, r.Width(), r.Height(), img, r.Left, r.Top);
  ReleaseDC(OwnerForm->Handle(), dc);
}

}  // namespace skin

namespace skin {

// ---- system button fades in layered windows ----

bool TkSkinProvider::ShowButtonFadeWindow(int Code, TitleButtonRec& B, int Alpha) {
  // Shows one step of a button's fade in a layered window over the form. Returns false when no
  // window could be shown, which tells PaintExtraElement to paint the state itself.
  if (FInFadeWindow) return false;  // painting the face under the window
  if (!OwnerForm || !OwnerForm->HandleAllocated() || !SkinData->CacheBitmap) {
    // With no form image left to lie under it, an existing fade window for this button is removed.
    FFadeWindows.Drop(Code);
    return false;
  }
  TkSkinManager* M = SkinManager();
  if (!M || !M->IsMaskIndexValid(B.ImageIndex) || B.Rect.Width() <= 0) return false;
  TkcButtonFadeWindow* fw = FFadeWindows.FrameWindow(Code, B.State, Alpha);
  if (!fw) return false;
  // the form image keeps the normal face under the window
  const int state = B.State;
  // The state is set to 0 only while the face below is painted, since the paint code reads it from
  // the record. It must be put back afterwards, or the button would forget that it is hot or
  // pressed.
  B.State = 0;
  FInFadeWindow = true;
  TkTitleButton* user = UserButtonByCode(Code);
  if (user) PaintExtraElement(Code);
  else ShowTitleButtonLook(Code, -1);
  FInFadeWindow = false;
  B.State = state;
  // The face is built on the clean title from WorkBitmap, whose coordinates start at
  // WorkBitmapOrigin. A button at 300 with an origin of 10 is read from 290.
  TkBitmap32 face = TitleButtonFace(WorkBitmap,
                                    TRect(B.Rect.Left - WorkBitmapOrigin.X, B.Rect.Top - WorkBitmapOrigin.Y,
                                          B.Rect.Right - WorkBitmapOrigin.X, B.Rect.Bottom - WorkBitmapOrigin.Y),
                                    M->ma()[size_t(B.ImageIndex)], fw->FaceState);
  // The face bitmap starts at 0,0, so the glyph is centred in the bitmap's own size and not in the
  // button's place on the form.
  if (user) DrawTitleGlyph(face, user->Glyph(), TRect(0, 0, face.Width(), face.Height()), fw->FaceState == 2 ? 1 : 0);
  const TPoint o = FormScreenOrigin();
  // The layered window is placed in screen coordinates, so the form's screen origin is added. The
  // window just above the form in the z-order is passed along with them.
  TkcTitleFadeWindows::Show(*fw, face, TRect(o.X + B.Rect.Left, o.Y + B.Rect.Top, o.X + B.Rect.Right, o.Y + B.Rect.Bottom),
                            GetWindow(OwnerForm->Handle(), GW_HWNDPREV), Alpha);
  return true;
}

void TkSkinProvider::FreeButtonFadeWindows() { FFadeWindows.Clear(); }

// Advances the running fades by one tick. The result tells whether any button still needs the
// timer, so hidden buttons and finished fades do not keep it going.
bool TkSkinProvider::StepUserButtonFades() {
  bool any = false;
  if (!FTitleButtons) return false;
  for (int i = 0; i < FTitleButtons->Count(); ++i) {
    TkTitleButton* b = FTitleButtons->Items(i);
    const int code = UserButtonCodeBase + i;
    if (!b->Visible() || !b->Rec.Fade.TimerOn()) continue;
    bool finished = false;
    const int alpha = b->Rec.Fade.Tick(finished);
    // A fade that has ended, or a hot or pressed face that is fully opaque, no longer needs its
    // window.
    if (finished || (alpha >= 255 && b->Rec.State != 0)) {
      // the look is reached: the form image takes it, the window goes
      FFadeWindows.Drop(code);
      // The flag makes PaintExtraElement draw straight to the form; without it the call would
      // start a fade again.
      FInFadeWindow = true;
      PaintExtraElement(code);
      FInFadeWindow = false;
      // A fade that reached full strength but is not finished goes on, because the check for the
      // mouse leaving below still depends on the timer.
      if (finished) continue;
    } else if (alpha >= 0) {
      ShowButtonFadeWindow(code, b->Rec, alpha);
    }
    if (alpha < 0 && b->Rec.State == 1) {
      // fully hot: the fade only watches for the mouse leaving the button
      POINT p;
      GetCursorPos(&p);
      // The cursor is in screen coordinates and the button's rectangle in those of the form image,
      // so the point is converted first.
      if (!b->Rec.Rect.Contains(ScreenToFormImage(p.x, p.y))) {
        SetHotButton(0, true);
        // Dropping the hot state may have started the fade back to normal, so the timer is asked
        // again before this button is counted.
        any = any || b->Rec.Fade.TimerOn();
        continue;
      }
    }
    any = true;
  }
  return any;
}

HWND TkSkinProvider::ButtonFadeWindow(int Code, int* Alpha) const { return FFadeWindows.WindowOf(Code, Alpha); }

}  // namespace skin
