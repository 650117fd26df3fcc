#pragma once
// The report engine's printers: one process-wide list (ReportPrinters) of the printers the print
// layer offers (CUPS destinations and the PDF file printer), each a TrptPrinter that knows its
// papers, bins, resolution and unprintable margins in millimetres and drives print jobs and raw
// jobs; a TrptVirtualPrinter (600 dpi, the 66 standard papers, 5 mm margins) stands in when there
// is no printer at all. Also the table of the 66 standard paper sizes.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classlib/graphics.h"
#include "classlib/printers.h"
#include "platform/print/print.h"

enum class TrptDuplexMode { dmNone, dmVertical, dmHorizontal, dmSimplex };
constexpr TrptDuplexMode dmNone = TrptDuplexMode::dmNone;
constexpr TrptDuplexMode dmVertical = TrptDuplexMode::dmVertical;
constexpr TrptDuplexMode dmHorizontal = TrptDuplexMode::dmHorizontal;
constexpr TrptDuplexMode dmSimplex = TrptDuplexMode::dmSimplex;

// A standard paper: its DMPAPER id and portrait size in tenths of a millimetre.
struct TrptPaperSize {
  int Id;
  int Width, Height;
};
// The 66 rows (ids 1..68 without 48 and 49); id 9 (A4) is the default, 256 a custom size.
const std::vector<TrptPaperSize>& PaperTable();
constexpr int kDefaultPaper = 9;
constexpr int kCustomPaper = 256;
// Width and Height in millimetres (portrait) of a table paper; false, and both untouched, else.
bool GetPaperDimensions(int PaperId, long double& Width, long double& Height);

class TrptCustomPrinter;

// A canvas whose fonts keep their size in points at the printer's resolution.
class TrptPrinterCanvas : public TCanvas {
public:
  explicit TrptPrinterCanvas(TrptCustomPrinter* APrinter) : Printer(APrinter) {}
  void UpdateFont();
  TrptCustomPrinter* Printer;

protected:
  void Changing() override;
};

// A named entry with its id: a paper (DMPAPER id) or a paper source (DMBIN id).
struct TrptPrinterChoice {
  std::string Name;
  int Id = 0;
};

class TrptCustomPrinter : public TObject {
public:
  TrptCustomPrinter(const std::string& AName, const std::string& APort);
  ~TrptCustomPrinter() override;

  // Learns papers, bins and the device's capabilities; runs once.
  virtual void Init() = 0;
  virtual void Abort() = 0;
  virtual void BeginDoc() = 0;
  virtual void BeginPage() = 0;
  virtual void BeginRawDoc() = 0;
  // True when the document reached the printer or its file.
  virtual bool EndDoc() = 0;
  virtual void EndPage() = 0;
  virtual bool EndRawDoc() = 0;
  virtual void WriteRawData(const std::string& Text) = 0;
  // Paper (a table id, or 256 with Width x Height in millimetres) and orientation for the view.
  virtual void SetViewParams(int PaperSize, long double Width, long double Height, TPrinterOrientation AOrientation) = 0;
  virtual void SetPrintParams(int PaperSize, long double Width, long double Height, TPrinterOrientation AOrientation,
                              int ABin, TrptDuplexMode ADuplex, int Copies) = 0;
  // The driver's own settings dialog; false when there is none (the print layer has none).
  virtual bool ShowProperties() = 0;

  // Index in Papers of the paper with that id, -1 when none.
  int PaperIndexOf(int PaperId) const;
  // The id of the paper of that name; the first entry's (256, custom) when there is none.
  int PaperNameToNumber(const std::string& AName) const;

  int Bin = -1, Duplex = -1;  // chosen in the printer's properties; -1 = none, reset after each document
  std::vector<TrptPrinterChoice> Bins;    // the first is "Default" (DMBIN_AUTO)
  std::vector<TrptPrinterChoice> Papers;  // the first is "Custom" (256)
  std::unique_ptr<TrptPrinterCanvas> Canvas;
  TPrinterOrientation DefOrientation = TPrinterOrientation::poPortrait;
  int DefPaper = kDefaultPaper;
  long double DefPaperWidth = 210, DefPaperHeight = 297;
  int DefDuplex = DMDUP_SIMPLEX, DefBin = DMBIN_AUTO;
  TPoint DPI;
  std::string FileName;  // output file of the next document; empty = the printer
  bool Initialized = false;
  std::string Name, Port;
  int Paper = kDefaultPaper;
  long double PaperWidth = 210, PaperHeight = 297;
  long double LeftMargin = 0, TopMargin = 0, RightMargin = 0, BottomMargin = 0;
  TPrinterOrientation Orientation = TPrinterOrientation::poPortrait;
  bool Printing = false;
  std::string Title;
};

