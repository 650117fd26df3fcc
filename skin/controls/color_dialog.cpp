/*
 * Runs a colour-picking form in which a hue and saturation field, a brightness bar, two palettes,
 * number and hex editors and a screen picker all lead to one colour, kept in the brush of
 * SelectedPanel. Palette clicks, typed values, bar drags and the screen picker go through
 * ShowColor, which refills the other views; field drags go through SetHueSat, which keeps the bar
 * row and derives the colour from it. FSource tells ShowColor which editors are being typed in,
 * and FBarDriven that hue and saturation must stand, so both have to be set before the call. FBusy
 * is held while the views are refilled, so that their change events do not start another round.
 */
#include "skin/controls/color_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "classlib/streaming.h"
#include "classlib/sysutils.h"
#include "skin/controls/button.h"
#include "skin/controls/controls_registry.h"
#include "skin/controls/dialogs_suite.h"
#include "skin/controls/edit.h"
#include "skin/controls/label.h"
#include "skin/controls/mask_edit.h"
#include "skin/controls/panel.h"
#include "skin/controls/speed_button.h"
#include "skin/core/bound_label.h"
#include "skin/core/skin_manager.h"

namespace skin {

namespace {

// The form as stored. The number editors are skinned edits holding whole numbers. The form's
// skin provider (section "DIALOG", caption centred, ScreenSnap, no application icon) is attached
// by the provider layer when it creates providers for forms; it is not part of this layout.
const char* const kColorFormLayout = R"(ColorDialogForm : TkColorDialogForm {
  Width = 541
  Height = 416
  AutoScroll = False
  BorderStyle = bsSingle
  BorderIcons = [biSystemMenu, biMinimize]
  Position = poScreenCenter
  Constraints.MinHeight = 416
  Constraints.MaxHeight = 416
  Constraints.MinWidth = 235
  Constraints.MaxWidth = 541
  OnPaint = @FormPaint
  OnShow = @FormShow
  OnMouseDown = @FormMouseDown
  OnMouseMove = @FormMouseMove
  OnMouseUp = @FormMouseUp
  kLabel1 : TkLabel { Left = 8  Top = 8 }
  MainPal : TkColorsPanel {
    Left = 1  Top = 21  Width = 223  Height = 167  ColCount = 8  RowCount = 6  BevelOuter = bvNone
    SkinData.SkinSection = "CHECKBOX"
    Colors.Strings = ( "8080FF" "80FFFF" "80FF80" "80FF00" "FFFF80" "FF8000" "C080FF" "FF80FF"
      "0000FF" "00FFFF" "00FF80" "40FF00" "FFFF00" "C08000" "C08080" "FF00FF"
      "404080" "4080FF" "00FF00" "808000" "804000" "FF8080" "400080" "8000FF"
      "000080" "0080FF" "008000" "408000" "FF0000" "A00000" "800080" "FF0080"
      "000040" "004080" "004000" "004040" "800000" "400000" "400040" "800040"
      "000000" "008080" "408080" "808080" "808040" "C0C0C0" "400040" "FFFFFF" )
    OnChange = @MainPalChange
    OnDblClick = @MainPalDblClick
  }
  kLabel2 : TkLabel { Left = 8  Top = 192 }
  AddPal : TkColorsPanel {
    Left = 1  Top = 205  Width = 223  Height = 59  ColCount = 8  RowCount = 2  BevelOuter = bvNone
    SkinData.SkinSection = "CHECKBOX"
    Colors.Strings = ( "FFFFFF" "FFFFFF" "FFFFFF" "FFFFFF" "FFFFFF" "FFFFFF" "FFFFFF" "FFFFFF"
      "FFFFFF" "FFFFFF" "FFFFFF" "FFFFFF" "FFFFFF" "FFFFFF" "FFFFFF" "FFFFFF" )
    OnChange = @MainPalChange
    OnDblClick = @AddPalDblClick
  }
  kBitBtn4 : TkBitBtn { Left = 8  Top = 268  Width = 209  Height = 25  OnClick = @kBitBtn4Click }
  kSpeedButton1 : TkSpeedButton { Left = 20  Top = 308  Width = 37  Height = 33  Flat = True  OnClick = @kSpeedButton1Click }
  kEditHex : TkMaskEdit {
    Left = 142  Top = 302  Width = 70  Height = 21  BoundLabel.Active = True  BoundLabel.Layout = sclLeft
    OnChange = @kEditHexChange  OnKeyPress = @kEditHexKeyPress
  }
  kEditDecimal : TkEdit {
    Left = 142  Top = 323  Width = 70  Height = 19  BoundLabel.Active = True  BoundLabel.Layout = sclLeft
    OnChange = @kEditDecimalChange
  }
  kBitBtn1 : TkBitBtn { Left = 7  Top = 352  Width = 69  Height = 25  Default = True  OnClick = @kBitBtn1Click }
  kBitBtn2 : TkBitBtn { Left = 77  Top = 352  Width = 69  Height = 25  Cancel = True  ModalResult = 2  OnClick = @kBitBtn2Click }
  kBitBtn5 : TkBitBtn { Left = 147  Top = 352  Width = 69  Height = 25  OnClick = @kBitBtn5Click }
  ColorPanel : TkPanel {
    Left = 234  Top = 8  Width = 260  Height = 260  TabStop = True  BevelOuter = bvNone
    SkinData.SkinSection = "CHECKBOX"
    OnPaint = @ColorPanelPaint
    OnMouseDown = @ColorPanelMouseDown  OnMouseMove = @ColorPanelMouseMove  OnMouseUp = @ColorPanelMouseUp
  }
  GradPanel : TkPanel {
    Left = 502  Top = 8  Width = 20  Height = 260  TabStop = True  BevelOuter = bvNone
    SkinData.SkinSection = "CHECKBOX"
    OnPaint = @GradPanelPaint
    OnMouseDown = @GradPanelMouseDown  OnMouseMove = @GradPanelMouseMove  OnMouseUp = @GradPanelMouseUp
  }
  SelectedPanel : TShape { Left = 234  Top = 276  Width = 131  Height = 69 }
  kHEdit : TkEdit { Left = 394  Top = 276  Width = 33  Height = 19  BoundLabel.Active = True  BoundLabel.Caption = "H :"  OnChange = @kHEditChange }
  kSEdit : TkEdit { Left = 394  Top = 300  Width = 33  Height = 19  BoundLabel.Active = True  BoundLabel.Caption = "S :"  OnChange = @kHEditChange }
  kVEdit : TkEdit { Left = 394  Top = 324  Width = 33  Height = 19  BoundLabel.Active = True  BoundLabel.Caption = "B :"  OnChange = @kHEditChange }
  kLabel4 : TkLabel { Left = 430  Top = 278  Caption = "o" }
  kLabel5 : TkLabel { Left = 430  Top = 302  Caption = "%" }
  kLabel6 : TkLabel { Left = 430  Top = 326  Caption = "%" }
  kREdit : TkEdit { Left = 494  Top = 276  Width = 33  Height = 19  BoundLabel.Active = True  OnChange = @kREditChange }
  kGEdit : TkEdit { Left = 494  Top = 300  Width = 33  Height = 19  BoundLabel.Active = True  OnChange = @kREditChange }
  kBEdit : TkEdit { Left = 494  Top = 324  Width = 33  Height = 19  BoundLabel.Active = True  OnChange = @kREditChange }
  kBitBtn3 : TkBitBtn { Left = 236  Top = 352  Width = 291  Height = 25  OnClick = @kBitBtn3Click }
}
)";

