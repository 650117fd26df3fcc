/*
 * Shows the print dialog and carries its settings between the controls and the report's print
 * options. The constructor loads the form's layout, fills the lists and draws the pictures;
 * FormShow then copies the options into the controls. OkBClick only checks the input and sets the
 * modal result, and FormHide takes the values over or puts the former printer back. Choosing a
 * printer switches the shared printer list at once, not on OK, which is why the former index is
 * kept. List positions are cast directly to option values, so the order of the list entries
 * matters.
 */
#include "report/print_dialog.h"

#include <cctype>

#include "classlib/streaming.h"
#include "report/options.h"
#include "report/picture_utils.h"
#include "report/printer.h"
#include "report/report.h"
#include "report/report_windows.h"
#include "report/resources.h"
#include "report/utils.h"

namespace {
constexpr int kA4 = 9;

// One sheet: white with a grey edge and a few text lines; Mark (a page number) drawn on it.
void DrawSheet(TCanvas* C, int X, int Y, int W, int H, const std::string& Mark) {
  C->Pen()->SetColor(TColor(0x808080));
  C->Brush()->SetColor(clWhite);
  C->Rectangle(X, Y, X + W, Y + H);
  C->Pen()->SetColor(TColor(0xC0C0C0));
  // Stops short of the lower edge: a sheet 28 high at Y = 2 gets lines at 7, 11, 15, 19 and 23.
  for (int Line = Y + 5; Line < Y + H - 4; Line += 4) {
    C->MoveTo(X + 3, Line);
    C->LineTo(X + W - 3, Line);
  }
  if (Mark.empty()) return;
  // A clear brush keeps the number from painting a box behind itself. It is set back to solid
  // below, so that the next sheet is filled again.
  C->Brush()->SetStyle(TBrushStyle::bsClear);
  C->Font()->SetColor(clBlack);
  C->Font()->SetSize(8);
  C->TextOut(X + W - 9, Y + H - 14, Mark);
  C->Brush()->SetStyle(TBrushStyle::bsSolid);
}

// Fuchsia stands for transparent, so the drawings made on this bitmap must not use it.
void ClearBitmap(TBitmap* B, int W, int H) {
  B->SetSize(W, H);
  B->Canvas()->Brush()->SetColor(clFuchsia);
  B->Canvas()->FillRect(TRect(0, 0, W, H));
  B->SetTransparentColor(clFuchsia);
  B->SetTransparent(true);
}

// Collated: two stacks 3-2-1; not collated: stacks of equal pages.
void DrawCopiesPictures(TImage* Collate, TImage* NonCollate) {
  TBitmap B;
  // The width just fits: the second stack starts at 38, its last sheet is 10 further right and 26
  // wide, which makes 74. Page 3 is drawn first, so page 1 lies on top.
  ClearBitmap(&B, 74, 53);
  for (int Stack = 0; Stack < 2; ++Stack)
    for (int Page = 3; Page >= 1; --Page)
      DrawSheet(B.Canvas(), Stack * 38 + (3 - Page) * 5, (3 - Page) * 5, 26, 33, std::to_string(Page));
  Collate->Picture()->Assign(&B);
  ClearBitmap(&B, 92, 40);
  for (int Stack = 0; Stack < 3; ++Stack)
    for (int Copy = 0; Copy < 2; ++Copy)
      DrawSheet(B.Canvas(), Stack * 32 + Copy * 5, Copy * 5, 22, 30, std::to_string(Stack + 1));
  NonCollate->Picture()->Assign(&B);
}

// The four print modes, 64 x 32 each: as they are, a big page over several sheets, small pages
// on one sheet, a page scaled onto a sheet.
void DrawPrintModes(TImageList* List) {
  List->Clear();
  // The picture's index is the mode's number; PrintModeCBDrawItem draws by list index, so pictures
  // and list entries must keep the same order.
  for (int Mode = 0; Mode < 4; ++Mode) {
    TBitmap B;
    ClearBitmap(&B, 64, 32);
    TCanvas* C = B.Canvas();
    switch (Mode) {
      case 0: DrawSheet(C, 22, 2, 20, 28, ""); break;
      case 1:
        DrawSheet(C, 2, 2, 30, 28, "");
        // The red line at 17 cuts the big page, which runs from 2 to 32, in the middle.
        C->Pen()->SetColor(clRed);
        C->MoveTo(17, 2);
        C->LineTo(17, 30);
        DrawSheet(C, 40, 4, 10, 13, "");
        DrawSheet(C, 51, 4, 10, 13, "");
        break;
      case 2:
        DrawSheet(C, 2, 8, 10, 14, "");
        DrawSheet(C, 14, 8, 10, 14, "");
        DrawSheet(C, 36, 2, 26, 28, "");
        C->Pen()->SetColor(clBlue);
        C->Rectangle(38, 5, 48, 27);
        C->Rectangle(51, 5, 60, 27);
        break;
      default:
        DrawSheet(C, 2, 2, 22, 28, "");
        C->Pen()->SetColor(clBlue);
        C->MoveTo(27, 16);
        C->LineTo(37, 16);
        DrawSheet(C, 42, 8, 14, 18, "");
        break;
    }
    List->AddMasked(&B, clFuchsia);
  }
}

// True when Text is page numbers and ranges "1,3,5-12" or "5-" with pages from 1 up and no
// range running backwards. Checked piece by piece, so a huge range costs nothing here.
bool PageRangesValid(const std::string& Text) {
  // Spaces are dropped before the check, so "1, 3 - 5" is read as "1,3-5".
  std::string S;
  for (char C : Text)
    if (C != ' ') S += C;
  if (S.empty()) return false;
  auto Number = [](const std::string& Piece, int& Value) {
    // At most nine digits, so the value fits an int and std::stoi cannot throw for being out of
    // range.
    if (Piece.empty() || Piece.size() > 9) return false;
    for (char C : Piece)
      if (!std::isdigit(static_cast<unsigned char>(C))) return false;
    Value = std::stoi(Piece);
    return Value >= 1;
  };
  size_t Start = 0;
  // Start may equal the size, so a comma at the end leaves one more, empty item, and "1," is
  // refused.
  while (Start <= S.size()) {
    size_t End = S.find(',', Start);
    std::string Item = S.substr(Start, End == std::string::npos ? std::string::npos : End - Start);
    bool Last = End == std::string::npos;
    size_t Dash = Item.find('-');
    int A = 0, B = 0;
    if (Dash == std::string::npos) {
      if (!Number(Item, A)) return false;
    } else {
      if (!Number(Item.substr(0, Dash), A)) return false;
      // Everything after the first dash must be one number: "1-2-3" leaves "2-3" and fails, while
      // "5-" leaves nothing and is allowed at the end.
      std::string Rest = Item.substr(Dash + 1);
      if (Rest.empty()) {
        if (!Last) return false;  // only the last item runs to the end
      } else if (!Number(Rest, B) || B < A) {
        return false;
      }
    }
    if (Last) break;
    Start = End + 1;
  }
  return true;
}
}  // namespace

