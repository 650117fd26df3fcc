/*
 * Keeps report pages, dialog pages, bands and subreports consistent in size, links and events.
 * Paper settings flow through UpdatePageSize into the page's own size, which layout replaces with
 * the printable area for a moment while bands are sized. Data bands can supply their own rows:
 * RecordSource attaches a counting data set and ReleaseOwnRows takes it away again. Dialog pages
 * copy their settings to a form they own and pass its events to the report's script. Links to data
 * sets, child bands and subreport pages are cleared through Notification when the other side is
 * freed.
 */
#include "report/bands.h"

#include <cmath>

#include "classlib/system.h"
#include "classlib/typinfo.h"
#include "report/dataset.h"
#include "report/printer.h"
#include "report/report.h"
#include "report/report_windows.h"
#include "report/resources.h"

namespace {



}  // namespace

// ---- pages

TrptPage::TrptPage(TComponent* AOwner) : TrptComponent(AOwner) {}

TrptReportPage::TrptReportPage(TComponent* AOwner)
    : TrptPage(AOwner),
      FColumnPositions(std::make_unique<TStringList>()),
      FHGuides(std::make_unique<TStringList>()),
      FVGuides(std::make_unique<TStringList>()),
      FBackground(std::make_unique<TrptPictureView>(nullptr)) {
  NameStem = "Page";
  FBackground->Color = clTransparent;
  FBackground->KeepAspectRatio = false;
  // Goes through the setter so that the paper dimensions and the component size are filled in as
  // well.
  SetPaperSize(9);
}

TrptReportPage::~TrptReportPage() {
  // The children go while the page is still whole: a subreport standing on the page it shows lets
  // go of it as it goes.
  FreeChildren();
  SetDataSet(nullptr);
}

std::string TrptReportPage::GetTypeDescription() const { return ResourceText("obRepPage"); }

void TrptReportPage::Notification(TComponent* AComponent, TOperation Operation) {
  TrptPage::Notification(AComponent, Operation);
  // Drops the link to a data set that is being freed, so no dangling pointer stays behind.
  if (Operation == opRemove) FDataSetLink.Removed(AComponent);
}

// The base class setters are named outright, so an override of SetWidth or SetHeight cannot step
// in.
void TrptReportPage::UpdatePageSize() {
  TrptComponent::SetWidth(Round(FPaperWidth * fr01cm));
  TrptComponent::SetHeight(Round(FPaperHeight * fr01cm));
}

// Leaves the paper code as it is, unlike the two setters below, which change it to 256.
void TrptReportPage::SetPaperDimensions(long double Width, long double Height) {
  FPaperWidth = Width;
  FPaperHeight = Height;
  UpdatePageSize();
}

void TrptReportPage::SetPaperWidth(long double Value) {
  FPaperWidth = RoundTo8Digits(Value);
  // Code 256 stands for free dimensions: SetPaperSize looks up only smaller codes, so setting 256
  // again keeps the width and height given here.
  FPaperSize = 256;
  UpdatePageSize();
}

void TrptReportPage::SetPaperHeight(long double Value) {
  FPaperHeight = RoundTo8Digits(Value);
  FPaperSize = 256;
  UpdatePageSize();
}

void TrptReportPage::SetPaperSize(int32_t Value) {
  FPaperSize = Value;
  long double W, H;
  // A code the lookup does not know is stored, but the old dimensions stay. The dimensions found
  // are upright and are swapped for landscape.
  if (Value < 256 && GetPaperDimensions(Value, W, H)) {
    if (FOrientation == TPrinterOrientation::poLandscape) std::swap(W, H);
    FPaperWidth = W;
    FPaperHeight = H;
  }
  UpdatePageSize();
}

void TrptReportPage::SetOrientation(TPrinterOrientation Value) {
  // The early return matters, because a second swap would turn the paper back.
  if (Value == FOrientation) return;
  std::swap(FPaperWidth, FPaperHeight);
  long double L = LeftMargin, Rt = RightMargin, T = TopMargin, B = BottomMargin;
  // Margins turn with the paper. Left 10, right 5, top 20, bottom 15 become left 20, right 15, top
  // 5, bottom 10 in landscape, and the other branch restores the first set exactly.
  if (Value == TPrinterOrientation::poLandscape) {
    LeftMargin = T, RightMargin = B, TopMargin = Rt, BottomMargin = L;
  } else {
    LeftMargin = B, RightMargin = T, TopMargin = L, BottomMargin = Rt;
  }
  FOrientation = Value;
  UpdatePageSize();
}

