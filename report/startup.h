#pragma once
// What the report engine sets up once per process, and takes down at the end.
#include "classlib/controls.h"

// Compatibility hooks of older programs; nothing here assigns one.
class TrptLegacyEvents {
public:
  std::function<void(TObject*)> OnBeforeRun, OnAfterRun;
};
TrptLegacyEvents* LegacyEvents();

// In this order: the global data-set list and variables, the hidden parent form (made when first
// asked for), the three cursors (when there is a screen), the report classes, the script
// messages from the string table, the legacy hooks, then the engine, prepared pages and script
// bindings of every report made afterwards (unless a program installed its own) and, with an
// Application, the report windows. Runs once; later calls do nothing.
void ReportStartup();
// Puts the progress window, the print dialog and the preview window behind ReportWindowHooks(),
// the password prompt behind PasswordPrompt() and the preview's find and page settings dialogs
// behind PreviewDialogHooks(). One progress window per report at a time.
void InstallReportWindows();
// Frees the hidden parent form (its controls detached first) and the legacy hooks.
void ReportShutdown();
