/*
 * Decides, from a CBT window hook, which new or activated windows are given the skin, and keeps
 * one provider for each window it takes. DialogCbtHook passes windows to AttachDialogProvider,
 * which filters them and makes either a form provider, owned by its form, or a dialog provider,
 * owned by the shared provider list. A dialog provider first creates the frame adapter, then walks
 * the child windows and picks an adapter for each by window class and style. The adapters come
 * from factories that InstallFormSkinningServices registers, so that function has to run before
 * the hook can do useful work.
 */
#include "skin/forms/dialog_hook.h"
#include "platform/core/ascii_case.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "platform/core/systime.h"
#include "skin/core/broadcasts.h"
#include "skin/core/suite_helpers.h"
#include "skin/core/suite_message.h"
#include "skin/forms/adapter_services.h"
#include "skin/forms/combo_wnd.h"
#include "skin/forms/dialog_frame.h"
#include "skin/forms/edit_wnd.h"
#include "skin/forms/glow.h"
#include "skin/forms/skinable_menus.h"
#include "skin/forms/spin_wnd.h"

namespace skin {

// While this is true, the destruction of a window does not start the provider sweep in
// DialogCbtHook.
bool FreeingGlowWindows = false;

namespace {
// Window creation can name a class by its atom instead of a string: 0x8002 is 32770, the number in
// "#32770".
constexpr uintptr_t DialogClassAtom = 0x8002, MenuClassAtom = 0x8000;

// Holds form providers and dialog providers together and may contain null slots, so code that
// walks it must test each entry.
std::vector<TkcProvider*> GDialogProviders;
std::vector<TkcMainWnd*> GMenuAdapters;
// Indexed by the adapter kind and sized from TreeView, so TreeView has to stay the highest
// enumerator. A kind without a registered factory holds an empty function, which
// ChooseDialogAdapter tests before calling.
std::array<TkcDialogAdapterFactory, size_t(TkcDialogAdapterKind::TreeView) + 1> GAdapterFactories;
TkcDialogFrameFactory GFrameFactory;
TkcRuntimeProviderFactory GProviderFactory;
TkcMenuWindowAdapterFactory GMenuFactory;

// A missing Application counts as going too, so callers that get false may use Application without
// a test of their own.
bool ApplicationGoing() {
  return !Application || Application->ComponentState().Contains(csDestroying);
}

// Puts a provider into the first free slot, or at the end when none is free.
void ListProvider(TkcProvider* P) {
  auto free = std::find(GDialogProviders.begin(), GDialogProviders.end(), nullptr);
  if (free != GDialogProviders.end())
    *free = P;
  else
    GDialogProviders.push_back(P);
}

// Empties the slot instead of erasing it, so the vector does not shift under a loop that is
// deleting providers, such as ReleaseDestroyedProviders. ListProvider fills the gap later.
void UnlistProvider(TkcProvider* P) {
  for (TkcProvider*& slot : GDialogProviders)
    if (slot == P) slot = nullptr;
}

// The frame adapter used until the skinned dialog frame exists: it gives the dialog's children
// their adapters once they are there and shown (when its frame or background is painted, and when
// asked to look again), as the skinned frame does.
class TkcDialogChildrenWatcher : public TkcMainWnd {
public:
  TkcDialogChildrenWatcher(HWND Wnd, TkSkinManager* M, TkcProvider* P) : TkcMainWnd(Wnd, nullptr, M, "DIALOG", false), FProvider(P) {}
  void SkinWndProc(TMessage& Message) override {
    const bool rescan = Message.Msg == WM_INITDIALOG || Message.Msg == WM_NCPAINT || Message.Msg == WM_ERASEBKGND ||
                        (Message.Msg == SuiteMessage && SuiteSubCommand(uint32_t(Message.WParam)) == scRescanDialog);
    // Runs before the inherited handling and may run on every paint. Repeats make no second
    // adapter, because ChooseDialogAdapter passes over children that already answer scIsSkinned.
    if (rescan && FProvider && IsWindowVisible(AdaptedWnd)) FProvider->AttachChildAdapters(AdaptedWnd);
    TkcMainWnd::SkinWndProc(Message);
  }

private:
  TkcProvider* FProvider;
};

TkcMainWnd* MakeDialogFrame(HWND Wnd, TkSkinManager* M, TkcProvider* P) {
  return GFrameFactory ? GFrameFactory(Wnd, M, P) : NewDialogChildrenWatcher(Wnd, M, P);
}

// Adapter is the provider's own field, taken by reference: a detached frame is replaced by a new
// one, a live one is kept, and without an active skin it is deleted and set to null.
void CreateDialogAdapter(HWND Wnd, TkcMainWnd*& Adapter, TkcProvider* Provider) {
  TkSkinManager* M = TkSkinManager::DefaultManager();
  if (M && M->Active()) {
    // Flat scroll bars do not exist here: nothing to switch off.
    if (Adapter && Adapter->Detached) {
      delete Adapter;
      Adapter = nullptr;
    }
    if (!Adapter) {
      Adapter = MakeDialogFrame(Wnd, M, Provider);
      if (Adapter) Adapter->AdaptedWnd = Wnd;
    }
  } else {
    delete Adapter;
    Adapter = nullptr;
  }
}

bool IsChildWindow(HWND Wnd) { return (GetWindowLongA(Wnd, GWL_STYLE) & WS_CHILD) != 0; }

TPoint NextDialogPos() { return TPoint(MessageBoxPosX, MessageBoxPosY); }

// Searches the whole subtree depth first. Only the window's class name is lowered here, so
// LowerName must already be in lower case.
bool HasChildOfClass(HWND Wnd, const std::string& LowerName) {
  for (HWND c = GetTopWindow(Wnd); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (AsciiLowerCase(GetWindowClassName(c)) == LowerName) return true;
    if (HasChildOfClass(c, LowerName)) return true;
  }
  return false;
}
}  // namespace

TkcMainWnd* NewDialogChildrenWatcher(HWND Wnd, TkSkinManager* M, TkcProvider* Provider) {
  return NewAdapter<TkcDialogChildrenWatcher>(Wnd, M, Provider);
}

const std::vector<std::string>& ExcludedFormClasses() {
  static const std::vector<std::string> list = {"TApplication", "TfcPopup"};
  return list;
}

const std::vector<TkcProvider*>& DialogProviders() { return GDialogProviders; }
const std::vector<TkcMainWnd*>& MenuAdapters() { return GMenuAdapters; }

void SetDialogAdapterFactory(TkcDialogAdapterKind Kind, TkcDialogAdapterFactory Factory) {
  GAdapterFactories[size_t(Kind)] = std::move(Factory);
}
void SetDialogFrameFactory(TkcDialogFrameFactory Factory) { GFrameFactory = std::move(Factory); }
void SetRuntimeProviderFactory(TkcRuntimeProviderFactory Factory) { GProviderFactory = std::move(Factory); }
void SetMenuWindowAdapterFactory(TkcMenuWindowAdapterFactory Factory) { GMenuFactory = std::move(Factory); }

// ---- look-ups ----

std::string GetWindowClassName(HWND Wnd) {
  // Names longer than 127 characters arrive cut off, and a failed call gives an empty name.
  char buf[128] = {};
  const int n = GetClassNameA(Wnd, buf, sizeof buf);
  return std::string(buf, size_t(std::max(0, n)));
}

TkcProvider* FindProviderByHandle(HWND Wnd) {
  if (Application && Application->Terminated()) return nullptr;
  for (TkcProvider* p : GDialogProviders)
    if (p && p->DialogHandle == Wnd) return p;
  return nullptr;
}

TCustomForm* FindFormByHandle(HWND Wnd) {
  if (!Screen || !Wnd) return nullptr;
  for (int i = Screen->CustomFormCount() - 1; i >= 0; --i) {
    TCustomForm* f = Screen->CustomForms(i);
    if (!f || f->ComponentState().Contains(csDestroying)) continue;
    if (f->HandleAllocated() && f->Handle() == Wnd) return f;
  }
  return nullptr;
}

// Counts only providers that have a frame adapter. InitForForm creates none, so skinned forms do
// not use up the limit on visible dialogs.
int CountVisibleDialogs() {
  int n = 0;
  for (TkcProvider* p : GDialogProviders)
    if (p && p->DialogAdapter && IsWindowVisible(p->DialogHandle)) ++n;
  return n;
}

bool HasChildWindowOfClass(HWND Wnd, const std::string& LowerName) { return HasChildOfClass(Wnd, LowerName); }

// The slot is cleared before the delete, so a look-up or a nested sweep during the destructor
// cannot meet the dying provider.
void ReleaseDestroyedProviders() {
  for (TkcProvider*& slot : GDialogProviders) {
    if (slot && slot->DialogAdapter && slot->DialogAdapter->Detached) {
      TkcProvider* p = slot;
      slot = nullptr;
      delete p;
    }
  }
}

void FreeDialogProviders() {
  // Form providers belong to their forms and stay listed; the dialog providers are the list's own.
  std::vector<TkcProvider*> list, dialogs;
  // After the swap the destructors' UnlistProvider works on the rebuilt global list, not on the
  // local one being walked. A provider without an Owner was made for a system dialog and is
  // deleted here.
  list.swap(GDialogProviders);
  for (TkcProvider* p : list)
    if (p) (p->Owner() ? GDialogProviders : dialogs).push_back(p);
  for (TkcProvider* p : dialogs) delete p;
}

void FreeMenuAdapters() {
  std::vector<TkcMainWnd*> list;
  // The global list is already empty while the adapters are being deleted, so nothing that runs
  // meanwhile can reach a deleted one through MenuAdapters.
  list.swap(GMenuAdapters);
  for (TkcMainWnd* a : list) delete a;
}

// ---- the hook ----

LRESULT DialogCbtHook(int Code, WPARAM WParam, LPARAM LParam) {
  // The rest of the hook chain runs first and its result is returned unchanged, so this hook never
  // blocks a window's creation, activation or destruction by itself.
  const LRESULT result = CallNextHookEx(nullptr, Code, WParam, LParam);
  if (ApplicationGoing()) return result;
  HWND wnd = reinterpret_cast<HWND>(WParam);
  switch (Code) {
    case HCBT_CREATEWND: {
      if (!wnd || !LParam) break;
      const CREATESTRUCTA* cs = reinterpret_cast<const CBT_CREATEWNDA*>(LParam)->lpcs;
      if (!cs) break;
      const uintptr_t cls = reinterpret_cast<uintptr_t>(cs->lpszClass);
      if (cls == DialogClassAtom) {
        AttachDialogProvider(wnd);
      } else if (cls == MenuClassAtom) {
        TkSkinManager* M = TkSkinManager::DefaultManager();
        if (M && M->SkinnedPopups() && !QueryWindowFlag(wnd, scIsSkinned) && GMenuFactory)
          if (TkcMainWnd* a = GMenuFactory(wnd, M)) GMenuAdapters.push_back(a);
      } else if (cls >= 0x10000) {
        // From 0x10000 up the class value is a pointer to a name; smaller values are atoms and
        // must not be read as strings. The main form's own window is left out, and so is every
        // window here while a main form exists without a handle.
        TCustomForm* main = Application->MainForm();
        if (std::strcmp(cs->lpszClass, "TPUtilWindow") != 0 && cs->dwExStyle != 0 && cs->style != 0 &&
            (!main || (main->HandleAllocated() && main->Handle() != wnd)) && !IsChildWindow(wnd))
          AttachDialogProvider(wnd);
      }
      break;
    }
    case HCBT_DESTROYWND:
      // Sweeps every provider whose frame is already detached, not only one that belongs to the
      // window now being destroyed.
      if (!FreeingGlowWindows) ReleaseDestroyedProviders();
      break;
    case HCBT_ACTIVATE:
      // A second chance for windows refused at creation, for example a form that was still
      // loading. Windows that already have a provider are turned away by FindProviderByHandle.
      AttachDialogProvider(wnd);
      break;
    default:
      break;
  }
  return result;
}

// Returns true only when this call listed a new provider; false also covers windows that are
// skinned already or have a provider.
bool AttachDialogProvider(HWND Wnd) {
  TkSkinManager* M = TkSkinManager::DefaultManager();
  if (!M || !Wnd || ApplicationGoing() || QueryWindowFlag(Wnd, scIsSkinned)) return false;
  const std::string cls = GetWindowClassName(Wnd);
  const DWORD style = DWORD(GetWindowLongA(Wnd, GWL_STYLE));
  // WS_CAPTION includes the WS_BORDER bit, so popups with a caption pass, while bare ones such as
  // hint or drop-down windows without a border stop here.
  if ((style & WS_POPUP) && !(style & WS_BORDER)) return false;
  if (FindProviderByHandle(Wnd)) return false;

  if (TCustomForm* form = FindFormByHandle(Wnd)) {
    // A Tag holding every bit of -98 marks a form that is never skinned.
    if ((form->Tag & -98) == -98) return false;
    if (form->ComponentState().Contains(csLoading) && form->FormStyle() != TFormStyle::fsMDIChild) return false;
    // The binary search needs this list in ascending byte order: "TApplication" comes before
    // "TfcPopup" because 'A' sorts before 'f'. A new entry must keep that order.
    const auto& excluded = ExcludedFormClasses();
    if (std::binary_search(excluded.begin(), excluded.end(), cls)) return false;
    const unsigned need = cls == "TMessageForm" ? TkSkinManager::srStdDialogs : TkSkinManager::srStdForms;
    if (!(M->SkinningRules & need)) return false;
    // The form's menus are drawn from the skin from its first activation on.
    if (M->Active() && M->SkinnedPopups()) SkinableMenusOf(M)->HookComponentMenus(form, true);
    auto* p = new TkcProvider(form);
    // Remembered for the form too, so that a later activation does not make a second provider
    // while the form's own provider does not answer for it yet.
    p->DialogHandle = Wnd;
    ListProvider(p);
    // The result is true even if no form skin provider could be made; the listed entry then still
    // keeps later activations from trying again.
    p->InitForForm(form);
    return true;
  }

  // Only top-level dialogs: an owned one (a message box over a form) is top-level too, so the
  // test is for a parent window, not for an owner.
  if (cls != "#32770" || IsChildWindow(Wnd) || !(M->SkinningRules & TkSkinManager::srStdDialogs)) return false;
  // Past the limit only dialogs with a toolbar somewhere inside are taken. During creation a
  // dialog has no children yet, so this exemption can apply only on a later call, such as its
  // activation.
  if (CountVisibleDialogs() >= MaxVisibleDialogs && !HasChildWindowOfClass(Wnd, "toolbarwindow32")) return false;
  if (M->OnSysDlgInit) {
    TkcSysDlgData data{Wnd};
    // Allowed unless the handler clears the flag. A refusal leaves no provider behind, so the
    // handler can be asked again when the same dialog is activated.
    bool allow = true;
    M->OnSysDlgInit(data, allow);
    if (!allow) return false;
  }
  auto* p = new TkcProvider(nullptr);
  if (p->InitForDialog(Wnd)) {
    ListProvider(p);
    return true;
  }
  delete p;
  return false;
}

// ---- the provider ----

TkcProvider::TkcProvider(TComponent* AOwner) : TComponent(AOwner) {}

TkcProvider::~TkcProvider() {
  // Leaves the list first, so that look-ups during the deletes below cannot return this provider.
  // The children then go before the frame, the reverse of the order in which InitForDialog made
  // them.
  UnlistProvider(this);
  for (TkcMainWnd* a : ChildAdapters) delete a;
  ChildAdapters.clear();
  delete DialogAdapter;
  DialogAdapter = nullptr;
}

void TkcProvider::InitForForm(TCustomForm* Form) {
  FormSkinProvider = GProviderFactory ? GProviderFactory(Form) : nullptr;
  if (!FormSkinProvider) return;
  // Desktop composition is not available here: the plain repaint.
  if (!IsDebuggerPresent()) {
    UpdateWindow(Form->Handle());
    // RDW_FRAME includes the non-client area, without which the title and borders would keep their
    // old look. Nothing here forces the painting at once; it follows with the next paint messages.
    RedrawWindow(Form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
  }
}

bool TkcProvider::InitForDialog(HWND Wnd) {
  DialogHandle = Wnd;
  TkSkinManager* M = TkSkinManager::DefaultManager();
  // Success without a frame: the caller still lists the provider, which then only records the
  // handle.
  if (DialogAdapter || !M || !M->Active()) return true;
  CreateDialogAdapter(Wnd, DialogAdapter, this);
  const TPoint pos = NextDialogPos();
  // Only -1 in both coordinates means "leave the dialog where it is"; (-1, 200) does move it, to x
  // = -1.
  if (pos.X != -1 || pos.Y != -1)
    SetWindowPos(Wnd, nullptr, pos.X, pos.Y, 0, 0, SWP_NOSIZE | SWP_NOREDRAW | SWP_NOOWNERZORDER);
  // A dialog that is just being created has no children, so this walk succeeds without doing
  // anything. The children get their adapters when the frame asks for another walk, as
  // TkcDialogChildrenWatcher does on painting.
  if (AttachChildAdapters(Wnd)) {
    if (auto* frame = dynamic_cast<TkcDialogWnd*>(DialogAdapter)) frame->InitState();
    SendSuiteCommand(Wnd, scSkinLoaded, reinterpret_cast<LPARAM>(M));
    return true;
  }
  UnlistProvider(this);
  return false;
}

// Goes depth first, so grandchildren get their adapters before their parent. A control with no
// matching adapter still counts as success; false comes only from a null handle.
bool TkcProvider::AttachChildAdapters(HWND Wnd) {
  if (!Wnd) return false;
  for (HWND c = GetTopWindow(Wnd); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (!AttachChildAdapters(c)) return false;
    if ((GetWindowLongA(c, GWL_STYLE) & WS_CHILD) && !ChooseDialogAdapter(c)) return false;
  }
  return true;
}

// Works from its arguments alone, without touching a window. C must be in lower case, and a class
// not named here returns the default choice.
TkcDialogAdapterChoice ChooseDialogAdapterKind(const std::string& C, uint32_t Style, uint32_t ExStyle, bool Visible) {
  using K = TkcDialogAdapterKind;
  TkcDialogAdapterChoice r;
  auto pick = [&r](K Kind, const char* Section, TkcRepaint Repaint = TkcRepaint::AtOnce) {
    r.Kind = Kind;
    r.Section = Section;
    r.Repaint = Repaint;
  };
  if (C == "static") {
    const uint32_t type = Style & 0x1F;
    // Has to come before the mask tests: 0xB & 3 is 3, so this type would otherwise be taken for
    // an icon.
    if (type == 0xB) return r;  // SS_SIMPLE
    // These are bit tests, not comparisons of the type: 3 and 7 both pass the first, 0xE passes
    // the second. Type 0xF would also match the 0xD test below, so the order decides that it lands
    // here.
    if ((Style & 3) == 3 || (Style & 0xE) == 0xE)
      pick((ExStyle & WS_EX_STATICEDGE) ? K::Edge : K::Icon, (ExStyle & WS_EX_STATICEDGE) ? "EDIT" : "CHECKBOX");
    else if ((Style & 0xD) == 0xD || type == 5 || type == 6)
      return r;
    else
      pick(K::Static, "CHECKBOX");
  } else if (C == "#32770" || C == "shbrowseforfolder") {
    pick(K::TransPanel, "CHECKBOX");
  } else if (C == "tpanel") {
    pick(K::Panel, "CHECKBOX");
  } else if (C == "tsilentpaintpanel") {
    pick(K::SilentPanel, "GROUPBOX");
  } else if (C == "edit") {
    // Set for hidden edits too, so the frame's client painting is switched on even though no
    // adapter is chosen until a later walk finds the edit visible.
    r.ClientPaintingOn = true;
    if (Visible) {
      pick(K::Edit, "EDIT", TkcRepaint::WhenDialogCached);
      r.DialogMode = true;
    }
  } else if (C == "button") {
    // Must be tested first, since 7 & 2 is 2 and would match the check-box line. Types 0 and 1
    // match neither test and become plain buttons.
    if ((Style & 7) == 7)
      pick(K::GroupBox, "GROUPBOX");
    else if ((Style & 2) == 2 || (Style & 5) == 5 || (Style & 9) == 9 || (Style & 4) == 4)
      pick(K::CheckBox, "CHECKBOX");
    else
      pick(K::Button, "BUTTON");
  } else if (C == "combobox") {
    pick(K::ComboBox, "COMBOBOX", TkcRepaint::WhenDialogCached);
    r.DialogMode = r.ClientPaintingOn = true;
  } else if (C == "combolbox") {
    pick(K::ComboList, "COMBOBOX");
    r.ClientPaintingOn = true;
  } else if (C == "comboboxex32") {
    pick(K::ComboBox, "COMBOBOX");
    r.ClientPaintingOn = true;
  } else if (C == "scrollbar") {
    if (Style & 0x10) pick(K::Sizer, "CHECKBOX");
  } else if (C == "systabcontrol32") {
    if (!(Style & 0x2000)) pick(K::TabControl, "PAGECONTROL");
  } else if (C == "syslistview32") {
    pick(K::ListView, "EDIT");
    r.DialogMode = true;
  } else if (C == "msctls_updown32") {
    pick(K::Spin, "SPEEDBUTTON_SMALL");
  } else if (C == "msctls_trackbar32") {
    pick(K::Track, "TRACKBAR");
  } else if (C == "listbox") {
    pick(K::Edit, "EDIT");
    r.DialogMode = r.ClientPaintingOn = true;
  } else if (C == "link window" || C == "syslink") {
    pick(K::Link, "CHECKBOX");
  } else if (C == "toolbarwindow32") {
    pick(K::ToolBar, (Style & 0x200) ? "BAR" : "CHECKBOX");
  } else if (C == "systreeview32") {
    pick(K::TreeView, "EDIT");
    r.DialogMode = true;
  }
  return r;
}

bool TkcProvider::ChooseDialogAdapter(HWND Wnd) {
  if (!Wnd) return false;
  // Makes repeated walks harmless: a control that already has its adapter is not given a second
  // one.
  if (QueryWindowFlag(Wnd, scIsSkinned)) return true;
  InDialogSetup = true;
  const DWORD style = DWORD(GetWindowLongA(Wnd, GWL_STYLE));
  const TkcDialogAdapterChoice c = ChooseDialogAdapterKind(AsciiLowerCase(GetWindowClassName(Wnd)), style,
                                                           DWORD(GetWindowLongA(Wnd, GWL_EXSTYLE)),
                                                           IsWindowVisible(Wnd) != 0);
  TkSkinManager* M = DialogAdapter && DialogAdapter->SkinData ? DialogAdapter->SkinData->SkinManager()
                                                              : TkSkinManager::DefaultManager();
  const auto& factory = GAdapterFactories[size_t(c.Kind)];
  TkcMainWnd* a = nullptr;
  if (c.Kind != TkcDialogAdapterKind::None && factory) {
    // "Repaint when the frame is cached": a frame that paints nothing (the default one) has
    // nothing to wait for.
    const bool cached = !GFrameFactory || (DialogAdapter && DialogAdapter->SkinData && DialogAdapter->SkinData->CacheBitmap &&
                                           DialogAdapter->SkinData->CacheBitmap->Width() > 0);
    // With a skinned frame whose cache is still empty, the "edit" and "combobox" classes get false
    // for the repaint argument; the AtOnce kinds get true in any case.
    a = factory(Wnd, M, c.Section, c.Repaint == TkcRepaint::AtOnce || cached);
  }
  // Applies even when no adapter was made. The cast gives null for a frame that is not a
  // TkcDialogWnd, and such a frame is left alone.
  if (c.ClientPaintingOn)
    if (auto* frame = dynamic_cast<TkcDialogWnd*>(DialogAdapter)) frame->SuppressClientPaint = false;
  if (a) {
    if (c.DialogMode) a->CreatedInDialog = true;
    // From here on the provider owns the adapter and deletes it in its destructor.
    ChildAdapters.push_back(a);
    GetWindowGeometry(a);
  }
  InDialogSetup = false;
  return true;
}

void TkcProvider::PrintChildWindows(HWND Wnd, HDC DC) {
  for (HWND c = GetTopWindow(Wnd); c; c = GetWindow(c, GW_HWNDNEXT)) {
    const int saved = SaveDC(DC);
    RECT r{};
    GetWindowRect(c, &r);
    POINT tl{r.left, r.top};
    ScreenToClient(GetParent(c), &tl);
    POINT old{};
    GetWindowOrgEx(DC, &old);
    // Shifts the origin so that the child draws from its own (0, 0). For a child at (10, 20) and
    // an old origin of (0, 0) the new origin is (-10, -20), which puts its corner at (10, 20) in
    // the target. The recursion below adds its shifts to this one, and RestoreDC undoes it before
    // the next sibling.
    SetWindowOrgEx(DC, old.x - tl.x, old.y - tl.y, nullptr);
    const LONG style = GetWindowLongA(c, GWL_STYLE);
    // Reads the style bit instead of calling IsWindowVisible, which also looks at the parents, so
    // the controls of a dialog that is still hidden are printed too.
    if ((style & WS_CHILD) && (style & WS_VISIBLE)) {
      SendSuiteCommand(c, scSetPrintDC, reinterpret_cast<LPARAM>(DC));
      SendMessageA(c, WM_PRINT, reinterpret_cast<WPARAM>(DC), 0);
      SendSuiteCommand(c, scSetPrintDC, 0);
    }
    PrintChildWindows(c, DC);
    RestoreDC(DC, saved);
  }
}

// ---- services ----

void InstallFormSkinningServices() {
  TkSkinServices& s = SkinServices();
  s.DialogHookProc = [](int Code, WPARAM WParam, LPARAM LParam) -> LRESULT { return DialogCbtHook(Code, WParam, LParam); };
  s.FreeMenuAdapters = [] { FreeMenuAdapters(); };
  s.FreeDialogProviders = [] { FreeDialogProviders(); };
  // The list is read at each call, not at installation, and the caller gets a copy of the handles
  // that later changes to the providers cannot disturb.
  SetDialogProviderWindows([] {
    std::vector<HWND> w;
    for (TkcProvider* p : GDialogProviders)
      if (p && p->DialogAdapter && p->DialogHandle) w.push_back(p->DialogHandle);
    return w;
  });
  // Up-downs of dialogs keep a 2-pixel inset at their left.
  SetDialogAdapterFactory(TkcDialogAdapterKind::Spin,
                          [](HWND W, TkSkinManager* M, const std::string& Section, bool Repaint) -> TkcMainWnd* {
                            auto* a = NewAdapter<TkcSpinWnd>(W, nullptr, M, Section, Repaint);
                            a->ContentOffset = 2;
                            return a;
                          });
  RegisterEditDialogAdapters();
  RegisterComboDialogAdapters();
  RegisterHeldAdapterServices();
  RegisterMenuServices();
  // A frame factory set before this call is kept.
  if (!GFrameFactory) RegisterDialogFrame();
  RegisterGlowServices();
  // A default manager that applied its skin before this layer was there has no hook yet.
  TkSkinManager* M = TkSkinManager::DefaultManager();
  // Comes last, so that the factories and services are in place before the hook can report a
  // window.
  if (M && M->Active() && !M->DialogHookSet()) M->InstallDialogHook();
}

}  // namespace skin
