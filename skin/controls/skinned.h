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
//      SkinnedMessage          with a skin: the control's own messages (painting, mostly through
//                              the typed handlers below)
//   5. SharedMessage       the handler all skinned controls share (CommonControlMessage)
//   6. StandardMessage     the class library's window procedure, then AfterStandard (with a skin)
//
// Every message that passed the opening and the hover filters ends in FollowUp (a bound label
// following its control). Every message, however it ended, then reaches the named handlers
// (SkinLoadedEvent ... ChangeEvent: what the control does once the message is done) and last
// LastWord. A named handler doing what follows the standard window with a skin asks
// PassedSkinnedStandard.
//
// The paint, key and mouse messages also come decoded to the typed handlers (PaintFaceEvent ...
// MouseMoveEvent). The base decides when a handler is asked: at the steps the control registered
// it for (AskAt), with a skin after SkinnedMessage unless it says otherwise; the other steps are
// after OpeningMessage, after StandardInputSwallowed without a skin, and after AfterStandard. Each
// time the step's filter has left the message first. A handler registered for more than one step
// reads the step it is asked at (TkStep); one answering true ends the message there, as the step's
// filter would have.
//
// A control that owns no skin data of its own (it paints after the default manager's skin, or its
// parent's) runs the same order: it says itself which path a message takes (SkinnedPath) and
// whether it can paint, it has no shared handler, and its own manager is the default one.
#include <array>
#include <cstdint>
#include <initializer_list>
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

// The step of the message order at which a typed handler is asked.
enum class TkStep {
  Opening,  // after OpeningMessage, skin or not
  Skinned,  // with a skin, after SkinnedMessage
  Plain,    // without a skin, after StandardInputSwallowed
  After,    // with a skin, after the standard window and AfterStandard: the answer no longer counts
};

// The typed handlers, as a control registers the steps it wants each asked at.
enum class TkHandler : uint8_t {
  PaintFace,
  EraseBackground,
  PaintFrame,
  Print,
  KeyDown,
  KeyUp,
  MouseDown,
  MouseUp,
  MouseMove,
};

// WM_PAINT (the face), WM_ERASEBKGND (the background under it), WM_NCPAINT (the frame outside the
// client area) and WM_PRINT (the whole control into a device context).
struct TkPaintInfo {
  TMessage& Message;
  TkStep Step;
  // The device context the message brings: WM_PAINT's (0 to paint the window on screen),
  // WM_ERASEBKGND's and WM_PRINT's; 0 for WM_NCPAINT, whose word parameter is a region.
  HDC DC;
};

// WM_KEYDOWN and WM_KEYUP: the virtual key and the shift state when the key changed.
struct TkKeyInfo {
  TMessage& Message;
  TkStep Step;
  WORD Key;
  TShiftState Shift;
};

// A mouse button pressed, double-clicked or let go, or the mouse moved (Button is then mbLeft and
// means nothing): where in the client area, and the keys and buttons held.
struct TkMouseInfo {
  TMessage& Message;
  TkStep Step;
  TMouseButton Button;
  TPoint Pos;
  TShiftState Shift;
  bool DoubleClick;
};

// TBase is the class-library control the skinned one derives from; TData its skin data.
template <class TBase, class TData = TkCommonData>
class TkSkinned : public TBase {
public:
  TData* SkinData() const { return FSkinData.get(); }
  void Loaded() override {
    TBase::Loaded();
    if (FSkinData) FSkinData->SetupSkinState();
  }

protected:
  // Cached: the skin data keeps a cache bitmap for the control's face. The derived constructor
  // ends with FSkinData->SetupSkinState() once its own properties are set.
  TkSkinned(TComponent* AOwner, TkControlKind Kind, bool Cached) : TBase(AOwner) {
    FSkinData = std::make_unique<TData>(this, nullptr, Cached);
    FSkinData->ControlKind = int32_t(Kind);
    FOrdered = true;
  }
  // A control without skin data of its own.
  explicit TkSkinned(TComponent* AOwner) : TBase(AOwner) { FOrdered = true; }
  ~TkSkinned() override {
    FOrdered = false;
    FSkinData.reset();
  }

