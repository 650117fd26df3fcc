#pragma once
// The window adapters the skinned controls keep through the skin core's services: a memo's or
// list view's edit adapter, a scroll box's bars, a tree view's adapter and the page control's
// tab scroller. The control holds a TkControlAdapter; freeing it gives the window back.
#include "skin/forms/main_wnd.h"

namespace skin {

// A window adapter as a skinned control holds it.
class TkcHeldAdapter : public TkControlAdapter {
public:
  explicit TkcHeldAdapter(TkcMainWnd* Adapter) : Adapter(Adapter) {}
  ~TkcHeldAdapter() override;
  TkcHeldAdapter(const TkcHeldAdapter&) = delete;
  TkcHeldAdapter& operator=(const TkcHeldAdapter&) = delete;
  void UpdateScrolls(bool Repaint) override;
  void HandleSuiteMessage(TMessage& Message) override;
  bool WindowDestroyed() const override;
  TkcMainWnd* Adapter = nullptr;  // owned
};

// Fills RefreshEditWndAdapter, RefreshScrollWndAdapter, RefreshTreeViewWndAdapter and
// CreateSpinAdapter of the skin services, and registers the list-view, tree-view, button,
// check-box, static, edge, icon, link, group-box, panel, nested-dialog, size-grip and
// track-bar adapters for system dialogs.
void RegisterHeldAdapterServices();

}  // namespace skin
