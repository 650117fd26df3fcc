// The skinned memo (colours only; frame and bars by an adapter of form skinning) and the skinned
// mask edit (its own paint path, the mask's literals in the face, no change events while loading).
#include "classlib/streaming.h"
#include "control_fixture.h"
#include "platform/controls/controls.h"
#include "skin/controls/controls_registry.h"
#include "skin/controls/edit.h"
#include "skin/controls/label.h"
#include "skin/controls/mask_edit.h"
#include "skin/controls/memo.h"
#include "skin/core/suite_helpers.h"

using namespace skin;

namespace {

// What form skinning would attach: counts what the memo asks of it.
struct TTestAdapter : TkControlAdapter {
  // Counts itself in the caller's counter rather than in a member, so a test can still read the
  // number after the adapter has been destroyed.
  explicit TTestAdapter(int& Alive) : Alive(Alive) { ++Alive; }
  ~TTestAdapter() override { --Alive; }
  // Updates that ask for no repaint leave the count as it is, so a positive Updates proves at
  // least one call with Repaint true.
  void UpdateScrolls(bool Repaint) override { Updates += Repaint ? 1 : 0; }
  // Refers to the fixture's counter, so the fixture must outlive the adapters made by the hook.
  int& Alive;
  int Updates = 0;
};

class MemoMaskTest : public ctltest::SkinControlTest {
protected:
  void SetUp() override {
    SkinControlTest::SetUp();
    // The hook can run many times for one control. An adapter already in A is kept, so under a
    // lasting skin Alive rises by one per control, not by one per refresh.
    SkinServices().RefreshEditWndAdapter = [this](TkCommonData* D, std::unique_ptr<TkControlAdapter>& A) {
      ++Refreshes;
      if (D->HasActiveSkin(false)) {
        if (!A) A = std::make_unique<TTestAdapter>(Alive);
      } else {
        A.reset();
      }
    };
  }
  // The hook captures this fixture, so it is cleared here before the fixture goes. The base
  // teardown runs first, with the hook still in place.
  void TearDown() override {
    SkinControlTest::TearDown();
    SkinServices().RefreshEditWndAdapter = nullptr;
  }
  int Alive = 0, Refreshes = 0;
};

TEST_F(MemoMaskTest, MemoTakesTheSectionColoursOnEveryPaintUnlessItKeepsItsOwn) {
  ApplySkin();
  TForm* f = NewForm();
  auto* m = Add<TkMemo>(f, 10, 10, 150, 80);
  auto* own = Add<TkMemo>(f, 170, 10, 150, 80);
  // CustomColor is the switch that makes painting leave this memo's colour alone. The first memo
  // keeps the default and serves as the contrast.
  own->SkinData()->SetCustomColor(true);
  own->SetColor(0x80FFFF);
  f->Show();
  Pump();
  // Relies on the skin having an EDIT section, as the index found is used without a check.
  const auto& g = Manager->gd()[size_t(Manager->FindSectionIndex("EDIT"))];
  EXPECT_EQ(m->Color(), g.Props[0].Color);
  // A colour set from outside lasts until the next paint, which puts the section's colour back.
  // Invalidate and Pump bring that paint about.
  m->SetColor(clRed);
  m->Invalidate();
  Pump();
  EXPECT_EQ(m->Color(), g.Props[0].Color);
  EXPECT_EQ(m->Font()->Color(), g.Props[0].FontColor[0]);
  EXPECT_EQ(own->Color(), TColor(0x80FFFF));
  // Shows that the colour reached the screen and not just the property. TColor keeps blue in the
  // high byte, so 0x80FFFF is looked for as the pixel 0xFFFF80.
  EXPECT_GT(CountPixels(own, Rgb(TColor(0x80FFFF))), 100);
}

TEST_F(MemoMaskTest, MemoAdapterLivesWhileTheSkinDoes) {
  TForm* f = NewForm();
  auto* m = Add<TkMemo>(f, 10, 10, 150, 80);
  f->Show();
  Pump();
  EXPECT_EQ(m->Adapter(), nullptr);
  ApplySkin();
  ASSERT_NE(m->Adapter(), nullptr);  // made on the skin's refresh
  // The cast holds because the fixture's hook makes adapters of no other class.
  auto* a = static_cast<TTestAdapter*>(m->Adapter());
  m->Lines()->Add("строка");
  Pump();
  EXPECT_GT(a->Updates, 0);  // text changes bring the bars up to date
  int scrolled = 0, caret = 0;
  m->OnVScroll = [&](TObject*) { ++scrolled; };
  m->OnScrollCaret = [&](TObject*) { ++caret; };
  // The horizontal message is sent to show that it does not raise OnVScroll: two scroll messages
  // go out and scrolled ends at 1.
  m->Perform(WM_VSCROLL, SB_LINEDOWN, 0);
  m->Perform(WM_HSCROLL, SB_LINEDOWN, 0);
  m->Perform(EM_SCROLLCARET, 0, 0);
  EXPECT_EQ(scrolled, 1);
  EXPECT_EQ(caret, 1);
  // Removed: the adapter goes and the window is made again, standard.
  HWND before = m->Handle();
  // Alive falling to 0 proves the adapter was destroyed and not just detached. The line added
  // earlier has to survive the change of window, hence the count of 1 below.
  RemoveSkin();
  EXPECT_EQ(m->Adapter(), nullptr);
  EXPECT_EQ(Alive, 0);
  EXPECT_NE(m->Handle(), before);
  EXPECT_EQ(m->Lines()->Count(), 1);
  EXPECT_EQ(m->Color(), clWindow);
  // Back, and the memo freed with its adapter.
  Manager->SetActive(true);
  Pump();
  EXPECT_EQ(Alive, 1);
  delete m;
  EXPECT_EQ(Alive, 0);
}

TEST_F(MemoMaskTest, MaskEditShowsTheMasksLiteralsAndBlanks) {
  ApplySkin();
  TForm* f = NewForm();
  Add<TkEdit>(f, 10, 10, 120, 24);  // takes the focus
  auto* mask = Add<TkMaskEdit>(f, 10, 50, 120, 24);
  // Each # gives a blank and the other characters stand for themselves, so the empty mask reads
  // "__:__,__".
  mask->SetEditMask("##:##,##");
  auto* same = Add<TkEdit>(f, 10, 90, 120, 24);
  // A plain skinned edit of the same size holding the same characters is the reference picture for
  // the mask edit.
  same->SetTextValue("__:__,__");
  f->Show();
  Pump();
  EXPECT_EQ(mask->EditText(), "__:__,__");
  EXPECT_EQ(ControlImage(mask), ControlImage(same));
  // Focus: the standard edit paints inside, the skinned frame stays (state 1).
  mask->SetFocus();
  Pump();
  // The reference is stored row by row, 120 pixels to a row: index 12 * 120 is the middle of the
  // left edge and 23 * 120 + 60 the middle of the bottom edge. Pixels of the frame are compared,
  // since the inside belongs to the standard edit here.
  const auto hot = ReferenceFace("EDIT", 1, 120, 24, TColor(ColorToRGB(f->Color())));
  EXPECT_EQ(ControlPixel(mask, 0, 12), hot[12 * 120]);
  EXPECT_EQ(ControlPixel(mask, 60, 23), hot[23 * 120 + 60]);
  Shot(f, "mask_edit");
}

TEST_F(MemoMaskTest, UnskinnedIdleMaskEditComposesItsWindowlessChildren) {
  TForm* f = NewForm();
  Add<TkEdit>(f, 10, 10, 120, 24);  // takes the focus
  auto* mask = Add<TkMaskEdit>(f, 10, 50, 160, 24);
  mask->SetTextValue("12345");
  auto* child = new TkLabel(f);
  child->SetParent(mask);
  // The label lies at the right of the 160 pixel edit. Its red text cannot be mistaken for the
  // edit's own text, so the two counts below tell the two apart.
  child->SetBounds(120, 2, 30, 16);
  child->SetCaption("ЖЖ");
  child->Font()->SetColor(clRed);
  f->Show();
  Pump();
  EXPECT_GT(CountPixels(child, 0xFF0000), 0);
  EXPECT_GT(CountPixels(mask, Rgb(clWindowText)), 0);
  Shot(f, "mask_composed");
}

const char* kMemoMaskLayout = R"(Form1 : TForm {
  Width = 300
  Height = 200
  Memo1 : TkMemo {
    Left = 10
    Top = 10
    Width = 120
    Height = 60
    Lines.Strings = ( "первая" "вторая" )
    BoundLabel.Active = True
    BoundLabel.Caption = "Заметки"
    SkinData.CustomFont = True
    DisabledKind = []
  }
  MaskEdit1 : TkMaskEdit {
    Left = 10
    Top = 100
    Width = 120
    Height = 24
    EditMask = "##:##,##"
    Text = "12:34,56"
    OnChange = @MaskChange
    DisabledKind = [dkGrayed]
    SkinData.SkinSection = "EDIT"
  }
})";

