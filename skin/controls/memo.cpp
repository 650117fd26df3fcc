/*
 * Lets the standard multi-line edit paint itself in the skin section's colours, with an adapter
 * looking after its scroll bars. No picture of the face is cached here: a paint first brings the
 * colours up to date and then goes to the standard window procedure. The adapter is refreshed
 * after loading, on a skin repaint and when showing changes, told of text changes, and dropped
 * when the skin is unloaded.
 */
#include "skin/controls/memo.h"

#include <mutex>

#include "classlib/forms.h"
#include "classlib/typinfo.h"
#include "platform/controls/controls.h"
#include "skin/controls/label.h"
#include "skin/core/suite_helpers.h"

namespace skin {

TkMemo::TkMemo(TComponent* AOwner) : TkBoundInput(AOwner, TkControlKind::Memo) {
  SetControlStyle(ControlStyle() - TControlStyle{csOpaque});
  if (FSkinData->SkinSection().empty()) FSkinData->SetSkinSection("EDIT");
  MakeBoundLabel();
  FSkinData->SetupSkinState();
}

// The adapter and the label are released while the memo is still whole, before the base
// destructors run.
TkMemo::~TkMemo() {
  Destroying();
  FAdapter.reset();
  FBoundLabel.reset();
}

void TkMemo::Loaded() {
  TkSkinned::Loaded();
  RefreshAdapter();
}

void TkMemo::RefreshAdapter() {
  // The service is optional. Without it there is no adapter, which is why FAdapter is tested
  // before each use.
  if (SkinServices().RefreshEditWndAdapter) SkinServices().RefreshEditWndAdapter(FSkinData.get(), FAdapter);
  else FAdapter.reset();
}

bool TkMemo::MemoSuiteCommand(TMessage& M) {
  TkCommonData& d = *FSkinData;
  if (const std::optional<bool> common = CommonSuiteAnswer(d, M)) return *common;
  switch (SuiteSubCommand(uint32_t(M.WParam))) {
    case scSkinUnloaded:
      if (!FromOwnManager(d, M.LParam)) return false;
      // The adapter goes before the window it served is replaced below.
      FAdapter.reset();
      CommonControlMessage(M, &d);
      // A new window looks standard again.
      if (HandleAllocated() && !ControlDestroying(this)) RecreateWnd();
      return true;
    case scRepaintSkin:
      if (!FromOwnManager(d, M.LParam)) return false;
      CommonControlMessage(M, &d);
      RefreshAdapter();
      if (HandleAllocated() && Visible())
        RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_ERASE | RDW_INVALIDATE);
      return true;
    default: return false;
  }
}

// A font change redraws the frame, skin or not, and goes on.
bool TkMemo::OpeningMessage(TMessage& M) {
  if (M.Msg == CM_FONTCHANGED && Showing() && HandleAllocated())
    RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_ERASE | RDW_INVALIDATE);
  return M.Msg == SuiteMessage && MemoSuiteCommand(M);
}

bool TkMemo::SharedMessage(TMessage& M) { return CommonControlMessage(M, FSkinData.get()) && M.Msg == SuiteMessage; }

// The standard memo takes the focus coming and going itself.
bool TkMemo::SkinnedMessage(TMessage& M) {
  if (M.Msg != WM_SETFOCUS && M.Msg != WM_KILLFOCUS) return false;
  // The message is handled in full here, and true keeps it from reaching the standard memo a
  // second time.
  TMemo::WndProc(M);
  return true;
}

// The standard memo paints, in the skin's colours unless the memo has its own.
bool TkMemo::PaintFaceEvent(TkPaintInfo& E) {
  TkCommonData& d = *FSkinData;
  d.PaintLocked = d.IsUpdating();
  TkSkinManager* man = d.SkinManager();
  // A memo with its own colour keeps both its colour and its font colour, and an invalid section
  // index changes nothing.
  if (!d.CustomColor && man && man->IsSectionIndexValid(d.SectionIndex)) {
    const TkGeneralData& g = man->gd()[size_t(d.SectionIndex)];
    // Each colour is set only when it differs: a colour change normally invalidates the control,
    // so setting it in every paint would bring on the next one.
    if (Color() != g.Props[0].Color) SetColor(g.Props[0].Color);
    if (Font()->Color() != g.Props[0].FontColor[0]) Font()->SetColor(g.Props[0].FontColor[0]);
  }
  if (d.IsUpdating()) {
    // The empty pair validates the update region without drawing; otherwise Windows would repeat
    // WM_PAINT for as long as the update lasts.
    PAINTSTRUCT ps;
    BeginPaint(Handle(), &ps);
    EndPaint(Handle(), &ps);
  } else {
    TMemo::WndProc(E.Message);
  }
  return true;
}

// The standard memo has already handled the message, so the scroll events fire after the text has
// moved.
void TkMemo::AfterStandard(TMessage& M) {
  TkCommonData& d = *FSkinData;
  switch (M.Msg) {
    case WM_SETFONT:
    case CM_VISIBLECHANGED:
    case CM_ENABLEDCHANGED: d.RedrawOwner(false); break;
    case EM_SCROLLCARET:
      if (OnScrollCaret) OnScrollCaret(this);
      break;
    case WM_VSCROLL:
      if (OnVScroll) OnVScroll(this);
      break;
    case CM_TEXTCHANGED:
      if (FAdapter) FAdapter->UpdateScrolls(true);
      break;
    case CM_SHOWINGCHANGED: RefreshAdapter(); break;
    default: break;
  }
}

void TkMemo::ChangeEvent() {
  TkBoundInput::ChangeEvent();
  // The base event comes first, and the scroll bars are then matched to the changed text.
  if (PassedSkinnedStandard() && FAdapter) FAdapter->UpdateScrolls(true);
}

void RegisterMemoControls() {
  static std::once_flag once;
  // The standard controls and the label are registered before the class that builds on them, and
  // repeated calls do nothing.
  std::call_once(once, [] {
    RegisterStandardControls();
    RegisterLabelControls();
    DefineClass<TkMemo, TMemo>("TkMemo")
        .Event("OnScrollCaret", &TkMemo::OnScrollCaret)
        .Event("OnVScroll", &TkMemo::OnVScroll)
        .ObjectProperty("BoundLabel", &TkMemo::BoundLabel, nullptr)
        .ObjectProperty("SkinData", &TkMemo::SkinData, nullptr)
        .Property("DisabledKind", &TkMemo::DisabledKind, &TkMemo::SetDisabledKind)
        .Default(DefaultDisabledKind);
  });
}

}  // namespace skin