constexpr int kColorFormCompactWidth = 235;

// A TColor holds red in bits 0 to 7, green from bit 8 and blue from bit 16, so Shift is 0, 8 or
// 16. The cast to unsigned keeps the shift well defined for negative colour values.
int ColorChannel(TColor C, int Shift) { return int((uint32_t(C) >> Shift) & 0xFF); }

// The channels are not masked here, so callers pass 0 to 255: 255, 128, 0 gives 0x0080FF.
TColor ColorOfChannels(int R, int G, int B) { return TColor(uint32_t(R) | uint32_t(G) << 8 | uint32_t(B) << 16); }

// The first blank-separated word of an editor's text.
std::string FirstColorWord(const std::string& Text) {
  // Leading blanks are skipped and whatever follows the next blank is dropped: "  FF 80" gives
  // "FF", and a text of blanks alone gives an empty string.
  const size_t b = Text.find_first_not_of(' ');
  if (b == std::string::npos) return std::string();
  const size_t e = Text.find(' ', b);
  return Text.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

// A whole number from an editor, or Default for anything else.
int EditorNumber(TkEdit* Edit, int Default) {
  // Nine characters at most keep the value inside a 32-bit long (999999999), so strtol cannot
  // overflow. The end check rejects trailing characters such as in "12x".
  const std::string t = Trim(Edit->Text());
  if (t.empty() || t.size() > 9) return Default;
  char* end = nullptr;
  const long v = std::strtol(t.c_str(), &end, 10);
  return end && *end == 0 ? int(v) : Default;
}

}  // namespace

// The colours of the brightness bar from top to bottom: white fades to BaseColor over the upper
// half, then BaseColor fades to black. Each row subtracts a fixed step per channel. For pure red
// and Height 260 the step is 255 / 130 = 1.96: green and blue fall from 255 to 0 by row 128, which
// is pure red, and then red falls to 0. A Height of zero or less gives no rows.
std::vector<TColor> BrightnessBarRows(TColor BaseColor, int Height) {
  std::vector<TColor> rows;
  if (Height <= 0) return rows;
  rows.reserve(size_t(Height));
  // At least 1, so that a bar one pixel high does not divide by zero.
  const double half = double(Height / 2 > 0 ? Height / 2 : 1);
  const int upper = (Height - 1) / 2;
  const int c[3] = {ColorChannel(BaseColor, 0), ColorChannel(BaseColor, 8), ColorChannel(BaseColor, 16)};
  double v[3] = {255, 255, 255};
  for (int y = 0; y < Height; ++y) {
    int out[3];
    for (int k = 0; k < 3; ++k) {
      // v keeps the unrounded running value; the snaps and the rounding below work on the copy x,
      // so they do not add up from row to row.
      v[k] -= (y < upper ? 255 - c[k] : c[k]) / half;
      double x = v[k];
      // without the snap a zero channel would stay at 2 below the middle and 253 at the top
      if (x < 3) x = 0;
      // The first row has already lost one step, 255 - 1.96 = 253.04 for a zero channel at Height
      // 260; the snap makes it full white again.
      if (y < upper && x > 253) x = 255;
      out[k] = std::clamp(int(std::nearbyint(x)), 0, 255);
    }
    // The lower half can take a channel slightly below zero, since it has one or two rows more
    // than the upper one; the clamp above absorbs that.
    rows.push_back(ColorOfChannels(out[0], out[1], out[2]));
  }
  return rows;
}

