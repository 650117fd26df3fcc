// A metafile picture on a report page goes through the prepared pages' picture store and is
// played into its place on the previewed page.
#include <algorithm>

#include "preview_fixture.h"
#include "report/shapes.h"
#include "support/metafile/metafile_writer.h"
#include "support/ui/ppm.h"

namespace {

TEST_F(PreviewTest, AMetafilePictureIsPlayedIntoItsPlaceOnThePreviewedPage) {
  MakePages(1);
  // A 160 x 80 picture: a navy frame around a red block and a green ellipse.
  orvalin_test::TEmfWriter E(160, 80);
  E.Pen(1, 0x10000 /* geometric */, 4, 0x800000).Brush(2, 0, 0xFFFFFF).Select(1).Select(2);
  E.Rec(orvalin_test::Emr::Rectangle, {2, 2, 158, 78});
  E.Pen(3, 5 /* no line */, 0, 0)
      .Select(3)
      .Brush(4, 0, 0x0000FF)
      .Select(4)
      .Rec(orvalin_test::Emr::Rectangle, {20, 20, 70, 60});
  E.Brush(5, 0, 0x00A000).Select(5).Rec(orvalin_test::Emr::Ellipse, {90, 20, 140, 60});
  auto* Pic = new TrptPictureView(Band);
  Pic->SetName("Chart");
  Pic->SetBounds(300, 60, 320, 160);
  TMemoryStream S;
  std::string Bytes = E.Bytes();
  S.WriteBuffer(Bytes.data(), int32_t(Bytes.size()));
  ASSERT_EQ(Pic->LoadPictureFromStream(S, true), 0) << Pic->LoadError();
  Show();
  Preview->SetZoom(1);
  Pump();
  // Find the red block and the green ellipse in the page area: the picture is drawn twice as
  // large as its own size, the block to the left of the ellipse.
  int RedLeft = 1 << 30, RedRight = -1, GreenLeft = 1 << 30;
  for (int Y = 0; Y < Main()->ClientHeight(); Y += 2)
    for (int X = 0; X < Main()->ClientWidth(); ++X) {
      uint32_t P = AreaPixel(X, Y);
      if (P == 0xFF0000) RedLeft = std::min(RedLeft, X), RedRight = std::max(RedRight, X);
      if (P == 0x00A000) GreenLeft = std::min(GreenLeft, X);
    }
  ASSERT_GE(RedRight, 0) << "the picture was not drawn";
  EXPECT_NEAR(RedRight - RedLeft + 1, 99, 3);
  EXPECT_LT(RedRight, GreenLeft);
  HWND Top = GetAncestor(Form->Handle(), GA_ROOT);
  const uint32_t* Px = nullptr;
  int W = 0, H = 0;
  if (GetWindowSurface(Top, &Px, &W, &H))
    orvalin_test::WritePpm(orvalin_test::ShotPath("report_metafile_preview"), Px, W, H);
}

}  // namespace