TrptPrintDialog::TrptPrintDialog(TComponent* AOwner) : TForm(AOwner) {
  RegisterReportLayouts();
  TLayoutBindings b;
  // The names tie the layout's controls to the fields, and below its events to the methods, so a
  // renamed control or handler has to be changed in the layout as well.
  b.Field("Label12", Label12).Field("Label1", Label1).Field("Label2", Label2).Field("ScaleGB", ScaleGB)
      .Field("OtherGB", OtherGB).Field("NameL", NameL).Field("WhereL", WhereL).Field("WhereL1", WhereL1)
      .Field("DescrL", DescrL).Field("CopiesL", CopiesL).Field("PagSizeL", PagSizeL).Field("PrintL", PrintL)
      .Field("OrderL", OrderL).Field("DuplexL", DuplexL).Field("PrintersCB", PrintersCB)
      .Field("PrintModeCB", PrintModeCB).Field("PagPageSizeCB", PagPageSizeCB).Field("PrintPagesCB", PrintPagesCB)
      .Field("OrderCB", OrderCB).Field("DuplexCB", DuplexCB).Field("PropButton", PropButton).Field("OkB", OkB)
      .Field("CancelB", CancelB).Field("FileCB", FileCB).Field("CollateCB", CollateCB).Field("AllRB", AllRB)
      .Field("CurPageRB", CurPageRB).Field("PageNumbersRB", PageNumbersRB).Field("PageNumbersE", PageNumbersE)
      .Field("CopiesE", CopiesE).Field("UpDown1", UpDown1).Field("CopiesPB", CopiesPB)
      .Field("CollateImg", CollateImg).Field("NonCollateImg", NonCollateImg).Field("PrintModeIL", PrintModeIL)
      .Field("FileDlg", FileDlg);
  b.On("FormShow", this, &TrptPrintDialog::FormShow)
      .On("FormHide", this, &TrptPrintDialog::FormHide)
      .On("FormKeyDown", this, &TrptPrintDialog::FormKeyDown)
      .On("PrintersCBClick", this, &TrptPrintDialog::PrintersCBClick)
      .On("PrintersCBDrawItem", this, &TrptPrintDialog::PrintersCBDrawItem)
      .On("PropButtonClick", this, &TrptPrintDialog::PropButtonClick)
      .On("PageNumbersRBClick", this, &TrptPrintDialog::PageNumbersRBClick)
      .On("PageNumbersEEnter", this, &TrptPrintDialog::PageNumbersEEnter)
      .On("UpDown1Click", this, &TrptPrintDialog::UpDown1Click)
      .On("CollateCBClick", this, &TrptPrintDialog::CollateCBClick)
      .On("CopiesPBPaint", this, &TrptPrintDialog::CopiesPBPaint)
      .On("PrintModeCBClick", this, &TrptPrintDialog::PrintModeCBClick)
      .On("PrintModeCBDrawItem", this, &TrptPrintDialog::PrintModeCBDrawItem)
      .On("OkBClick", this, &TrptPrintDialog::OkBClick);
  // The controls are used from here on, so nothing above may touch them.
  LoadLayout("TrptPrintDialog", b);
  HandleNeeded();  // the client size counts the frame only once the window exists
  SetClientWidth(557);
  SetClientHeight(333);

  SetCaption(LookupById(200));
  Label12->SetCaption(LookupById(201));
  DescrL->SetCaption(LookupById(9));
  Label1->SetCaption(LookupById(202));
  CopiesL->SetCaption(LookupById(203));
  CollateCB->SetCaption(LookupById(204));
  Label2->SetCaption(LookupById(205));
  PrintL->SetCaption(LookupById(206));
  WhereL->SetCaption(LookupById(208));
  OkB->SetCaption(LookupById(1));
  CancelB->SetCaption(LookupById(2));
  PropButton->SetCaption(LookupById(209));
  AllRB->SetCaption(LookupById(3));
  CurPageRB->SetCaption(LookupById(4));
  PageNumbersRB->SetCaption(LookupById(5));
  FileCB->SetCaption(LookupById(210));
  NameL->SetCaption(LookupById(212));
  ScaleGB->SetCaption(LookupById(213));
  PagSizeL->SetCaption(LookupById(214));
  DuplexL->SetCaption(LookupById(216));
  OtherGB->SetCaption(LookupById(207));
  OrderL->SetCaption(LookupById(211));
  FileDlg->Title = LookupById(507);
  FileDlg->Filter = LookupById(510);

  TrptResources* R = ReportResources();
  // WriteOptions reads index 1 as reverse order, and the next lists are cast to enum values by
  // index, so entries cannot be moved freely.
  for (const char* Key : {"poDirect", "poReverse"}) OrderCB->Items()->Add(R->Lookup(Key));
  for (const char* Key : {"ppAll", "ppOdd", "ppEven"}) PrintPagesCB->Items()->Add(R->Lookup(Key));
  PrintPagesCB->SetItemIndex(0);
  for (const char* Key : {"dupDefault", "dupVert", "dupHorz", "dupSimpl"}) DuplexCB->Items()->Add(R->Lookup(Key));
  DuplexCB->SetItemIndex(0);
  for (const char* Key : {"pmDefault", "pmSplit", "pmJoin", "pmScale"}) PrintModeCB->Items()->Add(R->Lookup(Key));
  DrawCopiesPictures(CollateImg, NonCollateImg);
  DrawPrintModes(PrintModeIL);
  CollateCB->SetChecked(true);

  // Only typing is limited to digits by this style; pasted text can still be anything, so OkBClick
  // checks the field again.
  SetWindowLongA(CopiesE->Handle(), GWL_STYLE, GetWindowLongA(CopiesE->Handle(), GWL_STYLE) | ES_NUMBER);
  if (Screen && Screen->PixelsPerInch > 96) PrintersCB->SetItemHeight(19);
  TrptPrinters* P = ReportPrinters();
  for (const std::string& Name : P->Printers()) PrintersCB->Items()->Add(Name);
  PrintersCB->SetItemIndex(P->PrinterIndex());
  // Called directly to fill in the port and the paper list for the current printer.
  PrintersCBClick(this);
  // FormHide goes back to this printer when the dialog is not confirmed.
  PrevPrinterIndex = P->PrinterIndex();
  CollateCBClick(this);
  if (UseRightToLeftAlignment()) FlipChildren(true);

  ShowError = [](const std::string& Text) { ErrorBox(Text); };
  // Returns false when the user gives no file name, which FormHide treats as cancelling the print.
  // Both hooks are optional: one offers a start folder, the other learns the chosen name.
  AskFileName = [this](std::string& FileName) {
    const TrptWindowHooks& Hooks = ReportWindowHooks();
    if (Hooks.PrintFileFolder) FileDlg->InitialDir = Hooks.PrintFileFolder();
    if (!FileDlg->Execute()) return false;
    FileName = FileDlg->FileName;
    if (Hooks.PrintFileChosen) Hooks.PrintFileChosen(FileName);
    return true;
  };
}

