/*
 * Skins popup menus by giving their items measure and draw handlers, keeping a border picture for
 * each open popup, and adapting the popup windows themselves. Hooking walks the component tree and
 * fills the handlers that are still empty. Measuring an item then sets SkinnedMenuMeasured, which
 * lets the window adapter answer erase, position and frame messages. Painting finds or builds the
 * popup's MenuBorderInfo, and items, gaps and frame are cut from its one bitmap so that they join
 * without seams. The records last until a popup window is destroyed, which drops them all.
 */
#include "skin/forms/skinable_menus.h"

#include <algorithm>
#include <map>

#include "classlib/forms.h"
#include "skin/core/control_paint.h"
#include "skin/core/dc_helpers.h"
#include "skin/core/skin_effects.h"
#include "skin/core/skin_paint.h"
#include "skin/core/skin_regions.h"
#include "skin/core/skin_text.h"
#include "skin/core/suite_helpers.h"
#include "skin/core/suite_message.h"
#include "skin/forms/dialog_hook.h"

namespace skin {

// Set by MeasurePopupItem and cleared when a popup window goes. While it is false, TkcMnuWnd
// leaves erasing, positioning and frame painting to the scroll-bar adapter.
bool SkinnedMenuMeasured = false;
bool PopupMeasured = false;

namespace {
// The list owns the records through unique_ptr, so a pointer from GetMenuBorderInfo survives the
// growth of the vector but not FreeMenuBorderInfos.
std::vector<std::unique_ptr<MenuBorderInfo>> GMenuBorderInfos;
std::map<TkSkinManager*, std::unique_ptr<TkSkinableMenus>> GSkinableMenus;
// Set while WMWindowPosChanging changes the layered style, so that a position message arriving in
// the middle does not start the change again.
bool GLayeringPopup = false;

// The offset between a popup's client area and its window-sized pictures: an item at client (0,
// 20) takes its background from (3, 23) of the border bitmap.
constexpr int PopupFrame = 3;
constexpr const char* ItemSection = "MENUITEM";

// The handler values this object installs; telling them apart from an application's own lets
// unhooking remove only ours.
struct TkcPopupMeasure {
  // A plain pointer that does not own: the object must outlive the handlers that hold it. IsOurs
  // also compares it to tell the menus of two managers apart.
  TkSkinableMenus* Menus;
  void operator()(TObject* S, TCanvas* C, int& W, int& H) const { Menus->MeasurePopupItem(static_cast<TMenuItem*>(S), C, W, H); }
};
struct TkcPopupPaint {
  TkSkinableMenus* Menus;
  void operator()(TObject* S, TCanvas* C, TRect R, TOwnerDrawState St) const {
    Menus->PaintPopupItem(static_cast<TMenuItem*>(S), C, R, St);
  }
};

// target yields null unless the stored handler is exactly a TkcPopupMeasure, so an application's
// own handler fails the test. The measure handler stands for the pair when unhooking.
bool IsOurs(const TMenuItem* I, TkSkinableMenus* M) {
  auto* a = I->OnMeasureItem.target<TkcPopupMeasure>();
  return a && a->Menus == M;
}

// Visits the descendants depth first, each item before its own children. Item itself is not passed
// to Fn, so callers can hand in a menu's root.
void ForEachItem(TMenuItem* Item, const std::function<void(TMenuItem*)>& Fn) {
  for (int i = 0; i < Item->Count(); ++i) {
    TMenuItem* c = Item->Items(i);
    Fn(c);
    ForEachItem(c, Fn);
  }
}

// The item's own picture: its Bitmap, or an image of its list; 0 x 0 without one.
TSize OwnGlyphSize(TMenuItem* Item) {
  if (TBitmap* b = Item->Bitmap(); b && !b->Empty()) return TSize{b->Width(), b->Height()};
  if (TCustomImageList* l = Item->GetImageList(); l && Item->ImageIndex >= 0) return TSize{l->Width(), l->Height()};
  return TSize{0, 0};
}

// The glyph column: the Bitmap's size, else the image list's, else 16 x 16.
TSize MenuGlyphSize(TMenuItem* Item) {
  if (TBitmap* b = Item->Bitmap(); b && !b->Empty()) return TSize{b->Width(), b->Height()};
  // ImageIndex is not asked here, unlike in OwnGlyphSize: an item without a picture still reserves
  // the column, which keeps its caption in line with those of its neighbours.
  if (TCustomImageList* l = Item->GetImageList()) return TSize{l->Width(), l->Height()};
  return TSize{16, 16};
}

// The root of a menu has no parent, so an item of the menu line is one whose parent exists but has
// no parent itself.
bool IsMenuLineItem(TMenuItem* Item) {
  TMenu* m = Item->GetParentMenu();
  return m && m->IsMenuBar() && Item->Parent() && !Item->Parent()->Parent();
}

// This text is for measuring and is not what gets drawn. A caption item "-Edit-" yields
// "--Edit--", and a shortcut follows its caption without a separator because the column sums in
// MeasurePopupItem add the spacing.
std::string MenuItemText(TMenuItem* Item, TkMenuItemType Kind) {
  if (Kind == TkMenuItemType::smDivider) return {};
  if (Kind == TkMenuItemType::smCaption) return "-" + Item->Caption() + "-";
  return Item->Caption() + (Item->ShortCut() ? ShortCutToText(Item->ShortCut()) : std::string());
}

TkMenuItemType KindOf(TMenuItem* Item) {
  if (Item->IsLine()) return TkMenuItemType::smDivider;
  if (TkSkinableMenus::IsCaptionItem(Item)) return TkMenuItemType::smCaption;
  return TkMenuItemType::smNormal;
}

// With DT_CALCRECT and DT_WORDBREAK the height grows with the wrapped lines, while the width
// shrinks to the text or widens to its longest word. A Width of 800 therefore keeps usual captions
// on one line, and a Width of 1 returns the width of the longest word.
TSize MeasureMenuText(TCanvas* C, const std::string& Text, int Width) {
  RECT r{0, 0, Width, 0};
  DrawTextA(C->Handle(), Text.c_str(), int(Text.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOCLIP);
  return TSize{r.right - r.left, r.bottom - r.top};
}

void CopyFromBorder(HDC DC, int X, int Y, int W, int H, const TkBitmap32& B, int SX, int SY) {
  if (W > 0 && H > 0) BlitToDc(DC, X, Y, W, H, B, SX, SY);
}

TCustomForm* OwnerFormOf(TComponent* C) {
  for (TComponent* o = C ? C->Owner() : nullptr; o; o = o->Owner())
    if (auto* f = dynamic_cast<TCustomForm*>(o)) return f;
  return nullptr;
}

// An item lies in its popup's first column when neither it nor an item before it breaks.
bool InFirstColumn(TMenuItem* Item) {
  TMenuItem* parent = Item->Parent();
  // The loop runs up to and including the item's own index. Of A, B, C, D where C breaks, A and B
  // lie in the first column, C and D do not.
  const int index = parent ? parent->IndexOf(Item) : 0;
  for (int i = 0; parent && i <= index; ++i)
    if (parent->Items(i)->Break() != TMenuBreak::mbNone) return false;
  return !parent ? Item->Break() == TMenuBreak::mbNone : true;
}

// A popup of a menu that reads right to left is the mirror image of the left-to-right one: its
// border and columns mirrored, the extra line right of the first column, the glyph column at the
// right edge of the items and their texts right-aligned.
bool ReadsRightToLeft(TMenuItem* Item) {
  TMenu* m = Item ? Item->GetParentMenu() : nullptr;
  return m && m->IsRightToLeft();
}

// Mirrors a picture left to right in place.
void MirrorHorizontally(TkBitmap32& B) {
  for (int y = 0; y < B.Height(); ++y) std::reverse(B.ScanLine(y), B.ScanLine(y) + B.Width());
}

// What the last asked popup's extra line shows.
struct TkcExtraLine {
  std::string Section, Caption;
  std::unique_ptr<TBitmap> Glyph;
  bool EventBusy = false;
};
// One record serves all popups: AskExtraLine fills it and PaintExtraLine reads it. The question
// for a popup must therefore come right before its painting, as BuildMenuBorder does it.
TkcExtraLine& ExtraLine() {
  static TkcExtraLine e;
  return e;
}
}  // namespace

// Fills the shared record for the popup of FirstItem and returns whether its extra line shows.
// With UseBusyFlag, a call made from inside the event handler returns false at once instead of
// raising the event again; BuildMenuBorder passes false and is not held back by the flag.
bool TkSkinableMenus::AskExtraLine(TMenuItem* FirstItem, bool UseBusyFlag) {
  TkcExtraLine& e = ExtraLine();
  if (!FirstItem || (UseBusyFlag && e.EventBusy) || FirstItem->ComponentState().Contains(csDesigning)) return false;
  if (FirstItem->Name() == "SkinSelectItem") return false;
  if (UseBusyFlag) e.EventBusy = true;
  e.Section = "EXTRALINE";
  e.Glyph.reset();
  e.Caption = "Use OnGetExtraLineData event";
  bool visible = true;
  if (Owner && Owner->OnGetMenuExtraLineData) {
    TBitmap* glyph = nullptr;
    Owner->OnGetMenuExtraLineData(FirstItem, e.Section, e.Caption, glyph, visible);
    // The record takes ownership of the bitmap the handler returns and deletes it at the next
    // question, so the handler must give away a bitmap of its own making.
    e.Glyph.reset(glyph);
  }
  // TextOutA draws an ampersand as it stands and does not turn it into an underline, so the
  // accelerator marks are taken out here.
  e.Caption.erase(std::remove(e.Caption.begin(), e.Caption.end(), '&'), e.Caption.end());
  if (!visible) e.Glyph.reset();
  if (UseBusyFlag) e.EventBusy = false;
  return visible;
}

// Returns 0 unless there is a manager, the extra line is in use and this popup's record shows it.
// Callers can add the result to their offsets without asking further.
int TkSkinableMenus::ExtraLineWidthOf(const MenuBorderInfo& Info) const {
  return Owner && Owner->MenuSupport.UseExtraLine() && Info.ExtraLineVisible ? Owner->MenuSupport.ExtraLineWidth() : 0;
}

// Paints the strip between the top and bottom borders, from the record AskExtraLine left. For a
// bitmap 200 high and a border of 3, the strip is 194 high and starts at (3, 3). Owner must not be
// null here.
void TkSkinableMenus::PaintExtraLine(TkBitmap32& B, TMenuItem* FirstItem) {
  TkSkinManager* M = Owner;
  TkcExtraLine& e = ExtraLine();
  const int section = M->FindSectionIndex(e.Section);
  const int sbw = SkinBorderWidth();
  const int w = M->MenuSupport.ExtraLineWidth(), h = B.Height() - 2 * sbw;
  if (!M->IsSectionIndexValid(section) || w <= 0 || h <= 0) return;
  TkBitmap32 strip(w, h);
  PaintSectionBackground(section, e.Section, BuildCacheInfo(&B, sbw, sbw), 0, TRect(0, 0, w, h), TPoint(0, 0), strip, M);
  int reserve = 12;
  TkBitmapDc dc(strip);
  if (dc.Dc()) {
    if (e.Glyph && !e.Glyph->Empty()) {
      TCanvas c;
      c.SetHandle(dc.Dc());
      // The glyph ends 12 pixels above the strip's bottom and the caption starts 8 pixels above
      // the glyph. In a strip 194 high, a glyph 16 high covers 166 to 182 and the text starts at
      // 194 - 36 = 158; without a glyph it starts at 182.
      c.Draw((w - e.Glyph->Width()) / 2, h - 12 - e.Glyph->Height(), e.Glyph.get());
      // The canvas only borrows the DC, so it lets go of it before going out of scope.
      c.SetHandle(nullptr);
      reserve = e.Glyph->Height() + 20;
    }
    if (!e.Caption.empty()) {
      // the caption runs from the bottom up, in the extra-line font and the section's text colour
      const TFont* f = M->MenuSupport.ExtraLineFont();
      LOGFONTA lf{};
      lf.lfHeight = f->Height();
      lf.lfWeight = f->Style().Contains(fsBold) ? 700 : 400;
      lf.lfItalic = f->Style().Contains(fsItalic);
      lf.lfUnderline = f->Style().Contains(fsUnderline);
      lf.lfStrikeOut = f->Style().Contains(fsStrikeOut);
      lf.lfCharSet = f->Charset();
      // The character set of the form that owns the item wins over that of the extra-line font.
      if (TCustomForm* form = FirstItem ? OwnerFormOf(FirstItem) : nullptr) lf.lfCharSet = form->Font()->Charset();
      // Escapement counts tenths of a degree, so 900 turns the text by 90 degrees and it runs
      // upwards. The font height then lies across the strip: with w 20 and tmHeight 14 the text
      // starts at x 3.
      lf.lfEscapement = lf.lfOrientation = 900;
      std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", f->Name().c_str());
      HFONT font = CreateFontIndirectA(&lf);
      HGDIOBJ old = SelectObject(dc.Dc(), ToObj(font));
      TEXTMETRICA tm{};
      GetTextMetricsA(dc.Dc(), &tm);
      SetBkMode(dc.Dc(), TRANSPARENT);
      SetTextColor(dc.Dc(), ColorToRGB(M->gd()[size_t(section)].FontColor[0]));
      TextOutA(dc.Dc(), (w - tm.tmHeight) / 2, h - reserve, e.Caption.c_str(), int(e.Caption.size()));
      // GDI does not delete a font while it is selected, so the old one goes back into the DC
      // first.
      SelectObject(dc.Dc(), old);
      DeleteObject(ToObj(font));
    }
    dc.StoreInto(strip);
  }
  CopyRect(B, sbw, sbw, strip, TRect(0, 0, w, h));
}

TkTextFont MenuTextFont(bool Bold) {
  TkTextFont f;
  if (Screen && Screen->MenuFont()) {
    f.Face = Screen->MenuFont()->Name();
    f.Height = Screen->MenuFont()->Height();
  }
  f.Bold = Bold;
  return f;
}

TkOpenDropDownButton& OpenDropDownButton() {
  static TkOpenDropDownButton b;
  return b;
}

// Creates the object on the first request and keeps it for the manager's later ones. Null comes
// back only for a null manager, which lets callers that have a manager use the result unchecked.
TkSkinableMenus* SkinableMenusOf(TkSkinManager* M) {
  if (!M) return nullptr;
  auto& slot = GSkinableMenus[M];
  if (!slot) slot = std::make_unique<TkSkinableMenus>(M);
  return slot.get();
}

// Invalidates each MenuBorderInfo pointer handed out before; nothing may keep one across the
// closing of a popup.
void FreeMenuBorderInfos() { GMenuBorderInfos.clear(); }

TkSkinableMenus::TkSkinableMenus(TkSkinManager* AOwner) : Owner(AOwner) {}
TkSkinableMenus::~TkSkinableMenus() { Owner = nullptr; }

// A lone "-" is too short to count as a caption. The minimum of two characters is also what lets
// DrawCaptionItem cut one from each end.
bool TkSkinableMenus::IsCaptionItem(TMenuItem* Item) {
  const std::string& c = Item->Caption();
  return c.size() >= 2 && c.front() == '-' && c.back() == '-';
}

// Worked out once and kept; a negative value means not known yet. Mask margins of 4, 2, 4 and 5
// give 5, a mask without margins gives 3, and without a mask the width is 0.
int TkSkinableMenus::SkinBorderWidth() {
  if (FSkinBorderWidth < 0) {
    const int m = Owner ? Owner->FindMaskExact("MAINMENU", "BORDERSMASK") : -1;
    if (m < 0 || !Owner->IsMaskIndexValid(m)) {
      FSkinBorderWidth = 0;
    } else {
      const TkMaskData& d = Owner->ma()[size_t(m)];
      const int w = std::max({int(d.ML), int(d.MT), int(d.MR), int(d.MB)});
      FSkinBorderWidth = w <= 0 ? 3 : w;
    }
  }
  return FSkinBorderWidth;
}

// ---- hooking ----

void TkSkinableMenus::UpdateActive() { ApplyActive(Owner && Owner->Active() && Owner->IsSectionIndexValid(Owner->FindSectionIndex("MAINMENU"))); }

// Walks the component tree only on a change of state. HookAllMenus walks it in any case, so it is
// the one to call when menus may have been added since.
void TkSkinableMenus::ApplyActive(bool Value) {
  if (Value != Active) HookAllMenus(Value);
}

void TkSkinableMenus::HookAllMenus(bool Value) {
  Active = Value;
  if (Application) HookComponentMenus(Application, Value);
}

// Visits what Root owns at every depth, but not Root itself. With skinned popups turned off in the
// manager, Value is overruled and the same walk unhooks.
void TkSkinableMenus::HookComponentMenus(TComponent* Root, bool Value) {
  const bool popups = Owner && Owner->SkinnedPopups();
  std::function<void(TComponent*)> walk = [&](TComponent* C) {
    for (int i = 0; i < C->ComponentCount(); ++i) {
      TComponent* c = C->Components(i);
      if (auto* pm = dynamic_cast<TPopupMenu*>(c)) {
        HookMenu(pm, Value && popups);
      } else if (auto* mm = dynamic_cast<TMainMenu*>(c)) {
        // The menu line belongs to the form's provider; its popups are skinned here. Owner-drawn
        // items are what the menu asks its handlers to draw (the line keeps the library's look
        // until a provider paints it).
        for (int k = 0; k < mm->Items()->Count(); ++k) HookSubItems(mm->Items()->Items(k), Value && popups);
        HookMenuBar(mm, Value && popups);
      }
      walk(c);
    }
  };
  walk(Root);
}

// Fills handlers that are empty and leaves the application's own in place, so hooking the same
// menu twice does no harm. Switching off clears the handlers of items that carry this object's
// measure handler, and the owner-draw flag follows the final state in both cases.
void TkSkinableMenus::HookMenu(TMenu* Menu, bool Value) {
  if (!Menu) return;
  const bool on = Value && Owner && Owner->SkinnedPopups();
  Menu->SetOwnerDraw(on);
  ForEachItem(Menu->Items(), [&](TMenuItem* I) {
    if (on) {
      if (!I->OnAdvancedDrawItem) I->OnAdvancedDrawItem = TkcPopupPaint{this};
      if (!I->OnMeasureItem) I->OnMeasureItem = TkcPopupMeasure{this};
    } else if (IsOurs(I, this)) {
      I->OnAdvancedDrawItem = nullptr;
      I->OnMeasureItem = nullptr;
    }
  });
}

// Switches the owner-draw flag of the whole menu without touching item handlers. A menu without
// items or one being destroyed is left alone.
void TkSkinableMenus::HookMenuBar(TMenu* Menu, bool Value) {
  if (!Menu || Menu->Items()->Count() == 0 || Menu->ComponentState().Contains(csDestroying)) return;
  Menu->SetOwnerDraw(Value);
}

void TkSkinableMenus::HookItemTree(TMenuItem* Item, bool Value) {
  ForEachItem(Item, [&](TMenuItem* I) { HookItem(I, Value); });
}

// With Value true but skinned popups off, nothing happens here: existing handlers stay. HookMenu
// differs, as it unhooks in that case.
void TkSkinableMenus::HookItem(TMenuItem* Item, bool Value) {
  if (IsMenuLineItem(Item)) return;  // the menu line is painted by the form's provider
  if (Value && Owner && Owner->SkinnedPopups()) {
    if (!Item->OnAdvancedDrawItem) Item->OnAdvancedDrawItem = TkcPopupPaint{this};
    if (!Item->OnMeasureItem) Item->OnMeasureItem = TkcPopupMeasure{this};
  } else if (!Value && IsOurs(Item, this)) {
    Item->OnAdvancedDrawItem = nullptr;
    Item->OnMeasureItem = nullptr;
  }
}

// ---- measuring ----

int TkSkinableMenus::ItemHeight(TMenuItem* Item, TCanvas* ACanvas) {
  const TkMenuItemType k = KindOf(Item);
  if (k == TkMenuItemType::smDivider) return 2;
  const TSize t = MeasureMenuText(ACanvas, MenuItemText(Item, k), 800);
  const int h = k == TkMenuItemType::smCaption ? t.cy : std::max<int>(t.cy, MenuGlyphSize(Item).cy);
  return h + 2 * Margin + 2;
}

// Sets the font up in steps, menu font, bold for a default item, then the application's event, and
// measures after them, since each step can change the text's size. An item being destroyed leaves
// Width and Height as they came in.
void TkSkinableMenus::MeasurePopupItem(TMenuItem* Item, TCanvas* ACanvas, int& Width, int& Height) {
  if (!Item || Item->ComponentState().Contains(csDestroying)) return;
  SkinnedMenuMeasured = PopupMeasured = true;
  const TkMenuItemType k = KindOf(Item);
  if (Screen && Screen->MenuFont()) ACanvas->Font()->Assign(Screen->MenuFont());
  if (Item->Default()) ACanvas->Font()->SetStyle(TFontStyles{fsBold});
  if (Owner && Owner->OnGetPopupItemData) {
    TkcMenuItemData data{ACanvas->Font()};
    Owner->OnGetPopupItemData(Item, TOwnerDrawState(), data);
  }
  // the extra line's visibility: the popup's record once it is shown, asked now before that
  TMenuItem* first = Item->Parent() && Item->Parent()->Count() > 0 ? Item->Parent()->Items(0) : Item;
  // A width of 0 makes this a pure lookup: no record is built while the popup's size is still
  // unknown.
  const MenuBorderInfo* info = GetMenuBorderInfo(Item, 0, nullptr, 0);
  const bool lineVisible = info ? info->ExtraLineVisible : AskExtraLine(first, true);
  // Only a normal item sets the popup's width by its full text. A caption item counts with its
  // longest word, so a long heading does not stretch the menu.
  const TSize t = MeasureMenuText(ACanvas, MenuItemText(Item, k), k == TkMenuItemType::smNormal ? 800 : 1);
  // With a glyph 16 wide, text of 80, a Margin of 2 and a Spacing of 5 the width is 32 + 80 + 6 +
  // 5 = 123. The extra line comes on top for items of the first column, since it stands beside
  // that column alone.
  Width = 2 * MenuGlyphSize(Item).cx + t.cx + 3 * Margin + Spacing;
  MenuBorderInfo asked;
  asked.ExtraLineVisible = lineVisible;
  if (InFirstColumn(Item)) Width += ExtraLineWidthOf(asked);
  Height = ItemHeight(Item, ACanvas);
}

// ---- the popup's border bitmap ----

MenuBorderInfo* TkSkinableMenus::GetMenuBorderInfo(TMenuItem* Item, int Width, HWND Wnd, int Height) {
  if (Item) {
    TMenuItem* first = Item->Parent() && Item->Parent()->Count() > 0 ? Item->Parent()->Items(0) : Item;
    for (auto& r : GMenuBorderInfos)
      if (r->FirstItem == first) return r.get();
    if (Width != 0) return BuildMenuBorder(first, Width, Wnd, Height);
    return nullptr;
  }
  for (auto& r : GMenuBorderInfos)
    if (r->Window == Wnd) return r.get();
  return nullptr;
}

// Returns the kept picture for an equal key, or paints and keeps a new one; on a hit Paint does
// not run. Whatever affects the pixels must therefore be part of the key. Corners may be null, and
// negative sizes become 0.
std::shared_ptr<const TkBitmap32> TkSkinableMenus::PopupPicture(const TkcPictureKey& Key, TAOR* Corners,
                                                                const std::function<void(TkBitmap32&, TAOR&)>& Paint) {
  for (const TkcKeptPicture& p : FPictures)
    if (p.Key == Key) {
      if (Corners) *Corners = p.Corners;
      return p.Bitmap;
    }
  // A handful of sizes covers the program's menus; the oldest goes first.
  constexpr size_t KeptPictures = 8;
  // A hit does not move a picture back in the row, so the one painted first goes first. Border
  // records and windows that still hold it keep it alive through the shared pointer.
  if (FPictures.size() >= KeptPictures) FPictures.erase(FPictures.begin());
  auto bitmap = std::make_shared<TkBitmap32>(std::max(0, Key.Width), std::max(0, Key.Height));
  TAOR corners;
  Paint(*bitmap, corners);
  if (Corners) *Corners = corners;
  // The corners are moved into the store, so the copy for the caller has to be made before this.
  FPictures.push_back(TkcKeptPicture{Key, bitmap, std::move(corners)});
  return bitmap;
}

// Builds a record for the popup and adds it to the list; the result is not null even without a
// skin section. The extra line is asked first because its width shifts the glyph column and
// decides whether the picture can be kept.
MenuBorderInfo* TkSkinableMenus::BuildMenuBorder(TMenuItem* FirstItem, int Width, HWND Wnd, int Height) {
  auto info = std::make_unique<MenuBorderInfo>();
  info->FirstItem = FirstItem;
  info->Window = Wnd;
  info->ExtraLineVisible = AskExtraLine(FirstItem, false);
  TkSkinManager* M = Owner;
  const int section = M ? M->FindSectionIndex("MAINMENU") : -1;
  if (M && M->IsSectionIndexValid(section) && Width > 0 && Height > 0) {
    const int icoWidth = Margin + MenuGlyphSize(FirstItem).cx + Spacing;
    const bool rightAligned = Wnd && (GetWindowLongA(Wnd, GWL_EXSTYLE) & 0x1000 /* right-aligned */);
    const bool mirrored = ReadsRightToLeft(FirstItem);
    const int E = ExtraLineWidthOf(*info);
    // Paints the popup as it reads left to right, in layers: background, glyph column, border
    // mask, extra line. Mirroring comes last and turns the finished picture, so none of the
    // earlier steps has to know the direction.
    const auto paint = [&](TkBitmap32& B, TAOR& Corners) {
      TkcCacheInfo none;
      none.FillColor = TColor(0xFF00FF);
      PaintSectionBackground(section, "MAINMENU", none, 0, TRect(0, 0, Width, Height), TPoint(0, 0), B, M);
      const int sbw = SkinBorderWidth();
      const std::string icoName = M->MenuSupport.IcoLineSkin().empty() ? "ICOLINE" : M->MenuSupport.IcoLineSkin();
      const int ico = M->FindSectionIndex(icoName);
      if (M->IsSectionIndexValid(ico) && Height - 2 * sbw > 0 && !rightAligned) {
        TkBitmap32 strip(icoWidth, Height - 2 * sbw);
        // The strip gets the already painted bitmap as its background, at the place where it will
        // lie, so transparent parts of its section show the menu behind them.
        PaintSectionBackground(ico, icoName, BuildCacheInfo(&B, E + sbw, sbw), 0, TRect(0, 0, strip.Width(), strip.Height()),
                               TPoint(0, 0), strip, M);
        CopyRect(B, E + sbw, sbw, strip, TRect(0, 0, strip.Width(), strip.Height()));
      }
      const int mask = M->FindMaskInherited(section, "MAINMENU", "BORDERSMASK");
      if (M->IsMaskIndexValid(mask)) {
        TkcCacheInfo bg;
        bg.FillColor = TColor(0xFF00FF);
        bg.Ready = true;
        PaintMaskNineSlice(B, TRect(0, 0, Width, Height), bg, M->ma()[size_t(mask)], 0, true);
        const TkMaskData& d = M->ma()[size_t(mask)];
        AddMaskCornerRects(Corners, Width, d, 0, false);
        AddMaskCornerRects(Corners, Width, d, Height - d.MB, true);
      }
      if (E > 0) PaintExtraLine(B, FirstItem);
      if (mirrored) {
        MirrorHorizontally(B);
        // The corner rectangles have to follow the mirrored picture: in a width of 200, one from 0
        // to 5 becomes 195 to 200.
        for (TRect& r : Corners) r = TRect(Width - r.Right, r.Top, Width - r.Left, r.Bottom);
      }
    };
    if (E > 0) {
      // the extra line is the application's to say per popup: not kept for the next one
      auto bitmap = std::make_shared<TkBitmap32>(Width, Height);
      // The rectangles of the popup before must go, since painting adds to the list; PopupPicture
      // starts from an empty list of its own.
      CornerRects.clear();
      paint(*bitmap, CornerRects);
      info->BorderBitmap = bitmap;
    } else {
      // The last number of the key packs two flags: 1 for right-aligned, 2 for mirrored, 3 for
      // both. Each changes the picture at the same size.
      info->BorderBitmap =
          PopupPicture(TkcPictureKey{pkBorder, Width, Height, icoWidth, int(rightAligned) | int(mirrored) << 1}, &CornerRects, paint);
    }
    if (Wnd) ApplyMenuBorder(Wnd, *info->BorderBitmap);
  } else {
    // Without MAINMENU the record still stands, its bitmap left unpainted.
    info->BorderBitmap = std::make_shared<TkBitmap32>(std::max(0, Width), std::max(0, Height));
  }
  GMenuBorderInfos.push_back(std::move(info));
  return GMenuBorderInfos.back().get();
}

// Cuts the popup's window to the skin's shape and draws the frame into it. ApplyingBorder stops a
// second entry, because setting the region makes the window repaint and its messages can lead back
// here.
void TkSkinableMenus::ApplyMenuBorder(HWND Wnd, const TkBitmap32& Bitmap) {
  if (ApplyingBorder || !Wnd || Bitmap.Width() == 0) return;
  // TkcMnuWnd answers with its RegionApplied flag. A value other than 0 means the border is
  // already on the window, and the next command asks the window to set that flag.
  if (SendSuiteCommand(Wnd, scSetUpdating, 0) != 0) return;
  SendSuiteCommand(Wnd, scRegionApplied, 0);
  ApplyingBorder = true;
  HRGN rgn = CreateRectRgn(0, 0, Bitmap.Width(), Bitmap.Height());
  // Without corner rectangles a single pixel is cut out at the top left, so the region is not a
  // plain rectangle.
  if (CornerRects.empty()) {
    HRGN px = CreateRectRgn(0, 0, 1, 1);
    CombineRgn(rgn, rgn, px, RGN_DIFF);
    DeleteObject(px);
  }
  for (const TRect& r : CornerRects) {
    HRGN c = CreateRectRgn(r.Left, r.Top, r.Right, r.Bottom);
    CombineRgn(rgn, rgn, c, RGN_DIFF);
    DeleteObject(c);
  }
  // From here on the system owns the region, so it is not deleted, unlike the corner regions that
  // were only combined into it.
  SetWindowRgn(Wnd, rgn, TRUE);
  if (HDC dc = GetWindowDC(Wnd)) {
    BlitFrameToDc(dc, 0, 0, Bitmap.Width(), Bitmap.Height(), Bitmap, 0, 0, PopupFrame);
    ReleaseDC(Wnd, dc);
  }
  ApplyingBorder = false;
}

// ---- painting ----

TSize TkSkinableMenus::PopupContentSize(TMenuItem* Parent) {
  TBitmap scratch(1, 1);
  TCanvas* canvas = scratch.Canvas();
  if (Screen && Screen->MenuFont()) canvas->Font()->Assign(Screen->MenuFont());
  int width = 0, tallest = 0, columnWidth = 0, columnHeight = 0;
  bool any = false;
  for (int i = 0; i < Parent->Count(); ++i) {
    TMenuItem* it = Parent->Items(i);
    if (!it->Visible()) continue;
    // A break on the first visible item opens no new column, since there is nothing before it to
    // close.
    if (any && it->Break() != TMenuBreak::mbNone) {
      width += columnWidth + 12 + 4;
      tallest = std::max(tallest, columnHeight);
      columnWidth = columnHeight = 0;
    }
    any = true;
    // The starting height stands for items whose measuring leaves it unchanged.
    int w = 0, h = GetSystemMetrics(SM_CYMENU) - 1;
    it->MeasureItem(canvas, w, h);
    columnWidth = std::max(columnWidth, w);
    columnHeight += h;
  }
  if (any) width += columnWidth + 12;
  return TSize{width, std::max(tallest, columnHeight)};
}

// Centres the glyph vertically and sets it near the side where the captions start. In a row 22
// high, a glyph of 16 gets top 3 and left 3; mirrored in a width of 150, left is 150 - 3 - 16 =
// 131.
void TkSkinableMenus::DrawItemGlyph(TMenuItem* Item, TkBitmap32& Bmp, bool Checked, bool Rtl) {
  const TSize g = OwnGlyphSize(Item);
  if (g.cx <= 0 || g.cy <= 0) return;
  const int top = (Bmp.Height() - g.cy) / 2;
  const int left = Rtl ? Bmp.Width() - top - g.cx : std::min(3, top);
  const TRect face(left - 1, top - 1, left + g.cx + 1, top + g.cy + 1);
  const int sec = Owner->FindSectionIndex("SPEEDBUTTON_SMALL");
  // A checked item with a picture shows a pressed button face one pixel larger on each side
  // instead of a check mark. The face is left out where it would not fit into the row.
  if (Checked && Owner->IsSectionIndexValid(sec) && face.Left >= 0 && face.Top >= 0 && face.Right <= Bmp.Width() &&
      face.Bottom <= Bmp.Height()) {
    TkBitmap32 pressed(face.Width(), face.Height());
    PaintSectionBackground(sec, "SPEEDBUTTON_SMALL", BuildCacheInfo(&Bmp, face.Left, face.Top), 2,
                           TRect(0, 0, pressed.Width(), pressed.Height()), TPoint(0, 0), pressed, Owner);
    CopyRect(Bmp, face.Left, face.Top, pressed, TRect(0, 0, pressed.Width(), pressed.Height()));
  }
  TkBitmapDc dc(Bmp);
  if (!dc.Dc()) return;
  TCanvas c;
  c.SetHandle(dc.Dc());
  // The image list needs no test: OwnGlyphSize was not empty, so without a Bitmap the item has a
  // list and an index of at least 0.
  if (TBitmap* own = Item->Bitmap(); own && !own->Empty()) c.Draw(left, top, own);
  else Item->GetImageList()->Draw(&c, left, top, Item->ImageIndex, true);
  c.SetHandle(nullptr);
  dc.StoreInto(Bmp);
}

// Draws the window command symbols for items without a picture, in menus whose name starts with
// "kcSysMenu". The item's Tag must hold the system command; other values draw nothing.
void TkSkinableMenus::DrawSystemMenuSymbol(TMenuItem* Item, TkBitmap32& Bmp, int Section, bool Hot, bool Rtl) {
  TMenu* menu = Item->GetParentMenu();
  if (!menu || menu->Name().rfind("kcSysMenu", 0) != 0 || !Owner->IsSectionIndexValid(Section)) return;
  const auto command = static_cast<UINT>(Item->Tag);
  if (command != SC_MINIMIZE && command != SC_MAXIMIZE && command != SC_RESTORE && command != SC_CLOSE) return;
  // the cell a 10-point symbol letter fills, vertically centred, 4 pixels in from the glyph side
  constexpr int h = 13;
  const int left = Rtl ? Bmp.Width() - 4 - h : 4, top = (Bmp.Height() - h) / 2;
  const TkGeneralData& g = Owner->gd()[size_t(Section)];
  const uint32_t ink = ColorToPixel(Hot ? g.HotFontColor[0] : g.FontColor[0], 255);
  // Coordinates are relative to the 13-pixel cell, and the right and bottom edges are exclusive.
  // Pixels outside the row are skipped, so a row lower than the cell cuts the symbol off.
  const auto fill = [&](int X0, int Y0, int X1, int Y1) {
    for (int y = top + Y0; y < top + Y1; ++y)
      for (int x = left + X0; x < left + X1; ++x)
        if (Bmp.Contains(x, y)) Bmp.At(x, y) = ink;
  };
  // a window outline with a thick title edge
  const auto window = [&](int X0, int Y0, int X1, int Y1) {
    fill(X0, Y0, X1, Y0 + 2);
    fill(X0, Y0, X0 + 1, Y1);
    fill(X1 - 1, Y0, X1, Y1);
    fill(X0, Y1 - 1, X1, Y1);
  };
  switch (command) {
    case SC_MINIMIZE: fill(2, h - 4, h - 3, h - 2); break;
    case SC_MAXIMIZE: window(1, 1, h - 1, h - 1); break;
    case SC_RESTORE:
      window(4, 1, h - 1, h - 4);
      fill(1, 4, h - 4, h - 1);  // the front window hides the back one where they overlap
      fill(2, 6, h - 5, h - 2);
      window(1, 4, h - 4, h - 1);
      break;
    default:  // SC_CLOSE: a cross of two-pixel strokes
      // Each row inks two pixels of either stroke: row 2 inks columns 2 and 3 and columns 9 and
      // 10, and further down the strokes cross and part again.
      for (int i = 2; i < h - 2; ++i) {
        fill(i, i, i + 2, i + 1);
        fill(h - 2 - i, i, h - i, i + 1);
      }
      break;
  }
}

// Posted, not sent, so the message is handled after the current painting has returned. Each item
// painted without a window comes here, so a request already waiting in the queue is looked for
// first and one is enough for the popup.
void TkSkinableMenus::AskForPopupBorder(TMenuItem* Item) {
  HWND app = Application ? Application->Handle() : nullptr;
  MSG queued;
  if (app && !PeekMessageA(&queued, app, MenuItemShowing, MenuWindowShowing, PM_NOREMOVE))
    PostMessageA(app, MenuItemShowing, 0, reinterpret_cast<LPARAM>(Item));
}

void TkSkinableMenus::DrawDivider(TMenuItem* Item, TCanvas* ACanvas, TRect R, const MenuBorderInfo& Info) {
  HDC dc = ACanvas->Handle();
  CopyFromBorder(dc, R.Left, R.Top, R.Width(), R.Height(), *Info.BorderBitmap, R.Left + PopupFrame, R.Top + PopupFrame);
  const int E = InFirstColumn(Item) ? ExtraLineWidthOf(Info) : 0;
  // The line starts after the glyph column. With no extra line, a glyph of 16, a Margin of 2, a
  // Spacing of 5 and R from 0 to 200 it runs from 25 to 191; mirrored that becomes 9 to 175.
  const int left = std::max(R.Left + E + Margin + Spacing, E + MenuGlyphSize(Info.FirstItem).cx + Margin + Spacing + 2);
  const int right = R.Right - 2 * Margin - Spacing;
  TColor c = Owner ? Owner->SkinData().BorderColor : clBtnShadow;
  // This colour value marks a skin without a border colour, so the system's shadow colour takes
  // its place.
  if (c == TColor(0xFF00FF)) c = clBtnShadow;
  // mirrored, the line keeps clear of the glyph column at the item's right
  RECT line = ReadsRightToLeft(Item) ? RECT{R.Left + R.Right - right, R.Top, R.Left + R.Right - left, R.Top + 1}
                                     : RECT{left, R.Top, right, R.Top + 1};
  HBRUSH b = CreateSolidBrush(ColorToRGB(c));
  FillRect(dc, &line, b);
  DeleteObject(b);
}

// Uses the MENUCAPTION section, or TOOLBAR in a skin that lacks it. If neither exists, the text
// still goes over the plain menu background.
void TkSkinableMenus::DrawCaptionItem(TMenuItem* Item, TCanvas* ACanvas, TRect R, const MenuBorderInfo& Info) {
  TkSkinManager* M = Owner;
  int sec = M->FindSectionIndex("MENUCAPTION");
  std::string name = "MENUCAPTION";
  if (!M->IsSectionIndexValid(sec)) {
    sec = M->FindSectionIndex("TOOLBAR");
    name = "TOOLBAR";
  }
  TkBitmap32 bmp(std::max(0, R.Width()), std::max(0, R.Height()));
  CopyRect(bmp, 0, 0, *Info.BorderBitmap, TRect(R.Left + PopupFrame, R.Top + PopupFrame, R.Right + PopupFrame, R.Bottom + PopupFrame));
  // the band starts right of the extra line (ends left of it when mirrored)
  const int E = InFirstColumn(Item) ? ExtraLineWidthOf(Info) : 0;
  const bool rtl = ReadsRightToLeft(Item);
  const int bandX = rtl ? 1 : E + 1;
  // The band leaves a one-pixel edge of menu background around it: 148 x 18 in a row of 150 x 20
  // without an extra line.
  if (M->IsSectionIndexValid(sec) && bmp.Width() > E + 2 && bmp.Height() > 2) {
    TkBitmap32 band(bmp.Width() - E - 2, bmp.Height() - 2);
    PaintSectionBackground(sec, name, BuildCacheInfo(&bmp, bandX, 1), 0, TRect(0, 0, band.Width(), band.Height()), TPoint(0, 0), band, M);
    CopyRect(bmp, bandX, 1, band, TRect(0, 0, band.Width(), band.Height()));
  }
  // The outer dashes go first, then whatever follows an inner dash: "-Edit-more-" becomes
  // "Edit-more" and is drawn as "Edit".
  std::string text = Item->Caption().substr(1, Item->Caption().size() - 2);
  const size_t dash = text.find('-');
  if (dash != std::string::npos) text = text.substr(0, dash);
  DrawSectionText(bmp, text, true, TRect(rtl ? 0 : E, Margin + 2, bmp.Width() - (rtl ? E : 0), bmp.Height() - Margin - 2),
                  DT_CENTER | DT_VCENTER | DT_WORDBREAK | DT_HIDEPREFIX, sec, 0, M, 0, MenuTextFont(true));
  BlitToDc(ACanvas->Handle(), R.Left, R.Top, bmp.Width(), bmp.Height(), bmp, 0, 0);
}

// A drop-down button whose menu this is learns that the menu is closing.
static void CloseOpenDropDown() {
  TkOpenDropDownButton& odb = OpenDropDownButton();
  // The first item painted does the work and empties the record, so this test ends the call for
  // the items after it.
  if (!odb.Button) return;
  if (odb.ShowHintSaved && Application) Application->SetShowHint(odb.SavedShowHint);
  // A control with a window gets the command as a message; one without a window can only be
  // reached through Perform.
  if (auto* w = dynamic_cast<TWinControl*>(odb.Button); w && w->HandleAllocated())
    SendSuiteCommand(w->Handle(), scDropDownClosed, 0);
  else
    odb.Button->Perform(SuiteMessage, SuiteWParam(scDropDownClosed), 0);
  odb = TkOpenDropDownButton();
}

MenuBorderInfo* TkSkinableMenus::PopupRecord(TMenuItem* Item, HWND Wnd) {
  // The popup's size: its window's, or, when the items are painted elsewhere, the size their
  // window gets (measured once, for the popup's first record).
  TMenuItem* parent = Item->Parent();
  // Sizes left at 0 mean no record will be built, just looked up. The result can be null, for an
  // item without a parent and without a window, so the caller has to test it. With a BorderWidth
  // of 3, content of 180 x 90 gives a picture of 186 x 96.
  int width = 0, height = 0;
  if (Wnd) {
    RECT wr{0, 0, 0, 0};
    GetWindowRect(Wnd, &wr);
    width = wr.right - wr.left;
    height = wr.bottom - wr.top;
  } else if (parent && !GetMenuBorderInfo(Item, 0, nullptr, 0)) {
    const TSize content = PopupContentSize(parent);
    width = content.cx + 2 * BorderWidth;
    height = content.cy + 2 * BorderWidth;
  }
  MenuBorderInfo* info = GetMenuBorderInfo(Item, width, Wnd, height);
  if (!Wnd) AskForPopupBorder(Item);
  return info;
}

// Item DCs cannot reach the frame, so the items paint it in shares through a window DC. The first
// visible item does the top and the left side with the extra line, the last one the bottom, and
// each item the piece of the right edge beside its own row.
void TkSkinableMenus::PaintFrameBands(TMenuItem* Item, HWND Wnd, TRect ARect, const MenuBorderInfo& Info) {
  HDC w = GetWindowDC(Wnd);
  if (!w) return;
  const TkBitmap32& B = *Info.BorderBitmap;
  const bool rtl = ReadsRightToLeft(Item);
  const int E = InFirstColumn(Item) ? ExtraLineWidthOf(Info) : 0;
  // a piece of the frame, from where it lies in the border bitmap (mirrored right to left)
  const auto band = [&](int X, int Y, int W, int H) {
    const int x = rtl ? B.Width() - X - W : X;
    CopyFromBorder(w, x, Y, W, H, B, x, Y);
  };
  TMenuItem* parent = Item->Parent();
  int firstVisible = -1, lastVisible = -1;
  for (int i = 0; parent && i < parent->Count(); ++i)
    if (parent->Items(i)->Visible()) {
      if (firstVisible < 0) firstVisible = i;
      lastVisible = i;
    }
  const int idx = parent ? parent->IndexOf(Item) : 0;
  // Comparing with the visible items matters: a hidden first or last item is not painted and would
  // leave its share of the frame undone.
  if (idx == firstVisible) {
    band(0, 0, B.Width(), BorderWidth);
    band(0, 0, E + std::max(SkinBorderWidth(), BorderWidth), B.Height());
  }
  if (idx == lastVisible) band(0, B.Height() - BorderWidth, B.Width(), BorderWidth);
  // ARect is in client coordinates, so its top moves down by BorderWidth to become a window
  // coordinate.
  band(B.Width() - BorderWidth, BorderWidth + ARect.Top, BorderWidth, ARect.Height());
  ReleaseDC(Wnd, w);
}

void TkSkinableMenus::PaintColumnGaps(TMenuItem* Item, HDC Dc, TRect ARect, const TkBitmap32& B) {
  // Gaps no item covers: below the last item of a column, and the band between two columns.
  TMenuItem* parent = Item->Parent();
  const int index = parent ? parent->IndexOf(Item) : 0;
  const bool columnEnds = parent && index + 1 < parent->Count() && parent->Items(index + 1)->Break() != TMenuBreak::mbNone;
  // The 6 is the frame of 3 at the top and bottom. In a picture 206 high the client area is 200,
  // so a column ending at 180 has 20 rows to fill.
  if ((columnEnds || (parent && index == parent->Count() - 1)) && ARect.Bottom < B.Height() - 6)
    CopyFromBorder(Dc, ARect.Left, ARect.Bottom, ARect.Width(), B.Height() - ARect.Bottom - 6, B, ARect.Left + PopupFrame,
                   ARect.Bottom + PopupFrame);
  if (Item->Break() != TMenuBreak::mbNone) {
    // The 4 pixels are the distance between columns that PopupContentSize adds at a break. The
    // item that opens the column fills them, on its left or, mirrored, on its right.
    const int gap = ReadsRightToLeft(Item) ? ARect.Right : ARect.Left - 4;
    CopyFromBorder(Dc, gap, ARect.Top, 4, B.Height() - 6, B, gap + PopupFrame, ARect.Top + PopupFrame);
  }
}

void TkSkinableMenus::DrawCheckMark(TMenuItem* Item, TkBitmap32& Bmp, bool Hot, bool Rtl) {
  TkSkinManager* M = Owner;
  int mask = M->FindMaskExact("GLOBALINFO", Item->RadioItem() ? "RADIOCHECKED" : "CHECK");
  // A skin without the named mask falls back to the general check mask; if that is missing too, no
  // mark is drawn.
  if (!M->IsMaskIndexValid(mask)) mask = M->ConstData.CheckMasks[0];
  if (!M->IsMaskIndexValid(mask)) return;
  const TkMaskData& mk = M->ma()[size_t(mask)];
  const int x = (Rtl ? Bmp.Width() - 2 - MaskImageWidth(mk) : 2) + Margin;
  DrawMaskGlyph(Bmp, x, (Bmp.Height() - MaskImageHeight(mk)) / 2, mk, Hot ? 1 : 0, BuildCacheInfo(&Bmp, 0, 0));
}

// Splits the caption by its first special character. "Open\tCtrl+O" draws "Open" beside the glyph
// and "Ctrl+O" at the far end, a leading backspace right-aligns the rest, and any other caption
// follows the menu's Alignment.
void TkSkinableMenus::DrawItemTexts(TMenuItem* Item, TkBitmap32& Bmp, TOwnerDrawState State, int Section, bool Hot,
                                    bool Rtl) {
  // The caption beside the glyph column, a Tab's right part and the shortcut at the far end
  // (mirrored: the caption right-aligned left of the glyph column, the rest at the left).
  TkSkinManager* M = Owner;
  const bool enabled = Item->Enabled();
  std::string caption = Item->Caption(), right;
  unsigned flags = DT_LEFT;
  if (const size_t tab = caption.find('\t'); tab != std::string::npos) {
    right = caption.substr(tab + 1);
    caption.resize(tab);
  } else if (!caption.empty() && caption[0] == '\x08') {
    caption = caption.substr(1) + "      ";
    flags = DT_RIGHT;
  } else {
    flags = Alignment == TAlignment::taRightJustify ? DT_RIGHT : Alignment == TAlignment::taCenter ? DT_CENTER : DT_LEFT;
  }
  // DT_VCENTER works on single lines only, so a caption with a carriage return is wrapped and
  // starts at the top of its rectangle.
  flags |= DT_EXPANDTABS | DT_VCENTER | (caption.find('\r') != std::string::npos ? DT_WORDBREAK : DT_SINGLELINE);
  if (Rtl) flags |= DT_RIGHT | DT_RTLREADING;
  if (State.Contains(TOwnerDrawStateItem::odNoAccel)) flags |= DT_HIDEPREFIX;
  // With a glyph of 16, a Margin of 2 and a Spacing of 5, captions start at 25.
  const int column = MenuGlyphSize(Item).cx + 2 * Margin + Spacing;
  TRect tr = Rtl ? TRect(0, 1 + Margin, Bmp.Width() - column, Bmp.Height() - Margin)
                 : TRect(column, 1 + Margin, Bmp.Width(), Bmp.Height() - Margin);
  const TkTextFont font = MenuTextFont(State.Contains(TOwnerDrawStateItem::odDefault));
  DrawSectionText(Bmp, caption, enabled, tr, flags, Section, Hot ? 1 : 0, M, 0, font);
  const std::string keys = Item->ShortCut() ? ShortCutToText(Item->ShortCut()) : std::string();
  // Without a shortcut, the tab part takes the caption's rectangle, kept 8 pixels away from the
  // far edge.
  TRect kr = tr;
  if (!keys.empty()) {
    const int w = FontTextSize(font, keys).cx;
    // The shortcut ends 8 pixels before the edge: 40 pixels of text in a row of 200 lie from 152
    // to 192.
    kr = Rtl ? TRect(6, tr.Top, Bmp.Width() - 8, tr.Bottom) : TRect(Bmp.Width() - w - 8, tr.Top, Bmp.Width() - 8, tr.Bottom);
    DrawSectionText(Bmp, keys, enabled, kr, DT_SINGLELINE | DT_VCENTER, Section, Hot ? 1 : 0, M, 0, font);
  }
  if (!right.empty()) {
    if (Rtl) kr.Left += 8;
    else kr.Right -= 8;
    DrawSectionText(Bmp, right, enabled, kr, DT_SINGLELINE | DT_VCENTER | (Rtl ? DT_LEFT : DT_RIGHT), Section, Hot ? 1 : 0, M,
                    0, font);
  }
}

// Builds the row in a bitmap of its own and copies it out in one go, so no half-painted state
// reaches the screen. The order of the layers matters, as each is drawn over the ones before it.
void TkSkinableMenus::PaintNormalItem(TMenuItem* Item, HDC Dc, TRect ARect, TOwnerDrawState State, const MenuBorderInfo& Info) {
  TkSkinManager* M = Owner;
  const TkBitmap32& B = *Info.BorderBitmap;
  const bool rtl = ReadsRightToLeft(Item);
  // the extra line's width beside the items of the first column
  const int E = InFirstColumn(Item) ? ExtraLineWidthOf(Info) : 0;
  // The item's picture stands beside the extra line: right of it, left of it when mirrored.
  TkBitmap32 item(std::max(0, ARect.Width() - E), std::max(0, ARect.Height()));
  const int itemX = rtl ? ARect.Left : ARect.Left + E;
  const bool enabled = Item->Enabled();
  const bool hot = enabled && (State.Contains(TOwnerDrawStateItem::odSelected) || State.Contains(TOwnerDrawStateItem::odHotLight));
  const int itemSec = M->FindSectionIndex(ItemSection);
  CopyRect(item, 0, 0, B,
           TRect(itemX + PopupFrame, ARect.Top + PopupFrame, itemX + item.Width() + PopupFrame, ARect.Bottom + PopupFrame));
  if (M->IsSectionIndexValid(itemSec) && item.Width() > 0 && item.Height() > 0) {
    TkCommonData d(nullptr);
    // A null OwnManager stands for the default manager.
    d.OwnManager = M->IsDefault() ? nullptr : M;
    d.SetSkinSection(ItemSection);
    // The highlighted background needs odSelected; an item that is only hot-lit changes its text
    // colour but keeps the normal background.
    PaintSkinDataItem(d, BuildCacheInfo(const_cast<TkBitmap32*>(&B), itemX + PopupFrame, ARect.Top + PopupFrame),
                      hot && State.Contains(TOwnerDrawStateItem::odSelected) ? 1 : 0, TRect(0, 0, item.Width(), item.Height()),
                      TPoint(0, 0), item, true);
  }
  if (State.Contains(TOwnerDrawStateItem::odChecked) && OwnGlyphSize(Item).cx <= 0) DrawCheckMark(Item, item, hot, rtl);
  DrawItemGlyph(Item, item, State.Contains(TOwnerDrawStateItem::odChecked), rtl);
  if (OwnGlyphSize(Item).cx <= 0) DrawSystemMenuSymbol(Item, item, itemSec, hot, rtl);
  DrawItemTexts(Item, item, State, itemSec, hot, rtl);
  if (OnDrawItem) {
    // The event draws on a canvas over the item bitmap.
    TkBitmapDc idc(item);
    TCanvas c;
    c.SetHandle(idc.Dc());
    OnDrawItem(Item, &c, TRect(0, 0, item.Width(), item.Height()), State, TkMenuItemType::smNormal);
    c.SetHandle(nullptr);
    idc.StoreInto(item);
  }
  // Fading comes after everything else, so the glyph, the texts and what OnDrawItem added fade
  // together.
  if (!enabled)
    BlendBitmapKeyed(item, 0, 0, B,
                     TRect(itemX + BorderWidth, ARect.Top + BorderWidth, itemX + item.Width() + BorderWidth - 1,
                           ARect.Bottom + BorderWidth - 1),
                     0.4, KeyPixel);
  BlitToDc(Dc, itemX, ARect.Top, item.Width(), item.Height(), item, 0, 0);
  TMenuItem* parent = Item->Parent();
  // The popup's first item paints the extra line for the full height, as it belongs to no single
  // row. Mirrored, with a picture 206 wide and a line of 20, it starts at 206 - 6 - 20 = 180.
  if ((parent ? parent->IndexOf(Item) : 0) == 0 && E > 0) {
    // the extra line itself, left of the first column (right of it when mirrored)
    const int strip = rtl ? B.Width() - 2 * PopupFrame - E : 0;
    CopyFromBorder(Dc, strip, 0, E, B.Height(), B, strip + PopupFrame, PopupFrame);
  }
}

// Draws one item and whatever lies around it. The record must come first, as each later step
// copies from its bitmap; without a usable bitmap only the item's own OnDrawItem runs.
void TkSkinableMenus::PaintPopupItem(TMenuItem* Item, TCanvas* ACanvas, TRect ARect, TOwnerDrawState State) {
  TkSkinManager* M = Owner;
  if (!M || !M->Active() || !Item) return;
  CloseOpenDropDown();
  HDC canvasDc = ACanvas->Handle();
  // WindowFromDC returns null for a memory DC, which is the case when the menu has its items
  // painted into a buffer. PopupRecord then measures the size and posts a request for the border.
  HWND wnd = WindowFromDC(canvasDc);
  MenuBorderInfo* info = PopupRecord(Item, wnd);
  if (info && info->BorderBitmap && info->BorderBitmap->Width() > 0) {
    if (wnd) PaintFrameBands(Item, wnd, ARect, *info);
    switch (KindOf(Item)) {
      case TkMenuItemType::smDivider: DrawDivider(Item, ACanvas, ARect, *info); return;
      case TkMenuItemType::smCaption: DrawCaptionItem(Item, ACanvas, ARect, *info); return;
      default: break;
    }
    PaintColumnGaps(Item, canvasDc, ARect, *info->BorderBitmap);
    PaintNormalItem(Item, canvasDc, ARect, State, *info);
  }
  // Normal items reach this after their skin painting, so the application's handler draws on top
  // of it.
  if (Item->OnDrawItem) Item->OnDrawItem(Item, ACanvas, ARect, State.Contains(TOwnerDrawStateItem::odSelected));
}

// ---- the popup window adapter ----

TkcMnuWnd::TkcMnuWnd(HWND Handle, TkCommonData* Data, TkSkinManager* Manager, const std::string& Section, bool Repaint)
    : TkcScrollWnd(Handle, Data, Manager, Section, Repaint) {}

// Keeps the present picture while the window has the same size and the skin data is not marked
// dirty. The position relative to the parent goes into the key as well, because the section is
// painted with that origin.
void TkcMnuWnd::PrepareCache() {
  GetWindowGeometry(this);
  if (Background && !SkinData->BackgroundDirty && Background->Width() == WindowExtentX &&
      Background->Height() == WindowExtentY)
    return;
  TkSkinableMenus* menus = SkinableMenusOf(SkinManager);
  if (!menus) return;
  const TPoint origin(ScreenBounds.Left - ParentBounds.Left, ScreenBounds.Top - ParentBounds.Top);
  Background = menus->PopupPicture(
      TkSkinableMenus::TkcPictureKey{TkSkinableMenus::pkBackground, WindowExtentX, WindowExtentY, origin.X, origin.Y},
      nullptr, [&](TkBitmap32& B, TAOR&) {
        TkcCacheInfo none;
        none.FillColor = TColor(0xFF00FF);
        PaintSkinDataItem(*SkinData, none, 0, TRect(0, 0, WindowExtentX, WindowExtentY), origin, B, true);
      });
  SkinData->BackgroundDirty = false;
}

// One named handler per message, in two stages: what the popup answers whatever its state, then
// (once the skin measured the menu) what the skin paints. Everything else goes on to the
// scroll-bar adapter.
void TkcMnuWnd::SkinWndProc(TMessage& Message) {
  if (PopupMessage(Message)) return;
  if (!SkinnedMenuMeasured || !SkinnedMessage(Message)) TkcScrollWnd::SkinWndProc(Message);
}

bool TkcMnuWnd::PopupMessage(TMessage& Message) {
  switch (Message.Msg) {
    case WM_DESTROY: WMDestroy(Message); return true;
    case WM_NCDESTROY: WMDestroy(Message); return true;
    // Timer messages go straight to the previous window procedure and skip the scroll-bar adapter.
    case WM_TIMER: Message.Result = CallPrevWndProc(Message); return true;
    case SuiteMessage: SuiteCommand(Message); return true;
    default: return false;
  }
}

void TkcMnuWnd::SuiteCommand(TMessage& Message) {
  switch (SuiteSubCommand(uint32_t(Message.WParam))) {
    case scIsSkinned: Message.Result = 1; return;
    // These two commands form the pair ApplyMenuBorder uses: it asks for the flag first and then
    // has it set. A window that is not visible yet is not marked, so its border is applied again
    // once it shows.
    case scSetUpdating: Message.Result = RegionApplied; return;
    case scRegionApplied: if (IsWindowVisible(AdaptedWnd)) RegionApplied = 1; return;
    case scAskApplication: Message.Result = reinterpret_cast<LRESULT>(Application); return;
    default: return;
  }
}

bool TkcMnuWnd::SkinnedMessage(TMessage& Message) {
  switch (Message.Msg) {
    case WM_ERASEBKGND: WMEraseBkgnd(Message); return true;
    case WM_WINDOWPOSCHANGING: WMWindowPosChanging(Message); return true;
    case WM_NCPAINT: WMNcPaint(Message); return true;
    default: return false;
  }
}

// The popup's window goes: the adapter lets it go, and the last popup to close takes all the
// popup adapters along, this one included; nothing touches it after.
void TkcMnuWnd::WMDestroy(TMessage& Message) {
  if (!Chained()) {
    Message.Result = SendMessageA(AdaptedWnd, Message.Msg, Message.WParam, Message.LParam);
    return;
  }
  // The previous procedure runs first, and it may already have led to the detaching, which the
  // next line tests.
  Message.Result = CallPrevWndProc(Message);
  if (Detached) return;
  TkcMainWnd* self = this;
  DetachAdapter(AdaptedWnd, false, false, self);
  Detached = true;
  RegionApplied = 0;
  FreeMenuBorderInfos();
  // From here until an item is measured again, the popups still open handle erase, position and
  // frame messages through the scroll-bar adapter.
  SkinnedMenuMeasured = false;
  bool others = false;
  for (TkcMainWnd* a : MenuAdapters())
    if (a && a != this && !a->Detached) {
      others = true;
      RedrawWindow(a->AdaptedWnd, nullptr, nullptr, RDW_FRAME | RDW_UPDATENOW | RDW_INVALIDATE);
    }
  // Has to stay the last statement, because it deletes this object.
  if (!others) FreeMenuAdapters();
}

// Fills the client area from the window-sized picture without its frame: from a picture of 206 x
// 106 it copies 200 x 100, starting at (3, 3). A DC fetched here is released here, while one that
// came with the message stays with its sender.
void TkcMnuWnd::WMEraseBkgnd(TMessage& Message) {
  PrepareCache();
  HDC dc = reinterpret_cast<HDC>(Message.WParam);
  const bool fetched = !dc;
  if (fetched) dc = GetDC(AdaptedWnd);
  if (dc && Background)
    BlitToDc(dc, 0, 0, Background->Width() - 2 * PopupFrame, Background->Height() - 2 * PopupFrame, *Background,
             PopupFrame, PopupFrame);
  if (fetched && dc) ReleaseDC(AdaptedWnd, dc);
  // Clearing the flag lets ApplyMenuBorder put the border on again after the erase.
  RegionApplied = 0;
  Message.Result = 1;
}

// Shown only once painted: transparent until the first frame paint. Without a compositor the
// popup is shown opaque at once.
void TkcMnuWnd::WMWindowPosChanging(TMessage& Message) {
  // The inherited handler goes first, as it may still change the flags tested below.
  TkcScrollWnd::SkinWndProc(Message);
  auto* wp = reinterpret_cast<WINDOWPOS*>(Message.LParam);
  if (!GLayeringPopup && wp && (wp->flags & SWP_SHOWWINDOW) && !(wp->flags & SWP_NOREDRAW) &&
      !IsWindowVisible(AdaptedWnd) && LayeredWindowsAvailable()) {
    GLayeringPopup = true;
    SetWindowLongA(AdaptedWnd, GWL_EXSTYLE, GetWindowLongA(AdaptedWnd, GWL_EXSTYLE) | WS_EX_LAYERED);
    // Alpha 0 hides the window although the system counts it as shown. ApplyMenuAlpha, called from
    // the frame paint, ends this state; with LWA_ALPHA alone the colour argument has no effect.
    SetLayeredWindowAttributes(AdaptedWnd, 0x1FFFFFFF, 0, LWA_ALPHA);
    GLayeringPopup = false;
  }
}

// The frame from the menu's border picture (or the background of the window's size), then the
// skin's menu opacity.
void TkcMnuWnd::WMNcPaint(TMessage& Message) {
  GetWindowGeometry(this);
  const TkBitmap32* src = nullptr;
  TkSkinableMenus* menus = SkinableMenusOf(SkinManager);
  MenuBorderInfo* info = menus ? menus->GetMenuBorderInfo(nullptr, 0, AdaptedWnd, 0) : nullptr;
  // A border picture of another size would put its right and bottom edges in the wrong place, so
  // the background picture of the window's present size is used then.
  if (info && info->BorderBitmap && info->BorderBitmap->Width() == WindowExtentX &&
      info->BorderBitmap->Height() == WindowExtentY)
    src = info->BorderBitmap.get();
  if (!src) {
    PrepareCache();
    src = Background.get();
  }
  if (src && src->Width() > 0) {
    if (HDC dc = GetWindowDC(AdaptedWnd)) {
      BlitFrameToDc(dc, 0, 0, src->Width(), src->Height(), *src, 0, 0, PopupFrame);
      ReleaseDC(AdaptedWnd, dc);
    }
  }
  ApplyMenuAlpha();
  IsDisplayed = true;
  Message.Result = 0;
}

void TkcMnuWnd::ApplyMenuAlpha() {
  const uint8_t alpha = SkinManager ? SkinManager->MenuSupport.AlphaBlend() : 255;
  const LONG ex = GetWindowLongA(AdaptedWnd, GWL_EXSTYLE);
  if (alpha < 255 && LayeredWindowsAvailable()) {
    SetWindowLongA(AdaptedWnd, GWL_EXSTYLE, ex | WS_EX_LAYERED);
    SetLayeredWindowAttributes(AdaptedWnd, 0x1FFFFFFF, alpha, LWA_ALPHA);
  } else if (ex & WS_EX_LAYERED) {
    // Removing the layered style is also what makes an opaque menu appear after
    // WMWindowPosChanging hid it with alpha 0.
    SetWindowLongA(AdaptedWnd, GWL_EXSTYLE, ex & ~LONG(WS_EX_LAYERED));
  }
}

// ---- services ----

void RegisterMenuServices() {
  SetMenuWindowAdapterFactory([](HWND W, TkSkinManager* M) -> TkcMainWnd* {
    auto* a = NewAdapter<TkcMnuWnd>(W, nullptr, M, "MAINMENU", false);
    a->AdaptedWnd = W;
    return a;
  });
  TkSkinServices& s = SkinServices();
  s.ResetMenuBorderWidth = [] {
    for (auto& [m, menus] : GSkinableMenus) menus->ResetSkinBorderWidth();
  };
  s.UpdateSkinnedMenus = [](bool Active) {
    if (TkSkinManager* M = TkSkinManager::DefaultManager()) SkinableMenusOf(M)->HookAllMenus(Active);
  };
  s.HookMenu = [](void* PopupMenu, TkSkinManager* M, bool Active) {
    if (M) SkinableMenusOf(M)->HookMenu(static_cast<TPopupMenu*>(PopupMenu), Active);
  };
  s.ApplyPopupBorder = [](HWND Popup, void* Item) {
    TkSkinManager* M = TkSkinManager::DefaultManager();
    if (!M) return;
    RECT r{};
    GetWindowRect(Popup, &r);
    TkSkinableMenus* menus = SkinableMenusOf(M);
    MenuBorderInfo* info = menus->GetMenuBorderInfo(static_cast<TMenuItem*>(Item), r.right - r.left, Popup, r.bottom - r.top);
    if (info && info->BorderBitmap) {
      // The record may have been built before the popup's window was known, when its items were
      // painted into a buffer. Storing the window here lets WMNcPaint find the record by window.
      info->Window = Popup;
      menus->ApplyMenuBorder(Popup, *info->BorderBitmap);
    }
  };
  s.FindPopupWindow = [](void*) -> HWND {
    for (TkcMainWnd* a : MenuAdapters())
      if (a && !a->Detached && IsWindowVisible(a->AdaptedWnd)) return a->AdaptedWnd;
    return nullptr;
  };
  // Destroys the manager's menu object along with its kept pictures; handlers that still point to
  // it must not run after this.
  s.ManagerDestroyed = [](TkSkinManager* M) { GSkinableMenus.erase(M); };
}

}  // namespace skin
