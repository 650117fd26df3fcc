#pragma once
// TkGroupBox: the skinned group box. Its frame is the control's section ("GROUPBOX") and its
// caption sits in a band of its own above the frame, the frame's top edge running through the
// band's middle; the band's alignment, width, vertical offset, margins and section are
// properties. Without an active skin it is the class library's group box, except that the client
// area still moves down by CaptionYOffset.
#include <cstdint>
#include <memory>
#include <string>

#include "classlib/stdctrls.h"
#include "skin/controls/skinned.h"

namespace skin {

namespace kgroupbox {
// Where the caption band sits (a type of its own, not the bound label's layout).
enum class TkCaptionLayout : uint8_t { clTopLeft, clTopCenter, clTopRight };
}  // namespace kgroupbox
using TkGroupCaptionLayout = kgroupbox::TkCaptionLayout;

// The four inner margins of a caption band; any write redraws the owning group box.
class TkMargin : public TPersistent {
public:
  explicit TkMargin(TControl* Owner) : FControl(Owner) {}
  int Value(int Index) const { return FValues[Index & 3]; }
  void SetValue(int Index, int V);
  int Left() const { return FValues[0]; }
  int Top() const { return FValues[1]; }
  int Right() const { return FValues[2]; }
  int Bottom() const { return FValues[3]; }
  void SetLeft(int V) { SetValue(0, V); }
  void SetTop(int V) { SetValue(1, V); }
  void SetRight(int V) { SetValue(2, V); }
  void SetBottom(int V) { SetValue(3, V); }
  void Changed();
  void Assign(TPersistent* Source) override;

private:
  TControl* FControl;
  int FValues[4] = {2, 0, 2, 0};
};

class TkGroupBox : public TkSkinned<TGroupBox> {
public:
  explicit TkGroupBox(TComponent* AOwner);
  ~TkGroupBox() override;

  TkGroupCaptionLayout CaptionLayout() const { return FCaptionLayout; }
  void SetCaptionLayout(TkGroupCaptionLayout V);
  int CaptionYOffset() const { return FCaptionYOffset; }
  void SetCaptionYOffset(int V);
  const std::string& CaptionSkin() const { return FCaptionSkin; }
  void SetCaptionSkin(const std::string& V);
  TkMargin* CaptionMargin() const { return FCaptionMargin.get(); }
  void SetCaptionMargin(TkMargin* V) { FCaptionMargin->Assign(V); }
  int CaptionWidth() const { return FCaptionWidth; }
  void SetCaptionWidth(int V);

  // The caption band in control coordinates, and the height of its text.
  TRect CaptionBox();
  int CaptionBandHeight();
  // Paints the cache bitmap; false when the parent's background is not ready.
  bool PrepareCache();
  // Copies the cache (painted first) to a device context, print contexts included.
  void PaintToDC(HDC DC);

protected:
  void AdjustClientRect(TRect& Rect) override;
  void Paint() override;
  // The suite's answers that hold with or without a skin come first; with a skin the suite's
  // remaining commands and the painting and caption messages, then the shared and standard path.
  bool OpeningMessage(TMessage& Message) override;
  bool SkinnedPath() const override { return FSkinData->HasActiveSkin(true); }
  bool SkinnedMessage(TMessage& M) override;
  void AfterStandard(TMessage& Message) override;
  void SkinLoadedEvent(const TkSkinNotice& N) override;
  void SkinUnloadedEvent(const TkSkinNotice& N) override;
  void SkinRefreshedEvent(const TkSkinNotice& N) override;

private:
  void PaintCaption(TRect C);
  void Redraw();
  bool SuiteCommand(TMessage& M);
  void SkinnedSuiteCommand(TMessage& M);
  bool WindowMessage(TMessage& M);
  void SkinChanged(const TkSkinNotice& N);
  bool AskBgInfo(TMessage& M);
  void ParentUpdateDone(TMessage& M);
  void SetUrgent(TMessage& M);
  bool PaintFaceEvent(TkPaintInfo& E) override;
  bool PrintEvent(TkPaintInfo& E) override;
  bool EraseBackgroundEvent(TkPaintInfo& E) override;
  void CMFontChanged(TMessage& M);
  void WMMove();
  std::unique_ptr<TkMargin> FCaptionMargin;
  TkGroupCaptionLayout FCaptionLayout = TkGroupCaptionLayout::clTopLeft;
  int FCaptionYOffset = 0;
  std::string FCaptionSkin;
  int FCaptionWidth = 0;
  bool FPaintDeferred = false;  // the last paint waited for the parent's background
};

// Makes TkGroupBox, TkMargin and their published properties known to layouts.
void RegisterGroupBoxControls();

}  // namespace skin
