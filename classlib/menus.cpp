/*
 * Keeps trees of menu item objects in step with native Win32 menus and routes what the window
 * system reports back to the items. A change to an item reaches the native menu through its
 * parent's NativeInsert, NativeRemove or NativeUpdate, which have nothing to do until Handle() has
 * created that menu and filled it from the tree. Two process-wide maps, by command id and by menu
 * handle, turn command, popup, measure, draw and mnemonic messages back into items. Popup menus
 * share one helper window that receives these messages. When two main menus are merged, their
 * common line is rebuilt whole instead of being patched entry by entry.
 */
#include "classlib/menus.h"

#include <algorithm>
#include <map>

#include "classlib/controls.h"
#include "classlib/sysutils.h"
#include "platform/core/codepage.h"

namespace {
// A function-local static, so the map exists even for an item constructed during static
// initialization.
std::map<UINT, TMenuItem*>& Commands() {
  static std::map<UINT, TMenuItem*> m;
  return m;
}
// Holds just the items whose native menu has been created; Handle() adds the entry and the item's
// destructor takes it out.
std::map<HMENU, TMenuItem*>& Handles() {
  static std::map<HMENU, TMenuItem*> m;
  return m;
}
// The counter keeps running between calls, so a freed id is not handed out again until the range
// 100 to 0xFFFF has wrapped. The result is 0 when no id is free.
UINT NextCommand() {
  static UINT next = 100;
  // command ids are 16 bits in WM_COMMAND; skip ids still in use after a wrap
  for (int guard = 0; guard < 0x10000; ++guard) {
    UINT c = next++;
    if (next > 0xFFFF) next = 100;
    if (!Commands().count(c)) return c;
  }
  return 0;
}

const char* KeyName(WORD key) {
  static std::map<WORD, const char*> names = {
      {VK_BACK, "BkSp"}, {VK_TAB, "Tab"},    {VK_RETURN, "Enter"}, {VK_ESCAPE, "Esc"},   {VK_SPACE, "Space"},
      {VK_PRIOR, "PgUp"}, {VK_NEXT, "PgDn"}, {VK_END, "End"},      {VK_HOME, "Home"},    {VK_LEFT, "Left"},
      {VK_UP, "Up"},     {VK_RIGHT, "Right"}, {VK_DOWN, "Down"},   {VK_INSERT, "Ins"},   {VK_DELETE, "Del"}};
  auto it = names.find(key);
  return it == names.end() ? nullptr : it->second;
}
}  // namespace

// The key is cut to its low byte so that a larger value cannot spill into the modifier flags.
TShortCut ShortCut(WORD Key, bool Shift, bool Ctrl, bool Alt) {
  return TShortCut((Key & 0xFF) | (Shift ? scShift : 0) | (Ctrl ? scCtrl : 0) | (Alt ? scAlt : 0));
}

// Shift and Ctrl with 'S' give "Shift+Ctrl+S", and VK_F1 + 4 gives "F5". A key without a name
// gives an empty string even when modifiers are set.
std::string ShortCutToText(TShortCut sc) {
  WORD key = sc & 0xFF;
  std::string name;
  if (const char* n = KeyName(key)) name = n;
  else if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) name = std::string(1, char(key));
  else if (key >= VK_F1 && key <= VK_F12) name = "F" + std::to_string(key - VK_F1 + 1);
  else return "";
  std::string s;
  if (sc & scShift) s += "Shift+";
  if (sc & scCtrl) s += "Ctrl+";
  if (sc & scAlt) s += "Alt+";
  return s + name;
}

// Takes the modifier prefixes off in whatever order they come, then finds the key by running each
// code through ShortCutToText, so the two functions cannot disagree on names. "Ctrl+F5" leaves
// "F5", which matches VK_F5. The comparison is case-sensitive: "ctrl+S" keeps its prefix, matches
// no key and gives 0.
TShortCut TextToShortCut(const std::string& Text) {
  std::string t = Text;
  TShortCut mods = 0;
  for (;;) {
    if (t.rfind("Shift+", 0) == 0) { mods |= scShift; t = t.substr(6); }
    else if (t.rfind("Ctrl+", 0) == 0) { mods |= scCtrl; t = t.substr(5); }
    else if (t.rfind("Alt+", 0) == 0) { mods |= scAlt; t = t.substr(4); }
    else break;
  }
  for (WORD k = 1; k < 0xFF; ++k)
    if (ShortCutToText(k) == t) return TShortCut(k | mods);
  return 0;
}

// ---- TMenuItem ----
TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {
  FCommand = NextCommand();
  Commands()[FCommand] = this;
}

// Leaves the parent first, so that neither its list nor its native menu still refers to this item.
// Children without an owner are deleted here; the others just lose their parent, since their owner
// deletes them.
TMenuItem::~TMenuItem() {
  if (FParent) FParent->Remove(this);
  for (TMenuItem* c : std::vector<TMenuItem*>(FItems)) {
    // Cleared before the delete, so the child's destructor does not call Remove on this
    // half-destroyed item.
    c->FParent = nullptr;
    if (!c->Owner()) delete c;
  }
  FItems.clear();
  Commands().erase(FCommand);
  if (FHandle) {
    // The window system may reuse a handle value, so a stale entry could lead a later menu to a
    // dead item.
    Handles().erase(FHandle);
    DestroyMenu(FHandle);
  }
}

