/*
 * Attaches skin wrappers to the plain controls of a form, chosen by class name. ScanControls walks
 * a parent's owned components and child controls, filters them through IsControlSkinnable and
 * hands them to AttachControlAs, AttachSpeedButton or RecolourLabel. A windowed control ends up in
 * a TkcAdapterItem, wrapped by the factory whose slot ForeignListIndexOf finds; a speed button
 * ends up in a TkcGraphItem with a handler; frames and nested forms get adapters of their own. The
 * factory table and the two running flags are shared by all adapters, not kept per form.
 */
#include "skin/provider/ctrl_adapter.h"

#include <array>
#include <utility>

#include "classlib/extctrls.h"
#include "classlib/forms.h"
#include "skin/controls/glyph_paint.h"
#include "skin/controls/label.h"
#include "skin/core/suite_helpers.h"
#include "skin/forms/bit_btn_wnd.h"
#include "skin/forms/button_wnd.h"
#include "skin/forms/combo_wnd.h"
#include "skin/forms/edit_wnd.h"
#include "skin/forms/foreign_wnd.h"
#include "skin/forms/group_box_wnd.h"
#include "skin/forms/list_wnd.h"
#include "skin/forms/panel_wnd.h"
#include "skin/forms/sb_wnd.h"
#include "skin/forms/scroll_box_wnd.h"
#include "skin/forms/speed_button_handler.h"
#include "skin/forms/spin_wnd.h"
#include "skin/forms/statusbar_wnd.h"
#include "skin/forms/tab_wnd.h"
#include "skin/forms/toolbar_cls_wnd.h"
#include "skin/provider/frame_adapter.h"
#include "skin/provider/skin_provider.h"

