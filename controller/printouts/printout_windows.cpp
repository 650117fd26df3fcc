/*
 * Builds two modal windows that preview and print a settings report. The base constructor starts
 * the report engine, loads the template and attaches the preview; the derived constructor then
 * reads its layout, which binds the button and the measuring label. Only after that can
 * ShowPrintout run, because the fill measures texts through that label.
 */
#include "controller/printouts/printout_windows.h"

#include "assets/embedded.h"
#include "classlib/streaming.h"
#include "skin/controls/controls_registry.h"
#include "report/interfaces.h"
#include "report/preview.h"
#include "report/report.h"
#include "report/resources.h"
#include "report/startup.h"

TPrintoutWindow::TPrintoutWindow(TComponent* AOwner, const std::string& ClassName, const std::string& Title)
    : TForm(AOwner) {
  ReportStartup();
  // The report engine's dialogs (the print dialog, its errors, the printing progress) speak the
  // program's language: its Russian table over the engine's own English texts.
  ReportResources()->LoadXmlText(std::string(FindEmbeddedAsset("reports/strings_ru.xml")));
  skin::RegisterSkinControls();  // the layouts name skinned controls
  // Created without an owner component, so FReport alone frees the report; rptReport1 is a plain
  // pointer to it.
  FReport = std::make_unique<TrptReport>(nullptr);
  rptReport1 = FReport.get();
  // The template is stored with the window: it is read as the window is made.
  controller::LoadPrintoutTemplate(*rptReport1, ClassName);
  // Set after the template is read, so that nothing loaded from it can replace the title.
  rptReport1->ReportOptions()->Name = Title;
  rptPreview1 = new TrptPreview(this);
  rptPreview1->SetName("rptPreview1");
  rptPreview1->SetParent(this);
  rptReport1->SetPreview(rptPreview1);
}

// FReport is destroyed after this body, and the preview later still, with the form's components.
// The link is cut while both exist, so the preview is not left pointing at a freed report.
TPrintoutWindow::~TPrintoutWindow() { rptReport1->SetPreview(nullptr); }

void TPrintoutWindow::ShowPrintout(const controller::TSettingsDisplay& Window) {
  // Asked for before the fill, which is in time because preparation waits for the modal loop that
  // ShowModal starts.
  rptReport1->ShowReport(true);
  FillSettingsReport(Window);
  ShowModal();
}

void TPrintoutWindow::Button1Click(TObject*) {
  // A failed preparation prints nothing.
  if (rptReport1->Prepare(true)) rptReport1->Print();
}

int TPrintoutWindow::MeasureText(const std::string& Text) {
  Label1->SetCaption(Text);
  return Label1->Width();
}

void TPrintoutWindow::PlacePreview(int Left, int Top, int Width, int Height) {
  if (rptPreview1) rptPreview1->SetBounds(Left, Top, Width, Height);
}

// ---- the Tarvo printout

TForm24::TForm24(TComponent* AOwner) : TPrintoutWindow(AOwner, "TForm24", "Настройки контроллера \"Тарво\"") {
  TLayoutBindings B;
  B.Field("Button1", Button1).Field("Label1", Label1).Field("StatusBar1", StatusBar1);
  B.On("FormResize", this, &TForm24::FormResize)
      .On("FormShow", this, &TForm24::FormShow)
      .On("Button1Click", static_cast<TPrintoutWindow*>(this), &TPrintoutWindow::Button1Click);
  LoadLayout("TForm24", B);
  // Resize events during the layout reading may have returned early, so the controls are placed
  // once here.
  FormResize(this);
}

void TForm24::FillTarvoSettingsReport(const controller::TSettingsDisplay& Window) {
  controller::FillTarvoSettingsReport(*rptReport1, Window, [this](const std::string& T) { return MeasureText(T); });
}

void TForm24::FormResize(TObject*) {
  if (!Button1) return;  // while the layout is read
  Button1->SetLeft((ClientWidth() - Button1->Width()) / 2);
  // With a client area of 800 x 600 the button's top is 550 and the preview is 798 x 540, leaving
  // 10 pixels between them.
  Button1->SetTop(ClientHeight() - 50);
  PlacePreview(0, 0, ClientWidth() - 2, ClientHeight() - 60);
}

void TForm24::FormShow(TObject* Sender) {
  FormResize(Sender);
  rptReport1->ShowReport(true);
}

// ---- the Selka printout

TForm15::TForm15(TComponent* AOwner) : TPrintoutWindow(AOwner, "TForm15", "Настройки контроллера \"Селка\"") {
  TLayoutBindings B;
  B.Field("Button1", Button1).Field("Label1", Label1);
  B.On("FormResize", this, &TForm15::FormResize)
      .On("FormMouseWheel", this, &TForm15::FormMouseWheel)
      .On("Button1Click", static_cast<TPrintoutWindow*>(this), &TPrintoutWindow::Button1Click);
  LoadLayout("TForm15", B);
  OnShow = [this](TObject* Sender) { FormShow(Sender); };
  Button1->SetTop(Height() - 105);
  PlacePreview(0, 0, ClientWidth(), Height() - 105);
}

void TForm15::FormShow(TObject*) { PlacePreview(0, 0, ClientWidth(), Height() - 105); }

void TForm15::FillSelkaSettingsReport(const controller::TSettingsDisplay& Window) {
  controller::FillSelkaSettingsReport(*rptReport1, Window, [this](const std::string& T) { return MeasureText(T); });
}

void TForm15::FormResize(TObject*) {
  if (!Button1) return;  // while the layout is read
  // Holds the width at 917 while the height stays free. The test keeps a resize raised by SetWidth
  // from setting it again.
  if (Width() != 917) SetWidth(917);
  Button1->SetTop(Height() - 70);
  PlacePreview(0, 0, ClientWidth(), Height() - 105);
}

void TForm15::FormMouseWheel(TObject*, TShiftState, int WheelDelta, TPoint, bool& Handled) {
  if (!rptPreview1) return;
  rptPreview1->MouseWheelScroll(WheelDelta, false, false);
  // Marks the wheel message as consumed, so the form does not process it further.
  Handled = true;
}