TMenuItem* TMenuItem::Items(int Index) const {
  if (Index < 0 || Index >= int(FItems.size())) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return FItems[size_t(Index)];
}
int TMenuItem::MenuIndex() const { return FParent ? FParent->IndexOf(const_cast<TMenuItem*>(this)) : -1; }
// The item is taken out before the range is computed, so the last place is the reduced Count(). In
// a menu of three, 9 is clamped to 2 and the item ends up last.
void TMenuItem::SetMenuIndex(int V) {
  if (!FParent) return;
  TMenuItem* p = FParent;
  p->Remove(this);
  p->Insert(std::clamp(V, 0, p->Count()), this);
}
int TMenuItem::IndexOf(TMenuItem* Item) const {
  auto it = std::find(FItems.begin(), FItems.end(), Item);
  return it == FItems.end() ? -1 : int(it - FItems.begin());
}
TMenuItem* TMenuItem::Find(const std::string& ACaption) const {
  for (TMenuItem* c : FItems)
    if (SameText(c->FCaption, ACaption)) return c;
  return nullptr;
}
void TMenuItem::Add(TMenuItem* Item) { Insert(Count(), Item); }
// The item must have no parent yet; this is checked before anything changes. The list and FParent
// are set before NativeInsert, because the native position is counted in FItems and FillInfo walks
// up FParent to find the menu and its images.
void TMenuItem::Insert(int Index, TMenuItem* Item) {
  if (!Item) return;
  if (Item->FParent) throw EMenuError("Menu inserted twice");
  Index = std::clamp(Index, 0, Count());
  // Noted before the insertion: an entry made while this item was empty carries no submenu handle,
  // as FillInfo supplies one just for items with children.
  bool hadItems = !FItems.empty();
  FItems.insert(FItems.begin() + Index, Item);
  Item->FParent = this;
  NativeInsert(Item);
  if (!hadItems && FParent) FParent->NativeUpdate(this);  // now it opens a submenu
  Changed(false);
}
void TMenuItem::Delete(int Index) {
  TMenuItem* c = Items(Index);
  Remove(c);
}
// Detaches the item without deleting it; an item that is not a child here is ignored.
void TMenuItem::Remove(TMenuItem* Item) {
  int i = IndexOf(Item);
  if (i < 0) return;
  // The position has to be counted while the item is still in the list. For a hidden item, -1
  // tells NativeRemove that there is no entry to take out.
  int pos = Item->FVisible ? NativeIndex(Item) : -1;
  FItems.erase(FItems.begin() + i);
  Item->FParent = nullptr;
  NativeRemove(Item, pos);
  Changed(false);
}
void TMenuItem::Clear() {
  // Works on a copy because Remove shortens FItems during the loop. Unlike the destructor, this
  // deletes children that have an owner too.
  for (TMenuItem* c : std::vector<TMenuItem*>(FItems)) {
    Remove(c);
    delete c;
  }
}

// Climbs to the root item, which the TMenu constructor ties to its menu. An item outside a menu
// gives nullptr.
TMenu* TMenuItem::GetParentMenu() const {
  const TMenuItem* i = this;
  while (i->FParent) i = i->FParent;
  return i->FMenu;
}

// A top-level item reports the menu itself and not the menu's internal root item, which matches
// SetParentComponent, where a menu is accepted as parent.
TComponent* TMenuItem::GetParentComponent() const {
  if (FParent && FParent->FMenu) return FParent->FMenu;
  return FParent;
}
// A value that is neither a menu nor an item, null included, leaves the item without a parent.
void TMenuItem::SetParentComponent(TComponent* Value) {
  if (FParent) FParent->Remove(this);
  if (auto* m = dynamic_cast<TMenu*>(Value)) m->Items()->Add(this);
  else if (auto* i = dynamic_cast<TMenuItem*>(Value)) i->Add(this);
}
void TMenuItem::GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) {
  for (TMenuItem* c : FItems) Proc(c);
}

// Hidden items have no native entry, so positions count visible siblings only: with A, hidden B
// and C, C is at 1. The child's own visibility does not matter, which lets SetVisible ask for the
// place of an item it is about to hide.
int TMenuItem::NativeIndex(TMenuItem* Child) const {
  int n = 0;
  for (TMenuItem* c : FItems) {
    if (c == Child) return n;
    if (c->FVisible) ++n;
  }
  return n;
}

// The caller supplies the string because dwTypeData points into it; it must outlive the native
// call that reads the structure.
void TMenuItem::FillInfo(MENUITEMINFOA& mii, std::string& text) {
  mii.fMask = MIIM_TYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_DATA;
  mii.fType = 0;
  if (IsLine()) mii.fType |= MF_SEPARATOR;
  if (IsOwnerDraw()) mii.fType |= MF_OWNERDRAW;
  if (FRadioItem) mii.fType |= MFT_RADIOCHECK;
  if (FBreak == TMenuBreak::mbBreak) mii.fType |= MF_MENUBREAK;
  if (FBreak == TMenuBreak::mbBarBreak) mii.fType |= MF_MENUBARBREAK;
  if (TMenu* menu = GetParentMenu(); menu && menu->IsRightToLeft()) mii.fType |= MFT_RIGHTORDER;
  mii.fState = (FEnabled ? 0 : MF_GRAYED) | (FChecked ? MF_CHECKED : 0) | (FDefault ? MF_DEFAULT : 0);
  mii.wID = FCommand;
  // Handle() creates the submenu on demand, so describing one entry builds the native menus of the
  // whole visible branch below it.
  mii.hSubMenu = FItems.empty() ? nullptr : Handle();
  mii.dwItemData = reinterpret_cast<ULONG_PTR>(this);
  text = FCaption;
  // The tab puts the shortcut into the right-hand column of a popup; a title on the menu bar shows
  // no shortcut.
  if (FShortCut && !(FParent && FParent->FMenu && FParent->FMenu->IsMenuBar())) text += "\t" + ShortCutToText(FShortCut);
  mii.dwTypeData = text.data();
}

