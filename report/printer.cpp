/*
 * Turns printer settings into device contexts and reads paper sizes and margins back from them in
 * millimetres. TrptPrinters owns the printers and initialises one when it is selected; Init opens
 * it, makes an information context and records the defaults. Later changes of paper, bin or duplex
 * go into the DEVMODE first, then Setup feeds a new context and UpdateDeviceCaps measures the
 * result. A document runs BeginDoc, pages, EndDoc, and the Printing flag decides which kind of
 * context RecreateContext makes. Raw jobs bypass the context: their text is gathered in a buffer
 * and handed over whole.
 */
#include "report/printer.h"

#include <cmath>

#include "classlib/sysutils.h"
#include "platform/core/errors.h"
#include "report/resources.h"
#include "report/utils.h"

// ---- paper table

const std::vector<TrptPaperSize>& PaperTable() {
  // Sizes are in tenths of a millimetre, so row 9 (2100 x 2970) is 210 x 297 mm. The table is
  // built on the first call and shared afterwards.
  static const std::vector<TrptPaperSize> Table = {
      {1, 2159, 2794},  {2, 2159, 2794},  {3, 2794, 4318},  {4, 4318, 2794},   {5, 2159, 3556},  {6, 1397, 2159},
      {7, 1842, 2667},  {8, 2970, 4200},  {9, 2100, 2970},  {10, 2100, 2970},  {11, 1480, 2100}, {12, 2500, 3540},
      {13, 1820, 2570}, {14, 2159, 3302}, {15, 2150, 2750}, {16, 2540, 3556},  {17, 2794, 4318}, {18, 2159, 2794},
      {19, 984, 2254},  {20, 1048, 2413}, {21, 1143, 2635}, {22, 1207, 2794},  {23, 1270, 2921}, {24, 4318, 5588},
      {25, 5588, 8636}, {26, 8636, 11176}, {27, 1100, 2200}, {28, 1620, 2290}, {29, 3240, 4580}, {30, 2290, 3240},
      {31, 1140, 1620}, {32, 1140, 2290}, {33, 2500, 3530}, {34, 1760, 2500},  {35, 1760, 1250}, {36, 1100, 2300},
      {37, 984, 1905},  {38, 920, 1651},  {39, 3778, 2794}, {40, 2159, 3048},  {41, 2159, 3302}, {42, 2500, 3530},
      {43, 1000, 1480}, {44, 2286, 2794}, {45, 2540, 2794}, {46, 3810, 2794},  {47, 2200, 2200}, {50, 2355, 3048},
      {51, 2355, 3810}, {52, 2969, 4572}, {53, 2354, 3223}, {54, 2101, 2794},  {55, 2100, 2970}, {56, 2355, 3048},
      {57, 2270, 3560}, {58, 3050, 4870}, {59, 2159, 3223}, {60, 2100, 3300},  {61, 1480, 2100}, {62, 1820, 2570},
      {63, 3220, 4450}, {64, 1740, 2350}, {65, 2010, 2760}, {66, 4200, 5940},  {67, 2970, 4200}, {68, 3220, 4450},
  };
  return Table;
}

// Scans the table for the id and divides by ten: id 1 gives 215.9 x 279.4 mm. The outputs are
// written only on a match.
bool GetPaperDimensions(int PaperId, long double& Width, long double& Height) {
  for (const TrptPaperSize& P : PaperTable())
    if (P.Id == PaperId) {
      Width = P.Width / 10.0L;
      Height = P.Height / 10.0L;
      return true;
    }
  return false;
}

// ---- canvas

void TrptPrinterCanvas::UpdateFont() {
  // The vertical resolution is the one that counts for font height. A missing printer or an
  // unknown resolution leaves the font alone.
  int Dpi = Printer ? Printer->DPI.Y : 0;
  if (Dpi <= 0 || Font()->PixelsPerInch() == Dpi) return;
  // The point size is read before the resolution changes and set again after, so the pixel height
  // is worked out anew: 10 points at 600 dpi is about 83 pixels.
  int Size = Font()->Size();
  Font()->SetPixelsPerInch(Dpi);
  Font()->SetSize(Size);
}

