// The system-toolbar adapter: buttons from TOOLBUTTON by state, image 0 drawn, the pressed
// content one pixel off, the disabled blend, separators from DIVIDER, captions of any length and
// their two-line split within the button, and the native look back after detaching.
#include <string>

#include "platform/controls/controls.h"
#include "platform/user/display_backend.h"
#include "skin/forms/toolbar_wnd.h"
#include "tests/skin_forms/forms_fixture.h"

using namespace skin;

namespace {

TEST(ToolButtonCaption, SplitKeepsLineOneWithinTheButton) {
  auto width = [](const std::string& S) { return int(S.size()) * 6; };  // 6 pixels a byte
  struct Row {
    const char* Caption;
    int Max;
    bool Split;
    const char* Line1;
    const char* Line2;
  };
  const Row rows[] = {
      {"Open", 60, false, "", ""},                          // fits
      {"Openfilenow", 30, false, "", ""},                   // one word: wrapped whole
      {"Open the log file", 60, true, "Open the", "log file"},
      {"Open the log file", 30, true, "Open", "the log file"},
      {"Settings file", 30, false, "", ""},                 // the first word alone is too wide
      {"Open  file", 36, true, "Open", "file"},             // doubled space
      {"Open ", 24, false, "", ""},                         // nothing for line 2
  };
  for (const Row& r : rows) {
    std::string l1, l2;
    EXPECT_EQ(SplitToolButtonCaption(r.Caption, r.Max, width, l1, l2), r.Split) << r.Caption;
    EXPECT_EQ(l1, r.Line1) << r.Caption;
    EXPECT_EQ(l2, r.Line2) << r.Caption;
    if (r.Split) {
      EXPECT_LE(width(l1), r.Max) << r.Caption;
    }
  }
}

// Every image a solid square of its own colour.
class TSolidImages : public TImageListSource {
public:
  int ImageWidth() const override { return 8; }
  int ImageHeight() const override { return 8; }
  int ImageCount() const override { return 2; }
  void DrawImage(HDC dc, int index, int x, int y, bool) const override {
    HBRUSH b = CreateSolidBrush(index == 0 ? RGB(255, 255, 0) : RGB(0, 255, 255));
    RECT r{x, y, x + 8, y + 8};
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
};

class ToolBarAdapters : public formstest::FormsTest {
protected:
  void SetUp() override {
    FormsTest::SetUp();
    ASSERT_EQ(skintest::LoadStoredSkin(*M,
                                       formstest::TestSkinOptions() +
                                           "[TOOLBUTTON]\nCOLOR=16711680\nHOTCOLOR=65280\nSTATES=3\n"
                                           "[DIVIDER]\nCOLOR=255\n"
                                           "BORDERSMASK=^0000^0000^0012^0010^0001^0001^0001^0001^3^0^0^0\n",
                                       {{"M.BMP", skintest::MakeBmp(40, 10, 0x00FF00FF)}}),
              "");
    RegisterControlClasses();
    Parent = formstest::NewRecordingWindow(nullptr, WS_POPUP | WS_VISIBLE, 560, 100);
    Bar = CreateWindowExA(0, "ToolbarWindow32", "", WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | CCS_NOPARENTALIGN |
                                                        CCS_NORESIZE | CCS_NODIVIDER,
                          10, 10, 540, 40, Parent, nullptr, nullptr, nullptr);
    SendMessageA(Bar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&Images));
    SendMessageA(Bar, TB_SETBUTTONSIZE, 0, MAKELPARAM(40, 34));
    LongCaption.assign(5000, 'x');
    TBBUTTON b[4];
    b[0].iBitmap = 0, b[0].idCommand = 101, b[0].fsState = TBSTATE_ENABLED, b[0].iString = INT_PTR("");
    b[1].iBitmap = 1, b[1].idCommand = 102, b[1].fsState = TBSTATE_ENABLED | TBSTATE_PRESSED, b[1].iString = INT_PTR("");
    b[2].idCommand = 0, b[2].fsStyle = BTNS_SEP, b[2].iBitmap = 8;
    b[3].iBitmap = -1, b[3].idCommand = 104, b[3].fsState = 0, b[3].iString = INT_PTR("Открыть журнал полёта");
    SendMessageA(Bar, TB_ADDBUTTONSA, 4, reinterpret_cast<LPARAM>(b));
    Pump();
  }
  void TearDown() override {
    if (A) DetachAdapter(Bar, true, false, A);
    DestroyWindow(Parent);
    FormsTest::TearDown();
  }
  void Attach() {
    A = NewAdapter<TkcToolBarWnd>(Bar, nullptr, M, "CHECKBOX", true);
    Repaint();
  }
  void Repaint() {
    RedrawWindow(Bar, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
    Pump();
  }
  RECT Item(int I) {
    RECT r{};
    SendMessageA(Bar, TB_GETITEMRECT, WPARAM(I), reinterpret_cast<LPARAM>(&r));
    return r;
  }
  uint32_t Shown(int X, int Y) {  // in the toolbar's client coordinates
    return orvalin_test::WindowPixel(Parent, X + 10, Y + 10);
  }
  // The first row (from the top) at which column X of the toolbar shows Color, or -1.
  int FirstRowOf(int X, uint32_t Color) {
    for (int y = 0; y < 40; ++y)
      if (Shown(X, y) == Color) return y;
    return -1;
  }
  TSolidImages Images;
  std::string LongCaption;
  HWND Parent = nullptr, Bar = nullptr;
  TkcToolBarWnd* A = nullptr;
};

TEST_F(ToolBarAdapters, ButtonsImagesSeparatorsAndTheDisabledLook) {
  InjectMouseMove(POINT{500, 95});  // away from the bar
  Pump();
  Attach();
  const RECT b0 = Item(0), b1 = Item(1), sep = Item(2), b3 = Item(3);
  EXPECT_EQ(Shown(b0.left + 2, b0.bottom - 3), 0x0000FFu) << "TOOLBUTTON normal (blue)";
  EXPECT_EQ(Shown(b1.left + 2, b1.bottom - 3), 0x00FF00u) << "pressed";
  // Image 0 is drawn; the pressed button's image sits one pixel lower and further right.
  const int x0 = b0.left + (b0.right - b0.left - 8) / 2, x1 = b1.left + (b1.right - b1.left - 8) / 2;
  EXPECT_EQ(FirstRowOf(x0, 0xFFFF00u), b0.top + 4) << "image 0 at its row";
  EXPECT_EQ(FirstRowOf(x1 + 1, 0x00FFFFu), b1.top + 5) << "pressed: one pixel down";
  EXPECT_NE(Shown(x1, b1.top + 6), 0x00FFFFu);
  EXPECT_EQ(Shown(x1 + 8, b1.top + 6), 0x00FFFFu) << "and one pixel right";
  // The separator from DIVIDER (red) in its middle, the bar background beside it.
  const int mid = (sep.left + sep.right) / 2;
  EXPECT_EQ(Shown(mid, 15), 0xFF0000u);
  EXPECT_EQ(Shown(sep.left, 15), 0xC0C0C0u);
  // The disabled button: 40 % of its face (blue) over 60 % of the bar (grey 0xC0).
  EXPECT_EQ(Shown(b3.left + 2, b3.bottom - 3), 0x7373D9u);
  formstest::ShotWindow(Parent, "toolbar");
}

TEST_F(ToolBarAdapters, HotButtonFollowsTheMouse) {
  Attach();
  const RECT b0 = Item(0);
  InjectMouseMove(POINT{10 + 10 + b0.left + 3, 10 + 10 + b0.top + 3});
  Pump();
  Repaint();
  EXPECT_EQ(Shown(b0.left + 2, b0.bottom - 3), 0x00FF00u) << "hot";
  InjectMouseMove(POINT{500, 95});
  Pump();
  Repaint();
  EXPECT_EQ(Shown(b0.left + 2, b0.bottom - 3), 0x0000FFu);
  // A click goes through the adapter: the parent hears the button's command.
  formstest::Heard().Clear();
  InjectMouseButton(POINT{20 + b0.left + 3, 20 + b0.top + 3}, TInputButton::Left, true);
  InjectMouseButton(POINT{20 + b0.left + 3, 20 + b0.top + 3}, TInputButton::Left, false);
  Pump();
  bool command = false;
  for (size_t i = 0; i < formstest::Heard().Messages.size(); ++i)
    command |= formstest::Heard().Messages[i] == WM_COMMAND && LOWORD(formstest::Heard().WParams[i]) == 101;
  EXPECT_TRUE(command);
}

TEST_F(ToolBarAdapters, CaptionTextIsReadAtItsFullLength) {
  Attach();
  TBBUTTON b;
  b.idCommand = 105, b.fsState = TBSTATE_ENABLED, b.iString = INT_PTR(LongCaption.c_str());
  SendMessageA(Bar, TB_ADDBUTTONSA, 1, reinterpret_cast<LPARAM>(&b));
  Repaint();  // the adapter draws the caption of any length
  EXPECT_EQ(ReadToolButtonText(Bar, 105), LongCaption);
  EXPECT_EQ(ReadToolButtonText(Bar, 104), "Открыть журнал полёта");
  EXPECT_EQ(ReadToolButtonText(Bar, 101), "");
  EXPECT_EQ(ReadToolButtonText(Bar, 999), "") << "no such command";
}

TEST_F(ToolBarAdapters, DetachingGivesTheNativeLookBack) {
  Repaint();
  const RECT b0 = Item(0);
  const uint32_t native = Shown(b0.left + 2, b0.bottom - 3);
  Attach();
  EXPECT_NE(Shown(b0.left + 2, b0.bottom - 3), native);
  DetachAdapter(Bar, true, false, A);
  Repaint();
  EXPECT_EQ(Shown(b0.left + 2, b0.bottom - 3), native);
}

}  // namespace