// Creates the native menu on first use. FHandle is set before the children go in, since
// NativeInsert gives up without it.
HMENU TMenuItem::Handle() {
  if (FHandle) return FHandle;
  bool bar = FMenu && FMenu->IsMenuBar();
  FHandle = bar ? CreateMenu() : CreatePopupMenu();
  Handles()[FHandle] = this;
  // A line that takes part in a merge may hold items of two menus, so it is filled by RebuildLine
  // and not from this item's children alone.
  if (TMainMenu* line = MergedLine()) {
    line->RebuildLine();
    return FHandle;
  }
  for (TMenuItem* c : FItems)
    if (c->FVisible) NativeInsert(c);
  return FHandle;
}

// FMenu is set on a menu's root item, so items in submenus get nullptr here and are patched one by
// one even while their menus are merged.
TMainMenu* TMenuItem::MergedLine() const {
  auto* m = dynamic_cast<TMainMenu*>(FMenu);
  return m && m->TakesPartInMerge() ? m : nullptr;
}

void TMenuItem::NativeInsert(TMenuItem* Child) {
  if (TMainMenu* line = MergedLine()) {
    // Places in a merged line depend on the groups of both menus, so the host computes the line
    // afresh.
    line->LineHost()->RebuildLine();
    return;
  }
  // Nothing is lost by returning here: Handle() later inserts the visible children, and SetVisible
  // inserts a child when it is shown.
  if (!FHandle || !Child->FVisible) return;
  MENUITEMINFOA mii;
  std::string text;
  Child->FillInfo(mii, text);
  InsertMenuItemA(FHandle, UINT(NativeIndex(Child)), TRUE, &mii);
}
// The position must have been counted before the child left the list. RemoveMenu detaches a
// submenu without destroying it, so the item's handle stays valid and can be inserted again.
void TMenuItem::NativeRemove(TMenuItem* Child, int pos) {
  if (TMainMenu* line = MergedLine()) {
    line->LineHost()->RebuildLine();
    return;
  }
  if (!FHandle || pos < 0) return;
  RemoveMenu(FHandle, UINT(pos), MF_BYPOSITION);
}
void TMenuItem::NativeUpdate(TMenuItem* Child) {
  if (TMainMenu* line = MergedLine()) {
    line->LineHost()->RebuildLine();
    return;
  }
  if (!FHandle || !Child->FVisible) return;
  MENUITEMINFOA mii;
  std::string text;
  Child->FillInfo(mii, text);
  SetMenuItemInfoA(FHandle, UINT(NativeIndex(Child)), TRUE, &mii);
}

void TMenuItem::Changed(bool) {
  if (TMenu* m = GetParentMenu()) m->MenuChanged();
}

void TMenuItem::SetCaption(const std::string& V) {
  if (FCaption == V) return;
  FCaption = V;
  if (FParent) FParent->NativeUpdate(this);
  Changed(false);
}
void TMenuItem::SetEnabled(bool V) {
  if (FEnabled == V) return;
  FEnabled = V;
  if (FParent) FParent->NativeUpdate(this);
  Changed(false);
}
void TMenuItem::SetVisible(bool V) {
  if (FVisible == V) return;
  if (FParent && !V) {
    int pos = FParent->NativeIndex(this);
    // Set before NativeRemove, because in a merged line that call rebuilds from the visible items
    // and would otherwise put this one back.
    FVisible = V;
    FParent->NativeRemove(this, pos);
  } else {
    // Set before NativeInsert, which skips hidden items.
    FVisible = V;
    if (FParent) FParent->NativeInsert(this);
  }
  Changed(true);
}
// A group is the radio items with the same FGroupIndex under one parent. The flag is written
// directly, so the caller announces the change once instead of once per sibling.
void TMenuItem::TurnSiblingsOff() {
  if (!FParent) return;
  for (TMenuItem* s : FParent->FItems)
    if (s != this && s->FRadioItem && s->FGroupIndex == FGroupIndex && s->FChecked) {
      s->FChecked = false;
      FParent->NativeUpdate(s);
    }
}
// Checking a radio item clears the rest of its group; unchecking it selects no other, so a group
// may end up with none checked.
void TMenuItem::SetChecked(bool V) {
  if (FChecked == V) return;
  FChecked = V;
  if (V && FRadioItem) TurnSiblingsOff();
  if (FParent) FParent->NativeUpdate(this);
  Changed(false);
}
void TMenuItem::SetRadioItem(bool V) {
  FRadioItem = V;
  // An item that was already checked takes over its new group at this point.
  if (V && FChecked) TurnSiblingsOff();
  if (FParent) FParent->NativeUpdate(this);
}
void TMenuItem::SetShortCut(TShortCut V) {
  FShortCut = V;
  if (FParent) FParent->NativeUpdate(this);
}
void TMenuItem::SetBreak(TMenuBreak V) {
  FBreak = V;
  if (FParent) FParent->NativeUpdate(this);
  Changed(true);
}
void TMenuItem::SetDefault(bool V) {
  FDefault = V;
  if (FParent) FParent->NativeUpdate(this);
}

void TMenuItem::Click() {
  if (!FEnabled) return;
  // Toggled before the handler runs, so OnClick sees the new state.
  if (AutoCheck) SetChecked(!FChecked);
  if (OnClick) OnClick(this);
}

