// The skinned scroll box: wheel scrolling through the focused control, the background it hands
// its children (shifted by the frame), its skinned frame and client area, the return of the
// standard box when the skin goes, and its layout properties.
#include "boxes_fixture.h"
#include "classlib/stdctrls.h"
#include "classlib/streaming.h"
#include "platform/user/display_backend.h"
#include "skin/controls/scroll_box.h"
#include "skin/core/skin_paint.h"

using namespace skin;

namespace {
// Exercises the box in a real form with injected wheel input, direct messages and pixel reads, and
// compares its painting with a reference drawn by PaintSectionItem or with its plain colour. Each
// test that uses the skin loads it before the box is created. Two coordinate systems meet in the
// pixel checks: PixelOf counts from the client corner and the reference bitmap from the outer
// corner, so they differ by the frame width F.
class ScrollBoxTest : public BoxesTest {
protected:
  // A bordered box 200 x 150 holding a panel 600 pixels high and an edit at its top.
  TkScrollBox* NewTallBox() {
    Form = NewForm(300, 250);
    auto* box = new TkScrollBox(Form);
    box->SetParent(Form);
    box->SetBounds(10, 10, 200, 150);
    auto* inner = new TPanel(Form);
    inner->SetParent(box);
    // At 600 pixels in a box 150 high the panel overflows, which gives the vertical bar a range.
    // Its width of 150 leaves bare box to its right, where the colour checks read column 165.
    inner->SetBounds(0, 0, 150, 600);
    Edit = new TEdit(Form);
    Edit->SetParent(inner);
    Edit->SetBounds(5, 5, 100, 22);
    Form->Show();
    Pump();
    return box;
  }
  TForm* Form = nullptr;
  TEdit* Edit = nullptr;
};

TEST_F(ScrollBoxTest, WheelScrollsByIncrementWhenTheFocusedControlIgnoresIt) {
  TkScrollBox* box = NewTallBox();
  box->SetAutoMouseWheel(true);
  Edit->SetFocus();
  Pump();
  box->VertScrollBar()->SetPosition(40);
  int before = 0, after = 0;
  box->OnBeforeScroll = [&](TObject*) { ++before; };
  box->OnAfterScroll = [&](TObject*) { ++after; };
  const int inc = box->VertScrollBar()->Increment;
  // Positions are cumulative, each case starting where the last one ended. Half a notch (60) moves
  // nothing and is not saved up: carried over, it would turn -240 into -180 and scroll one step
  // instead of two.
  struct Case {
    int Delta, Position;
  } cases[] = {{120, 40 - inc}, {-120, 40}, {60, 40}, {-240, 40 + 2 * inc}};
  for (const Case& c : cases) {
    InjectMouseWheel(At(box, 50, 50), c.Delta);
    Pump();
    EXPECT_EQ(box->VertScrollBar()->Position(), c.Position) << c.Delta;
  }
  // Both events fire once for each of the four wheel messages, also for the 60 that leaves the
  // position alone.
  EXPECT_EQ(before, 4);
  EXPECT_EQ(after, 4);
}

TEST_F(ScrollBoxTest, ChildrenGetTheBackgroundFromInsideTheFrame) {
  LoadProgramSkin();
  TkScrollBox* box = NewTallBox();
  box->SetBorderWidth(1);
  Pump();
  EXPECT_EQ(box->FrameWidth(), 3);
  // a section that is not plain answers with its cache bitmap, whose client part starts at F
  const int s = Manager->FindSectionIndex("PANEL_LOW");
  ASSERT_GE(s, 0);
  Manager->gd()[size_t(s)].GradientPercent = 50;
  // The percentage was changed directly in the manager's data, so the cached background is marked
  // stale by hand to have it built from the new value.
  box->SkinData()->BackgroundDirty = true;
  TkcBackgroundInfo info;
  SendMessageA(box->Handle(), SuiteMessage, SuiteWParam(scAskBgInfo), LPARAM(&info));
  EXPECT_EQ(info.Kind, 2);
  EXPECT_EQ(info.Bmp, box->SkinData()->CacheBitmap.get());
  EXPECT_EQ(info.X, 3);
  EXPECT_EQ(info.Y, 3);
}

TEST_F(ScrollBoxTest, SkinnedFrameAndClientComeFromTheSection) {
  LoadProgramSkin();
  Form = NewForm(300, 250);
  auto* box = new TkScrollBox(Form);
  box->SetParent(Form);
  box->SetBounds(10, 10, 200, 150);
  Form->Show();
  Pump();
  Shot(Form, "scroll_box_skinned");
  const int s = Manager->FindSectionIndex("PANEL_LOW");
  TkBitmap32 ref(200, 150);
  PaintSectionItem(s, "PANEL_LOW", EmptyCacheInfo, 0, TRect(0, 0, 200, 150), TPoint(0, 0), ref, Manager.get());
  const int F = box->FrameWidth();
  for (int i = 0; i < 3; ++i) {
    // x runs over 20, 80 and 140 in the bitmap, and subtracting F gives the same column in client
    // coordinates. Bitmap row 0 is the top line of the frame, and client row 60 lies at bitmap row
    // 60 + F.
    const int x = 20 + 60 * i;
    EXPECT_EQ(PixelOf(box, x - F, -F), ref.At(x, 0) & 0xFFFFFF) << "frame " << x;
    EXPECT_EQ(PixelOf(box, x - F, 60), ref.At(x, 60 + F) & 0xFFFFFF) << "client " << x;
  }
}

TEST_F(ScrollBoxTest, RemovingTheSkinRecreatesTheStandardBox) {
  LoadProgramSkin();
  TkScrollBox* box = NewTallBox();
  EXPECT_NE(PixelOf(box, 165, 60), Rgb(ColorToRGB(box->Color()))) << "the skin's client area";
  Manager->SetActive(false);
  Suite(box, scSkinUnloaded, LPARAM(Manager.get()));
  Pump();
  Shot(Form, "scroll_box_unskinned");
  EXPECT_FALSE(box->HasScrollAdapter());
  EXPECT_EQ(PixelOf(box, 165, 60), Rgb(ColorToRGB(box->Color()))) << "the standard box paints its colour again";
  EXPECT_TRUE(box->VertScrollBar()->IsScrollBarVisible());
}

TEST_F(ScrollBoxTest, ReadsAndWritesItsPropertiesInLayouts) {
  // The layout text names the control by its class, so the class is registered before the text is
  // read.
  RegisterScrollBoxControls();
  TForm* f = NewForm();
  ReadComponentText(f,
                    "Form1 : TForm {\n"
                    "  Box : TkScrollBox { Left = 4  Top = 4  Width = 120  Height = 90  BorderStyle = bsNone\n"
                    "    AutoMouseWheel = True  SkinData.SkinSection = \"BAR\" }\n"
                    "}\n",
                    TLayoutBindings());
  auto* box = dynamic_cast<TkScrollBox*>(f->FindComponent("Box"));
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->AutoMouseWheel());
  EXPECT_EQ(box->BorderStyle(), TBorderStyle::bsNone);
  EXPECT_EQ(box->FrameWidth(), 0);
  const std::string text = WriteComponentText(f);
  for (const char* s : {"AutoMouseWheel = True", "SkinData.SkinSection = \"BAR\"", "BorderStyle = bsNone"})
    EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
}

