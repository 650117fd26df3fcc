/*
 * Keeps the report engine's texts in two parts that work together: FNames maps a key to an index,
 * and FValues holds the text at that index. The first call of ReportResources makes the shared
 * table and sends the built-in XML through LoadXmlText and LoadXmlStream to Store, after which
 * Lookup serves the texts. Each load ends by copying the script messages out, because the script
 * engine holds plain strings and does not ask the table. Tool-bar image lists are unpacked on
 * demand, and the error functions at the end take their caption from the same table.
 */
#include "report/resources.h"

#include <filesystem>
#include <system_error>

#include "classlib/controls.h"
#include "classlib/forms.h"
#include "classlib/graphics.h"
#include "classlib/imglist.h"
#include "classlib/streams.h"
#include "platform/core/codepage.h"
#include "platform/user/user.h"
#include "report/gzip.h"
#include "report/picture_utils.h"
#include "report/unicode_utils.h"
#include "report/utils.h"
#include "report/xml_document.h"
#include "script/languages.h"

namespace {

// Help pages of the designer windows; none of this program's windows has one.
struct THelpTopic {
  const char* FormClass;
  const char* Page;
};
// ShowHelp compares the class names without regard to letter case and appends the page of each
// matching row, so a class should have just one row here.
constexpr THelpTopic kHelpTopics[] = {
    {"TrptDesignerForm", "Designer.htm"},
    {"TrptOptionsEditor", "Designer_options.htm"},
    {"TrptReportEditorForm", "Report_options.htm"},
    {"TrptPageEditorForm", "Page_options.htm"},
    {"TrptCrossEditorForm", "Cross_tab_reports.htm"},
    {"TrptChartEditorForm", "Diagrams.htm"},
    {"TrptSyntaxMemo", "Script.htm"},
    {"TrptDialogPage", "Dialogue_forms.htm"},
    {"TrptDialogComponent", "Data_access_components.htm"},
    {"TrptVarEditorForm", "Variables.htm"},
    {"TrptHighlightEditorForm", "Conditional_highlighting.htm"},
    {"TrptSysMemoEditorForm", "Inserting_aggregate_function.htm"},
    {"TrptFormatEditorForm", "Values_formatting.htm"},
    {"TrptGroupEditorForm", "Report_with_groups.htm"},
    {"TrptPictureEditorForm", "Picture_object.htm"},
    {"TrptMemoEditorForm", "Text_object.htm"},
    {"TrptSQLEditorForm", "TrptADOQuery.htm"},
};

// A static inside a function is built on first use, so code that runs during program start-up can
// already ask for the table. It is returned by reference so that ReportResources can fill the
// empty pointer.
std::unique_ptr<TrptResources>& SharedResources() {
  static std::unique_ptr<TrptResources> Instance;
  return Instance;
}

}  // namespace

// Sorting is switched on before the scan, so each name found goes straight to its sorted place.
TrptResources::TrptResources() {
  LanguageList.SetSorted(true);
  ScanLanguages();
}

TrptResources::~TrptResources() = default;

// A missing key comes back as the key itself, which lets a caller detect the gap by comparing the
// result with what it asked for.
std::string TrptResources::Lookup(const std::string& Name) const {
  std::string Result;
  auto It = FNames.find(Name);
  if (It == FNames.end()) {
    Result = Name;
  } else {
    // Through the table's code page, so that a character it lacks shows as it would there.
    std::u16string Text = FValues.Strings(It->second);
    // Page 0 and UTF-8 skip the round trip. CodePage is one value for the whole table, so it also
    // applies to texts stored by earlier loads.
    UINT Page = UINT(CodePage);
    Result = Page == 0 || Page == CP_UTF8 ? Utf16ToUtf8(Text)
                                          : Utf16ToUtf8(AnsiToWideByCharset(WideToAnsiByCharset(Text, 1, Page), 1, Page));
  }
  // Just one mark is removed: "!!Open" gives "!Open".
  if (!Result.empty() && Result[0] == '!') Result.erase(0, 1);
  return Result;
}

