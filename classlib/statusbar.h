/*
 * Shows a row of text or owner-drawn panels, or one simple text, through the native status bar.
 * TStatusBar owns its panels, and each panel keeps a plain pointer back to it. A panel's setter
 * stores the value and calls UpdatePanels, which sends the complete state to the window; CreateWnd
 * calls it too, so panels may be set up before a window exists. Owner-drawn panels come back
 * through WndProc, which lends Canvas the DC for the time of OnDrawPanel.
 */
#pragma once
// TStatusBar with its TStatusPanel panels.
#include <functional>
#include <memory>
#include <vector>

#include "classlib/controls.h"
#include "classlib/stdctrls.h"
#include "platform/controls/controls.h"

class TStatusBar;
enum class TStatusPanelStyle { psText, psOwnerDraw };
enum class TStatusPanelBevel { pbNone, pbLowered, pbRaised };

class TStatusPanel {
 public:
  explicit TStatusPanel(TStatusBar* Owner) : FOwner(Owner) {}
  const std::string& Text() const { return FText; }
  void SetText(const std::string& V);
  int Width() const { return FWidth; }
  void SetWidth(int V);
  TStatusPanelStyle Style() const { return FStyle; }
  void SetStyle(TStatusPanelStyle V);
  TStatusPanelBevel Bevel() const { return FBevel; }
  void SetBevel(TStatusPanelBevel V);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment V);
  int Index() const;

 private:
  // Not owned; the bar holds the panel and so outlives it. The setters use it unchecked, so it
  // must not be null.
  TStatusBar* FOwner;
  std::string FText;
  int FWidth = 50;
  TStatusPanelStyle FStyle = TStatusPanelStyle::psText;
  TStatusPanelBevel FBevel = TStatusPanelBevel::pbLowered;
  TAlignment FAlignment = TAlignment::taLeftJustify;
};

using TDrawPanelEvent = std::function<void(TStatusBar* StatusBar, TStatusPanel* Panel, const TRect& Rect)>;

class TStatusBar : public TWinControl {
 public:
  explicit TStatusBar(TComponent* AOwner);
  ~TStatusBar() override;
  int PanelCount() const { return int(FPanels.size()); }
  // at() throws std::out_of_range for a bad index, negative ones included, since the cast makes
  // them huge.
  TStatusPanel* Panels(int I) const { return FPanels.at(size_t(I)).get(); }
  TStatusPanel* AddPanel();
  // Destroys the panels, so pointers obtained from AddPanel or Panels dangle afterwards.
  void ClearPanels();
  bool SimplePanel() const { return FSimplePanel; }
  void SetSimplePanel(bool V);
  const std::string& SimpleText() const { return FSimpleText; }
  void SetSimpleText(const std::string& V);
  bool SizeGrip() const { return FSizeGrip; }
  void SetSizeGrip(bool V);
  TCanvas* Canvas() const { return FCanvas.get(); }
  TDrawPanelEvent OnDrawPanel;
  void UpdatePanels();

 protected:
  friend class TStatusPanel;
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void WndProc(TMessage& Message) override;
  std::vector<std::unique_ptr<TStatusPanel>> FPanels;
  bool FSimplePanel = false, FSizeGrip = true;
  std::string FSimpleText;
  // Has a DC only while OnDrawPanel runs; WndProc takes it away again afterwards.
  std::unique_ptr<TCanvas> FCanvas;
};
