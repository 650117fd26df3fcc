/*
 * Builds synthetic flight logs in two ways on top of the same record encoders. TLogWriter gathers
 * a header and 256-byte data pages in memory: an added sample opens or reuses the last page, is
 * encoded into its next slot, and Bytes joins header and pages. The page being filled is found as
 * the last 256 bytes of FPages, so it must be completed before another page is appended. The
 * long-log functions bypass the class and write page by page to a file, which keeps memory use
 * constant however many records are asked for.
 */
#include "tests/support/logwriter/log_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace logwriter {

namespace {

// Stores the low 16 bits, high byte first. Negative values come out as two's complement: -250
// becomes 0xFF06, bytes FF 06. Values beyond 16 bits wrap.
void PutWord(uint8_t* p, int32_t v) {
  const uint16_t u = uint16_t(v);
  p[0] = uint8_t(u >> 8);
  p[1] = uint8_t(u & 0xFF);
}

// lrint follows the current rounding mode; under the default one ties go to the even number, so
// 2.5 gives 2 and 3.5 gives 4.
long RoundHalfEven(double v) { return std::lrint(v); }

}  // namespace

// 1000 mg gives 512 steps and raw 2048; -250 mg gives -128 steps and raw 0xFE00. From 16000 mg the
// result (32768) no longer fits a signed word.
uint16_t AccelRaw(int32_t Mg) { return uint16_t(4 * RoundHalfEven(Mg / 1.953125)); }
uint16_t RateRaw(int32_t Dps) { return uint16_t(RoundHalfEven(Dps * 16.38)); }
// The offset of 8 is added after rounding: 1000 mg gives 9.766, rounded to 10, so raw 18.
uint16_t HighGRaw(int32_t Mg) { return uint16_t(RoundHalfEven(Mg * 0.009766) + 8); }

void EncodeFullRecord(const TFullSample& S, uint8_t* Out) {
  // Bytes 26 to 49 are not set below, so clearing first keeps old buffer contents out of the
  // record.
  for (int i = 0; i < 50; ++i) Out[i] = 0;
  PutWord(Out + 0, S.Roll);
  PutWord(Out + 2, S.Pitch);
  PutWord(Out + 4, S.Yaw);
  PutWord(Out + 6, AccelRaw(S.AccX));
  PutWord(Out + 8, AccelRaw(S.AccY));
  PutWord(Out + 10, AccelRaw(S.AccZ));
  PutWord(Out + 12, RateRaw(S.RateX));
  PutWord(Out + 14, RateRaw(S.RateY));
  PutWord(Out + 16, RateRaw(S.RateZ));
  PutWord(Out + 18, HighGRaw(S.AccHighG));
  PutWord(Out + 20, S.AltDm);
  PutWord(Out + 22, S.VoltMv);
  Out[24] = S.Gps;
  Out[25] = S.Event;
}

void EncodeShortRecord(const TShortSample& S, uint8_t* Out) {
  for (int i = 0; i < 10; ++i) Out[i] = 0;
  PutWord(Out + 0, S.AltDm);
  PutWord(Out + 2, S.VoltMv);
  Out[4] = S.Gps;
  Out[5] = S.Event;
}

TLogWriter::TLogWriter(uint32_t Identifier) {
  FHeader[6] = uint8_t(Identifier >> 24);
  FHeader[7] = uint8_t(Identifier >> 16);
  FHeader[8] = uint8_t(Identifier >> 8);
  FHeader[9] = uint8_t(Identifier);
}

// Pos is a byte offset and may be odd; two bytes are written, so it must lie in 0 to 254.
void TLogWriter::SetHeaderWord(int Pos, uint16_t Raw) { PutWord(&FHeader[size_t(Pos)], Raw); }

// Leaves an open page with a free slot as the last one in FPages. The resize can move the storage,
// so callers take their page pointer only after this call.
void TLogWriter::StartPage(uint8_t Type, uint8_t Rate) {
  if (FOpen && (FType != Type || FRate != Rate)) Flush();
  if (FOpen) return;
  FPages.resize(FPages.size() + 256, 0);
  FPages[FPages.size() - 256] = Type;
  FPages[FPages.size() - 255] = Rate;
  FOpen = true;
  FType = Type;
  FRate = Rate;
  FFilled = 0;
}