// The colour of row Y, white outside the bar. The whole bar is computed on each call, so a loop
// over rows should use BrightnessBarRows instead.
TColor GradientColorAt(TColor BaseColor, int Height, int Y) {
  if (Y < 0 || Y >= Height) return TColor(0xFFFFFF);
  return BrightnessBarRows(BaseColor, Height)[size_t(Y)];
}

// The reverse of GradientColorAt: the first row whose largest channel difference from Color is
// below 2, else the row with the smallest one. For pure red as base and colour at Height 260 it
// gives row 128, because row 127 still has 4 in green and blue. A negative base counts as black,
// and an empty bar gives row 0.
int GradientRowOfColor(TColor BaseColor, int Height, TColor Color) {
  const std::vector<TColor> rows = BrightnessBarRows(std::max<TColor>(BaseColor, 0), Height);
  // The bar's rounding can miss a colour by more than one in a channel; the marker then goes to
  // the nearest row rather than to the top.
  int best = 0, bestDistance = 256;
  // No channel difference exceeds 255, so the starting distance of 256 makes the first row a
  // candidate at once.
  for (size_t y = 0; y < rows.size(); ++y) {
    int distance = 0;
    for (int s : {0, 8, 16}) distance = std::max(distance, std::abs(ColorChannel(rows[y], s) - ColorChannel(Color, s)));
    if (distance < 2) return int(y);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = int(y);
    }
  }
  return best;
}

// Red comes first in the text although it is the lowest byte of a TColor: 0x0080FF gives "FF8000".
// Six digits and the terminator fit the buffer because each channel is masked to one byte.
std::string ColorToHexText(TColor Color) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X%02X%02X", ColorChannel(Color, 0), ColorChannel(Color, 8), ColorChannel(Color, 16));
  return buf;
}

// Reads the text form of ColorToHexText. Only the first word counts, since the mask editor fills
// unused places with blanks; an empty word, more than six digits or a character that is no hex
// digit gives black.
TColor ColorFromHexText(const std::string& Text) {
  const std::string w = FirstColorWord(Text);
  if (w.empty() || w.size() > 6) return 0;
  for (char ch : w)
    if (!std::isxdigit(static_cast<unsigned char>(ch))) return 0;
  // The digits are read as one number with red on top, so the bytes are turned round to the TColor
  // order, and the mask leaves only the three channels.
  const int32_t v = int32_t(std::strtol(w.c_str(), nullptr, 16));
  return TColor(ReverseRgbBytes(v) & 0xFFFFFF);
}

std::string ColorToDecimalText(TColor Color) { return std::to_string(int32_t(Color)); }

// Accepts 0 to 16777215 (0xFFFFFF); anything else gives black. That limit has eight digits, so
// longer texts are refused before strtol sees them, even when they only carry leading zeros.
TColor ColorFromDecimalText(const std::string& Text) {
  const std::string t = Trim(Text);
  if (t.empty() || t.size() > 8) return 0;
  char* end = nullptr;
  const long v = std::strtol(t.c_str(), &end, 10);
  return end && *end == 0 && v >= 0 && v <= 0xFFFFFF ? TColor(v) : TColor(0);
}

// ---- the form ----