// The font is matched to the printer before the base class goes on, so a font assigned since the
// last drawing is corrected in time.
void TrptPrinterCanvas::Changing() {
  UpdateFont();
  TCanvas::Changing();
}

// ---- common printer

TrptCustomPrinter::TrptCustomPrinter(const std::string& AName, const std::string& APort)
    : Canvas(std::make_unique<TrptPrinterCanvas>(this)), Name(AName), Port(APort) {
  // These two entries must stay first: PaperNameToNumber falls back to the front of Papers, and
  // derived printers append their own entries behind them.
  Bins.push_back({ReportResources()->Lookup("prDefault"), DMBIN_AUTO});
  Papers.push_back({ReportResources()->Lookup("prCustom"), kCustomPaper});
}

TrptCustomPrinter::~TrptCustomPrinter() = default;

int TrptCustomPrinter::PaperIndexOf(int PaperId) const {
  for (size_t i = 0; i < Papers.size(); ++i)
    if (Papers[i].Id == PaperId) return int(i);
  return -1;
}

int TrptCustomPrinter::PaperNameToNumber(const std::string& AName) const {
  for (const TrptPrinterChoice& P : Papers)
    if (P.Name == AName) return P.Id;
  return Papers.front().Id;
}

// ---- virtual printer

void TrptVirtualPrinter::Init() {
  if (Initialized) return;
  DPI = TPoint(600, 600);
  DefPaper = kDefaultPaper;
  DefOrientation = TPrinterOrientation::poPortrait;
  DefPaperWidth = 210;
  DefPaperHeight = 297;
  // Appended behind the custom entry, so table row i sits at index i + 1 of Papers.
  for (const TrptPaperSize& P : PaperTable()) Papers.push_back({"", P.Id});
  Bin = -1;
  Duplex = -1;
  Initialized = true;
}

// A table paper is turned for landscape, so A4 becomes 297 x 210. A custom size, or an id the
// table lacks, is stored as custom with Width and Height taken as given, without turning them.
void TrptVirtualPrinter::SetViewParams(int PaperSize, long double Width, long double Height,
                                       TPrinterOrientation AOrientation) {
  long double W = 0, H = 0;
  if (PaperSize != kCustomPaper && GetPaperDimensions(PaperSize, W, H)) {
    bool Landscape = AOrientation == TPrinterOrientation::poLandscape;
    PaperWidth = Landscape ? H : W;
    PaperHeight = Landscape ? W : H;
    Paper = PaperSize;
  } else {
    Paper = kCustomPaper;
    PaperWidth = Width;
    PaperHeight = Height;
  }
  Orientation = AOrientation;
  LeftMargin = TopMargin = RightMargin = BottomMargin = 5;
}

// Printing uses the same layout as the view; only the bin is kept, while duplex and copies have no
// effect without a device.
void TrptVirtualPrinter::SetPrintParams(int PaperSize, long double Width, long double Height,
                                        TPrinterOrientation AOrientation, int ABin, TrptDuplexMode, int) {
  SetViewParams(PaperSize, Width, Height, AOrientation);
  Bin = ABin;
}

// ---- printers of the print layer

std::function<TPrinterCaps(const std::string&)> TrptPrinter::CapsSource = GetPrinterCaps;

namespace {
constexpr int kFirstTrayBin = 257;  // ids of the printer's own paper sources
short Orient(TPrinterOrientation O) {
  return O == TPrinterOrientation::poLandscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
}
// Rounds instead of truncating, so 215.9 mm gives 2159 even if the product falls just below it. A
// short limits the size to 3276.7 mm.
short Tenths(long double Mm) { return short(std::lround(double(Mm * 10))); }
}  // namespace

