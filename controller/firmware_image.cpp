#include "controller/firmware_image.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "controller/crc.h"
#include "platform/core/whole_files.h"

namespace controller {
namespace {

bool HexValue(const std::string& S, size_t From, size_t Count, uint32_t& V) {
  if (From + Count > S.size()) return false;
  V = 0;
  for (size_t i = From; i < From + Count; ++i) {
    char c = S[i];
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10
            : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return false;
    V = V * 16 + uint32_t(d);
  }
  return true;
}

bool ReadLine(std::istream& In, std::string& Line) {
  if (!std::getline(In, Line)) return false;
  while (!Line.empty() && (Line.back() == '\r' || Line.back() == ' ' || Line.back() == '\t'))
    Line.pop_back();
  return true;
}

// An Intel HEX file of a full image: each image byte takes two characters, and a record of one
// byte (the least any tool writes) takes 15 characters with its line break; 16 times the image
// leaves room for every layout, comments after the records and a little more.
constexpr uint64_t FirmwareFileLimit = uint64_t(FirmwareImageCapacity) * 16;

// Opens a firmware file as text lines: only a regular file within the bound, so a FIFO or a
// device never stalls the window that asked for it.
bool OpenFirmwareFile(const std::string& Path, std::istringstream& In, std::string& Error) {
  std::string Bytes;
  if (TFileProblem Problem = ReadRegularFile(Path, FirmwareFileLimit, Bytes)) {
    Error = "Не удается открыть файл " + Path + ": " + FileProblemText(Problem);
    return false;
  }
  In.str(std::move(Bytes));
  return true;
}

std::string LineError(int LineNo, const std::string& What) {
  return "Ошибка в файле прошивки, строка " + std::to_string(LineNo) + ": " + What;
}

}  // namespace

bool ReadFirmwareHeader(const std::string& Path, TFirmwareImage& Image, std::string& Error) {
  std::istringstream In;
  if (!OpenFirmwareFile(Path, In, Error)) return false;
  std::string First, Second;
  uint32_t V;
  if (!ReadLine(In, First) || !HexValue(First, 9, 4, V)) {
    Error = LineError(1, "не верная запись");
    return false;
  }
  uint32_t Id, Major, Minor;
  if (!ReadLine(In, Second) || !HexValue(Second, 9, 8, Id) || !HexValue(Second, 17, 2, Major) ||
      !HexValue(Second, 19, 2, Minor)) {
    Error = LineError(2, "нет идентификатора и версии прошивки");
    return false;
  }
  Image.Id = Id;
  Image.Major = uint8_t(Major);
  Image.Minor = uint8_t(Minor);
  return true;
}

bool LoadIntelHexImage(const std::string& Path, TFirmwareImage& Image, std::string& Error) {
  Image.Image.assign(FirmwareImageCapacity, 0xFF);
  Image.Size = 0;
  std::istringstream In;
  if (!OpenFirmwareFile(Path, In, Error)) return false;
  bool Capture = false, BaseKnown = false;
  uint32_t Base = 0, HighestEnd = 0;
  std::string Line;
  for (int LineNo = 1; ReadLine(In, Line); ++LineNo) {
    if (Line.empty() || Line[0] != ':') break;
    uint32_t Count, Address, Type, Sum;
    if (!HexValue(Line, 1, 2, Count) || !HexValue(Line, 3, 4, Address) || !HexValue(Line, 7, 2, Type)) {
      Error = LineError(LineNo, "не верная запись");
      return false;
    }
    if (Line.size() != 11 + 2 * Count) {
      Error = LineError(LineNo, "длина записи не совпадает с данными");
      return false;
    }
    std::vector<uint8_t> Data(Count);
    uint32_t Total = Count + (Address >> 8) + (Address & 0xFF) + Type;
    for (uint32_t i = 0; i < Count; ++i) {
      uint32_t B;
      if (!HexValue(Line, 9 + 2 * i, 2, B)) {
        Error = LineError(LineNo, "не шестнадцатеричные данные");
        return false;
      }
      Data[i] = uint8_t(B);
      Total += B;
    }
    if (!HexValue(Line, 9 + 2 * Count, 2, Sum) || ((Total + Sum) & 0xFF) != 0) {
      Error = LineError(LineNo, "не верная контрольная сумма");
      return false;
    }
    if (Type == 4) {
      Capture = Count == 2 && (uint32_t(Data[0]) << 8 | Data[1]) == 0x0800;
      continue;
    }
    if (Type != 0 || Count == 0) continue;
    // The image is what the controller gets: data the image cannot hold (another segment, or below
    // the image's start) would be left out of a program that then runs without them.
    if (!Capture) {
      Error = LineError(LineNo, "данные вне сегмента 0800");
      return false;
    }
    if (!BaseKnown) {
      Base = Address;
      BaseKnown = true;
    }
    if (Address < Base) {
      Error = LineError(LineNo, "данные ниже начала прошивки (первой записи данных)");
      return false;
    }
    uint32_t Offset = Address - Base;
    if (Offset + Count > FirmwareSegmentSize) {
      Error = LineError(LineNo, "данные выходят за пределы сегмента");
      return false;
    }
    std::copy(Data.begin(), Data.end(), Image.Image.begin() + Offset);
    HighestEnd = std::max(HighestEnd, Offset + Count);
  }
  if (In.bad()) {
    Error = "Ошибка чтения файла " + Path;
    return false;
  }
  Image.Size = int32_t(HighestEnd);
  return true;
}

bool OpenFirmwareFile(const std::string& Path, TFirmwareImage& Image,
                      std::vector<std::string>& Memo, std::string& Error) {
  Image.Loaded = false;
  if (!ReadFirmwareHeader(Path, Image, Error)) return false;
  char Hex[16];
  std::snprintf(Hex, sizeof Hex, "%08X", Image.Id);
  Memo.push_back(std::string("Идентификатор прошивки: ") + Hex);
  Memo.push_back("Версия прошивки: v." + std::to_string(Image.Major) + "." + std::to_string(Image.Minor));
  if (!LoadIntelHexImage(Path, Image, Error)) {
    Image.Size = 0;
    return false;
  }
  Image.Crc = FirmwareCrc(Image.Image.data(), size_t(Image.Size));
  std::snprintf(Hex, sizeof Hex, "%08X", Image.Crc);
  Memo.push_back("Размер файла: " + std::to_string(Image.Size) + " байт");
  Memo.push_back(std::string("Контрольная сумма: 0х") + Hex);
  Memo.push_back("---------------------------");
  Image.Loaded = Image.Size > 0;
  return true;
}

}  // namespace controller
