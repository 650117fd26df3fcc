// Memory and string streams: how far they grow, and what a position past that does.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "classlib/streams.h"

namespace {

struct TStreamKind {
  const char* Name;
  std::function<std::unique_ptr<TStream>()> Make;
};

const TStreamKind Kinds[] = {
    {"memory", [] { return std::make_unique<TMemoryStream>(); }},
    {"string", [] { return std::make_unique<TStringStream>(); }},
};

}  // namespace

// A write that would end beyond what a memory stream holds is refused with the stream error, and
// the stream keeps what it had; nothing is reserved for the gap and no position overflows.
TEST(MemoryStreamTest, AWriteBeyondTheLargestSizeIsRefused) {
  struct Case {
    const char* What;
    int64_t Seek;
    TSeekOrigin Origin;
  } Cases[] = {
      {"the largest position", INT64_MAX, TSeekOrigin::soBeginning},
      {"8 GB", INT64_C(8) << 30, TSeekOrigin::soBeginning},
      {"one past the largest size", MaxMemoryStreamSize - 2, TSeekOrigin::soBeginning},
      {"past the end by the largest offset", INT64_MAX, TSeekOrigin::soEnd},
  };
  for (const TStreamKind& K : Kinds)
    for (const Case& C : Cases) {
      SCOPED_TRACE(std::string(K.Name) + ": " + C.What);
      std::unique_ptr<TStream> S = K.Make();
      S->WriteBuffer("abc", 3);
      S->Seek(C.Seek, C.Origin);
      EXPECT_GE(S->Position(), 3);
      EXPECT_THROW(S->Write("xyz", 3), EStreamError);
      EXPECT_EQ(S->Size(), 3);
      EXPECT_THROW(S->SetSize(INT64_C(8) << 30), EStreamError);
      EXPECT_EQ(S->Size(), 3);
      // What it held is still there.
      S->SetPosition(0);
      char Back[3] = {};
      S->ReadBuffer(Back, 3);
      EXPECT_EQ(std::string(Back, 3), "abc");
    }
}

TEST(MemoryStreamTest, AWriteAfterTheEndFillsTheGapWithZeros) {
  for (const TStreamKind& K : Kinds) {
    SCOPED_TRACE(K.Name);
    std::unique_ptr<TStream> S = K.Make();
    S->SetPosition(4);
    S->WriteBuffer("ab", 2);
    EXPECT_EQ(S->Size(), 6);
    S->SetPosition(0);
    char Back[6] = {1, 1, 1, 1, 1, 1};
    S->ReadBuffer(Back, 6);
    EXPECT_EQ(std::string(Back, 6), std::string("\0\0\0\0ab", 6));
  }
}
