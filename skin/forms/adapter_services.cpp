/*
 * Connects the skin services to the window adapters that draw and handle skinned controls.
 * RegisterHeldAdapterServices fills the service table with functions that build an adapter and
 * wrap it in a TkcHeldAdapter, which owns it and forwards calls to it. The refresh services share
 * RefreshHeldAdapter, which makes, replaces or drops the adapter held by the caller. Registration
 * has to run before those table entries are called.
 */
#include "skin/forms/adapter_services.h"

#include "skin/forms/button_wnd.h"
#include "skin/forms/edit_wnd.h"
#include "skin/forms/group_box_wnd.h"
#include "skin/forms/icon_link_wnd.h"
#include "skin/forms/list_wnd.h"
#include "skin/forms/panel_wnd.h"
#include "skin/forms/scroll_wnd.h"
#include "skin/forms/sizer_wnd.h"
#include "skin/forms/spin_wnd.h"
#include "skin/forms/static_wnd.h"
#include "skin/forms/tab_wnd.h"
#include "skin/forms/toolbar_wnd.h"
#include "skin/forms/track_wnd.h"

namespace skin {

TkcHeldAdapter::~TkcHeldAdapter() { delete Adapter; }

void TkcHeldAdapter::UpdateScrolls(bool Repaint) {
  // Does nothing for an adapter that is not a scroll one, or that has already been detached from
  // its window.
  if (auto* s = dynamic_cast<TkcScrollWnd*>(Adapter); s && !s->Detached) s->UpdateScrolls(Repaint);
}

void TkcHeldAdapter::HandleSuiteMessage(TMessage& Message) {
  if (Adapter && !Adapter->Detached) Adapter->SkinWndProc(Message);
}

// An empty holder counts as destroyed too, so the refresh below replaces it.
bool TkcHeldAdapter::WindowDestroyed() const { return !Adapter || Adapter->Detached; }

namespace {

// With an active skin a dead adapter is dropped and one made when there is none; without a skin
// the adapter goes. Make builds the adapter on the owner's window.
template <class Maker>
void RefreshHeldAdapter(TkCommonData* SkinData, std::unique_ptr<TkControlAdapter>& Adapter, bool CheckState,
                        Maker Make) {
  if (!SkinData) return;
  auto* owner = dynamic_cast<TWinControl*>(SkinData->HostControl);
  if (!owner) return;
  // With the check on, a control being loaded, destroyed or designed keeps whatever adapter it
  // has: none is made and none dropped.
  if (CheckState) {
    const TComponentState st = owner->ComponentState();
    if (st.Contains(csLoading) || st.Contains(csDestroying) || st.Contains(csDesigning)) return;
  }
  if (SkinData->HasActiveSkin(false)) {
    // The dead adapter goes first, so that the next line can make its replacement in the same
    // call.
    if (Adapter && Adapter->WindowDestroyed()) Adapter.reset();
    if (!Adapter) Adapter = std::make_unique<TkcHeldAdapter>(Make(owner->Handle()));
  } else {
    Adapter.reset();
  }
}

}  // namespace

void RegisterHeldAdapterServices() {
  TkSkinServices& s = SkinServices();
  s.RefreshEditWndAdapter = [](TkCommonData* D, std::unique_ptr<TkControlAdapter>& A) {
    RefreshHeldAdapter(D, A, false, [D](HWND W) -> TkcMainWnd* {
      return NewAdapter<TkcEditWnd>(W, D, D->SkinManager(), D->SkinSection(), true);
    });
  };
  s.RefreshScrollWndAdapter = [](TkCommonData* D, std::unique_ptr<TkControlAdapter>& A) {
    // Of the three refresh services, only this one asks for the component state check.
    RefreshHeldAdapter(D, A, true, [D](HWND W) -> TkcMainWnd* {
      return NewAdapter<TkcScrollWnd>(W, D, D->SkinManager(), D->SkinSection(), true);
    });
  };
  s.RefreshTreeViewWndAdapter = [](TkCommonData* D, std::unique_ptr<TkControlAdapter>& A) {
    RefreshHeldAdapter(D, A, false, [D](HWND W) -> TkcMainWnd* {
      return NewAdapter<TkcTreeViewWnd>(W, D, D->SkinManager(), D->SkinSection(), true);
    });
  };
  // Works from a bare window without common data, hence the nullptr below. A null or vanished
  // window gives no adapter, so callers must expect an empty result.
  s.CreateSpinAdapter = [](HWND W, TkSkinManager* M, const std::string& Section) -> std::unique_ptr<TkControlAdapter> {
    if (!W || !IsWindow(W)) return nullptr;
    auto* a = NewAdapter<TkcSpinWnd>(W, nullptr, M, Section, true);
    GetWindowGeometry(a);
    return std::make_unique<TkcHeldAdapter>(a);
  };
  RegisterListDialogAdapters();
  RegisterButtonDialogAdapters();
  RegisterStaticDialogAdapters();
  RegisterGroupBoxDialogAdapters();
  RegisterTrackDialogAdapters();
  RegisterTabDialogAdapters();
  RegisterToolBarDialogAdapters();
  RegisterIconLinkDialogAdapters();
  RegisterPanelDialogAdapters();
  RegisterSizerDialogAdapter();
}

}  // namespace skin