// ---- pictures and the default look of owner-drawn items ----
namespace {
constexpr int kGlyphColumn = 16;  // the narrowest picture column of a popup item

// Gives the caption as it appears on screen, for measuring: "&File" becomes "File" and "A && B"
// becomes "A & B". A single ampersand at the very end stays.
std::string WithoutPrefixes(const std::string& S) {
  std::string r;
  for (size_t i = 0; i < S.size(); ++i) {
    if (S[i] == '&' && i + 1 < S.size()) ++i;
    r += S[i];
  }
  return r;
}

void DrawCheckMark(TCanvas* C, const TRect& R, bool Radio) {
  int cx = (R.Left + R.Right) / 2, cy = (R.Top + R.Bottom) / 2;
  // The mark uses the font's colour, so it follows the grey, highlighted or normal colour that
  // DrawItem has chosen for the caption.
  C->Pen()->SetColor(C->Font()->Color());
  if (Radio) {
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(C->Font()->Color());
    C->Ellipse(cx - 3, cy - 3, cx + 3, cy + 3);
    return;
  }
  // Three strokes, each one pixel lower, make the tick three pixels thick.
  for (int k = 0; k < 3; ++k) {
    C->MoveTo(cx - 3, cy - 1 + k);
    C->LineTo(cx - 1, cy + 1 + k);
    C->LineTo(cx + 4, cy - 4 + k);
  }
}
}  // namespace

// The bitmap is created on first request, which is why other methods test both for null and for
// Empty().
TBitmap* TMenuItem::Bitmap() {
  if (!FBitmap) FBitmap = std::make_unique<TBitmap>();
  return FBitmap.get();
}
void TMenuItem::SetBitmap(TBitmap* Value) {
  Bitmap()->Assign(Value);
  if (FParent) FParent->NativeUpdate(this);
  Changed(false);
}
// The free notification lets Notification drop the pointer when the list is destroyed. The entries
// below are sent again because having images decides whether they are owner-drawn.
void TMenuItem::SetSubMenuImages(TCustomImageList* Value) {
  if (FSubMenuImages == Value) return;
  if (FSubMenuImages) FSubMenuImages->RemoveFreeNotification(this);
  FSubMenuImages = Value;
  if (Value) Value->FreeNotification(this);
  RefreshNative();
  Changed(false);
}
void TMenuItem::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FSubMenuImages) SetSubMenuImages(nullptr);
}
// The search starts at the parent, as an item's own list serves its submenu and not the item
// itself. The nearest list wins, and the menu's Images() is the last resort.
TCustomImageList* TMenuItem::GetImageList() const {
  for (const TMenuItem* p = FParent; p; p = p->FParent)
    if (p->FSubMenuImages) return p->FSubMenuImages;
  TMenu* m = GetParentMenu();
  return m ? m->Images() : nullptr;
}
bool TMenuItem::IsMenuBarTitle() const { return FParent && FParent->FMenu && FParent->FMenu->IsMenuBar(); }
// FillInfo turns the answer into a native flag, so a change of bitmap, image list or menu flag
// takes effect only after the entry has been updated.
bool TMenuItem::IsOwnerDraw() const {
  // an owner-drawn menu draws its separators too
  TMenu* menu = GetParentMenu();
  if (menu && menu->OwnerDraw()) return true;
  if (IsLine()) return false;
  if (FBitmap && !FBitmap->Empty()) return true;
  // a popup with images draws all its items, so that the captions line up
  return GetImageList() && (!IsMenuBarTitle() || ImageIndex >= 0);
}
// A non-empty bitmap wins over an image. An index outside the list counts as no picture, and the
// callers read a width of 0 that way.
TSize TMenuItem::GlyphSize() const {
  if (FBitmap && !FBitmap->Empty()) return TSize{FBitmap->Width(), FBitmap->Height()};
  TCustomImageList* list = GetImageList();
  if (list && ImageIndex >= 0 && ImageIndex < list->Count()) return TSize{list->Width(), list->Height()};
  return TSize{0, 0};
}
void TMenuItem::RefreshNative() {
  for (TMenuItem* c : FItems) {
    NativeUpdate(c);
    c->RefreshNative();
  }
}

// The picture centred in Column: the item's Bitmap, else its image; a checked picture sits in a
// sunken box, a checked item without one shows a check mark.
void TMenuItem::DrawGlyph(TCanvas* ACanvas, const TRect& Column, TOwnerDrawState State) {
  TSize g = GlyphSize();
  bool checked = State.Contains(TOwnerDrawStateItem::odChecked);
  if (g.cx <= 0) {
    if (checked) DrawCheckMark(ACanvas, Column, FRadioItem);
    return;
  }
  // A 16-pixel picture in the usual 22-pixel column starts 3 pixels in, which leaves room for the
  // checked box that reaches 2 pixels beyond it.
  int x = Column.Left + (Column.Width() - g.cx) / 2, y = Column.Top + (Column.Height() - g.cy) / 2;
  if (checked) {
    RECT box{x - 2, y - 2, x + g.cx + 2, y + g.cy + 2};
    DrawEdge(ACanvas->Handle(), &box, BDR_SUNKENOUTER, BF_RECT);
  }
  // The positive width found above means that either the bitmap or a list with this image exists,
  // so the list needs no null test.
  if (FBitmap && !FBitmap->Empty()) ACanvas->Draw(x, y, FBitmap.get());
  else GetImageList()->Draw(ACanvas, x, y, ImageIndex, FEnabled);
}

