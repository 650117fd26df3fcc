// ResizeMode: rmBorder drags the platform's outline and places the form once, at the release;
// rmStandard lets the form follow the mouse.
#include "tests/skin_provider/provider_fixture.h"

namespace providertest {
namespace {

TEST_F(ProviderTest, ABorderResizeModeDragsAnOutlineAndPlacesTheFormAtTheRelease) {
  const int B = GetSystemMetrics(SM_CXFRAME), C = GetSystemMetrics(SM_CYCAPTION);
  struct {
    skin::TkResizeMode Mode;
    POINT From;  // window point pressed
    int DX, DY;
    int MoveX, MoveY, GrowX, GrowY;  // the form's change at the end
  } cases[] = {
      {skin::TkResizeMode::rmBorder, {150, 0}, 40, 30, 40, 30, 0, 0},
      {skin::TkResizeMode::rmBorder, {399, 150}, 25, 0, 0, 0, 25, 0},
      {skin::TkResizeMode::rmStandard, {150, 0}, 40, 30, 40, 30, 0, 0},
  };
  for (auto& c : cases) {
    TForm* f = ShownForm(400, 300);
    skin::TkSkinProvider* p = ProviderOf(f);
    ASSERT_NE(p, nullptr);
    p->ResizeMode = c.Mode;
    POINT from = c.From;
    if (from.y == 0) from.y = B + C / 2;
    const RECT start = WindowRect(f);
    // what the loop shows while the mouse moves: the outline and the form's own place
    std::vector<std::pair<RECT, RECT>> seen;  // outline (empty: none), window
    TWndMethod old = f->WindowProc;
    f->WindowProc = [&, old](TMessage& M) {
      if (M.Msg == WM_MOVING || M.Msg == WM_SIZING)
        seen.push_back({Display->OutlineShown ? Display->Outline : RECT{0, 0, 0, 0}, WindowRect(f)});
      old(M);
    };
    Drag(f, from, c.DX, c.DY);
    f->WindowProc = old;
    const RECT r = WindowRect(f);
    EXPECT_EQ(r.left, start.left + c.MoveX);
    EXPECT_EQ(r.top, start.top + c.MoveY);
    EXPECT_EQ(r.right - r.left, 400 + c.GrowX);
    EXPECT_EQ(r.bottom - r.top, 300 + c.GrowY);
    EXPECT_FALSE(Display->OutlineShown);
    ASSERT_GE(seen.size(), 2u);
    // at the drag's second step the outline stands where the first step took it while the form
    // has not moved; without the outline the form followed the first step
    const RECT outline = seen[1].first, window = seen[1].second;
    if (c.Mode == skin::TkResizeMode::rmBorder) {
      EXPECT_EQ(window.left, start.left);
      EXPECT_EQ(window.right, start.right);
      EXPECT_EQ(outline.left, start.left + c.MoveX / 2);
      EXPECT_EQ(outline.top, start.top + c.MoveY / 2);
      EXPECT_EQ(outline.right, start.right + c.MoveX / 2 + c.GrowX / 2);
    } else {
      EXPECT_EQ(outline.right, 0);
      EXPECT_NE(window.left, start.left);
    }
  }
}

}  // namespace
}  // namespace providertest