int TrptPrintDialog::PaperLine(int PaperId) const {
  TrptCustomPrinter* Printer = ReportPrinters()->Printer();
  int Index = Printer->PaperIndexOf(PaperId);
  int Custom = Printer->PaperIndexOf(256);
  int Line = Index + 1;
  if (Custom >= 0 && Custom < Index) --Line;
  return Line;
}

void TrptPrintDialog::PrintersCBClick(TObject*) {
  TrptPrinters* P = ReportPrinters();
  int Chosen = -1;
  if (PagPageSizeCB->ItemIndex() > 0)
    Chosen = P->Printer()->PaperNameToNumber(PagPageSizeCB->Items()->Strings(PagPageSizeCB->ItemIndex()));
  P->SetPrinterIndex(PrintersCB->ItemIndex());
  TrptCustomPrinter* Printer = P->Printer();
  WhereL1->SetCaption(Printer->Port);
  TStrings* Items = PagPageSizeCB->Items();
  Items->Clear();
  for (const TrptPrinterChoice& Paper : Printer->Papers)
    if (Paper.Id != 256) Items->Add(Paper.Name);
  Items->Insert(0, ReportResources()->Lookup("pgDefault"));
  // If the new printer lacks the remembered paper, the choice falls back to the default entry.
  if (Chosen < 0 || Printer->PaperIndexOf(Chosen) < 0) PagPageSizeCB->SetItemIndex(0);
  else PagPageSizeCB->SetItemIndex(PaperLine(Chosen));
}

