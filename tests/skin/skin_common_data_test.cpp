// Per-control skin data: sections, update bracket, plain backgrounds and suite answers.
#include <gtest/gtest.h>

#include "skin/core/common_data.h"
#include "skin/core/suite_message.h"
#include "skin_test_util.h"

using namespace skin;

namespace {

struct THost : TkSkinHost {
  std::string Class = "TSLABEL";
  bool Parent = true, ParentHandle = true, Panel = false, Enabled_ = true;
  intptr_t ParentState = 1;
  TColor ParentCol = 0xFFFFFF;
  std::vector<uint16_t> Performed;
  std::string ClassName() const override { return Class; }
  bool Enabled() const override { return Enabled_; }
  bool HasParent() const override { return Parent; }
  bool ParentHandleAllocated() const override { return ParentHandle; }
  // Only two questions get a configured answer, the plain state and the background colour; other
  // sub-commands get 0.
  intptr_t AskParent(uint16_t Sub, intptr_t) override {
    if (Sub == scPlainBgState) return ParentState;
    if (Sub == scAskBgColor) return ParentCol;
    return 0;
  }
  // Records the sub-command alone and carries nothing out, so tests can compare counts and the
  // last entry.
  void Perform(uint16_t Sub, uint16_t, intptr_t) override { Performed.push_back(Sub); }
  // Must be true for the tests of the plain background, which set Panel before they ask for the
  // state.
  bool ComputesPlainState() const override { return Panel; }
};

// Loads one skin before each test, with a section for each background rule. WIDE and NARROW differ
// in a single border margin, 16 against 15, to pin the limit between them.
struct SkinCommonData : ::testing::Test {
  TkSkinManager M;
  void SetUp() override {
    ASSERT_EQ(skintest::LoadStoredSkin(
                  M, "[GLOBALINFO]\nMASTERBITMAP=M.BMP\n[EDIT]\nCOLOR=16777215\n"
                     "[CLEAR]\nTRANSPARENCY=100\n[HALF]\nTRANSPARENCY=50\nCOLOR=0\n"
                     "[WIDE]\nBORDERSMASK=^0000^0000^0040^0010^0016^0001^0015^0001^1^0^0^0\n"
                     "[NARROW]\nBORDERSMASK=^0000^0000^0040^0010^0015^0001^0015^0001^1^0^0^0\n"
                     "[GRAD]\nGRADIENTPERCENT=50\nGRADIENTDATA=0;255;100;1;0\n",
                  {{"M.BMP", skintest::MakeBmp(40, 10, 0x808080)}}),
              "");
  }
};

TEST_F(SkinCommonData, SectionNamesAndDefaults) {
  THost h;
  TkCommonData d(&h);
  d.OwnManager = &M;
  d.SetSkinSection("edit");
  EXPECT_EQ(d.SkinSection(), "EDIT");
  // Section look-up is by exact case, so the index is found only because the name was turned to
  // capitals first.
  EXPECT_EQ(d.SectionIndex, M.FindSectionIndex("EDIT"));
  EXPECT_EQ(h.Performed, std::vector<uint16_t>{scRepaintSkin});
  d.SetSkinSection("EDIT");
  EXPECT_EQ(h.Performed.size(), 1u);  // unchanged: nothing
  // An empty name becomes UNKNOWN, which this skin does not have, so the host is told that its
  // skin is gone instead of being asked to repaint.
  d.SetSkinSection("");
  EXPECT_EQ(d.SkinSection(), "UNKNOWN");
  EXPECT_EQ(h.Performed.back(), scSkinUnloaded);
  TkCommonData kind3(&h), kind999(&h);
  kind3.OwnManager = kind999.OwnManager = &M;
  // Kind 3 has a default section of its own; 999 has none and falls back to the host's class name.
  kind3.ControlKind = 3;
  kind999.ControlKind = 999;
  kind3.ApplyDefaultSection();
  kind999.ApplyDefaultSection();
  EXPECT_EQ(kind3.SkinSection(), "EDIT");
  EXPECT_EQ(kind999.SkinSection(), "TSLABEL");
  EXPECT_TRUE(EditLikeKind(3));
  EXPECT_TRUE(KindWithoutHotState(60));
  EXPECT_FALSE(KindWithoutHotState(999));
}

TEST_F(SkinCommonData, UpdateBracket) {
  THost h;
  TkCommonData d(&h);
  d.BeginSkinUpdate();
  d.BeginSkinUpdate();
  // The inner end must not send scUpdateEnds: brackets nest, and only the end that matches the
  // first begin reports to the host.
  d.EndSkinUpdate(false);
  EXPECT_FALSE(d.PaintLocked);
  EXPECT_FALSE(d.StateBits & 0x800);
  EXPECT_EQ(std::count(h.Performed.begin(), h.Performed.end(), scUpdateEnds), 0);
  d.EndSkinUpdate(false);
  EXPECT_EQ(std::count(h.Performed.begin(), h.Performed.end(), scUpdateEnds), 1);
}

TEST_F(SkinCommonData, PlainBackgroundRules) {
  struct Case {
    const char* Section;
    bool ParentHandle;
    intptr_t ParentState;
    // 1 is plain, 0 is not, 2 is undecided. EDIT is opaque and plain by itself. CLEAR is fully
    // transparent and takes the parent's state, or 2 when the parent has no handle. Half
    // transparency, a gradient or a 16 pixel border gives 0, while a 15 pixel border still gives
    // 1.
    int Expected;
  } cases[] = {
      {"EDIT", true, 1, 1},   {"CLEAR", true, 1, 1}, {"CLEAR", true, 0, 0}, {"CLEAR", false, 1, 2},
      {"HALF", true, 1, 0},   {"WIDE", true, 1, 0},  {"NARROW", true, 1, 1}, {"GRAD", true, 1, 0},
  };
  for (const auto& c : cases) {
    THost h;
    h.Panel = true;
    h.ParentHandle = c.ParentHandle;
    h.ParentState = c.ParentState;
    TkCommonData d(&h);
    d.OwnManager = &M;
    d.SetSkinSection(c.Section);
    EXPECT_EQ(d.ComputePlainBackground(), c.Expected) << c.Section;
  }
  // A fresh object answers sub-command 36 with 2 while its state cannot be decided.
  THost h;
  h.Panel = true;
  h.ParentHandle = false;
  TkCommonData d(&h);
  d.OwnManager = &M;
  d.SetSkinSection("CLEAR");
  intptr_t r = 0;
  ASSERT_TRUE(d.HandleSuiteCommand(SuiteWParam(scPlainBgState), 0, r));
  EXPECT_EQ(r, 2);
  // CLEAR has no border image, hence 0; WIDE below reports its largest margin.
  EXPECT_EQ(d.SkinBorderWidth(), 0);
  d.SetSkinSection("WIDE");
  EXPECT_EQ(d.SkinBorderWidth(), 16);
}

TEST_F(SkinCommonData, SuiteAnswers) {
  THost h;
  h.ParentCol = 0xFFFFFF;
  TkCommonData d(&h);
  d.OwnManager = &M;
  d.SetSkinSection("HALF");
  intptr_t r = 0;
  ASSERT_TRUE(d.HandleSuiteCommand(SuiteWParam(scIsSkinned), 0, r));
  EXPECT_EQ(r, 1);
  ASSERT_TRUE(d.HandleSuiteCommand(SuiteWParam(scAskBgColor), 0, r));
  // Black at 50 % over the parent's white: 255 * 50 / 100 = 127, which is 0x7F in each channel.
  EXPECT_EQ(r, 0x7F7F7F);
  d.HandleSuiteCommand(SuiteWParam(scSetUpdating, 1), 0, r);
  EXPECT_TRUE(d.PaintLocked);
  ASSERT_TRUE(d.HandleSuiteCommand(SuiteWParam(scAskUpdating), 0, r));
  EXPECT_EQ(r, 1);
  ASSERT_TRUE(d.HandleSuiteCommand(SuiteWParam(scAskSectionIndex), 0, r));
  EXPECT_EQ(r, M.FindSectionIndex("HALF"));
  // A disabled control always follows its parent's background.
  h.Enabled_ = false;
  EXPECT_TRUE(d.DependsOnParentBackground());
  // The skin going away from another manager leaves the indexes alone.
  TkSkinManager other;
  // The parameter carries the manager whose skin goes away, and it is compared with the object's
  // own manager before the indexes are dropped.
  d.HandleSuiteCommand(SuiteWParam(scSkinUnloaded), reinterpret_cast<intptr_t>(&other), r);
  EXPECT_GE(d.SectionIndex, 0);
  d.HandleSuiteCommand(SuiteWParam(scSkinUnloaded), reinterpret_cast<intptr_t>(&M), r);
  EXPECT_EQ(d.SectionIndex, -1);
}

}  // namespace