TEST_F(ScrollBoxTest, WithoutABarAdapterTheStandardBarsStayInsideTheSkinnedFrame) {
  LoadProgramSkin();
  TkScrollBox* box = NewTallBox();
  ASSERT_FALSE(box->HasScrollAdapter());
  const int F = box->FrameWidth();
  ASSERT_LT(box->ClientWidth(), box->Width() - 2 * F) << "room for the vertical bar";
  // This client pixel is the colour to differ from. The loop reads 6 pixels past the client's
  // right edge, in the bar's strip, and counts the rows that differ; it does not ask for all of
  // them, as parts of a bar may share the client's colour.
  const uint32_t client = PixelOf(box, box->ClientWidth() - 10, 120);
  int bar = 0;
  for (int y = 0; y < box->ClientHeight(); ++y) bar += PixelOf(box, box->ClientWidth() + 6, y) != client;
  EXPECT_GT(bar, 20) << "the bar is painted, not covered by the frame";
  const int s = Manager->FindSectionIndex("PANEL_LOW");
  TkBitmap32 ref(box->Width(), box->Height());
  PaintSectionItem(s, "PANEL_LOW", EmptyCacheInfo, 0, TRect(0, 0, ref.Width(), ref.Height()), TPoint(0, 0), ref,
                   Manager.get());
  EXPECT_EQ(PixelOf(box, 40, -F), ref.At(40 + F, 0) & 0xFFFFFF) << "the skinned frame";
}

}  // namespace
