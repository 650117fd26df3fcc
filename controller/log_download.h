#pragma once
// Flight logs in the controller's flash: the ping that finds a Tarvo behind the modem,
// the file listing, the CRC-checked download into .log files, and erasing. Each job runs
// on the log window's worker and reports through the callbacks (run on the UI thread by
// the window's thread class).
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace controller {

class TLink;

struct TLogFileEntry {
  int Number = 0;
  int SizeBytes = 0;  // pages x 256
  bool Tlog = false;
  std::string Caption;  // the list item's text
};

struct TLogCallbacks {
  std::function<void(const std::string&)> Message;               // Memo1
  std::function<void(bool WithOk, const std::string&)> ShowStatus;  // ShowLogStatus
  std::function<void()> HideStatus;                              // HideLogStatus
  std::function<void(int)> Gauge;                                // Gauge1, percent in use
  std::function<void(int)> Progress;                             // ProgressBar1
  std::function<void()> ClearList;
  std::function<void(const std::string&)> AddItem;
  std::function<void()> Connected;     // ping rule: buttons on, panel green, list next
  std::function<void()> Disconnected;  // ping rule: buttons off, list cleared, panel orange
  std::function<void(const std::string&)> FileSaved;  // a file put in place whole (its list caption)
};

// The controller keeps at most 30 files; a reply announcing more is cut to this many.
inline constexpr int MaxLogFiles = 30;

class TLogDownloader {
public:
  // Job 0: one ping with the log window's hysteresis (four answers connect, six misses
  // drop). Returns whether the controller answered.
  bool PollLogController(TLink& Link, const TLogCallbacks& C);
  // Job 1: lists the files into LogFileTable and the list (a controller in its bootloader has none:
  // false at once).
  bool ListLogFiles(TLink& Link, const TLogCallbacks& C);
  // Job 2: downloads the selected entries of LogFileTable into Folder. A file is written to a
  // temporary file of its own, created anew, and renamed when complete; a download stopped by an
  // error keeps what arrived as "<name>.incomplete.log". Neither rename ever replaces a file: a
  // name taken meanwhile passes to the next free one.
  bool DownloadLogFiles(TLink& Link, const std::vector<bool>& Selected, const std::string& Folder,
                        const TLogCallbacks& C);
  // Job 3: erases every log.
  bool EraseLogFiles(TLink& Link, const TLogCallbacks& C);

  // Set on the UI thread when the user stops a download (the window's close, the program's end),
  // cleared when a new download is asked for: the download ends before its next block, its file
  // kept as one stopped by an error is.
  std::atomic<bool> StopFlag{false};

  std::vector<TLogFileEntry> LogFileTable;
  // What the summary of the listing said: the number of files and the memory in use (pages). With
  // LogFileTable it is the list a download works from, and asks again of the controller.
  int ListedFiles = 0;
  uint32_t ListedPages = 0;
  // The device kind of the controller whose files LogFileTable lists (0: none listed yet): a
  // download or erase of them goes to that controller only.
  int ListKind = 0;

private:
  bool ListedControllerGone(const TLogCallbacks& C);
  // Whether the controller's list still is the one listed, asked before each file's blocks and
  // again before the file goes under its name (see log_download.cpp).
  enum class TListCheck { Stands, Changed, NoSummary, NoEntry };
  TListCheck ListStands(TLink& Link, size_t Index);
  // A download whose list did not stand ends here, saying why; a list that changed is read again.
  // False.
  bool ListDidNotStand(TLink& Link, TListCheck Check, const TLogCallbacks& C);
  static const char* ListUnansweredText(TListCheck Check);
};

// What a download says when the controller's list is no longer the one it was started from.
inline constexpr const char* LogListChangedText = "Список файлов на контроллере изменился, загрузка прервана";

// "TLOG0nnn.log" or "LOG00nnn.log" for file number n (three digits).
std::string LogFileShortName(int Number, bool Tlog);

}  // namespace controller