void TrptReportPage::SetColumns(int32_t Value) {
  CheckReportCount(Value, MaxPageColumns, "Columns", "a page has");
  FColumns = Value;
  FColumnPositions->Clear();
  if (Value > 0) {
    // Paper 210 wide with margins of 10 and two columns gives a width of 95 and positions 0 and
    // 95. The result is worked out only here, so set paper and margins before the columns. With 0
    // the positions are just cleared.
    ColumnWidth = (FPaperWidth - LeftMargin - RightMargin) / Value;
    for (int32_t I = 0; I < Value; ++I) FColumnPositions->Add(FloatToStr(I * ColumnWidth));
  }
}

void TrptReportPage::ApplyPrinterDefaults() {
  LeftMargin = RightMargin = TopMargin = BottomMargin = 10;
  TrptCustomPrinter* Pr = ReportPrinters()->Printer();
  // Without a printer only the margins change.
  if (!Pr) return UpdatePageSize();
  FPaperSize = Pr->DefPaper;
  FPaperWidth = Pr->DefPaperWidth;
  FPaperHeight = Pr->DefPaperHeight;
  // The fields are set directly, because SetOrientation would swap the dimensions and turn the
  // margins just assigned.
  FOrientation = Pr->DefOrientation;
  UpdatePageSize();
}

void TrptReportPage::LayoutAlignedChildren() {
  // Children align inside the printable area; the page's own size goes back to the paper after.
  TrptComponent::SetWidth(PrintableWidth());
  TrptComponent::SetHeight(PrintableHeight());
  TrptPage::LayoutAlignedChildren();
  // Bands are sized after the alignment, since their extent depends on where it left them.
  for (TrptComponent* C : Objects()) SizeBand(C);
  UpdatePageSize();
}

// Sizes a single band against the same printable area, without aligning the page's other children
// again.
void TrptReportPage::LayoutChild(TrptComponent* Child) {
  TrptComponent::SetWidth(PrintableWidth());
  TrptComponent::SetHeight(PrintableHeight());
  SizeBand(Child);
  UpdatePageSize();
}

// Vertical bands reach down to the bottom of the area. On a page with several columns most bands
// take the column width, while the kinds tested here keep the full width. The others run from
// their Left to the right edge: at Left 20 in an area 700 wide, a band becomes 680 wide.
void TrptReportPage::SizeBand(TrptComponent* C) {
  auto* B = dynamic_cast<TrptBand*>(C);
  if (!B) return;
  if (B->Vertical) {
    B->SetHeight(Height() - B->Top());
  } else if (FColumns > 1 && !dynamic_cast<TrptNullBand*>(B) && !dynamic_cast<TrptReportSummary*>(B) &&
             !dynamic_cast<TrptPageHeader*>(B) && !dynamic_cast<TrptPageFooter*>(B) &&
             !dynamic_cast<TrptReportTitle*>(B) && !dynamic_cast<TrptOverlay*>(B)) {
    // ColumnWidth is in paper units, hence the conversion.
    B->SetWidth(ColumnWidth * fr01cm);
  } else {
    B->SetWidth(Width() - B->Left());
  }
  // Comes last, because the children align to the band's new size.
  B->LayoutAlignedChildren();
}

void TrptReportPage::DrawBackground(TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
                                    long double OffsetY) {
  FBackground->SetWidth(PrintableWidth());
  FBackground->SetHeight(PrintableHeight());
  // The background has its size by now even when it is not drawn.
  if (!BackPictureVisible || (PrintingNow && !BackPicturePrintable)) return;
  FBackground->RenderTo(Canvas, ScaleX, ScaleY, OffsetX + ScaleX * LeftMargin * fr01cm,
                        OffsetY + ScaleY * TopMargin * fr01cm);
}

TrptDialogPage::TrptDialogPage(TComponent* AOwner) : TrptPage(AOwner), FForm(std::make_unique<TrptDialogForm>(this)) {
  NameStem = "DialogForm";
  Font()->SetName("Tahoma");
  Font()->SetSize(8);
}

TrptDialogPage::~TrptDialogPage() {
  // The dialog controls own their window controls: they leave the form before it goes.
  while (FForm->ControlCount() > 0) FForm->Controls(FForm->ControlCount() - 1)->SetParent(nullptr);
}

TWinControl* TrptDialogPage::DialogForm() const { return FForm.get(); }

int TrptDialogPage::ModalResult() const { return FForm->ModalResult(); }

