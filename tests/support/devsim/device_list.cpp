#include "support/devsim/device_list.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <sstream>

namespace devsim {
namespace {

std::string Trimmed(const std::string& S) {
  const size_t B = S.find_first_not_of(" \t");
  if (B == std::string::npos) return {};
  return S.substr(B, S.find_last_not_of(" \t") - B + 1);
}

// A long log (see FillLikeALog) of as many whole 256-byte pages as Blocks blocks hold (1,460 blocks:
// 285 pages, downloaded in 1,460 blocks; at most five blocks fewer for others).
size_t LongLogSize(uint32_t Blocks) { return size_t(Blocks) * 50 / 256 * 256; }
std::vector<uint8_t> LongLog(uint32_t Blocks) {
  std::vector<uint8_t> Bytes(LongLogSize(Blocks));
  FillLikeALog(Bytes, 0);
  return Bytes;
}

// Whether a log of Blocks blocks (a page at least) fits in the memory the controller's logs and the tail after them
// leave free.
bool FitsInMemory(const TSimController& C, uint32_t Blocks) {
  uint64_t Used = C.LogTail.size() + LongLogSize(Blocks);
  for (const TSimLogFile& F : C.Logs) Used += F.Bytes.size();
  return LongLogSize(Blocks) > 0 && Used <= C.CapacityBytes;
}

// The digits of a number no greater than Max, or -1.
int64_t Number(const std::string& Digits, int64_t Max) {
  if (Digits.empty() || Digits.size() > 10 || Digits.find_first_not_of("0123456789") != std::string::npos) return -1;
  const int64_t N = std::stoll(Digits);
  return N <= Max ? N : -1;
}

// A device's name may carry a faulty wire after colons: "late=400:copies=5:lateping=3:lateone=4"
// makes every reply up to 400 ms late (seeded), sends the first five replies again two requests
// later, makes every third ping reply 900 ms late and about one reply in four 400 ms late
// (seeded); "twice=2" sends every reply again 2 ms after it, "previous=1" the previous report
// before every reply, and "wire=7" draws every reply anew on the random wire of seed 7 (lost,
// sent two or three times, late, after later requests, cut short, the previous report before it,
// the device pausing for seconds). "log=1460" adds a log of 1,460 blocks after the controller's
// flights. "next=295" answers block 295 of the memory (offset 295 * 50 as the requests address it) once
// with the following block's data and CRC; it may be given again for further blocks. Returns the options it did not
// take (all of them for a device without a controller).
std::string TakeWireFaults(const std::string& Options, TSimController* C, bool Tlog) {
  std::string Refused;
  std::stringstream List(Options);
  std::string Option;
  while (std::getline(List, Option, ':')) {
    const size_t Eq = Option.find('=');
    const std::string Key = Trimmed(Option.substr(0, Eq));
    const std::string Digits = Eq == std::string::npos ? "" : Trimmed(Option.substr(Eq + 1));
    int* Field = !C                  ? nullptr
                 : Key == "late"     ? &C->JitterMs
                 : Key == "copies"   ? &C->CopyTimes
                 : Key == "lateping" ? &C->LatePingEvery
                 : Key == "lateone"  ? &C->LateOneIn
                 : Key == "twice"    ? &C->EchoMs
                                     : nullptr;
    const int64_t N = Number(Digits, Key == "wire" ? UINT32_MAX : Key == "previous" ? 1 : 99999);
    if (N >= 0 && Field) *Field = int(N);
    else if (N >= 0 && C && Key == "previous") C->PreviousBeforeEach = N == 1;
    else if (N > 0 && C && Key == "wire") C->Wire.Seed = uint32_t(N);
    else if (N >= 0 && C && Key == "next" && uint64_t(N) * 50 < C->CapacityBytes)
      C->NextBlockOffsets.insert(uint32_t(N) * 50);
    else if (N > 0 && C && Key == "log" && FitsInMemory(*C, uint32_t(N)))
      C->Logs.push_back({int(C->Logs.size()) + 1, Tlog, LongLog(uint32_t(N))});
    else Refused += (Refused.empty() ? "" : ", ") + Trimmed(Option);
  }
  return Refused;
}

// The length of the well-formed UTF-8 character at S[I] (no overlong form, no surrogate, nothing
// above U+10FFFF), or 0.
size_t Utf8CharAt(const std::string& S, size_t I) {
  const auto Byte = [&S](size_t K) { return static_cast<unsigned char>(S[K]); };
  const unsigned char C = Byte(I);
  if (C < 0x80) return 1;
  const size_t Length = C >= 0xC2 && C <= 0xDF ? 2 : C >= 0xE0 && C <= 0xEF ? 3 : C >= 0xF0 && C <= 0xF4 ? 4 : 0;
  if (!Length || S.size() - I < Length) return 0;
  for (size_t K = 1; K < Length; ++K)
    if ((Byte(I + K) & 0xC0) != 0x80) return 0;
  const unsigned char Next = Byte(I + 1);
  if ((C == 0xE0 && Next < 0xA0) || (C == 0xED && Next >= 0xA0) || (C == 0xF0 && Next < 0x90) ||
      (C == 0xF4 && Next >= 0x90))
    return 0;
  return Length;
}

// A piece of the user's list as the messages show it: bytes that are no UTF-8 and control
// characters written as \xNN, and a long piece cut after its first characters with its size told,
// so that a stray binary or a 100 KB value does not flood the terminal.
constexpr size_t kShownChars = 40;
std::string Shown(const std::string& S) {
  std::string R;
  size_t I = 0;
  for (size_t Chars = 0; I < S.size() && Chars < kShownChars; ++Chars) {
    const size_t Length = Utf8CharAt(S, I);
    const unsigned char C = static_cast<unsigned char>(S[I]);
    if (Length && (C >= 0x20 && C != 0x7F)) {
      R.append(S, I, Length);
      I += Length;
    } else {
      char Escaped[8];
      std::snprintf(Escaped, sizeof Escaped, "\\x%02X", C);
      R += Escaped;
      ++I;
    }
  }
  if (I < S.size()) R += "… (всего " + std::to_string(S.size()) + " байт)";
  return R;
}

// The pieces as the messages list them: each one Shown, and at most a few of a long list.
std::string Joined(const std::vector<std::string>& Names) {
  constexpr size_t kListed = 8;
  std::string R;
  for (size_t I = 0; I < Names.size() && I < kListed; ++I) R += (R.empty() ? "" : ", ") + Shown(Names[I]);
  if (Names.size() > kListed) R += " и ещё " + std::to_string(Names.size() - kListed);
  return R;
}

}  // namespace

TDeviceList PlugDeviceList(TSimBench& Bench, const std::string& List, int Flights) {
  TDeviceList L;
  std::stringstream Names(List);
  std::string Name;
  while (std::getline(Names, Name, ',')) {
    Name = Trimmed(Name);
    if (Name.empty()) continue;
    const size_t Colon = Name.find(':');
    const std::string Options = Colon == std::string::npos ? "" : Name.substr(Colon + 1);
    Name = Trimmed(Name.substr(0, Colon));
    const int Model = Name == "tarvo" ? 4 : Name == "selka" ? 1 : Name == "morvin" ? 2 : 0;
    const auto C = Model ? MakeControllerWithFlights(Model, Flights) : nullptr;
    const std::string Refused = TakeWireFaults(Options, C.get(), Model == 4);
    if (!Refused.empty()) L.RefusedFaults.push_back(Name + ": " + Refused);
    std::shared_ptr<TSimDevice> D;
    if (Name == "tarvo") D = Bench.PlugModem(C);
    else if (Name == "selka") D = Bench.PlugSelka(C);
    else if (Name == "morvin") D = Bench.PlugMorvin(C);
    else if (Name == "bootloader") D = Bench.PlugBootloader();
    if (!D) {
      L.Unknown.push_back(Name);
      continue;
    }
    L.Plugged.push_back(Name);
    L.Devices.push_back(D);
  }
  // A modem takes over from any device found before it (a later modem from an earlier one);
  // without one, the first device found keeps its claim.
  size_t Claimed = 0;
  for (size_t I = 0; I < L.Plugged.size(); ++I)
    if (L.Plugged[I] == "tarvo") Claimed = I;
  for (size_t I = 0; I < L.Plugged.size(); ++I) {
    if (I == Claimed) L.Reached = L.Plugged[I];
    else L.Unreached.push_back(L.Plugged[I]);
  }
  return L;
}

std::string DescribeDeviceList(const TDeviceList& L) {
  std::string Text;
  const bool ManyUnknown = L.Unknown.size() > 1, ManyUnreached = L.Unreached.size() > 1;
  if (!L.Unknown.empty())
    Text += std::string("ORVALIN_SIMULATOR: ") + (ManyUnknown ? "неизвестные устройства " : "неизвестное устройство ") +
            Joined(L.Unknown) + " (известны: tarvo, selka, morvin, bootloader); " +
            (ManyUnknown ? "вместо них" : "вместо него") + " ничего не подключено.\n";
  if (!L.RefusedFaults.empty())
    Text +=
        "ORVALIN_SIMULATOR: неизвестные помехи на линии (известны: late=мс, copies=N, lateping=N, lateone=N, twice=мс, "
        "previous=1, wire=N, log=блоков, next=блок): " +
        Joined(L.RefusedFaults) + ".\n";
  if (!L.Unreached.empty())
    Text += "ORVALIN_SIMULATOR: программа работает с одним устройством за раз, здесь с " + L.Reached +
            (L.Reached == "tarvo" ? " (радиомодем всегда перехватывает связь)" : " (первым в списке)") + "; " +
            Joined(L.Unreached) +
            (ManyUnreached ? " остаются подключёнными, но программа к ним не обращается"
                           : " остаётся подключённым, но программа к нему не обращается") +
            ". Чтобы работать с устройством, укажите в списке только его.\n";
  return Text;
}

void FillLikeALog(std::vector<uint8_t>& Bytes, uint32_t Seed) {
  uint32_t X = Seed * 2654435761u + 7;
  for (auto& B : Bytes) B = uint8_t((X = X * 1103515245u + 12345u) >> 24);
  const size_t Header = std::min<size_t>(1000, Bytes.size());
  std::fill(Bytes.begin(), Bytes.begin() + long(Header), uint8_t(0));
  for (size_t Run = 1500; Run + 500 <= Bytes.size() / 2; Run += 2000)
    for (size_t I = 0; I < 500; ++I) Bytes[Run + I] = uint8_t(0x30 + I % 50);
  std::fill(Bytes.end() - long(std::min<size_t>(1500, Bytes.size() - Header)), Bytes.end(), uint8_t(0xFF));
}

}  // namespace devsim
