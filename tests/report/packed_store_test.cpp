#include "report/packed_store.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Bytes that deflate poorly, so blocks really differ packed and unpacked.
std::string Noise(size_t Size, unsigned Seed) {
  std::string Out(Size, '\0');
  for (char& C : Out) {
    Seed = Seed * 1103515245u + 12345u;
    C = char(Seed >> 16);
  }
  return Out;
}

struct TCase {
  const char* Name;
  std::vector<std::string> Records;
  size_t PackedBlocks;  // with blocks of 64 bytes
};

TEST(PackedStoreTest, RecordsComeBackAsTheyWereAddedInAnyOrder) {
  const TCase Cases[] = {
      {"nothing", {}, 0},
      {"one record in the open block", {"abc"}, 0},
      {"an empty record", {"", "x", ""}, 0},
      {"records over several blocks", {Noise(40, 1), Noise(40, 2), Noise(40, 3), Noise(40, 4), "tail"}, 3},
      {"a record larger than a block has one of its own", {"a", Noise(300, 5), "b", std::string(200, 'z')}, 3},
      {"zeros and high bytes", {std::string(5, '\0'), "\xff\xfe\x80", std::string(70, '\0'), "\x01"}, 2},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Two blocks kept unpacked, so reading back and forth over four drops and unpacks again.
    TrptPackedStore Store(64, 2);
    std::vector<uint64_t> Places;
    for (const std::string& R : C.Records) Places.push_back(Store.Add(R));
    EXPECT_EQ(Store.PackedBlocks(), C.PackedBlocks);
    for (int Round = 0; Round < 2; ++Round)
      for (size_t K = 0; K < C.Records.size(); ++K) {
        // Forward, then from the end back.
        const size_t I = Round == 0 ? K : C.Records.size() - 1 - K;
        EXPECT_EQ(Store.Get(Places[I], C.Records[I].size()), C.Records[I]) << "record " << I;
      }
  }
}

TEST(PackedStoreTest, PlacesBeyondTheStoreAndACleanStoreGiveNothing) {
  TrptPackedStore Store(16, 1);
  const uint64_t A = Store.Add("0123456789"), B = Store.Add("abcdefghij");
  EXPECT_EQ(Store.Get(A, 4), "0123");
  EXPECT_EQ(Store.Get(B + 8, 10), "ij");  // as far as the record goes
  EXPECT_EQ(Store.Get(B + 10, 1), "");
  Store.Clear();
  EXPECT_EQ(Store.PackedBlocks(), 0u);
  EXPECT_EQ(Store.Get(A, 4), "");
  EXPECT_EQ(Store.Get(Store.Add("again"), 5), "again");
}

}  // namespace