// Copies the page's settings to the form. A width or height that rounds to 0 or less keeps the
// form's own, and a client size above 0 is applied last, so it overrides the outer size.
void TrptDialogPage::ApplyToForm() {
  TrptDialogForm* F = FForm.get();
  F->SetCaption(Caption);
  F->SetColor(Color);
  F->Font()->Assign(Font());
  F->SetPosition(Position);
  F->SetWindowState(WindowState);
  F->SetBounds(int(Round(Left())), int(Round(Top())), int(Round(Width())) > 0 ? int(Round(Width())) : F->Width(),
               int(Round(Height())) > 0 ? int(Round(Height())) : F->Height());
  F->HandleNeeded();  // the client size counts the frame only once the window exists
  if (ClientWidth > 0) F->SetClientWidth(ClientWidth);
  if (ClientHeight > 0) F->SetClientHeight(ClientHeight);
}

// The reverse of ApplyToForm: the page takes over the place and size the form has now.
void TrptDialogPage::TakeFormBounds() {
  SetBounds(FForm->Left(), FForm->Top(), FForm->Width(), FForm->Height());
}

void TrptDialogPage::ConnectFormEvents() {
  TrptDialogForm* F = FForm.get();
  // The handlers hold a pointer to the event name, not a copy, so a name changed later is used the
  // next time the event fires.
  auto Notify = [this](const std::string* Name) {
    return [this, Name](TObject* Sender) {
      if (TrptReport* Rep = Report()) Rep->DoNotifyEvent(Sender, *Name, RunAlways);
    };
  };
  F->OnClick = Notify(&OnClick);
  F->OnDeactivate = Notify(&OnDeactivate);
  F->OnHide = Notify(&OnHide);
  F->OnResize = Notify(&OnResize);
  F->OnActivate = [this](TObject* Sender) {
    // The bounds are stored before the script runs, so its handler finds the current ones on the
    // page.
    TakeFormBounds();
    if (TrptReport* Rep = Report()) Rep->DoNotifyEvent(Sender, OnActivate, RunAlways);
  };
  F->OnShow = [this](TObject* Sender) {
    if (TWinControl* A = FForm->ActiveControl(); A && A->CanFocus()) A->SetFocus();
    if (TrptReport* Rep = Report()) Rep->DoNotifyEvent(Sender, OnShow, RunAlways);
  };
  F->OnCloseQuery = [this](TObject* Sender, bool& CanClose) {
    TrptReport* Rep = Report();
    if (!Rep || OnCloseQuery.empty()) return;
    // The script gets its arguments in an array, and element 1 is read back as the answer. Without
    // a handler CanClose keeps the value it came with.
    Variant Params = VarArrayOf({Variant(Sender), Variant(CanClose)});
    Rep->DoParamEvent(OnCloseQuery, Params, RunAlways);
    CanClose = Params.GetElement({1}).AsBoolean();
  };
  auto KeyEvent = [this](const std::string* Name) {
    return [this, Name](TObject* Sender, WORD& Key, TShiftState Shift) {
      TrptReport* Rep = Report();
      if (!Rep || Name->empty()) return;
      Variant Params = VarArrayOf({Variant(Sender), Variant(int32_t(Key)), Variant(int32_t(Shift.Bits()))});
      Rep->DoParamEvent(*Name, Params, RunAlways);
      // The script can replace the key by changing its second argument.
      Key = WORD(Params.GetElement({1}).AsInteger());
    };
  };
  F->OnKeyDown = KeyEvent(&OnKeyDown);
  F->OnKeyUp = KeyEvent(&OnKeyUp);
  F->OnKeyPress = [this](TObject* Sender, char32_t& Key) {
    TrptReport* Rep = Report();
    if (!Rep || OnKeyPress.empty()) return;
    std::string K;
    AppendCodePoint(K, Key);
    Variant Params = VarArrayOf({Variant(Sender), Variant(K)});
    Rep->DoParamEvent(OnKeyPress, Params, RunAlways);
    std::string Back = Params.GetElement({1}).AsString();
    size_t At = 0;
    // Only the first character of the returned text counts, so "ab" becomes "a". An empty text
    // turns the key into 0.
    Key = Back.empty() ? U'\0' : NextCodePoint(Back, At);
  };
  F->OnMouseMove = [this](TObject*, TShiftState, int, int) {
    if (TrptReport* Rep = Report()) Rep->SetProgressMessage("", true);
  };
  F->OnEdited = [this](TObject*) { TakeFormBounds(); };
}