// A handler replaces the default measuring altogether. Width and Height arrive with the system's
// values, and a separator changes just the height.
void TMenuItem::MeasureItem(TCanvas* ACanvas, int& Width, int& Height) {
  if (OnMeasureItem) {
    OnMeasureItem(this, ACanvas, Width, Height);
    return;
  }
  if (IsLine()) {
    Height = 9;
    return;
  }
  // The default item is drawn bold, so it has to be measured bold or its caption could be cut off.
  if (FDefault) ACanvas->Font()->SetStyle(TFontStyles{fsBold});
  TSize s = ACanvas->TextExtent(WithoutPrefixes(FCaption));
  TSize g = GlyphSize();
  if (IsMenuBarTitle()) {
    Width = s.cx + 16 + (g.cx > 0 ? g.cx + 6 : 0);
    Height = std::max<int>(Height, g.cy + 4);
    return;
  }
  std::string keys = FShortCut ? ShortCutToText(FShortCut) : std::string();
  // With a 16-pixel picture, a 40-pixel caption and a 30-pixel shortcut this gives 16 + 6 + 40 +
  // 10 + 30 + 16 = 118. The picture column plus 6 must agree with the column in DrawItem.
  Width = std::max(kGlyphColumn, g.cx) + 6 + s.cx + 10 + (keys.empty() ? 0 : ACanvas->TextExtent(keys).cx + 16);
  Height = std::max({int(s.cy) + 6, int(g.cy) + 6, 19});
}

