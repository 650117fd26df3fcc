#pragma once
// Every request of the protocol by what it asks: the frames the jobs send, built in one place
// (destination, the per-request value of byte 2, address, command, sub-command, arguments).
#include <cstdint>

#include "controller/link.h"

namespace controller {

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
