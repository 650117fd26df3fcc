#pragma once
// Byte-at-a-time checksums of the controller protocol.
#include <cstddef>
#include <cstdint>

namespace controller {

// Complement-per-byte CRC-32 over the reflected IEEE polynomial; the firmware image
// checksum the bootloader compares. Start from 0xFFFFFFFF and keep the last value.
uint32_t Crc32Step(uint8_t Byte, uint32_t Crc);
// CRC-16/CCITT MSB first; start from 0xFFFF, no final complement.
uint16_t Crc16CcittStep(uint8_t Byte, uint16_t Crc);

uint32_t Crc32Table(int Index);
uint16_t Crc16Table(int Index);

// The firmware checksum of Size bytes (0xFFFFFFFF for none).
uint32_t FirmwareCrc(const uint8_t* Data, size_t Size);
// CRC-16/CCITT-FALSE of Size bytes from 0xFFFF.
uint16_t BlockCrc16(const uint8_t* Data, size_t Size);

// Bit masks 1, 2, 4 ... 0x10000 used to test, set and clear output-state bits.
uint32_t BitMask(int Bit);
inline bool TestBitIsSet(uint32_t State, int Bit) { return (State & BitMask(Bit)) != 0; }
inline void SetTestBit(uint32_t& State, int Bit) { State |= BitMask(Bit); }
inline void ClearTestBit(uint32_t& State, int Bit) { State &= ~BitMask(Bit); }

}  // namespace controller