// OnAdvancedDrawItem takes precedence over OnDrawItem, and either one replaces the default look
// completely.
void TMenuItem::DrawItem(TCanvas* ACanvas, const TRect& ARect, TOwnerDrawState State) {
  if (OnAdvancedDrawItem) {
    OnAdvancedDrawItem(this, ACanvas, ARect, State);
    return;
  }
  if (OnDrawItem) {
    OnDrawItem(this, ACanvas, ARect, State.Contains(TOwnerDrawStateItem::odSelected));
    return;
  }
  // the default look: picture column, caption with its mnemonic, shortcut on the right
  bool bar = IsMenuBarTitle();
  bool sel = State.Contains(TOwnerDrawStateItem::odSelected), hot = State.Contains(TOwnerDrawStateItem::odHotLight);
  ACanvas->Brush()->SetStyle(bsSolid);
  // A selected title on the menu bar keeps the menu colour and is marked by the sunken edge drawn
  // further down.
  ACanvas->Brush()->SetColor(sel && !bar ? clHighlight : clMenu);
  ACanvas->FillRect(ARect);
  if (IsLine()) {
    int y = (ARect.Top + ARect.Bottom) / 2;
    ACanvas->Pen()->SetColor(clBtnShadow);
    ACanvas->MoveTo(ARect.Left + 2, y);
    ACanvas->LineTo(ARect.Right - 2, y);
    return;
  }
  if (bar && (sel || hot)) {
    RECT e{ARect.Left, ARect.Top, ARect.Right, ARect.Bottom};
    DrawEdge(ACanvas->Handle(), &e, sel ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
  }
  bool grey = !FEnabled || State.Contains(TOwnerDrawStateItem::odGrayed);
  // Grey is tested first, so a disabled item keeps its grey text on the highlight.
  ACanvas->Font()->SetColor(grey ? clGrayText : sel && !bar ? clHighlightText : clMenuText);
  if (State.Contains(TOwnerDrawStateItem::odDefault)) ACanvas->Font()->SetStyle(TFontStyles{fsBold});
  TSize g = GlyphSize();
  TRect text = ARect;
  UINT flags = DT_VCENTER | DT_SINGLELINE | (State.Contains(TOwnerDrawStateItem::odNoAccel) ? DT_HIDEPREFIX : 0);
  if (bar) {
    if (g.cx > 0) {
      DrawGlyph(ACanvas, TRect(ARect.Left + 3, ARect.Top, ARect.Left + 3 + g.cx, ARect.Bottom), State);
      text.Left += g.cx + 3;
    }
    flags |= DT_CENTER;
  } else {
    // The same column width as in MeasureItem, so the captions of items with small or no pictures
    // line up.
    int column = std::max(kGlyphColumn, int(g.cx)) + 6;
    DrawGlyph(ACanvas, TRect(ARect.Left, ARect.Top, ARect.Left + column, ARect.Bottom), State);
    text.Left += column;
    text.Right -= 8;
  }
  ACanvas->Brush()->SetStyle(bsClear);
  TRect captionRect = text;
  ACanvas->TextRectEx(captionRect, FCaption, flags | (bar ? 0 : DT_LEFT));
  if (!bar && FShortCut) {
    TRect keys = text;
    ACanvas->TextRectEx(keys, ShortCutToText(FShortCut), DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
}

TMenuItem* TMenuItem::FromCommand(UINT Command) {
  auto it = Commands().find(Command);
  return it == Commands().end() ? nullptr : it->second;
}
TMenuItem* TMenuItem::FromHandle(HMENU Menu) {
  auto it = Handles().find(Menu);
  return it == Handles().end() ? nullptr : it->second;
}

// ---- TMenu ----
TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner) {
  // The root item has no owner and belongs to the menu alone; its FMenu is what GetParentMenu
  // finds at the top of the tree.
  FItems = std::make_unique<TMenuItem>(nullptr);
  FItems->FMenu = this;
}
TMenu::~TMenu() {
  AnnounceRemoval();
  // the items owned by the form go with the form; here only the tree is taken apart
  FItems.reset();
}
void TMenu::SetOwnerDraw(bool V) {
  if (FOwnerDraw == V) return;
  FOwnerDraw = V;
  FItems->RefreshNative();
  MenuChanged();
}
void TMenu::SetBiDiMode(TBiDiMode V) {
  if (FBiDiMode == V) return;
  FBiDiMode = V;
  FItems->RefreshNative();
  MenuChanged();
}
bool TMenu::IsRightToLeft() const { return SysLocale.MiddleEast && FBiDiMode != TBiDiMode::bdLeftToRight; }
void TMenu::SetImages(TCustomImageList* V) {
  if (FImages == V) return;
  if (FImages) FImages->RemoveFreeNotification(this);
  FImages = V;
  if (V) V->FreeNotification(this);
  FItems->RefreshNative();
  MenuChanged();
}
void TMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FImages) SetImages(nullptr);
}
// Makes the window recompute its frame, and with it the bar, if it shows this very menu. FHandle
// is read directly, because Handle() would create a native menu merely to compare it.
void TMenu::MenuChanged() {
  if (WindowHandle && IsWindow(WindowHandle) && IsMenuBar()) {
    if (GetMenu(WindowHandle) == FItems->FHandle)
      SetWindowPos(WindowHandle, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
}
TMenuItem* TMenu::FindItem(UINT Value) const {
  TMenuItem* i = TMenuItem::FromCommand(Value);
  // Command ids are shared by all menus of the process, so an item found by id may belong to
  // another menu.
  return i && i->GetParentMenu() == this ? i : nullptr;
}
// The result says whether the command belongs to this menu or the one merged into it; a disabled
// item counts as handled although Click does nothing.
bool TMenu::DispatchCommand(UINT Command) {
  TMenuItem* i = FindItem(Command);
  // the items merged into a menu line are chosen there
  if (auto* line = dynamic_cast<TMainMenu*>(this); !i && line && line->Merged())
    return line->Merged()->DispatchCommand(Command);
  if (!i) return false;
  i->Click();
  return true;
}
bool TMenu::DispatchPopup(HMENU Menu) {
  TMenuItem* i = TMenuItem::FromHandle(Menu);
  if (!i || i->GetParentMenu() != this) return false;
  // Opening a submenu clicks the item that owns it, so its OnClick can adjust the children before
  // they appear. The root item is not clicked.
  if (i != FItems.get()) i->Click();
  return true;
}
bool TMenu::IsShortCut(WORD Key, TShiftState Shift) {
  TShortCut sc = ShortCut(Key, Shift.Contains(ssShift), Shift.Contains(ssCtrl), Shift.Contains(ssAlt));
  // Items without a shortcut hold 0, which an empty key without modifiers would match.
  if (!(Key & 0xFF)) return false;
  std::function<TMenuItem*(TMenuItem*)> find = [&](TMenuItem* i) -> TMenuItem* {
    for (TMenuItem* c : i->FItems) {
      // A disabled or hidden item also shuts off the shortcuts of everything below it.
      if (!c->FEnabled || !c->FVisible) continue;
      if (c->FShortCut == sc) return c;
      if (TMenuItem* f = find(c)) return f;
    }
    return nullptr;
  };
  TMenuItem* hit = find(FItems.get());
  if (auto* line = dynamic_cast<TMainMenu*>(this); !hit && line && line->Merged())
    return line->Merged()->IsShortCut(Key, Shift);
  if (!hit) return false;
  // the parents' OnClick runs first, as when the menu is opened by hand
  std::vector<TMenuItem*> chain;
  // Putting each parent in front gives the order from the outermost menu inwards; the root item is
  // left out.
  for (TMenuItem* p = hit->FParent; p && p != FItems.get(); p = p->FParent) chain.insert(chain.begin(), p);
  for (TMenuItem* p : chain) p->Click();
  // A parent's handler may just have disabled the item, so its state is read again. The key counts
  // as handled either way.
  if (hit->FEnabled) hit->Click();
  return true;
}
void TMenu::GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) {
  for (TMenuItem* c : FItems->FItems) Proc(c);
}

// ---- popup menus ----
TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) { PopupList().Add(this); }
TPopupMenu::~TPopupMenu() {
  AnnounceRemoval();
  PopupList().Remove(this);
}
void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TMenu::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FPopupComponent) FPopupComponent = nullptr;
}
void TPopupMenu::Popup(int X, int Y) {
  // Runs before Handle() and the tracking call, so the handler can still change the items about to
  // be shown.
  if (OnPopup) OnPopup(this);
  UINT flags = TPM_RETURNCMD | TPM_RIGHTBUTTON;
  if (Alignment == TPopupAlignment::paRight) flags |= TPM_RIGHTALIGN;
  if (Alignment == TPopupAlignment::paCenter) flags |= TPM_CENTERALIGN;
  HWND owner = PopupList().Window();
  // TPM_RETURNCMD makes the call return the chosen id instead of sending WM_COMMAND, so the item
  // is clicked here, after the menu has closed. Zero means that nothing was chosen.
  UINT cmd = UINT(TrackPopupMenu(Handle(), flags, X, Y, 0, owner, nullptr));
  if (cmd) DispatchCommand(cmd);
}

namespace {
LRESULT PopupWindowProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_COMMAND:
      if (PopupList().DispatchCommand(LOWORD(w))) return 0;
      break;
    case WM_INITMENUPOPUP:
      if (MenuInitPopup(reinterpret_cast<HMENU>(w))) return 0;
      break;
    case WM_DRAWITEM:
      if (MenuDrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(l))) return TRUE;
      break;
    case WM_MEASUREITEM:
      if (MenuMeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(l))) return TRUE;
      break;
    case WM_MENUCHAR: {
      LRESULT r = 0;
      if (MenuChar(w, reinterpret_cast<HMENU>(l), &r)) return r;
      break;
    }
  }
  return DefWindowProcA(h, m, w, l);
}
}  // namespace

