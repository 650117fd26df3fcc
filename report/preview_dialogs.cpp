/*
 * Runs two modal dialogs: one asks for a search text, the other edits the paper, orientation and
 * margins of a report page. Each constructor binds its fields and handlers by name, loads the
 * matching layout and then sets the client size. Showing a form fills it, and hiding it with mrOk
 * is what stores the result, so a cancelled dialog leaves the remembered text and the page alone.
 * The page form reads Page and Report when it is shown, so both have to be set before that. Its
 * Updating flag tells changes made by code from those made by the user.
 */
#include "report/preview_dialogs.h"

#include <memory>

#include "classlib/inifiles.h"
#include "classlib/streaming.h"
#include "classlib/streams.h"
#include "report/bands.h"
#include "report/printer.h"
#include "report/report.h"
#include "report/report_windows.h"
#include "report/resources.h"
#include "report/utils.h"

// ---- find-text dialog

std::string& TrptSearchDialog::LastText() {
  // One text for the whole program, not one per dialog: it outlives each form, so a newly built
  // dialog starts with it. It is empty until a first search is confirmed.
  static std::string Text;
  return Text;
}

TrptSearchDialog::TrptSearchDialog(TComponent* AOwner) : TForm(AOwner) {
  RegisterReportLayouts();
  TLayoutBindings b;
  b.Field("TextL", TextL).Field("TextE", TextE).Field("ReplacePanel", ReplacePanel).Field("ReplaceL", ReplaceL)
      .Field("ReplaceE", ReplaceE).Field("SearchL", SearchL).Field("TopCB", TopCB).Field("CaseCB", CaseCB)
      .Field("OkB", OkB).Field("CancelB", CancelB);
  b.On("FormShow", this, &TrptSearchDialog::FormShow)
      .On("FormActivate", this, &TrptSearchDialog::FormActivate)
      .On("FormHide", this, &TrptSearchDialog::FormHide)
      .On("FormKeyDown", this, &TrptSearchDialog::FormKeyDown);
  LoadLayout("TrptSearchDialog", b);
  HandleNeeded();  // the client size counts the frame only once the window exists
  SetClientWidth(317);
  SetClientHeight(139);
  SetCaption(LookupById(300));
  TextL->SetCaption(LookupById(301));
  SearchL->SetCaption(LookupById(302));
  ReplaceL->SetCaption(LookupById(303));
  TopCB->SetCaption(LookupById(304));
  CaseCB->SetCaption(LookupById(305));
  OkB->SetCaption(LookupById(1));
  CancelB->SetCaption(LookupById(2));
  // Mirroring comes after the client size is set, because the new positions depend on the final
  // width.
  if (UseRightToLeftAlignment()) FlipChildren(true);
}

void TrptSearchDialog::FormShow(TObject*) { TextE->SetTextValue(LastText()); }

void TrptSearchDialog::FormActivate(TObject*) {
  // A control that cannot take the focus must not be given it, hence the test. Selecting all lets
  // the user type over the remembered text.
  if (TextE->CanFocus()) TextE->SetFocus();
  TextE->SelectAll();
}

void TrptSearchDialog::FormHide(TObject*) {
  // Cancelling keeps the earlier text; confirming an empty field stores the empty text.
  if (ModalResult() == mrOk) LastText() = TextE->Text();
}

void TrptSearchDialog::FormKeyDown(TObject*, WORD& Key, TShiftState) {
  if (Key == VK_F1) ReportResources()->ShowHelp(this);
}

// ---- page settings dialog

namespace {
// A picture of the report's own resources, its fuchsia see-through.
void LoadPicture(TImage* Image, const char* Name) {
  std::string_view Data = ReportBuiltinResource(Name);
  // A missing picture leaves the image as the layout made it.
  if (Data.empty()) return;
  TMemoryStream S;
  S.Write(Data.data(), int32_t(Data.size()));
  // Writing left the position at the end, and the bitmap is read from the current position.
  S.SetPosition(0);
  TBitmap B;
  B.LoadFromStream(S);
  B.SetTransparentColor(clFuchsia);
  B.SetTransparent(true);
  Image->Picture()->Assign(&B);
}

// Text as a number in the edits' sense (either decimal separator, blanks ignored).
bool TryTextToFloat(const std::string& Text, long double& Value) {
  // Only a conversion error becomes false, with Value untouched; other exceptions pass through.
  try {
    Value = TextToFloat(Text);
    return true;
  } catch (const EConvertError&) {
    return false;
  }
}
}  // namespace

