#include "report/report_windows.h"

#include <mutex>

#include "classlib/comctrls.h"
#include "classlib/streaming.h"
#include "report/resources.h"

void RegisterReportLayouts() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (const char* Name : {"TrptPrintDialog", "TrptProgress", "TrptPasswordForm", "TrptDialogForm", "TrptSearchDialog",
                             "TrptPageSettingsForm", "TrptPreviewForm"})
      RegisterLayout(Name, std::string(ReportBuiltinResource(std::string(Name) + ".layout")));
  });
}

namespace {
// The message sits above the bar, or in the middle of the window without it.
constexpr int kMessageTopWithBar = 15, kMessageTopAlone = 35;

// A text of the string table, or Fallback when the table has no entry of that id.
std::string LookupOr(int Id, const std::string& Fallback) {
  std::string Text = LookupById(Id);
  return Text == std::to_string(Id) ? Fallback : Text;
}
}  // namespace

// ---- progress window

TrptProgress::TrptProgress(TComponent* AOwner) : TForm(AOwner) {
  RegisterReportLayouts();
  TLayoutBindings b;
  b.Field("Panel1", Panel1).Field("LMessage", LMessage).Field("Bar", Bar).Field("CancelB", CancelB);
  b.On("CancelBClick", this, &TrptProgress::CancelBClick);
  LoadLayout("TrptProgress", b);
  Scaled = false;
  SetClientWidth(271);
  SetClientHeight(101);
  CancelB->SetCaption(LookupById(2));
  if (Screen) FActiveForm = Screen->ActiveForm();
  if (FActiveForm == this) FActiveForm = nullptr;
  if (FActiveForm) FActiveForm->SetEnabled(false);
  Bar->SetRange(0, 100);
  Bar->SetPosition(0);
  if (UseRightToLeftAlignment()) FlipChildren(true);
}

TrptProgress::~TrptProgress() { EnableRemembered(); }

void TrptProgress::EnableRemembered() {
  if (FActiveForm) FActiveForm->SetEnabled(true);
}

void TrptProgress::DoHide() {
  EnableRemembered();
  TForm::DoHide();
}

void TrptProgress::Execute(int MaxValue, const std::string& Message, bool ShowCancel, bool ShowBar) {
  FTerminated = false;
  CancelB->SetVisible(ShowCancel);
  SetShowBar(ShowBar);
  Bar->SetRange(0, MaxValue);
  Bar->SetPosition(0);
  FPosition = 0;
  SetMessage(Message);
  if (FActiveForm && Screen) {
    // Fully on the monitor of the form that was active.
    if (TMonitor* M = Screen->MonitorFromWindow(FActiveForm->Handle())) {
      TRect Area = M->WorkareaRect();
      int L = Left(), T = Top();
      if (L + Width() > Area.Right) L = Area.Right - Width();
      if (T + Height() > Area.Bottom) T = Area.Bottom - Height();
      if (L < Area.Left) L = Area.Left;
      if (T < Area.Top) T = Area.Top;
      SetBounds(L, T, Width(), Height());
    }
  }
  if (FActiveForm) FActiveForm->SetEnabled(false);
  // it belongs to that form, above it on the screen, as the boxes and dialogs of the run do
  if (FActiveForm && FActiveForm->HandleAllocated())
    SetWindowLongPtrA(Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(FActiveForm->Handle()));
  Show();
  if (Application) Application->ProcessMessages();
}

void TrptProgress::SetMessage(const std::string& Value) {
  FMessage = Value;
  LMessage->SetCaption(Value);
  LMessage->Repaint();
}

void TrptProgress::SetPosition(int Value) {
  FPosition = Value;
  Bar->SetPosition(Value);
  BringToFront();
  if (Application) Application->ProcessMessages();
}

void TrptProgress::SetTerminated(bool Value) {
  FTerminated = Value;
  if (Value) Close();
}

void TrptProgress::SetShowBar(bool Value) {
  FShowBar = Value;
  Bar->SetVisible(Value);
  LMessage->SetTop(Value ? kMessageTopWithBar : kMessageTopAlone);
}

void TrptProgress::CancelBClick(TObject*) { SetTerminated(true); }

void TrptProgress::WndProc(TMessage& Message) {
  TForm::WndProc(Message);
  // The borderless window is dragged by any point of its surface.
  if (Message.Msg == WM_NCHITTEST && Message.Result == HTCLIENT) Message.Result = HTCAPTION;
}

// ---- password window

namespace {
// A padlock, drawn once: the picture beside the prompt (fuchsia is see-through).
void DrawPadlock(TBitmap* B) {
  B->SetSize(43, 48);
  TCanvas* C = B->Canvas();
  C->Brush()->SetColor(clFuchsia);
  C->FillRect(TRect(0, 0, 43, 48));
  C->Pen()->SetColor(TColor(0x404040));
  C->Pen()->SetWidth(4);
  C->Brush()->SetStyle(TBrushStyle::bsClear);
  C->Arc(9, 2, 34, 32, 34, 17, 9, 17);
  C->MoveTo(11, 17);
  C->LineTo(11, 24);
  C->MoveTo(32, 17);
  C->LineTo(32, 24);
  C->Pen()->SetWidth(1);
  C->Brush()->SetStyle(TBrushStyle::bsSolid);
  C->Brush()->SetColor(TColor(0x2FA8D8));
  C->Rectangle(4, 22, 39, 46);
  C->Brush()->SetColor(TColor(0x303030));
  C->Ellipse(18, 28, 25, 35);
  C->FillRect(TRect(20, 33, 23, 41));
  B->SetTransparentColor(clFuchsia);
  B->SetTransparent(true);
}
}  // namespace

TrptPasswordForm::TrptPasswordForm(TComponent* AOwner) : TForm(AOwner) {
  RegisterReportLayouts();
  TLayoutBindings b;
  b.Field("OkB", OkB).Field("CancelB", CancelB).Field("PasswordE", PasswordE).Field("PasswordL", PasswordL)
      .Field("Image1", Image1);
  LoadLayout("TrptPasswordForm", b);
  HandleNeeded();  // the client size counts the frame only once the window exists
  SetClientWidth(252);
  SetClientHeight(92);
  SetCaption(LookupOr(5000, Caption()));
  PasswordL->SetCaption(LookupOr(5001, PasswordL->Caption()));
  OkB->SetCaption(LookupById(1));
  CancelB->SetCaption(LookupById(2));
  TBitmap Lock;
  DrawPadlock(&Lock);
  Image1->Picture()->Assign(&Lock);
  if (UseRightToLeftAlignment()) FlipChildren(true);
}

// ---- dialog page window

TrptDialogForm::TrptDialogForm(TComponent* Owner)
    : TForm(nullptr), FThreadSafe(Owner && Owner->Tag == ThreadSafeTag) {
  if (FThreadSafe) return;  // the class library's defaults stand
  RegisterReportLayouts();
  TLayoutBindings b;
  b.On("FormCloseQuery", this, &TrptDialogForm::FormCloseQuery);
  LoadLayout("TrptDialogForm", b);
  // No window yet: the dialog page builds it when it shows the form.
  SetClientWidth(115);
  SetClientHeight(59);
}

void TrptDialogForm::FormCloseQuery(TObject*, bool& CanClose) { CanClose = false; }

void TrptDialogForm::WndProc(TMessage& Message) {
  if (Message.Msg == WM_GETDLGCODE) {
    Message.Result = 3;  // arrow keys and Tab: the window handles them itself
    return;
  }
  TForm::WndProc(Message);
  if (Message.Msg == WM_EXITSIZEMOVE && OnEdited) OnEdited(this);
}
