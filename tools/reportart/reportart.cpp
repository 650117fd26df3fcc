// Draws the report engine's own pictures: the preview tool-bar strip (25 cells of 16 x 16,
// 24-bit BMP) packed the way the engine keeps resources (gzip, stored name "1", the Adler-32 of
// the content in the time field), and the two orientation pictures of the page settings dialog
// (26 x 32 and 32 x 26, 24-bit BMP, fuchsia see-through).
//   reportart OUT_DIR   writes OUT_DIR/PreviewButtons.gz, PortraitImg.bmp and LandscapeImg.bmp
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tools/common/write_output.h"

namespace {

struct Rgb {
  uint8_t R, G, B;
};
constexpr Rgb kKey{255, 0, 255};  // the see-through colour: every cell's bottom-left pixel
constexpr Rgb kInk{32, 32, 32}, kPaper{255, 255, 255}, kBlue{40, 90, 190}, kYellow{235, 200, 70},
    kGrey{150, 150, 150}, kRed{200, 40, 40}, kGreen{40, 150, 60};

class Strip {
 public:
  Strip(int W, int H) : W_(W), H_(H), Px_(size_t(W) * H, kKey) {}
  void Dot(int X, int Y, Rgb C) {
    if (X >= 0 && Y >= 0 && X < W_ && Y < H_) Px_[size_t(Y) * W_ + X] = C;
  }
  void Fill(int X0, int Y0, int X1, int Y1, Rgb C) {  // inclusive corners
    for (int y = Y0; y <= Y1; ++y)
      for (int x = X0; x <= X1; ++x) Dot(x, y, C);
  }
  void Frame(int X0, int Y0, int X1, int Y1, Rgb C) {
    Line(X0, Y0, X1, Y0, C);
    Line(X0, Y1, X1, Y1, C);
    Line(X0, Y0, X0, Y1, C);
    Line(X1, Y0, X1, Y1, C);
  }
  void Line(int X0, int Y0, int X1, int Y1, Rgb C) {
    int dx = std::abs(X1 - X0), dy = -std::abs(Y1 - Y0), sx = X0 < X1 ? 1 : -1, sy = Y0 < Y1 ? 1 : -1, e = dx + dy;
    for (;;) {
      Dot(X0, Y0, C);
      if (X0 == X1 && Y0 == Y1) break;
      int e2 = 2 * e;
      if (e2 >= dy) e += dy, X0 += sx;
      if (e2 <= dx) e += dx, Y0 += sy;
    }
  }
  // 24-bit BMP, rows bottom-up.
  std::vector<uint8_t> Bmp() const {
    int Stride = (W_ * 3 + 3) / 4 * 4;
    uint32_t Size = 54 + uint32_t(Stride) * H_;
    std::vector<uint8_t> B(Size, 0);
    auto Put16 = [&](size_t At, uint32_t V) { B[At] = uint8_t(V), B[At + 1] = uint8_t(V >> 8); };
    auto Put32 = [&](size_t At, uint32_t V) { Put16(At, V), Put16(At + 2, V >> 16); };
    B[0] = 'B', B[1] = 'M';
    Put32(2, Size), Put32(10, 54), Put32(14, 40), Put32(18, uint32_t(W_)), Put32(22, uint32_t(H_));
    Put16(26, 1), Put16(28, 24), Put32(34, uint32_t(Stride) * H_), Put32(38, 3780), Put32(42, 3780);
    for (int y = 0; y < H_; ++y)
      for (int x = 0; x < W_; ++x) {
        const Rgb& C = Px_[size_t(y) * W_ + x];
        size_t At = 54 + size_t(H_ - 1 - y) * Stride + size_t(x) * 3;
        B[At] = C.B, B[At + 1] = C.G, B[At + 2] = C.R;
      }
    return B;
  }

