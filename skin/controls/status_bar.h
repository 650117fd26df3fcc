#pragma once
// TkStatusBar: the skinned status bar. It composes its whole face (section, panels with the
// section's "STATUSPANELMASK" or, without one, "DIVIDER" strips between them, panel texts, the
// size grip) into its cache bitmap and copies it to the screen. Without an active skin it is the
// class library's status bar.
#include <memory>
#include <string>

#include "classlib/comctrls.h"
#include "skin/controls/skinned.h"

namespace skin {

class TkStatusBar : public TkSkinned<TStatusBar> {
public:
  // Width kept free for the size grip at the right end.
  static constexpr int GripSpace = 18;

  explicit TkStatusBar(TComponent* AOwner);

  // The left edge of panel Index (the widths of the panels before it).
  int PanelOffset(int Index) const;
  // Panel Index's rectangle: the last panel always reaches the grip space.
  TRect PanelRect(int Index) const;
  void PrepareCache();
  void PaintToDC(HDC DC);

protected:
  void PaintWindow(HDC DC) override;
  bool OpeningMessage(TMessage& Message) override;

private:
  int PanelsRight() const { return SizeGrip() ? Width() - GripSpace : Width(); }
  bool ShowsSimpleText() const { return SimplePanel() || PanelCount() == 0; }
  void PaintPanels();
  void PaintPanel(TStatusPanel* Panel, TRect R);
  void PaintPanelContent(TStatusPanel* Panel, const std::string& Text, TRect R);
  void DrawPanelText(const std::string& Text, TRect R, unsigned Flags);
  void PaintGrip();
  void CopyFace(HDC DC);
  void CopyFrame(HDC DC);
  void RepaintWithFrame();
  // The window procedure's steps and handlers; those answering bool end the message with true.
  bool SuiteCommand(TMessage& M);
  bool SkinnedMessage(TMessage& M) override;
  void AfterStandard(TMessage& M) override;
  // With a skin, after the standard window: the frame follows a new size.
  void ResizeEvent() override;
  // Skin news from the bar's own manager (the opening filter ends it).
  void SkinLoadedEvent(const TkSkinNotice& N) override;
  void SkinRefreshedEvent(const TkSkinNotice& N) override;
  void SkinUnloadedEvent(const TkSkinNotice& N) override;
  bool ParentUpdateDone();
  bool PaintFaceEvent(TkPaintInfo& E) override;
  bool EraseBackgroundEvent(TkPaintInfo& E) override;
  void Moved();
  bool PaintFrameEvent(TkPaintInfo& E) override;
  bool PrintEvent(TkPaintInfo& E) override;
};

// Makes TkStatusBar and its published properties known to layouts.
void RegisterStatusBarControls();

}  // namespace skin
