#pragma once
// The MDI client of a skinned multiple-document form: the client window shows the part of the
// form provider's image that lies under it (the MDIAREA picture), draws its edge and scroll bars
// from the skin, keeps the form's frame and menu line current when children are cascaded, tiled,
// made or maximised, and scrolls in steps of 8 pixels. TkMDIForm is the provider's companion
// object that keeps the adapter on the form's client window.
#include <functional>

#include "classlib/forms.h"
#include "skin/core/provider_link.h"
#include "skin/forms/edit_wnd.h"

namespace skin {

// What the MDI client and its adapter ask of the multiple-document form's provider. The form
// provider implements it beside TkFormProviderLink (cache, client offsets, border window).
class TkMDIProviderLink {
public:
  virtual ~TkMDIProviderLink() = default;
  virtual TkFormProviderLink* FormLink() = 0;
  virtual TkCommonData* FormSkinData() = 0;
  virtual TColor FormColor() = 0;
  // The shadow around the image (Left, Top used) and the extended border's offsets, when the
  // provider has an extended-border window.
  virtual TRect ShadowSize() { return TRect(); }
  virtual int ExBorderOffset() { return 0; }
  virtual int ExTitleOffset() { return 0; }
  virtual bool PlaysMinimizeAnimation() { return false; }
  // Repaints the frame (title and menu line) from a fresh image.
  virtual void RepaintNonClient() = 0;
  // Puts the frame on the window now, without waiting for painting.
  virtual void RedrawNonClientNow() = 0;
  // The menu line is built again at the next painting (its line count is reset).
  virtual void ResetMenuLine() = 0;
  virtual void UpdateSystemMenuItems() {}
};

// The provider that set up MDI support for the application's MDI parent form; nil when none.
TkMDIProviderLink*& MDIParentProvider();

// The class whose controls on a form with a maximised MDI child get their backgrounds painted
// when the client is erased; empty (the default) names no class, so no control is handled.
extern std::function<bool(TControl*)> MaximizedChildBackgroundClass;

class TkcMDIWnd : public TkcBaseWnd {
public:
  TkcMDIWnd(HWND Handle, TkSkinManager* SkinManager);
  ~TkcMDIWnd() override;
  void SkinWndProc(TMessage& Message) override;

  TCustomForm* MDIParentForm = nullptr;
  TkCommonData* FormSkinData = nullptr;        // the provider's (not owned)
  TkMDIProviderLink* OwnerProvider = nullptr;  // not owned

  // The client window's own rectangle at (0, 0), and its place in the provider's image.
  TRect ClientSizeRect() const;
  TRect ClientPlaceInCache() const;
  void PaintMDIArea(HDC DC, bool Printing);
  void PaintMDIBorder(HDC DC);
  void PaintMaximizedChildBackgrounds();
  // Prints the visible MDI children in their places, the back one first.
  void PrintMDIChildren(HDC DC, LPARAM Flags);

private:
  bool FormSkinActive() const;
  bool ActiveChildMaximized() const;
  bool WindowAnimationRuns() const;
  void SuiteCommand(TMessage& Message);
  bool SkinnedMessage(TMessage& Message);
  void PrePaintNote();
  void ForwardBgInfo(TMessage& Message);
  void ScrollBefore(TMessage& Message);
  bool WMEraseBkgnd(TMessage& Message);
  void WMWindowPosChanging();
  void WMWindowPosChanged();
  bool WMNcPaint(TMessage& Message);
  bool WMScroll(TMessage& Message);
  void WMMdiCreate(TMessage& Message);
  void WMMdiArrange(TMessage& Message);
  void WMMdiSetMenu(TMessage& Message);
  bool WMPrint(TMessage& Message);
  void AfterChain(TMessage& Message);
};

class TkMDIForm : public TPersistent {
public:
  // Keeps the provider and its form, and makes the form's window (with its MDI client).
  explicit TkMDIForm(TkMDIProviderLink* Provider);
  ~TkMDIForm() override;
  // Puts an adapter on the client unless one is there (or the form is being designed).
  void ConnectToClient();
  // With an active skin the adapter is made anew; without one it goes.
  void UpdateClientAdapter();
  void RepaintProvider();

  TCustomForm* MDIParentForm = nullptr;
  TkcMDIWnd* ClientAdapter = nullptr;
  TkMDIProviderLink* OwnerProvider = nullptr;
};

}  // namespace skin