TkColorDialogForm::TkColorDialogForm(TComponent* AOwner) : TForm(AOwner) {
  // The control classes named in the layout must be registered before ReadComponentText creates
  // them.
  RegisterSkinControls();
  // The bindings tie the names in the layout text to this form: Field fills the member with the
  // control of that name, and On supplies the handler behind "@Name". A control or handler renamed
  // in the layout has to be renamed here too.
  TLayoutBindings b;
  b.Field("kLabel1", kLabel1).Field("kLabel2", kLabel2).Field("kLabel4", kLabel4).Field("kLabel5", kLabel5);
  b.Field("kLabel6", kLabel6).Field("MainPal", MainPal).Field("AddPal", AddPal).Field("kBitBtn1", kBitBtn1);
  b.Field("kBitBtn2", kBitBtn2).Field("kBitBtn3", kBitBtn3).Field("kBitBtn4", kBitBtn4).Field("kBitBtn5", kBitBtn5);
  b.Field("kSpeedButton1", kSpeedButton1).Field("kEditHex", kEditHex).Field("kEditDecimal", kEditDecimal);
  b.Field("kHEdit", kHEdit).Field("kSEdit", kSEdit).Field("kVEdit", kVEdit).Field("kREdit", kREdit);
  b.Field("kGEdit", kGEdit).Field("kBEdit", kBEdit).Field("ColorPanel", ColorPanel).Field("GradPanel", GradPanel);
  b.Field("SelectedPanel", SelectedPanel);
  b.On("FormShow", this, &TkColorDialogForm::FormShow).On("FormPaint", this, &TkColorDialogForm::FormPaint);
  b.On("FormMouseDown", this, &TkColorDialogForm::FormMouseDown);
  b.On("FormMouseMove", this, &TkColorDialogForm::FormMouseMove);
  b.On("FormMouseUp", this, &TkColorDialogForm::FormMouseUp);
  b.On("ColorPanelPaint", this, &TkColorDialogForm::ColorPanelPaint);
  b.On("ColorPanelMouseDown", this, &TkColorDialogForm::ColorPanelMouseDown);
  b.On("ColorPanelMouseMove", this, &TkColorDialogForm::ColorPanelMouseMove);
  b.On("ColorPanelMouseUp", this, &TkColorDialogForm::ColorPanelMouseUp);
  b.On("GradPanelPaint", this, &TkColorDialogForm::GradPanelPaint);
  b.On("GradPanelMouseDown", this, &TkColorDialogForm::GradPanelMouseDown);
  b.On("GradPanelMouseMove", this, &TkColorDialogForm::GradPanelMouseMove);
  b.On("GradPanelMouseUp", this, &TkColorDialogForm::GradPanelMouseUp);
  b.On("MainPalChange", this, &TkColorDialogForm::MainPalChange);
  b.On("MainPalDblClick", this, &TkColorDialogForm::MainPalDblClick);
  b.On("AddPalDblClick", this, &TkColorDialogForm::AddPalDblClick);
  b.On("kEditHexChange", this, &TkColorDialogForm::kEditHexChange);
  b.On("kEditHexKeyPress", this, &TkColorDialogForm::kEditHexKeyPress);
  b.On("kEditDecimalChange", this, &TkColorDialogForm::kEditDecimalChange);
  b.On("kHEditChange", this, &TkColorDialogForm::kHEditChange);
  b.On("kREditChange", this, &TkColorDialogForm::kREditChange);
  b.On("kBitBtn1Click", this, &TkColorDialogForm::kBitBtn1Click);
  b.On("kBitBtn2Click", this, &TkColorDialogForm::kBitBtn2Click);
  b.On("kBitBtn3Click", this, &TkColorDialogForm::kBitBtn3Click);
  b.On("kBitBtn4Click", this, &TkColorDialogForm::kBitBtn4Click);
  b.On("kBitBtn5Click", this, &TkColorDialogForm::kBitBtn5Click);
  b.On("kSpeedButton1Click", this, &TkColorDialogForm::kSpeedButton1Click);
  // Set before the layout is read, so that the stored pixel sizes are taken as they stand; the
  // marker strip and the colour field are laid out in pixels.
  Scaled = false;
  ReadComponentText(this, kColorFormLayout, b);
  SetName(std::string());  // several may be open at once (the dialog's and a test's)
  kEditHex->SetCharCase(TEditCharCase::ecUpperCase);
  // The last part of the mask makes a blank stand for an unfilled place, which is why
  // ColorFromHexText takes only the first word.
  kEditHex->SetEditMask("AAAAAA;1; ");
  kEditHex->SetMaxLength(6);
  FNextCustomIndex = 0;
  // Comes after the layout is read, because the picture takes its size from ColorPanel.
  CreateExtBmp();
}

TkColorDialogForm::~TkColorDialogForm() = default;

// Sets the captions that the layout leaves out; "H :", "S :", "B :" and the unit signs are already
// stored there.
void TkColorDialogForm::ApplyCaptions() {
  SetCaption("Цвет");
  kBitBtn1->SetCaption("OK");
  kBitBtn2->SetCaption("Отмена");
  kBitBtn3->SetCaption("Добавить в свой набор");
  kBitBtn4->SetCaption("Определить цвета");
  kBitBtn5->SetCaption("&Помощь");
  kLabel1->SetCaption("Основная палитра :");
  kLabel2->SetCaption("Дополнительный набор цветов :");
  kREdit->BoundLabel()->SetCaption("Красный :");
  kGEdit->BoundLabel()->SetCaption("Зеленый :");
  kBEdit->BoundLabel()->SetCaption("Синий :");
  kEditHex->BoundLabel()->SetCaption("Hex - ");
  kEditDecimal->BoundLabel()->SetCaption("Десятичное - ");
}

// Paints the colour field once, so that a repaint is a plain copy. Hue runs from left to right
// over 360 degrees and saturation from 1 at the top towards 0 at the bottom, while brightness
// drops to about two thirds. In a field of 260 x 260 the pixel (130, 130) has hue 180, saturation
// 0.5 and brightness 0.83. The darkening belongs to the picture alone: SetHueSat takes the base
// colour at full brightness.
void TkColorDialogForm::CreateExtBmp() {
  const int w = ColorPanel->Width(), h = ColorPanel->Height();
  FHueSatImage = std::make_unique<TBitmap>();
  FHueSatImage->SetPixelFormat(pf32bit);
  FHueSatImage->SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      FHueSatImage->Canvas()->SetPixels(
          x, y, ColorFromHsv(double(x) * 360 / w, 1 - double(y) / h, 1 - double(y) / (3.0 * h)));
}

// The reverse of the mapping in FieldPick, used to place the marker. The multiplication comes
// before the integer division, or any hue below 360 would give 0: with a width of 260, hue 180
// gives 260 * 180 / 360 = 130. Hue 360 gives 260, one column past the field.
TPoint TkColorDialogForm::FieldPointOf(int Hue, double Saturation) const {
  return TPoint(ColorPanel->Width() * Hue / 360, int(std::nearbyint((1 - Saturation) * ColorPanel->Height())));
}

TColor TkColorDialogForm::SelectedColor() const { return SelectedPanel->Brush()->Color(); }

void TkColorDialogForm::SetEditorText(TkEdit* Edit, int Value) { Edit->SetText(std::to_string(Value)); }

