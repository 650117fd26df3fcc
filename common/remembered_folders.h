#pragma once
// The folder each kind of the program's file dialogs last worked in. A dialog starts there, so
// that a user who saved a file somewhere finds that folder again when opening one, in this run
// and the next: the memory is kept for the run and handed to a store (the program's settings
// file) that outlives it. Without a store the memory lasts for the run.
#include <functional>
#include <string>

// The kinds of dialogs that keep a folder of their own (each a section of the settings file).
inline constexpr const char* kPrintToFileFolder = "PrintToFile";     // documents printed to a file
inline constexpr const char* kSettingsFileFolder = "SettingsFiles";  // controllers' settings files
inline constexpr const char* kFirmwareFileFolder = "FirmwareFiles";  // firmware HEX files
inline constexpr const char* kLogDownloadFolder = "LogDownload";     // logs downloaded from a controller or opened
inline constexpr const char* kKmlExportFolder = "KmlExport";         // GPS tracks of a log
inline constexpr const char* kCsvExportFolder = "CsvExport";         // a log's samples as a table
inline constexpr const char* kScreenshotFolder = "Screenshots";      // pictures of the chart or the window

struct TFolderStore {
  std::function<std::string(const std::string& Kind)> Read;
  std::function<void(const std::string& Kind, const std::string& Folder)> Write;
};
// Installs the store (an empty one: none) and forgets what this run remembered, so that the
// next question goes to the new store.
void SetFolderStore(TFolderStore Store);

// Where a dialog of Kind starts: the folder it last worked in while that folder still exists,
// otherwise Otherwise.
std::string RememberedFolder(const std::string& Kind, const std::string& Otherwise);
// Remembers Folder (made absolute) for Kind, and hands it to the store when it changed; "" is
// ignored.
void RememberFolder(const std::string& Kind, const std::string& Folder);
// Remembers the folder that holds File, a file chosen in a dialog of Kind.
void RememberFolderOfFile(const std::string& Kind, const std::string& File);
