/*
 * Holds the option groups of a report (engine, preview, print and report description) together
 * with its style sheet, and registers their properties by name for code that works through class
 * information. The four option groups share one pattern: Clear puts settings back to starting
 * values and Assign copies them from an object of the same class. A style sheet reads its items
 * from XML through the serializer, then Apply makes the report's objects take up their styles
 * again. RegisterOptionClasses has to run before these properties can be found by name.
 */
#include "report/options.h"

#include <mutex>

#include "classlib/typinfo.h"
#include "report/report.h"
#include "report/utils.h"
#include "report/xml_document.h"
#include "report/xml_serializer.h"

namespace {

// Amount by which the stored form of a password lowers every character code.
constexpr int kPasswordShift = 7;

// Gives a new style's font its starting state. The resolution is set before the size because
// VCL-style fonts turn points into a pixel height with it: 10 points at 96 pixels per inch is 10 *
// 96 / 72, about 13 pixels.
void PrepareFont(TFont* F) {
  F->SetPixelsPerInch(96);
  F->SetName("Arial");
  F->SetSize(10);
  F->SetCharset(DEFAULT_CHARSET);
}

}  // namespace

// ---- engine options

TrptEngineOptions::TrptEngineOptions() { Clear(); }

// Resets these three flags and leaves the other engine settings, such as MaxMemSize and TempDir,
// at their current values. The constructor calls it too, so a value changed here also changes what
// a new object starts with. The same three values appear as defaults in RegisterOptionClasses and
// need to stay in step.
void TrptEngineOptions::Clear() {
  ConvertNulls = true;
  IgnoreDevByZero = false;
  DoublePass = false;
}

void TrptEngineOptions::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TrptEngineOptions*>(Source);
  // A null source or one of another class fails the cast and is left to the base class; nothing
  // has been copied by then. The other Assign methods here open the same way.
  if (!S) return TPersistent::Assign(Source);
  ConvertNulls = S->ConvertNulls;
  DoublePass = S->DoublePass;
  MaxMemSize = S->MaxMemSize;
  PrintIfEmpty = S->PrintIfEmpty;
  NewSilentMode = S->NewSilentMode;
  TempDir = S->TempDir;
  UseFileCache = S->UseFileCache;
  IgnoreDevByZero = S->IgnoreDevByZero;
}

// ---- preview options

void TrptPreviewOptions::Clear() {
  // Only the outline, thumbnail and page cache settings are reset; the window, button and zoom
  // settings keep their values. The registered defaults repeat these numbers, for instance 120 for
  // OutlineWidth and 50 for PagesInCache.
  OutlineExpand = true;
  OutlineVisible = false;
  OutlineWidth = 120;
  PagesInCache = 50;
  ThumbnailVisible = false;
}

void TrptPreviewOptions::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TrptPreviewOptions*>(Source);
  if (!S) return TPersistent::Assign(Source);
  AllowEdit = S->AllowEdit;
  Buttons = S->Buttons;
  DoubleBuffered = S->DoubleBuffered;
  Maximized = S->Maximized;
  MDIChild = S->MDIChild;
  Modal = S->Modal;
  OutlineExpand = S->OutlineExpand;
  OutlineVisible = S->OutlineVisible;
  OutlineWidth = S->OutlineWidth;
  PagesInCache = S->PagesInCache;
  ShowCaptions = S->ShowCaptions;
  ThumbnailVisible = S->ThumbnailVisible;
  Zoom = S->Zoom;
  ZoomMode = S->ZoomMode;
  PictureCacheInFile = S->PictureCacheInFile;
  RTLPreview = S->RTLPreview;
}

// ---- print options

void TrptPrintOptions::SetCopies(int32_t Value) {
  // The check comes before the store, so if it throws, Copies keeps its old value. The registered
  // "Copies" property uses this setter, which puts values arriving by name through the same check.
  CheckReportCount(Value, MaxCopies, "Copies", "a report prints");
  Copies = Value;
}

