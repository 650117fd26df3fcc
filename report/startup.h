#pragma once
// What the report engine sets up once per process, and takes down at the end.
#include "classlib/controls.h"

// Screen cursors of the report windows: the hand over links and drill-down groups, the zoom
// glass of the preview and the format painter.
constexpr TCursor crHand = 150;
constexpr TCursor crZoom = 151;
constexpr TCursor crFormat = 152;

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
// Frees the hidden parent form (its controls detached first) and the legacy hooks.
void ReportShutdown();