  void WndProc(TMessage& M) final {
    // Until the control is made (its skin data with it, when it owns some) and once it is taken
    // apart, the messages go straight to the class library.
    if (!FOrdered) {
      TBase::WndProc(M);
      return;
    }
    // A message sent while this one passes has a flag of its own.
    struct Restore {
      bool& Flag;
      bool Outer;
      ~Restore() { Flag = Outer; }
    } restore{FSkinnedStandard, FSkinnedStandard};
    FSkinnedStandard = false;
    if (!OpeningMessage(M) && !TypedHandlers(M, TkStep::Opening)) OrderedMessage(M);
    NamedHandlers(M);
    LastWord(M);
  }

  // The filters, in the order above; a filter answering true ends the message there.
  virtual bool OpeningMessage(TMessage&) { return false; }
  // Whether the message takes the skinned path (an active skin, as the control asks for it).
  virtual bool SkinnedPath() const { return FSkinData && FSkinData->HasActiveSkin(false); }
  virtual bool HoverFocusMessage(TMessage&) { return false; }
  virtual bool PaintReady() { return CanPaintControl(this); }
  // Whether a control without a skin still passes the input, shared and standard steps (else the
  // message goes to UnskinnedMessage).
  virtual bool PlainTakesSharedPath() const { return false; }
  virtual void UnskinnedMessage(TMessage& M) { StandardMessage(M); }
  virtual bool StandardInputSwallowed(TMessage&) { return false; }
  virtual bool SkinnedMessage(TMessage&) { return false; }
  virtual bool SharedMessage(TMessage& M) { return FSkinData && CommonControlMessage(M, FSkinData.get()); }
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
  // For a named handler: the message took the skinned path through the standard window (where
  // AfterStandard hears it).
  bool PassedSkinnedStandard() const { return FSkinnedStandard; }
  // For an opening filter: the message is skin news from the control's own manager, which the
  // filter ends so that the named handlers alone take it.
  bool OwnSkinNotice(const TMessage& M) const {
    if (M.Msg != SuiteMessage) return false;
    const uint16_t sub = SuiteSubCommand(uint32_t(M.WParam));
    return (sub == scSkinLoaded || sub == scSkinUnloaded || sub == scRepaintSkin) && FollowedManager(M.LParam);
  }
  // Whether a manager's message comes from the manager the control follows.
  bool FollowedManager(LPARAM LParam) const {
    if (FSkinData) return skin::FromOwnManager(*FSkinData, LParam);
    TkSkinManager* m = TkSkinManager::DefaultManager();
    return m && reinterpret_cast<TkSkinManager*>(LParam) == m;
  }
  // The typed handlers, each asked at the steps registered for it (see above); true ends the
  // message there.
  virtual bool PaintFaceEvent(TkPaintInfo&) { return false; }
  virtual bool EraseBackgroundEvent(TkPaintInfo&) { return false; }
  virtual bool PaintFrameEvent(TkPaintInfo&) { return false; }
  virtual bool PrintEvent(TkPaintInfo&) { return false; }
  virtual bool KeyDownEvent(TkKeyInfo&) { return false; }
  virtual bool KeyUpEvent(TkKeyInfo&) { return false; }
  // A press, or a second press in the double-click time (DoubleClick).
  virtual bool MouseDownEvent(TkMouseInfo&) { return false; }
  virtual bool MouseUpEvent(TkMouseInfo&) { return false; }
  virtual bool MouseMoveEvent(TkMouseInfo&) { return false; }
  // Registers the steps at which handler H is asked, in place of the skinned step alone; a
  // constructor calls it before the control has a window.
  void AskAt(TkHandler H, std::initializer_list<TkStep> Steps) {
    uint8_t bits = 0;
    for (TkStep s : Steps) bits |= StepBit(s);
    FAskedAt[size_t(H)] = bits;
  }
  // After the named handlers: an answer the control gives over the one the order gave, or a flag
  // it held while the message passed, let go.
  virtual void LastWord(TMessage&) {}

