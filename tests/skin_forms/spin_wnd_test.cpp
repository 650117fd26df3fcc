// Up-down adapters: the two halves of the window, and the hot and pressed arrow under the mouse.
#include "platform/controls/controls.h"
#include "platform/user/display_backend.h"
#include "skin/forms/spin_wnd.h"
#include "tests/skin_forms/forms_fixture.h"

using namespace skin;

namespace {

// The rectangles end before their right and bottom values. For a height of 21 the first half ends
// at 11 and the second starts at 10, so both contain row 10; for 20 they meet at 10 and share
// nothing. The offset moves only the left edge, and only in the vertical layout.
TEST(SpinGeometry, HalvesShareTheMiddleLineOfAnOddSize) {
  struct Row {
    bool Vertical;
    int W, H, Offset;
    TRect First, Second;
  };
  const Row rows[] = {
      {true, 17, 21, 0, TRect(0, 0, 17, 11), TRect(0, 10, 17, 21)},  // rows 0-10 and 10-20
      {true, 17, 20, 0, TRect(0, 0, 17, 10), TRect(0, 10, 17, 20)},
      {true, 17, 21, 2, TRect(2, 0, 17, 11), TRect(2, 10, 17, 21)},
      {false, 31, 16, 0, TRect(0, 0, 16, 16), TRect(15, 0, 31, 16)},
      {false, 30, 16, 5, TRect(0, 0, 15, 16), TRect(15, 0, 30, 16)},  // the inset is for vertical arrows only
  };
  for (const Row& r : rows) {
    TRect a, b;
    TkcSpinWnd::Halves(r.Vertical, r.W, r.H, r.Offset, a, b);
    EXPECT_EQ(a, r.First) << r.W << "x" << r.H;
    EXPECT_EQ(b, r.Second) << r.W << "x" << r.H;
  }
}

// Fixture with a real up-down child in a popup parent. The child is 17 x 21, the odd size from the
// geometry test, so its upper half is rows 0 to 10 and its lower half rows 10 to 20.
class SpinAdapters : public formstest::FormsTest {
protected:
  void SetUp() override {
    FormsTest::SetUp();
    // No SPEEDBUTTON_SMALL: the adapter falls back to BUTTON (blue, hot red, pressed green).
    ASSERT_EQ(skintest::LoadStoredSkin(*M,
                                       "[GLOBALINFO]\nMASTERBITMAP=M.BMP\nCOLOR=12632256\n"
                                       "[BUTTON]\nCOLOR=16711680\nHOTCOLOR=255\n",
                                       {{"M.BMP", skintest::MakeBmp(40, 10, 0x808080)}}),
              "");
    // The up-down class has to be registered before CreateWindowExA can find it by name.
    RegisterControlClasses();
    Parent = formstest::NewRecordingWindow(nullptr, WS_POPUP | WS_VISIBLE, 200, 100);
    Spin = CreateWindowExA(0, "msctls_updown32", "", WS_CHILD | WS_VISIBLE, 20, 20, 17, 21, Parent, nullptr, nullptr, nullptr);
    A = NewAdapter<TkcSpinWnd>(Spin, nullptr, M, "SPEEDBUTTON_SMALL", true);
    Pump();
  }
  void TearDown() override {
    // The adapter is detached while its window still exists; destroying the parent then destroys
    // the up-down with it.
    DetachAdapter(Spin, true, false, A);
    DestroyWindow(Parent);
    FormsTest::TearDown();
  }
  uint32_t Shown(int X, int Y) { return orvalin_test::WindowPixel(Parent, X, Y); }
  HWND Parent = nullptr, Spin = nullptr;
  TkcSpinWnd* A = nullptr;
};

TEST_F(SpinAdapters, ArrowUnderTheMouseIsHotAndPressedWithTheButton) {
  EXPECT_EQ(A->SkinData->SkinSection(), "BUTTON");
  // The parent is at (10, 10) on the screen and the up-down at (20, 20) in it, 17 x 21.
  struct Row {
    const char* Name;
    POINT Mouse;
    bool Down;
    uint32_t Upper, Lower;
  };
  // Mouse is in screen coordinates, so the child's corner is (30, 30): (38, 46) falls at (8, 16)
  // in the lower half and (38, 34) at (8, 4) in the upper. The colours are pixels with red first:
  // BUTTON's 16711680 shows as 0x0000FF and its hot 255 as 0xFF0000.
  const Row rows[] = {
      {"mouse away", {150, 80}, false, 0x0000FF, 0x0000FF},
      {"over the lower arrow", {38, 46}, false, 0x0000FF, 0xFF0000},
      {"over the upper arrow", {38, 34}, false, 0xFF0000, 0x0000FF},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    InjectMouseMove(r.Mouse);
    Pump();
    RedrawWindow(Spin, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // Shown counts from the parent's corner, so these two samples are (8, 4) and (8, 17) in the
    // child, one in each half and both off the shared row.
    EXPECT_EQ(Shown(28, 24), r.Upper);
    EXPECT_EQ(Shown(28, 37), r.Lower);
  }
  // The loop ended with the mouse over the upper arrow, so the press names its own point on the
  // lower one; that is why SecondState is the one to change.
  InjectMouseButton(POINT{38, 46}, TInputButton::Left, true);
  Pump();
  EXPECT_TRUE(A->MousePressed);
  EXPECT_EQ(A->SecondState, 2) << "pressed";
  InjectMouseButton(POINT{38, 46}, TInputButton::Left, false);
  Pump();
  EXPECT_FALSE(A->MousePressed);
  formstest::ShotWindow(Parent, "spin");
}

}  // namespace
