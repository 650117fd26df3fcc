// The skin editor's live preview: "/kcpreview" on the command line, the form announced to the
// editor's window, the skins the editor sends applied to that form only, and the editor's requests.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "classlib/sysutils.h"
#include "skin/core/broadcasts.h"
#include "tests/skin_provider/provider_fixture.h"

namespace {

using namespace skin;

class ProviderPreviewTest : public providertest::ProviderTest {
protected:
  void TearDown() override {
    SetCommandLineParams({"orvalin"});
    PreviewMode = false;
    PreviewWindowHandle = nullptr;
    ApplyingPreview = false;
    ProviderTest::TearDown();
  }
  // A window titled as the skin editor that records the announcements and accepts the Nth.
  TForm* Editor(std::vector<LPARAM>& Seen, int AcceptAt) {
    TForm* e = NewForm(200, 100);
    e->SetCaption(DefaultSkinEditorTitle);
    auto saved = e->WindowProc;
    e->WindowProc = [saved, &Seen, AcceptAt](TMessage& M) {
      if (M.Msg == SkinEditorMessage && M.WParam == 3) {
        Seen.push_back(M.LParam);
        M.Result = int(Seen.size()) == AcceptAt ? 1 : 0;
        return;
      }
      saved(M);
    };
    e->HandleNeeded();
    return e;
  }
};

TEST_F(ProviderPreviewTest, OnlyTheExactPreviewParameterStartsPreviewMode) {
  struct TCase {
    std::vector<std::string> Params;
    bool Preview;
  } cases[] = {
      {{"orvalin", "/kcpreview"}, true},
      {{"orvalin", "/KCPreview"}, false},
      {{"orvalin", "x", "/kcpreview"}, false},
      {{"orvalin"}, false},
  };
  for (const TCase& c : cases) {
    SetCommandLineParams(c.Params);
    // every provider made reads the command line again
    new TkSkinProvider(NewForm());
    EXPECT_EQ(PreviewMode, c.Preview) << (c.Params.size() > 1 ? c.Params[1] : "");
  }
}

TEST_F(ProviderPreviewTest, TheShownFormIsAnnouncedAndTakesTheEditorsSkins) {
  std::vector<LPARAM> seen;
  Editor(seen, 3);
  SetCommandLineParams({"orvalin", "/kcpreview"});
  TForm* f = ShownForm();
  ASSERT_NE(ProviderOf(f), nullptr);
  // asked until the editor said yes
  ASSERT_EQ(seen.size(), 3u);
  for (LPARAM l : seen) EXPECT_EQ(reinterpret_cast<HWND>(l), f->Handle());
  EXPECT_EQ(PreviewWindowHandle, f->Handle());
  EXPECT_FALSE(PreviewMode);
  // a second form is not announced again
  TForm* other = ShownForm();
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(PreviewWindowHandle, f->Handle());

  // the editor's skin record: only the previewed form takes it
  skintest::TTempDir d;
  skintest::WriteFile(d.Path() + "/Live/Options.dat", "[FORM]\nCOLOR=1\n");
  std::vector<uint8_t> rec(PreviewRecordSize, 0);
  rec[1] = 0xA4;
  std::memcpy(rec.data() + 4, "Live", 4);
  std::memcpy(rec.data() + 132, d.Path().c_str(), d.Path().size());
  const char* text = "[FORM]\nCOLOR=255\n";
  std::memcpy(rec.data() + 645, text, std::strlen(text));
  COPYDATASTRUCT cd{7, DWORD(rec.size()), rec.data()};
  EXPECT_EQ(SendMessageA(other->Handle(), WM_COPYDATA, 7, reinterpret_cast<LPARAM>(&cd)), 0);
  EXPECT_EQ(M->SkinName(), "Orvalin");
  EXPECT_EQ(SendMessageA(f->Handle(), WM_COPYDATA, 7, reinterpret_cast<LPARAM>(&cd)), 1);
  EXPECT_EQ(M->SkinName(), "Live");
  EXPECT_EQ(M->gd().at(size_t(M->FindSectionIndex("FORM"))).Color, 255);
  EXPECT_FALSE(ApplyingPreview);

  // the editor's questions and its close request
  EXPECT_EQ(SendMessageA(f->Handle(), SkinEditorMessage, 4, 0), 1);
  EXPECT_TRUE(IsWindowVisible(f->Handle()));
  SendMessageA(f->Handle(), SkinEditorMessage, 1, 0);
  Pump();
  EXPECT_FALSE(IsWindowVisible(f->Handle()));
}

TEST_F(ProviderPreviewTest, WithoutAnEditorWindowTheAnnouncementStopsAtOnce) {
  SetCommandLineParams({"orvalin", "/kcpreview"});
  TForm* f = ShownForm();
  EXPECT_EQ(PreviewWindowHandle, f->Handle()) << "the form is the previewed one, told or not";
  EXPECT_FALSE(PreviewMode);
}

}  // namespace
