#pragma once
// Edit-like windows (edits, memos, list boxes): a client area the window paints itself and a
// border the skin paints from a cache bitmap; the skin's background and text colours are pushed
// into the control.
#include "skin/forms/scroll_wnd.h"

namespace skin {

// Paints the border and background of an edit-like window into its skin data's cache (when the
// background changed). Flat: a one-pixel frame in the skin's border colour on the window colour.
void PrepareEditCache(TkCommonData* SkinData, HWND Wnd, bool Flat);

// Base of the edit-like windows: the border repaint rules they share.
class TkcBaseWnd : public TkcScrollWnd {
public:
  using TkcScrollWnd::TkcScrollWnd;
  void SkinWndProc(TMessage& Message) override;
};

class TkcEditWnd : public TkcBaseWnd {
public:
  TkcEditWnd(HWND Handle, TkCommonData* SkinData, TkSkinManager* SkinManager, const std::string& SkinSection,
             bool Repaint);
  ~TkcEditWnd() override { Leave(); }
  void AfterConstruction() override;
  void SaveOriginalColors() override;
  void RestoreOriginalColors() override;
  void ApplySkinColors() override;
  void SkinWndProc(TMessage& Message) override;
  const TRect& GetClientRectInWindow();

  TRect ClientInWindow{0, -1, 0, 0};
  bool IsSingleLine = false;
  TColor SkinColor = clNone;
  TColor SavedFocusColor = clNone;
  TColor EdgeColor = 0;
  bool ChildrenChanged = false;

protected:
  bool BeforeChain(TMessage& Message);  // true when the message ended there
  void AfterChain(TMessage& Message);
  // BeforeChain's handlers (true: the message ended there).
  bool SuiteCommand(TMessage& Message);
  void AskBackgroundInfo(TMessage& Message);
  void ScrollBracket(TMessage& Message);
  bool FocusChanged(TMessage& Message);
  void RedrawSwitched(TMessage& Message);
  bool WMPaint(TMessage& Message);
  bool WMEraseBkgnd(TMessage& Message);
  bool WMNCPaint();
  bool WMPrint(TMessage& Message);
  void LookChanged();
  void PaintFrame(HDC DC);
  bool DisabledSingleLine() const;
};

// Keeps an edit adapter on a skinned control's window (memos, list views) while its skin is
// active.
void RefreshEditWndAdapter(TkCommonData* SkinData, TkcEditWnd*& Adapter);

// Registers the edit adapter for the edit, list-box and combo-list children of system dialogs.
void RegisterEditDialogAdapters();

}  // namespace skin
