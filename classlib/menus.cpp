#include "classlib/menus.h"

#include <algorithm>
#include <map>

#include "classlib/controls.h"

namespace {
std::map<UINT, TMenuItem*>& Commands() {
  static std::map<UINT, TMenuItem*> m;
  return m;
}
std::map<HMENU, TMenuItem*>& Handles() {
  static std::map<HMENU, TMenuItem*> m;
  return m;
}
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

TShortCut ShortCut(WORD Key, bool Shift, bool Ctrl, bool Alt) {
  return TShortCut((Key & 0xFF) | (Shift ? scShift : 0) | (Ctrl ? scCtrl : 0) | (Alt ? scAlt : 0));
}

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

TMenuItem::~TMenuItem() {
  if (FParent) FParent->Remove(this);
  for (TMenuItem* c : std::vector<TMenuItem*>(FItems)) {
    c->FParent = nullptr;
    if (!c->Owner()) delete c;
  }
  FItems.clear();
  Commands().erase(FCommand);
  if (FHandle) {
    Handles().erase(FHandle);
    DestroyMenu(FHandle);
  }
}

TMenuItem* TMenuItem::Items(int Index) const {
  if (Index < 0 || Index >= int(FItems.size())) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return FItems[size_t(Index)];
}
int TMenuItem::MenuIndex() const { return FParent ? FParent->IndexOf(const_cast<TMenuItem*>(this)) : -1; }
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
void TMenuItem::Insert(int Index, TMenuItem* Item) {
  if (!Item) return;
  if (Item->FParent) throw EMenuError("Menu inserted twice");
  Index = std::clamp(Index, 0, Count());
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
void TMenuItem::Remove(TMenuItem* Item) {
  int i = IndexOf(Item);
  if (i < 0) return;
  int pos = Item->FVisible ? NativeIndex(Item) : -1;
  FItems.erase(FItems.begin() + i);
  Item->FParent = nullptr;
  NativeRemove(Item, pos);
  Changed(false);
}
void TMenuItem::Clear() {
  for (TMenuItem* c : std::vector<TMenuItem*>(FItems)) {
    Remove(c);
    delete c;
  }
}

TMenu* TMenuItem::GetParentMenu() const {
  const TMenuItem* i = this;
  while (i->FParent) i = i->FParent;
  return i->FMenu;
}

TComponent* TMenuItem::GetParentComponent() const {
  if (FParent && FParent->FMenu) return FParent->FMenu;
  return FParent;
}
void TMenuItem::SetParentComponent(TComponent* Value) {
  if (FParent) FParent->Remove(this);
  if (auto* m = dynamic_cast<TMenu*>(Value)) m->Items()->Add(this);
  else if (auto* i = dynamic_cast<TMenuItem*>(Value)) i->Add(this);
}
void TMenuItem::GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) {
  for (TMenuItem* c : FItems) Proc(c);
}

int TMenuItem::NativeIndex(TMenuItem* Child) const {
  int n = 0;
  for (TMenuItem* c : FItems) {
    if (c == Child) return n;
    if (c->FVisible) ++n;
  }
  return n;
}

void TMenuItem::FillInfo(MENUITEMINFOA& mii, std::string& text) {
  TMenu* menu = GetParentMenu();
  mii.fMask = MIIM_TYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_DATA;
  mii.fType = 0;
  if (IsLine()) mii.fType |= MF_SEPARATOR;
  if (menu && menu->OwnerDraw() && !IsLine()) mii.fType |= MF_OWNERDRAW;
  if (FRadioItem) mii.fType |= MFT_RADIOCHECK;
  if (FBreak == TMenuBreak::mbBreak) mii.fType |= MF_MENUBREAK;
  if (FBreak == TMenuBreak::mbBarBreak) mii.fType |= MF_MENUBARBREAK;
  mii.fState = (FEnabled ? 0 : MF_GRAYED) | (FChecked ? MF_CHECKED : 0) | (FDefault ? MF_DEFAULT : 0);
  mii.wID = FCommand;
  mii.hSubMenu = FItems.empty() ? nullptr : Handle();
  mii.dwItemData = reinterpret_cast<ULONG_PTR>(this);
  text = FCaption;
  if (FShortCut && !(FParent && FParent->FMenu && FParent->FMenu->IsMenuBar())) text += "\t" + ShortCutToText(FShortCut);
  mii.dwTypeData = text.data();
}

HMENU TMenuItem::Handle() {
  if (FHandle) return FHandle;
  bool bar = FMenu && FMenu->IsMenuBar();
  FHandle = bar ? CreateMenu() : CreatePopupMenu();
  Handles()[FHandle] = this;
  for (TMenuItem* c : FItems)
    if (c->FVisible) NativeInsert(c);
  return FHandle;
}

void TMenuItem::NativeInsert(TMenuItem* Child) {
  if (!FHandle || !Child->FVisible) return;
  MENUITEMINFOA mii;
  std::string text;
  Child->FillInfo(mii, text);
  InsertMenuItemA(FHandle, UINT(NativeIndex(Child)), TRUE, &mii);
}
void TMenuItem::NativeRemove(TMenuItem* Child, int pos) {
  if (!FHandle || pos < 0) return;
  RemoveMenu(FHandle, UINT(pos), MF_BYPOSITION);
}
void TMenuItem::NativeUpdate(TMenuItem* Child) {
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
    FVisible = V;
    FParent->NativeRemove(this, pos);
  } else {
    FVisible = V;
    if (FParent) FParent->NativeInsert(this);
  }
  Changed(true);
}
void TMenuItem::TurnSiblingsOff() {
  if (!FParent) return;
  for (TMenuItem* s : FParent->FItems)
    if (s != this && s->FRadioItem && s->FGroupIndex == FGroupIndex && s->FChecked) {
      s->FChecked = false;
      FParent->NativeUpdate(s);
    }
}
void TMenuItem::SetChecked(bool V) {
  if (FChecked == V) return;
  FChecked = V;
  if (V && FRadioItem) TurnSiblingsOff();
  if (FParent) FParent->NativeUpdate(this);
  Changed(false);
}
void TMenuItem::SetRadioItem(bool V) {
  FRadioItem = V;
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
  if (AutoCheck) SetChecked(!FChecked);
  if (OnClick) OnClick(this);
}

