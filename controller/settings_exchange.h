#pragma once
// Reading and writing the flight settings of the three controller models, the Tarvo's
// radio-link ping and the modem set-up. Each function is one worker job: it runs on the
// worker's thread and reaches the window only through the callbacks, which the window's
// thread class runs on the UI thread (Synchronize).
#include <functional>
#include <string>
#include <vector>

#include "controller/settings_coding.h"

namespace controller {

class TLink;

struct TSettingsCallbacks {
  // A line for the window's message list.
  std::function<void(const std::string&)> Message;
  // SetStatusMessage + the status balloon (success or failure, text).
  std::function<void(bool, const std::string&)> Status;
  // A block was read: its decoded values (only its own controls); OutOfRange names the
  // controls whose value lies outside the permitted range.
  std::function<void(int Block, const TSettingsValues&, const std::vector<std::string>& OutOfRange)>
      BlockRead;
  // The controls' values for a block to be written.
  std::function<TSettingsValues(int Block)> BlockValues;
};

// Tarvo through the radio modem. Operation codes of its worker.
enum TTarvoOperation : int32_t { toPing = 0, toRead = 1, toWrite = 2, toModemSetup = 4 };

struct TPingCallbacks {
  std::function<void()> Connected;     // ShowControllerConnected, buttons flag, buttons on
  std::function<void()> Disconnected;  // buttons off, ShowControllerDisconnected
  // While connecting, no ping has been answered for PingNoAnswerMs: the window says the
  // controller does not answer instead of connecting on and on.
  std::function<void()> NotAnswering;
};

// How long the pings of a connection may go unanswered before the controller is said not to
// answer (the firmware window's connection gives up after as long).
inline constexpr int PingNoAnswerMs = 20000;

// One ping with the hysteresis of PingCounter/ControllerConnected: from 0 the seventh
// answered ping in a row connects; two misses disconnect. Returns whether it was answered.
bool PingTarvo(TLink& Link, const TPingCallbacks& Callbacks);
// Sets the modem's radio address and channel; MainMessage gets "Адрес записан!" and
// "Канал записан!" for the answered requests.
void ConfigureModemLink(TLink& Link, const std::function<void(const std::string&)>& MainMessage);
// Reads blocks 1, 2, 3 / writes them. True when every block went through.
bool ReadTarvoSettings(TLink& Link, const TSettingsCallbacks& Callbacks);
bool WriteTarvoSettings(TLink& Link, const TSettingsCallbacks& Callbacks);
// The worker body: runs one operation code (other codes do nothing).
void RunTarvoOperation(TLink& Link, int32_t Operation, const TSettingsCallbacks& Settings, const TPingCallbacks& Ping,
                       const std::function<void(const std::string&)>& MainMessage);

// Selka on USB.
bool ReadSelkaSettings(TLink& Link, const TSettingsCallbacks& Callbacks);
bool WriteSelkaSettings(TLink& Link, const TSettingsCallbacks& Callbacks);

// Morvin on USB (replies one byte earlier). Only a current Morvin is talked to.
bool ReadKeshSettings(TLink& Link, const TSettingsCallbacks& Callbacks);
bool WriteKeshSettings(TLink& Link, const TSettingsCallbacks& Callbacks);

}  // namespace controller
