/*
 * Builds gzip and zlib streams by hand and checks that ReadGzipStream and InflateBuffer restore
 * the data or raise EZDecompressionError. PackedResource frames the output of RawDeflate with a
 * header and trailer, and the tests damage copies of that result at known offsets. SampleData
 * supplies both the packed input and the expected output, so the helpers and the code under test
 * must agree on byte order and checksums.
 */
#include "report/gzip.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

std::vector<uint8_t> RawDeflate(const std::string& Data) {
  z_stream Z{};
  // Negative window bits give a bare deflate body without zlib header or checksum, so each caller
  // can add its own framing.
  deflateInit2(&Z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  // deflateBound leaves room for the worst case, which lets the single Z_FINISH call below
  // complete.
  std::vector<uint8_t> Out(deflateBound(&Z, uLong(Data.size())));
  Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Data.data()));
  Z.avail_in = uInt(Data.size());
  Z.next_out = Out.data();
  Z.avail_out = uInt(Out.size());
  deflate(&Z, Z_FINISH);
  Out.resize(Z.total_out);
  deflateEnd(&Z);
  return Out;
}

void PutBigEndian(std::string& S, uint32_t V) {
  for (int Shift = 24; Shift >= 0; Shift -= 8) S += char(uint8_t(V >> Shift));
}
void PutLittleEndian(std::string& S, uint32_t V) {
  for (int Shift = 0; Shift < 32; Shift += 8) S += char(uint8_t(V >> Shift));
}

// A gzip stream the way the resources are packed: the time field holds the Adler-32 checksum.
std::string PackedResource(const std::string& Data, const char* FileName, bool RealTimeStamp = false) {
  std::string S = {char(0x1F), char(0x8B), 8, char(FileName ? 0x08 : 0)};
  const Bytef* P = reinterpret_cast<const Bytef*>(Data.data());
  // adler32 with a null buffer returns the starting value 1. This field is big-endian, unlike the
  // two trailer fields.
  PutBigEndian(S, RealTimeStamp ? 1700000000u : uint32_t(adler32(adler32(0, nullptr, 0), P, uInt(Data.size()))));
  S += char(2);
  S += char(11);
  if (FileName) S += std::string(FileName) + '\0';
  std::vector<uint8_t> D = RawDeflate(Data);
  S.append(D.begin(), D.end());
  // The trailer describes the unpacked data: its CRC-32, then its length.
  PutLittleEndian(S, uint32_t(crc32(0, P, uInt(Data.size()))));
  PutLittleEndian(S, uint32_t(Data.size()));
  return S;
}

std::string SampleData() {
  std::string S = "BM";
  // With "BM" in front the total is 19254 bytes, the exact estimate used in the InflateBuffer
  // test.
  for (int I = 0; I < 19252; ++I) S += char((I * 7 + I / 400) & 0xFF);
  return S;
}

TEST(GzipTest, ReadsPackedResourcesWithAndWithoutFileName) {
  const std::string Data = SampleData();
  struct { const char* Name; std::string Expected; } Cases[] = {{"1", "1"}, {nullptr, ""}, {"strip.bmp", "strip.bmp"}};
  for (const auto& C : Cases) {
    TStringStream Source(PackedResource(Data, C.Name));
    TStringStream Dest("prefix");
    // Without the seek, writing would start at 0 and overwrite "prefix".
    Dest.Seek(0, TSeekOrigin::soEnd);
    EXPECT_EQ(ReadGzipStream(Source, Dest), C.Expected);
    EXPECT_EQ(Dest.DataString(), "prefix" + Data);
  }
}

TEST(GzipTest, BadStreamsRaiseAndWriteNothing) {
  const std::string Data = SampleData();
  std::string Good = PackedResource(Data, "1");
  std::string NoSignature = Good;
  NoSignature[0] = 0;
  std::string WithComment = Good;
  WithComment[3] = char(0x08 | 0x10);
  std::string Corrupt = Good;
  Corrupt[Corrupt.size() / 2] ^= 0x55;
  // The header here is 10 bytes plus "1" and its zero byte, 12 in all. A cut at 9 falls inside the
  // fixed fields; a cut at 14 leaves two bytes, too few for the 8-byte trailer.
  struct { std::string Input; const char* Message; } Cases[] = {
      {NoSignature, "data error"},
      {WithComment, "data error"},
      {PackedResource(Data, "1", true), "data error"},  // a real time stamp, not the checksum
      {Good.substr(0, 9), "data error"},
      {Good.substr(0, 14), "data error"},
      {Corrupt, "data error"},
      {Good.substr(0, Good.size() / 2), "buffer error"},
  };
  for (const auto& C : Cases) {
    TStringStream Source(C.Input);
    TStringStream Dest;
    try {
      ReadGzipStream(Source, Dest);
      ADD_FAILURE() << "accepted: " << C.Message;
    } catch (const EZDecompressionError& E) {
      EXPECT_EQ(E.Message(), C.Message);
    }
    EXPECT_EQ(Dest.Size(), 0);
  }
}

TEST(GzipTest, InflateBufferGrowsToTheExactLength) {
  const std::string Data = SampleData();
  std::vector<uint8_t> Raw = RawDeflate(Data);
  // A complete zlib stream around the raw data.
  std::string Z = {char(0x78), char(0xDA)};
  Z.append(Raw.begin(), Raw.end());
  PutBigEndian(Z, uint32_t(adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(Data.data()), uInt(Data.size()))));
  // Estimates too small, exact and too large must all give the same length.
  for (int32_t Estimate : {0, 1, 19254, 100000}) {
    std::vector<uint8_t> Out = InflateBuffer(Z.data(), int32_t(Z.size()), Estimate);
    EXPECT_EQ(std::string(Out.begin(), Out.end()), Data) << Estimate;
  }
  EXPECT_THROW(InflateBuffer(Z.data(), 0), EZDecompressionError);
  // Non-negative zlib codes pass through (1 is Z_STREAM_END); negative ones raise.
  EXPECT_EQ(CheckInflateResult(1), 1);
  EXPECT_THROW(CheckInflateResult(-6), EZDecompressionError);
}

}  // namespace
