#pragma once
// Icon and bitmap statics, and link windows, of system dialogs: the static adapter's background
// from the skin with the window's image, or its link text, drawn over it.
#include "skin/forms/static_wnd.h"

namespace skin {

// An icon (SS_ICON) or bitmap (SS_BITMAP) static. The window's image is only read: it stays the
// window's and outlives the adapter.
class TkcIconWnd : public TkcStaticWnd {
public:
  TkcIconWnd(HWND Handle, TkCommonData* SkinData, TkSkinManager* SkinManager, const std::string& SkinSection,
             bool Repaint);
  ~TkcIconWnd() override { Leave(); }
  // False (nothing shown) for a static without an icon or with an empty bitmap.
  bool DrawContent() override;

  bool IsBitmap = false;
};

// A link window: its text without the "<A>" and "</A>" tags, all of it underlined.
class TkcLinkWnd : public TkcStaticWnd {
public:
  using TkcStaticWnd::TkcStaticWnd;
  ~TkcLinkWnd() override { Leave(); }
  void SkinWndProc(TMessage& Message) override;
  bool DrawContent() override;
};

// The text a link window shows: every "<A>", then every "</A>" taken out (case as written).
std::string LinkDisplayText(const std::string& Text);

// Registers the icon and link adapters for the children of system dialogs.
void RegisterIconLinkDialogAdapters();

}  // namespace skin
