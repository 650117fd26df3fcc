// Fuzz target: a PNG image read by the project's codec; what was read is written back, and the
// written file must read again (to the same pixels, where reading loses nothing).
#include <cstdint>
#include <string>

#include "classlib/streams.h"
#include "fuzz/fuzz_mutators.h"
#include "fuzz/fuzz_support.h"
#include "png/png_chunks.h"
#include "png/png_image.h"

FUZZ_FIELD_MUTATOR(fuzz_png::Mutate)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // The pixels live in mapped memory outside the heap; on the heap are the chunks, rows and texts.
  FuzzBudget Budget(Size, {.MB = 24, .MBPerKB = 0.5});
  TPngImage Image;
  try {
    TStringStream In(std::string(reinterpret_cast<const char*>(Data), Size));
    Image.LoadFromStream(In);
  } catch (const std::exception&) {
    return 0;
  }
  if (Image.Empty()) return 0;
  TStringStream Out;
  try {
    Image.SaveToStream(Out);
  } catch (const std::exception& E) {
    FuzzFail(std::string("an image that was read cannot be written: ") + E.what());
  }
  TPngImage Back;
  Out.SetPosition(0);
  try {
    Back.LoadFromStream(Out);
  } catch (const std::exception& E) {
    FuzzFail(std::string("a written image cannot be read: ") + E.what());
  }
  if (Back.Width() != Image.Width() || Back.Height() != Image.Height())
    FuzzFail("the written image has another size");
  // Reading passes colours through the gamma table, which is not one to one, and 16-bit samples
  // are written with their high bytes only: pixels come back the same where neither applies.
  // They are compared on pictures of moderate size (a few bytes of zlib may hold a huge one).
  bool Identity = true;
  for (int I = 0; I < 256; ++I) Identity = Identity && Image.GammaLookup[I] == I;
  if (Identity && Image.Header()->BitDepth <= 8 && uint64_t(Image.Width()) * Image.Height() <= (1u << 20) &&
      Back.ToRGBA() != Image.ToRGBA())
    FuzzFail("the written image has other pixels");
  return 0;
}
