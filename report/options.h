#pragma once
// The four groups of report settings (engine, preview, print, report data with the password)
// and the report's style sheet with its XML file.
#include <memory>
#include <string>

#include "classlib/collection.h"
#include "classlib/graphics.h"
#include "classlib/persistent.h"
#include "classlib/sets.h"
#include "classlib/strings.h"
#include "classlib/sysutils.h"
#include "report/printer.h"
#include "report/utils.h"

class TrptReport;


class TrptEngineOptions : public TPersistent {
public:
  TrptEngineOptions();
  void Clear();
  void Assign(TPersistent* Source) override;

  bool SilentMode() const { return NewSilentMode == simSilent; }
  void SetSilentMode(bool Value) { NewSilentMode = Value ? simSilent : simMessageBoxes; }

  bool ConvertNulls = true;
  bool DoublePass = false;
  int32_t MaxMemSize = 10;
  bool PrintIfEmpty = true;
  TrptSilentMode NewSilentMode = simMessageBoxes;
  std::string TempDir;
  bool UseFileCache = false;
  bool IgnoreDevByZero = false;
  // Prepare saves the template before the run and restores it afterwards.
  bool DestroyForms = true;
};

enum TrptPreviewButton {
  pbPrint, pbLoad, pbSave, pbExport, pbZoom, pbFind, pbOutline, pbPageSetup, pbTools, pbEdit, pbNavigator,
  pbExportQuick, pbNoClose, pbNoFullScreen, pbNoEmail
};
using TrptPreviewButtons = TSet<TrptPreviewButton>;
enum TrptZoomMode { zmDefault, zmWholePage, zmPageWidth, zmManyPages };

class TrptPreviewOptions : public TPersistent {
public:
  TrptPreviewOptions() = default;
  // Resets the outline and cache group only.
  void Clear();
  void Assign(TPersistent* Source) override;

  bool AllowEdit = true;
  TrptPreviewButtons Buttons = TrptPreviewButtons::FromBits(4095);
  bool DoubleBuffered = true;
  bool Maximized = true;
  bool MDIChild = false;
  bool Modal = true;
  bool OutlineExpand = true;
  bool OutlineVisible = false;
  int32_t OutlineWidth = 120;
  int32_t PagesInCache = 50;
  bool ShowCaptions = false;
  bool ThumbnailVisible = false;
  long double Zoom = 1;
  TrptZoomMode ZoomMode = zmDefault;
  bool PictureCacheInFile = false;
  // The preview lays its pages out right to left (mirrored); not stored with the template.
  bool RTLPreview = false;
};

enum TrptPrintMode { pmDefault, pmSplit, pmJoin, pmScale };
enum TrptPrintPages { ppAll, ppOdd, ppEven };

// The most copies a report file may ask to print: the default limit of a CUPS queue (MaxCopies
// 9999). Beyond it a number read from a file would run the copy loop, or overflow the 16-bit copy
// count of the printer settings, to no purpose.
constexpr int32_t MaxCopies = 9999;

class TrptPrintOptions : public TPersistent {
public:
  TrptPrintOptions() { Clear(); }
  void Clear();
  void Assign(TPersistent* Source) override;

  int32_t Copies = 1;
  int32_t CopyCount() const { return Copies; }
  // What a report file may ask for: more than MaxCopies raises EPropertyConvertError and leaves
  // the count as it was (the print dialog takes what the user types).
  void SetCopies(int32_t Value);
  bool Collate = true;
  std::string PageNumbers;
  std::string Printer;
  TrptPrintMode PrintMode = pmDefault;
  int32_t PrintOnSheet = 0;
  TrptPrintPages PrintPages = ppAll;
  bool Reverse = false;
  bool ShowDialog = true;
  bool SwapPageSize = false;
  // Not stored: where the print operation writes (empty: the device), the duplex override the
  // print dialog may set, and the overlap of split printing in millimetres.
  std::string OutputFile;
  TrptDuplexMode DuplexOverride = dmNone;
  int32_t SplitOverlap = 3;
};

class TrptReportOptions : public TPersistent {
public:
  explicit TrptReportOptions(TrptReport* AReport = nullptr);
  ~TrptReportOptions() override;
  void Clear();
  void Assign(TPersistent* Source) override;
  // True when no password is set or it was accepted before; otherwise asks for it. A wrong or
  // cancelled answer adds "Invalid password" to the report's errors and reports them.
  bool CheckPassword();

  TStrings* Description() const { return FDescription.get(); }
  void SetDescription(TStrings* Value) { FDescription->Assign(Value); }
  TPicture* Picture() const { return FPicture.get(); }
  void SetPicture(TPicture* Value) { FPicture->Assign(Value); }

  std::string Author;
  bool Compressed = false;
  std::string ConnectionName;
  TDateTime CreateDate = 0;
  std::string InitString;
  std::string Name;
  TDateTime LastChange = 0;
  std::string Password;
  std::string VersionBuild, VersionMajor, VersionMinor, VersionRelease;
  std::string AcceptedPassword;
  TrptReport* Report = nullptr;

private:
  std::unique_ptr<TStringList> FDescription;
  std::unique_ptr<TPicture> FPicture;
};

// The stored form of a password: every character code lowered by a fixed amount, and back.
std::string ScramblePassword(const std::string& Password);
std::string UnscramblePassword(const std::string& Stored);

// Asks the user for a report's password; true with the text entered when confirmed. The
// password window installs itself here; without one every password is refused.
using TrptPasswordPrompt = std::function<bool(std::string& Entered)>;
TrptPasswordPrompt& PasswordPrompt();

class TrptStyleItem : public TCollectionItem {
public:
  explicit TrptStyleItem(TCollection* ACollection);
  ~TrptStyleItem() override;
  void Assign(TPersistent* Source) override;

  const std::string& Name() const { return FName; }
  // Raises "Duplicate name" when another style of the sheet has that name (ignoring case).
  void SetName(const std::string& Value);
  TColor Color = clNone;
  TFont* Font() const { return FFont.get(); }
  void SetFont(TFont* Value) { FFont->Assign(Value); }
  // The frame object (class "TrptFrame" once the visual objects are registered); may be null.
  TPersistent* Frame() const { return FFrame.get(); }
  void SetFrame(TPersistent* Value) {
    if (FFrame && Value) FFrame->Assign(Value);
  }

private:
  std::string FName;
  std::unique_ptr<TFont> FFont;
  std::unique_ptr<TPersistent> FFrame;
};

class TrptStyles : public TCollection {
public:
  explicit TrptStyles(TrptReport* AReport);
  TrptStyleItem* Add() { return static_cast<TrptStyleItem*>(TCollection::Add()); }
  TrptStyleItem* Items(int Index) const { return static_cast<TrptStyleItem*>(TCollection::Items(Index)); }
  TrptStyleItem* Find(const std::string& AName) const;
  void GetList(TStrings* List) const;
  void LoadFromFile(const std::string& FileName);
  void LoadFromStream(TStream& Stream);
  void SaveToFile(const std::string& FileName);
  void SaveToStream(TStream& Stream);
  // Text objects of the bound report apply their style again; a style name the sheet does not
  // hold is cleared.
  void Apply();

  std::string Name;
  TrptReport* Report;
};

void RegisterOptionClasses();
