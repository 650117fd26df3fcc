// The program's windows after the main one, made as the program makes them.
#include "viewer/main/program_windows.h"

#include <functional>
#include <map>
#include <string>

#include "classlib/forms.h"
#include "classlib/streaming.h"
#include "controller/printouts/printout_windows.h"
#include "controller/windows/first_stage_settings_window.h"
#include "controller/windows/log_download_window.h"
#include "controller/windows/morvin_settings_window.h"
#include "controller/windows/selka_firmware_window.h"
#include "controller/windows/selka_settings_window.h"
#include "controller/windows/selka_test_window.h"
#include "controller/windows/tarvo_firmware_window.h"
#include "controller/windows/tarvo_settings_window.h"
#include "controller/windows/tarvo_test_window.h"
#include "controller/windows/warning_notice.h"
#include "viewer/about_window.h"
#include "viewer/axis_list_window.h"
#include "viewer/display_settings_window.h"
#include "viewer/event_list_window.h"
#include "viewer/gps_outage_window.h"
#include "viewer/line_widths_window.h"
#include "viewer/main_window.h"
#include "viewer/marker_windows.h"
#include "viewer/system_settings_window.h"
#include "viewer/unused_windows.h"
#include "viewer/view_options_window.h"

namespace {

// The windows built as classes of their own, by class name; the others are their layouts. The
// controller windows are made with the program's link, which their jobs talk over.
using TWindowFactory = std::function<TForm*(TForm1* Main)>;
// The map is built at the first call and shared by later ones. Its lambdas capture nothing: the
// main window is passed in at each call, and ProgramLink is asked when a window is made, not when
// the map is filled.
const std::map<std::string, TWindowFactory>& WindowFactories() {
  // A key must match the name used in CreateProgramWindows exactly. A misspelt key raises no
  // error: the lookup misses and the window is made as a plain form without its class's behaviour.
  static const std::map<std::string, TWindowFactory> m = {
      {"TForm2", [](TForm1*) -> TForm* { return new TForm2(Application); }},
      {"TForm3", [](TForm1* Main) -> TForm* { return new TForm3(Application, Main); }},
      {"TForm4", [](TForm1*) -> TForm* { return new TForm4(Application); }},
      {"TForm5", [](TForm1*) -> TForm* { return new TForm5(Application, TForm1::ProgramLink()); }},
      {"TForm6", [](TForm1*) -> TForm* { return new TForm6(Application, TForm1::ProgramLink()); }},
      {"TForm7", [](TForm1*) -> TForm* { return new TForm7(Application); }},
      {"TForm8", [](TForm1* Main) -> TForm* { return new TForm8(Application, Main); }},
      {"TForm9", [](TForm1* Main) -> TForm* { return new TForm9(Application, Main); }},
      {"TForm10", [](TForm1* Main) -> TForm* { return new TForm10(Application, Main); }},
      {"TForm11", [](TForm1*) -> TForm* { return new TForm11(Application, TForm1::ProgramLink()); }},
      {"TForm12", [](TForm1*) -> TForm* { return new TForm12(Application, TForm1::ProgramLink()); }},
      {"TForm13", [](TForm1* Main) -> TForm* { return new TForm13(Application, Main); }},
      {"TForm14", [](TForm1*) -> TForm* { return new TForm14(Application, TForm1::ProgramLink()); }},
      {"TForm15", [](TForm1*) -> TForm* { return new TForm15(Application); }},
      {"TForm16", [](TForm1*) -> TForm* { return new TForm16(Application); }},
      {"TForm17", [](TForm1*) -> TForm* { return new TForm17(Application); }},
      {"TForm18", [](TForm1*) -> TForm* { return new TForm18(Application); }},
      {"TForm19", [](TForm1* Main) -> TForm* { return new TForm19(Application, Main); }},
      {"TForm20", [](TForm1* Main) -> TForm* { return new TForm20(Application, Main); }},
      {"TForm21", [](TForm1*) -> TForm* { return new TForm21(Application, TForm1::ProgramLink()); }},
      {"TForm22", [](TForm1*) -> TForm* { return new TForm22(Application); }},
      {"TForm23", [](TForm1*) -> TForm* { return new TForm23(Application, TForm1::ProgramLink()); }},
      {"TForm24", [](TForm1*) -> TForm* { return new TForm24(Application); }},
      {"TBandReport", [](TForm1*) -> TForm* { return new TBandReport(Application); }},
      {"TFormGrpTarvo", [](TForm1*) -> TForm* { return new TFormGrpTarvo(Application); }},
      {"TFormGrpSelka", [](TForm1*) -> TForm* { return new TFormGrpSelka(Application); }},
      {"TFormUpdFwTarvo", [](TForm1*) -> TForm* { return new TFormUpdFwTarvo(Application, TForm1::ProgramLink()); }},
  };
  return m;
}

}  // namespace

// Called once from main, after the main window exists and before the message loop starts. Form1
// must not be null, since the windows are stored in it and several constructors receive it.
// Nothing here deletes a window; each is constructed with Application as its first argument.
void CreateProgramWindows(TForm1* Form1) {
  // The order is not numeric: TForm21 comes first, TForm13 follows TFormGrpTarvo and TForm23 is
  // last. Because a window is entered in Windows only after its construction, a constructor that
  // looks there can find just the windows named before it, so moving a name changes what is
  // available to it.
  for (const char* name : {"TForm21", "TForm2", "TForm3", "TForm4", "TForm5", "TForm6", "TForm7", "TForm8",
                           "TForm9", "TForm10", "TForm11", "TForm12", "TForm14", "TForm15", "TForm16", "TForm17",
                           "TBandReport", "TForm18", "TForm19", "TForm20", "TForm22", "TForm24", "TFormUpdFwTarvo",
                           "TFormGrpTarvo", "TForm13", "TFormGrpSelka", "TForm23"}) {
    // A name without a layout is skipped before anything is constructed, even when it has a
    // factory. Windows then gets no entry for it from this loop, so code that looks a window up by
    // name must allow for its absence.
    if (!FindLayout(name)) continue;
    TForm* window = nullptr;
    if (auto it = WindowFactories().find(name); it != WindowFactories().end()) {
      window = it->second(Form1);
    } else {
      // Reached only by a name that has no factory; at present each name in the list has one. The
      // layout is loaded explicitly here, whereas windows made by a factory get no LoadLayout call
      // from this function. A new window that needs no class of its own can therefore be added by
      // its name and layout alone.
      window = new TForm(Application);
      window->LoadLayout(name, TLayoutBindings());
    }
    // Both branches have set window by now. A name listed twice would build two windows, and the
    // entry would point to the second.
    Form1->Windows[name] = window;
  }
}
