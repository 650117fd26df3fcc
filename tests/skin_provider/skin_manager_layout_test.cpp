// The skin manager as a component of the main window's layout: the settings the program stores
// there reach the manager, and the skin stored in the layout is the program's packed skin.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/streaming.h"
#include "skin/core/skin_manager.h"
#include "skin/core/skin_manager_component.h"
#include "provider_fixture.h"

using namespace skin;

namespace {

class SkinManagerLayout : public VisualTest {};

TEST_F(SkinManagerLayout, TheMainWindowsManagerCarriesTheProgramsSettingsAndSkin) {
  RegisterSkinManagerComponent();
  const std::string layout = providertest::ProgramManagerLayout();
  ASSERT_FALSE(layout.empty()) << "TForm1.layout holds the skin manager";
  TForm* f = NewForm();
  ReadComponentText(f, layout, TLayoutBindings());
  auto* c = dynamic_cast<TkSkinManagerComponent*>(f->FindComponent("SkinManager1"));
  ASSERT_NE(c, nullptr);
  TkSkinManager& M = c->Manager();
  EXPECT_FALSE(M.ExtendedBorders());
  EXPECT_TRUE(M.SkinnedPopups());
  EXPECT_TRUE(M.AnimEffects.FormShow.Active);
  EXPECT_EQ(M.AnimEffects.FormShow.Time, 0);
  EXPECT_TRUE(M.AnimEffects.FormHide.Active);
  EXPECT_EQ(M.AnimEffects.FormHide.Time, 0);
  EXPECT_FALSE(M.AnimEffects.Minimizing.Active);
  EXPECT_FALSE(M.AnimEffects.BlendOnMoving.Active);
  EXPECT_EQ(M.ThirdParty.Get(1), "TkButton");
  EXPECT_EQ(M.MenuSupport.IcoLineSkin(), "ICOLINE") << "Loaded ran";
  EXPECT_FALSE(M.Loading());
  // the stored skin is applied, and it is the program's packed skin byte for byte
  EXPECT_TRUE(M.Active());
  EXPECT_EQ(M.SkinName(), "orvalin");
  EXPECT_GE(M.FindSectionIndex("FORMTITLE"), 0);
  ASSERT_EQ(M.InternalSkins.Count(), 1);
  EXPECT_TRUE(M.InternalSkins.Items[0].PackedStream ==
              skintest::ReadFile(skintest::SourceDir() + "/assets/skins/orvalin.ksz"))
      << "the skin in TForm1.layout lags behind assets/skins/orvalin.ksz";
}

TEST_F(SkinManagerLayout, AStoredSkinThatDoesNotUnpackLeavesTheManagerWithoutASkin) {
  RegisterSkinManagerComponent();
  // the suite's error box (installed by whichever test registered the skinned controls first)
  // would wait for a user: the error is taken here instead
  std::vector<std::string> errors;
  auto saved = SkinServices().ShowErrorBox;
  SkinServices().ShowErrorBox = [&](const std::string& Text) { errors.push_back(Text); };
  TForm* f = NewForm();
  std::string error;
  ReadComponentText(f,
                    "Form1 : TForm {\n  SkinManager1 : TkSkinManager {\n    InternalSkins = (\n      {\n"
                    "        Name = \"bad\"\n        Data = #4B537A66FFFF#\n      }\n    )\n"
                    "    SkinDirectory = \"/nonexistent-skin-dir\"\n    SkinName = \"bad\"\n  }\n}\n",
                    TLayoutBindings());
  auto* c = dynamic_cast<TkSkinManagerComponent*>(f->FindComponent("SkinManager1"));
  ASSERT_NE(c, nullptr);
  EXPECT_LT(c->Manager().FindSectionIndex("FORM"), 0);
  EXPECT_FALSE(c->Manager().LastLoadError.empty());
  SkinServices().ShowErrorBox = saved;
}

}  // namespace