void TPopupList::Add(TPopupMenu* Menu) { FMenus.push_back(Menu); }
void TPopupList::Remove(TPopupMenu* Menu) {
  FMenus.erase(std::remove(FMenus.begin(), FMenus.end(), Menu), FMenus.end());
  // The helper window lives as long as some popup menu does.
  if (FMenus.empty() && FWindow) {
    if (IsWindow(FWindow)) DestroyWindow(FWindow);
    FWindow = nullptr;
  }
}
// Created on first need, and again if the earlier window has been destroyed. The window has no
// size and is never made visible here.
HWND TPopupList::Window() {
  if (FWindow && IsWindow(FWindow)) return FWindow;
  WNDCLASSA wc;
  if (!GetClassInfoA(nullptr, "TPUtilWindow", &wc)) {
    wc = WNDCLASSA{};
    wc.lpfnWndProc = PopupWindowProc;
    wc.lpszClassName = "TPUtilWindow";
    RegisterClassA(&wc);
  }
  FWindow = CreateWindowExA(WS_EX_TOOLWINDOW, "TPUtilWindow", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  return FWindow;
}
bool TPopupList::DispatchCommand(UINT Command) {
  for (TPopupMenu* m : FMenus)
    if (m->DispatchCommand(Command)) return true;
  return false;
}
TPopupList& PopupList() {
  static TPopupList list;
  return list;
}

// False for a native menu that has no item here, which lets the caller fall back to the default
// handling.
bool MenuInitPopup(HMENU Menu) {
  TMenuItem* i = TMenuItem::FromHandle(Menu);
  if (!i) return false;
  TMenu* m = i->GetParentMenu();
  if (!m) return false;
  return m->DispatchPopup(Menu);
}

bool MenuMeasureItem(MEASUREITEMSTRUCT* Mis) {
  if (!Mis) return false;
  TMenuItem* i = TMenuItem::FromCommand(Mis->itemID);
  // The id alone could match an entry from elsewhere. FillInfo stored the item's address with the
  // entry, and that value is compared without being dereferenced.
  if (!i || reinterpret_cast<TMenuItem*>(Mis->itemData) != i) return false;
  // The measure message brings no device context, so a memory one serves for the text extents in
  // the menu font.
  HDC dc = CreateCompatibleDC(nullptr);
  TCanvas canvas;
  canvas.SetHandle(dc);
  NONCLIENTMETRICSA ncm;
  SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0);
  HFONT f = CreateFontIndirectA(&ncm.lfMenuFont);
  canvas.Font()->SetHandle(f);
  int w = int(Mis->itemWidth), h = int(Mis->itemHeight);
  i->MeasureItem(&canvas, w, h);
  // A handler works with signed numbers, and a negative one would turn into a huge unsigned size.
  Mis->itemWidth = UINT(std::max(w, 0));
  Mis->itemHeight = UINT(std::max(h, 0));
  canvas.SetHandle(nullptr);
  DeleteObject(f);
  DeleteDC(dc);
  return true;
}

bool MenuDrawItem(DRAWITEMSTRUCT* Dis) {
  // Owner-drawn controls send the same message, so other control types are left to the caller.
  if (!Dis || Dis->CtlType != ODT_MENU) return false;
  TMenuItem* i = TMenuItem::FromCommand(Dis->itemID);
  if (!i || reinterpret_cast<TMenuItem*>(Dis->itemData) != i) return false;
  TCanvas canvas;
  canvas.SetHandle(Dis->hDC);
  NONCLIENTMETRICSA ncm;
  SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0);
  HFONT f = CreateFontIndirectA(&ncm.lfMenuFont);
  canvas.Font()->SetHandle(f);
  TOwnerDrawState st;
  if (Dis->itemState & ODS_SELECTED) st.Include(TOwnerDrawStateItem::odSelected);
  if (Dis->itemState & ODS_GRAYED) st.Include(TOwnerDrawStateItem::odGrayed);
  if (Dis->itemState & ODS_DISABLED) st.Include(TOwnerDrawStateItem::odDisabled);
  if (Dis->itemState & ODS_CHECKED) st.Include(TOwnerDrawStateItem::odChecked);
  if (Dis->itemState & ODS_INACTIVE) st.Include(TOwnerDrawStateItem::odInactive);
  if (Dis->itemState & ODS_FOCUS) st.Include(TOwnerDrawStateItem::odFocused);
  if (Dis->itemState & ODS_DEFAULT) st.Include(TOwnerDrawStateItem::odDefault);
  if (Dis->itemState & ODS_HOTLIGHT) st.Include(TOwnerDrawStateItem::odHotLight);
  if (Dis->itemState & ODS_NOACCEL) st.Include(TOwnerDrawStateItem::odNoAccel);
  i->DrawItem(&canvas, TRect(Dis->rcItem.left, Dis->rcItem.top, Dis->rcItem.right, Dis->rcItem.bottom), st);
  // The context belongs to the window system: the canvas lets go of it, and it is not deleted
  // here.
  canvas.SetHandle(nullptr);
  DeleteObject(f);
  return true;
}