// Replacing a text keeps its index, so the other entries of FNames stay valid. Nothing may be
// removed from FValues without renumbering them.
void TrptResources::Store(const std::string& Name, const std::u16string& Text) {
  auto It = FNames.find(Name);
  if (It != FNames.end()) {
    FValues.SetStrings(It->second, Text);
    return;
  }
  // The index is the count before the Add below: with 5 texts stored, the new one gets index 5.
  // Swapping the two lines would point one past the text.
  FNames.emplace(Name, FValues.Count());
  FValues.Add(Text);
}

void TrptResources::LoadXmlText(const std::string& Xml) {
  TStringStream S(Xml);
  LoadXmlStream(S);
}

void TrptResources::LoadXmlStream(TStream& Stream) {
  // The destructor refreshes the script messages on every way out of the function, including the
  // early return and an exception from the parser.
  struct TRefresh {
    TrptResources* R;
    ~TRefresh() { R->ApplyScriptMessages(); }
  } Refresh{this};
  TrptXMLDocument Doc;
  Doc.LoadFromStream(Stream);
  TrptXMLItem* Root = Doc.Root();
  if (Root->Name != "Resources") return;
  int Page = StrToInt(Root->Prop("CodePage"));
  // Read the whole table before storing, so that a table that fails stores nothing.
  std::vector<std::pair<std::string, std::u16string>> Entries;
  for (int i = 0; i < Root->Count(); ++i) {
    TrptXMLItem* Item = Root->Items(i);
    if (Item->Name != "StrRes") continue;
    // Takes off one of the two layers of escaping, while the text is still UTF-8.
    Entries.emplace_back(Item->Prop("Name"), Utf8ToUtf16(XmlUnescape(Item->Prop("Text"))));
  }
  // Set only after all entries were read, so a table that fails leaves the old texts with their
  // old code page.
  CodePage = Page;
  for (const auto& [Name, Text] : Entries) Store(Name, Text);
}

// The targets receive copies, so a later Store of one of these keys reaches the script engine only
// at the next call. A key without an entry puts its own name in the message.
void TrptResources::ApplyScriptMessages() {
  struct TMessage {
    const char* Key;
    std::string* Target;
  };
  const TMessage Messages[] = {
      {"SLangNotFound", &SLangNotFound},         {"SInvalidLanguage", &SInvalidLanguage},
      {"SIdRedeclared", &SIdRedeclared},         {"SUnknownType", &SUnknownType},
      {"SIncompatibleTypes", &SIncompatibleTypes}, {"SIdUndeclared", &SIdUndeclared},
      {"SClassRequired", &SClassRequired},       {"SIndexRequired", &SIndexRequired},
      {"SStringError", &SStringError},           {"SClassError", &SClassError},
      {"SArrayRequired", &SArrayRequired},       {"SVarRequired", &SVarRequired},
      {"SNotEnoughParams", &SNotEnoughParams},   {"STooManyParams", &STooManyParams},
      {"SLeftCantAssigned", &SLeftCantAssigned}, {"SForError", &SForError},
      {"SEventError", &SEventError},
  };
  for (const TMessage& M : Messages) *M.Target = Lookup(M.Key);
}

// The topic follows the help file after "::/": a TrptSQLEditorForm gives a path ending in
// "report.html::/TrptADOQuery.htm" with the default HelpFile. A null Form, or one without a row in
// the table, gives the path without a topic.
std::string TrptResources::ShowHelp(TWinControl* Form) {
  std::string Suffix;
  if (Form)
    for (const THelpTopic& T : kHelpTopics)
      if (SameText(Form->ClassName(), T.FormClass)) Suffix += std::string("::/") + T.Page;
  std::string Path = ModuleFolder() + HelpFile + Suffix;
  // Stays null when there is no application or no main form yet.
  HWND Main = Application && Application->MainForm() ? Application->MainForm()->Handle() : nullptr;
  if (!OpenHelpTopic(Main, Path) && Application)
    Application->MessageBox("Help is not available: " + Path, Lookup("mbInfo"), MB_OK | MB_ICONINFORMATION);
  return Path;
}

void TrptResources::ScanLanguages() { ScanLanguages(ModuleFolder()); }