 private:
  int W_, H_;
  std::vector<Rgb> Px_;
};

// One picture per cell, by the preview's button index.
void DrawCell(Strip& S, int Index) {
  const int X = Index * 16;
  auto Page = [&](int x0, int y0, int x1, int y1) {
    S.Fill(X + x0, y0, X + x1, y1, kPaper);
    S.Frame(X + x0, y0, X + x1, y1, kInk);
  };
  auto Lens = [&](int cx, int cy) {
    S.Frame(X + cx - 3, cy - 3, X + cx + 3, cy + 3, kInk);
    S.Fill(X + cx - 2, cy - 2, X + cx + 2, cy + 2, kPaper);
    S.Line(X + cx + 3, cy + 3, X + cx + 7, cy + 7, kInk);
    S.Line(X + cx + 4, cy + 3, X + cx + 7, cy + 6, kInk);
  };
  auto Arrow = [&](bool Left, int x) {  // a filled triangle 5 wide
    for (int i = 0; i < 5; ++i) S.Line(X + x + (Left ? 4 - i : i), 8 - (4 - i), X + x + (Left ? 4 - i : i), 8 + (4 - i), kBlue);
  };
  switch (Index) {
    case 0:  // open: a folder
      S.Fill(X + 1, 5, X + 14, 13, kYellow), S.Frame(X + 1, 5, X + 14, 13, kInk), S.Fill(X + 2, 3, X + 6, 4, kYellow);
      break;
    case 1:  // save: a disk
      S.Fill(X + 2, 2, X + 13, 13, kBlue), S.Fill(X + 4, 2, X + 11, 6, kPaper), S.Fill(X + 5, 9, X + 10, 13, kGrey);
      break;
    case 2:  // print: a printer
      Page(4, 1, 11, 6), S.Fill(X + 1, 6, X + 14, 11, kGrey), S.Frame(X + 1, 6, X + 14, 11, kInk), Page(4, 10, 11, 14);
      break;
    case 3:  // export: a page and an arrow
      Page(1, 1, 9, 14), S.Line(X + 7, 8, X + 14, 8, kGreen), S.Line(X + 12, 6, X + 14, 8, kGreen), S.Line(X + 12, 10, X + 14, 8, kGreen);
      break;
    case 4: Lens(6, 6); break;  // find
    case 5:                     // thumbnails
      for (int i = 0; i < 4; ++i) Page(1 + (i % 2) * 7, 1 + (i / 2) * 7, 6 + (i % 2) * 7, 6 + (i / 2) * 7);
      break;
    case 6: Page(3, 1, 12, 14); break;
    case 7:  // page settings: a page with a folded corner and rulers
      Page(3, 1, 12, 14), S.Line(X + 5, 4, X + 10, 4, kGrey), S.Line(X + 5, 11, X + 10, 11, kGrey);
      break;
    case 8: S.Fill(X + 3, 4, X + 4, 12, kBlue), Arrow(true, 6); break;   // first
    case 9: Arrow(true, 5); break;                                       // prior
    case 10: Arrow(false, 6); break;                                     // next
    case 11: Arrow(false, 5), S.Fill(X + 11, 4, X + 12, 12, kBlue); break;  // last
    case 12:  // outline: a small tree
      S.Line(X + 3, 2, X + 3, 13, kGrey);
      for (int y : {3, 8, 13}) S.Line(X + 3, y, X + 6, y, kGrey), S.Fill(X + 7, y - 1, X + 13, y + 1, kBlue);
      break;
    case 13:  // collapse
    case 14:  // expand
      Page(3, 3, 12, 12), S.Line(X + 5, 7, X + 10, 7, kInk);
      if (Index == 14) S.Line(X + 7, 5, X + 7, 10, kInk);
      break;
    case 15:
    case 16:  // zoom in / out
      Lens(6, 6), S.Line(X + 4, 6, X + 8, 6, kInk);
      if (Index == 15) S.Line(X + 6, 4, X + 6, 8, kInk);
      break;
    case 17: Page(3, 1, 12, 14), S.Fill(X + 5, 3, X + 10, 12, kGrey); break;  // whole page
    case 18: Page(1, 3, 14, 12), S.Line(X + 2, 7, X + 13, 7, kBlue); break;   // page width
    case 19: Page(2, 2, 13, 13), S.Fill(X + 4, 4, X + 11, 11, kBlue); break;  // 100%
    case 20: Page(0, 2, 6, 13), Page(9, 2, 15, 13); break;                    // two pages
    case 21:  // edit: a pencil
      for (int i = 0; i < 3; ++i) S.Line(X + 3 + i, 12, X + 12 + i, 3, kYellow);
      S.Line(X + 2, 13, X + 3, 12, kInk);
      break;
    case 22:  // full screen: four corners
      for (int cx : {1, 14})
        for (int cy : {1, 14}) S.Line(X + cx, cy, X + cx + (cx == 1 ? 4 : -4), cy, kInk), S.Line(X + cx, cy, X + cx, cy + (cy == 1 ? 4 : -4), kInk);
      break;
    case 23:  // e-mail: an envelope
      Page(1, 3, 14, 12), S.Line(X + 1, 3, X + 7, 8, kInk), S.Line(X + 14, 3, X + 8, 8, kInk);
      break;
    case 24: Page(3, 1, 12, 14), S.Fill(X + 3, 9, X + 12, 12, kRed); break;  // PDF
    default: break;
  }
  S.Dot(X, 15, kKey);
}

// A sheet with a folded top-right corner and lines of text, W x H, filling the picture.
void DrawSheet(Strip& S, int W, int H) {
  const int Fold = 6;
  S.Fill(0, 0, W - 1 - Fold, H - 1, kPaper);
  S.Fill(W - 1 - Fold, Fold, W - 1, H - 1, kPaper);
  for (int i = 0; i < Fold; ++i) S.Line(W - 1 - Fold + i, i, W - 1 - Fold + i, Fold, kPaper);
  S.Line(0, 0, W - 1 - Fold, 0, kInk);
  S.Line(0, 0, 0, H - 1, kInk);
  S.Line(0, H - 1, W - 1, H - 1, kInk);
  S.Line(W - 1, Fold, W - 1, H - 1, kInk);
  S.Line(W - 1 - Fold, 0, W - 1, Fold, kInk);
  S.Line(W - 1 - Fold, 0, W - 1 - Fold, Fold, kGrey);
  S.Line(W - 1 - Fold, Fold, W - 1, Fold, kGrey);
  // A heading in blue, then text lines, the last one short.
  S.Line(3, 3, W - 3 - Fold - 2, 3, kBlue);
  for (int y = 8; y < H - 4; y += 3) S.Line(3, y, y + 3 >= H - 4 ? W / 2 : W - 4, y, kGrey);
}

std::vector<uint8_t> Gzip(const std::vector<uint8_t>& Data) {
  uLong Adler = adler32(adler32(0, Z_NULL, 0), Data.data(), uInt(Data.size()));
  uLong Crc = crc32(crc32(0, Z_NULL, 0), Data.data(), uInt(Data.size()));
  std::vector<uint8_t> Out = {0x1F, 0x8B, 8, 0x08, uint8_t(Adler >> 24), uint8_t(Adler >> 16), uint8_t(Adler >> 8),
                              uint8_t(Adler), 2, 0, '1', 0};
  z_stream Z{};
  deflateInit2(&Z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  std::vector<uint8_t> Packed(deflateBound(&Z, uLong(Data.size())));
  Z.next_in = const_cast<Bytef*>(Data.data());
  Z.avail_in = uInt(Data.size());
  Z.next_out = Packed.data();
  Z.avail_out = uInt(Packed.size());
  if (deflate(&Z, Z_FINISH) != Z_STREAM_END) {
    std::fprintf(stderr, "deflate failed\n");
    std::exit(1);
  }
  Packed.resize(Z.total_out);
  deflateEnd(&Z);
  Out.insert(Out.end(), Packed.begin(), Packed.end());
  for (uLong V : {Crc, uLong(Data.size())})
    for (int i = 0; i < 4; ++i) Out.push_back(uint8_t(V >> (8 * i)));
  return Out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: reportart OUT_DIR\n");
    return 2;
  }
  Strip Buttons(400, 16);
  for (int i = 0; i < 25; ++i) DrawCell(Buttons, i);
  Strip Portrait(26, 32), Landscape(32, 26);
  DrawSheet(Portrait, 26, 32);
  DrawSheet(Landscape, 32, 26);
  const std::string Dir = argv[1];
  const struct {
    std::string Name;
    std::vector<uint8_t> Bytes;
  } Files[] = {{"PreviewButtons.gz", Gzip(Buttons.Bmp())},
               {"PortraitImg.bmp", Portrait.Bmp()},
               {"LandscapeImg.bmp", Landscape.Bmp()}};
  for (const auto& F : Files) {
    const std::string_view Bytes(reinterpret_cast<const char*>(F.Bytes.data()), F.Bytes.size());
    if (!tools::WriteOutputFile("reportart", Dir + "/" + F.Name, Bytes)) return 1;
  }
  return 0;
}
