#pragma once
// The containers of a report's object tree: pages (printable report pages with paper, margins,
// columns and background; dialog pages; the data page), the bands the layout engine prints in
// their eighteen kinds plus the engine's null band, and the subreport object that prints another
// page in its place.
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "classlib/forms.h"
#include "classlib/printers.h"
#include "classlib/strings.h"
#include "report/options.h"
#include "report/shapes.h"
#include "report/view.h"

class TrptBand;
class TrptSubreport;
class TrptUserDataSet;
class TrptDataSet;

class TrptPage : public TrptComponent {
public:
  explicit TrptPage(TComponent* AOwner);
  bool IsPage() const override { return true; }
};

// TrptDuplexMode (dmNone ...) comes with the print options.

// The most columns a page takes. Each has its position text in the page's ColumnPositions, made
// when the count is set; 1000 columns on an A4 page are a fifth of a millimetre wide each.
constexpr int32_t MaxPageColumns = 1000;
// The most times a page prints in one run (PageCount). No report comes near it (the program's own
// print one page); beyond it a template of a few bytes would ask for billions of pages. A data
// band's own rows (RowCount) are bounded as a data set's declared records (MaxRecordCount).
constexpr int32_t MaxPageCount = 10000;

class TrptReportPage : public TrptPage {
public:
  explicit TrptReportPage(TComponent* AOwner);
  ~TrptReportPage() override;
  std::string GetTypeDescription() const override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void LayoutAlignedChildren() override;
  // Sizes one child the way LayoutAlignedChildren does, for a page whose children are built and
  // dropped one at a time; right only when no child of the page is an aligned view.
  void LayoutChild(TrptComponent* Child);

  virtual void SetPaperHeight(long double Value);
  virtual void SetPaperWidth(long double Value);
  virtual void SetPaperSize(int32_t Value);
  // Margins of 10 mm and the current printer's default paper and orientation.
  virtual void ApplyPrinterDefaults();
  // Whether the page's bands stand on a character grid (a dot-matrix page).
  virtual bool OnCharacterGrid() const { return false; }

  TPrinterOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TPrinterOrientation Value);
  long double PaperWidth() const { return FPaperWidth; }
  long double PaperHeight() const { return FPaperHeight; }
  int32_t PaperSize() const { return FPaperSize; }
  int32_t Columns() const { return FColumns; }
  // More than MaxPageColumns raises EPropertyConvertError and leaves the columns as they were.
  void SetColumns(int32_t Value);
  int32_t PageCount() const { return FPageCount; }
  // Below 1 is ignored; more than MaxPageCount raises EPropertyConvertError.
  void SetPageCount(int32_t Value);
  TStrings* ColumnPositions() const { return FColumnPositions.get(); }
  void SetColumnPositions(TStrings* Value) { FColumnPositions->Assign(Value); }
  TStrings* HGuides() const { return FHGuides.get(); }
  void SetHGuides(TStrings* Value) { FHGuides->Assign(Value); }
  TStrings* VGuides() const { return FVGuides.get(); }
  void SetVGuides(TStrings* Value) { FVGuides->Assign(Value); }
  // The background object's picture, colour and frame.
  TrptPictureView* Background() const { return FBackground.get(); }
  TPicture* BackPicture() const { return FBackground->Picture(); }
  void SetBackPicture(TPicture* Value) { FBackground->SetPicture(Value); }
  TColor Color() const { return FBackground->Color; }
  void SetColor(TColor Value) { FBackground->Color = Value; }
  TrptFrame* Frame() const { return FBackground->Frame(); }
  void SetFrame(TrptFrame* Value) { FBackground->SetFrame(Value); }
  TrptDataSet* DataSet() const { return FDataSetLink.Get(); }
  void SetDataSet(TrptDataSet* Value) { FDataSetLink.Set(Value); }
  std::string DataSetName() const { return FDataSetLink.Name(); }
  void SetDataSetName(const std::string& Value) { FDataSetLink.SetName(Value); }

  // The first child that is a T (or derives from it). The engine asks for the footers at every
  // band it places: the answer is kept while the children stay as they are.
  template <class T>
  T* FindBand() const {
    if (FFoundBandsVersion != ObjectsVersion()) {
      FFoundBands.clear();
      FFoundBandsVersion = ObjectsVersion();
    }
    auto [Found, New] = FFoundBands.try_emplace(std::type_index(typeid(T)), nullptr);
    if (New)
      for (TrptComponent* C : Objects()) {
        ++ObjectsLookedAt;
        if (auto* B = dynamic_cast<T*>(C)) {
          Found->second = B;
          break;
        }
      }
    return static_cast<T*>(Found->second);
  }
  bool IsSubReportPage() const { return SubReport != nullptr; }
  // Paints colour, picture and frame into the printable area.
  void DrawBackground(TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
                      long double OffsetY);
  // The printable width and height in report units.
  long double PrintableWidth() const { return (FPaperWidth - LeftMargin - RightMargin) * fr01cm; }
  long double PrintableHeight() const { return (FPaperHeight - TopMargin - BottomMargin) * fr01cm; }

  long double LeftMargin = 0, RightMargin = 0, TopMargin = 0, BottomMargin = 0;
  bool MirrorMargins = false;
  long double ColumnWidth = 0;
  int32_t Bin = 7, BinOtherPages = 7;
  bool BackPictureVisible = true, BackPicturePrintable = true;
  TrptDuplexMode Duplex = dmNone;
  bool EndlessHeight = false, EndlessWidth = false, LargeDesignHeight = false;
  std::string OutlineText;
  bool PrintIfEmpty = true;
  bool PrintOnPreviousPage = false, ResetPageNumbers = false;
  bool TitleBeforeHeader = true;
  std::string OnAfterPrint, OnBeforePrint, OnManualBuild;

  // The subreport that prints this page, and the engine's lists of sub-bands.
  TrptSubreport* SubReport = nullptr;
  std::vector<TrptBand*> SubBands, VSubBands;