// Makes Color the chosen colour and brings every view in line with it. The value is resolved to
// plain RGB first, because system colours carry no channels of their own and could not be compared
// with palette or bar colours.
void TkColorDialogForm::ShowColor(TColor Color) {
  FBusy = true;
  const TColor rgb = TColor(ColorToRGB(Color));
  SelectedPanel->Brush()->SetColor(rgb);
  // While the bar is driven, hue, saturation and the base colour stay as they were. Deriving them
  // anew from a white or black end of the bar would lose the hue, and the bar would change under
  // the mouse.
  if (!FBarDriven) {
    ColorToHsvRecord(rgb, FHsv);
    FBaseColor = std::max<TColor>(ColorFromHsv(FHsv.H, FHsv.S, 1), 0);
  }
  // The group being typed in is left alone; rewriting it would replace half-typed text and move
  // the caret.
  if (FSource != TkColorSource::Hsb) {
    SetEditorText(kHEdit, FHsv.H);
    const int h = GradPanel->Height(), half = std::max(1, h / 2);
    // FGradPos is the row just picked here. With height 260 and FHsv.S at 0.8, row 64 shows
    // saturation 0.8 * 100 * 2 / 260 * 65 = 40; in the lower half, row 195 shows brightness (1 -
    // 65 / 130) * 100 = 50.
    if (FBarDriven) {
      if (FGradPos < half)
        SetEditorText(kSEdit, int(std::nearbyint(FHsv.S * 100 * 2 / h * (FGradPos + 1))));
      else
        SetEditorText(kVEdit, int(std::nearbyint((1 - std::abs(FGradPos - half) / double(half)) * 100)));
    } else {
      SetEditorText(kSEdit, int(std::nearbyint(FHsv.S * 100)));
      SetEditorText(kVEdit, int(std::nearbyint(FHsv.V * 100)));
    }
  }
  if (FSource != TkColorSource::Rgb) {
    SetEditorText(kREdit, ColorChannel(rgb, 0));
    SetEditorText(kGEdit, ColorChannel(rgb, 8));
    SetEditorText(kBEdit, ColorChannel(rgb, 16));
  }
  if (FSource != TkColorSource::Decimal) kEditDecimal->SetText(ColorToDecimalText(rgb));
  if (FSource != TkColorSource::Hex) kEditHex->SetText(ColorToHexText(rgb));
  if (!FBarDriven) FMarkerPos = FieldPointOf(FHsv.H, FHsv.S);
  GradPanel->Invalidate();
  // This must follow the update of FBaseColor, since the row is looked up in the bar of that base.
  // It comes after the editors, which still needed the picked row.
  FGradPos = GradientRowOfColor(FBaseColor, GradPanel->Height(), rgb);
  RedrawBarStrip();
  ColorPanel->Invalidate();
  FollowPaletteSelection(rgb);
  // FBusy is a plain flag and no counter, so ShowColor and SetHueSat must not be called from
  // within each other: the inner one would clear it too early.
  FBusy = false;
}

// Drops a palette selection that no longer matches the shown colour. The custom slot just left
// becomes the next one to fill: with slot 3 selected, changing the colour in the field and then
// pressing kBitBtn3 overwrites slot 3. Both callers hold FBusy, so clearing a selection triggers
// no new colour.
void TkColorDialogForm::FollowPaletteSelection(TColor Shown) {
  if (MainPal->ItemIndex() >= 0 && MainPal->SelectedColor() != Shown) MainPal->SetItemIndex(-1);
  const int custom = AddPal->ItemIndex();
  if (custom >= 0 && AddPal->SelectedColor() != Shown) {
    FNextCustomIndex = custom;
    AddPal->SetItemIndex(-1);
  }
}

// Takes a new hue and saturation while the bar row FGradPos stays. The base colour is rebuilt at
// full brightness, and the chosen colour is what the bar then shows in that row. FHsv.V is not
// touched.
void TkColorDialogForm::SetHueSat(int Hue, double Saturation) {
  FBusy = true;
  FHsv.H = Hue;
  FHsv.S = Saturation;
  FBaseColor = std::max<TColor>(ColorFromHsv(Hue, Saturation, 1), 0);
  SetEditorText(kHEdit, Hue);
  SetEditorText(kSEdit, int(std::nearbyint(Saturation * 100)));
  const int h = GradPanel->Height(), half = std::max(1, h / 2);
  // Rows in the upper half mix in white, so brightness counts as 100 there; below it falls to 0,
  // for example 50 at row 195 of 260.
  if (FGradPos < half) SetEditorText(kVEdit, 100);
  else SetEditorText(kVEdit, int(std::nearbyint((1 - std::abs(FGradPos - half) / double(half)) * 100)));
  GradPanel->Invalidate();
  const TColor c = GradientColorAt(FBaseColor, h, FGradPos);
  SetEditorText(kREdit, ColorChannel(c, 0));
  SetEditorText(kGEdit, ColorChannel(c, 8));
  SetEditorText(kBEdit, ColorChannel(c, 16));
  kEditDecimal->SetText(ColorToDecimalText(c));
  kEditHex->SetText(ColorToHexText(c));
  SelectedPanel->Brush()->SetColor(c);
  FMarkerPos = FieldPointOf(Hue, Saturation);
  FollowPaletteSelection(c);
  FBusy = false;
}

