// The child-control adapter: which of a skinned form's other controls get a skin, with which
// window adapter and section, and the plain labels' colours.
#include "classlib/buttons.h"
#include "classlib/extctrls.h"
#include "classlib/stdctrls.h"
#include "skin/controls/label.h"
#include "skin/core/suite_message.h"
#include "skin/forms/bit_btn_wnd.h"
#include "skin/forms/combo_wnd.h"
#include "skin/forms/edit_wnd.h"
#include "skin/forms/panel_wnd.h"
#include "skin/forms/speed_button_handler.h"
#include "skin/provider/ctrl_adapter.h"
#include "skin/provider/frame_adapter.h"
#include "tests/skin_provider/provider_fixture.h"

using namespace skin;
using providertest::ProviderTest;

namespace {

// Fixture for the tests below. They set the class lists and create controls before showing the
// form, because the show and the message pump after it run the walk that attaches adapters.
class CtrlAdapterTest : public ProviderTest {
protected:
  void TearDown() override {
    // the built-in scroll-control adapter back for the tests that follow
    if (SavedScrollFactory) SetListAdapterFactory(18, std::move(SavedScrollFactory));
    ProviderTest::TearDown();
  }
  // Stays empty unless a test replaces factory 18, so TearDown uses it as the sign that there is
  // something to restore. The replacement captures a local of its test by reference, and that
  // local is gone once the test body returns.
  TkcListAdapterFactory SavedScrollFactory;
  TEdit* NewEdit(TForm* F, int Top, intptr_t Tag = 0) {
    auto* e = new TEdit(F);
    e->SetParent(F);
    e->SetBounds(10, Top, 100, 22);
    e->Tag = Tag;
    return e;
  }
  // Finds the item by control identity in a linear search. Null means the control got no window
  // adapter, which the tests use as the sign of an unskinned control.
  TkcAdapterItem* ItemOf(TkSkinProvider* P, TControl* C) {
    for (int i = 0; i < P->ControlAdapter->ItemCount(); ++i)
      if (P->ControlAdapter->ItemAt(i)->Control == C) return P->ControlAdapter->ItemAt(i);
    return nullptr;
  }
};

TEST_F(CtrlAdapterTest, ListedControlsGetTheAdapterOfTheirFirstList) {
  M->ThirdPartyClassLists[0] = {"TEdit"};
  M->ThirdPartyClassLists[4] = {"TEdit"};  // also listed later: the lower index wins
  TForm* f = NewForm();
  TEdit* listed = NewEdit(f, 10);
  TEdit* marked = NewEdit(f, 40, -98);
  f->Show();
  Pump();
  TkSkinProvider* p = ProviderOf(f);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->ControlAdapter, nullptr);
  TkcAdapterItem* item = ItemOf(p, listed);
  ASSERT_NE(item, nullptr);
  ASSERT_NE(item->WndAdapter, nullptr);
  EXPECT_NE(dynamic_cast<TkcEditWnd*>(item->WndAdapter), nullptr);
  EXPECT_EQ(dynamic_cast<TkcComboBoxWnd*>(item->WndAdapter), nullptr);
  EXPECT_EQ(ItemOf(p, marked), nullptr) << "Tag -98 keeps a control unskinned";
  // Both edits are of the listed class, so only the tag can account for the count being one rather
  // than two.
  EXPECT_EQ(p->ControlAdapter->ItemCount(), 1);
}

TEST_F(CtrlAdapterTest, TheFormsEventMayRefuseAControlOrChooseItsSection) {
  M->ThirdPartyClassLists[0] = {"TEdit"};
  TForm* f = NewForm();
  TEdit* a = NewEdit(f, 10);
  TEdit* b = NewEdit(f, 40);
  f->Show();
  Pump();
  TkSkinProvider* p = ProviderOf(f);
  ASSERT_NE(p, nullptr);
  // Showing the form has already attached both edits without the event, so the items are dropped
  // and the walk is repeated once the handler is set.
  p->ControlAdapter->ClearAll();
  p->OnSkinItem = [&](TComponent* Item, bool& CanBeAdded, std::string& Section) {
    if (Item == a) CanBeAdded = false;
    // CanBeAdded is left alone for this edit and it is still attached, so the flag arrives as true
    // and a handler only has to clear it to refuse.
    if (Item == b) Section = "EDIT";
  };
  p->ControlAdapter->ScanControls(nullptr);
  EXPECT_EQ(ItemOf(p, a), nullptr);
  ASSERT_NE(ItemOf(p, b), nullptr);
  EXPECT_EQ(ItemOf(p, b)->SkinData->SkinSection(), "EDIT");
}