void TrptPrintOptions::Clear() {
  Copies = 1;
  Collate = true;
  PageNumbers.clear();
  Printer = "Default";
  PrintMode = pmDefault;
  PrintOnSheet = 0;
  PrintPages = ppAll;
  Reverse = false;
  ShowDialog = true;
  SplitOverlap = 3;
}

void TrptPrintOptions::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TrptPrintOptions*>(Source);
  if (!S) return TPersistent::Assign(Source);
  // Copied straight into the field, without the range check of SetCopies.
  Copies = S->Copies;
  Collate = S->Collate;
  PageNumbers = S->PageNumbers;
  Printer = S->Printer;
  PrintMode = S->PrintMode;
  PrintOnSheet = S->PrintOnSheet;
  PrintPages = S->PrintPages;
  Reverse = S->Reverse;
  ShowDialog = S->ShowDialog;
  SplitOverlap = S->SplitOverlap;
}

// ---- report options

TrptReportOptions::TrptReportOptions(TrptReport* AReport)
    : Report(AReport), FDescription(std::make_unique<TStringList>()), FPicture(std::make_unique<TPicture>()) {
  // One call to Now() feeds both fields, so a new report has exactly equal creation and change
  // times. Two calls could differ slightly.
  CreateDate = LastChange = Now();
}

TrptReportOptions::~TrptReportOptions() = default;

// Empties the description and picture in place, so the two owned objects live on. The link to the
// report is kept as well.
void TrptReportOptions::Clear() {
  Author.clear();
  Compressed = false;
  CreateDate = LastChange = Now();
  FDescription->Clear();
  FPicture->SetGraphic(nullptr);
  VersionBuild.clear();
  VersionMajor.clear();
  VersionMinor.clear();
  VersionRelease.clear();
  ConnectionName.clear();
  InitString.clear();
  Name.clear();
  Password.clear();
  // Forgetting the accepted password means that a report which later gets the same password has to
  // ask for it again.
  AcceptedPassword.clear();
}

// Copies the contents of the description and picture into this object's own instances, so the two
// sides share neither. Report and AcceptedPassword are not copied: the target stays with its own
// report, and a password accepted on the source does not count as accepted here.
void TrptReportOptions::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TrptReportOptions*>(Source);
  if (!S) return TPersistent::Assign(Source);
  Author = S->Author;
  Compressed = S->Compressed;
  ConnectionName = S->ConnectionName;
  CreateDate = S->CreateDate;
  FDescription->Assign(S->Description());
  InitString = S->InitString;
  Name = S->Name;
  LastChange = S->LastChange;
  Password = S->Password;
  FPicture->Assign(S->Picture());
  VersionBuild = S->VersionBuild;
  VersionMajor = S->VersionMajor;
  VersionMinor = S->VersionMinor;
  VersionRelease = S->VersionRelease;
}

// Returns a reference to the single prompt shared by all reports in the process, so callers
// install a handler by assigning to the result. The local static is built on first use, which lets
// other static initialisers call this without depending on initialisation order.
TrptPasswordPrompt& PasswordPrompt() {
  static TrptPasswordPrompt Prompt;
  return Prompt;
}

bool TrptReportOptions::CheckPassword() {
  // Comparing with the password accepted earlier, rather than keeping a flag, means the user is
  // asked once per password: if Password changes, the old acceptance no longer matches.
  if (Password.empty() || Password == AcceptedPassword) return true;
  std::string Entered;
  // With no prompt installed the first test fails and the call is skipped. That case, a prompt
  // returning false and a wrong entry all end in the same error below.
  if (PasswordPrompt() && PasswordPrompt()(Entered) && Entered == Password) {
    AcceptedPassword = Password;
    return true;
  }
  // Without an owning report there is nowhere to record the error, so the caller learns of the
  // failure from the return value alone.
  if (Report) {
    Report->Errors.Add("Invalid password");
    Report->ReportErrors();
  }
  return false;
}