void TrptPrintDialog::PrintModeCBClick(TObject*) {
  // Printing pages as they are needs no sheet size, so the list goes back to its default entry and
  // is disabled; no selection at all counts the same.
  if (PrintModeCB->ItemIndex() <= 0) {
    PagPageSizeCB->SetItemIndex(0);
    PagPageSizeCB->SetEnabled(false);
    return;
  }
  PagPageSizeCB->SetEnabled(true);
  if (PagPageSizeCB->ItemIndex() == 0) {
    int A4 = ReportPrinters()->Printer()->PaperIndexOf(kA4);
    if (A4 >= 0) PagPageSizeCB->SetItemIndex(A4);
  }
}

void TrptPrintDialog::PropButtonClick(TObject*) {
  TrptCustomPrinter* Printer = ReportPrinters()->Printer();
  Printer->ShowProperties();
  // The printer's duplex code back to the dialog's list: simplex is the list's last entry.
  int Code = Printer->Duplex;
  // The other codes move down by one: 2 selects entry 1 and 3 selects entry 2. Code 0 gives -1,
  // and the dialog's choice stays as it was.
  int Choice = Code == 1 ? 3 : Code - 1;
  if (Choice > 0) {
    DuplexChoice = Choice;
    DuplexCB->SetItemIndex(Choice);
  }
}