TrptPrinter::TrptPrinter(const std::string& AName, const std::string& APort) : TrptCustomPrinter(AName, APort) {}

TrptPrinter::~TrptPrinter() {
  // The abort comes first because it ends by making a fresh information context, which Close then
  // deletes.
  if (Printing) Abort();
  Close();
}

// Translates the DEVMODE for the print layer. Margins come from the matching entry of FPaperCaps;
// a custom size has no entry, so none are filled in for it.
TPrintSetup TrptPrinter::Setup() const {
  TPrintSetup S;
  S.Printer = Name;
  S.Dpi = kResolution;
  ApplyDevMode(FDevMode, S);
  if (FDevMode.dmPaperSize != DMPAPER_USER)
    for (const TPaperInfo& P : FPaperCaps)
      if (P.Id == FDevMode.dmPaperSize) {
        S.MarginLeftMm = P.MarginLeft / 10.0;
        S.MarginTopMm = P.MarginTop / 10.0;
        S.MarginRightMm = P.MarginRight / 10.0;
        S.MarginBottomMm = P.MarginBottom / 10.0;
        break;
      }
  // Undoes the numbering of Open: source 258 is FTrays[1]. DMBIN_AUTO lies below 257, gives a
  // negative index and so names no tray.
  int Source = FDevMode.dmDefaultSource - kFirstTrayBin;
  if (Source >= 0 && Source < int(FTrays.size())) S.Tray = FTrays[size_t(Source)];
  return S;
}

// The print layer has no driver settings to ask for: the printer starts from its capabilities
// (its default paper, portrait, one-sided, automatic paper source).
bool TrptPrinter::Open() {
  TPrinterCaps Caps = CapsSource(Name);
  FDevMode = DEVMODEA();
  // Cuts a long name to the size of the field; Setup uses the full Name instead.
  std::snprintf(FDevMode.dmDeviceName, sizeof FDevMode.dmDeviceName, "%s", Name.c_str());
  FDevMode.dmPaperSize = DMPAPER_A4;
  // The default paper is known by name only, so its id is looked up; A4 stays when no name
  // matches.
  for (const TPaperInfo& P : Caps.Papers)
    if (P.Name == Caps.DefaultPaper && P.Id != DMPAPER_USER) FDevMode.dmPaperSize = P.Id;
  FDevMode.dmOrientation = DMORIENT_PORTRAIT;
  FDevMode.dmDuplex = DMDUP_SIMPLEX;
  FDevMode.dmDefaultSource = DMBIN_AUTO;
  FDevMode.dmPrintQuality = kResolution;
  FDevMode.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_DUPLEX | DM_DEFAULTSOURCE;
  // Every paper and source the printer names is taken, however many there are.
  for (const TPaperInfo& P : Caps.Papers)
    if (P.Id != DMPAPER_USER) Papers.push_back({P.Name, P.Id});
  FTrays = Caps.Trays;
  FPaperCaps = Caps.Papers;
  for (size_t i = 0; i < FTrays.size(); ++i) Bins.push_back({FTrays[i], kFirstTrayBin + int(i)});
  FOpen = true;
  return true;
}

void TrptPrinter::Close() {
  // The canvas lets go of the context before it is deleted, so it never holds a dead handle.
  Canvas->SetHandle(nullptr);
  if (FDC) DeleteDC(FDC);
  FDC = nullptr;
  FOpen = false;
}

// Replaces the context by one built from the current DEVMODE. Callers must set Printing and the
// DEVMODE fields beforehand, and must read the capabilities again if the paper changed.
void TrptPrinter::RecreateContext() {
  Canvas->SetHandle(nullptr);
  if (FDC) DeleteDC(FDC);
  TPrintSetup S = Setup();
  FDC = Printing ? CreatePrinterDC(S) : CreatePrinterIC(S);
  Canvas->SetHandle(FDC);
  Canvas->Refresh();
  Canvas->UpdateFont();
}

