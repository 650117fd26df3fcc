// The window adapters of form skinning reach the page control, scroll box, list view and tree
// view through the skin services: each control asks for its adapter while the skin is active
// and lets it go when the skin is removed.
#include "boxes_fixture.h"
#include "skin/controls/list_views.h"
#include "skin/controls/page_control.h"
#include "skin/controls/scroll_box.h"

using namespace skin;

namespace {
// An adapter that only counts itself.
struct SeamAdapter : TkControlAdapter {
  explicit SeamAdapter(int& Live) : LiveCount(Live) { ++LiveCount; }
  ~SeamAdapter() override { --LiveCount; }
  // Refers to the fixture's counter, so an adapter must be gone before the fixture is.
  int& LiveCount;
};

class AdapterSeamsTest : public BoxesTest {
protected:
  void SetUp() override {
    BoxesTest::SetUp();
    Saved = SkinServices();
    // One rule serves three services: with an active skin an empty slot is filled and a full one
    // left alone, so repeated refreshes never count a control twice; without one the slot is
    // emptied.
    auto refresh = [this](TkCommonData* D, std::unique_ptr<TkControlAdapter>& A) {
      if (D->HasActiveSkin(false)) {
        if (!A) A = std::make_unique<SeamAdapter>(Live);
      } else {
        A.reset();
      }
    };
    SkinServices().RefreshScrollWndAdapter = refresh;
    SkinServices().RefreshEditWndAdapter = refresh;
    SkinServices().RefreshTreeViewWndAdapter = refresh;
    // The scroller's adapter is made by a factory instead of a refresh, so the section and window
    // it was asked for are noted for the test to compare.
    SkinServices().CreateSpinAdapter = [this](HWND W, TkSkinManager*, const std::string& Section) {
      SpinSections.push_back(Section);
      SpinWindow = W;
      return std::make_unique<SeamAdapter>(Live);
    };
  }
  void TearDown() override {
    BoxesTest::TearDown();
    // The hooks capture this fixture, so they must not outlive it.
    SkinServices() = Saved;
  }
  TkSkinServices Saved;
  int Live = 0;
  std::vector<std::string> SpinSections;
  HWND SpinWindow = nullptr;
};

TEST_F(AdapterSeamsTest, ControlsTakeTheirAdaptersWhileSkinned) {
  LoadProgramSkin();
  TForm* f = NewForm(500, 400);
  auto* box = new TkScrollBox(f);
  box->SetParent(f);
  box->SetBounds(10, 10, 150, 100);
  auto* lv = new TkListView(f);
  lv->SetParent(f);
  lv->SetBounds(170, 10, 150, 100);
  auto* tv = new TkTreeView(f);
  tv->SetParent(f);
  tv->SetBounds(10, 120, 150, 100);
  f->Show();
  Pump();
  for (TWinControl* c : {static_cast<TWinControl*>(box), static_cast<TWinControl*>(lv), static_cast<TWinControl*>(tv)})
    Suite(c, scRepaintSkin, LPARAM(Manager.get()));
  Pump();
  EXPECT_TRUE(box->HasScrollAdapter());
  // One adapter for each of the three controls, however often they were refreshed.
  EXPECT_EQ(Live, 3);
  Manager->SetActive(false);
  for (TWinControl* c : {static_cast<TWinControl*>(box), static_cast<TWinControl*>(lv), static_cast<TWinControl*>(tv)})
    Suite(c, scSkinUnloaded, LPARAM(Manager.get()));
  Pump();
  EXPECT_FALSE(box->HasScrollAdapter());
  EXPECT_EQ(Live, 0);
}

// No suite message is sent here: the page control asks for the scroller's adapter by itself once
// it is shown with too many tabs.
TEST_F(AdapterSeamsTest, TheTabScrollerGetsItsAdapterOrGoes) {
  LoadProgramSkin();
  TForm* f = NewForm(300, 200);
  auto* pc = new TkPageControl(f);
  pc->SetParent(f);
  pc->SetBounds(10, 10, 160, 120);
  // Eight captions are far wider than the 160 pixels of the control, which forces the scroller to
  // appear.
  for (int i = 0; i < 8; ++i) {
    auto* s = new TkTabSheet(f);
    s->SetPageControl(pc);
    s->SetCaption("Страница " + std::to_string(i + 1));
  }
  f->Show();
  Pump();
  ASSERT_NE(FindWindowExA(pc->Handle(), nullptr, "msctls_updown32", nullptr), nullptr) << "the tabs do not fit";
  // A list of exactly one entry also proves that the factory ran only once.
  EXPECT_EQ(SpinSections, std::vector<std::string>{"UPDOWNBTN"});
  EXPECT_EQ(Live, 1);
  pc->SetShowUpDown(false);
  Pump();
  EXPECT_EQ(Live, 0);
  EXPECT_FALSE(IsWindow(SpinWindow)) << "without ShowUpDown the scroller is destroyed";
}

}  // namespace
