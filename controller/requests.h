#pragma once
// Every request of the protocol by what it asks: the frames the jobs send, built in one place
// (destination, the per-request value of byte 2, address, command, sub-command, arguments).
#include <cstddef>
#include <cstdint>

#include "controller/reply_key.h"

namespace controller {

// The size of the link's request and reply buffers (report ID and the longest report).
inline constexpr int LinkBufferSize = 68;

// One request frame: report ID 0, destination, the per-request value of byte 2, address,
// command and sub-command; arguments from byte 6. Length counts the bytes from 0 that the
// request sets (the rest of the link's request buffer keeps what it held).
struct TRequestFrame {
  uint8_t Bytes[LinkBufferSize] = {};
  size_t Length = 6;
  // The status (byte 4 of the reply) the request is answered with when it was carried out, where
  // the caller checks one (-1: none).
  int Status = -1;
  TRequestFrame(uint8_t Dest, uint8_t B2, uint8_t Addr, uint8_t Cmd, uint8_t Sub);
  // The key its reply carries (see ReplyKeyOf).
  TReplyKey Reply() const;
  // The same request, answered as carried out only with the status S.
  TRequestFrame Expecting(int S) const {
    TRequestFrame R = *this;
    R.Status = S;
    return R;
  }
};

// The kinds of request of the protocol, in one table (requests.cpp): what each does to the
// device and how its reply is keyed. The reply rule reads requests only through it.
enum class TRequestKind {
  Unknown,
  ModemSetup,     // the modem's own address or channel (destination 2); answered b2 / 1
  SettingsRead,   // a settings block read (1/block)
  SettingsWrite,  // a settings block written (2/block)
  Ping,           // 8/1
  LogRead,        // the log summary, a file's entry, a data block (7/1..3); replies keyed by command only
  LogErase,       // 7/4
  TestPoll,       // the bench tests' status, flash-test and sensor polls (10/1, 11/1, 12/1)
  TestCommand,    // recording, igniters, flash test, gyro calibration (answered 13/2)
  BootRead,       // the bootloader's status, installation and restore states (50/0, 50/9, 50/10)
  BootCommand,    // erase, verification, installation, restore (50/2, 4, 5, 6)
  BootPacket,     // one 32-byte firmware packet (50/3); answered 50/3 with its packet number
  NoReply,        // leaving the bootloader (50/8), the restart into it (254): nothing comes back
};
struct TRequestKindInfo {
  TRequestKind Kind = TRequestKind::Unknown;
  bool OnlyReads = false;  // changes nothing on the device: may be asked again, or to clear a report
  TReplyKey Key;           // the key its reply carries (none: no reply)
};
TRequestKindInfo RequestKindOf(const uint8_t* Request);
// Whether the request goes to a controller and only its main program answers it: settings, ping,
// logs and tests (a controller's bootloader answers the bootloader's commands only).
bool OnlyMainProgramAnswers(const uint8_t* Request);
// Whether byte 3 of a report is the command echo of some request of the table.
bool IsCommandEcho(uint8_t B);

// The key the reply to a request (bytes 0..) carries: command echo (byte 3), the sub-command
// or block echo (byte 4) where the replies give one, and a firmware packet's number (bytes 5-6);
// none for a request that gets no reply.
TReplyKey ReplyKeyOf(const uint8_t* Request);

// The request that clears a shown report that could pass for the reply to Request (bytes 0..):
// its reply carries another key, and it changes nothing on the device (a ping, a settings
// block read, a bootloader's status or installation state; for the modem's own set-up, its
// other set-up).
TRequestFrame ClearingRequest(const uint8_t* Request);

// Settings: read a block (b2 42; the Tarvo's block 3 is read with b2 10), write a block (its
// data go from byte 6, which the caller fills, with the length).
TRequestFrame ReadSettingsBlockRequest(uint8_t Block, uint8_t B2 = 42);
TRequestFrame WriteSettingsBlockRequest(uint8_t Block);
// The ping: b2 3 from the Tarvo settings window, 4 from the log window.
TRequestFrame PingRequest(uint8_t B2);
// The radio modem's own set-ups (destination 2): its radio address, its channel.
TRequestFrame ModemAddressRequest();
TRequestFrame ModemChannelRequest();

// Flight logs: the summary, one file's entry, one 50-byte data block at an absolute offset of
// the log memory, erasing every log.
TRequestFrame LogSummaryRequest();
TRequestFrame LogFileInfoRequest(uint8_t Index);
TRequestFrame LogDataBlockRequest(uint8_t Index, uint32_t Offset);
TRequestFrame EraseLogsRequest();

// Bench tests: the polls carry the output state bits in byte 6.
TRequestFrame TestStatusRequest(uint8_t OutputState);
TRequestFrame FlashTestStatusRequest(uint8_t OutputState);
TRequestFrame SensorValuesRequest(uint8_t OutputState);
TRequestFrame RecordingRequest(bool On, uint8_t MaxSeconds);
TRequestFrame IgniterRequest(int Igniter, bool On, int BurnTenths);
TRequestFrame FlashTestRequest(bool Start);
TRequestFrame GyroCalibrationRequest();

// The bootloader (command 50): status (b2 10 for polls and the connection, 42 in an update),
// erase, one 32-byte packet, verification, installation and its state, restore (b2 42 on USB, 10
// through the modem) and its state, leaving for the main program; and the restart of the Selka's
// main program into the bootloader.
TRequestFrame BootStatusRequest(uint8_t B2);
TRequestFrame BootEraseRequest();
TRequestFrame BootPacketRequest(int Block, uint8_t Sequence, const uint8_t* Bytes32);
TRequestFrame BootVerifyRequest(uint32_t Size, uint32_t Checksum, uint8_t Major, uint8_t Minor);
TRequestFrame BootInstallRequest();
TRequestFrame BootInstallStateRequest();
TRequestFrame BootRestoreRequest(uint8_t B2);
TRequestFrame BootRestoreStateRequest();
TRequestFrame LeaveBootloaderRequest();
TRequestFrame RestartIntoBootloaderRequest();

}  // namespace controller