// The printer without a device: papers from the table, 600 dpi, 5 mm margins, prints nothing.
class TrptVirtualPrinter : public TrptCustomPrinter {
public:
  using TrptCustomPrinter::TrptCustomPrinter;
  void Init() override;
  void Abort() override {}
  void BeginDoc() override {}
  void BeginPage() override {}
  void BeginRawDoc() override {}
  bool EndDoc() override { return true; }
  void EndPage() override {}
  bool EndRawDoc() override { return true; }
  void WriteRawData(const std::string&) override {}
  void SetViewParams(int PaperSize, long double Width, long double Height, TPrinterOrientation AOrientation) override;
  void SetPrintParams(int PaperSize, long double Width, long double Height, TPrinterOrientation AOrientation, int ABin,
                      TrptDuplexMode ADuplex, int Copies) override;
  bool ShowProperties() override { return false; }
};

// A printer of the print layer. Its settings are a DEVMODE; the device context is an information
// context while idle and a printing context between BeginDoc and EndDoc.
class TrptPrinter : public TrptCustomPrinter {
public:
  TrptPrinter(const std::string& AName, const std::string& APort);
  ~TrptPrinter() override;
  void Init() override;
  void Abort() override;
  // EPrinter with the system's reason when the document cannot be started.
  void BeginDoc() override;
  void BeginPage() override;
  void BeginRawDoc() override;
  bool EndDoc() override;
  void EndPage() override;
  bool EndRawDoc() override;
  void WriteRawData(const std::string& Text) override;
  void SetViewParams(int PaperSize, long double Width, long double Height, TPrinterOrientation AOrientation) override;
  void SetPrintParams(int PaperSize, long double Width, long double Height, TPrinterOrientation AOrientation, int ABin,
                      TrptDuplexMode ADuplex, int Copies) override;
  bool ShowProperties() override { return false; }

  const DEVMODEA& DevMode() const { return FDevMode; }
  HDC Handle() const { return FDC; }
  // Where the capabilities of a printer come from (the print layer; tests put their own).
  static std::function<TPrinterCaps(const std::string&)> CapsSource;
  // The resolution asked of the print layer.
  static constexpr int kResolution = 600;

private:
  bool Open();
  void Close();
  void RecreateContext();
  bool UpdateDeviceCaps();
  TPrintSetup Setup() const;

  DEVMODEA FDevMode;
  bool FOpen = false;
  HDC FDC = nullptr;
  std::vector<std::string> FTrays;     // bin id 257 + i is FTrays[i]
  std::vector<TPaperInfo> FPaperCaps;  // sizes and unprintable margins the printer reports
  std::string FRaw;
  bool FRawActive = false;
};

class TrptPrinters {
public:
  // The print layer's printers.
  TrptPrinters();
  // These printers (tests); an empty list gives the virtual printer.
  explicit TrptPrinters(const std::vector<TPrinterInfo>& List);
  ~TrptPrinters();
  TrptPrinters(const TrptPrinters&) = delete;
  TrptPrinters& operator=(const TrptPrinters&) = delete;

  TrptCustomPrinter* Printer() const { return Items(FPrinterIndex); }
  // Null for an index outside the list.
  TrptCustomPrinter* Items(int Index) const;
  int Count() const { return int(FPrinters.size()); }
  int IndexOf(const std::string& Name) const;
  int PrinterIndex() const { return FPrinterIndex; }
  // -1 selects the default printer (the first when there is none); the selected printer is
  // initialised.
  void SetPrinterIndex(int Value);
  const std::vector<std::string>& Printers() const { return FNames; }
  bool HasRealPrinters() const { return FHasRealPrinters; }
  std::string DefaultPrinterName() const;
  // Lists these printers (the virtual one when there are none) and selects the default.
  void FillPrinters(const std::vector<TPrinterInfo>& List);

private:
  bool FHasRealPrinters = false;
  std::vector<std::string> FNames;
  int FPrinterIndex = -1;
  std::vector<std::unique_ptr<TrptCustomPrinter>> FPrinters;
  std::string FDefaultName;
};

// The process-wide printer list, made on the first call.
TrptPrinters* ReportPrinters();