void TLogWriter::AddFull(TRate Rate, const TFullSample& S) {
  StartPage(1, Rate);
  uint8_t* page = &FPages[FPages.size() - 256];
  EncodeFullRecord(S, page + 6 + 50 * FFilled);
  // Flush repeats this copy if the page has to be completed early.
  for (int i = 0; i < 50; ++i) FLast[size_t(i)] = page[6 + 50 * FFilled + i];
  ++FRecords;
  // Six header bytes and five records of 50 fill the 256 bytes exactly. Closing the page here
  // makes the next record open a new one.
  if (++FFilled == 5) FOpen = false;
}

void TLogWriter::AddShort(TRate Rate, const TShortSample& S) {
  StartPage(2, Rate);
  uint8_t* page = &FPages[FPages.size() - 256];
  EncodeShortRecord(S, page + 6 + 10 * FFilled);
  for (int i = 0; i < 10; ++i) FLast[size_t(i)] = page[6 + 10 * FFilled + i];
  ++FRecords;
  // 6 + 25 * 10 is again exactly 256.
  if (++FFilled == 25) FOpen = false;
}

void TLogWriter::Flush() {
  if (!FOpen) return;
  const int size = FType == 1 ? 50 : 10, count = FType == 1 ? 5 : 25;
  uint8_t* page = &FPages[FPages.size() - 256];
  // With two full records in the page, slots 2, 3 and 4 receive copies, and FRecords grows by
  // three, so RecordCount includes the padding.
  for (; FFilled < count; ++FFilled) {
    for (int i = 0; i < size; ++i) page[6 + size * FFilled + i] = FLast[size_t(i)];
    // A copied event would be listed twice: the copies carry none.
    page[6 + size * FFilled + (FType == 1 ? 25 : 5)] = 0;
    ++FRecords;
  }
  FOpen = false;
}

void TLogWriter::AddOtherPage(uint8_t Type) {
  // Without this, a later record would be written into the page appended here instead of the one
  // still open.
  Flush();
  FPages.resize(FPages.size() + 256, 0xA5);
  FPages[FPages.size() - 256] = Type;
}

// Completes the open page first, so calling this between additions changes the paging: the next
// record starts a new page. ExtraBytes must not be negative, as it is converted to an unsigned
// size.
std::vector<uint8_t> TLogWriter::Bytes(int TrailingPages, int ExtraBytes) {
  Flush();
  std::vector<uint8_t> out(FHeader.begin(), FHeader.end());
  out.insert(out.end(), FPages.begin(), FPages.end());
  for (int i = 0; i < TrailingPages; ++i) {
    out.push_back(0xFF);
    out.insert(out.end(), 255, 0xFF);
  }
  out.insert(out.end(), size_t(ExtraBytes), 0xFF);
  return out;
}

