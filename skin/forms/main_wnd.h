#pragma once
// The base of every window adapter: an object that sits in front of a window's own procedure,
// answers the suite message for it, paints the parts the skin owns and hands the rest on.
//
// A plain window is subclassed through GWL_WNDPROC with a procedure instance; a class-library
// control (or a provider's form) through its WindowProc. The window property "KCSBSC" holds the
// adapter, so any code finds the adapter of a handle with GetWindowAdapter.
//
// Adapters are made with NewAdapter<T>(...): the constructor only stores its arguments, and the
// steps that must reach the descendant's overrides (saving colours, hooking the descendant's
// procedure) run afterwards in AfterConstruction.
#include <functional>
#include <memory>
#include <string>

#include "classlib/controls.h"
#include "platform/user/user.h"
#include "skin/core/common_data.h"
#include "skin/core/skin_manager.h"

namespace skin {

class TkcMainWnd;
struct TkcChainLink;

// The window-method value an adapter installs in a control's WindowProc. Telling it apart from
// any other method lets detaching see whether a later subclass sits above the adapter.
struct TkcAdapterMethod {
  std::shared_ptr<TkcChainLink> Link;
  void operator()(TMessage& Message) const;
};

class TkcMainWnd {
public:
  TkcMainWnd(HWND Handle, TkCommonData* SkinData, TkSkinManager* SkinManager, const std::string& SkinSection,
             bool Repaint);
  virtual ~TkcMainWnd();
  TkcMainWnd(const TkcMainWnd&) = delete;
  TkcMainWnd& operator=(const TkcMainWnd&) = delete;

  // The steps of construction that call overridden operations; NewAdapter runs it.
  virtual void AfterConstruction();

  virtual void SaveOriginalColors() {}
  virtual void RestoreOriginalColors() {}
  virtual void ApplySkinColors() { ColorsApplied = true; }
  virtual void SkinWndProc(TMessage& Message);

  // Hands a message to the procedure the adapter replaced (0 when there is none).
  LRESULT CallPrevWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM& LParam);
  LRESULT CallPrevWndProc(TMessage& Message) { return CallPrevWndProc(AdaptedWnd, Message.Msg, Message.WParam, Message.LParam); }

  // Chained through a method (control or form) or through GWL_WNDPROC.
  bool Chained() const;
  // Takes the adapter out of the chain when it is the latest subclass; true when it left.
  // Putting the old procedure back under a later subclass would cut that subclass out.
  bool Unhook();

  bool CreatedInDialog = false;
  std::string CachedText;
  TRect ScreenBounds;
  int32_t WindowExtentX = 0, WindowExtentY = 0;
  TPoint PosInParent;
  TRect ParentBounds;
  HWND ParentHandle = nullptr;
  TControlStyle SavedControlStyle;
  bool HasSavedControlStyle = false;
  HWND AdaptedWnd = nullptr;
  TkSkinManager* SkinManager = nullptr;
  TkCommonData* SkinData = nullptr;
  bool InScrollMessage = false;
  bool ColorsApplied = false;
  TColor OriginalColor = clNone;
  TColor OriginalFontColor = clNone;
  bool Detached = false;
  bool OwnsSkinData = false;

  // The link through which the window reaches this adapter; it outlives the adapter when the
  // adapter cannot leave the chain because another subclass sits above it.
  std::shared_ptr<TkcChainLink> Link;

protected:
  // Hooks the adapter into the window (plain or scroll-bar variant).
  virtual void AttachSelf();
  // Whether visual styles are switched off for this adapter's window.
  virtual bool TurnsThemeOff() const { return true; }

  // The destructor's leaving steps (unhook, colours back). A descendant that overrides
  // RestoreOriginalColors calls it first in its own destructor, while its override still runs.
  void Leave();
  void FinishLeaving();
  // Handles WM_DESTROY / WM_NCDESTROY as the base procedure does: down the chain (or to the
  // window when not chained), then, when the chain let the window go, Detach unhooks the adapter
  // through the detach of its own kind.
  void DestroyMessage(TMessage& Message, const std::function<void()>& Detach);
  // Answers WM_PAINT for an adapter that paints in WM_ERASEBKGND: the whole client is invalidated
  // with erasing, and BeginPaint sends the erase that paints it; EndPaint validates the window.
  void PaintThroughErase();

  bool FRepaint = false;
  std::string FSection;