// Serves both the press, which starts the drag, and the moves, which do nothing unless a drag is
// on.
void TkColorDialogForm::FieldPick(int X, int Y, bool Down) {
  if (Down) {
    if (ColorPanel->CanFocus()) ColorPanel->SetFocus();
    FFieldDragging = true;
  }
  if (!FFieldDragging) return;
  // the field keeps the mouse while it is dragged: points outside it count as its edge
  const int w = ColorPanel->Width(), h = ColorPanel->Height();
  // With a field of 260 x 260 the last column gives hue 259 * 360 / 260, rounded to 359, and the
  // last row a saturation of 1 - 259 / 260, just above 0.
  X = std::clamp(X, 0, w - 1);
  Y = std::clamp(Y, 0, h - 1);
  FBarDriven = false;
  SetHueSat(int(std::nearbyint(double(X) * 360 / w)), 1 - double(Y) / h);
  ColorPanel->Invalidate();
}

// Picks a bar row, with Y counted from the top of GradPanel. The presses and moves of the panel
// and of the marker strip on the form both end here, and the clamp lets a drag run past either
// end.
void TkColorDialogForm::BarPick(int Y, bool Down) {
  if (Down) {
    if (GradPanel->CanFocus()) GradPanel->SetFocus();
    FBarDragging = true;
  }
  if (!FBarDragging) return;
  Y = std::clamp(Y, 0, GradPanel->Height() - 1);
  // Set before ShowColor, which reads the row to fill the saturation or brightness editor.
  FGradPos = Y;
  FBarDriven = true;
  FSource = TkColorSource::None;
  ShowColor(GradientColorAt(FBaseColor, GradPanel->Height(), Y));
  FGradPos = Y;  // the row picked, not the first row of the same colour
  // Cleared again at once, so that the next colour from another source recomputes hue and
  // saturation.
  FBarDriven = false;
  RedrawBarStrip();
}

void TkColorDialogForm::BarRelease() {
  FBarDragging = false;
  RedrawBarStrip();
}

// The strip right of the bar, in form coordinates, where the marker is painted and a press also
// picks a row. It reaches 5 pixels beyond both ends of the bar, so that a marker on the first or
// last row is erased whole.
TRect TkColorDialogForm::BarStripRect() const {
  const int x = GradPanel->Left() + GradPanel->Width();
  return TRect(x, GradPanel->Top() - 5, x + 20, GradPanel->Top() + GradPanel->Height() + 5);
}

void TkColorDialogForm::RedrawBarStrip() {
  // Asking for Handle would create the window, so nothing is done before it exists. RedrawWindow
  // only invalidates here; the marker is painted later, at the value FGradPos has by then.
  if (!HandleAllocated()) return;
  const TRect r = BarStripRect();
  RECT rc{r.Left, r.Top, r.Right, r.Bottom};
  RedrawWindow(Handle(), &rc, nullptr, RDW_INVALIDATE | RDW_ERASE);
}

// The marker is a small triangle pointing left at row FGradPos. It takes the skin's font colour
// while a skin is active, else black.
void TkColorDialogForm::PaintBarMarker(TCanvas* Canvas) {
  TkSkinManager* m = TkSkinManager::DefaultManager();
  const TColor c = m && m->Active() && m->SkinData().Active ? m->GlobalSectionFontColor() : clBlack;
  const int x = GradPanel->Left() + GradPanel->Width(), y = GradPanel->Top() + FGradPos;
  for (int i = 0; i <= 5; ++i)
    for (int j = 0; j <= 5; ++j) {
      // The first test fills row y and the rows below it, the second the same rows mirrored
      // upwards. Row y covers x + 1 to x + 5, and rows y - 4 and y + 4 only x + 5.
      if (j > i) Canvas->SetPixels(x + j, y + i, c);
      if (j > 5 - i) Canvas->SetPixels(x + j, y + i - 5, c);
    }
}

// The views are filled from the dialog's colour before DoShow, so the dialog's own show handling
// finds them complete. Without a dialog the colour already in the swatch is kept.
void TkColorDialogForm::FormShow(TObject*) {
  FSource = TkColorSource::None;
  FBarDriven = false;
  ShowColor(Dialog ? TColor(ColorToRGB(Dialog->Color)) : SelectedColor());
  if (Dialog) Dialog->DoShow();
}

void TkColorDialogForm::FormPaint(TObject*) { PaintBarMarker(Canvas()); }

// The form gets the press because the strip lies beside the bar and not on it. Subtracting the
// panel's top turns the form coordinate into a bar row; up to 5 pixels above it gives a negative
// row, which BarPick clamps to 0.
void TkColorDialogForm::FormMouseDown(TObject*, TMouseButton, TShiftState, int X, int Y) {
  if (BarStripRect().Contains(TPoint(X, Y))) BarPick(Y - GradPanel->Top(), true);
}

void TkColorDialogForm::FormMouseMove(TObject*, TShiftState, int, int Y) {
  if (FBarDragging) BarPick(Y - GradPanel->Top(), false);
}

void TkColorDialogForm::FormMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
  if (FBarDragging) BarRelease();
}

// The marker circle is left out during a drag, and ColorPanelMouseUp repaints the panel to bring
// it back. The clear brush keeps the colours inside the circle visible.
void TkColorDialogForm::ColorPanelPaint(TObject*, TCanvas* Canvas) {
  Canvas->Draw(0, 0, FHueSatImage.get());
  if (FFieldDragging) return;
  Canvas->Brush()->SetStyle(bsClear);
  Canvas->Pen()->SetColor(clBlack);
  Canvas->Ellipse(FMarkerPos.X - 5, FMarkerPos.Y - 5, FMarkerPos.X + 5, FMarkerPos.Y + 5);
}

void TkColorDialogForm::ColorPanelMouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  if (Button == mbLeft) FieldPick(X, Y, true);
}