protected:
  void UpdatePageSize();
  // Stores a paper size without making it a custom one, then updates the page size.
  void SetPaperDimensions(long double Width, long double Height);

private:
  // A band's width (its height when vertical) from the printable area, then its children's places.
  void SizeBand(TrptComponent* C);

  TPrinterOrientation FOrientation = TPrinterOrientation::poPortrait;
  long double FPaperWidth = 210, FPaperHeight = 297;
  int32_t FPaperSize = 9;
  int32_t FColumns = 0;
  int32_t FPageCount = 1;
  std::unique_ptr<TStringList> FColumnPositions, FHGuides, FVGuides;
  std::unique_ptr<TrptPictureView> FBackground;
  TrptDataSetLink FDataSetLink{this};
  mutable std::unordered_map<std::type_index, TrptComponent*> FFoundBands;
  mutable uint64_t FFoundBandsVersion = ~uint64_t(0);
};

class TrptDialogForm;

// A window of the report shown while it runs. The page owns its form, which hosts the page's
// dialog controls; the page's window properties go to the form when it is shown, and the form's
// place and size come back to the page when the user moves or sizes it.
class TrptDialogPage : public TrptPage {
public:
  explicit TrptDialogPage(TComponent* AOwner);
  ~TrptDialogPage() override;
  std::string GetTypeDescription() const override;
  bool PlacesChildrenAbsolutely() const override { return true; }
  TWinControl* DialogForm() const override;
  TrptDialogForm* Form() const { return FForm.get(); }
  // Shows the form modally with the page's properties and its events running the page's script
  // procedures; the form's modal result.
  int ShowModal();
  // The form's modal result (mrNone before it was shown).
  int ModalResult() const;
  // Set by ShowModal from the report's engine options: the events run also outside a preparation.
  bool RunAlways = false;

  TBorderStyle BorderStyle = TBorderStyle::bsSizeable;
  std::string Caption;
  TColor Color = clBtnFace;
  TPosition Position = TPosition::poScreenCenter;
  TWindowState WindowState = TWindowState::wsNormal;
  int32_t ClientWidth = 0, ClientHeight = 0;
  std::string OnActivate, OnClick, OnCloseQuery, OnDeactivate, OnHide, OnKeyDown, OnKeyPress, OnKeyUp, OnShow,
      OnResize;

private:
  void ApplyToForm();
  void ConnectFormEvents();
  void TakeFormBounds();
  std::unique_ptr<TrptDialogForm> FForm;
};

class TrptDataPage : public TrptPage {
public:
  explicit TrptDataPage(TComponent* AOwner);
  std::string GetTypeDescription() const override;
  bool IsDataPage() const override { return true; }
};

class TrptChild;

// What a band is, numbered as BandKindIndex counts: its place in a report's run. A plain band (a
// null band, a data band of no number) is of no kind.
enum class TrptBandKind : uint8_t {
  ReportTitle,
  ReportSummary,
  PageHeader,
  PageFooter,
  Header,
  Footer,
  MasterData,
  DetailData,
  SubdetailData,
  DataBand4,
  DataBand5,
  DataBand6,
  GroupHeader,
  GroupFooter,
  Child,
  ColumnHeader,
  ColumnFooter,
  Overlay,
  None
};

