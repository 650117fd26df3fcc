#pragma once
// Synthetic flight-log files: 256-byte pages, big-endian fields, a header page with the
// model identifier and settings copy, then pages of full or short records.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace logwriter {

inline constexpr uint32_t SelkaId = 0xAA551111;
inline constexpr uint32_t TarvoId = 0xAA551112;
inline constexpr uint32_t MorvinId = 0xAA551113;

// One full record in physical units; the encoders turn them into the raw fields.
struct TFullSample {
  int32_t Roll = 0, Pitch = 0, Yaw = 0;   // 0.1 degree
  int32_t AccX = 0, AccY = 0, AccZ = 1000;  // mg (+-16 g sensor)
  int32_t RateX = 0, RateY = 0, RateZ = 0;  // degree per second
  int32_t AccHighG = 1000;                  // mg (high-g sensor)
  int32_t AltDm = 0;                        // decimetre
  int32_t VoltMv = 8000;
  uint8_t Gps = 0;                          // 0 = GPS data present
  uint8_t Event = 0;
};

struct TShortSample {
  int32_t AltDm = 0;
  int32_t VoltMv = 8000;
  uint8_t Gps = 0;
  uint8_t Event = 0;
};

// Raw 16-bit fields (two's complement) for a value; the decoder's rounding then gives the
// value back exactly when it lies on the sensor's grid (for example mg multiples of 125/64).
uint16_t AccelRaw(int32_t Mg);      // 4 * round(mg / 1.953125)
uint16_t RateRaw(int32_t Dps);      // round(dps * 16.38)
uint16_t HighGRaw(int32_t Mg);      // round(mg * 9766 / 1e6) + 8
void EncodeFullRecord(const TFullSample& S, uint8_t* Out);   // 50 bytes
void EncodeShortRecord(const TShortSample& S, uint8_t* Out); // 10 bytes

enum TRate : uint8_t { Rate100Hz = 1, Rate10Hz = 0 };

class TLogWriter {
public:
  explicit TLogWriter(uint32_t Identifier);

  // The header page; bytes 6..9 hold the identifier, the settings copy starts at 11.
  std::array<uint8_t, 256>& Header() { return FHeader; }
  void SetHeaderWord(int Pos, uint16_t Raw);

  // Records fill pages of their kind and rate; a record of another kind or rate first
  // completes the open page with copies of its last record.
  void AddFull(TRate Rate, const TFullSample& S);
  void AddShort(TRate Rate, const TShortSample& S);
  // A page of a type the viewer does not know (skipped by it).
  void AddOtherPage(uint8_t Type);
  // Completes the open page.
  void Flush();

  int32_t RecordCount() const { return FRecords; }
  // Whole file: header, data pages, then TrailingPages pages of type 0xFF and
  // ExtraBytes stray bytes (a download rounds its size up to 50 bytes).
  std::vector<uint8_t> Bytes(int TrailingPages = 0, int ExtraBytes = 0);
  void SaveToFile(const std::string& Path, int TrailingPages = 0, int ExtraBytes = 0);

private:
  void StartPage(uint8_t Type, uint8_t Rate);
  std::array<uint8_t, 256> FHeader{};
  std::vector<uint8_t> FPages;
  bool FOpen = false;
  uint8_t FType = 0, FRate = 0;
  int FFilled = 0;
  int32_t FRecords = 0;
  std::array<uint8_t, 50> FLast{};
};

// Selka and Tarvo settings copies with plausible values (start 2.0 g, timers, switches on).
void WriteSettingsCopy(uint32_t Identifier, std::array<uint8_t, 256>& Header);

// A realistic flight: 1 s on the pad (1 g), 1.5 s boost at 5 g with event 1 and a GPS
// outage, coast to apogee (events 3, 5, 7), ten-point full records under the main
// parachute (event 8), ten-point short records to the landing (event 10), and (unless
// SkippedPage is false) one page of a type the viewer skips, after the apogee.
TLogWriter MakeFlightLog(uint32_t Identifier, bool SkippedPage = true);

// Records full 100 Hz records of a slowly varying flight, for size and speed measurements.
void WriteLongFlatLog(const std::string& Path, uint32_t Identifier, int32_t Records);

// A flight as the controllers write it, for size and speed measurements: FastRecords full
// 100 Hz records of the boost and coast, then 10 Hz short records (ten chart points each) of
// the descent and of the time on the ground after landing, Records in all. With FastRecords 0
// the log holds 10 Hz records only.
void WriteLongSlowLog(const std::string& Path, uint32_t Identifier, int32_t Records, int32_t FastRecords);

}  // namespace logwriter