void TMenuItem::MeasureItem(TCanvas* ACanvas, int& Width, int& Height) {
  if (OnMeasureItem) {
    OnMeasureItem(this, ACanvas, Width, Height);
    return;
  }
  TSize s = ACanvas->TextExtent(FCaption);
  Width = s.cx + 30;
  Height = std::max<int>(s.cy + 6, 19);
  if (IsLine()) Height = 9;
}

void TMenuItem::DrawItem(TCanvas* ACanvas, const TRect& ARect, TOwnerDrawState State) {
  if (OnAdvancedDrawItem) {
    OnAdvancedDrawItem(this, ACanvas, ARect, State);
    return;
  }
  if (OnDrawItem) {
    OnDrawItem(this, ACanvas, ARect, State.Contains(TOwnerDrawStateItem::odSelected));
    return;
  }
  bool sel = State.Contains(TOwnerDrawStateItem::odSelected);
  ACanvas->Brush()->SetColor(sel ? clHighlight : clMenu);
  ACanvas->FillRect(ARect);
  if (IsLine()) {
    int y = (ARect.Top + ARect.Bottom) / 2;
    ACanvas->Pen()->SetColor(clBtnShadow);
    ACanvas->MoveTo(ARect.Left + 2, y);
    ACanvas->LineTo(ARect.Right - 2, y);
    return;
  }
  ACanvas->Font()->SetColor(!FEnabled ? clGrayText : sel ? clHighlightText : clMenuText);
  ACanvas->Brush()->SetStyle(bsClear);
  TRect r = ARect;
  r.Left += 20;
  ACanvas->TextRectEx(r, FCaption, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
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
  std::function<void(TMenuItem*)> refresh = [&](TMenuItem* i) {
    for (TMenuItem* c : i->FItems) {
      i->NativeUpdate(c);
      refresh(c);
    }
  };
  refresh(FItems.get());
  MenuChanged();
}
void TMenu::MenuChanged() {
  if (WindowHandle && IsWindow(WindowHandle) && IsMenuBar()) {
    if (GetMenu(WindowHandle) == FItems->FHandle)
      SetWindowPos(WindowHandle, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
}
TMenuItem* TMenu::FindItem(UINT Value) const {
  TMenuItem* i = TMenuItem::FromCommand(Value);
  return i && i->GetParentMenu() == this ? i : nullptr;
}
bool TMenu::DispatchCommand(UINT Command) {
  TMenuItem* i = FindItem(Command);
  if (!i) return false;
  i->Click();
  return true;
}
bool TMenu::DispatchPopup(HMENU Menu) {
  TMenuItem* i = TMenuItem::FromHandle(Menu);
  if (!i || i->GetParentMenu() != this) return false;
  if (i != FItems.get()) i->Click();
  return true;
}
bool TMenu::IsShortCut(WORD Key, TShiftState Shift) {
  TShortCut sc = ShortCut(Key, Shift.Contains(ssShift), Shift.Contains(ssCtrl), Shift.Contains(ssAlt));
  if (!(Key & 0xFF)) return false;
  std::function<TMenuItem*(TMenuItem*)> find = [&](TMenuItem* i) -> TMenuItem* {
    for (TMenuItem* c : i->FItems) {
      if (!c->FEnabled || !c->FVisible) continue;
      if (c->FShortCut == sc) return c;
      if (TMenuItem* f = find(c)) return f;
    }
    return nullptr;
  };
  TMenuItem* hit = find(FItems.get());
  if (!hit) return false;
  // the parents' OnClick runs first, as when the menu is opened by hand
  std::vector<TMenuItem*> chain;
  for (TMenuItem* p = hit->FParent; p && p != FItems.get(); p = p->FParent) chain.insert(chain.begin(), p);
  for (TMenuItem* p : chain) p->Click();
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
  if (OnPopup) OnPopup(this);
  UINT flags = TPM_RETURNCMD | TPM_RIGHTBUTTON;
  if (Alignment == TPopupAlignment::paRight) flags |= TPM_RIGHTALIGN;
  if (Alignment == TPopupAlignment::paCenter) flags |= TPM_CENTERALIGN;
  HWND owner = PopupList().Window();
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
  }
  return DefWindowProcA(h, m, w, l);
}
}  // namespace

void TPopupList::Add(TPopupMenu* Menu) { FMenus.push_back(Menu); }
void TPopupList::Remove(TPopupMenu* Menu) { FMenus.erase(std::remove(FMenus.begin(), FMenus.end(), Menu), FMenus.end()); }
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
  if (!i || reinterpret_cast<TMenuItem*>(Mis->itemData) != i) return false;
  HDC dc = CreateCompatibleDC(nullptr);
  TCanvas canvas;
  canvas.SetHandle(dc);
  NONCLIENTMETRICSA ncm;
  SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0);
  HFONT f = CreateFontIndirectA(&ncm.lfMenuFont);
  canvas.Font()->SetHandle(f);
  int w = int(Mis->itemWidth), h = int(Mis->itemHeight);
  i->MeasureItem(&canvas, w, h);
  Mis->itemWidth = UINT(std::max(w, 0));
  Mis->itemHeight = UINT(std::max(h, 0));
  canvas.SetHandle(nullptr);
  DeleteObject(f);
  DeleteDC(dc);
  return true;
}

bool MenuDrawItem(DRAWITEMSTRUCT* Dis) {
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
  i->DrawItem(&canvas, TRect(Dis->rcItem.left, Dis->rcItem.top, Dis->rcItem.right, Dis->rcItem.bottom), st);
  canvas.SetHandle(nullptr);
  DeleteObject(f);
  return true;
}