TrptPageSettingsForm::TrptPageSettingsForm(TComponent* AOwner) : TForm(AOwner) {
  RegisterReportLayouts();
  TLayoutBindings b;
  b.Field("SizeL", SizeL).Field("OrientationL", OrientationL).Field("MarginsL", MarginsL).Field("OtherL", OtherL)
      .Field("SizeCB", SizeCB).Field("WidthL", WidthL).Field("HeightL", HeightL).Field("LeftL", LeftL)
      .Field("TopL", TopL).Field("RightL", RightL).Field("BottomL", BottomL).Field("UnitL1", UnitL1)
      .Field("UnitL2", UnitL2).Field("UnitL3", UnitL3).Field("UnitL4", UnitL4).Field("UnitL5", UnitL5)
      .Field("UnitL6", UnitL6).Field("WidthE", WidthE).Field("HeightE", HeightE).Field("MarginLeftE", MarginLeftE)
      .Field("MarginTopE", MarginTopE).Field("MarginRightE", MarginRightE).Field("MarginBottomE", MarginBottomE)
      .Field("PortraitRB", PortraitRB).Field("LandscapeRB", LandscapeRB).Field("ApplyToCurRB", ApplyToCurRB)
      .Field("ApplyToAllRB", ApplyToAllRB).Field("PortraitImg", PortraitImg).Field("LandscapeImg", LandscapeImg)
      .Field("OKB", OKB).Field("CancelB", CancelB);
  b.On("FormShow", this, &TrptPageSettingsForm::FormShow)
      .On("FormHide", this, &TrptPageSettingsForm::FormHide)
      .On("FormKeyDown", this, &TrptPageSettingsForm::FormKeyDown)
      .On("SizeCBClick", this, &TrptPageSettingsForm::SizeCBClick)
      .On("WidthEChange", this, &TrptPageSettingsForm::WidthEChange)
      .On("PortraitRBClick", this, &TrptPageSettingsForm::PortraitRBClick)
      .On("OKBClick", this, &TrptPageSettingsForm::OKBClick);
  Updating = true;  // the layout's own clicks and changes are no user's
  LoadLayout("TrptPageSettingsForm", b);
  Updating = false;
  HandleNeeded();
  SetClientWidth(286);
  SetClientHeight(359);
  LoadPicture(PortraitImg, "PortraitImg.bmp");
  LoadPicture(LandscapeImg, "LandscapeImg.bmp");
  // OKBClick reports through this member instead of calling ErrorBox itself, so another way of
  // showing the message can be put in its place.
  ShowError = [](const std::string& Text) { ErrorBox(Text); };
}

// Page sizes are kept in millimetres and converted only for the fields. Unit 1 is inches, and 0, 2
// and 3 are centimetres: 210 mm shows as 21 under unit 0, and 25.4 mm as 1 under unit 1. A higher
// unit gives 0.
std::string TrptPageSettingsForm::ToUnits(long double Millimetres) const {
  long double V = 0;
  if (DisplayUnit == 1) V = Millimetres / 25.4L;
  else if (DisplayUnit <= 3) V = Millimetres / 10;
  return FloatToText(V);
}

// The reverse of ToUnits: 8.5 under unit 1 gives 215.9 mm. Text that is no number raises
// EConvertError, so callers either catch it or check the text first.
long double TrptPageSettingsForm::FromUnits(const std::string& Text) const {
  long double V = TextToFloat(Text);
  if (DisplayUnit == 1) return V * 25.4L;
  if (DisplayUnit <= 3) return V * 10;
  return 0;
}