TEST_F(CtrlAdapterTest, AListedScrollBoxWithoutASectionTakesTheLowPanel) {
  M->ThirdPartyClassLists[18] = {"TScrollBox"};
  std::string made;
  // SetListAdapterFactory hands back the factory it replaces. The index must match the class list
  // filled above, 18 in both places.
  SavedScrollFactory =
      SetListAdapterFactory(18, [&](HWND W, TkCommonData* D, TkSkinManager* Mgr, const std::string& S) -> TkcMainWnd* {
        // Records the section the adapter was asked to use, then still returns a working adapter
        // so that attaching goes on as usual.
        made = S;
        return NewAdapter<TkcEditWnd>(W, D, Mgr, S, true);
      });
  TForm* f = NewForm();
  auto* box = new TScrollBox(f);
  box->SetParent(f);
  box->SetBounds(10, 10, 150, 100);
  f->Show();
  Pump();
  // The string starts empty, so this also fails if the factory was never called.
  EXPECT_EQ(made, "PANEL_LOW");
}

TEST_F(CtrlAdapterTest, RemovingAnItemMovesTheLastIntoItsPlace) {
  M->ThirdPartyClassLists[0] = {"TEdit"};
  TForm* f = NewForm();
  TEdit* e[3] = {NewEdit(f, 10), NewEdit(f, 40), NewEdit(f, 70)};
  f->Show();
  Pump();
  TkSkinProvider* p = ProviderOf(f);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->ControlAdapter->ItemCount(), 3);
  // The controls are read back from the adapter rather than taken from the array, so the test does
  // not depend on the order in which the walk attached them.
  TControl* last = p->ControlAdapter->ItemAt(2)->Control;
  TControl* second = p->ControlAdapter->ItemAt(1)->Control;
  // With items 0, 1, 2, deleting 0 puts item 2 into slot 0 and leaves slot 1 alone. A loop that
  // deletes while counting upward would therefore pass over the moved item.
  p->ControlAdapter->DeleteItemAt(0);
  ASSERT_EQ(p->ControlAdapter->ItemCount(), 2);
  EXPECT_EQ(p->ControlAdapter->ItemAt(0)->Control, last);
  EXPECT_EQ(p->ControlAdapter->ItemAt(1)->Control, second);
  p->ControlAdapter->DeleteItemAt(5);  // outside: nothing
  EXPECT_EQ(p->ControlAdapter->ItemCount(), 2);
  (void)e;

  // without the third-party rule the walk adds nothing, while a single control still can be added
  p->ControlAdapter->ClearAll();
  // TEdit is still in list 0, so the empty result of the next walk comes from the rules alone.
  M->SkinningRules = TkSkinManager::srStdForms | TkSkinManager::srStdDialogs;
  p->ControlAdapter->ScanControls(nullptr);
  EXPECT_EQ(p->ControlAdapter->ItemCount(), 0);
  p->ControlAdapter->AttachControl(e[1]);
  EXPECT_EQ(p->ControlAdapter->ItemCount(), 1);
}

TEST_F(CtrlAdapterTest, PlainLabelsTakeTheSkinsFontColourAndGiveItBack) {
  TForm* f = NewForm();
  auto* plain = new TLabel(f);
  plain->SetParent(f);
  plain->SetCaption("простая");
  auto* skinned = new TkLabel(f);
  skinned->SetParent(f);
  skinned->SetCaption("скин");
  // Taken before the form is shown, so the later check compares the label with its own initial
  // style and not with a fixed value.
  const bool ownOpaque = skinned->ControlStyle().Contains(csOpaque);
  f->Show();
  Pump();
  ASSERT_NE(ProviderOf(f), nullptr);
  EXPECT_EQ(plain->Font()->Color(), M->GlobalSectionFontColor());
  EXPECT_FALSE(plain->ControlStyle().Contains(csOpaque));
  EXPECT_EQ(skinned->ControlStyle().Contains(csOpaque), ownOpaque) << "a skinned label is left to itself";
  M->SetActive(false);
  Pump();
  EXPECT_EQ(plain->Font()->Color(), clWindowText);
}

