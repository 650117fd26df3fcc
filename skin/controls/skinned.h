#pragma once
// The base of every skinned control: it owns the control's skin data and the one order in which
// a message passes the control's filters. Its window procedure is the only one a skinned control
// has; a control says only what each filter does for it, and the order is held here:
//
//   1. OpeningMessage      what the control answers before anything else, skin or not (the suite's
//                          sub-commands of its own manager, a read-only lock, a click it refuses ...)
//   2. HoverFocusMessage   with a skin: the mouse entering and leaving, the focus coming and going
//   3. the paint gate      a control that cannot paint yet (PaintReady), or one without a skin that
//                          keeps no skinned path (PlainTakesSharedPath), hands the message to
//                          UnskinnedMessage and is done
//   4. StandardInputSwallowed  without a skin: input the standard window must not see
//      SkinnedMessage          with a skin: painting and the control's own messages
//   5. SharedMessage       the handler all skinned controls share (CommonControlMessage)
//   6. StandardMessage     the class library's window procedure, then AfterStandard (with a skin)
//
// Every message that passed the opening and the hover filters ends in FollowUp (a bound label
// following its control). Every message, however it ended, then reaches the named handlers
// (SkinLoadedEvent ... ChangeEvent: what the control does once the message is done) and last
// LastWord.
#include <cstdint>
#include <memory>

#include "classlib/controls.h"
#include "skin/controls/control_frame.h"
#include "skin/core/common_data.h"
#include "skin/core/suite_helpers.h"
#include "skin/core/suite_message.h"

namespace skin {

// A skin manager's news as a control hears it: a skin loaded, removed or repainted.
struct TkSkinNotice {
  TMessage& Message;
  // The news comes from the manager the control follows.
  bool OwnManager;
  // Hands the same news to a child of the control's own, or to every child control of C.
  void PassTo(TControl* C) const { C->Perform(Message.Msg, Message.WParam, Message.LParam); }
  void BroadcastTo(TWinControl* C) const { BroadcastToChildControls(C, Message.Msg, Message.WParam, Message.LParam); }
};

// TBase is the class-library control the skinned one derives from; TData its skin data.
template <class TBase, class TData = TkCommonData>
class TkSkinned : public TBase {
public:
  TData* SkinData() const { return FSkinData.get(); }
  void Loaded() override {
    TBase::Loaded();
    FSkinData->SetupSkinState();
  }

protected:
  // Cached: the skin data keeps a cache bitmap for the control's face. The derived constructor
  // ends with FSkinData->SetupSkinState() once its own properties are set.
  TkSkinned(TComponent* AOwner, TkControlKind Kind, bool Cached) : TBase(AOwner) {
    FSkinData = std::make_unique<TData>(this, nullptr, Cached);
    FSkinData->ControlKind = int32_t(Kind);
  }
  ~TkSkinned() override { FSkinData.reset(); }

  void WndProc(TMessage& M) final {
    if (!FSkinData) {
      TBase::WndProc(M);
      return;
    }
    if (!OpeningMessage(M)) OrderedMessage(M);
    NamedHandlers(M);
    LastWord(M);
  }

  // The filters, in the order above; a filter answering true ends the message there.
  virtual bool OpeningMessage(TMessage&) { return false; }
  // Whether the message takes the skinned path (an active skin, as the control asks for it).
  virtual bool SkinnedPath() const { return FSkinData->HasActiveSkin(false); }
  virtual bool HoverFocusMessage(TMessage&) { return false; }
  virtual bool PaintReady() { return CanPaintControl(this); }
  // Whether a control without a skin still passes the input, shared and standard steps (else the
  // message goes to UnskinnedMessage).
  virtual bool PlainTakesSharedPath() const { return false; }
  virtual void UnskinnedMessage(TMessage& M) { StandardMessage(M); }
  virtual bool StandardInputSwallowed(TMessage&) { return false; }
  virtual bool SkinnedMessage(TMessage&) { return false; }
  virtual bool SharedMessage(TMessage& M) { return CommonControlMessage(M, FSkinData.get()); }
  virtual void StandardMessage(TMessage& M) { TBase::WndProc(M); }
  virtual void AfterStandard(TMessage&) {}
  virtual void FollowUp(TMessage&) {}