void TrptPageSettingsForm::FormShow(TObject*) {
  Updating = true;
  SetCaption(LookupById(400));
  WidthL->SetCaption(LookupById(401));
  HeightL->SetCaption(LookupById(402));
  SizeL->SetCaption(LookupById(403));
  OrientationL->SetCaption(LookupById(404));
  LeftL->SetCaption(LookupById(405));
  TopL->SetCaption(LookupById(406));
  RightL->SetCaption(LookupById(407));
  BottomL->SetCaption(LookupById(408));
  MarginsL->SetCaption(LookupById(409));
  PortraitRB->SetCaption(LookupById(410));
  LandscapeRB->SetCaption(LookupById(411));
  OKB->SetCaption(LookupById(1));
  CancelB->SetCaption(LookupById(2));
  OtherL->SetCaption(LookupById(412));
  ApplyToCurRB->SetCaption(LookupById(413));
  ApplyToAllRB->SetCaption(LookupById(414));

  // The unit has to be known before the first ToUnits call below. A report with no stored setting
  // gets 0, centimetres; without a report DisplayUnit stays as it was.
  if (Report) {
    std::unique_ptr<TCustomIniFile> Ini(Report->GetIniFile());
    DisplayUnit = uint8_t(Ini->ReadInteger("Form.TrptDesignerForm", "Units", 0));
  }
  std::string Unit;
  if (DisplayUnit == 1) Unit = ReportResources()->Lookup("uInch");
  else if (DisplayUnit <= 3) Unit = ReportResources()->Lookup("uCm");
  for (TLabel* L : {UnitL1, UnitL2, UnitL3, UnitL4, UnitL5, UnitL6}) L->SetCaption(Unit);

  TrptCustomPrinter* Printer = ReportPrinters()->Printer();
  // Emptied first, so showing the form again does not double the list. Items follow the order of
  // Papers, which lets an index from PaperIndexOf serve as the list's line.
  SizeCB->Items()->Clear();
  for (const TrptPrinterChoice& Paper : Printer->Papers) SizeCB->Items()->Add(Paper.Name);
  if (Page) {
    int Line = Printer->PaperIndexOf(Page->PaperSize());
    // A paper this printer does not list is shown as the custom one, and its own width and height
    // still fill the fields.
    if (Line < 0) Line = Printer->PaperIndexOf(kCustomPaper);
    SizeCB->SetItemIndex(Line);
    WidthE->SetTextValue(ToUnits(Page->PaperWidth()));
    HeightE->SetTextValue(ToUnits(Page->PaperHeight()));
    MarginLeftE->SetTextValue(ToUnits(Page->LeftMargin));
    MarginTopE->SetTextValue(ToUnits(Page->TopMargin));
    MarginRightE->SetTextValue(ToUnits(Page->RightMargin));
    MarginBottomE->SetTextValue(ToUnits(Page->BottomMargin));
    bool Landscape = Page->Orientation() == TPrinterOrientation::poLandscape;
    (Landscape ? LandscapeRB : PortraitRB)->SetChecked(true);
  }
  // Called while Updating is still set, so only the pictures change. A real size update here would
  // exchange the sides of a custom page just by opening the dialog.
  PortraitRBClick(this);
  Updating = false;
}

void TrptPageSettingsForm::PortraitRBClick(TObject*) {
  PortraitImg->SetVisible(PortraitRB->Checked());
  LandscapeImg->SetVisible(LandscapeRB->Checked());
  UpdateSize();
}

void TrptPageSettingsForm::SizeCBClick(TObject*) { UpdateSize(); }