TEST_F(CtrlAdapterTest, FramesGetAFrameAdapterThatAnswersForThem) {
  TForm* f = NewForm();
  auto* frame = new TFrame(f);
  frame->SetParent(f);
  frame->SetBounds(10, 10, 200, 120);
  f->Show();
  Pump();
  ASSERT_NE(ProviderOf(f), nullptr);
  TkFrameAdapter* fa = nullptr;
  // The adapter is looked up among the components owned by the frame, as the form's provider
  // creates it without the test holding a pointer.
  for (int i = 0; i < frame->ComponentCount(); ++i)
    if (auto* a = dynamic_cast<TkFrameAdapter*>(frame->Components(i))) fa = a;
  ASSERT_NE(fa, nullptr);
  EXPECT_EQ(fa->SkinData->SkinSection(), "GROUPBOX");
  EXPECT_EQ(SendMessageA(frame->Handle(), SuiteMessage, SuiteWParam(scIsSkinned), 0), 1);

  // only frames take one
  try {
    // The constructor throws, so the new expression releases the memory itself and no pointer is
    // left to free.
    new TkFrameAdapter(f);
    FAIL() << "a frame adapter on a form";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Компонент TkFrameAdapter должен быть положен на соответствующий фрейм");
  }
}

// Listed speed buttons, glyph buttons and panels get their painters; a speed button whose handler
// gave it back when the skin went is attached afresh on the next pass.
TEST_F(CtrlAdapterTest, ListedSpeedButtonsGlyphButtonsAndPanels) {
  M->ThirdPartyClassLists[17] = {"TSpeedButton"};
  M->ThirdPartyClassLists[2] = {"TBitBtn"};
  M->ThirdPartyClassLists[8] = {"TPanel"};
  TForm* f = NewForm();
  auto* sb = new TSpeedButton(f);
  sb->SetParent(f);
  sb->SetBounds(10, 10, 60, 24);
  sb->SetFlat(true);
  auto* bb = new TBitBtn(f);
  bb->SetParent(f);
  bb->SetBounds(10, 40, 80, 24);
  auto* panel = new TPanel(f);
  panel->SetParent(f);
  panel->SetBounds(10, 70, 120, 60);
  f->Show();
  Pump();
  TkSkinProvider* p = ProviderOf(f);
  ASSERT_NE(p, nullptr);
  // The null check makes a missing item fail the expectation instead of crashing the test.
  EXPECT_NE(dynamic_cast<TkcBitBtnWnd*>(ItemOf(p, bb) ? ItemOf(p, bb)->WndAdapter : nullptr), nullptr);
  EXPECT_NE(dynamic_cast<TkcPanelWnd*>(ItemOf(p, panel) ? ItemOf(p, panel)->WndAdapter : nullptr), nullptr);
  // A speed button is a graphic control without a window of its own, so it is kept in GraphicItems
  // and ItemOf would not find it. For the same reason the messages below go through Perform and
  // not SendMessage.
  ASSERT_EQ(p->ControlAdapter->GraphicItems.size(), 1u);
  TkcGraphItem* g = p->ControlAdapter->GraphicItems[0].get();
  auto* h = dynamic_cast<TkcSpeedButtonHandler*>(g->Handler.get());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(g->SkinData->SkinSection(), "SPEEDBUTTON_SMALL") << "a flat button";
  EXPECT_EQ(sb->Perform(SuiteMessage, SuiteWParam(scIsSkinned), 0), 1);
  sb->Perform(SuiteMessage, SuiteWParam(scSkinUnloaded), reinterpret_cast<LPARAM>(g->SkinData->SkinManager()));
  // Releasing does not destroy the handler: the item keeps it, marked as released, and the button
  // stops answering as skinned.
  EXPECT_TRUE(h->Released);
  EXPECT_EQ(sb->Perform(SuiteMessage, SuiteWParam(scIsSkinned), 0), 0);
  // Attaching again renews the handler inside the same item, so g stays usable. The old pointer h
  // is not read past this point, since its object may have been replaced.
  p->ControlAdapter->AttachSpeedButton(sb);
  EXPECT_NE(g->Handler.get(), nullptr);
  EXPECT_FALSE(g->HandlerReleased());
  EXPECT_EQ(sb->Perform(SuiteMessage, SuiteWParam(scIsSkinned), 0), 1);
}

}  // namespace