class TrptBand : public TrptReportComponent {
public:
  explicit TrptBand(TComponent* AOwner);
  ~TrptBand() override;
  std::string GetTypeDescription() const override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void RenderTo(TCanvas*, long double, long double, long double, long double) override {}
  void SetLeft(long double Value) override;
  void SetTop(long double Value) override;
  void SetHeight(long double Value) override;
  // The kind each band class is (a class derived from one is of its kind).
  virtual TrptBandKind Kind() const { return TrptBandKind::None; }

  TrptChild* Child() const { return FChild; }
  // Raises "Circular child reference is not allowed" when the chain would come back here.
  void SetChild(TrptChild* Value);
  bool Overflow() const { return FOverflow; }
  void SetOverflow(bool Value) { FOverflow = Value; }

  bool Vertical = false;
  TrptRareString OnAfterCalcHeight, OnAfterPrint, OnBeforePrint;
  // Published by the kinds that have them.
  bool AllowSplit = false, KeepChild = false, PrintChildIfInvisible = false, StartNewPage = false,
       Stretched = false, ReprintOnNewPage = false;
  bool PrintOnFirstPage = true, PrintOnLastPage = true;
  bool PrintOnTop = false;

  // Engine state.
  std::vector<TrptBand*> LinkedBands;
  TrptBand* Header = nullptr;
  TrptBand* Footer = nullptr;
  TrptBand* Group = nullptr;
  int32_t RecordNo = 0, RecordNoThrough = 0;
  int32_t OwnObjectCount = -1;
  // ObjectsVersion() when ShiftDependents were worked out: a child that came or went since
  // (a script's, or the engine's copies) has them worked out again.
  uint64_t ShiftTreeVersion = 0;
  bool HasVerticalCells = false;
  long double OutputHeight = 0;

protected:
  bool DiffAlwaysWritesTop() const override { return true; }

private:
  TrptChild* FChild = nullptr;
  bool FOverflow = false;
};

class TrptReportTitle : public TrptBand {
public:
  using TrptBand::TrptBand;
  TrptBandKind Kind() const override { return TrptBandKind::ReportTitle; }
};
class TrptReportSummary : public TrptBand {
public:
  using TrptBand::TrptBand;
  TrptBandKind Kind() const override { return TrptBandKind::ReportSummary; }
};
class TrptChild : public TrptBand {
public:
  using TrptBand::TrptBand;
  TrptBandKind Kind() const override { return TrptBandKind::Child; }
};
class TrptHeader : public TrptBand {
public:
  using TrptBand::TrptBand;
  TrptBandKind Kind() const override { return TrptBandKind::Header; }
};
class TrptFooter : public TrptBand {
public:
  using TrptBand::TrptBand;
  TrptBandKind Kind() const override { return TrptBandKind::Footer; }
};
class TrptPageHeader : public TrptBand {
public:
  using TrptBand::TrptBand;
  TrptBandKind Kind() const override { return TrptBandKind::PageHeader; }
};
class TrptPageFooter : public TrptBand {
public:
  using TrptBand::TrptBand;
  TrptBandKind Kind() const override { return TrptBandKind::PageFooter; }
};
class TrptColumnHeader : public TrptBand {
public:
  using TrptBand::TrptBand;
  TrptBandKind Kind() const override { return TrptBandKind::ColumnHeader; }
};
class TrptColumnFooter : public TrptBand {
public:
  using TrptBand::TrptBand;
  TrptBandKind Kind() const override { return TrptBandKind::ColumnFooter; }
};
class TrptOverlay : public TrptBand {
public:
  using TrptBand::TrptBand;
  TrptBandKind Kind() const override { return TrptBandKind::Overlay; }
};
class TrptNullBand : public TrptBand { public: using TrptBand::TrptBand; };