// Rebuilds the list from nothing. With the error code passed in, a folder that cannot be opened
// leaves the list empty instead of throwing.
void TrptResources::ScanLanguages(const std::string& Folder) {
  LanguageList.Clear();
  std::error_code Error;
  for (const auto& Entry : std::filesystem::directory_iterator(Folder, Error)) {
    std::string Name = Entry.path().filename().string();
    std::string Lower = AnsiLowerCase(Name);
    if (Lower.size() < 4 || Lower.compare(Lower.size() - 4, 4, ".frc") != 0) continue;
    Name = Lower;
    // "GERMAN.FRC" is lowered to "german.frc", becomes "German.frc" here and is listed as
    // "German". The cast matters because toupper is undefined for negative char values.
    Name[0] = char(std::toupper(static_cast<unsigned char>(Name[0])));
    Name.erase(Name.find(".frc"), 4);
    LanguageList.Add(Name);
  }
}

// Reads the packed strip only while the list has no images, so a strip supplied earlier by the
// application is kept. When the resource is missing the list object remains but is empty, and the
// next request tries again.
TCustomImageList* TrptResources::ToolbarImages(std::unique_ptr<TCustomImageList>& List, const char* Resource) {
  if (!List) List = std::make_unique<TImageList>(nullptr);
  if (List->Count() == 0) {
    std::string_view Packed = ReportBuiltinResource(std::string(Resource) + ".gz");
    if (Packed.empty()) throw EResNotFound(std::string("Resource ") + Resource + " not found");
    TStringStream Source{std::string(Packed)};
    TMemoryStream Bmp;
    ReadGzipStream(Source, Bmp);
    // Unpacking leaves the position behind the last byte written, so the bitmap has to be read
    // from the start again.
    Bmp.SetPosition(0);
    TBitmap Bitmap;
    Bitmap.LoadFromStream(Bmp);
    SetToolbarBitmap(List, &Bitmap, false);
  }
  return List.get();
}

TCustomImageList* TrptResources::PreviewToolbarImages() {
  return ToolbarImages(FPreviewToolbarImages, "PreviewButtons");
}

TCustomImageList* TrptResources::ObjectToolbarImages() { return ToolbarImages(FObjectToolbarImages, "ObjectButtons"); }

// Without Clear the new cells go behind those already there, and the existing image indexes keep
// their meaning.
void TrptResources::SetToolbarBitmap(std::unique_ptr<TCustomImageList>& List, TBitmap* Bitmap, bool Clear) {
  if (!List) List = std::make_unique<TImageList>(nullptr);
  if (Clear) List->Clear();
  AddBitmapStrip(Bitmap, 16, 16, List.get(), nullptr);
}

// Called before the first PreviewToolbarImages, this strip takes the place of the built-in one,
// since that is loaded only into an empty list.
void TrptResources::SetPreviewToolbarBitmap(TBitmap* Bitmap, bool Clear) {
  SetToolbarBitmap(FPreviewToolbarImages, Bitmap, Clear);
}

void TrptResources::SetObjectToolbarBitmap(TBitmap* Bitmap, bool Clear) {
  SetToolbarBitmap(FObjectToolbarImages, Bitmap, Clear);
}

// The table stays owned by SharedResources, so callers must not delete the pointer.
TrptResources* ReportResources() {
  auto& Instance = SharedResources();
  if (!Instance) {
    Instance = std::make_unique<TrptResources>();
    Instance->LoadXmlText(std::string(ReportBuiltinResource("strings.xml")));
  }
  return Instance.get();
}

// An id without an entry returns its digits, such as "5000"; LookupOr in the report windows relies
// on this to choose its fallback.
std::string LookupById(int Id) { return ReportResources()->Lookup(std::to_string(Id)); }

bool OpenHelpTopic(void*, const std::string&) { return false; }

// ---- errors

void ErrorBox(const std::string& Message) {
  // The caption is looked up first, which creates the table if no one has used it yet. Without an
  // application no box appears.
  std::string Caption = ReportResources()->Lookup("mbError");
  if (Application) Application->MessageBox(Message, Caption, MB_OK | MB_ICONERROR);
}

// With simReThrow control does not return to the caller, and the new Exception carries only the
// text. With simSilent the message is dropped and the caller goes on.
void ReportError(TrptSilentMode Mode, const std::string& Message) {
  switch (Mode) {
    case simMessageBoxes:
      ErrorBox(Message);
      break;
    case simSilent:
      break;
    case simReThrow:
      throw Exception(Message);
  }
}
