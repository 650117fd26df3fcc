#pragma once
// The report engine's string table: every caption, hint, progress text and message by key, loaded
// at start-up from the built-in XML table (assets/reports/strings.xml). The same object lists the
// language files beside the program, answers help requests and gives the preview tool-bar images.
#include <map>
#include <memory>
#include <string>

#include "classlib/strings.h"
#include "classlib/sysutils.h"
#include "classlib/widestrings.h"

class TCustomImageList;
class TBitmap;
class TWinControl;
enum class TrptSilentMode;

ORVALIN_EXCEPTION(EResNotFound, Exception);

class TrptResources {
public:
  TrptResources();
  ~TrptResources();
  TrptResources(const TrptResources&) = delete;
  TrptResources& operator=(const TrptResources&) = delete;

  // The entry's text (in the table's code page, then UTF-8), or Name itself when missing; a
  // leading "!" is dropped either way. Names ignore letter case.
  std::string Lookup(const std::string& Name) const;
  // Adds an entry or replaces the text of the entry of that name.
  void Store(const std::string& Name, const std::u16string& Text);
  // A table "<Resources CodePage=...><StrRes Name=... Text=.../>...": texts escaped twice.
  // Entries missing from the table keep their texts. The script engine's messages are refreshed
  // afterwards, also when the root is not "Resources".
  void LoadXmlText(const std::string& Xml);
  void LoadXmlStream(TStream& Stream);
  // Copies the 17 script messages into the script engine.
  void ApplyScriptMessages();
  // No help viewer exists here: works out the help path of Form (the program's folder, HelpFile
  // and the form's topic), tells the user that help is not available, and returns the path.
  std::string ShowHelp(TWinControl* Form);
  // The language files "*.frc" of Folder (the program's folder by default) as "Name" texts, sorted.
  void ScanLanguages();
  void ScanLanguages(const std::string& Folder);

  // The 16 x 16 cells of the packed "PreviewButtons" strip; read on the first request.
  TCustomImageList* PreviewToolbarImages();
  // "ObjectButtons" is not among the program's resources: EResNotFound, the list stays empty.
  TCustomImageList* ObjectToolbarImages();
  void SetPreviewToolbarBitmap(TBitmap* Bitmap, bool Clear);
  void SetObjectToolbarBitmap(TBitmap* Bitmap, bool Clear);

  int Count() const { return int(FNames.size()); }
  TStringList LanguageList;
  std::string HelpFile = "report.html";
  int CodePage = 0;

private:
  struct TNameLess {
    bool operator()(const std::string& A, const std::string& B) const { return AnsiCompareText(A, B) < 0; }
  };
  TCustomImageList* ToolbarImages(std::unique_ptr<TCustomImageList>& List, const char* Resource);
  void SetToolbarBitmap(std::unique_ptr<TCustomImageList>& List, TBitmap* Bitmap, bool Clear);

  std::map<std::string, int, TNameLess> FNames;  // name -> index into Values
  TWideStrings FValues;
  std::unique_ptr<TCustomImageList> FObjectToolbarImages, FPreviewToolbarImages;
};

// The shared table, made (and filled from the built-in table) on the first call.
TrptResources* ReportResources();
// The resource text of Key.
inline std::string ResourceText(const char* Key) { return ReportResources()->Lookup(Key); }
// Lookup of the decimal text of Id.
std::string LookupById(int Id);
// The help viewer entry: there is none here, so nothing opens; false tells the caller.
bool OpenHelpTopic(void* Window, const std::string& Path);
// The built-in table and packed pictures the engine carries ("strings.xml", "PreviewButtons.gz").
std::string_view ReportBuiltinResource(std::string_view Name);

// The engine's one way to report an error: a message box, nothing, or an Exception, by Mode (a
// report passes its EngineOptions.NewSilentMode).
void ReportError(TrptSilentMode Mode, const std::string& Message);
// The application's error box (caption Lookup("mbError"), OK only).
void ErrorBox(const std::string& Message);