// The system cannot match mnemonics of owner-drawn entries by itself and asks through WM_MENUCHAR.
// The answer holds the entry's position, which, as in NativeIndex, counts visible items only,
// separators included.
bool MenuChar(WPARAM WParam, HMENU Menu, LRESULT* Result) {
  TMenuItem* parent = TMenuItem::FromHandle(Menu);
  if (!parent || !Result) return false;
  // the typed letter against each visible item's mnemonic, the way the window system matches texts
  auto fold = [](char32_t c) -> char32_t {
    // Folds Latin and Cyrillic capitals to small letters: 0x416 + 32 is 0x436, and 0x401 + 80 is
    // 0x451. Other characters must match exactly.
    if ((c >= 'A' && c <= 'Z') || (c >= 0x410 && c <= 0x42F)) return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    return c;
  };
  char32_t typed = fold(char32_t(LOWORD(WParam)));
  int position = 0;
  for (int i = 0; i < parent->Count(); ++i) {
    TMenuItem* item = parent->Items(i);
    if (!item->Visible()) continue;
    std::u16string caption = Utf8ToUtf16(item->Caption());
    for (size_t k = 0; k + 1 < caption.size(); ++k) {
      if (caption[k] != u'&') continue;
      // A doubled ampersand is a literal one, so both are passed over: in "A && &B" the mnemonic
      // is B.
      if (caption[k + 1] == u'&') {
        ++k;
        continue;
      }
      if (fold(caption[k + 1]) == typed && item->Enabled()) {
        *Result = MAKELRESULT(WORD(position), MNC_EXECUTE);
        return true;
      }
      // The first mnemonic settles the item; later ampersands in the caption are not considered.
      break;
    }
    ++position;
  }
  return false;
}

// ---- TMainMenu: merged menu lines ----
TMainMenu::~TMainMenu() {
  // the line's native menu takes its submenus with it when it goes: the items of another menu
  // leave it first, and this menu's items leave the line it is merged into
  if (FMergedInto) FMergedInto->Unmerge(this);
  if (FMerged) Unmerge(FMerged);
}

// Null ends the current merge. Links that either menu already has in these roles are undone first,
// so FMerged and FMergedInto always name each other.
void TMainMenu::Merge(TMainMenu* Menu) {
  if (Menu == this) return;
  if (FMerged == Menu) return;
  if (!Menu) {
    Unmerge(FMerged);
    return;
  }
  if (Menu->FMergedInto) Menu->FMergedInto->Unmerge(Menu);
  if (FMerged) Unmerge(FMerged);
  FMerged = Menu;
  Menu->FMergedInto = this;
  RebuildLine();
}

void TMainMenu::Unmerge(TMainMenu* Menu) {
  if (!Menu || FMerged != Menu) return;
  // Both links are cleared before the rebuild, so that LineItems returns this menu's own items
  // alone.
  FMerged = nullptr;
  Menu->FMergedInto = nullptr;
  RebuildLine();
  // the merged menu's own line (if it has one) shows its items again
  if (Menu->Items()->FHandle) {
    // The entries are detached and not destroyed, because their submenus still belong to the items
    // that are inserted again just below.
    HMENU h = Menu->Items()->FHandle;
    while (GetMenuItemCount(h) > 0) RemoveMenu(h, 0, MF_BYPOSITION);
    for (TMenuItem* c : Menu->Items()->FItems)
      if (c->FVisible) Menu->Items()->NativeInsert(c);
  }
}

// Merges the visible items by group index, and an own item gives way when the other menu has its
// group. Own groups 0, 1, 2 and merged groups 1, 3 give own 0, merged 1, own 2, merged 3. Neither
// list is sorted here, so each keeps its own order.
std::vector<TMenuItem*> TMainMenu::LineItems() const {
  std::vector<TMenuItem*> own, merged, line;
  for (TMenuItem* c : Items()->FItems)
    if (c->FVisible) own.push_back(c);
  if (FMerged)
    for (TMenuItem* c : FMerged->Items()->FItems)
      if (c->FVisible) merged.push_back(c);
  auto replaced = [&](const TMenuItem* Item) {
    return std::any_of(merged.begin(), merged.end(),
                       [&](const TMenuItem* m) { return m->FGroupIndex == Item->FGroupIndex; });
  };
  size_t i = 0, j = 0;
  while (i < own.size() || j < merged.size()) {
    if (i < own.size() && replaced(own[i])) {
      ++i;
    } else if (j < merged.size() && (i >= own.size() || merged[j]->FGroupIndex < own[i]->FGroupIndex)) {
      line.push_back(merged[j++]);
    } else {
      line.push_back(own[i++]);
    }
  }
  return line;
}

// Does nothing before the native menu exists, as Handle() calls this once it has made one. Old
// entries are removed from the end backwards, so a removal does not shift those still to be looked
// at.
void TMainMenu::RebuildLine() {
  HMENU h = Items()->FHandle;
  if (!h) return;
  // the entries the window system put there itself (an MDI child's buttons) carry no item data
  // and stay where they are
  for (int i = GetMenuItemCount(h) - 1; i >= 0; --i) {
    MENUITEMINFOA mii;
    mii.fMask = MIIM_DATA;
    if (GetMenuItemInfoA(h, UINT(i), TRUE, &mii) && mii.dwItemData) RemoveMenu(h, UINT(i), MF_BYPOSITION);
  }
  std::vector<TMenuItem*> line = LineItems();
  for (size_t i = 0; i < line.size(); ++i) {
    MENUITEMINFOA mii;
    std::string text;
    line[i]->FillInfo(mii, text);
    // The items go in from position 0, ahead of the entries that were left in place.
    InsertMenuItemA(h, UINT(i), TRUE, &mii);
  }
  if (WindowHandle && IsWindow(WindowHandle)) SendMessageA(WindowHandle, CM_MENUCHANGED, 0, 0);
  MenuChanged();
}
