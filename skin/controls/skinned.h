#pragma once
// The base of every skinned control: it owns the control's skin data and the one order in which
// a message passes the control's filters. A control says only what each filter does for it; the
// order is held here:
//
//   1. OpeningMessage      what the control answers before anything else, skin or not (the suite's
//                          sub-commands of its own manager, a read-only lock ...)
//   2. HoverFocusMessage   with a skin: the mouse entering and leaving, the focus coming and going
//   3. the paint gate      a control that cannot paint yet (PaintReady), or one without a skin that
//                          keeps no skinned path (PlainTakesSharedPath), hands the message to
//                          UnskinnedMessage and is done
//   4. StandardInputSwallowed  without a skin: input the standard window must not see
//      SkinnedMessage          with a skin: painting and the control's own messages
//   5. SharedMessage       the handler all skinned controls share (CommonControlMessage)
//   6. the class library's window procedure, then AfterStandard (with a skin)
//
// Every message that passed the opening and the hover filters ends in FollowUp (a bound label
// following its control).
#include <cstdint>
#include <memory>

#include "classlib/controls.h"
#include "skin/core/common_data.h"
#include "skin/core/suite_helpers.h"

namespace skin {

// The kind the skin data tells the shared handler and the skin (the default section, whether the
// control takes the hot state, a glow, an edit's frame). Some kinds share a number: the skin
// treats them alike.
enum class TkControlKind : int32_t {
  ComboBoxEx = 1,
  Edit = 3,  // also the combo box and the mask edit
  Memo = 7,
  ListView = 10,
  CheckBox = 32,
  RadioButton = 33,
  CurrencyEdit = 41,
  Panel = 51,
  DragBar = 56,
  ScrollBox = 58,
  GroupBox = 74,
  SpeedButton = 92,
  Button = 93,
  BitButton = 94,
  TreeView = 96,
  ComboEdit = 138,
  PageControl = 141,
  StatusBar = 151,
  Gauge = 161,  // also the progress bar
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

  void WndProc(TMessage& M) override {
    if (!FSkinData) {
      TBase::WndProc(M);
      return;
    }
    if (OpeningMessage(M)) return;
    const bool skinned = SkinnedPath();
    if (skinned && HoverFocusMessage(M)) return;
    if (!PaintReady() || (!skinned && !PlainTakesSharedPath())) {
      UnskinnedMessage(M);
    } else if (!(skinned ? SkinnedMessage(M) : StandardInputSwallowed(M)) && !SharedMessage(M)) {
      TBase::WndProc(M);
      if (skinned) AfterStandard(M);
    }
    FollowUp(M);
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
  virtual void UnskinnedMessage(TMessage& M) { TBase::WndProc(M); }
  virtual bool StandardInputSwallowed(TMessage&) { return false; }
  virtual bool SkinnedMessage(TMessage&) { return false; }
  virtual bool SharedMessage(TMessage& M) { return CommonControlMessage(M, FSkinData.get()); }
  virtual void AfterStandard(TMessage&) {}
  virtual void FollowUp(TMessage&) {}

  std::unique_ptr<TData> FSkinData;
};

}  // namespace skin
