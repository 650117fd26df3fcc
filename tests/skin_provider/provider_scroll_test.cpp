// A skinned form's own scrolling: the scroll bars of a form smaller than its content are the
// skin's, inside the skinned frame, and scroll it; a wheel nothing took goes to the skinned scroll
// box under the mouse.
#include <gtest/gtest.h>

#include "classlib/stdctrls.h"
#include "skin/controls/scroll_box.h"
#include "skin/core/dc_helpers.h"
#include "skin/core/suite_helpers.h"
#include "skin/core/suite_message.h"
#include "skin/forms/scroll_wnd.h"
#include "tests/skin_provider/provider_fixture.h"

namespace {

using namespace skin;

class ProviderScrollTest : public providertest::ProviderTest {};

TEST_F(ProviderScrollTest, AFormSmallerThanItsContentShowsTheSkinsBarsInsideItsFrame) {
  skin::SetLayeredWindowsAvailable(false);
  TForm* f = NewForm(360, 240);
  f->SetCaption("Прокрутка");
  auto* far = new TPanel(f);
  far->SetParent(f);
  far->SetBounds(20, 600, 80, 40);
  f->Show();
  Pump();
  TkSkinProvider* p = ProviderOf(f);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->FormScrollAdapter, nullptr);
  EXPECT_EQ(GetWindowAdapter(f->Handle()), p->FormScrollAdapter.get());
  TkcScrollWnd& bars = *p->FormScrollAdapter;
  ASSERT_TRUE(bars.VertBar && bars.VertBar->Displayed);
  Shot(f, "form_scroll_bars");

  // the bar stands inside the skinned frame, right of the client area, at the skin's thickness
  const RECT wr = WindowRect(f);
  const TRect bar = bars.VertBarRect();
  const TPoint clientRight = f->ClientToScreen(TPoint(f->ClientWidth(), 0));
  EXPECT_EQ(bar.Left, clientRight.X);
  EXPECT_LT(bar.Right, wr.right) << "the skin's frame stays right of the bar";
  EXPECT_GE(bar.Top, wr.top + p->TitleBottom);
  EXPECT_EQ(bar.Width(), ScrollBarMetric(bars.VertBar.get(), 1, true, M));

  // painted by the skin: the window shows the adapter's own picture of the bar
  const uint32_t* px = nullptr;
  int w = 0, h = 0;
  ASSERT_TRUE(GetWindowSurface(f->Handle(), &px, &w, &h));
  TkBitmap32 own(w, h, 0);
  {
    TkBitmapDc dc(own);
    bars.PaintScrollBars(f->Handle(), dc.Dc());
    dc.StoreInto(own);
  }
  const int x = (bar.Left + bar.Right) / 2 - wr.left;
  int same = 0, rows = 0;
  for (int y = bar.Top - wr.top; y < bar.Bottom - wr.top; y += 3, ++rows)
    same += (px[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF) == (own.At(x, y) & 0xFFFFFF);
  EXPECT_EQ(same, rows);

  // and it scrolls the form: the skinned down arrow moves the content one line
  const int before = f->VertScrollBar()->Position();
  Click(POINT{(bar.Left + bar.Right) / 2, bar.Bottom - 3});
  Pump();
  EXPECT_GT(f->VertScrollBar()->Position(), before);

  // without the skin the platform's bars come back
  M->SetActive(false);
  Pump();
  EXPECT_EQ(p->FormScrollAdapter, nullptr);
  EXPECT_EQ(GetWindowAdapter(f->Handle()), nullptr);
}

// The wheel over a scroll box while another control has the focus.
TEST_F(ProviderScrollTest, AWheelNothingTookScrollsTheSkinnedBoxUnderTheMouse) {
  struct TCase {
    const char* What;
    bool AutoWheel;
    bool OverBox;
    bool Scrolls;
  } cases[] = {
      {"over a box that takes wheels", true, true, true},
      {"over a box that does not", false, true, false},
      {"beside the box", true, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TForm* f = NewForm(420, 300);
    auto* box = new TkScrollBox(f);
    box->SetParent(f);
    box->SetBounds(10, 10, 200, 150);
    box->SetAutoMouseWheel(c.AutoWheel);
    auto* inner = new TPanel(f);
    inner->SetParent(box);
    inner->SetBounds(0, 500, 60, 30);
    auto* edit = new TEdit(f);
    edit->SetParent(f);
    edit->SetBounds(240, 10, 120, 24);
    f->Show();
    Pump();
    ASSERT_NE(ProviderOf(f), nullptr);
    edit->SetFocus();
    Pump();
    ASSERT_TRUE(GetWindowLongA(box->Handle(), GWL_STYLE) & WS_VSCROLL) << "the panel lies below the box's bottom";
    const TPoint at = c.OverBox ? box->ClientToScreen(TPoint(100, 70)) : f->ClientToScreen(TPoint(300, 200));
    InjectMouseMove(POINT{at.X, at.Y});
    InjectMouseWheel(POINT{at.X, at.Y}, -120);
    Pump();
    EXPECT_EQ(box->VertScrollBar()->Position() > 0, c.Scrolls);
  }
}

// Around a scroll of its content the form stops drawing and draws once after; an urgent repaint
// request makes the form's picture at once.
TEST_F(ProviderScrollTest, TheFormPausesDrawingAroundAScrollAndPaintsAtOnceWhenUrgent) {
  TForm* f = ShownForm();
  TkSkinProvider* p = ProviderOf(f);
  ASSERT_NE(p, nullptr);
  auto drawing = [&] { return (GetWindowLongA(f->Handle(), GWL_STYLE) & WS_VISIBLE) != 0; };
  SendSuiteCommand(f->Handle(), scScrollBefore);
  EXPECT_FALSE(drawing());
  SendSuiteCommand(f->Handle(), scScrollAfter);
  EXPECT_TRUE(drawing());
  EXPECT_EQ(p->RedrawLockCount, 0);

  p->MarkBackgroundChanged();
  SendSuiteCommand(f->Handle(), scSetUrgent, 0, 1);
  EXPECT_TRUE(p->SkinData->UrgentRepaint);
  EXPECT_FALSE(p->SkinData->BackgroundDirty) << "the picture was made";
}

}  // namespace