// Lowers each byte by kPasswordShift, wrapping within 8 bits: 'A' (65) becomes ':' (58), and byte
// 3 becomes 252. The length is unchanged and an empty password stays empty.
std::string ScramblePassword(const std::string& Password) {
  std::string S = Password;
  for (char& C : S) C = char(uint8_t(C) - kPasswordShift);
  return S;
}

// Inverse of ScramblePassword: 58 goes back to 65, and 252 + 7 = 259 wraps to 3. Both must use the
// same shift, or stored passwords no longer read back.
std::string UnscramblePassword(const std::string& Stored) {
  std::string S = Stored;
  for (char& C : S) C = char(uint8_t(C) + kPasswordShift);
  return S;
}

// ---- styles

TrptStyleItem::TrptStyleItem(TCollection* ACollection) : TCollectionItem(ACollection), FFont(std::make_unique<TFont>()) {
  PrepareFont(FFont.get());
  // The frame class is looked up by name, so this code needs no knowledge of its type. If it is
  // not registered when the style is created, FFrame stays null.
  if (TClass C = GetClass("TrptFrame"))
    FFrame.reset(dynamic_cast<TPersistent*>(C->CreateInstance(nullptr)));
}

TrptStyleItem::~TrptStyleItem() = default;

void TrptStyleItem::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TrptStyleItem*>(Source);
  if (!S) return TCollectionItem::Assign(Source);
  // Writes the name directly instead of calling SetName, so copying one style onto another in the
  // same sheet does not raise the duplicate error.
  FName = S->FName;
  Color = S->Color;
  FFont->Assign(S->Font());
  SetFrame(S->Frame());
}

// Keeps names unique within a sheet, ignoring case: with "Title" present, renaming another item to
// "TITLE" throws and leaves its name alone. The item itself is skipped, so it may change the case
// of its own name. An item outside a TrptStyles is not checked.
void TrptStyleItem::SetName(const std::string& Value) {
  if (auto* Sheet = dynamic_cast<TrptStyles*>(Collection()))
    for (int I = 0; I < Sheet->Count(); ++I)
      if (Sheet->Items(I) != this && AnsiSameText(Sheet->Items(I)->Name(), Value)) throw Exception("Duplicate name");
  FName = Value;
}

TrptStyles::TrptStyles(TrptReport* AReport) : TCollection(ItemsOf<TrptStyleItem>()), Report(AReport) {}

// Ignores case, as SetName does, and returns the first match in collection order, or null if there
// is none.
TrptStyleItem* TrptStyles::Find(const std::string& AName) const {
  for (int I = 0; I < Count(); ++I)
    if (AnsiSameText(Items(I)->Name(), AName)) return Items(I);
  return nullptr;
}

// Replaces whatever the list held with the names in collection order.
void TrptStyles::GetList(TStrings* List) const {
  List->Clear();
  for (int I = 0; I < Count(); ++I) List->Add(Items(I)->Name());
}