bool TrptPrinter::UpdateDeviceCaps() {
  // Without a context the resolution becomes 0, which ends the method before the divisions below
  // and leaves the former sizes and margins in place.
  DPI = FDC ? TPoint(GetDeviceCaps(FDC, LOGPIXELSX), GetDeviceCaps(FDC, LOGPIXELSY)) : TPoint(0, 0);
  if (DPI.X == 0 || DPI.Y == 0) {
    ErrorBox("Printer selected is not valid");
    return false;
  }
  // Dots to whole millimetres: 4960 dots at 600 dpi are 209.97 mm, rounded to 210.
  auto Mm = [](int Dots, int Dpi) { return std::nearbyint(Dots / double(Dpi) * 25.4); };
  PaperHeight = Mm(GetDeviceCaps(FDC, PHYSICALHEIGHT), DPI.Y);
  PaperWidth = Mm(GetDeviceCaps(FDC, PHYSICALWIDTH), DPI.X);
  LeftMargin = Mm(GetDeviceCaps(FDC, PHYSICALOFFSETX), DPI.X);
  TopMargin = Mm(GetDeviceCaps(FDC, PHYSICALOFFSETY), DPI.Y);
  // The device reports only the left and top offsets, so the far margins are what remains: width
  // 210, printable 200 and left 5 leave 5 on the right.
  RightMargin = PaperWidth - Mm(GetDeviceCaps(FDC, HORZRES), DPI.X) - LeftMargin;
  BottomMargin = PaperHeight - Mm(GetDeviceCaps(FDC, VERTRES), DPI.Y) - TopMargin;
  return true;
}

void TrptPrinter::Init() {
  // A printer already initialised is left as it is, so selecting it again costs nothing and keeps
  // its settings.
  if (Initialized || !Open()) return;
  RecreateContext();
  if (!UpdateDeviceCaps()) {
    Close();
    return;
  }
  // The defaults are taken while the DEVMODE still holds what Open put there; EndDoc and
  // SetPrintParams return to the bin and duplex saved here.
  DefPaper = FDevMode.dmPaperSize;
  DefBin = FDevMode.dmDefaultSource;
  DefDuplex = FDevMode.dmDuplex;
  Paper = DefPaper;
  DefPaperWidth = PaperWidth;
  DefPaperHeight = PaperHeight;
  DefOrientation =
      FDevMode.dmOrientation == DMORIENT_PORTRAIT ? TPrinterOrientation::poPortrait : TPrinterOrientation::poLandscape;
  Orientation = DefOrientation;
  Bin = -1;
  Duplex = -1;
  Initialized = true;
}

void TrptPrinter::SetViewParams(int PaperSize, long double Width, long double Height,
                                TPrinterOrientation AOrientation) {
  if (PaperSize == kCustomPaper) {
    // The margins of A4 in that orientation, the size as given.
    SetViewParams(kDefaultPaper, 0, 0, AOrientation);
    // The inner call has recorded A4 and its size; these lines and the shared end of the method
    // replace them, while the measured margins stay.
    PaperWidth = Width;
    PaperHeight = Height;
  } else {
    if (!FOpen) return;
    // Assigned rather than added, so custom length and width flags left by SetPrintParams are
    // dropped.
    FDevMode.dmFields = DM_ORIENTATION | DM_PAPERSIZE;
    FDevMode.dmPaperSize = short(PaperSize);
    FDevMode.dmOrientation = Orient(AOrientation);
    RecreateContext();
    // On failure Paper and Orientation keep describing the last setting that worked.
    if (!UpdateDeviceCaps()) return;
  }
  Paper = PaperSize;
  Orientation = AOrientation;
}