  std::unique_ptr<TData> FSkinData;

private:
  static constexpr uint8_t StepBit(TkStep S) { return uint8_t(1u << unsigned(S)); }
  bool FOrdered = false;
  bool FSkinnedStandard = false;
  static constexpr size_t HandlerCount = size_t(TkHandler::MouseMove) + 1;
  static constexpr std::array<uint8_t, HandlerCount> SkinnedStepOnly() {
    std::array<uint8_t, HandlerCount> a{};
    for (size_t i = 0; i < HandlerCount; ++i) a[i] = StepBit(TkStep::Skinned);
    return a;
  }
  // The steps each typed handler is asked at, by TkHandler.
  std::array<uint8_t, HandlerCount> FAskedAt = SkinnedStepOnly();
  bool Asked(TkHandler H, TkStep Step) const { return (FAskedAt[size_t(H)] & StepBit(Step)) != 0; }
  // Steps 2 to 6 and FollowUp.
  void OrderedMessage(TMessage& M) {
    const bool skinned = SkinnedPath();
    if (skinned && HoverFocusMessage(M)) return;
    if (!PaintReady() || (!skinned && !PlainTakesSharedPath())) {
      UnskinnedMessage(M);
    } else if (!(skinned ? SkinnedMessage(M) || TypedHandlers(M, TkStep::Skinned)
                         : StandardInputSwallowed(M) || TypedHandlers(M, TkStep::Plain)) &&
               !SharedMessage(M)) {
      StandardMessage(M);
      if (skinned) {
        FSkinnedStandard = true;
        AfterStandard(M);
        TypedHandlers(M, TkStep::After);
      }
    }
    FollowUp(M);
  }
  // Decodes a paint, key or mouse message for its typed handler when the handler is asked at this
  // step; false for any other message or step.
  bool TypedHandlers(TMessage& M, TkStep Step) {
    switch (M.Msg) {
      case WM_PAINT:
      case WM_ERASEBKGND:
      case WM_NCPAINT:
      case WM_PRINT: {
        const TkHandler h = M.Msg == WM_PAINT        ? TkHandler::PaintFace
                            : M.Msg == WM_ERASEBKGND ? TkHandler::EraseBackground
                            : M.Msg == WM_NCPAINT    ? TkHandler::PaintFrame
                                                     : TkHandler::Print;
        if (!Asked(h, Step)) return false;
        TkPaintInfo e{M, Step, M.Msg == WM_NCPAINT ? HDC(nullptr) : reinterpret_cast<HDC>(M.WParam)};
        if (h == TkHandler::PaintFace) return PaintFaceEvent(e);
        if (h == TkHandler::EraseBackground) return EraseBackgroundEvent(e);
        return h == TkHandler::PaintFrame ? PaintFrameEvent(e) : PrintEvent(e);
      }
      case WM_KEYDOWN:
      case WM_KEYUP: {
        const bool down = M.Msg == WM_KEYDOWN;
        if (!Asked(down ? TkHandler::KeyDown : TkHandler::KeyUp, Step)) return false;
        TkKeyInfo e{M, Step, WORD(M.WParam), KeyDataToShiftState(M.LParam)};
        return down ? KeyDownEvent(e) : KeyUpEvent(e);
      }
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
      case WM_RBUTTONDOWN:
      case WM_RBUTTONDBLCLK:
      case WM_MBUTTONDOWN:
      case WM_MBUTTONDBLCLK: {
        if (!Asked(TkHandler::MouseDown, Step)) return false;
        TkMouseInfo e = MouseInfo(M, Step);
        return MouseDownEvent(e);
      }
      case WM_LBUTTONUP:
      case WM_RBUTTONUP:
      case WM_MBUTTONUP: {
        if (!Asked(TkHandler::MouseUp, Step)) return false;
        TkMouseInfo e = MouseInfo(M, Step);
        return MouseUpEvent(e);
      }
      case WM_MOUSEMOVE: {
        if (!Asked(TkHandler::MouseMove, Step)) return false;
        TkMouseInfo e = MouseInfo(M, Step);
        return MouseMoveEvent(e);
      }
      default:
        return false;
    }
  }
  static TkMouseInfo MouseInfo(TMessage& M, TkStep Step) {
    TMouseButton button = TMouseButton::mbLeft;
    if (M.Msg == WM_RBUTTONDOWN || M.Msg == WM_RBUTTONDBLCLK || M.Msg == WM_RBUTTONUP) button = TMouseButton::mbRight;
    if (M.Msg == WM_MBUTTONDOWN || M.Msg == WM_MBUTTONDBLCLK || M.Msg == WM_MBUTTONUP) button = TMouseButton::mbMiddle;
    const bool dbl = M.Msg == WM_LBUTTONDBLCLK || M.Msg == WM_RBUTTONDBLCLK || M.Msg == WM_MBUTTONDBLCLK;
    const TPoint pos(int(short(LOWORD(M.LParam))), int(short(HIWORD(M.LParam))));
    return TkMouseInfo{M, Step, button, pos, KeysToShiftState(WORD(M.WParam)), dbl};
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
        const TkSkinNotice n{M, FollowedManager(M.LParam)};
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
