// A skinned frame keeps its children skinned as they come and go: adapters for controls added
// later, their backgrounds told when the frame moves or sizes, no stale hot speed button, the
// frame's own scroll bars from the skin, its picture printed, and its drawing paused around a
// scroll.
#include <gtest/gtest.h>

#include "classlib/extctrls.h"
#include "classlib/stdctrls.h"
#include "skin/controls/speed_button.h"
#include "skin/core/dc_helpers.h"
#include "skin/core/suite_helpers.h"
#include "skin/core/suite_message.h"
#include "skin/forms/edit_wnd.h"
#include "skin/provider/ctrl_adapter.h"
#include "skin/provider/frame_adapter.h"
#include "tests/skin_provider/provider_fixture.h"

namespace {

using namespace skin;

class FrameAdapterTest : public providertest::ProviderTest {
protected:
  // A shown form with a frame at (10, 10) of 240 x 160; Adapter is the frame's adapter.
  TFrame* ShownFrame(TForm*& Form) {
    Form = NewForm(420, 320);
    auto* frame = new TFrame(Form);
    frame->SetParent(Form);
    frame->SetBounds(10, 10, 240, 160);
    Form->Show();
    Pump();
    for (int i = 0; i < frame->ComponentCount(); ++i)
      if (auto* a = dynamic_cast<TkFrameAdapter*>(frame->Components(i))) Adapter = a;
    return frame;
  }
  TkcAdapterItem* ItemOf(TkSkinProvider* P, TControl* C) {
    for (int i = 0; i < P->ControlAdapter->ItemCount(); ++i)
      if (P->ControlAdapter->ItemAt(i)->Control == C) return P->ControlAdapter->ItemAt(i);
    return nullptr;
  }
  TkFrameAdapter* Adapter = nullptr;
};

TEST_F(FrameAdapterTest, AControlAddedLaterGetsItsAdapter) {
  M->ThirdPartyClassLists[0] = {"TEdit"};
  TForm* f = nullptr;
  TFrame* frame = ShownFrame(f);
  ASSERT_NE(Adapter, nullptr);
  auto* late = new TEdit(f);
  late->SetParent(frame);
  late->SetBounds(10, 10, 100, 22);
  late->HandleNeeded();
  Pump();
  TkcAdapterItem* item = ItemOf(ProviderOf(f), late);
  ASSERT_NE(item, nullptr);
  EXPECT_NE(dynamic_cast<TkcEditWnd*>(item->WndAdapter), nullptr);
  EXPECT_EQ(SendMessageA(late->Handle(), SuiteMessage, SuiteWParam(scIsSkinned), 0), 1);
}

TEST_F(FrameAdapterTest, MovingOrSizingTellsTheChildrenTheirBackgroundChanged) {
  TForm* f = nullptr;
  TFrame* frame = ShownFrame(f);
  ASSERT_NE(Adapter, nullptr);
  auto* button = new TkSpeedButton(f);
  button->SetParent(frame);
  button->SetBounds(20, 20, 60, 24);
  Pump();
  struct TCase {
    const char* What;
    int Left, Top, Width, Height;
  } cases[] = {{"sized", 10, 10, 260, 170}, {"moved", 30, 20, 260, 170}};
  for (const TCase& c : cases) {
    button->SkinData()->BackgroundDirty = false;
    frame->SetBounds(c.Left, c.Top, c.Width, c.Height);
    EXPECT_TRUE(button->SkinData()->BackgroundDirty) << c.What;
    Pump();
  }
}

TEST_F(FrameAdapterTest, EnteringTheFrameEndsAChildSpeedButtonsHotLook) {
  TForm* f = nullptr;
  TFrame* frame = ShownFrame(f);
  ASSERT_NE(Adapter, nullptr);
  auto* left = new TkSpeedButton(f);
  left->SetParent(frame);
  left->SetBounds(10, 10, 60, 24);
  auto* entered = new TkSpeedButton(f);
  entered->SetParent(frame);
  entered->SetBounds(80, 10, 60, 24);
  Pump();
  left->Perform(CM_MOUSEENTER, 0, 0);
  entered->Perform(CM_MOUSEENTER, 0, 0);
  ASSERT_TRUE(left->SkinData()->IsMouseOver);
  // the mouse went from the button onto the frame without the button hearing it leave
  frame->Perform(CM_MOUSEENTER, 0, reinterpret_cast<LPARAM>(entered));
  EXPECT_FALSE(left->SkinData()->IsMouseOver);
  EXPECT_TRUE(entered->SkinData()->IsMouseOver) << "the one the message names keeps its look";
  EXPECT_EQ(M->HotWindow(), frame->Handle());
}

TEST_F(FrameAdapterTest, AFrameLargerThanItsRoomGetsTheSkinsBarsAndPrintsItsPicture) {
  TForm* f = nullptr;
  TFrame* frame = ShownFrame(f);
  ASSERT_NE(Adapter, nullptr);
  auto* far = new TPanel(f);
  far->SetParent(frame);
  far->SetBounds(10, 400, 60, 30);
  frame->SetAutoScroll(true);
  frame->Perform(CM_SHOWINGCHANGED, 0, 0);
  Pump();
  ASSERT_NE(Adapter->ScrollAdapter, nullptr);
  EXPECT_EQ(GetWindowAdapter(frame->Handle()), Adapter->ScrollAdapter.get());
  ASSERT_TRUE(Adapter->ScrollAdapter->VertBar && Adapter->ScrollAdapter->VertBar->Displayed);
  Shot(f, "frame_scroll_bars");

  // its printed picture: the section's face and the skin's bar at the right edge
  TkBitmap32 printed(frame->Width(), frame->Height(), 0);
  {
    TkBitmapDc dc(printed);
    SendMessageA(frame->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(dc.Dc()), PRF_CLIENT | PRF_NONCLIENT);
    dc.StoreInto(printed);
  }
  TkBitmap32 bars(frame->Width(), frame->Height(), 0);
  {
    TkBitmapDc dc(bars);
    Adapter->ScrollAdapter->PaintScrollBars(frame->Handle(), dc.Dc());
    dc.StoreInto(bars);
  }
  const int x = frame->Width() - 3, y = frame->Height() / 2;
  EXPECT_EQ(printed.At(x, y) & 0xFFFFFF, bars.At(x, y) & 0xFFFFFF);
  EXPECT_NE(printed.At(frame->ClientWidth() / 2, y) & 0xFFFFFF, 0u) << "the face is painted";

  // the skin removed, the bars are the platform's again
  M->SetActive(false);
  Pump();
  EXPECT_EQ(Adapter->ScrollAdapter, nullptr);
}

// A frame whose look follows its parent's picture (a disabled one shows it through) stops drawing
// while its content scrolls and draws once after; a plain one draws throughout.
TEST_F(FrameAdapterTest, AScrollPausesTheDrawingOfAFrameOverItsParentsPicture) {
  TForm* f = nullptr;
  TFrame* frame = ShownFrame(f);
  ASSERT_NE(Adapter, nullptr);
  auto drawing = [&] { return (GetWindowLongA(frame->Handle(), GWL_STYLE) & WS_VISIBLE) != 0; };
  for (bool enabled : {true, false}) {
    SCOPED_TRACE(enabled ? "plain" : "over its parent's picture");
    frame->SetEnabled(enabled);
    ASSERT_EQ(Adapter->SkinData->DependsOnParentBackground(), !enabled);
    SendSuiteCommand(frame->Handle(), scScrollBefore);
    EXPECT_EQ(drawing(), enabled) << "while it scrolls";
    SendSuiteCommand(frame->Handle(), scScrollAfter);
    EXPECT_TRUE(drawing());
  }
}

}  // namespace
