#pragma once
// Panels the skinning library does not own (class-library panels named in the manager's panel
// list, panels inside system dialogs) and nested dialogs that show their parent's background.
#include "classlib/extctrls.h"
#include "skin/forms/main_wnd.h"

namespace skin {

// The section a panel without one takes, by its bevels and border.
const char* PanelSectionFor(TBevelCut Outer, TBevelCut Inner, TBorderStyle Border);

// A container panel: its section as background (over the parent's where it is transparent) with
// the caption, its frame from the same image, the children left out of the copy. Panels that take
// no child controls are left to the base procedure.
class TkcPanelWnd : public TkcMainWnd {
public:
  using TkcMainWnd::TkcMainWnd;
  ~TkcPanelWnd() override { Leave(); }
  void AfterConstruction() override;
  void SkinWndProc(TMessage& Message) override;
  virtual void PrepareCache();
  // The client background from the cache (DC nil: the window's own DC).
  virtual void PaintBackground(HDC DC);
  // The frame part of the cache around the client area (DC nil: the window's own DC).
  void PaintFrame(HDC DC);
  // Where the caption goes: the client rectangle inside the bevels and the border.
  TRect CaptionRect() const;

  TCustomPanel* Panel = nullptr;

private:
  TWinControl* OwnerControl() const;
  void DrawCaption();
  // The stages of the window procedure and their handlers; a stage answers true when the
  // message ends there.
  bool SuiteCommand(TMessage& Message, TWinControl* Owner);
  bool SkinnedMessage(TMessage& Message, TWinControl* Owner);
  void SkinChanged(TMessage& Message, TWinControl* Owner);
  bool WMSetText(TMessage& Message);
  void WMEraseBkgnd(TMessage& Message);
  void WMWindowPosChange(TMessage& Message);
  void WMParentNotify(TMessage& Message, TWinControl* Owner);
  void WMPrint(TMessage& Message);
  void ShowingChanged(TWinControl* Owner);
};

// A nested dialog: the parent's background behind its children, no frame.
class TkcTransPanelWnd : public TkcMainWnd {
public:
  using TkcMainWnd::TkcMainWnd;
  ~TkcTransPanelWnd() override { Leave(); }
  void SkinWndProc(TMessage& Message) override;
  virtual void PaintSkinnedWindow(TMessage& Message);
};

// Registers the panel and transparent-panel adapters for the children of system dialogs.
void RegisterPanelDialogAdapters();

}  // namespace skin