void TLogWriter::SaveToFile(const std::string& Path, int TrailingPages, int ExtraBytes) {
  const std::vector<uint8_t> bytes = Bytes(TrailingPages, ExtraBytes);
  FILE* f = std::fopen(Path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot create " + Path);
  const size_t written = std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  if (written != bytes.size()) throw std::runtime_error("cannot write " + Path);
}

// Fills only settings bytes; the identifier merely selects the layout and must be stored in bytes
// 6 to 9 separately.
void WriteSettingsCopy(uint32_t Identifier, std::array<uint8_t, 256>& H) {
  auto word = [&](int pos, long raw) { PutWord(&H[size_t(pos)], int32_t(raw)); };
  auto w10 = [&](int pos, double v) { word(pos, RoundHalfEven(v * 10)); };
  auto w100 = [&](int pos, double v) { word(pos, RoundHalfEven(v * 100)); };
  // 2.0 * 512 + 512 is 1536, stored as 06 00.
  word(11, RoundHalfEven(2.0 * 512 + 512));  // start acceleration 2.0 g
  w100(13, 0.2);
  H[15] = 1;
  w10(16, 12);
  w10(18, 120);
  H[20] = 1;
  w10(21, 2.5);
  H[23] = 1;
  w10(24, 5.3);
  w100(26, 0.5);
  H[28] = 1;
  w10(29, 3.0);
  H[31] = 1;
  w10(32, 30);
  w100(34, 0.2);
  w10(36, 1.5);
  // This model uses the single byte 38, leaving byte 39 untouched; the others store tenths in the
  // word at 38, here 20.
  if (Identifier == TarvoId) {
    H[38] = 5;  // switch-off delay, seconds
  } else {
    w10(38, 2.0);
  }
  // -0.05 * 512 is -25.6, rounded to -26 and stored as 0xFFE6.
  word(40, uint16_t(int16_t(RoundHalfEven(-0.05 * 512))));
  w100(42, 0.3);
  w100(44, 2.0);
  w10(46, 5);
  w100(48, 0.5);
  w100(50, 1.0);
  H[52] = 1;
  w100(53, 1.0);
  if (Identifier == SelkaId) {
    H[55] = 1;
    w10(56, 3.0);
    w100(58, 0.5);
    w10(60, 150);
    w10(62, 10);
  }
  w10(64, 2);
  w100(66, 0.5);
  w100(68, 5);
}

TLogWriter MakeFlightLog(uint32_t Identifier, bool SkippedPage) {
  TLogWriter w(Identifier);
  WriteSettingsCopy(Identifier, w.Header());
  double v = 0, h = 0;  // m/s, m
  const double g = 9.80665;
  // Reads h by reference, so a record shows the height at the moment of the call. The AccX steps
  // of 125 mg are exactly 64 sensor steps and survive rounding unchanged.
  auto full = [&](int32_t accZ, uint8_t event, uint8_t gps) {
    TFullSample s;
    s.AccZ = accZ;
    s.AccHighG = accZ;
    s.AccX = 125 * (int32_t(h) % 3);
    s.RateZ = 20;
    s.Roll = int32_t(h) % 50;
    s.AltDm = int32_t(std::lrint(h * 10));
    s.VoltMv = 8000 - int32_t(h);
    s.Gps = gps;
    s.Event = event;
    return s;
  };
  // Pad: resting at 1 g.
  for (int i = 0; i < 100; ++i) w.AddFull(Rate100Hz, full(1000, 0, 0));
  // Boost at 5 g (measured), 4 g net upward; the GPS loses its fix for a while.
  for (int i = 0; i < 150; ++i) {
    // Speed is updated before height, in steps of 1/100 s to match the record rate; 150 steps
    // reach about 58.8 m/s.
    v += 4 * g / 100;
    h += v / 100;
    w.AddFull(Rate100Hz, full(5000, i == 0 ? 1 : 0, i >= 50 && i < 120 ? 1 : 0));
  }
  // Coast: drag reads -250 mg, gravity and drag slow the rocket until apogee.
  int coast = 0;
  while (v > 0) {
    v -= (g + 0.25 * g) / 100;
    h += v / 100;
    uint8_t event = coast == 0 ? 3 : 0;
    // The step that brings the speed to zero or below is the last of the loop, so event 5 is
    // written once.
    if (v <= 0) event = 5;
    w.AddFull(Rate100Hz, full(-250, event, 0));
    ++coast;
  }
  w.AddFull(Rate100Hz, full(0, 7, 0));
  w.Flush();
  if (SkippedPage) w.AddOtherPage(0x00);
  // Descent under the main parachute at 6 m/s, ten-point full records.
  for (int i = 0; i < 100 && h > 20; ++i) {
    h -= 0.6;
    w.AddFull(Rate10Hz, full(1000, i == 0 ? 8 : 0, 0));
  }
  w.Flush();
  // Last metres and landing in short records.
  for (int i = 0; i < 50; ++i) {
    h = h > 0.6 ? h - 0.6 : 0;
    TShortSample s;
    s.AltDm = int32_t(std::lrint(h * 10));
    s.VoltMv = 7800;
    s.Event = i == 40 ? 10 : 0;
    w.AddShort(Rate10Hz, s);
  }
  w.Flush();
  return w;
}

namespace {

// The caller owns the returned file and must close it, unless WritePage has thrown.
FILE* StartLongLog(const std::string& Path, uint32_t Identifier) {
  FILE* f = std::fopen(Path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot create " + Path);
  std::array<uint8_t, 256> header{};
  header[6] = uint8_t(Identifier >> 24);
  header[7] = uint8_t(Identifier >> 16);
  header[8] = uint8_t(Identifier >> 8);
  header[9] = uint8_t(Identifier);
  WriteSettingsCopy(Identifier, header);
  std::fwrite(header.data(), 1, 256, f);
  return f;
}

void WritePage(FILE* f, const std::array<uint8_t, 256>& Page, const std::string& Path) {
  if (std::fwrite(Page.data(), 1, 256, f) != 256) {
    // Closed here because the callers do not catch the exception.
    std::fclose(f);
    throw std::runtime_error("cannot write " + Path);
  }
}

}  // namespace

void WriteLongSlowLog(const std::string& Path, uint32_t Identifier, int32_t Records, int32_t FastRecords) {
  FILE* f = StartLongLog(Path, Identifier);
  std::array<uint8_t, 256> page{};
  int32_t r = 0;
  // boost and coast: 5 g, then falling off towards apogee
  for (; r < FastRecords && r < Records;) {
    page.fill(0);
    page[0] = 1;
    page[1] = 1;
    for (int n = 0; n < 5; ++n, ++r) {
      TFullSample s;
      s.AccZ = r < 150 ? 5000 : 1000 - r;
      s.AccHighG = s.AccZ;
      s.AccX = (r * 37) % 400 - 200;
      s.RateZ = r % 90;
      s.Roll = (r * 11) % 3600;
      s.AltDm = r * r / 4;
      s.Event = r == 5 ? 1 : r == FastRecords - 5 ? 3 : 0;
      EncodeFullRecord(s, page.data() + 6 + 50 * n);
    }
    WritePage(f, page, Path);
  }
  // descent under the parachute, landing, then the ground: 10 Hz short records
  const int32_t apogeeDm = FastRecords * FastRecords / 4;
  for (int32_t k = 0; r < Records; ++k) {
    page.fill(0);
    page[0] = 2;
    page[1] = 0;
    for (int n = 0; n < 25; ++n, ++r) {
      TShortSample s;
      // Counts short records from zero, independent of how many full ones came before.
      const int32_t t = k * 25 + n;
      // Falls 5 dm per record and stops at the ground; from 10000 dm that is t = 2000. The jitter
      // of -3 to 3 is added after the clamp, so ground readings can be slightly negative.
      s.AltDm = std::max<int32_t>(0, apogeeDm - t * 5) + (t % 7) - 3;
      s.VoltMv = 8000 - t / 1000 + (t % 13);
      s.Gps = uint8_t((t / 5000) % 2);
      s.Event = t == 2000 ? 8 : t == 50000 ? 10 : 0;
      uint8_t* out = page.data() + 6 + 10 * n;
      EncodeShortRecord(s, out);
    }
    WritePage(f, page, Path);
  }
  std::fclose(f);
}

void WriteLongFlatLog(const std::string& Path, uint32_t Identifier, int32_t Records) {
  FILE* f = StartLongLog(Path, Identifier);
  std::array<uint8_t, 256> page{};
  // Advances in fives, so Records is rounded up to a whole page; zero leaves just the header.
  for (int32_t r = 0; r < Records;) {
    page.fill(0);
    page[0] = 1;
    page[1] = 1;
    for (int n = 0; n < 5; ++n, ++r) {
      TFullSample s;
      const double t = r / 100.0;
      s.AccZ = 1000 + int32_t(std::lrint(800 * std::sin(t)));
      s.AccX = int32_t(std::lrint(200 * std::cos(t * 3)));
      s.RateX = r % 360;
      s.AltDm = int32_t(std::lrint(5000 * std::sin(t / 50)));
      s.Roll = r % 3600;
      // Marks records 500, 100500, 200500 and so on, spreading events through a long log.
      s.Event = r % 100000 == 500 ? 1 : 0;
      s.Gps = (r / 5000) % 2;
      EncodeFullRecord(s, page.data() + 6 + 50 * n);
    }
    WritePage(f, page, Path);
  }
  std::fclose(f);
}

}  // namespace logwriter
