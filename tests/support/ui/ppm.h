#pragma once
// Pictures written for looking at: a test that draws something worth seeing writes it as a binary
// PPM into $ORVALIN_SHOT_DIR when that is set (a viewer opens PPM without any library).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace orvalin_test {

// <$ORVALIN_SHOT_DIR>/<Name>.ppm, or "" when no shot folder is set.
inline std::string ShotPath(const std::string& Name) {
  const char* Dir = std::getenv("ORVALIN_SHOT_DIR");
  return Dir ? std::string(Dir) + "/" + Name + ".ppm" : std::string();
}

// Writes W x H pixels, At(X, Y) giving each as 0x00RRGGBB, row by row. False when the file cannot
// be written (or Path is empty).
template <class F>
bool WritePpmOf(const std::string& Path, int W, int H, F&& At) {
  if (Path.empty()) return false;
  FILE* Out = std::fopen(Path.c_str(), "wb");
  if (!Out) return false;
  std::fprintf(Out, "P6\n%d %d\n255\n", W, H);
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) {
      const uint32_t P = uint32_t(At(X, Y));
      const unsigned char Rgb[3] = {uint8_t(P >> 16), uint8_t(P >> 8), uint8_t(P)};
      std::fwrite(Rgb, 1, 3, Out);
    }
  return std::fclose(Out) == 0;
}

// The same for pixels stored row by row (W x H of them).
inline bool WritePpm(const std::string& Path, const uint32_t* Pixels, int W, int H) {
  return WritePpmOf(Path, W, H, [&](int X, int Y) { return Pixels[size_t(Y) * size_t(W) + size_t(X)]; });
}

}  // namespace orvalin_test