int TrptDialogPage::ShowModal() {
  TrptReport* Rep = Report();
  // Worked out anew for each showing; the event handlers read it when they fire.
  RunAlways = Rep && !Rep->EngineOptions()->DestroyForms;
  if (FForm->Visible()) FForm->Hide();
  // The frame first: the client size the page asks for is measured inside it.
  FForm->SetBorderStyle(BorderStyle);
  // The form is normal only while it is modal. Both ways out, including an exception, set it to
  // stay on top afterwards.
  FForm->SetFormStyle(TFormStyle::fsNormal);
  ApplyToForm();
  ConnectFormEvents();
  int Result = mrNone;
  try {
    Result = FForm->ShowModal();
  } catch (...) {
    FForm->SetFormStyle(TFormStyle::fsStayOnTop);
    throw;
  }
  FForm->SetFormStyle(TFormStyle::fsStayOnTop);
  return Result;
}

std::string TrptDialogPage::GetTypeDescription() const { return ResourceText("obDlgPage"); }

TrptDataPage::TrptDataPage(TComponent* AOwner) : TrptPage(AOwner) {
  NameStem = "Data";
  TrptComponent::SetWidth(1000);
  TrptComponent::SetHeight(1000);
}

std::string TrptDataPage::GetTypeDescription() const { return ResourceText("obDataPage"); }

// ---- bands

TrptBand::TrptBand(TComponent* AOwner) : TrptReportComponent(AOwner) { NameStem = "Band"; }

// Also withdraws this band's request to be notified when the child is freed.
TrptBand::~TrptBand() { SetChild(nullptr); }

std::string TrptBand::GetTypeDescription() const { return ResourceText("obBand"); }

void TrptBand::Notification(TComponent* AComponent, TOperation Operation) {
  TrptReportComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FChild) FChild = nullptr;
}

void TrptBand::SetChild(TrptChild* Value) {
  if (Value == FChild) return;
  // Follows the chain of the new child before anything changes, so a refused call leaves the old
  // child in place. With A to B to C, giving C the child A walks A, B, C and meets this band. As
  // each link is tested when it is made, the walk comes to an end.
  for (TrptBand* B = Value; B; B = B->Child())
    if (B == this) throw Exception("Circular child reference is not allowed");
  if (FChild) FChild->RemoveFreeNotification(this);
  FChild = Value;
  if (FChild) FChild->FreeNotification(this);
}

namespace {
// On dot-matrix pages bands stand on the character grid.
bool OnCharacterGrid(const TrptBand* B) {
  // Only the direct parent counts, so a band without a page as its parent is not moved to the
  // grid.
  auto* Page = dynamic_cast<const TrptReportPage*>(B->Parent());
  return Page && Page->OnCharacterGrid();
}
}  // namespace

void TrptBand::SetLeft(long double Value) {
  // Columns of the grid are 9.6 wide: 25 is 2.6 columns, rounds to 3 and becomes 28.8.
  if (OnCharacterGrid(this)) Value = Round(Value / 9.6L) * 9.6L;
  TrptReportComponent::SetLeft(Value);
}

void TrptBand::SetTop(long double Value) {
  // Rows are 17 high: 40 is 2.35 rows, rounds to 2 and becomes 34.
  if (OnCharacterGrid(this)) Value = Round(Value / 17) * 17.0L;
  TrptReportComponent::SetTop(Value);
}

void TrptBand::SetHeight(long double Value) {
  if (OnCharacterGrid(this)) Value = Round(Value / 17) * 17.0L;
  TrptReportComponent::SetHeight(Value);
}

TrptDataBand::TrptDataBand(TComponent* AOwner) : TrptBand(AOwner) {}

TrptDataBand::~TrptDataBand() {
  // Detached first, because the attached set may be the band's own, which the next statement
  // destroys.
  SetDataSet(nullptr);
  FVirtual.reset();
}

// Made on first use, with its end set by count, so it yields FRowCount records.
TrptUserDataSet* TrptDataBand::VirtualDataSet() {
  if (!FVirtual) {
    FVirtual = std::make_unique<TrptUserDataSet>(nullptr);
    FVirtual->RangeEnd = reCount;
    FVirtual->RangeEndCount = FRowCount;
  }
  return FVirtual.get();
}

// Has a side effect: when the band prints its own rows and no data set is attached, its own is
// created and attached. BuildBandTree decides PrintsOwnRows, so the tree must be built before this
// is called.
TrptDataSet* TrptDataBand::RecordSource() {
  if (PrintsOwnRows && !DataSet()) SetDataSet(VirtualDataSet());
  return DataSet();
}