void TrptPrinter::SetPrintParams(int PaperSize, long double Width, long double Height, TPrinterOrientation AOrientation,
                                 int ABin, TrptDuplexMode ADuplex, int Copies) {
  if (!FOpen) return;
  FDevMode.dmFields |= DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES;
  if (PaperSize == kCustomPaper) {
    FDevMode.dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
    bool Portrait = AOrientation == TPrinterOrientation::poPortrait;
    // The device size is always given upright.
    FDevMode.dmPaperLength = Tenths(Portrait ? Height : Width);
    // A landscape page of 297 x 210 mm is therefore sent as width 2100 and length 2970, with the
    // turn expressed by dmOrientation alone.
    FDevMode.dmPaperWidth = Tenths(Portrait ? Width : Height);
  } else {
    FDevMode.dmPaperLength = 0;
    FDevMode.dmPaperWidth = 0;
  }
  FDevMode.dmFields |= DM_DEFAULTSOURCE | DM_DUPLEX;
  FDevMode.dmPaperSize = short(PaperSize);
  FDevMode.dmOrientation = Orient(AOrientation);
  FDevMode.dmCopies = short(Copies);
  // A bin set in the printer's properties beats the one passed in; if the outcome is automatic,
  // the printer's default bin is used.
  int Source = Bin != -1 ? Bin : ABin;
  if (Source == DMBIN_AUTO) Source = DefBin;
  FDevMode.dmDefaultSource = short(Source);
  // The DMDUP values are one above the enum: dmVertical (1) becomes 2 and dmHorizontal (2) becomes
  // 3. dmSimplex (3) gives 4, which is no DMDUP value and is mapped to simplex. A Duplex other
  // than -1 overrides them all.
  int Mode = ADuplex == dmNone ? DefDuplex : int(ADuplex) + 1;
  if (Mode == 4) Mode = DMDUP_SIMPLEX;
  if (Duplex != -1) Mode = Duplex;
  FDevMode.dmDuplex = short(Mode);
  // During a document the context must survive, since the job belongs to it, so it is reset in
  // place; otherwise a new one is made.
  if (FDC && Printing) ResetDCA(FDC, &FDevMode);
  else RecreateContext();
  Canvas->Refresh();
  if (UpdateDeviceCaps()) {
    Paper = PaperSize;
    Orientation = AOrientation;
  }
}

void TrptPrinter::BeginDoc() {
  // Must be set before RecreateContext, which would otherwise make an information context that
  // cannot print.
  Printing = true;
  RecreateContext();
  DOCINFOA Info;
  // A local string keeps the text alive while Info points into it.
  std::string DocName = Title.empty() ? std::string("Report") : Title;
  Info.lpszDocName = DocName.c_str();
  Info.lpszOutput = FileName.empty() ? nullptr : FileName.c_str();
  if (!FDC || StartDocA(FDC, &Info) == SP_ERROR) {
    // Fetched at once, because rebuilding the context below may overwrite the last error.
    const DWORD Code = GetLastError();
    std::string Reason = SysErrorMessage(Code);
    Printing = false;
    RecreateContext();
    // the user cancelled choosing the file of a print-to-file printer: nothing to report
    if (FDC && Code == ERROR_CANCELLED) throw EAbort("Printing cancelled");
    throw EPrinter("Cannot print to \"" + Name + "\": " + Reason);
  }
}

void TrptPrinter::BeginPage() {
  if (StartPage(FDC) == SP_ERROR) throw EPrinter(SysErrorMessage(GetLastError()));
}

void TrptPrinter::EndPage() {
  // The leading :: picks the API function; without it the name would find this method.
  if (::EndPage(FDC) == SP_ERROR) throw EPrinter(SysErrorMessage(GetLastError()));
}

bool TrptPrinter::EndDoc() {
  // Never raises: the result tells whether the document was written, and the last error why not.
  bool Ok = FDC && ::EndDoc(FDC) != SP_ERROR;
  // Saved before the context is rebuilt and put back at the end, so the caller can still ask for
  // the reason.
  const DWORD Why = Ok ? ERROR_SUCCESS : GetLastError();
  Printing = false;
  // The properties' choices last for one document; the DEVMODE gets the default bin and duplex
  // back with them.
  Bin = -1;
  Duplex = -1;
  FDevMode.dmFields = DM_DEFAULTSOURCE | DM_DUPLEX;
  FDevMode.dmDefaultSource = short(DefBin);
  FDevMode.dmDuplex = short(DefDuplex);
  RecreateContext();
  if (!Ok) SetLastError(Why);
  return Ok;
}