void TkColorDialogForm::ColorPanelMouseMove(TObject*, TShiftState, int X, int Y) {
  if (FFieldDragging) FieldPick(X, Y, false);
}

void TkColorDialogForm::ColorPanelMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
  FFieldDragging = false;
  ColorPanel->Invalidate();
}

// Paints the rows that GradientColorAt picks from, one pixel high each, so the colour picked is
// the one shown under the mouse.
void TkColorDialogForm::GradPanelPaint(TObject*, TCanvas* Canvas) {
  const std::vector<TColor> rows = BrightnessBarRows(FBaseColor, GradPanel->Height());
  for (size_t y = 0; y < rows.size(); ++y) {
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(rows[y]);
    Canvas->FillRect(TRect(0, int(y), GradPanel->Width(), int(y) + 1));
  }
}

void TkColorDialogForm::GradPanelMouseDown(TObject*, TMouseButton Button, TShiftState, int, int Y) {
  if (Button == mbLeft) BarPick(Y, true);
}

void TkColorDialogForm::GradPanelMouseMove(TObject*, TShiftState, int, int Y) {
  if (FBarDragging) BarPick(Y, false);
}

void TkColorDialogForm::GradPanelMouseUp(TObject*, TMouseButton, TShiftState, int, int) { BarRelease(); }

// Answers both palettes. A cleared selection arrives with index -1 and is ignored, so clearing one
// palette on behalf of the other does not come back as a choice. A white custom slot changes no
// colour but stays selected, and kBitBtn3Click then stores into it.
void TkColorDialogForm::MainPalChange(TObject* Sender) {
  auto* pal = dynamic_cast<TkColorsPanel*>(Sender);
  if (!pal || FBusy || pal->ItemIndex() < 0) return;
  // an unused custom slot holds white; choosing it is no choice of colour
  if (pal == AddPal && Trim(AddPal->Colors()->Strings(AddPal->ItemIndex())) == "FFFFFF") return;
  if (pal == MainPal && AddPal->ItemIndex() >= 0) AddPal->SetItemIndex(-1);
  if (pal == AddPal && MainPal->ItemIndex() >= 0) MainPal->SetItemIndex(-1);
  FSource = TkColorSource::None;
  ShowColor(pal->SelectedColor());
}

// The first click of the double click has already made the colour current, so accepting is all
// that is left.
void TkColorDialogForm::MainPalDblClick(TObject*) { kBitBtn1Click(nullptr); }
void TkColorDialogForm::AddPalDblClick(TObject*) { kBitBtn1Click(nullptr); }

// The common end of the editor handlers. FSource holds only for the one ShowColor call and is
// reset afterwards, or a later change from elsewhere would leave that editor with its old value.
// The main palette loses its selection even when the typed colour equals it.
void TkColorDialogForm::EditorChanged(TkColorSource Source, TColor Color) {
  if (FBusy) return;
  FSource = Source;
  FBarDriven = false;
  ShowColor(Color);
  FSource = TkColorSource::None;
  MainPal->SetItemIndex(-1);
  ColorPanel->Invalidate();
}

void TkColorDialogForm::kEditHexChange(TObject*) {
  if (!FBusy) EditorChanged(TkColorSource::Hex, ColorFromHexText(kEditHex->Text()));
}

void TkColorDialogForm::kEditHexKeyPress(TObject*, char32_t& Key) {
  const bool hex = (Key >= '0' && Key <= '9') || (Key >= 'A' && Key <= 'F') || (Key >= 'a' && Key <= 'f');
  // Besides hex digits, the control characters of Ctrl+C, Enter, Ctrl+V and Escape pass; setting
  // Key to 0 swallows the rest.
  if (!hex && Key != 3 && Key != 13 && Key != 22 && Key != 27) Key = 0;
}

void TkColorDialogForm::kEditDecimalChange(TObject*) {
  if (!FBusy) EditorChanged(TkColorSource::Decimal, ColorFromDecimalText(kEditDecimal->Text()));
}

// Answers the H, S and B editors alike by reading all three. An empty or invalid one counts as 0
// and too large a number as its upper limit, while the text stays as typed: H 400 is used as 360.
// S and B are percentages, so 50 becomes 0.5.
void TkColorDialogForm::kHEditChange(TObject*) {
  if (FBusy) return;
  const int h = std::clamp(EditorNumber(kHEdit, 0), 0, 360);
  const int s = std::clamp(EditorNumber(kSEdit, 0), 0, 100), v = std::clamp(EditorNumber(kVEdit, 0), 0, 100);
  EditorChanged(TkColorSource::Hsb, ColorFromHsv(h, s / 100.0, v / 100.0));
}

// Answers the three channel editors together: an empty one counts as 0, and 300 is used as 255
// without changing the text.
void TkColorDialogForm::kREditChange(TObject*) {
  if (FBusy) return;
  const int r = std::clamp(EditorNumber(kREdit, 0), 0, 255), g = std::clamp(EditorNumber(kGEdit, 0), 0, 255),
            b = std::clamp(EditorNumber(kBEdit, 0), 0, 255);
  EditorChanged(TkColorSource::Rgb, ColorOfChannels(r, g, b));
}

void TkColorDialogForm::kBitBtn1Click(TObject*) { SetModalResult(mrOk); }
void TkColorDialogForm::kBitBtn2Click(TObject*) { SetModalResult(mrCancel); }

