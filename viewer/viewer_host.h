#pragma once
// TViewerHost: what the viewer's other windows (the display-settings and event-marker windows,
// the view options, the line widths, the axis list, the event and outage lists) need of the main window, and all they
// may reach of it. The main window is the one host; the windows never see its controls, so a
// change inside it stays inside it, and the windows' files need not include its header.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "classlib/graphics.h"
#include "viewer/flight_log.h"
#include "viewer/log_chart.h"
#include "viewer/settings_file.h"

class TViewerHost {
 public:
  virtual ~TViewerHost() = default;

  // settings.ini and the record read from it at start; a window changes its part of the record
  // and writes that part to the file.
  virtual TProgramSettings& ProgramSettings() = 0;
  virtual const std::string& SettingsPath() const = 0;

  // The loaded log (LogLoaded is false before the first load).
  virtual const TFlightLog& LoadedLog() const = 0;

  // The main chart: its series, value-axis slots (derived, checked, loaded and saved by the
  // display-settings windows), fitting, line widths, legend and time origin.
  virtual TLogChart& MainChart() = 0;

  // The event-marker list in the right panel and its legend on the chart: emptied, or made to
  // show Rows (text, colour), written anew only when they differ from what they show.
  virtual void ClearMarkerList() = 0;
  virtual void ShowMarkerRows(const std::vector<std::pair<std::string, TColor>>& Rows) = 0;
  // The Selka marker window's choice saved and drawn again with the list, as its "Применить" does.
  virtual void ApplySelkaMarkerChoice() = 0;

  // The view options in the settings record took effect: the marker list and the summary shown
  // or hidden, the panels placed, the marker times written again.
  virtual void RefreshMarkerListVisibility() = 0;
  virtual void RefreshSummaryVisibility() = 0;
  virtual void PlaceSummaryPanels() = 0;
  virtual void RefreshMarkerTimes() = 0;

  // A display setting changed since the last load: the next load of the same file is a reload
  // that keeps the markers. The file of the last load ("" before any), read again by ReloadLog.
  virtual void NoteDisplaySettingsChanged() = 0;
  virtual bool DisplaySettingsChangedSinceLoad() const = 0;
  virtual const std::string& LastLogFile() const = 0;
  virtual void ReloadLog() = 0;
  // The main window's size into the settings record, for a save of all settings.
  virtual void NoteWindowSize() = 0;
};
