// Reading order of controls: what each mode means in which locale, how it passes from the
// application and the parents down, what it does to the windows, and how layouts carry it.
#include "classlib/stdctrls.h"
#include "classlib/sysutils.h"
#include "tests/classlib_visual/visual_fixture.h"

namespace {

// Puts the locale's reading direction back after a test.
struct TLocaleRestore {
  // Read when the object is built, so it has to be declared before the test first writes
  // SysLocale.MiddleEast. The destructor then puts the value back even when a failed ASSERT leaves
  // the test early.
  bool Was = SysLocale.MiddleEast;
  ~TLocaleRestore() { SysLocale.MiddleEast = Was; }
};

constexpr TBiDiMode kLtr = TBiDiMode::bdLeftToRight, kRtl = TBiDiMode::bdRightToLeft,
                    kNoAlign = TBiDiMode::bdRightToLeftNoAlign, kReadingOnly = TBiDiMode::bdRightToLeftReadingOnly;

}  // namespace

TEST_F(VisualTest, EachReadingOrderModeMeansWhatItSaysOnlyInARightToLeftLocale) {
  TLocaleRestore restore;
  struct Case {
    bool MiddleEast;
    TBiDiMode Mode;
    bool Alignment, Reading, ScrollBar;
    // DT_LEFT is 0, so a left result shows only as the missing DT_RIGHT bit. Under kRtl in a
    // right-to-left locale DT_LEFT turns into DT_RIGHT | R and DT_RIGHT into plain R, while
    // centring has no side to swap and just gains R.
    UINT Left, Right, Center;  // DrawTextBiDiModeFlags of DT_LEFT, DT_RIGHT, DT_CENTER | DT_VCENTER
  };
  constexpr UINT R = DT_RTLREADING;
  const Case cases[] = {
      {false, kLtr, false, false, false, DT_LEFT, DT_RIGHT, DT_CENTER | DT_VCENTER},
      {false, kRtl, false, false, false, DT_LEFT, DT_RIGHT, DT_CENTER | DT_VCENTER},
      {false, kReadingOnly, false, false, false, DT_LEFT, DT_RIGHT, DT_CENTER | DT_VCENTER},
      {true, kLtr, false, false, false, DT_LEFT, DT_RIGHT, DT_CENTER | DT_VCENTER},
      {true, kRtl, true, true, true, DT_RIGHT | R, DT_LEFT | R, DT_CENTER | DT_VCENTER | R},
      {true, kNoAlign, false, true, true, DT_LEFT | R, DT_RIGHT | R, DT_CENTER | DT_VCENTER | R},
      {true, kReadingOnly, false, true, false, DT_LEFT | R, DT_RIGHT | R, DT_CENTER | DT_VCENTER | R},
  };
  TForm* f = NewForm();
  auto* e = new TEdit(f);
  e->SetParent(f);
  for (const Case& c : cases) {
    // The locale goes first, so that the mode change that follows works out the window styles
    // under it. Neighbouring rows never share a mode, which gives SetBiDiMode a real change to act
    // on from the second row on.
    SysLocale.MiddleEast = c.MiddleEast;
    e->SetBiDiMode(c.Mode);
    SCOPED_TRACE(testing::Message() << "middle east " << c.MiddleEast << ", mode " << int(c.Mode));
    EXPECT_EQ(e->UseRightToLeftAlignment(), c.Alignment);
    EXPECT_EQ(e->UseRightToLeftReading(), c.Reading);
    EXPECT_EQ(e->UseRightToLeftScrollBar(), c.ScrollBar);
    // Follows the reading order, not the alignment: kReadingOnly counts as right to left although
    // nothing changes sides.
    EXPECT_EQ(e->IsRightToLeft(), c.Reading);
    EXPECT_EQ(e->DrawTextBiDiModeFlags(DT_LEFT), c.Left);
    EXPECT_EQ(e->DrawTextBiDiModeFlags(DT_RIGHT), c.Right);
    EXPECT_EQ(e->DrawTextBiDiModeFlags(DT_CENTER | DT_VCENTER), c.Center);
    EXPECT_EQ(e->DrawTextBiDiModeFlagsReadingOnly(), c.Reading ? R : 0u);
    // the window was made before the mode changed: its styles follow
    const DWORD ex = DWORD(GetWindowLongA(e->Handle(), GWL_EXSTYLE));
    EXPECT_EQ((ex & WS_EX_RTLREADING) != 0, c.Reading);
    EXPECT_EQ((ex & WS_EX_LEFTSCROLLBAR) != 0, c.ScrollBar);
    EXPECT_EQ((ex & WS_EX_RIGHT) != 0, c.Alignment);
  }
}

