/*
 * Sets up the process-wide state of the report library once and takes part of it down at the end.
 * ReportStartup registers classes, loads the drawn cursors into Screen and fills the factories
 * that are still empty. When there is an Application it also installs window hooks, through which
 * a report reaches its progress window, print dialog and password prompt. The hooks share one map
 * from report to open progress window.
 */
#include "report/startup.h"

#include <array>
#include <map>
#include <memory>
#include <mutex>

#include "classlib/forms.h"
#include "platform/user/icon.h"
#include "report/dataset.h"
#include "report/engine.h"
#include "report/prepared_pages.h"
#include "report/preview.h"
#include "report/preview_window.h"
#include "report/print_dialog.h"
#include "report/report.h"
#include "report/report_bindings.h"
#include "report/report_windows.h"
#include "report/resources.h"
#include "report/variables.h"

namespace {

// A static inside the function is built on first use, so callers don't depend on the order in
// which source files initialise their globals.
std::unique_ptr<TrptLegacyEvents>& LegacyInstance() {
  static std::unique_ptr<TrptLegacyEvents> Instance;
  return Instance;
}

// The cursor pictures, 16 x 16 drawn at 32 x 32: '#' black, '.' white, blank see-through.
struct TCursorArt {
  TCursor Id;
  POINT HotSpot;  // in the 32 x 32 picture
  // Each string needs 16 characters, since MakeCursor reads columns 0 to 15 of every row.
  std::array<const char*, 16> Rows;
};

// Hot spots count in doubled pixels, so halve them to find the character: {12, 12} of crZoom is
// row 6, column 6, in the middle of the plus sign.
const TCursorArt kCursors[] = {
    {crHand, {10, 0}, {"     ##         ",
                       "    #..#        ",
                       "    #..#        ",
                       "    #..#        ",
                       "    #..###      ",
                       "    #..#..###   ",
                       "    #..#..#..## ",
                       " ## #..#..#..#.#",
                       "#..##........#.#",
                       "#...#..........#",
                       " #.............#",
                       "  #............#",
                       "  #...........# ",
                       "   #..........# ",
                       "    #........#  ",
                       "    ##########  "}},
    {crZoom, {12, 12}, {"    ####        ",
                        "  ##....##      ",
                        " #........#     ",
                        " #...##...#     ",
                        "#....##....#    ",
                        "#..######..#    ",
                        "#..######..#    ",
                        "#....##....#    ",
                        " #...##...#     ",
                        " #........#     ",
                        "  ##....####    ",
                        "    ####.###    ",
                        "         ###    ",
                        "          ###   ",
                        "           ###  ",
                        "            ##  "}},
    {crFormat, {2, 30}, {"      ########  ",
                         "      #......## ",
                         "      #......#.#",
                         "      ########.#",
                         "       #......# ",
                         "       ######.# ",
                         "           #.#  ",
                         "          #.#   ",
                         "         #.#    ",
                         "        ###     ",
                         "       #.#      ",
                         "      #..#      ",
                         "     #...#      ",
                         "    #...#       ",
                         "   #...#        ",
                         "   ####         "}},
};

HCURSOR MakeCursor(const TCursorArt& Art) {
  // Pixels start at zero, fully transparent, so a blank needs no branch below; black and white
  // carry full alpha in the top byte.
  std::vector<uint32_t> Pixels(32 * 32, 0);
  for (int Y = 0; Y < 32; ++Y)
    for (int X = 0; X < 32; ++X) {
      // Halving both coordinates turns each character into a 2 x 2 block: row 3, column 5 fills X
      // 10 to 11 and Y 6 to 7.
      char C = Art.Rows[size_t(Y / 2)][X / 2];
      if (C == '#') Pixels[size_t(Y * 32 + X)] = 0xFF000000u;
      else if (C == '.') Pixels[size_t(Y * 32 + X)] = 0xFFFFFFFFu;
    }
  return CreateIconFromPixels(32, 32, Pixels.data(), false, Art.HotSpot);
}

}  // namespace

// Null until ReportStartup has run and again after ReportShutdown.
TrptLegacyEvents* LegacyEvents() { return LegacyInstance().get(); }

// Assigns the hooks whether or not they were set before, so a program's own hooks must be put in
// after ReportStartup. The map is static because the hooks go on using it after this function
// returns.
void InstallReportWindows() {
  static std::map<TrptReport*, TrptProgress*> Open;
  TrptWindowHooks& H = ReportWindowHooks();
  H.OpenProgress = [](TrptReport* Report) {
    auto& W = Open[Report];
    // The lookup inserts a null entry for a new report; a second call for the same report reuses
    // its window.
    if (!W) W = new TrptProgress(Application);
    W->Execute(0, "", true, false);
  };
  H.SetProgressMessage = [](TrptReport* Report, const std::string& Text) {
    auto it = Open.find(Report);
    if (it != Open.end()) it->second->SetMessage(Text);
  };
  H.ProgressCancelled = [](TrptReport* Report) {
    auto it = Open.find(Report);
    // A report with no open progress window counts as not cancelled.
    if (it == Open.end()) return false;
    if (Application) Application->ProcessMessages();  // a Cancel click waiting in the queue
    return it->second->Terminated();
  };
  H.CloseProgress = [](TrptReport* Report) {
    auto it = Open.find(Report);
    if (it == Open.end()) return;
    delete it->second;
    // Without this the entry would keep a dangling pointer, which the next OpenProgress would take
    // for a live window.
    Open.erase(it);
  };
  H.ShowPrintDialog = ExecutePrintDialog;
  InstallPreviewWindow();
  PasswordPrompt() = [](std::string& Entered) {
    TrptPasswordForm Form(Application);
    // Entered is left untouched unless the form closes with mrOk.
    if (Form.ShowModal() != mrOk) return false;
    Entered = Form.PasswordE->Text();
    return true;
  };
}

void ReportStartup() {
  static std::once_flag Once;
  // Threads that call at the same time wait until the first has finished. If the setup throws, the
  // flag stays unset and the next call runs it again from the top.
  std::call_once(Once, [] {
    GlobalDataSets();
    rptGlobalVariables();
    if (Screen)
      for (const TCursorArt& Art : kCursors) Screen->SetCursors(Art.Id, MakeCursor(Art));
    RegisterReportClasses();
    RegisterPreviewControl();  // form layouts may place a preview control
    ReportResources()->ApplyScriptMessages();
    LegacyInstance() = std::make_unique<TrptLegacyEvents>();
    // The layout engine, prepared pages and script bindings, unless a program installed its own.
    if (!EngineFactory()) EngineFactory() = [](TrptReport* R) { return std::make_unique<TrptEngine>(R); };
    if (!PreviewPagesFactory()) RegisterPreparedPages();
    if (!ReportScriptBindings()) ReportScriptBindings() = RegisterReportScriptBindings;
    // In a program with windows: the progress window, the password prompt, the print dialog.
    if (Application) InstallReportWindows();
  });
}

// Factories, hooks and registrations stay in place. The once flag stays set too, so a later
// ReportStartup does nothing.
void ReportShutdown() {
  FreeParentForm();
  LegacyInstance().reset();
}