  // The named handlers, called once a message is done, whatever filter answered it. An override
  // calls its base's handler first.
  // A skin loaded, removed or repainted by a manager (scSkinLoaded, scSkinUnloaded, scRepaintSkin).
  virtual void SkinLoadedEvent(const TkSkinNotice&) {}
  virtual void SkinUnloadedEvent(const TkSkinNotice&) {}
  virtual void SkinRefreshedEvent(const TkSkinNotice&) {}
  // The parent ended an update during which the control did not paint (scParentUpdateDone).
  virtual void ParentUpdateDoneEvent() {}
  virtual void EnabledChangeEvent() {}
  // The window focus came from Previous or went to Next (either may be 0).
  virtual void FocusInEvent(HWND /*Previous*/) {}
  virtual void FocusOutEvent(HWND /*Next*/) {}
  // The form's active control became this control, or stopped being it (CM_ENTER, CM_EXIT).
  virtual void EnterEvent() {}
  virtual void ExitEvent() {}
  virtual void ResizeEvent() {}
  virtual void FontChangeEvent() {}
  virtual void MouseEnterEvent() {}
  virtual void MouseLeaveEvent() {}
  // The control's content changed (CM_CHANGED: an edit's text, a box's state).
  virtual void ChangeEvent() {}
  // For an opening filter: the message is skin news from the control's own manager, which the
  // filter ends so that the named handlers alone take it.
  bool OwnSkinNotice(const TMessage& M) const {
    if (M.Msg != SuiteMessage) return false;
    const uint16_t sub = SuiteSubCommand(uint32_t(M.WParam));
    return (sub == scSkinLoaded || sub == scSkinUnloaded || sub == scRepaintSkin) &&
           FromOwnManager(*FSkinData, M.LParam);
  }
  // After the named handlers: an answer the control gives over the one the order gave, or a flag
  // it held while the message passed, let go.
  virtual void LastWord(TMessage&) {}

  std::unique_ptr<TData> FSkinData;

private:
  // Steps 2 to 6 and FollowUp.
  void OrderedMessage(TMessage& M) {
    const bool skinned = SkinnedPath();
    if (skinned && HoverFocusMessage(M)) return;
    if (!PaintReady() || (!skinned && !PlainTakesSharedPath())) {
      UnskinnedMessage(M);
    } else if (!(skinned ? SkinnedMessage(M) : StandardInputSwallowed(M)) && !SharedMessage(M)) {
      StandardMessage(M);
      if (skinned) AfterStandard(M);
    }
    FollowUp(M);
  }
  void NamedHandlers(TMessage& M) {
    switch (M.Msg) {
      case SuiteMessage: {
        const uint16_t sub = SuiteSubCommand(uint32_t(M.WParam));
        if (sub == scParentUpdateDone) {
          ParentUpdateDoneEvent();
          return;
        }
        if (sub != scSkinLoaded && sub != scSkinUnloaded && sub != scRepaintSkin) return;
        const TkSkinNotice n{M, FromOwnManager(*FSkinData, M.LParam)};
        if (sub == scSkinLoaded) SkinLoadedEvent(n);
        else if (sub == scSkinUnloaded) SkinUnloadedEvent(n);
        else SkinRefreshedEvent(n);
        return;
      }
      case CM_ENABLEDCHANGED:
        EnabledChangeEvent();
        return;
      case WM_SETFOCUS:
        FocusInEvent(HWND(M.WParam));
        return;
      case WM_KILLFOCUS:
        FocusOutEvent(HWND(M.WParam));
        return;
      case CM_ENTER:
        EnterEvent();
        return;
      case CM_EXIT:
        ExitEvent();
        return;
      case WM_SIZE:
        ResizeEvent();
        return;
      case CM_FONTCHANGED:
        FontChangeEvent();
        return;
      case CM_MOUSEENTER:
        MouseEnterEvent();
        return;
      case CM_MOUSELEAVE:
        MouseLeaveEvent();
        return;
      case CM_CHANGED:
        ChangeEvent();
        return;
      default:
        return;
    }
  }
};

}  // namespace skin