void TrptPrintDialog::CollateCBClick(TObject*) { CopiesPB->Repaint(); }

void TrptPrintDialog::CopiesPBPaint(TObject*) {
  TCanvas* C = CopiesPB->Canvas();
  C->Brush()->SetColor(Color());
  C->FillRect(CopiesPB->ClientRect());
  // The picture follows the check box at paint time, so CollateCBClick only has to repaint.
  TImage* Shown = CollateCB->Checked() ? CollateImg : NonCollateImg;
  DrawBitmapMasked(C, 0, 0, Shown->Picture()->Bitmap());
}

void TrptPrintDialog::PageNumbersEEnter(TObject*) { PageNumbersRB->SetChecked(true); }

void TrptPrintDialog::PageNumbersRBClick(TObject*) {
  // Focus can go only to a control that is showing, and the button may also be checked while the
  // form is still being set up.
  if (Visible() && PageNumbersE->CanFocus()) PageNumbersE->SetFocus();
}

// OkBClick and WriteOptions read the edit field and not the arrows, so its text has to follow
// them.
void TrptPrintDialog::UpDown1Click(TObject*, TUDBtnType) { CopiesE->SetTextValue(std::to_string(UpDown1->Position())); }

void TrptPrintDialog::FormKeyDown(TObject*, WORD& Key, TShiftState) {
  if (Key == VK_F1) ReportResources()->ShowHelp(this);
}

void TrptPrintDialog::PrintersCBDrawItem(TWinControl*, int Index, TRect Rect, TOwnerDrawState) {
  TCanvas* C = PrintersCB->Canvas();
  C->FillRect(Rect);
  // The text starts at 24 whether or not there is an image, so the names stay aligned.
  if (TCustomImageList* Images = ReportResources()->PreviewToolbarImages(); Images && Images->Count() > 2)
    Images->Draw(C, Rect.Left + 2, Rect.Top, 2);
  C->TextOut(Rect.Left + 24, Rect.Top + 1, PrintersCB->Items()->Strings(Index));
}

void TrptPrintDialog::PrintModeCBDrawItem(TWinControl*, int Index, TRect Rect, TOwnerDrawState) {
  TCanvas* C = PrintModeCB->Canvas();
  C->FillRect(Rect);
  PrintModeIL->Draw(C, Rect.Left + 2, Rect.Top + 1, Index);
  // The picture is 64 wide and starts at 2, so text at 74 leaves a gap of 8.
  C->TextOut(Rect.Left + 74, Rect.Top + 10, PrintModeCB->Items()->Strings(Index));
}

void TrptPrintDialog::FormShow(TObject*) {
  // AReport must be set before the form is shown; everything below reads its options.
  TrptPrintOptions* O = AReport->PrintOptions();
  UpDown1->SetPosition(O->Copies);
  CopiesE->SetTextValue(std::to_string(O->Copies));
  CollateCB->SetChecked(O->Collate);
  CollateCBClick(this);
  PageNumbersE->SetTextValue(O->PageNumbers);
  if (!O->PageNumbers.empty()) PageNumbersRB->SetChecked(true);
  PrintPagesCB->SetItemIndex(int(O->PrintPages));
  OrderCB->SetItemIndex(O->Reverse ? 1 : 0);
  PrintModeCB->SetItemIndex(int(O->PrintMode));
  DuplexCB->SetItemIndex(DuplexChoice);
  // Must run before the paper is chosen in the next line, because it can itself change the
  // selected paper.
  PrintModeCBClick(this);
  if (O->PrintMode != pmDefault) PagPageSizeCB->SetItemIndex(PaperLine(O->PrintOnSheet));
}

namespace {
// The table's text of Key; the built-in table has none for the dialog's own refusals, which then
// read as English as the rest of it.
std::string PrintDialogText(const char* Key, const char* English) {
  const std::string Text = ReportResources()->Lookup(Key);
  // A lookup that gives back the key itself counts as a missing text, and the English one is used.
  return Text == Key ? English : Text;
}
}  // namespace

