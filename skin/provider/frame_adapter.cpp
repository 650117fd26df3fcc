#include "skin/provider/frame_adapter.h"

#include "skin/core/animations.h"
#include "skin/core/control_paint.h"
#include "skin/core/dc_helpers.h"
#include "skin/core/skin_effects.h"
#include "skin/core/suite_helpers.h"
#include "skin/core/suite_message.h"

namespace skin {

namespace {
constexpr int FrameAdapterKindCode = 226;
}

TkFrameAdapter::TkFrameAdapter(TComponent* AOwner) : TComponent(AOwner) {
  auto* frame = dynamic_cast<TCustomFrame*>(AOwner);
  if (!frame) throw Exception(SuiteCaption(58950));
  SkinData = std::make_unique<TkCommonData>(frame, nullptr, true);
  if (SkinData->SkinSection().empty() || SkinData->SkinSection() == "UNKNOWN" ||
      SkinData->SkinSection() == UpperCase(ClassName()))
    SkinData->SetSkinSection("GROUPBOX");
  SkinData->ControlKind = FrameAdapterKindCode;
  AdaptedFrame = frame;
  SavedWndProc = frame->WindowProc;
  frame->WindowProc = [this](TMessage& M) { FrameWndProc(M); };
  if (!frame->HandleAllocated() || QueryWindowFlag(frame->Handle(), scIsSkinned)) SkinData->RefreshSkinIndexes();
}

TkFrameAdapter::~TkFrameAdapter() {
  if (AdaptedFrame && SavedWndProc) AdaptedFrame->WindowProc = SavedWndProc;
  AdaptedFrame = nullptr;
}

void TkFrameAdapter::Loaded() {
  TComponent::Loaded();
  if (SkinData->SkinManager()) SkinData->RefreshSkinIndexes();
}

void TkFrameAdapter::PaintToDC(HDC Dc) {
  if (!Dc || !AdaptedFrame) return;
  const TRect r(0, 0, AdaptedFrame->Width(), AdaptedFrame->Height());
  if (!SkinData->NeedsCachedPaint()) {
    FillDcRect(Dc, r, SkinData->EffectiveBackColor(0));
    return;
  }
  SkinData->PrepareCacheBitmap();
  if (!SkinData->CacheBitmap) return;
  if (!PaintSkinDataOverParent(*SkinData, 0, r, TPoint(AdaptedFrame->Left(), AdaptedFrame->Top()), *SkinData->CacheBitmap,
                               true))
    return;
  SkinData->BackgroundDirty = false;
  CopyCacheExceptChildren(AdaptedFrame, SkinData.get(), r, r, Dc, false, 0, 0);
}

void TkFrameAdapter::FrameWndProc(TMessage& Message) {
  auto pass = [&] {
    if (SavedWndProc) SavedWndProc(Message);
  };
  TkSkinManager* M = SkinData->SkinManager();
  if (Message.Msg == SuiteMessage) {
    const uint16_t sub = SuiteSubCommand(uint32_t(Message.WParam));
    const bool ours = reinterpret_cast<TkSkinManager*>(Message.LParam) == M;
    switch (sub) {
      case scSkinLoaded:
      case scSkinUnloaded:
      case scRepaintSkin:
        if (!ours) break;
        BroadcastToChildControls(AdaptedFrame, Message.Msg, Message.WParam, Message.LParam);
        HandleControlSuiteCommand(Message, SkinData.get());
        SkinData->RefreshSkinIndexes();
        if (AdaptedFrame->HandleAllocated())
          RedrawWindow(AdaptedFrame->Handle(), nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        return;
      case scIsSkinned: Message.Result = 1; return;
      case scAskApplication: Message.Result = reinterpret_cast<LRESULT>(Application); return;
      default: break;
    }
    if (SkinData->HasActiveSkin(true) && HandleControlSuiteCommand(Message, SkinData.get())) return;
    pass();
    return;
  }
  if (!SkinData->HasActiveSkin(true) || skin::Destroying(this) || skin::Destroying(AdaptedFrame)) {
    pass();
    return;
  }
  switch (Message.Msg) {
    case WM_ERASEBKGND:
      if (!AnimationRunning) PaintToDC(reinterpret_cast<HDC>(Message.WParam));
      Message.Result = 1;
      return;
    case WM_NCPAINT:
      Message.Result = 0;
      return;
    default:
      if (CommonControlMessage(Message, SkinData.get())) return;
      pass();
      return;
  }
}

}  // namespace skin