namespace skin {

namespace {

constexpr int CtrlAdapterKindCode = 230;
// These are positions in the manager's ThirdPartyClassLists and at the same time slots of the
// factory table, so both must keep the same numbering.
constexpr int ListScrollControl = 18, ListScrollBar = 20, ListSpeedButton = 17;

// Built once, on first use. Slot n makes the wrapper for classes named in list n. Slot 17 stays
// empty because speed buttons have no window to wrap; they go through AttachSpeedButton. A factory
// may return nullptr, and the control then stays unwrapped.
std::array<TkcListAdapterFactory, ThirdPartyCount>& ListFactories() {
  static std::array<TkcListAdapterFactory, ThirdPartyCount> f = [] {
    std::array<TkcListAdapterFactory, ThirdPartyCount> a;
    auto edit = [](HWND W, TkCommonData* D, TkSkinManager* M, const std::string& S) -> TkcMainWnd* {
      return NewAdapter<TkcEditWnd>(W, D, M, S, true);
    };
    a[0] = edit;  // edits
    a[5] = [](HWND W, TkCommonData* D, TkSkinManager* M, const std::string& S) -> TkcMainWnd* {
      return NewAdapter<TkcGridWnd>(W, D, M, S, true);
    };
    a[11] = [](HWND W, TkCommonData* D, TkSkinManager* M, const std::string& S) -> TkcMainWnd* {
      return NewAdapter<TkcGridEhWnd>(W, D, M, S, true);
    };
    a[12] = [](HWND W, TkCommonData* D, TkSkinManager* M, const std::string& S) -> TkcMainWnd* {
      return NewAdapter<TkcVirtualTreeViewWnd>(W, D, M, S, true);
    };
    a[10] = [](HWND W, TkCommonData* D, TkSkinManager* M, const std::string& S) -> TkcMainWnd* {
      // This wrapper is created for the control object rather than for the bare handle, so the
      // host must be a windowed control that still owns W; otherwise nothing is attached.
      auto* control = D ? dynamic_cast<TWinControl*>(D->HostControl) : nullptr;
      return control && control->Handle() == W ? TkcWWComboBoxWnd::CreateForControl(control, D, M, S, true) : nullptr;
    };
    a[6] = [](HWND W, TkCommonData* D, TkSkinManager* M, const std::string& S) -> TkcMainWnd* {
      return NewAdapter<TkcGroupBoxWnd>(W, D, M, S, true);
    };
    a[8] = [](HWND W, TkCommonData* D, TkSkinManager* M, const std::string& S) -> TkcMainWnd* {
      return NewAdapter<TkcPanelWnd>(W, D, M, S, true);
    };
    a[7] = [](HWND W, TkCommonData* D, TkSkinManager* M, const std::string& S) -> TkcMainWnd* {
      return NewAdapter<TkcListViewWnd>(W, D, M, S, true);
    };
    a[9] = [](HWND W, TkCommonData* D, TkSkinManager* M, const std::string& S) -> TkcMainWnd* {
      return NewAdapter<TkcTreeViewWnd>(W, D, M, S, true);
    };
    a[4] = [](HWND W, TkCommonData* D, TkSkinManager* M, const std::string& S) -> TkcMainWnd* {
      return NewAdapter<TkcComboBoxWnd>(W, D, M, S, true);
    };
    a[1] = [](HWND W, TkCommonData* D, TkSkinManager* M, const std::string& S) -> TkcMainWnd* {
      return NewAdapter<TkcBtnWnd>(W, D, M, S, true);
    };
    a[2] = [](HWND W, TkCommonData* D, TkSkinManager* M, const std::string& S) -> TkcMainWnd* {
      return NewAdapter<TkcBitBtnWnd>(W, D, M, S, true);
    };
    a[3] = [](HWND W, TkCommonData* D, TkSkinManager* M, const std::string& S) -> TkcMainWnd* {
      return NewAdapter<TkcCheckBoxWnd>(W, D, M, S, true);
    };
    a[18] = [](HWND W, TkCommonData* D, TkSkinManager* M, const std::string& S) -> TkcMainWnd* {
      return NewAdapter<TkcScrollBoxWnd>(W, D, M, S, true);
    };
    a[20] = [](HWND W, TkCommonData* D, TkSkinManager* M, const std::string& S) -> TkcMainWnd* {
      auto* bar = D ? dynamic_cast<TScrollBar*>(D->HostControl) : nullptr;
      if (!bar) return nullptr;
      auto* a = NewAdapter<TkcSBWnd>(W, D, M, S, true);
      a->ScrollBar = bar;
      // Comes after ScrollBar is set, since the wrapper is told its scroll bar only through that
      // field.
      a->InitScrollInfo();
      return a;
    };
    a[13] = [](HWND W, TkCommonData* D, TkSkinManager* M, const std::string& S) -> TkcMainWnd* {
      return NewAdapter<TkcPageControlWnd>(W, D, M, S, true);
    };
    a[14] = [](HWND W, TkCommonData* D, TkSkinManager* M, const std::string& S) -> TkcMainWnd* {
      return NewAdapter<TkcTabControlWnd>(W, D, M, S, true);
    };
    a[15] = [](HWND W, TkCommonData* D, TkSkinManager* M, const std::string& S) -> TkcMainWnd* {
      auto* a = NewAdapter<TkcToolBarClsWnd>(W, D, M, S, true);
      a->GlyphPainter = [](TToolBar* Bar, TToolButton* Button, TCustomDrawState State, TkBitmap32& Dest) {
        PaintToolButtonGlyph(Bar, Button, State, Dest);
      };
      return a;
    };
    a[16] = [](HWND W, TkCommonData* D, TkSkinManager* M, const std::string& S) -> TkcMainWnd* {
      return NewAdapter<TkcStatusBarWnd>(W, D, M, S, true);
    };
    a[19] = [](HWND W, TkCommonData* D, TkSkinManager* M, const std::string& S) -> TkcMainWnd* {
      return NewAdapter<TkcSpinWnd>(W, D, M, S, true);
    };
    return a;
  }();
  return f;
}

// Empty until a program sets one; TkcGraphItem::Attach then builds the standard handler itself.
TkcSpeedButtonHandlerFactory& SpeedButtonFactory() {
  static TkcSpeedButtonHandlerFactory f;
  return f;
}

// Stops a scan from starting inside another one, for instance when attaching a control or the
// OnSkinItem event leads back to ScanControls, on this adapter or another.
bool ScanRunning = false;
bool ClearRunning = false;

// Asks the window itself by message, so wrappers attached by other means count too. A control
// without a window or without an allocated handle gives false, which is why AttachSpeedButton
// needs its own check for a second attach.
bool AlreadySkinned(TControl* C) {
  auto* w = dynamic_cast<TWinControl*>(C);
  return w && w->HandleAllocated() && SendSuiteCommand(w->Handle(), scIsSkinned) != 0;
}

}  // namespace

// Swaps the new factory in and returns the previous one, so a caller can put it back later. An
// index out of range changes nothing and returns nullptr; an empty factory turns wrapping off for
// that list.
TkcListAdapterFactory SetListAdapterFactory(int ListIndex, TkcListAdapterFactory Factory) {
  if (ListIndex < 0 || ListIndex >= ThirdPartyCount) return nullptr;
  std::swap(ListFactories()[size_t(ListIndex)], Factory);
  return Factory;
}
// Affects buttons attached from now on; an empty factory brings the standard handler back.
void SetSpeedButtonHandlerFactory(TkcSpeedButtonHandlerFactory Factory) { SpeedButtonFactory() = std::move(Factory); }

// The comparison is exact and case-sensitive, and the first match wins: a name entered in lists 3
// and 7 gives 3. Returns -1 when no list has it.
int ForeignListIndexOf(const TkSkinManager& M, const std::string& ClassName) {
  for (int i = 0; i < ThirdPartyCount; ++i)
    for (const std::string& n : M.ThirdPartyClassLists[size_t(i)])
      if (n == ClassName) return i;
  return -1;
}

// ---- items ----

TkcAdapterItem::TkcAdapterItem(TkcCtrlAdapter* Owner) : Adapter(Owner) {
  SkinData = std::make_unique<TkCommonData>(this, nullptr, true);
  SkinData->ControlKind = CtrlAdapterKindCode;
}

TkcAdapterItem::~TkcAdapterItem() {
  // The wrapper was given a bare pointer to SkinData, so it has to go here, before the members are
  // destroyed.
  delete WndAdapter;
  WndAdapter = nullptr;
}

// Leaves WndAdapter unset when the control opts out with Tag -98, has no handle or parent, is
// skinned already, or has a class without a list or factory. Callers test WndAdapter to learn the
// result.
void TkcAdapterItem::ChooseWndAdapter(TWinControl* C) {
  if (!C || C->Tag == -98 || !C->HandleAllocated() || !C->Parent() || AlreadySkinned(C)) return;
  Control = C;
  SkinData->HostControl = C;
  SkinData->HostObject = C;
  TkSkinManager* M = SkinData->SkinManager();
  if (!M) return;
  const int list = ForeignListIndexOf(*M, C->ClassName());
  if (list < 0 || list == ListSpeedButton) return;
  // The default section must be set before the factory runs, because the factory receives it. With
  // Section empty and a class in list 20, the section becomes CHECKBOX and slot 20 is called with
  // it; a section given by the caller is kept.
  if (list == ListScrollControl && Section.empty()) SkinData->SetSkinSection("PANEL_LOW");
  if (list == ListScrollBar && Section.empty()) SkinData->SetSkinSection("CHECKBOX");
  if (const auto& make = ListFactories()[size_t(list)])
    WndAdapter = make(C->Handle(), SkinData.get(), M, SkinData->SkinSection());
}

TkcGraphItem::TkcGraphItem() {
  SkinData = std::make_unique<TkCommonData>(this, nullptr, true);
  SkinData->ControlKind = CtrlAdapterKindCode;
}

// The handler learns by itself whether its button is gone already.
TkcGraphItem::~TkcGraphItem() { Handler.reset(); }

void TkcGraphItem::Attach() {
  if (!Control || Control->Tag == -98) return;
  TkSkinManager* M = TkSkinManager::DefaultManager();
  // A program's factory replaces the standard handler altogether, and the item's SkinData is then
  // left untouched.
  if (SpeedButtonFactory()) {
    Handler = SpeedButtonFactory()(Control, Section, M);
    return;
  }
  SkinData->HostControl = Control;
  SkinData->HostObject = Control;
  SkinData->SetSkinSection(Section);
  Handler = std::make_unique<TkcSpeedButtonHandler>(Control, SkinData.get(), SkinData->SkinManager(),
                                                    SkinData->SkinSection(), true);
}

// Only the standard handler can report its release. No handler, or one of another type from a
// program's factory, counts as not released.
bool TkcGraphItem::HandlerReleased() const {
  auto* h = dynamic_cast<TkcSpeedButtonHandler*>(Handler.get());
  return h && h->Released;
}

// ---- the adapter ----

TkcCtrlAdapter::TkcCtrlAdapter(TkSkinProvider* Provider) : OwnerProvider(Provider) {}

TkcCtrlAdapter::~TkcCtrlAdapter() {
  DropDeadItems();
  ClearAll();
}

TkSkinManager* TkcCtrlAdapter::Manager() const {
  return OwnerProvider ? OwnerProvider->SkinManager() : TkSkinManager::DefaultManager();
}

// The event may refuse the item through CanBeAdded or change Section; without a handler both keep
// the values passed in.
bool TkcCtrlAdapter::OfferToEvent(TComponent* Item, bool& CanBeAdded, std::string& Section) {
  if (OwnerProvider && OwnerProvider->OnSkinItem) OwnerProvider->OnSkinItem(Item, CanBeAdded, Section);
  return CanBeAdded;
}

// Labels, speed buttons, frames and forms are offered to the event here, so a refusal already
// stops them. Other windowed controls are judged by class name alone and are offered once they
// reach AttachControlAs. The section is local, so a choice made by the event at this point is not
// carried along.
bool TkcCtrlAdapter::IsControlSkinnable(TControl* C) {
  if (!C || C->Tag == -98) return false;
  if (auto* w = dynamic_cast<TWinControl*>(C)) {
    if (!w->HandleAllocated() || AlreadySkinned(w)) return false;
  }
  bool can = true;
  std::string section;
  if (!dynamic_cast<TWinControl*>(C)) {
    if (dynamic_cast<TCustomLabel*>(C)) return OfferToEvent(C, can, section);
    if (dynamic_cast<TSpeedButton*>(C) && Manager() && ForeignListIndexOf(*Manager(), C->ClassName()) >= 0)
      return OfferToEvent(C, can, section);
    return false;
  }
  if (dynamic_cast<TCustomFrame*>(C)) return OfferToEvent(C, can, section);
  if (dynamic_cast<TCustomForm*>(C)) {
    section = "FORM";
    return OfferToEvent(C, can, section);
  }
  return Manager() && ForeignListIndexOf(*Manager(), C->ClassName()) >= 0;
}

// The adapter keeps ownership; the pointer holds only until the item is removed.
TkcAdapterItem* TkcCtrlAdapter::ItemAt(int Index) const {
  return Index >= 0 && Index < ItemCount() ? AdapterItems[size_t(Index)].get() : nullptr;
}

void TkcCtrlAdapter::AttachControlAs(TWinControl* C, const std::string& Section) {
  if (!C || C->Tag == -98 || !C->Parent() || AlreadySkinned(C)) return;
  bool can = true;
  std::string section = Section;
  OfferToEvent(C, can, section);
  if (!can) return;
  if (auto* frame = dynamic_cast<TCustomFrame*>(C)) {
    auto* fa = new TkFrameAdapter(frame);
    fa->SkinData->SetSkinSection("GROUPBOX");
    return;
  }
  if (auto* form = dynamic_cast<TCustomForm*>(C)) {
    auto* p = new TkSkinProvider(form);
    p->SkinData->SetSkinSection(section.empty() ? "FORM" : section);
    p->PrepareForm();
    return;
  }
  TkcAdapterItem* item = nullptr;
  // One item per control: a second call for the same control reuses its item instead of wrapping
  // the window twice.
  for (auto& i : AdapterItems)
    if (i->Control == C) item = i.get();
  const bool fresh = item == nullptr;
  if (fresh) {
    AdapterItems.push_back(std::make_unique<TkcAdapterItem>(this));
    item = AdapterItems.back().get();
    item->Control = C;
  }
  item->Section = section;
  item->SkinData->SetSkinSection(section);
  // A known item takes the new section, but its wrapper is replaced only if it has detached from
  // the window; a live one stays in place.
  if (!fresh) {
    if (item->WndAdapter && item->WndAdapter->Detached) {
      delete item->WndAdapter;
      item->WndAdapter = nullptr;
      if (C->Parent()) item->ChooseWndAdapter(C);
    }
    return;
  }
  if (C->Parent()) item->ChooseWndAdapter(C);
  // A new item that got no wrapper is removed at once. It is still the last element, having just
  // been appended.
  if (!item->WndAdapter) AdapterItems.pop_back();
}

void TkcCtrlAdapter::AttachSpeedButton(TControl* C) {
  if (!C || C->Tag == -98 || !C->Parent() || AlreadySkinned(C)) return;
  bool can = true;
  std::string section = "SPEEDBUTTON";
  if (!OfferToEvent(C, can, section)) return;
  TkcGraphItem* item = nullptr;
  for (auto& g : GraphicItems)
    if (g->Control == C) item = g.get();
  // A button with a working handler is left alone, so repeated scans do not stack handlers on it.
  if (item && item->Handler) {
    if (!item->HandlerReleased()) return;
    item->Handler.reset();  // given back when the skin went: attach afresh
  }
  const bool fresh = item == nullptr;
  if (fresh) {
    GraphicItems.push_back(std::make_unique<TkcGraphItem>());
    item = GraphicItems.back().get();
    item->Adapter = this;
    item->Control = C;
  }
  auto* sb = dynamic_cast<TSpeedButton*>(C);
  item->Section = sb && sb->Flat() ? "SPEEDBUTTON_SMALL" : "SPEEDBUTTON";
  item->Attach();
  if (!item->Handler) {
    for (size_t i = 0; i < GraphicItems.size(); ++i)
      if (GraphicItems[i].get() == item) GraphicItems.erase(GraphicItems.begin() + long(i));
  }
}

// Fills the gap with the last item, so the order changes. With five items, deleting index 1 moves
// item 4 to slot 1 and leaves four; a loop that deletes while counting up must look at the same
// index again.
void TkcCtrlAdapter::DeleteItemAt(int Index) {
  if (Index < 0 || Index >= ItemCount()) return;
  AdapterItems[size_t(Index)] = std::move(AdapterItems.back());
  AdapterItems.pop_back();
}

// SendMessageA returns only after the control has handled the message, and the loop runs over the
// live list, so handling it must not add or remove items.
void TkcCtrlAdapter::SendToControls(UINT Msg, WPARAM WParam, LPARAM LParam) {
  for (auto& i : AdapterItems)
    if (i->WndAdapter && !i->WndAdapter->Detached && i->Control && i->Control->Parent() && i->Control->HandleAllocated())
      SendMessageA(i->Control->Handle(), Msg, WParam, LParam);
}

// Moves the live items over in their old order; assigning the new vector destroys the rest
// together with their detached wrappers. Graphic items stay as long as they hold a handler, even a
// released one, which AttachSpeedButton renews.
void TkcCtrlAdapter::DropDeadItems() {
  std::vector<std::unique_ptr<TkcAdapterItem>> live;
  for (auto& i : AdapterItems)
    if (i->WndAdapter && !i->WndAdapter->Detached) live.push_back(std::move(i));
  AdapterItems = std::move(live);
  std::vector<std::unique_ptr<TkcGraphItem>> liveG;
  for (auto& g : GraphicItems)
    if (g->Handler) liveG.push_back(std::move(g));
  GraphicItems = std::move(liveG);
}

void TkcCtrlAdapter::ClearAll() {
  // Destroying an item can run code that comes back here; the inner call returns and the outer
  // loop finishes the work.
  if (ClearRunning) return;
  ClearRunning = true;
  while (!AdapterItems.empty()) AdapterItems.pop_back();
  const bool terminating = Application && Application->Terminated();
  while (!GraphicItems.empty()) {
    if (terminating) GraphicItems.back()->Control = nullptr;
    GraphicItems.pop_back();
  }
  ClearRunning = false;
}

void TkcCtrlAdapter::RecolourLabel(TControl* Label) {
  TkSkinManager* M = Manager();
  if (!M) return;
  TControlStyle st = Label->ControlStyle();
  // Without csOpaque the label no longer claims to fill its whole area, so the skinned background
  // behind it gets painted.
  st.Exclude(csOpaque);
  Label->SetControlStyle(st);
  if (auto* l = dynamic_cast<TCustomLabel*>(Label)) l->Font()->SetColor(M->GlobalSectionFontColor());
}

void TkcCtrlAdapter::ScanControls(TWinControl* Parent) {
  if (ScanRunning) return;
  TkSkinManager* M = Manager();
  if (!M || !(M->SkinningRules & TkSkinManager::srThirdParty)) return;
  ScanRunning = true;
  TWinControl* p = Parent ? Parent : (OwnerProvider ? OwnerProvider->OwnerForm : nullptr);
  if (!p) {
    ScanRunning = false;
    return;
  }
  // Dead items go first, so a control whose wrapper has detached gets a fresh item in this scan.
  DropDeadItems();
  std::vector<TWinControl*> nested;
  // Runs over a copy, because attaching or the event may change the component list. This pass also
  // reaches controls that are owned by p but sit on another parent.
  for (TComponent* comp : std::vector<TComponent*>(p->ComponentList())) {
    auto* c = dynamic_cast<TControl*>(comp);
    if (!c || !IsControlSkinnable(c)) continue;
    if (auto* w = dynamic_cast<TWinControl*>(c)) AttachControlAs(w, "");
    else if (dynamic_cast<TCustomLabel*>(c) && !dynamic_cast<TkCustomLabel*>(c) && c->Tag != 98) RecolourLabel(c);
  }
  for (TComponent* comp : std::vector<TComponent*>(p->ComponentList()))
    if (auto* w = dynamic_cast<TWinControl*>(comp); w && w->HandleAllocated() && w->Parent()) nested.push_back(w);
  // The second pass finds children that p does not own. A control wrapped in the first pass now
  // reports itself as skinned and is skipped.
  for (int i = 0; i < p->ControlCount(); ++i) {
    TControl* c = p->Controls(i);
    if (!IsControlSkinnable(c)) continue;
    if (auto* w = dynamic_cast<TWinControl*>(c)) AttachControlAs(w, "");
    else if (dynamic_cast<TLabel*>(c)) RecolourLabel(c);
    else if (dynamic_cast<TSpeedButton*>(c)) AttachSpeedButton(c);
  }
  for (int i = 0; i < p->ControlCount(); ++i)
    if (auto* w = dynamic_cast<TWinControl*>(p->Controls(i)); w && w->HandleAllocated()) nested.push_back(w);
  // Has to be cleared before the recursion below, or each nested call would return at once and
  // only the top level would be skinned.
  ScanRunning = false;
  for (TWinControl* w : nested)
    if (w != p) ScanControls(w);
}

}  // namespace skin