void TrptPrinter::Abort() {
  if (FDC) AbortDoc(FDC);
  // Run for its cleanup: it clears Printing and returns to an information context. Its result does
  // not matter here.
  EndDoc();
}

void TrptPrinter::BeginRawDoc() {
  RecreateContext();
  FRaw.clear();
  FRawActive = true;
}

void TrptPrinter::WriteRawData(const std::string& Text) {
  if (FRawActive) FRaw += Text;
}

// Sends the collected text as one job and empties the buffer whether or not that worked. Without a
// BeginRawDoc before it, it returns false and sends nothing.
bool TrptPrinter::EndRawDoc() {
  if (!FRawActive) return false;
  FRawActive = false;
  bool Ok = PrintRawData(Name, Title.empty() ? std::string("Report") : Title, FRaw, FileName);
  FRaw.clear();
  return Ok;
}

// ---- printer list

TrptPrinters::TrptPrinters() {
  // Needed before FillPrinters, which selects the default printer by this name.
  FDefaultName = GetDefaultPrinterName();
  FillPrinters(GetPrinterList());
}

TrptPrinters::TrptPrinters(const std::vector<TPrinterInfo>& List) {
  for (const TPrinterInfo& P : List)
    if (P.IsDefault) FDefaultName = P.Name;
  FillPrinters(List);
}

TrptPrinters::~TrptPrinters() = default;

// FNames runs parallel to FPrinters, index for index. Clearing the list destroys the former
// printers, so pointers obtained from Items or Printer end here.
void TrptPrinters::FillPrinters(const std::vector<TPrinterInfo>& List) {
  FPrinters.clear();
  FNames.clear();
  for (const TPrinterInfo& P : List) {
    FPrinters.push_back(std::make_unique<TrptPrinter>(P.Name, ""));
    FNames.push_back(P.Name);
  }
  // never an empty list: without printers the virtual one lays the pages out
  FHasRealPrinters = !FPrinters.empty();
  if (!FHasRealPrinters) {
    FPrinters.push_back(std::make_unique<TrptVirtualPrinter>(ReportResources()->Lookup("prVirtual"), ""));
    FNames.push_back(FPrinters.back()->Name);
  }
  SetPrinterIndex(-1);
}

TrptCustomPrinter* TrptPrinters::Items(int Index) const {
  return Index >= 0 && Index < Count() ? FPrinters[size_t(Index)].get() : nullptr;
}

int TrptPrinters::IndexOf(const std::string& Name) const {
  // The comparison ignores case, and the first match wins.
  for (int i = 0; i < Count(); ++i)
    if (AnsiCompareText(FNames[size_t(i)], Name) == 0) return i;
  return -1;
}

void TrptPrinters::SetPrinterIndex(int Value) {
  // Values other than -1 are stored unchecked; for one outside the list Printer() gives null and
  // no printer is initialised.
  FPrinterIndex = Value == -1 ? IndexOf(DefaultPrinterName()) : Value;
  // with no default printer (none set, or gone) the first one serves, as when the list was made:
  // the dialogs and the print path always have a printer to ask
  if (Value == -1 && FPrinterIndex == -1 && Count() > 0) FPrinterIndex = 0;
  // Printers are initialised only on selection, so listing many does not query the capabilities of
  // each.
  if (TrptCustomPrinter* P = Printer()) P->Init();
}

std::string TrptPrinters::DefaultPrinterName() const { return FDefaultName; }

TrptPrinters* ReportPrinters() {
  static std::unique_ptr<TrptPrinters> Instance;
  if (!Instance) Instance = std::make_unique<TrptPrinters>();
  return Instance.get();
}
