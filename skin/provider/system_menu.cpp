/*
 * Builds the skinned pop-up from the window's real system menu and keeps it in step with what the
 * form allows. BuildItems reads captions and shortcuts from the HMENU, adds the application's own
 * commands and places the sub-menu; UpdateItems then applies the provider's rights to the standard
 * items. Clicks go back to the form as WM_SYSCOMMAND, so the window itself carries them out.
 * BuildItems clears the whole menu, so BuildSkinSubMenu has to run after it for the skin list to
 * be present.
 */
#include "skin/provider/system_menu.h"

#include "platform/core/synch.h"
#include "skin/core/skin_effects.h"
#include "skin/provider/skin_provider.h"

namespace skin {

namespace {

// The text of a system-menu entry split at its tab: the caption before, the shortcut after.
void SplitMenuText(const std::string& Text, std::string& Caption, std::string& Accel) {
  // Only the first tab splits: "Close\tAlt+F4" gives "Close" and "Alt+F4". Without a tab the whole
  // text is the caption and the shortcut is empty.
  const size_t tab = Text.find('\t');
  Caption = tab == std::string::npos ? Text : Text.substr(0, tab);
  Accel = tab == std::string::npos ? std::string() : Text.substr(tab + 1);
}

std::string MenuStringOf(HMENU Menu, UINT Item, UINT Flags) {
  char buf[256] = {};
  // Text beyond 255 characters is cut off. A failed read and an empty entry both return 0 and both
  // give an empty string, which the callers treat as no text.
  const int n = GetMenuStringA(Menu, Item, buf, sizeof buf, Flags);
  return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

// Copies the item and its children recursively. All copies belong to Owner, so the source menu
// keeps its own items. The suffix keeps a copy's component name apart from its source's name.
TMenuItem* CopyMenuItemTree(TComponent* Owner, TMenuItem* Source) {
  auto* c = new TMenuItem(Owner);
  c->SetCaption(Source->Caption());
  c->SetShortCut(Source->ShortCut());
  c->SetChecked(Source->Checked());
  c->SetEnabled(Source->Enabled());
  c->OnClick = Source->OnClick;
  if (!Source->Name().empty()) c->SetName(Source->Name() + "Copy");
  for (int i = 0; i < Source->Count(); ++i) c->Add(CopyMenuItemTree(Owner, Source->Items(i)));
  return c;
}

}  // namespace

// Turns a displayed caption back into a skin name. Ampersands go first, because the menu may have
// put them in as access keys and they would otherwise break up the marker being searched for.
std::string SkinNameOfListCaption(const std::string& Caption) {
  std::string name;
  for (char c : Caption)
    if (c != '&') name += c;
  const std::string& marker = SuiteCaption(58963);
  const size_t at = name.find(marker);
  if (at != std::string::npos) {
    // the stored skin's own name: the marker only tells the user where the skin comes from
    name.resize(at);
    while (!name.empty() && name.back() == ' ') name.pop_back();
  }
  return name;
}

TkSystemMenu::TkSystemMenu(TkSkinProvider* Owner) : TPopupMenu(Owner), Provider(Owner) {
  SetName("kcSysMenu" + std::to_string(GetTickCount()));
  // If the form has no window handle yet, this leaves the menu empty and ItemClose null.
  // UpdateItems takes that null as the sign to build later.
  BuildItems();
}

// Without a provider the queries answer from a default-constructed rights value. Each query asks
// afresh, so nothing here can go stale.
TkcSystemMenuRights TkSystemMenu::Rights() { return Provider ? Provider->SystemMenuRights() : TkcSystemMenuRights(); }
bool TkSystemMenu::CloseEnabled() { return Rights().CloseEnabled; }
bool TkSystemMenu::MaxVisible() { return Rights().MaxVisible; }
bool TkSystemMenu::MinVisible() { return Rights().MinVisible; }
bool TkSystemMenu::MaxEnabled() { return Rights().MaxEnabled; }
bool TkSystemMenu::MinEnabled() { return Rights().MinEnabled; }
bool TkSystemMenu::RestoreEnabled() { return Rights().RestoreEnabled; }
bool TkSystemMenu::RestoreVisible() { return Rights().RestoreVisible; }
bool TkSystemMenu::MoveEnabled() { return Rights().MoveEnabled; }
bool TkSystemMenu::SizeVisible() { return Rights().SizeVisible; }
bool TkSystemMenu::SizeEnabled() { return Rights().SizeEnabled; }

void TkSystemMenu::SendCommand(WPARAM Command, bool Update) {
  TCustomForm* f = Provider ? Provider->OwnerForm : nullptr;
  if (!f || !f->HandleAllocated()) return;
  // SendMessage returns only after the form has handled the command. The update that follows
  // therefore sees the new window state, for example after a maximize.
  SendMessageA(f->Handle(), WM_SYSCOMMAND, Command, 0);
  if (Update) UpdateItems(false);
}

TMenuItem* TkSystemMenu::StandardItem(HMENU Sys, UINT Command, const char* Name, int CaptionId) {
  auto* item = new TMenuItem(this);
  item->SetName(Name);
  std::string caption, accel;
  SplitMenuText(MenuStringOf(Sys, Command, MF_BYCOMMAND), caption, accel);
  // The window's own text wins; the suite's caption is used when the system menu has no such
  // command or its text is empty.
  item->SetCaption(caption.empty() ? SuiteCaption(CaptionId) : caption);
  if (!accel.empty()) item->SetShortCut(TextToShortCut(accel));
  item->Tag = int(Command);
  Items()->Add(item);
  return item;
}

void TkSystemMenu::BuildItems() {
  Items()->Clear();
  // The pointers are reset before the early returns below, so a build that stops early leaves no
  // pointer to an item of the previous build.
  ItemRestore = ItemMove = ItemSize = ItemMinimize = ItemMaximize = ItemClose = SubMenuItem = nullptr;
  ExtraCount = 0;
  TCustomForm* f = Provider ? Provider->OwnerForm : nullptr;
  if (!f || !f->HandleAllocated()) return;
  // FALSE returns the window's current menu. TRUE would reset it to the default and lose the
  // commands the application added.
  HMENU sys = GetSystemMenu(f->Handle(), FALSE);
  if (!sys) return;
  AddSubMenu(TkcMenuItemPos::ipTop);
  ItemRestore = StandardItem(sys, SC_RESTORE, "kcIR", 58981);
  ItemRestore->OnClick = [this](TObject*) { SendCommand(SC_RESTORE, true); };
  ItemMove = StandardItem(sys, SC_MOVE, "kcIM", 58980);
  ItemMove->OnClick = [this](TObject*) { SendCommand(SC_MOVE, false); };
  ItemSize = StandardItem(sys, SC_SIZE, "kcIS", 58979);
  ItemSize->OnClick = [this](TObject*) { SendCommand(SC_SIZE, false); };
  ItemMinimize = StandardItem(sys, SC_MINIMIZE, "kcIN", 58978);
  ItemMinimize->OnClick = [this](TObject*) { SendCommand(SC_MINIMIZE, true); };
  ItemMaximize = StandardItem(sys, SC_MAXIMIZE, "kcIX", 58977);
  ItemMaximize->OnClick = [this](TObject*) { SendCommand(SC_MAXIMIZE, true); };
  auto separator = [this] {
    auto* s = new TMenuItem(this);
    s->SetCaption("-");
    Items()->Add(s);
  };
  separator();
  // commands the application added to the window's system menu
  const int n = GetMenuItemCount(sys);
  for (int i = 0; i < n; ++i) {
    const UINT id = GetMenuItemID(sys, i);
    // Standard system commands lie in this range, such as SC_SIZE at 0xF000 and SC_CLOSE at
    // 0xF060. They have items of their own here and would otherwise appear twice.
    if (id >= 0xF000 && id <= 0xF1FF) continue;
    const std::string text = MenuStringOf(sys, UINT(i), MF_BYPOSITION);
    // Separators have no text and are skipped, so the added commands form one block.
    if (text.empty()) continue;
    std::string caption, accel;
    SplitMenuText(text, caption, accel);
    auto* item = new TMenuItem(this);
    item->SetCaption(caption);
    if (!accel.empty()) item->SetShortCut(TextToShortCut(accel));
    item->Tag = int(id);
    item->OnClick = [this, id](TObject*) {
      // The form is checked again at click time because its handle may have gone since the build.
      // Posting lets the click handler return before the command runs.
      if (Provider && Provider->OwnerForm && Provider->OwnerForm->HandleAllocated())
        PostMessageA(Provider->OwnerForm->Handle(), WM_SYSCOMMAND, id, 0);
    };
    Items()->Add(item);
    ++ExtraCount;
  }
  if (ExtraCount > 0) separator();
  AddSubMenu(TkcMenuItemPos::ipBeforeClose);
  ItemClose = StandardItem(sys, SC_CLOSE, "kcIC", 58976);
  ItemClose->OnClick = [this](TObject*) { SendCommand(SC_CLOSE, false); };
  AddSubMenu(TkcMenuItemPos::ipBottom);
}

// BuildItems calls this at all three places, and only the call that matches the configured
// position adds anything. At the bottom the divider goes before the sub-menu, elsewhere after it.
void TkSystemMenu::AddSubMenu(TkcMenuItemPos Position) {
  TkcSysSubMenu* sub = Provider ? Provider->SysSubMenu.get() : nullptr;
  if (!sub || sub->Position != Position || sub->Caption.empty() || !sub->PopupMenu) return;
  if (Position == TkcMenuItemPos::ipBottom) {
    auto* div = new TMenuItem(this);
    div->SetName("kc_BtmDiv");
    div->SetCaption("-");
    Items()->Add(div);
  }
  SubMenuItem = new TMenuItem(this);
  SubMenuItem->SetName("kc_SubMenu");
  SubMenuItem->SetCaption(sub->Caption);
  for (int i = 0; i < sub->PopupMenu->Items()->Count(); ++i)
    SubMenuItem->Add(CopyMenuItemTree(this, sub->PopupMenu->Items()->Items(i)));
  Items()->Add(SubMenuItem);
  if (Position != TkcMenuItemPos::ipBottom) {
    auto* div = new TMenuItem(this);
    div->SetName("kc_TopDiv");
    div->SetCaption("-");
    Items()->Add(div);
  }
}

void TkSystemMenu::UpdateItems(bool Rebuild) {
  // A null ItemClose means the last build stopped early, so the build is tried again even when no
  // rebuild was asked for.
  if (Rebuild || !ItemClose) BuildItems();
  if (!ItemClose || !Provider || !Provider->OwnerForm) return;
  const TkcSystemMenuRights r = Rights();
  ItemRestore->SetVisible(r.RestoreVisible);
  ItemRestore->SetEnabled(r.RestoreEnabled);
  ItemMove->SetVisible(true);
  ItemMove->SetEnabled(r.MoveEnabled);
  ItemSize->SetVisible(r.SizeVisible);
  ItemSize->SetEnabled(r.SizeEnabled);
  ItemMinimize->SetVisible(r.MinVisible);
  ItemMinimize->SetEnabled(r.MinEnabled);
  ItemMaximize->SetVisible(r.MaxVisible);
  ItemMaximize->SetEnabled(r.MaxEnabled);
  // Close is hidden when it is not allowed, unlike the other commands, which have separate rights
  // for visible and enabled.
  ItemClose->SetVisible(r.CloseEnabled);
  ItemClose->SetEnabled(true);
}

void TkSystemMenu::BuildSkinSubMenu() {
  TkSkinManager* M = Provider ? Provider->SkinManager() : nullptr;
  if (!M) return;
  std::string first;
  const std::vector<std::string> skins = M->ListAvailableSkins(2, first);
  if (skins.empty()) return;
  auto* list = new TMenuItem(this);
  list->SetName("SkinSelectItem");
  list->SetCaption(SuiteCaption(58964));
  bool checked = false;
  for (size_t i = 0; i < skins.size(); ++i) {
    auto* s = new TMenuItem(this);
    s->SetName("SkinSelectItem" + std::to_string(i));
    s->SetCaption(skins[i]);
    s->SetRadioItem(true);
    // Only the first entry equal to the current skin name is checked, even if the name occurs
    // twice.
    if (!checked && skins[i] == M->SkinName()) {
      s->SetChecked(true);
      checked = true;
    }
    // With 20 entries to a column, the entries at index 20, 40 and so on start a new one; index 0
    // needs no break.
    if (i > 0 && i % SkinListColumn == 0) s->SetBreak(TMenuBreak::mbBreak);
    s->OnClick = [this, s](TObject*) { SwitchSkin(s); };
    list->Add(s);
  }
  Items()->Insert(0, list);
  auto* div = new TMenuItem(this);
  div->SetCaption("-");
  Items()->Insert(1, div);
}

void TkSystemMenu::SwitchSkin(TMenuItem* Item) {
  TkSkinManager* M = Provider ? Provider->SkinManager() : nullptr;
  if (!M || !Item) return;
  M->SetSkinName(SkinNameOfListCaption(Item->Caption()));
}

}  // namespace skin