// Stores the chosen colour in the custom palette. A selected slot is overwritten in place;
// otherwise the slot at FNextCustomIndex is filled and the index moves on until it stands at the
// last slot, which further colours then overwrite. With 16 slots it stops at 15.
void TkColorDialogForm::kBitBtn3Click(TObject*) {
  const int last = AddPal->Colors()->Count() - 1;
  if (last < 0) return;
  const std::string text = ColorToHexText(SelectedColor());
  const int selected = AddPal->ItemIndex();
  if (selected < 0) {
    const int slot = std::clamp(FNextCustomIndex, 0, last);
    AddPal->Colors()->SetStrings(slot, text);
    if (FNextCustomIndex < last) ++FNextCustomIndex;
  } else {
    AddPal->Colors()->SetStrings(selected, text);
  }
  // The slots are kept as text, so the items are rebuilt from the strings before the repaint.
  AddPal->BuildItems();
  AddPal->Invalidate();
}

// Opens the form to its full width, which the layout holds as the maximum constraint. The button
// is disabled afterwards, as nothing here narrows the form again.
void TkColorDialogForm::kBitBtn4Click(TObject*) {
  SetWidth(Constraints()->MaxWidth());
  kBitBtn4->SetEnabled(false);
}

void TkColorDialogForm::kBitBtn5Click(TObject*) { RequestSuiteHelp(Dialog ? Dialog->HelpContext : 0); }

void TkColorDialogForm::kSpeedButton1Click(TObject*) {
  // The snapshot of the form's monitor; the picking form shows it full-screen, a swatch the size
  // of the selected panel previews the colour under the mouse.
  TMonitor* mon = Screen ? Screen->MonitorFromWindow(Handle()) : nullptr;
  // The area is in screen coordinates, and its corner need not be 0, 0 with several monitors.
  // Without a monitor the primary screen's size is used.
  const TRect area = mon ? mon->BoundsRect() : TRect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  auto snapshot = std::make_unique<TBitmap>();
  snapshot->SetPixelFormat(pf32bit);
  snapshot->SetSize(area.Width(), area.Height());
  HDC screen = GetDC(nullptr);
  // The copy is taken before the picking form exists, so that neither it nor its swatch appears in
  // the picture.
  BitBlt(snapshot->Canvas()->Handle(), 0, 0, area.Width(), area.Height(), screen, area.Left, area.Top, SRCCOPY);
  ReleaseDC(nullptr, screen);

  auto* picker = new TForm(Application);
  FPickerForm = picker;
  picker->Tag = -98;  // the skinning leaves this form alone
  picker->SetBorderStyle(TBorderStyle::bsNone);
  picker->SetBounds(area.Left, area.Top, area.Width(), area.Height());
  picker->DoubleBuffered = true;
  picker->SetCursor(crCross);
  // The handlers below keep this bare pointer, so the snapshot must outlive the picking form; both
  // ways out delete the form before the function's locals go.
  TBitmap* shot = snapshot.get();
  picker->OnPaint = [picker, shot](TObject*) { picker->Canvas()->Draw(0, 0, shot); };
  auto* swatch = new TPanel(picker);
  FPreviewSwatch = swatch;
  swatch->SetParent(picker);
  swatch->SetBevelOuter(TBevelCut::bvNone);
  swatch->SetBorderStyle(TBorderStyle::bsSingle);
  // The swatch is put exactly over SelectedPanel: its screen position less the monitor's corner
  // gives the place inside the picking form.
  const TPoint at = SelectedPanel->ClientToScreen(TPoint(0, 0));
  swatch->SetBounds(at.X - area.Left, at.Y - area.Top, SelectedPanel->Width(), SelectedPanel->Height());
  swatch->ParentBackground = false;
  swatch->SetColor(SelectedColor());
  auto colourAt = [shot](int X, int Y) -> TColor {
    if (X < 0 || Y < 0 || X >= shot->Width() || Y >= shot->Height()) return clBlack;
    return shot->Canvas()->Pixels(X, Y);
  };
  // Moving the mouse changes only the preview swatch, so leaving with Escape keeps the colour
  // chosen before.
  picker->OnMouseMove = [swatch, colourAt](TObject*, TShiftState, int X, int Y) { swatch->SetColor(colourAt(X, Y)); };
  // A press of any mouse button takes the colour. The form covers the monitor from its corner, so
  // mouse coordinates serve directly as snapshot pixels.
  picker->OnMouseDown = [this, picker, colourAt](TObject*, TMouseButton, TShiftState, int X, int Y) {
    FSource = TkColorSource::None;
    FBarDriven = false;
    ShowColor(colourAt(X, Y));
    picker->SetModalResult(mrOk);
  };
  // The form sees keys ahead of its controls, so Escape works whichever of them has the focus.
  picker->KeyPreview = true;
  picker->OnKeyDown = [picker](TObject*, WORD& Key, TShiftState) {
    if (Key == VK_ESCAPE) picker->SetModalResult(mrCancel);
  };
  try {
    picker->ShowModal();
  } catch (...) {
    // Both members are cleared before the form is deleted, since it also owns the swatch, and no
    // pointer to either may remain.
    FPickerForm = nullptr;
    FPreviewSwatch = nullptr;
    delete picker;
    throw;
  }
  FPickerForm = nullptr;
  FPreviewSwatch = nullptr;
  delete picker;
}

// May be called repeatedly and from several threads; the class is defined once.
void RegisterColorDialogForm() {
  static std::once_flag once;
  std::call_once(once, [] { DefineClass<TkColorDialogForm, TForm>("TkColorDialogForm").NoFactory(); });
}

}  // namespace skin