TEST_F(VisualTest, ReadingOrderPassesFromTheApplicationThroughParentsUntilAControlSetsItsOwn) {
  TLocaleRestore restore;
  SysLocale.MiddleEast = true;
  TForm* f = NewForm();
  auto* box = new TGroupBox(f);
  box->SetParent(f);
  auto* inner = new TEdit(f);
  inner->SetParent(box);
  auto* own = new TButton(f);
  own->SetParent(box);
  // Setting a mode, even once, clears ParentBiDiMode; that flag decides below who follows a change
  // further up.
  own->SetBiDiMode(kReadingOnly);
  EXPECT_FALSE(own->ParentBiDiMode());
  f->Show();
  Pump();
  EXPECT_EQ(inner->BiDiMode(), kLtr);

  Application->SetBiDiMode(kRtl);
  EXPECT_EQ(f->BiDiMode(), kRtl) << "a form follows the application";
  EXPECT_EQ(box->BiDiMode(), kRtl);
  EXPECT_EQ(inner->BiDiMode(), kRtl) << "and its children the form";
  EXPECT_EQ(own->BiDiMode(), kReadingOnly) << "a control with its own mode keeps it";
  EXPECT_TRUE(GetWindowLongA(inner->Handle(), GWL_EXSTYLE) & WS_EX_RTLREADING);
  // A mode that came down from above leaves the flag set, so the next change above still gets
  // through.
  EXPECT_TRUE(f->ParentBiDiMode() && box->ParentBiDiMode());

  box->SetBiDiMode(kNoAlign);
  EXPECT_FALSE(box->ParentBiDiMode());
  EXPECT_EQ(inner->BiDiMode(), kNoAlign);
  // This cuts the form off from the application, which stays at kRtl. The change stops at the box,
  // whose flag is clear, so inner keeps kNoAlign although its own flag is still set.
  f->SetBiDiMode(kLtr);
  EXPECT_EQ(inner->BiDiMode(), kNoAlign) << "the box stands between";
  // Turning the flag back on takes the parent's present mode at once, without waiting for its next
  // change, and passes it on to inner.
  box->SetParentBiDiMode(true);
  EXPECT_EQ(box->BiDiMode(), kLtr);
  EXPECT_EQ(inner->BiDiMode(), kLtr);
  EXPECT_FALSE(GetWindowLongA(inner->Handle(), GWL_EXSTYLE) & (WS_EX_RTLREADING | WS_EX_RIGHT));
  own->SetParentBiDiMode(true);
  EXPECT_EQ(own->BiDiMode(), kLtr);

  // a control put under another parent takes that parent's mode; a new form the application's
  auto* other = new TPanel(f);
  other->SetParent(f);
  other->SetBiDiMode(kRtl);
  inner->SetParent(other);
  EXPECT_EQ(inner->BiDiMode(), kRtl);
  TForm* later = NewForm();
  EXPECT_EQ(later->BiDiMode(), kRtl);
  // TLocaleRestore puts back only the locale, so the application's mode is reset by hand. The
  // checks above are EXPECTs, so a failed one still gets here.
  Application->SetBiDiMode(kLtr);
}

TEST_F(VisualTest, LayoutsCarryAReadingOrderOnlyWhereAControlSetsItsOwn) {
  TLocaleRestore restore;
  SysLocale.MiddleEast = true;
  TForm* f = NewForm();
  ReadComponentText(f, R"(Form1 : TForm {
  BiDiMode = bdRightToLeft
  Panel1 : TPanel {
    Edit1 : TEdit {
    }
    Edit2 : TEdit {
      BiDiMode = bdRightToLeftReadingOnly
    }
  }
}
)",
                    TLayoutBindings());
  auto* panel = static_cast<TControl*>(f->FindComponent("Panel1"));
  auto* e1 = static_cast<TWinControl*>(f->FindComponent("Edit1"));
  auto* e2 = static_cast<TWinControl*>(f->FindComponent("Edit2"));
  ASSERT_TRUE(panel && e1 && e2);
  EXPECT_FALSE(f->ParentBiDiMode());
  EXPECT_EQ(panel->BiDiMode(), kRtl);
  EXPECT_EQ(e1->BiDiMode(), kRtl);
  EXPECT_TRUE(e1->ParentBiDiMode());
  EXPECT_EQ(e2->BiDiMode(), kReadingOnly);
  // Edit1 has both styles through two levels of inheritance; Edit2 must lack WS_EX_RIGHT, or the
  // panel's mode would have leaked into it.
  EXPECT_EQ(DWORD(GetWindowLongA(e1->Handle(), GWL_EXSTYLE)) & (WS_EX_RTLREADING | WS_EX_RIGHT),
            DWORD(WS_EX_RTLREADING | WS_EX_RIGHT));
  EXPECT_EQ(DWORD(GetWindowLongA(e2->Handle(), GWL_EXSTYLE)) & (WS_EX_RTLREADING | WS_EX_RIGHT),
            DWORD(WS_EX_RTLREADING));

  const std::string text = WriteComponentText(f);
  EXPECT_NE(text.find("BiDiMode = bdRightToLeftReadingOnly"), std::string::npos) << text;
  size_t count = 0;
  // The leading space keeps a name such as ParentBiDiMode from being counted. The two hits are the
  // form's line and Edit2's.
  for (size_t at = text.find(" BiDiMode = "); at != std::string::npos; at = text.find(" BiDiMode = ", at + 1)) ++count;
  EXPECT_EQ(count, 2u) << "the inherited modes are not written\n" << text;

  TForm* back = NewForm();
  ReadComponentText(back, text, TLayoutBindings());
  // Text that reads back and writes out unchanged shows that the inherited modes can be left out
  // without loss.
  EXPECT_EQ(WriteComponentText(back), text);
}
