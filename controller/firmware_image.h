#pragma once
// Firmware images read from Intel HEX files: the 64-KB segment at extended linear address
// 0x0800, the identifier and version of the file's second line, size and checksum.
#include <cstdint>
#include <string>
#include <vector>

namespace controller {

inline constexpr size_t FirmwareImageCapacity = 128001;
inline constexpr size_t FirmwareSegmentSize = 65536;

// Identifiers a firmware file must carry: one for the Selka's bootloader on USB, one for a
// controller updated through the radio modem (the Tarvo).
inline constexpr uint32_t FirmwareIdUsbBootloader = 0xAA551111u;
inline constexpr uint32_t FirmwareIdModem = 0xAA551112u;

struct TFirmwareImage {
  std::vector<uint8_t> Image = std::vector<uint8_t>(FirmwareImageCapacity, 0xFF);
  int32_t Size = 0;
  uint32_t Crc = 0xFFFFFFFFu;
  uint32_t Id = 0;
  uint8_t Major = 0, Minor = 0;
  bool Loaded = false;
};

// Reads the identifier and version from the second line. False with Error on a file that
// cannot be read or a malformed line.
bool ReadFirmwareHeader(const std::string& Path, TFirmwareImage& Image, std::string& Error);

// Loads the data records of segment 0x0800, relative to the segment's first data record.
// Every record is checked: a line that is not a record, a length field that does not
// match the data, a wrong checksum, data beyond the 64-KB segment, data in another segment
// (before any extended linear address, or after one other than 0x0800) or below the first
// data record rejects the whole file with Error naming the line: the image is flashed whole
// or not at all. Size is the highest end of the data written.
bool LoadIntelHexImage(const std::string& Path, TFirmwareImage& Image, std::string& Error);

// The whole opening: header, image, checksum. Lines for the window's message list are
// appended to Memo. On any error the image is left not loaded and Error tells why.
bool OpenFirmwareFile(const std::string& Path, TFirmwareImage& Image,
                      std::vector<std::string>& Memo, std::string& Error);

}  // namespace controller