// Recomputes width and height after a click on the paper list or the orientation. The shared
// printer object does the work: it gets the paper, sides and orientation through SetViewParams,
// and its resulting PaperWidth and PaperHeight go back into the fields. For a custom sheet of 100
// by 200 mm the call passes 200 and 100.
void TrptPageSettingsForm::UpdateSize() {
  if (Updating) return;
  long double W = 0, H = 0;
  // A size still being typed is no size: the update waits for a number.
  try {
    W = FromUnits(WidthE->Text());
    H = FromUnits(HeightE->Text());
  } catch (const EConvertError&) {
    return;
  }
  // Writing the fields below would otherwise reach WidthEChange, which would move the paper list
  // to its first line.
  Updating = true;
  TrptCustomPrinter* Printer = ReportPrinters()->Printer();
  int Line = SizeCB->ItemIndex();
  int Paper = Printer->PaperNameToNumber(Line >= 0 ? SizeCB->Items()->Strings(Line) : std::string());
  auto Orientation = LandscapeRB->Checked() ? TPrinterOrientation::poLandscape : TPrinterOrientation::poPortrait;
  // A custom sheet is turned by each update: the orientation click exchanges its sides.
  if (Paper == kCustomPaper) Printer->SetViewParams(Paper, H, W, Orientation);
  else Printer->SetViewParams(Paper, W, H, Orientation);
  WidthE->SetTextValue(ToUnits(Printer->PaperWidth));
  HeightE->SetTextValue(ToUnits(Printer->PaperHeight));
  Updating = false;
}

void TrptPageSettingsForm::WidthEChange(TObject*) {
  // A size typed by hand no longer belongs to the chosen paper, so the list goes to its first
  // line. Text set by code is ignored, and so is an empty list.
  if (!Updating && SizeCB->Items()->Count() > 0) SizeCB->SetItemIndex(0);
}

void TrptPageSettingsForm::OKBClick(TObject*) {
  // Every field is checked before the page takes anything, so a slip changes nothing.
  struct Field {
    TEdit* Edit;
    TLabel* Caption;
    bool Size;
  } Fields[] = {{WidthE, WidthL, true},        {HeightE, HeightL, true},         {MarginLeftE, LeftL, false},
                {MarginTopE, TopL, false},     {MarginRightE, RightL, false},    {MarginBottomE, BottomL, false}};
  for (const Field& F : Fields) {
    long double V = 0;
    bool Ok = TryTextToFloat(F.Edit->Text(), V);
    // FromUnits raises on bad text, so it runs only after the plain parse has succeeded.
    if (Ok) V = FromUnits(F.Edit->Text());
    // A width or height must be above zero, while a margin may be exactly zero: "0" is refused for
    // the width but accepted for the left margin.
    if (!Ok || (F.Size ? V <= 0 : V < 0)) {
      ShowError(Format("\"%s\" is not a valid value for \"%s\".", {F.Edit->Text(), F.Caption->Caption()}));
      if (F.Edit->CanFocus()) F.Edit->SetFocus();
      // Only the first bad field is reported. With no modal result set, the dialog stays open for
      // correction.
      return;
    }
  }
  SetModalResult(mrOk);
}

void TrptPageSettingsForm::FormHide(TObject*) {
  // The conversions below do not catch errors; they rely on OKBClick having checked each field
  // before it set mrOk.
  if (ModalResult() != mrOk || !Page) return;
  Page->SetOrientation(LandscapeRB->Checked() ? TPrinterOrientation::poLandscape : TPrinterOrientation::poPortrait);
  Page->SetPaperWidth(FromUnits(WidthE->Text()));
  Page->SetPaperHeight(FromUnits(HeightE->Text()));
  int Line = SizeCB->ItemIndex();
  Page->SetPaperSize(ReportPrinters()->Printer()->PaperNameToNumber(Line >= 0 ? SizeCB->Items()->Strings(Line) : ""));
  Page->LeftMargin = FromUnits(MarginLeftE->Text());
  Page->RightMargin = FromUnits(MarginRightE->Text());
  Page->TopMargin = FromUnits(MarginTopE->Text());
  Page->BottomMargin = FromUnits(MarginBottomE->Text());
  // Aligned objects take their places from the page's size and margins, so this runs after all of
  // them are set.
  Page->LayoutAlignedChildren();
}

void TrptPageSettingsForm::FormKeyDown(TObject*, WORD& Key, TShiftState) {
  if (Key == VK_F1) ReportResources()->ShowHelp(this);
}
