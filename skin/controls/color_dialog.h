#pragma once
// The suite's colour picker: a main palette and custom colours, a hue/saturation field with a
// brightness bar beside it, editors for the colour as hex, decimal, hue/saturation/brightness and
// red/green/blue, and a screen colour picker. Compact (palettes only, 235 pixels wide) or full.
// TkColorDialog (dialogs_suite.h) creates, fills and shows it.
#include <memory>
#include <string>
#include <vector>

#include "classlib/buttons.h"
#include "classlib/extctrls.h"
#include "classlib/forms.h"
#include "skin/core/colors.h"

namespace skin {

class TkColorDialog;
class TkColorsPanel;
class TkPanel;
class TkLabel;
class TkBitBtn;
class TkSpeedButton;
class TkMaskEdit;
class TkEdit;

// The brightness bar of Height rows for a fully bright colour: white at the top, the colour at
// the last row of the upper half, black at the bottom. Near-white channels of the upper half
// become 255 and channels below 3 become 0, so the ends and the middle are exact.
std::vector<TColor> BrightnessBarRows(TColor BaseColor, int Height);
// The colour of one bar row; white for a row outside the bar.
TColor GradientColorAt(TColor BaseColor, int Height, int Y);
// The first row whose colour is within 1 of Color in every channel; when none is, the nearest row
// (the least of the largest channel differences); 0 for an empty bar.
int GradientRowOfColor(TColor BaseColor, int Height, TColor Color);
// The hex editor's text: six digits RRGGBB (red first) and back. Reading takes the first
// blank-separated word; anything that is not hex gives black.
std::string ColorToHexText(TColor Color);
TColor ColorFromHexText(const std::string& Text);
// The decimal editor's text (the colour value) and back; anything that is not a whole number in
// 0..FFFFFF gives black.
std::string ColorToDecimalText(TColor Color);
TColor ColorFromDecimalText(const std::string& Text);

class TkColorDialogForm : public TForm {
public:
  explicit TkColorDialogForm(TComponent* AOwner);
  ~TkColorDialogForm() override;

  // The owning dialog (its Color is shown when the form shows; its help context for Help).
  TkColorDialog* Dialog = nullptr;
  // The suite's captions of the form, its buttons, labels and bound labels.
  void ApplyCaptions();
  // Shows a colour everywhere: the selected panel, the editors (except the one the change came
  // from), the field marker and the bar marker, and the palettes' selection.
  void ShowColor(TColor Color);
  // The colour the form has chosen.
  TColor SelectedColor() const;
  // The rendered hue/saturation field (for painting and tests).
  TBitmap* HueSatImage() const { return FHueSatImage.get(); }
  int GradPos() const { return FGradPos; }
  TPoint MarkerPos() const { return FMarkerPos; }
  TColor BaseColor() const { return FBaseColor; }
  int NextCustomIndex() const { return FNextCustomIndex; }

  // Field and bar input as the mouse gives it (coordinates relative to the field or the bar).
  void FieldPick(int X, int Y, bool Down);
  void BarPick(int Y, bool Down);
  void BarRelease();

  // The form's components, named as in its layout.
  TkLabel *kLabel1 = nullptr, *kLabel2 = nullptr, *kLabel4 = nullptr, *kLabel5 = nullptr, *kLabel6 = nullptr;
  TkColorsPanel *MainPal = nullptr, *AddPal = nullptr;
  TkBitBtn *kBitBtn1 = nullptr, *kBitBtn2 = nullptr, *kBitBtn3 = nullptr, *kBitBtn4 = nullptr, *kBitBtn5 = nullptr;
  TkSpeedButton* kSpeedButton1 = nullptr;
  TkMaskEdit* kEditHex = nullptr;
  TkEdit *kEditDecimal = nullptr, *kHEdit = nullptr, *kSEdit = nullptr, *kVEdit = nullptr, *kREdit = nullptr,
         *kGEdit = nullptr, *kBEdit = nullptr;
  TkPanel *ColorPanel = nullptr, *GradPanel = nullptr;
  TShape* SelectedPanel = nullptr;

  // Screen picking: the snapshot form while it is open (nil otherwise), so a test can answer it.
  TForm* PickerForm() const { return FPickerForm; }
  TPanel* PreviewSwatch() const { return FPreviewSwatch; }

private:
  enum class TkColorSource { None, Hex, Decimal, Hsb, Rgb };

  void CreateExtBmp();
  void FormShow(TObject* Sender);
  void FormPaint(TObject* Sender);
  void FormMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void FormMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void FormMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void ColorPanelPaint(TObject* Sender, TCanvas* Canvas);
  void ColorPanelMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void ColorPanelMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void ColorPanelMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void GradPanelPaint(TObject* Sender, TCanvas* Canvas);
  void GradPanelMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void GradPanelMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void GradPanelMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void MainPalChange(TObject* Sender);
  void MainPalDblClick(TObject* Sender);
  void AddPalDblClick(TObject* Sender);
  void kEditHexChange(TObject* Sender);
  void kEditHexKeyPress(TObject* Sender, char32_t& Key);
  void kEditDecimalChange(TObject* Sender);
  void kHEditChange(TObject* Sender);
  void kREditChange(TObject* Sender);
  void kBitBtn1Click(TObject* Sender);
  void kBitBtn2Click(TObject* Sender);
  void kBitBtn3Click(TObject* Sender);
  void kBitBtn4Click(TObject* Sender);
  void kBitBtn5Click(TObject* Sender);
  void kSpeedButton1Click(TObject* Sender);

  void SetHueSat(int Hue, double Saturation);
  void EditorChanged(TkColorSource Source, TColor Color);
  void FollowPaletteSelection(TColor Shown);
  void SetEditorText(TkEdit* Edit, int Value);
  TRect BarStripRect() const;
  void RedrawBarStrip();
  void PaintBarMarker(TCanvas* Canvas);
  TPoint FieldPointOf(int Hue, double Saturation) const;

  std::unique_ptr<TBitmap> FHueSatImage;
  TForm* FPickerForm = nullptr;
  TPanel* FPreviewSwatch = nullptr;
  TColor FBaseColor = 0xFFFFFF;
  THsvColor FHsv;
  TPoint FMarkerPos;
  int FGradPos = 0;
  int FNextCustomIndex = 0;
  TkColorSource FSource = TkColorSource::None;
  bool FBusy = false, FFieldDragging = false, FBarDragging = false, FBarDriven = false;
};

// Makes the form's class known to layouts.
void RegisterColorDialogForm();

}  // namespace skin
