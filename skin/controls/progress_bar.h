#pragma once
// TkProgressBar: the skinned progress bar. Its frame is its own section ("GAUGE" by default),
// the filled part the section "PROGRESSH" or "PROGRESSV" (or one the application names), drawn
// as one smooth block or a row of blocks; the marquee style runs five small blocks along the bar
// on a timer of its own. Without an active skin it is the class library's progress bar.
#include <memory>
#include <string>
#include <vector>

#include "classlib/comctrls.h"
#include "classlib/timers.h"
#include "skin/controls/skinned.h"

namespace skin {

class TkProgressBar : public TkSkinned<TProgressBar> {
public:
  explicit TkProgressBar(TComponent* AOwner);
  ~TkProgressBar() override;
  void Loaded() override;

  const std::string& ProgressSkin() const { return FProgressSkin; }
  void SetProgressSkin(const std::string& V);
  TProgressBarStyle Style() const { return FStyle; }
  void SetStyle(TProgressBarStyle V);
  TTimer* MarqueeTimer() const { return FMarqueeTimer; }

  // Blocks drawn at the last composition (-1: compose anew).
  int LastBlocks = -1;
  double MarqueePos = 0;
  int MarqueeLength = 40, MarqueeStep = 8, MarqueeDir = 1;
  int SavedPosition = 0;

  // The size of one block, and the filled part of the bar.
  TSize BlockSize();
  TRect BarRect();
  // The rectangles of the blocks the bar shows now, in control coordinates.
  std::vector<TRect> BlockRects();
  // Composes face and bar into the cache (skipped when a segmented bar shows as many blocks as
  // before over an unchanged background).
  void ComposeBar();
  void PaintToDC(HDC DC);
  void MarqueeTick();

protected:
  bool OpeningMessage(TMessage& Message) override;
  bool SkinnedPath() const override { return FSkinData->HasActiveSkin(true); }

private:
  bool SuiteCommand(TMessage& Message);
  bool SkinnedMessage(TMessage& Message) override;
  // Skin news from the bar's own manager (the opening filter ends it).
  void SkinLoadedEvent(const TkSkinNotice& N) override;
  void SkinUnloadedEvent(const TkSkinNotice& N) override;
  void SkinRefreshedEvent(const TkSkinNotice& N) override;
  bool ParentUpdateDone();
  void AskBgInfo(TMessage& Message);
  bool PaintFaceEvent(TkPaintInfo& E) override;
  bool EraseBackgroundEvent(TkPaintInfo& E) override;
  bool PaintFrameEvent(TkPaintInfo& E) override;
  bool PrintEvent(TkPaintInfo& E) override;
  void PBMSetPos(TMessage& Message);
  TRect InnerRect() const;
  TRect BarArea() const;
  bool Vertical() const { return Orientation() == TProgressBarOrientation::pbVertical; }
  void UpdateMarqueeTimer();
  std::string FProgressSkin;
  TTimer* FMarqueeTimer = nullptr;
};

// Makes TkProgressBar and its published properties known to layouts.
void RegisterProgressBarControls();

}  // namespace skin
