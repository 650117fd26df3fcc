#pragma once
// Firmware update through the bootloader: status poll, connection (restart into the
// bootloader), the update itself (status, erase, 32-byte packets, verification,
// installation, waiting) and restoring the previous firmware. One object per firmware
// window; each job runs on the window's worker and reports through the callbacks.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "controller/firmware_image.h"
#include "controller/reply_view.h"
#include "controller/requests.h"

namespace controller {

class TLink;
struct TFirmwareTransfer;  // what an update's transfer learns of the bootloader (firmware_update.cpp)

enum class TFirmwareWindow { Selka, Tarvo };

struct TFirmwareCallbacks {
  std::function<void(const std::string&)> Message;               // Memo1
  std::function<void(const std::string&)> Status;                // LbStatus
  std::function<void(int)> Progress;                             // kGauge1
  std::function<void(uint32_t, const std::string&)> Panel;       // panDevState3
  std::function<void(const std::string&)> VersionLabel;          // kLabel13
  std::function<void()> ThirdChannelOff;  // the Selka test window's SetThirdChannelControls(true)
  std::function<void()> BootloaderAnswered;                       // the main window's flag
  // The check mark of "Подключиться к контроллеру": the connection attempt's running flag.
  std::function<bool()> CheckMark;
  std::function<void(bool)> SetCheckMark;
};

class TFirmwareUpdater {
public:
  explicit TFirmwareUpdater(TFirmwareWindow Window) : FWindow(Window) {}

  // Job 0 (radio modem only): one status poll with the answer/miss rule.
  void BootStatusPoll(TLink& Link, const TFirmwareCallbacks& C);
  // Job 2: restart the Selka into its bootloader (USB) and poll until it answers, the
  // check mark is removed, 20 s pass or the window is closed.
  void ConnectToBootloader(TLink& Link, const TFirmwareCallbacks& C);
  // Job 1: the update. True when the bootloader reports the installation done. Through the modem
  // the link counts the controller in its bootloader from the erase on. For: the device
  // kind the update is for (see KindFor; 0: whichever is current); with another kind current
  // nothing is sent and the message list says the controller is not connected.
  bool RunFirmwareUpdate(TLink& Link, const TFirmwareImage& Image, const TFirmwareCallbacks& C, int For = 0);
  // Job 3: restore the previous firmware (For as for the update).
  void RestoreFirmware(TLink& Link, const TFirmwareCallbacks& C, int For = 0);
  // Job 4: request 50/8, no reply awaited (through the modem the link then counts the controller
  // back in its main program), on the window's worker once its own status poll has
  // ended. It goes behind another window's poll or ping; while another window's job holds the
  // link nothing is sent (Busy: the user gives the command again once that job has ended).
  enum class TSent { Sent, Busy, NotConnected };
  TSent LeaveBootloader(TLink& Link, int For);
  // The device kind a command given to the window now is for, the current kind being Current:
  // the Tarvo window's the modem's, the Selka window's the bootloader on USB or the modem.
  int KindFor(int Current) const;
  // Job 5: request 50/4 with the image's size, checksum and version, no reply awaited; taken as
  // LeaveBootloader.
  TSent SendVerifyRequest(TLink& Link, const TFirmwareImage& Image, int For);

  // "Обновить прошивку": the lines for the message list and whether the update may start.
  // Refusal gets "Не выбран файл прошивки!" or "Выбран не верный файл прошивки!" (empty when
  // nothing is to be shown: another device kind).
  bool CheckUpdateRequest(const TFirmwareImage& Image, int Kind, std::vector<std::string>& Memo,
                          std::string& Refusal) const;
  // Whether the file's identifier suits the current device kind (3: the USB bootloader,
  // 4: through the modem; the Tarvo window accepts only 4).
  bool AcceptsImage(const TFirmwareImage& Image, int Kind) const;

  // Set by closing the window (and by the answer that stops an update); cleared by asking for a
  // new connection (Connect) or a new update. An update looks at it before the erase and before
  // each write; once the installation is asked for, it runs to its end.
  std::atomic<bool> FirmwareStopFlag{false};
  // The update has erased the controller's memory and not yet asked for the installation: ending
  // it now leaves the controller without its program until an update is done again.
  std::atomic<bool> Writing{false};
  // The controller whose program an update erased and no image has matched its checksum since
  // (the device kind the update went to; dkNone: none): it holds no whole program until an update
  // gets past its checksum or a restore brings the previous one back. Stays once the job has ended.
  std::atomic<int> ProgramCutOn{0};
  TFirmwareWindow Window() const { return FWindow; }
  std::atomic<bool> UpdateFinished{false};
  int FirmwareAnswerCounter = 0;
  // The connect menu item: a fresh attempt is not stopped by an earlier close.
  void Connect() { FirmwareStopFlag = false; }
  // The link to the modem began or ended, and the window's panel says the controller is not
  // connected: the status poll's count starts again, so the panel follows the answers that come.
  void LinkChanged() { FLinkChanged = true; }

private:
  std::string NoAnswer(int Step) const;
  // The bootloader answered a status request that counts (the poll's fourth in a row, a connection
  // attempt's, an update's): the panel and the version label say the controller is connected,
  // wherever the window's status polls run or not; through the modem the label shows the version
  // Reply reports (none: an update's, whose version is about to be replaced).
  void ShowAnswering(TLink& Link, const TReplyView* Reply, const TFirmwareCallbacks& C);
  // The user chose to stop the update (the window's close, the program's end): said so.
  bool StopAsked(const TFirmwareCallbacks& C) const;
  // Sends packet B of Blocks (request R) until it is acknowledged, three times at most; an
  // acknowledgement is trusted, and the device's status is asked only when one is missing (see
  // AwaitDevice in the source). False, the failure said, when it is not acknowledged.
  bool SendPacket(TLink& Link, const TRequestFrame& R, int B, int Blocks, TFirmwareTransfer& T,
                  const TFirmwareCallbacks& C) const;
  TFirmwareWindow FWindow;
  // The window's panel and version label show the controller connected (the status poll's
  // own state; ControllerConnected is shared with the other link windows).
  bool FShowsConnected = false;
  std::string FShownVersion;              // what the version label shows while FShowsConnected
  std::atomic<bool> FLinkChanged{false};  // set on the UI thread, taken by the next poll
};

}  // namespace controller
