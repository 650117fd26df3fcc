#pragma once
// Static text of system dialogs over the skin's background, and the sunken edge of an icon or
// bitmap static (the native control keeps painting its image inside the edge).
#include "skin/forms/main_wnd.h"

namespace skin {

class TkcStaticWnd : public TkcMainWnd {
public:
  using TkcMainWnd::TkcMainWnd;
  ~TkcStaticWnd() override { Leave(); }
  void SkinWndProc(TMessage& Message) override;
  virtual void PaintSkinnedWindow(TMessage& Message);
  // Draws the window's content into the prepared cache; false when the cache is not to be shown.
  virtual bool DrawContent();

protected:
  // Paints the parent's background and the section into the cache, sized to the window.
  void PrepareStaticCache();
};

// The sunken edge (WS_EX_STATICEDGE) of an icon or bitmap static: only a 2-pixel frame of the
// skin's edit look is drawn, around the native image.
class TkcEdgeWnd : public TkcStaticWnd {
public:
  using TkcStaticWnd::TkcStaticWnd;
  ~TkcEdgeWnd() override { Leave(); }
  void SkinWndProc(TMessage& Message) override;
  void PaintSkinnedWindow(TMessage& Message) override;
};

// Registers the static and edge adapters for the children of system dialogs.
void RegisterStaticDialogAdapters();

}  // namespace skin
