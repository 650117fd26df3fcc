#pragma once
// TkGauge: a window-less progress gauge in five kinds (text, horizontal bar, vertical bar, pie,
// needle). Without a skin it paints like the classic gauge: its own colours, a one-pixel frame,
// the percentage drawn inverted over the bar. With a skin its face is its section ("GAUGE"), the
// bar a second section ("PROGRESSH"/"PROGRESSV"), and a light glint (the "KCGL" picture) sweeps
// along the bar every 2.2 seconds on a 22 ms timer.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "classlib/controls.h"
#include "classlib/timers.h"
#include "skin/controls/skinned.h"

namespace skin {

enum class TkGaugeKind { gkText, gkHorizontalBar, gkVerticalBar, gkPie, gkNeedle };
using TPrintTextEvent = std::function<void(TObject* Sender, std::string& TextToPrint)>;

class TkGauge : public TkSkinned<TGraphicControl> {
public:
  static constexpr int GlintWidth = 300, GlintPeriod = 2222, GlintStep = 22;

  explicit TkGauge(TComponent* AOwner);
  ~TkGauge() override;
  void Loaded() override;

  TkGaugeKind Kind() const { return FKind; }
  void SetKind(TkGaugeKind V);
  TNotifyEvent OnChange;
  bool CalcPercents() const { return FCalcPercents; }
  void SetCalcPercents(bool V);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle V);
  bool Animated() const { return FAnimated; }
  void SetAnimated(bool V);
  TColor BackColor() const { return FBackColor; }
  void SetBackColor(TColor V);
  TColor ForeColor() const { return FForeColor; }
  void SetForeColor(TColor V);
  int MinValue() const { return FMinValue; }
  void SetMinValue(int V);
  int MaxValue() const { return FMaxValue; }
  void SetMaxValue(int V);
  int Progress() const { return FProgress; }
  void SetProgress(int V);
  const std::string& ProgressSkin() const { return FProgressSkin; }
  void SetProgressSkin(const std::string& V);
  bool ShowText() const { return FShowText; }
  void SetShowText(bool V);
  const std::string& Suffix() const { return FSuffix; }
  void SetSuffix(const std::string& V);
  TPrintTextEvent OnPaintText;

  // Whole percent of the range that Progress has reached (0 for an empty range).
  int PercentDone() const;
  // The text the gauge shows (OnPaintText may change it).
  std::string DisplayText();
  TTimer* AnimationTimer() const { return FTimer; }
  // The last painted bar (kept so that animation frames only blend the glint), and the glint
  // picture scaled to the bar.
  const TkBitmap32* BarCache() const { return FBarCache.get(); }
  const TkBitmap32* GlintBitmap() const { return FGlintBitmap.get(); }
  int AnimTime = GlintPeriod + 1;
  int GlintPos = 9999;
  // One step of the glint sweep.
  void AnimationTick();
  // The skinned face (section, text, bar) into the cache bitmap.
  void PaintSkinnedFace();

protected:
  void Paint() override;
  // The suite's commands, skin or not; with a skin the shared handler, then the class library.
  bool OpeningMessage(TMessage& Message) override;
  bool SkinnedPath() const override { return FSkinData->HasActiveSkin(true); }

private:
  TRect FaceRect() const;
  void PaintUnskinned();
  void PaintSkinnedProgress(TkBitmap32& Cache, const TkcCacheInfo& Bg);
  void PaintSkinnedBar(TkBitmap32& Cache);
  void PaintShapeKind(HDC Dc, TRect R, bool Fill);
  void BuildGlint(int Thickness);
  TTimer* FTimer = nullptr;
  std::unique_ptr<TkBitmap32> FGlintBitmap, FBarCache;
  TkGaugeKind FKind = TkGaugeKind::gkHorizontalBar;
  bool FCalcPercents = true, FAnimated = true, FShowText = true;
  TBorderStyle FBorderStyle = TBorderStyle::bsSingle;
  TColor FBackColor = clWhite, FForeColor = clBlack;
  int FMinValue = 0, FMaxValue = 100, FProgress = 47;
  std::string FProgressSkin, FSuffix = "%";
};

// The "KCGL" picture the glint is made of (60 x 20 RGBA), decoded once.
const TkBitmap32& GaugeGlintPicture();

// Makes TkGauge and its published properties known to layouts.
void RegisterGaugeControls();

}  // namespace skin