class TrptDataBand : public TrptBand {
public:
  explicit TrptDataBand(TComponent* AOwner);
  ~TrptDataBand() override;
  std::string GetTypeDescription() const override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  int32_t RowCount() const { return FRowCount; }
  // A band without a data set prints RowCount rows of its own virtual data set. More than
  // MaxRecordCount raises EPropertyConvertError and leaves the count as it was.
  void SetRowCount(int32_t Value);
  int32_t ColumnCount() const { return Columns; }
  // More than MaxPageColumns raises EPropertyConvertError and leaves the columns as they were.
  void SetColumns(int32_t Value);
  TrptDataSet* DataSet() const { return FDataSetLink.Get(); }
  void SetDataSet(TrptDataSet* Value) { FDataSetLink.Set(Value); }
  std::string DataSetName() const { return FDataSetLink.Name(); }
  void SetDataSetName(const std::string& Value) { FDataSetLink.SetName(Value); }
  // Made on first use: a template of many data bands (and the prepared pages' copy of it) does
  // not carry a data set object for every band that never prints rows of its own.
  TrptUserDataSet* VirtualDataSet();
  TrptUserDataSet* OwnRowsIfMade() const { return FVirtual.get(); }
  // Set by the engine for a run when the band prints RowCount rows of its own (it has rows and no
  // data set): the data set of those rows is then made when the engine first looks at them and
  // goes again once the band has printed them, so a page of thousands of such bands does not
  // hold thousands of data sets at a time.
  bool PrintsOwnRows = false;
  // The data set the engine takes the band's records from: DataSet, which is the band's own rows
  // (made and set now if need be) while PrintsOwnRows.
  TrptDataSet* RecordSource();
  // After the band printed its own rows: their data set goes (DataSet is null again).
  void ReleaseOwnRows();
  // Column n (beyond Columns restarts at 1): Left := (n - 1) * (ColumnWidth + ColumnGap).
  void SetCurrentColumn(int32_t N);
  int32_t CurrentColumn() const { return FColumn; }

  int32_t Columns = 0;
  long double ColumnWidth = 0, ColumnGap = 0;
  long double ColumnRowBottom = 0;
  bool FooterAfterEach = false, KeepFooter = false, KeepHeader = false, KeepTogether = false;
  TrptRareString OutlineText;
  bool PrintIfDetailEmpty = false;
  TrptRareString OnMasterDetail;

private:
  std::unique_ptr<TrptUserDataSet> FVirtual;
  TrptDataSetLink FDataSetLink{this};
  int32_t FRowCount = 0;
  int32_t FColumn = 1;
};

class TrptMasterData : public TrptDataBand {
public:
  using TrptDataBand::TrptDataBand;
  TrptBandKind Kind() const override { return TrptBandKind::MasterData; }
};
class TrptDetailData : public TrptDataBand {
public:
  using TrptDataBand::TrptDataBand;
  TrptBandKind Kind() const override { return TrptBandKind::DetailData; }
};
class TrptSubdetailData : public TrptDataBand {
public:
  using TrptDataBand::TrptDataBand;
  TrptBandKind Kind() const override { return TrptBandKind::SubdetailData; }
};
class TrptDataBand4 : public TrptDataBand {
public:
  using TrptDataBand::TrptDataBand;
  TrptBandKind Kind() const override { return TrptBandKind::DataBand4; }
};
class TrptDataBand5 : public TrptDataBand {
public:
  using TrptDataBand::TrptDataBand;
  TrptBandKind Kind() const override { return TrptBandKind::DataBand5; }
};
class TrptDataBand6 : public TrptDataBand {
public:
  using TrptDataBand::TrptDataBand;
  TrptBandKind Kind() const override { return TrptBandKind::DataBand6; }
};

class TrptGroupHeader : public TrptBand {
public:
  using TrptBand::TrptBand;
  TrptBandKind Kind() const override { return TrptBandKind::GroupHeader; }
  std::string DiffAgainstOriginal(TrptComponent* T) override;

  std::string Condition;
  bool DrillDown = false, ExpandDrillDown = false, KeepTogether = false;
  std::string OutlineText;
  bool ResetPageNumbers = false, ShowFooterIfDrillDown = false, ShowChildIfDrillDown = false;
  std::string DrillName;
};

class TrptGroupFooter : public TrptBand {
public:
  using TrptBand::TrptBand;
  TrptBandKind Kind() const override { return TrptBandKind::GroupFooter; }
  bool HideIfSingleDataRecord = false;
};

// Index of a band's kind in the fixed table the engine and the aggregates use (0 title ... 17
// overlay); a band of no kind (or none) gives 0.
int BandKindIndex(const TrptBand* Band);

class TrptSubreport : public TrptView {
public:
  explicit TrptSubreport(TComponent* AOwner);
  ~TrptSubreport() override;
  std::string GetTypeDescription() const override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void RenderTo(TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
                long double OffsetY) override;

  TrptReportPage* Page() const { return FPage; }
  void SetPage(TrptReportPage* Value);
  bool PrintOnParent = false;

private:
  TrptReportPage* FPage = nullptr;
};