void TrptDataBand::ReleaseOwnRows() {
  // A data set that came from elsewhere stays attached. The band's own is detached before it is
  // destroyed, and the next RecordSource call makes a new one.
  if (!PrintsOwnRows || !FVirtual || DataSet() != FVirtual.get()) return;
  SetDataSet(nullptr);
  FVirtual.reset();
}

std::string TrptDataBand::GetTypeDescription() const { return ResourceText("obDataBand"); }

void TrptDataBand::Notification(TComponent* AComponent, TOperation Operation) {
  TrptBand::Notification(AComponent, Operation);
  if (Operation == opRemove) FDataSetLink.Removed(AComponent);
}

void TrptReportPage::SetPageCount(int32_t Value) {
  CheckReportCount(Value, MaxPageCount, "PageCount", "a page prints");
  // A value below 1 that gets past the check leaves the old count.
  if (Value >= 1) FPageCount = Value;
}

void TrptDataBand::SetColumns(int32_t Value) {
  CheckReportCount(Value, MaxPageColumns, "Columns", "a band has");
  Columns = Value;
}

void TrptDataBand::SetRowCount(int32_t Value) {
  CheckReportCount(Value, MaxRecordCount, "RowCount", "a band prints");
  FRowCount = Value;
  // An own row set that already exists has to follow the new count.
  if (FVirtual) FVirtual->RangeEndCount = Value;
}

// A column past the last goes back to 1, and column 1 starts a new row, so the stored bottom is
// cleared. Column 3 with width 200 and gap 10 puts the band at Left 420.
void TrptDataBand::SetCurrentColumn(int32_t N) {
  if (N > Columns) N = 1;
  FColumn = N;
  if (N == 1) ColumnRowBottom = 0;
  SetLeft((N - 1) * (ColumnWidth + ColumnGap));
}

std::string TrptGroupHeader::DiffAgainstOriginal(TrptComponent* T) {
  std::string Out = TrptBand::DiffAgainstOriginal(T);
  // The name is the one ApplyDrillState built, and the same text is looked up in ToggledGroups.
  if (DrillDown) Out += " DrillName=\"" + DrillName + "\"";
  return Out;
}

// BuildBandTree compares these numbers to find levels and neighbours, so the order of the
// enumerators must not change. Null gives 0, which is outside its ranges.
int BandKindIndex(const TrptBand* B) {
  const TrptBandKind K = B ? B->Kind() : TrptBandKind::None;
  return K == TrptBandKind::None ? 0 : int(K);
}

// ---- subreport

TrptSubreport::TrptSubreport(TComponent* AOwner) : TrptView(AOwner) {
  NameStem = "SubReport";
  Frame()->Typ = TrptFrameTypes{ftLeft, ftRight, ftTop, ftBottom};
  SetParentFont(false);
  Font()->SetName("Tahoma");
  Font()->SetSize(8);
  Color = clSilver;
  // Clears this one style bit and leaves the others.
  ObjectStyle &= uint8_t(~osCopiedToPrepared);
}

TrptSubreport::~TrptSubreport() { SetPage(nullptr); }

std::string TrptSubreport::GetTypeDescription() const { return ResourceText("obSubRep"); }

void TrptSubreport::Notification(TComponent* AComponent, TOperation Operation) {
  TrptView::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FPage) FPage = nullptr;
}

void TrptSubreport::SetPage(TrptReportPage* Value) {
  if (FPage == Value) return;
  if (FPage) {
    // The page's back pointer is cleared only while it still names this subreport. If S1 and then
    // S2 take the same page, it names S2, and S1 letting go must not break that link.
    if (FPage->SubReport == this) FPage->SubReport = nullptr;
    FPage->RemoveFreeNotification(this);
  }
  FPage = Value;
  if (FPage) {
    FPage->SubReport = this;
    // Lets Notification clear FPage if the page is freed first.
    FPage->FreeNotification(this);
  }
}

void TrptSubreport::RenderTo(TCanvas* ACanvas, long double AScaleX, long double AScaleY, long double AOffsetX,
                             long double AOffsetY) {
  TrptView::RenderTo(ACanvas, AScaleX, AScaleY, AOffsetX, AOffsetY);
  ACanvas->Font()->Assign(Font());
  // With a clear brush the name is written over the view without a filled box behind it.
  ACanvas->Brush()->SetStyle(bsClear);
  ACanvas->TextOut(X + 2, Y + 2, Name());
}
