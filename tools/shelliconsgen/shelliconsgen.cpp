// Draws the icons of the shell views (folder closed and open, home, desktop, computer, drive,
// removable drive, network, file) at 16 and 32 pixels from the same shapes, with soft edges.
// Writes a strip of each size as a PNG to look at and the C arrays the views compile in:
//   shelliconsgen skin/controls     (shell_icons_16.png, shell_icons_32.png, shell_icons_png.inc)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "classlib/streams.h"
#include "png/png_image.h"
#include "tools/common/c_array.h"
#include "tools/common/write_output.h"

namespace {

// Shapes are given on a 16-unit grid and scaled to the icon's size.
struct TIconCanvas {
  // Width and height in pixels; Rgba holds Size rows of Size pixels, four bytes each in the order
  // R, G, B, A.
  int Size;
  std::vector<uint8_t> Rgba;  // straight alpha
  // Zero bytes make every pixel start fully transparent, so whatever no shape covers stays
  // see-through.
  explicit TIconCanvas(int S) : Size(S), Rgba(size_t(S * S * 4), 0) {}

  // Paints colour C over the pixels Inside covers, sampled 4 x 4 per pixel for soft edges.
  void Fill(uint32_t C, const std::function<bool(double, double)>& Inside) {
    // Grid units per pixel: 1 at size 16, 0.5 at size 32, which is how one set of coordinates
    // serves both sizes.
    const double k = 16.0 / Size;
    for (int y = 0; y < Size; ++y)
      for (int x = 0; x < Size; ++x) {
        // Counts the samples inside the shape, 0 to 16. They sit at the centres of a 4 x 4 split,
        // at 0.125, 0.375, 0.625 and 0.875 of the pixel.
        int hits = 0;
        for (int sy = 0; sy < 4; ++sy)
          for (int sx = 0; sx < 4; ++sx) hits += Inside((x + (sx + 0.5) / 4) * k, (y + (sy + 0.5) / 4) * k);
        if (hits) Blend(x, y, C, hits / 16.0);
      }
  }
  // Lays C over the pixel with source-over blending. X and Y must lie within the canvas, since
  // nothing is checked here; Fill's loops keep to that.
  void Blend(int X, int Y, uint32_t C, double Cover) {
    uint8_t* p = &Rgba[size_t((Y * Size + X) * 4)];
    const double a = Cover, da = p[3] / 255.0, oa = a + da * (1 - a);
    const double src[3] = {double((C >> 16) & 255), double((C >> 8) & 255), double(C & 255)};
    // Straight alpha needs the division by oa: half cover on an empty pixel keeps the full colour
    // and stores alpha 128, instead of darkening the edge towards black.
    for (int i = 0; i < 3; ++i) p[i] = uint8_t(std::lround(oa > 0 ? (src[i] * a + p[i] * da * (1 - a)) / oa : 0));
    p[3] = uint8_t(std::lround(oa * 255));
  }
  void Rect(uint32_t C, double L, double T, double R, double B) {
    // Right and bottom are exclusive, so two rectangles that share an edge never both claim a
    // sample.
    Fill(C, [=](double x, double y) { return x >= L && x < R && y >= T && y < B; });
  }
  // A rectangle with an outline one unit wide.
  void Box(uint32_t Line, uint32_t Face, double L, double T, double R, double B) {
    // The outline is what remains of the larger rectangle once the face is painted over its
    // middle.
    Rect(Line, L, T, R, B);
    Rect(Face, L + 1, T + 1, R - 1, B - 1);
  }
  void Polygon(uint32_t C, std::vector<std::pair<double, double>> P) {
    // Even-odd test: each edge crossed to the right of the point flips the answer. Starting j at
    // the last point closes the outline, so callers don't repeat the first one.
    Fill(C, [P](double x, double y) {
      bool in = false;
      for (size_t i = 0, j = P.size() - 1; i < P.size(); j = i++) {
        const auto [xi, yi] = P[i];
        const auto [xj, yj] = P[j];
        // A horizontal edge fails the first comparison, which also keeps the division by yj - yi
        // from being by zero.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
      }
      return in;
    });
  }
  void Disc(uint32_t C, double Cx, double Cy, double R) {
    Fill(C, [=](double x, double y) { return (x - Cx) * (x - Cx) + (y - Cy) * (y - Cy) <= R * R; });
  }
};

// Colours are 0xRRGGBB, the order in which Blend takes them apart.
constexpr uint32_t Outline = 0x5A4A1E, FolderBack = 0xE0A82E, FolderFront = 0xF6CF5C, Steel = 0x4F5B66,
                   Metal = 0xC9D1D8, Screen = 0x3D7CC9, Sky = 0x8CC4F0, Paper = 0xFFFFFF, PaperLine = 0x7F8A94;

void DrawFolder(TIconCanvas& C, bool Open) {
  // Later shapes cover earlier ones, so each outline must be painted before the smaller face
  // inside it.
  C.Polygon(Outline, {{1, 3}, {6, 3}, {7.5, 4.5}, {15, 4.5}, {15, 14}, {1, 14}});
  C.Polygon(FolderBack, {{2, 4}, {5.6, 4}, {7.1, 5.5}, {14, 5.5}, {14, 13}, {2, 13}});
  if (Open) {
    C.Polygon(Outline, {{3.5, 7}, {16, 7}, {13.5, 14}, {1, 14}});
    C.Polygon(FolderFront, {{4.2, 8}, {14.6, 8}, {12.8, 13}, {2.4, 13}});
  } else {
    C.Rect(Outline, 1, 6.5, 15, 14);
    C.Rect(FolderFront, 2, 7.5, 14, 13);
  }
}

void DrawHome(TIconCanvas& C) {
  C.Polygon(0x8C2A1C, {{0.5, 8}, {8, 1}, {15.5, 8}, {14, 9}, {8, 3}, {2, 9}});
  C.Box(0x6B5A3A, 0xF2E6C8, 3, 7.5, 13, 15);
  C.Rect(0x8A5A2B, 7, 10, 9.5, 15);
  C.Rect(Screen, 10.2, 9.2, 12, 11);
}

void DrawMonitor(TIconCanvas& C, uint32_t Face) {
  C.Box(Steel, Face, 1, 2, 15, 11.5);
  C.Rect(Steel, 7, 11.5, 9, 13);
  C.Rect(Steel, 4, 13, 12, 14.5);
}

void DrawDesktop(TIconCanvas& C) {
  DrawMonitor(C, Sky);
  // Ends at 10.5, where the face of DrawMonitor's box stops, so the frame below stays visible.
  C.Rect(0x3C8F3C, 2, 8, 14, 10.5);
  C.Rect(Paper, 3, 4, 5, 6);
  C.Rect(FolderFront, 3, 7, 5, 8);
}

void DrawComputer(TIconCanvas& C) {
  DrawMonitor(C, Screen);
  C.Rect(Sky, 3, 4, 8, 5);
}

void DrawDrive(TIconCanvas& C, uint32_t Stripe) {
  C.Polygon(Steel, {{2, 5}, {14, 5}, {15.5, 13}, {0.5, 13}});
  C.Polygon(Metal, {{3, 6}, {13, 6}, {14.3, 12}, {1.7, 12}});
  C.Rect(Steel, 2.5, 9.5, 13.5, 10.2);
  C.Rect(Stripe, 11, 10.8, 13, 11.6);
}

void DrawNetwork(TIconCanvas& C) {
  C.Disc(0x1F5E99, 8, 8, 7);
  C.Disc(Sky, 8, 8, 6);
  C.Fill(0x2F8F4F, [](double x, double y) {
    const double dx = x - 8, dy = y - 8;
    // 36 is the square of the inner disc's radius 6; the test keeps the patches off the darker
    // rim.
    return dx * dx + dy * dy <= 36 && ((x > 3.5 && x < 8 && y > 4 && y < 9) || (x > 9 && x < 12.5 && y > 9 && y < 13));
  });
  C.Fill(0x1F5E99, [](double x, double y) {
    const double dx = x - 8, dy = y - 8;
    // Each line is 0.9 units wide, centred on 8: two half-covered pixels at size 16, two full ones
    // at size 32.
    return dx * dx + dy * dy <= 36 && (std::fabs(x - 8) < 0.45 || std::fabs(y - 8) < 0.45);
  });
}

void DrawFile(TIconCanvas& C) {
  C.Polygon(PaperLine, {{3, 1}, {10, 1}, {13.5, 4.5}, {13.5, 15}, {3, 15}});
  C.Polygon(Paper, {{4, 2}, {9.5, 2}, {12.5, 5}, {12.5, 14}, {4, 14}});
  C.Polygon(PaperLine, {{9.5, 1.5}, {13, 5}, {9.5, 5}});
  // At size 16 a bar 0.8 high catches three of the four sample rows, giving it a cover of 0.75.
  for (double y : {7.0, 9.0, 11.0}) C.Rect(Metal, 5.5, y, 11, y + 0.8);
}

// In the order of TkcShellIcon.
const std::function<void(TIconCanvas&)> kShellIconPainters[] = {
    [](TIconCanvas& C) { DrawFolder(C, false); }, [](TIconCanvas& C) { DrawFolder(C, true); }, DrawHome,
    DrawDesktop, DrawComputer, [](TIconCanvas& C) { DrawDrive(C, 0x32C832); },
    [](TIconCanvas& C) { DrawDrive(C, 0xF08C1E); }, DrawNetwork, DrawFile};
// Indexed together with kShellIconPainters, so both lists need the same length and order.
constexpr const char* kShellIconNames[] = {"folder", "folder open", "home", "desktop", "computer",
                                           "drive", "removable drive", "network", "file"};

std::string PngBytes(int W, int H, const std::vector<uint8_t>& Rgba) {
  TPngImage png;
  png.CopyFromRGBA(uint32_t(W), uint32_t(H), Rgba.data());
  TMemoryStream s;
  png.SaveToStream(s);
  // Copies by length, because PNG data contains zero bytes, and before the stream that holds it
  // goes away.
  return std::string(reinterpret_cast<const char*>(s.Memory()), size_t(s.Size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: shelliconsgen OUTDIR\n");
    return 1;
  }
  const std::string dir = argv[1];
  const int count = int(std::size(kShellIconPainters));
  std::string inc = "// The shell views' icons (RGBA PNG), drawn by tools/shelliconsgen/shelliconsgen.cpp.\n";
  for (int size : {16, 32}) {
    std::vector<uint8_t> strip(size_t(size * count * size * 4), 0);
    std::string table = "static const struct { const unsigned char* Data; unsigned Size; } kShellIcons" +
                        std::to_string(size) + "[] = {";
    for (int i = 0; i < count; ++i) {
      TIconCanvas c(size);
      kShellIconPainters[i](c);
      // Rows are copied one by one since the strip is count icons wide: at size 16, row 1 of icon
      // 2 starts at (1 * 16 * 9 + 2 * 16) * 4 = 704.
      for (int y = 0; y < size; ++y)
        std::copy_n(&c.Rgba[size_t(y * size * 4)], size * 4, &strip[size_t((y * size * count + i * size) * 4)]);
      const std::string name = "kShellIcon" + std::to_string(size) + "_" + std::to_string(i);
      inc += "// " + std::string(kShellIconNames[i]) + ", " + std::to_string(size) + " px\n";
      inc += tools::CArray("static const unsigned char " + name + "[]", PngBytes(size, size, c.Rgba));
      table += "\n    {" + name + ", sizeof " + name + "},";
    }
    // The table follows the arrays because its entries name them and take their sizeof.
    inc += table + "\n};\n";
    const std::string file = dir + "/shell_icons_" + std::to_string(size) + ".png";
    if (!tools::WriteOutputFile("shelliconsgen", file, PngBytes(size * count, size, strip))) return 1;
  }
  // Written last, so a strip that fails to write ends the run with the include file untouched.
  if (!tools::WriteOutputFile("shelliconsgen", dir + "/shell_icons_png.inc", inc)) return 1;
  return 0;
}
