#pragma once
// Every request of the protocol by what it asks: the frames the jobs send, built in one place
// (destination, the per-request value of byte 2, address, command, sub-command, arguments).
#include <cstddef>
#include <cstdint>

#include "controller/reply_ledger.h"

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

// The key the reply to a request (bytes 0..) carries: command echo (byte 3) and the sub-command
// or block echo (byte 4) where the replies give one; none for a request that gets no reply.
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