void TrptPrintDialog::OkBClick(TObject*) {
  // Both number fields are checked before anything is taken, so a slip costs nothing.
  int32_t Copies = 0;
  // WriteOptions converts the same text without a check of its own, so nothing but a whole number
  // from 1 up may pass here.
  if (!TryStrToInt(Trim(CopiesE->Text()), Copies) || Copies < 1) {
    ShowError(Format(PrintDialogText("pdBadCopies", "\"%s\" is not a valid number of copies: enter a whole number from 1."),
                     {CopiesE->Text()}));
    if (CopiesE->CanFocus()) CopiesE->SetFocus();
    return;
  }
  // The page field counts only while its button is chosen; otherwise its content is not checked.
  if (PageNumbersRB->Checked() && !PageRangesValid(PageNumbersE->Text())) {
    ShowError(Format(PrintDialogText("pdBadPages", "\"%s\" is not a valid page range. %s"),
                     {PageNumbersE->Text(), LookupById(9)}));
    if (PageNumbersE->CanFocus()) PageNumbersE->SetFocus();
    return;
  }
  // Reached only when all checks have passed; until then the dialog stays open with the focus on
  // the field at fault.
  SetModalResult(mrOk);
}

// Runs however the dialog was closed. The result is tested again at each step, because cancelling
// the file dialog turns OK into cancel halfway through.
void TrptPrintDialog::FormHide(TObject*) {
  TrptPrinters* P = ReportPrinters();
  if (ModalResult() == mrOk) {
    // Clears a file name left from an earlier print, so that without the check box the output goes
    // to the printer.
    P->Printer()->FileName.clear();
    if (FileCB->Checked()) {
      std::string Name;
      // The extension is replaced: "out.txt" becomes "out.prn".
      if (AskFileName(Name)) P->Printer()->FileName = ChangeFileExt(Name, ".prn");
      else SetModalResult(mrCancel);
    }
    // The print that follows hands the print options' output file to the printer: the file
    // chosen here goes there too, or the document would go to the printer after all.
    if (ModalResult() == mrOk) AReport->PrintOptions()->OutputFile = P->Printer()->FileName;
  }
  if (ModalResult() != mrOk) P->SetPrinterIndex(PrevPrinterIndex);
  if (ModalResult() == mrOk) {
    WriteOptions();
    // ExecutePrintDialog reads this after the dialog has closed and stores it in the options.
    DuplexChoice = DuplexCB->ItemIndex();
  }
}

void TrptPrintDialog::WriteOptions() {
  TrptPrintOptions* O = AReport->PrintOptions();
  O->Copies = StrToInt(Trim(CopiesE->Text()));
  O->Collate = CollateCB->Checked();
  // An empty page list means all pages. The current page is the one shown in the preview, or page
  // 1 if the report has none.
  if (AllRB->Checked()) O->PageNumbers.clear();
  else if (CurPageRB->Checked())
    O->PageNumbers = std::to_string(AReport->PreviewPages ? AReport->PreviewPages->CurrentPreviewPage : 1);
  else O->PageNumbers = PageNumbersE->Text();
  O->PrintPages = TrptPrintPages(PrintPagesCB->ItemIndex());
  O->Reverse = OrderCB->ItemIndex() == 1;
  O->PrintMode = TrptPrintMode(PrintModeCB->ItemIndex());
  int Line = PagPageSizeCB->ItemIndex();
  // With no line selected, an empty name is looked up instead of reading the list at -1.
  O->PrintOnSheet = ReportPrinters()->Printer()->PaperNameToNumber(Line >= 0 ? PagPageSizeCB->Items()->Strings(Line) : "");
}

bool ExecutePrintDialog(TrptReport* Report) {
  TrptPrintDialog Dialog(Application);
  // Both members have to be set between construction and ShowModal, since FormShow reads them.
  Dialog.AReport = Report;
  Dialog.DuplexChoice = int(Report->PrintOptions()->DuplexOverride);
  bool Confirmed = Dialog.ShowModal() == mrOk;
  // Only the duplex setting is written back here; FormHide has already stored the rest.
  if (Confirmed) Report->PrintOptions()->DuplexOverride = TrptDuplexMode(Dialog.DuplexChoice);
  return Confirmed;
}
