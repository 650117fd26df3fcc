#include <gtest/gtest.h>

#include "png/png_chunks.h"
#include "png/png_errors.h"
#include "png/png_picture.h"
#include "report/report.h"
#include "report/shapes.h"
#include "support/metafile/metafile_writer.h"

namespace {

struct TPaper {
  explicit TPaper(int W = 300, int H = 300) : B(W, H, pf32bit) {
    B.Canvas()->Brush()->SetColor(clWhite);
    B.Canvas()->FillRect(TRect(0, 0, W, H));
  }
  TColor At(int X, int Y) { return B.Canvas()->Pixels(X, Y) & 0xFFFFFF; }
  bool Ink(int X, int Y) { return At(X, Y) != clWhite; }
  TCanvas* C() { return B.Canvas(); }
  TBitmap B;
};

class ShapeTest : public ::testing::Test {
protected:
  void SetUp() override { RegisterReportClasses(); }
};

TEST_F(ShapeTest, ShapeKindsFillWhatTheyCover) {
  struct Case {
    TrptShapeKind Kind;
    bool CornerInk, CentreInk;
  } Cases[] = {
      {skRectangle, true, true},   {skRoundRectangle, false, true}, {skEllipse, false, true},
      {skTriangle, false, true},   {skDiamond, false, true},        {skDiagonal2, true, true},
      {skDiagonal1, false, true},
  };
  for (const Case& K : Cases) {
    SCOPED_TRACE(int(K.Kind));
    TPaper P;
    TrptShapeView S(nullptr);
    S.SetBounds(20, 20, 100, 100);
    S.Shape = K.Kind;
    S.Color = clRed;
    S.RenderTo(P.C(), 1, 1, 0, 0);
    EXPECT_EQ(P.Ink(21, 21), K.CornerInk);
    EXPECT_EQ(P.Ink(70, 70), K.CentreInk);
  }
}

TEST_F(ShapeTest, DoubleOutlineDrawsTwoAndLeavesTheObjectAsItWas) {
  TPaper P;
  TrptShapeView S(nullptr);
  S.SetBounds(20, 20, 100, 60);
  S.Frame()->SetStyle(fsDouble);
  S.RenderTo(P.C(), 1, 1, 0, 0);
  EXPECT_TRUE(P.Ink(20, 50));
  EXPECT_FALSE(P.Ink(21, 50));
  EXPECT_TRUE(P.Ink(22, 50));
  EXPECT_EQ(S.Left(), 20);
  EXPECT_EQ(S.Width(), 100);
  EXPECT_EQ(S.Frame()->Style(), fsDouble);
}

TEST_F(ShapeTest, LinesStraightenOnceAndCarryArrowHeads) {
  TPaper P;
  TrptLineView L(nullptr);
  L.SetBounds(10, 10, 100, 30);
  L.RenderTo(P.C(), 1, 1, 0, 0);
  EXPECT_EQ(L.Height(), 0);
  EXPECT_EQ(L.Frame()->Typ, TrptFrameTypes{ftTop});
  EXPECT_TRUE(P.Ink(50, 10));
  // A vertical arrow: base 20 pixels before the end, barbs 5 pixels to each side.
  TrptLineView V(nullptr);
  V.SetBounds(100, 50, 0, 100);
  V.ArrowEnd = true;
  TPaper Q;
  V.RenderTo(Q.C(), 1, 1, 0, 0);
  TPoint Pts[3];
  V.ArrowPoints(100, 150, 100, 50, Pts);
  EXPECT_EQ(Pts[1], TPoint(100, 150));
  EXPECT_EQ(Pts[0], TPoint(95, 130));
  EXPECT_EQ(Pts[2], TPoint(105, 130));
  EXPECT_TRUE(Q.Ink(95, 130));
  // A horizontal one pointing left, and a slanted one 20 pixels long.
  V.ArrowPoints(0, 0, 100, 0, Pts);
  EXPECT_EQ(Pts[0], TPoint(20, -5));
  EXPECT_EQ(Pts[2], TPoint(20, 5));
  V.ArrowPoints(0, 0, 60, 80, Pts);  // along a 3-4-5 line the base is at (12, 16)
  EXPECT_EQ(Pts[0], TPoint(16, 13));
  EXPECT_EQ(Pts[2], TPoint(8, 19));
  // Designer kinds.
  TrptLineView* D = TrptComponent::CreateDesigning<TrptLineView>(nullptr, 4);
  EXPECT_TRUE(D->Diagonal && D->ArrowStart && D->ArrowEnd);
  delete D;
}

std::string BitmapFile(int W, int H, TColor Color) {
  TBitmap B(W, H, pf24bit);
  B.Canvas()->Brush()->SetColor(Color);
  B.Canvas()->FillRect(TRect(0, 0, W, H));
  TMemoryStream M;
  B.SaveToStream(M);
  return std::string(reinterpret_cast<const char*>(M.Memory()), size_t(M.Size()));
}

int32_t LoadBytes(TrptPictureView& V, const std::string& Bytes) {
  TMemoryStream M;
  if (!Bytes.empty()) M.WriteBuffer(Bytes.data(), int32_t(Bytes.size()));
  return V.LoadPictureFromStream(M, true);
}

TEST_F(ShapeTest, PictureStreamsAreRecognisedByTheirFirstBytes) {
  RegisterPngPicture();
  TrptPictureView V(nullptr);
  std::string Bmp = BitmapFile(4, 3, clRed);
  EXPECT_EQ(LoadBytes(V, Bmp), 0);
  EXPECT_NE(dynamic_cast<TBitmap*>(V.Picture()->Graphic()), nullptr);
  // A database header in front of the picture is skipped.
  std::string Header = {1, 0, 0, 1, 0, 0, 0, 0};
  uint32_t N = uint32_t(Bmp.size());
  for (int I = 0; I < 4; ++I) Header[size_t(4 + I)] = char((N >> (8 * I)) & 0xFF);
  EXPECT_EQ(LoadBytes(V, Header + Bmp), 0);
  EXPECT_EQ(V.Picture()->Width(), 4);
  // PNG data makes a PNG picture.
  TPngPicture Png;
  TBitmap Src(5, 2, pf24bit);
  Png.Assign(&Src);
  TMemoryStream PM;
  Png.SaveToStream(PM);
  EXPECT_EQ(LoadBytes(V, std::string(reinterpret_cast<const char*>(PM.Memory()), size_t(PM.Size()))), 0);
  EXPECT_NE(dynamic_cast<TPngPicture*>(V.Picture()->Graphic()), nullptr);
  EXPECT_TRUE(V.PictureChanged);
  // Short JPEG data is taken as JPEG (and fails as one); garbage and broken metafiles are refused.
  EXPECT_EQ(LoadBytes(V, std::string("\xFF\xD8\x01\x02", 4)), E_INVALIDARG_RESULT);
  EXPECT_NE(V.LoadError(), "Unknown picture format");
  EXPECT_EQ(LoadBytes(V, "abcde"), E_INVALIDARG_RESULT);
  EXPECT_EQ(V.LoadError(), "Unknown picture format");
  EXPECT_EQ(V.Picture()->Graphic(), nullptr);
  std::string Wmf(22, '\0');
  Wmf[0] = char(0xD7), Wmf[1] = char(0xCD), Wmf[2] = char(0xC6), Wmf[3] = char(0x9A);
  EXPECT_EQ(LoadBytes(V, Wmf), E_INVALIDARG_RESULT);
  EXPECT_EQ(V.LoadError(), "Invalid metafile: the Windows metafile is truncated before its header");
  EXPECT_EQ(LoadBytes(V, ""), E_INVALIDARG_RESULT);
}

// A PNG file of W x H grey pixels of Depth bits whose image data is Idat (none when empty).
std::string PngOf(uint32_t W, uint32_t H, const std::string& Idat, char Depth = 8) {
  std::string F(reinterpret_cast<const char*>(png::PngSignature), 8);
  auto Chunk = [&F](const char* Type, const std::string& Data) {
    auto Be32 = [&F](uint32_t V) {
      for (int S = 24; S >= 0; S -= 8) F += char(V >> S);
    };
    Be32(uint32_t(Data.size()));
    F += std::string(Type) + Data;
    Be32(png::ChunkCrc(Type, reinterpret_cast<const uint8_t*>(Data.data()), Data.size()));
  };
  std::string Header;
  for (uint32_t V : {W, H})
    for (int S = 24; S >= 0; S -= 8) Header += char(V >> S);
  Header += Depth + std::string("\x00\x00\x00\x00", 4);  // grey, not interlaced
  Chunk("IHDR", Header);
  if (!Idat.empty()) Chunk("IDAT", Idat);
  Chunk("IEND", "");
  return F;
}

// A picture whose pixels would take more memory drawn than any picture is read with is refused as an
// unreadable one is: the view holds no picture, says why, and draws its frame only.
TEST_F(ShapeTest, APictureOfTooManyPixelsIsRefusedAsAnUnreadableOne) {
  RegisterPngPicture();
  // zlib data of a row of one pixel, its filter byte and its grey value
  const std::string OneRow("\x78\x9c\x63\x60\x00\x00\x00\x02\x00\x01", 10);
  const struct {
    const char* Name;
    std::string Bytes;
    std::string Error;
  } Cases[] = {
      {"no image data", PngOf(1, 1, ""), png::EPNGNoImageDataText},
      {"20000 x 20000 pixels", PngOf(20000, 20000, OneRow), png::EPNGPixelsExceedText},
      // 32 MB as the file's 1-bit grey, 1 GB drawn at 32 bits a pixel
      {"16384 x 16384 pixels of 1-bit grey", PngOf(16384, 16384, OneRow, 1), png::EPNGPixelsExceedText},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TrptPictureView V(nullptr);
    EXPECT_EQ(LoadBytes(V, PngOf(1, 1, OneRow)), 0) << V.LoadError();
    EXPECT_EQ(LoadBytes(V, C.Bytes), E_INVALIDARG_RESULT);
    EXPECT_EQ(V.LoadError(), C.Error);
    EXPECT_EQ(V.Picture()->Graphic(), nullptr);
    V.SetBounds(10, 10, 50, 50);
    V.Frame()->Typ = TrptFrameTypes{ftLeft, ftRight, ftTop, ftBottom};
    TPaper P;
    V.RenderTo(P.C(), 1, 1, 0, 0);
    EXPECT_TRUE(P.Ink(10, 30));
    EXPECT_FALSE(P.Ink(30, 30));
  }
}

TEST_F(ShapeTest, MetafilePicturesLoadAndDrawScaledIntoTheirArea) {
  // A 40 x 40 picture with a red block at (10, 10)-(30, 20), drawn into an area of 80 x 80.
  orvalin_test::TEmfWriter E(40, 40);
  E.Pen(1, PS_NULL, 0, 0)
      .Select(1)
      .Brush(2, BS_SOLID, 0x0000FF)
      .Select(2)
      .Rec(orvalin_test::Emr::Rectangle, {10, 10, 30, 20});
  orvalin_test::TWmfWriter W(40, 40);
  W.Pen(PS_NULL, 0, 0)
      .Select(0)
      .Brush(BS_SOLID, 0x0000FF)
      .Select(1)
      .Rec(orvalin_test::Wmr::Rectangle, {20, 30, 10, 10});
  for (const std::string& Bytes : {E.Bytes(), W.Bytes()}) {
    TrptPictureView V(nullptr);
    ASSERT_EQ(LoadBytes(V, Bytes), 0) << V.LoadError();
    ASSERT_NE(dynamic_cast<TMetafile*>(V.Picture()->Graphic()), nullptr);
    EXPECT_EQ(V.Picture()->Width(), 40);
    V.SetBounds(0, 0, 80, 80);
    TPaper P;
    V.RenderTo(P.C(), 1, 1, 0, 0);
    EXPECT_EQ(P.At(21, 21), clRed);
    EXPECT_EQ(P.At(56, 36), clRed);
    EXPECT_EQ(P.At(18, 30), clWhite);
    EXPECT_EQ(P.At(61, 30), clWhite);
    EXPECT_EQ(P.At(30, 41), clWhite);
  }
}

TEST_F(ShapeTest, PicturesKeepTheirAspectAndCentre) {
  TrptPictureView V(nullptr);
  std::string Bmp = BitmapFile(200, 100, clRed);
  ASSERT_EQ(LoadBytes(V, Bmp), 0);
  V.SetBounds(0, 0, 100, 100);
  auto RedRows = [&](TPaper& P) {
    int First = -1, Last = -1;
    for (int Y = 0; Y < 120; ++Y)
      if (P.At(50, Y) == clRed) {
        if (First < 0) First = Y;
        Last = Y;
      }
    return std::pair(First, Last);
  };
  TPaper P;
  V.RenderTo(P.C(), 1, 1, 0, 0);
  EXPECT_EQ(RedRows(P), std::pair(0, 49));
  V.Center = true;
  TPaper Q;
  V.RenderTo(Q.C(), 1, 1, 0, 0);
  EXPECT_EQ(RedRows(Q), std::pair(25, 74));
  // Unstretched, the picture keeps its size and is clipped to the object.
  V.Stretched = false;
  V.Center = false;
  TPaper S;
  V.RenderTo(S.C(), 1, 1, 0, 0);
  EXPECT_EQ(S.At(99, 10), clRed);
  EXPECT_NE(S.At(101, 10), clRed);
  // AutoSize takes the picture's size.
  V.SetAutoSize(true);
  EXPECT_EQ(V.Width(), 200);
  EXPECT_EQ(V.Height(), 100);
}

}  // namespace