TEST_F(MemoMaskTest, MemoAndMaskEditFromALayoutWithoutChangeEventsWhileLoading) {
  RegisterSkinControls();
  TForm* f = NewForm();
  TkMemo* memo = nullptr;
  TkMaskEdit* mask = nullptr;
  int changes = 0;
  TLayoutBindings b;
  // The variables are bound by component name and filled during reading, so they are usable after
  // ReadComponentText and not before.
  b.Field("Memo1", memo).Field("MaskEdit1", mask);
  b.Handler("MaskChange", TNotifyEvent([&](TObject*) { ++changes; }));
  ReadComponentText(f, kMemoMaskLayout, b);
  ASSERT_TRUE(memo && mask);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(mask->EditText(), "12:34,56");
  EXPECT_EQ(memo->Lines()->Count(), 2);
  EXPECT_TRUE(memo->DisabledKind().Empty());
  EXPECT_TRUE(memo->SkinData()->CustomFont);
  EXPECT_TRUE(memo->BoundLabel()->Active());
  EXPECT_EQ(mask->DisabledKind(), TkDisabledKind{TkDisabledKindItem::dkGrayed});
  // Taken before the test changes the text, so the stored layout still holds "12:34,56".
  const std::string once = WriteComponentText(f);
  // With a window the edit reports changes, but not while it is being loaded.
  f->Show();
  Pump();
  // The loading state is set by hand to separate its effect from that of a missing window: the
  // same call is silent with it and counts one change without it.
  mask->IncludeState(csLoading);
  mask->SetTextValue("09:08,07");
  mask->ExcludeState(csLoading);
  EXPECT_EQ(changes, 0);
  mask->SetTextValue("01:02,03");
  EXPECT_EQ(changes, 1);
  for (const char* line : {"Memo1 : TkMemo", "DisabledKind = []", "BoundLabel.Caption = \"Заметки\"",
                           "MaskEdit1 : TkMaskEdit", "DisabledKind = [dkGrayed]"})
    EXPECT_NE(once.find(line), std::string::npos) << line << "\n" << once;
  TForm* g = VisualTest::NewForm();
  TLayoutBindings b2;
  // The handler has to be bound for the second form too, as the written layout names it. It shares
  // the counter, so the final 1 also shows that this load was silent.
  b2.Handler("MaskChange", TNotifyEvent([&](TObject*) { ++changes; }));
  ReadComponentText(g, once, b2);
  // Writing, reading and writing again must give the same text, so a property lost or altered on
  // the way shows up as a difference.
  EXPECT_EQ(WriteComponentText(g), once);
  EXPECT_EQ(changes, 1);
}

}  // namespace
