#pragma once
// Skinning from outside: a thread CBT hook that sees every window the user-interface thread
// creates, activates and destroys. Class-library forms without a skin provider get a run-time
// one, system dialogs ("#32770") a frame adapter and one adapter per child window, and popup-menu
// windows ("#32768") a menu adapter.
#include <functional>
#include <string>
#include <vector>

#include "classlib/forms.h"
#include "skin/forms/main_wnd.h"

namespace skin {

class TkcProvider;

// Window classes that are never skinned as forms (sorted).
const std::vector<std::string>& ExcludedFormClasses();

// From this many visible skinned dialogs on, a further system dialog is skinned only when it
// holds a toolbar window (a file dialog).
inline constexpr int MaxVisibleDialogs = 2;

LRESULT DialogCbtHook(int Code, WPARAM WParam, LPARAM LParam);
// Gives the window a provider when the rules allow it; true when one was made.
bool AttachDialogProvider(HWND Wnd);

std::string GetWindowClassName(HWND Wnd);
TkcProvider* FindProviderByHandle(HWND Wnd);
TCustomForm* FindFormByHandle(HWND Wnd);
int CountVisibleDialogs();
bool HasChildWindowOfClass(HWND Wnd, const std::string& LowerName);
void ReleaseDestroyedProviders();
// Frees every provider of the list (when the hook goes).
void FreeDialogProviders();
void FreeMenuAdapters();

// The providers made by the hook. A released provider leaves an empty slot that the next one
// takes, so the list never grows past the number of providers alive at one time.
const std::vector<TkcProvider*>& DialogProviders();
// The adapters the hook made for popup-menu windows.
const std::vector<TkcMainWnd*>& MenuAdapters();

// True while glow windows are being freed: destroy events then release no providers.
extern bool FreeingGlowWindows;

class TkcProvider : public TComponent {
public:
  explicit TkcProvider(TComponent* AOwner);
  ~TkcProvider() override;

  void InitForForm(TCustomForm* Form);
  bool InitForDialog(HWND Wnd);
  bool AttachChildAdapters(HWND Wnd);
  bool ChooseDialogAdapter(HWND Wnd);
  // Paints all child windows of Wnd into DC (snapshots of the dialog animations).
  static void PrintChildWindows(HWND Wnd, HDC DC);

  HWND DialogHandle = nullptr;
  TComponent* FormSkinProvider = nullptr;  // the run-time provider (owned by the form)
  TkcMainWnd* DialogAdapter = nullptr;     // the dialog's frame adapter (owned)
  std::vector<TkcMainWnd*> ChildAdapters;  // adapters of the dialog's children (owned)
};

// Which adapter a dialog's child window gets, decided from its class and styles.
enum class TkcDialogAdapterKind {
  None, Static, Icon, Edge, TransPanel, Panel, SilentPanel, Edit, GroupBox, CheckBox, Button, ComboBox,
  ComboList, Sizer, TabControl, ListView, Spin, Track, Link, ToolBar, TreeView,
};
enum class TkcRepaint { AtOnce, WhenDialogCached };
struct TkcDialogAdapterChoice {
  TkcDialogAdapterKind Kind = TkcDialogAdapterKind::None;
  const char* Section = "";
  TkcRepaint Repaint = TkcRepaint::AtOnce;
  bool DialogMode = false;        // the adapter is marked as made in dialog set-up again
  bool ClientPaintingOn = false;  // the dialog's own client painting is allowed again
};
TkcDialogAdapterChoice ChooseDialogAdapterKind(const std::string& LowerClass, uint32_t Style, uint32_t ExStyle,
                                               bool Visible);

// ---- seams filled by the layers not built here ----

// Creates the adapter of one kind (Repaint: repaint at once); empty for kinds not built yet.
using TkcDialogAdapterFactory =
    std::function<TkcMainWnd*(HWND Wnd, TkSkinManager* M, const std::string& Section, bool Repaint)>;
void SetDialogAdapterFactory(TkcDialogAdapterKind Kind, TkcDialogAdapterFactory Factory);
// Creates the frame adapter of a system dialog (section "DIALOG"); it calls back
// AttachChildAdapters when the dialog's children exist. The default one does only that.
using TkcDialogFrameFactory = std::function<TkcMainWnd*(HWND Wnd, TkSkinManager* M, TkcProvider* Provider)>;
void SetDialogFrameFactory(TkcDialogFrameFactory Factory);
// The default frame adapter: it only gives the dialog's children their adapters after
// WM_INITDIALOG.
TkcMainWnd* NewDialogChildrenWatcher(HWND Wnd, TkSkinManager* M, TkcProvider* Provider);
// Creates the run-time skin provider of a form, owned by the form, with UseGlobalColor and
// MakeSkinMenu off. Empty until form skinning's provider exists.
using TkcRuntimeProviderFactory = std::function<TComponent*(TCustomForm* Form)>;
void SetRuntimeProviderFactory(TkcRuntimeProviderFactory Factory);
// The adapter of a popup-menu window (section "MAINMENU"); empty until skinned menus exist.
using TkcMenuWindowAdapterFactory = std::function<TkcMainWnd*(HWND Wnd, TkSkinManager* M)>;
void SetMenuWindowAdapterFactory(TkcMenuWindowAdapterFactory Factory);

// Fills the skin core's services with this layer's and installs the dialog hook for a default
// manager that applied its skin before the services existed. Safe to call more than once.
void InstallFormSkinningServices();

}  // namespace skin