  friend void AttachAdapter(TkcMainWnd* Adapter, HWND Wnd);
  friend void DetachAdapter(HWND Wnd, bool FreeIt, bool Repaint, TkcMainWnd*& Adapter);
  friend struct TkcChainLink;
  // A window kept from painting while its parent updated paints now, unless the skin still updates;
  // false when it was not kept.
  bool SuiteParentUpdateDone();

private:
  // The stages of the base procedure and their handlers; a stage answers true when the message
  // ends there.
  bool BaseWindowMessage(TMessage& Message);
  bool BaseSuiteCommand(TMessage& Message);
  void WMDestroyOrNcDestroy(TMessage& Message);
  void WMContextMenu();
  void TrackHotWindow();
  void SuiteSkinLoaded(TMessage& Message);
  void SuiteRepaintSkin(TMessage& Message);
  void SuiteTakeSection(TMessage& Message);
  bool SuiteAskBgNotPlain(TMessage& Message);
  void SuiteAskBgColor(TMessage& Message);
  void SuiteAskBgInfo(TMessage& Message);
  void SuiteSetPrintDc(TMessage& Message);
};

// What the window's stub or WindowProc calls. When the adapter goes while a later subclass still
// calls into the link, the link passes every message straight to the procedure the adapter
// replaced; a stub of a gone adapter frees itself after WM_NCDESTROY.
struct TkcChainLink {
  TkcMainWnd* Adapter = nullptr;
  HWND Wnd = nullptr;
  TWndMethod OldWindowProc;         // set when chained through a control's or form's WindowProc
  TControl* MethodOwner = nullptr;  // the control or form whose WindowProc was replaced
  WNDPROC PrevWndProc = nullptr;    // set when chained through GWL_WNDPROC
  WNDPROC ProcStub = nullptr;
  int Depth = 0;                    // calls of the stub under way
  bool FreeStubWhenIdle = false;    // the stub is no longer in the chain: free it after the last call
  bool Orphan = false;              // the adapter is gone while the stub stays chained

  static LRESULT StubProc(void* Self, HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
  void Dispatch(TMessage& Message);
};

// Makes an adapter and attaches it (the virtual constructor of the family).
template <class T, class... Args>
T* NewAdapter(Args&&... A) {
  auto* p = new T(std::forward<Args>(A)...);
  p->AfterConstruction();
  return p;
}

void AttachAdapter(TkcMainWnd* Adapter, HWND Wnd);
void DetachAdapter(HWND Wnd, bool FreeIt, bool Repaint, TkcMainWnd*& Adapter);
template <class T>
void DetachAdapter(HWND Wnd, bool FreeIt, bool Repaint, T*& Adapter) {
  TkcMainWnd* a = Adapter;
  DetachAdapter(Wnd, FreeIt, Repaint, a);
  Adapter = static_cast<T*>(a);
}
TkcMainWnd* GetWindowAdapter(HWND Wnd);
void RefreshWindowFrame(HWND Wnd, bool Full);

// Window rectangle, parent, parent rectangle, size (clamped at 0) and position in the parent.
void GetWindowGeometry(HWND Wnd, HWND& ParentHandle, TRect& ScreenBounds, TRect& ParentBounds, int32_t& ExtentX,
                       int32_t& ExtentY, TPoint& PosInParent);
inline void GetWindowGeometry(TkcMainWnd* A) {
  GetWindowGeometry(A->AdaptedWnd, A->ParentHandle, A->ScreenBounds, A->ParentBounds, A->WindowExtentX,
                    A->WindowExtentY, A->PosInParent);
}
// The system's caption (1), small caption (2), menu (3), status (4) or message (5) font; the
// caller owns it. 0 for any other kind.
HFONT CreateNonClientFont(int Kind);
void ForwardToChildren(TControl* OwnerControl, HWND Wnd, TMessage& Message);
bool HasStateImages(TkCommonData* SkinData);
void SetControlColorProp(TObject* Control, const std::string& PropName, TColor Color);
TColor GetControlColorProp(TObject* Control, const std::string& PropName);
void NotifyTopWindow(HWND Wnd);
// Lets the parent's background show through the transparent (key-coloured) corners of the
// border mask in the window's cache bitmap.
void PaintBorderCorners(TkCommonData* SkinData, int State, TkcMainWnd* Adapter);

// True while the dialog hook gives a dialog's children their adapters.
extern bool InDialogSetup;
// Set by a form provider while it frees all its adapters at once.
extern bool CleaningAdapters;

}  // namespace skin
