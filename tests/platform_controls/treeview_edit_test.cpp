// The in-place label editor on its own, and the tree view's label editing, expansion and
// selection refusals, hit testing and keyboard.
#include <map>
#include <optional>

#include "platform/controls/internal.h"
#include "tests/platform_controls/fixture.h"

namespace {

// ---- the label editor over a plain owner window ----

struct TOutcome {
  bool Accepted;
  std::string Text;
};

class LabelEditorTest : public ControlTest {
 public:
  void SetUp() override {
    ControlTest::SetUp();
    Owner = Child("STATIC", "", 0, 10, 10, 300, 200, 7);
    Other = Child("EDIT", "", WS_BORDER, 10, 250, 100, 24, 8);
  }
  HWND Begin(const std::string& text) {
    HWND e = ctl::BeginLabelEdit(Owner, RECT{20, 30, 80, 48}, text,
                                 [this](bool ok, const std::string& t) { Outcomes.push_back({ok, t}); });
    PumpMessagesUntilIdle();
    return e;
  }
  HWND Owner = nullptr, Other = nullptr;
  std::vector<TOutcome> Outcomes;
};

TEST_F(LabelEditorTest, OpensOverTheLabelWithTheTextSelectedAndTheFocus) {
  HWND e = Begin("Alpha");
  ASSERT_TRUE(e);
  EXPECT_EQ(GetParent(e), Owner);
  EXPECT_EQ(ctl::LabelEditOf(Owner), e);
  EXPECT_EQ(GetFocus(), e);
  EXPECT_EQ(Text(e), "Alpha");
  DWORD from = 0, to = 0;
  SendMessageA(e, EM_GETSEL, WPARAM(&from), LPARAM(&to));
  EXPECT_EQ(from, 0u);
  EXPECT_EQ(to, 5u);
  RECT r;
  GetWindowRect(e, &r);
  POINT tl{r.left, r.top};
  ScreenToClient(Owner, &tl);
  EXPECT_EQ(tl.x, 20);
  EXPECT_EQ(tl.y, 30);
}

TEST_F(LabelEditorTest, WidensAsTextIsTypedButStaysInsideTheOwner) {
  HWND e = Begin("");
  RECT before;
  GetWindowRect(e, &before);
  for (int i = 0; i < 12; ++i) Key('W', "W");
  RECT wider;
  GetWindowRect(e, &wider);
  EXPECT_GT(wider.right - wider.left, before.right - before.left);
  for (int i = 0; i < 60; ++i) Key('W', "W");
  RECT most, owner;
  GetWindowRect(e, &most);
  GetWindowRect(Owner, &owner);
  EXPECT_LE(most.right, owner.right);
  EXPECT_EQ(Outcomes.size(), 0u);
}

// Each way of ending tells the owner once, and the edit is gone afterwards.
TEST_F(LabelEditorTest, EndsOnceByEachWay) {
  struct TCase {
    const char* Name;
    std::function<void(LabelEditorTest*)> End;
    bool Accepted;
  };
  const std::vector<TCase> cases = {
    {"Enter", [](LabelEditorTest*) { Key(VK_RETURN); }, true},
    {"Escape", [](LabelEditorTest*) { Key(VK_ESCAPE); }, false},
    {"focus elsewhere", [](LabelEditorTest* t) { SetFocus(t->Other); PumpMessagesUntilIdle(); }, true},
    {"told to accept", [](LabelEditorTest* t) { ctl::EndLabelEdit(t->Owner, true); }, true},
    {"told to cancel", [](LabelEditorTest* t) { ctl::EndLabelEdit(t->Owner, false); }, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Outcomes.clear();
    HWND e = Begin("x");
    Key(VK_END);
    Key('Y', "y");
    c.End(this);
    PumpMessagesUntilIdle();
    ASSERT_EQ(Outcomes.size(), 1u);
    EXPECT_EQ(Outcomes[0].Accepted, c.Accepted);
    EXPECT_EQ(Outcomes[0].Text, "xy");
    EXPECT_FALSE(IsWindow(e));
    EXPECT_EQ(ctl::LabelEditOf(Owner), nullptr);
    EXPECT_FALSE(ctl::EndLabelEdit(Owner, true));
  }
}

TEST_F(LabelEditorTest, EnterInsideADialogStaysWithTheEditor) {
  HWND e = Begin("a");
  EXPECT_TRUE(SendMessageA(e, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS);
}

// The edit loses the focus as its owner goes: the owner hears that once, like any focus loss.
TEST_F(LabelEditorTest, AnOwnerDestroyedWithTheEditorOpenEndsItOnce) {
  HWND e = Begin("a");
  DestroyWindow(Owner);
  PumpMessagesUntilIdle();
  EXPECT_FALSE(IsWindow(e));
  EXPECT_EQ(Outcomes.size(), 1u);
  EXPECT_EQ(ctl::LabelEditOf(Owner), nullptr);
}

}  // namespace