namespace {

TEST_F(SkinCommonData, BackgroundColoursAndAnswers) {
  // A second load into the same manager replaces the fixture's skin, so the sections of SetUp are
  // not available here.
  ASSERT_EQ(skintest::LoadStoredSkin(M, "[QUARTER]\nSTATES=1\nCOLOR=0\nTRANSPARENCY=25\n[FLAT]\nCOLOR=255\n"
                                        "[SEE]\nTRANSPARENCY=100\n"),
            "");
  THost h;
  h.ParentCol = 0x808080;
  TkCommonData d(&h);
  d.OwnManager = &M;
  d.SetSkinSection("QUARTER");
  // 25 % of the parent's 0x80 remains: 128 * 25 / 100 = 32, or 0x20.
  EXPECT_EQ(d.EffectiveBackColor(0), 0x202020);  // 75 % black over grey 0x80
  d.SetSkinSection("FLAT");
  TkcBackgroundInfo info;
  d.FillBackgroundInfo(info, 0);
  // Kind 1 reports a single colour, here the section's own.
  EXPECT_EQ(info.Kind, 1);
  EXPECT_EQ(info.Color, 255);
  // A fully transparent control without a usable image passes the question up (no parent here).
  d.SetSkinSection("SEE");
  TkcBackgroundInfo up;
  d.FillBackgroundInfo(up, 0);
  EXPECT_EQ(up.Kind, 1);
  // The answer ends at the manager's global colour, not at the host's ParentCol.
  EXPECT_EQ(up.Color, M.GlobalSectionColor());
}

}  // namespace