// The file is opened before LoadFromStream clears the sheet, so if opening throws, the current
// styles are still there.
void TrptStyles::LoadFromFile(const std::string& FileName) {
  TFileStream F(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(F);
}

void TrptStyles::LoadFromStream(TStream& Stream) {
  // Old items go first, so the loaded ones replace them and cannot clash with their names. If
  // parsing then throws, the sheet stays empty.
  Clear();
  TrptXMLDocument Doc;
  Doc.LoadFromStream(Stream);
  TrptXMLItem* Root = Doc.Root();
  // A document with another root element adds no items and leaves Name as it was, but Apply still
  // runs on the now empty sheet.
  if (SameText(Root->Name, "style")) {
    Name = Root->Prop("Name");
    TrptXMLSerializer Serializer(nullptr);
    // Must be set before the loop, since it tells the serializer how the strings of this document
    // are written.
    Serializer.LegacyStrings = Doc.LegacyHeader();
    for (int I = 0; I < Root->Count(); ++I)
      if (SameText(Root->Items(I)->Name, "item")) Serializer.ReadProperties(Root->Items(I)->Text, Add());
  }
  Apply();
}

// Builds the whole document in memory first, so an error while serializing leaves an existing file
// untouched.
void TrptStyles::SaveToFile(const std::string& FileName) {
  TMemoryStream M;
  SaveToStream(M);
  M.SaveToFile(FileName);
}

void TrptStyles::SaveToStream(TStream& Stream) {
  TrptXMLDocument Doc;
  Doc.IndentOutput = true;
  Doc.Root()->Name = "style";
  Doc.Root()->SetProp("Name", XmlEscape(Name));
  TrptXMLSerializer Serializer(nullptr);
  for (int I = 0; I < Count(); ++I) {
    TrptXMLItem* Item = Doc.Root()->Add();
    Item->Name = "item";
    // Each style becomes one "item" element with its properties as text, the form LoadFromStream
    // hands to ReadProperties.
    Item->Text = Trim(Serializer.GetPropsString(Items(I), ""));
  }
  Doc.SaveToStream(Stream);
}

// Brings the report's objects in line with the sheet. An object whose style is gone gets an empty
// name: after loading a sheet that holds only "Title", an object using "Header" ends up with no
// style. A sheet without a report does nothing.
void TrptStyles::Apply() {
  if (!Report) return;
  for (TrptComponent* C : Report->AllObjects()) {
    TClass Class = C->ClassType();
    PPropInfo P = Class ? Class->FindProperty("Style") : nullptr;
    // Objects take part by having a readable and writable string property called "Style"; others
    // are passed over, so no common base class for styled objects is needed.
    if (!P || P->Kind != TTypeKind::tkString || !P->Get || !P->Set) continue;
    std::string StyleName = P->Get(C).AsString();
    // Setting the name again makes the object take the style's font, colour and frame.
    P->Set(C, Variant(Find(StyleName) ? StyleName : std::string()));
  }
}

// ---- registration

void RegisterOptionClasses() {
  static std::once_flag Once;
  // Repeated or concurrent calls register everything once, and later callers wait until the first
  // has finished. If registration throws, the next call tries again.
  std::call_once(Once, [] {
    // The names are given without values, so their order ties them to the enumerators. A new
    // enumerator needs its name at the matching position.
    RegisterEnum<TrptSilentMode>("TrptSilentMode", {"simMessageBoxes", "simSilent", "simReThrow"});
    RegisterEnum<TrptPreviewButton>("TrptPreviewButton",
                                    {"pbPrint", "pbLoad", "pbSave", "pbExport", "pbZoom", "pbFind", "pbOutline",
                                     "pbPageSetup", "pbTools", "pbEdit", "pbNavigator", "pbExportQuick", "pbNoClose",
                                     "pbNoFullScreen", "pbNoEmail"});
    RegisterEnum<TrptZoomMode>("TrptZoomMode", {"zmDefault", "zmWholePage", "zmPageWidth", "zmManyPages"});
    RegisterEnum<TrptPrintMode>("TrptPrintMode", {"pmDefault", "pmSplit", "pmJoin", "pmScale"});
    RegisterEnum<TrptPrintPages>("TrptPrintPages", {"ppAll", "ppOdd", "ppEven"});
    RegisterEnum<TrptDuplexMode>("TrptDuplexMode", {"dmNone", "dmVertical", "dmHorizontal", "dmSimplex"});

    using E = TrptEngineOptions;
    DefineClass<E, TPersistent>("TrptEngineOptions")
        .Field("ConvertNulls", &E::ConvertNulls).Default(true)
        .Field("DoublePass", &E::DoublePass).Default(false)
        .Field("MaxMemSize", &E::MaxMemSize).Default(10)
        .Field("PrintIfEmpty", &E::PrintIfEmpty).Default(true)
        .Property("SilentMode", &E::SilentMode, &E::SetSilentMode).Default(false)
        .Field("NewSilentMode", &E::NewSilentMode).Default(simMessageBoxes)
        .Field("TempDir", &E::TempDir)
        .Field("UseFileCache", &E::UseFileCache).Default(false)
        .Field("IgnoreDevByZero", &E::IgnoreDevByZero).Default(false);
    using P = TrptPreviewOptions;
    DefineClass<P, TPersistent>("TrptPreviewOptions")
        .Field("AllowEdit", &P::AllowEdit).Default(true)
        .Field("Buttons", &P::Buttons).Default(int64_t(4095))
        .Field("DoubleBuffered", &P::DoubleBuffered).Default(true)
        .Field("Maximized", &P::Maximized).Default(true)
        .Field("MDIChild", &P::MDIChild).Default(false)
        .Field("Modal", &P::Modal).Default(true)
        .Field("OutlineExpand", &P::OutlineExpand).Default(true)
        .Field("OutlineVisible", &P::OutlineVisible).Default(false)
        .Field("OutlineWidth", &P::OutlineWidth).Default(120)
        .Field("PagesInCache", &P::PagesInCache).Default(50)
        .Field("ShowCaptions", &P::ShowCaptions).Default(false)
        .Field("ThumbnailVisible", &P::ThumbnailVisible).Default(false)
        .Field("Zoom", &P::Zoom)
        .Field("ZoomMode", &P::ZoomMode).Default(zmDefault)
        .Field("PictureCacheInFile", &P::PictureCacheInFile).Default(false);
    using R = TrptPrintOptions;
    // Copies goes through its setter so that the count is checked, while the plain fields are
    // written directly.
    DefineClass<R, TPersistent>("TrptPrintOptions")
        .Property("Copies", &R::CopyCount, &R::SetCopies).Default(1)
        .Field("Collate", &R::Collate).Default(true)
        .Field("PageNumbers", &R::PageNumbers)
        .Field("Printer", &R::Printer)
        .Field("PrintMode", &R::PrintMode).Default(pmDefault)
        .Field("PrintOnSheet", &R::PrintOnSheet).Default(0)
        .Field("PrintPages", &R::PrintPages).Default(ppAll)
        .Field("Reverse", &R::Reverse).Default(false)
        .Field("ShowDialog", &R::ShowDialog).Default(true)
        .Field("SwapPageSize", &R::SwapPageSize).Default(false);
    using O = TrptReportOptions;
    DefineClass<O, TPersistent>("TrptReportOptions")
        .Field("Author", &O::Author)
        .Field("Compressed", &O::Compressed).Default(false)
        .Field("ConnectionName", &O::ConnectionName)
        .Field("CreateDate", &O::CreateDate)
        .ObjectProperty("Description", &O::Description, &O::SetDescription)
        .Field("InitString", &O::InitString)
        .Field("Name", &O::Name)
        .Field("LastChange", &O::LastChange)
        .Field("Password", &O::Password)
        .ObjectProperty("Picture", &O::Picture, &O::SetPicture)
        .Field("VersionBuild", &O::VersionBuild)
        .Field("VersionMajor", &O::VersionMajor)
        .Field("VersionMinor", &O::VersionMinor)
        .Field("VersionRelease", &O::VersionRelease);
    using S = TrptStyleItem;
    // Name is registered with SetName, so a style named through this property has to be unique in
    // its sheet, also while a sheet is being loaded.
    DefineClass<S, TCollectionItem>("TrptStyleItem")
        .Property("Name", &S::Name, &S::SetName)
        .Field("Color", &S::Color).Default(int64_t(clNone))
        .ObjectProperty("Font", &S::Font, &S::SetFont)
        .ObjectProperty("Frame", &S::Frame, &S::SetFrame);
  });
}
