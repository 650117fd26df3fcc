// Layouts place the skin provider, its title bar and a frame's adapter; the provider's title
// options (its own icon picture, the added title) show in the skinned frame, and the provider
// tells when a show or hide animation of its form has ended.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "classlib/streaming.h"
#include "skin/provider/frame_adapter.h"
#include "skin/provider/title_bar.h"
#include "tests/skin_provider/provider_fixture.h"
#include "tests/support/ui/pixels.h"

namespace {

using namespace skin;

const char* const StoredProvider = R"(Form1 : TForm {
  Caption = "Проба"
  SkinProvider1 : TkSkinProvider {
    CaptionAlignment = taCenter
    GripMode = gmRightBottom
    SnapBuffer = 16
    ScreenSnap = True
    AddedTitle.Text = "запись 3"
    AddedTitle.Font.Color = clRed
    TitleIcon.Width = 12
    TitleIcon.Height = 12
    SysSubMenu.Caption = "Вид"
    SysSubMenu.Position = ipTop
    SkinData.SkinSection = "FORM"
    TitleBar = TitleBar1
    TitleButtons = (
      {
        Name = "Справка"
        Hint = "Открыть справку"
      }
    )
    OnAfterAnimation = @ProviderAfterAnimation
  }
  TitleBar1 : TkTitleBar {
    ItemsMargin = 5
    Items = (
      {
        Caption = "Файл"
        Style = bsMenu
        FontData.UseSysColor = False
      }
      {
        Caption = "Два"
        Style = bsTab
        Align = tbaRight
        Down = True
      }
    )
  }
  Frame1 : TFrame {
    Left = 10
    Top = 10
    Width = 200
    Height = 100
    FrameAdapter1 : TkFrameAdapter {
      SkinData.SkinSection = "PANEL"
    }
  }
}
)";

class ProviderLayoutTest : public providertest::ProviderTest {
protected:
  // The form read from Text, its handler recording the animations that ended.
  TForm* ReadForm(const std::string& Text) {
    RegisterSkinProviderComponents();
    TForm* f = NewForm(420, 260);
    TLayoutBindings b;
    b.Handler("ProviderAfterAnimation", TkcAfterAnimation([this](TkcAnimEvent E) { Ended.push_back(E); }));
    ReadComponentText(f, Text, b);
    return f;
  }
  std::vector<TkcAnimEvent> Ended;
};

TEST_F(ProviderLayoutTest, ALayoutPlacesTheProviderItsTitleBarAndAFramesAdapter) {
  TForm* f = ReadForm(StoredProvider);
  auto* stored = dynamic_cast<TkSkinProvider*>(f->FindComponent("SkinProvider1"));
  auto* bar = dynamic_cast<TkTitleBar*>(f->FindComponent("TitleBar1"));
  auto* frame = dynamic_cast<TFrame*>(f->FindComponent("Frame1"));
  ASSERT_NE(stored, nullptr);
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(frame, nullptr);
  f->Show();
  Pump();
  // the stored provider frames the form: the dialog hook made none of its own
  EXPECT_EQ(ProviderOf(f), stored);
  int providers = 0;
  for (int i = 0; i < f->ComponentCount(); ++i) providers += dynamic_cast<TkSkinProvider*>(f->Components(i)) != nullptr;
  EXPECT_EQ(providers, 1);
  EXPECT_FALSE(stored->Inert);

  EXPECT_EQ(stored->GetCaptionAlignment(), TAlignment::taCenter);
  EXPECT_EQ(stored->GripMode, TkGripMode::gmRightBottom);
  EXPECT_EQ(stored->SnapBuffer, 16);
  EXPECT_TRUE(stored->ScreenSnap);
  EXPECT_EQ(stored->AddedTitle()->Text(), "запись 3");
  EXPECT_EQ(stored->AddedTitle()->Font()->Color(), clRed);
  EXPECT_EQ(stored->TitleIcon()->Width, 12);
  EXPECT_EQ(stored->SysSubMenu->Caption, "Вид");
  EXPECT_EQ(stored->SysSubMenu->Position, TkcMenuItemPos::ipTop);
  ASSERT_EQ(stored->TitleButtons()->Count(), 1);
  EXPECT_EQ(stored->TitleButtons()->Items(0)->Name(), "Справка");
  EXPECT_EQ(stored->TitleButtons()->Items(0)->Hint, "Открыть справку");
  EXPECT_TRUE(bool(stored->OnAfterAnimation));

  // the title bar with its items, in the title
  EXPECT_EQ(stored->TitleBar, bar);
  EXPECT_EQ(bar->ItemsMargin, 5);
  ASSERT_EQ(bar->Items()->Count(), 2);
  EXPECT_EQ(bar->Items()->Items(0)->Style(), TkcBtnStyle::bsMenu);
  EXPECT_FALSE(bar->Items()->Items(0)->FontData->UseSysColor());
  EXPECT_EQ(bar->Items()->Items(1)->Align(), TkcItemAlign::tbaRight);
  EXPECT_TRUE(bar->Items()->Items(1)->Down());
  const TkcTitleBarItem* file = bar->Items()->Items(0);
  EXPECT_GT(file->ItemRect.Width(), 0);
  EXPECT_EQ(HitAt(f, (file->ItemRect.Left + file->ItemRect.Right) / 2, (file->ItemRect.Top + file->ItemRect.Bottom) / 2),
            2000);

  // the frame keeps the adapter its layout gave it, with its section; the provider adds none
  int adapters = 0;
  TkFrameAdapter* fa = nullptr;
  for (int i = 0; i < frame->ComponentCount(); ++i)
    if (auto* a = dynamic_cast<TkFrameAdapter*>(frame->Components(i))) {
      fa = a;
      ++adapters;
    }
  EXPECT_EQ(adapters, 1);
  ASSERT_NE(fa, nullptr);
  EXPECT_EQ(fa->SkinData->SkinSection(), "PANEL");
  EXPECT_EQ(SendMessageA(frame->Handle(), SuiteMessage, SuiteWParam(scIsSkinned), 0), 1);
  Shot(f, "layout_provider");

  // what a layout names and the classes it does not know are told apart
  TForm* g = NewForm();
  try {
    ReadComponentText(g, "Form2 : TForm {\n  P : TkSkinProvider {\n    GripMode = gmNowhere\n  }\n}\n", TLayoutBindings());
    FAIL() << "an unknown grip mode was taken";
  } catch (const EReadError&) {
  }
}

// The pixels of the title band that differ between two form images.
struct TBand {
  int Left = -1, Right = -1;  // first and last differing column, -1 none
};
TBand DifferingColumns(const TkBitmap32& A, const TkBitmap32& B, int Top, int Bottom, int Right) {
  TBand r;
  for (int x = 0; x < std::min({A.Width(), B.Width(), Right}); ++x)
    for (int y = Top; y < Bottom; ++y)
      if ((A.At(x, y) & 0xFFFFFF) != (B.At(x, y) & 0xFFFFFF)) {
        if (r.Left < 0) r.Left = x;
        r.Right = x;
        break;
      }
  return r;
}

TEST_F(ProviderLayoutTest, TheAddedTitleFollowsTheCaptionOrTakesItsPlace) {
  skin::SetLayeredWindowsAvailable(false);
  TForm* f = ShownForm(520, 240);
  TkSkinProvider* p = ProviderOf(f);
  ASSERT_NE(p, nullptr);
  auto image = [&] {
    p->RepaintNonClient();
    Pump();
    EXPECT_TRUE(p->PrepareFormImage());
    return *p->SkinData->CacheBitmap;
  };
  const int buttons = std::min(p->MinimizeBtn.Rect.Left, p->CloseBtn.Rect.Left);
  f->SetCaption("");
  const TkBitmap32 bare = image();
  f->SetCaption("Проба");
  const TkBitmap32 captioned = image();
  const TBand caption = DifferingColumns(bare, captioned, 0, p->TitleBottom, buttons);
  ASSERT_GE(caption.Left, 0);

  // after the caption, in its own font and colour
  p->AddedTitle()->Font()->SetColor(clRed);
  p->AddedTitle()->Font()->SetStyle(TFontStyles{TFontStyle::fsBold});
  p->AddedTitle()->SetText("ЗАПИСЬ");
  const TkBitmap32 both = image();
  Shot(f, "added_title");
  const TBand added = DifferingColumns(captioned, both, 0, p->TitleBottom, buttons);
  ASSERT_GE(added.Left, 0);
  EXPECT_GT(added.Left, caption.Right) << "the caption itself is untouched";
  int red = 0;
  for (int x = added.Left; x <= added.Right; ++x)
    for (int y = 0; y < p->TitleBottom; ++y) red += (both.At(x, y) & 0xFFFFFF) == 0xFF0000;
  EXPECT_GT(red, 0) << "drawn in the added title's own colour";

  // without the main caption the added text stands where the caption began
  p->AddedTitle()->SetShowMainCaption(false);
  const TkBitmap32 alone = image();
  Shot(f, "added_title_alone");
  const TBand instead = DifferingColumns(bare, alone, 0, p->TitleBottom, buttons);
  ASSERT_GE(instead.Left, 0);
  EXPECT_NEAR(instead.Left, caption.Left, 2);

  // clWindowText follows the title's own hot font colour on an active form
  const TkGeneralData& ts = M->gd()[size_t(p->TitleSectionIndex)];
  p->AddedTitle()->Font()->SetColor(clWindowText);
  p->AddedTitle()->Changed();
  const TkBitmap32 themed = image();
  const TColor want = ts.HotFontColor[0];
  const uint32_t wantPx = (uint32_t(want) & 0xFF) << 16 | (uint32_t(want) & 0xFF00) | ((uint32_t(want) >> 16) & 0xFF);
  int matching = 0;
  for (int x = instead.Left; x <= instead.Right; ++x)
    for (int y = 0; y < p->TitleBottom; ++y) matching += (themed.At(x, y) & 0xFFFFFF) == wantPx;
  EXPECT_GT(matching, 0);

  // the same text again is no change: the frame is not painted anew; another text is
  int paints = 0;
  auto saved = f->WindowProc;
  f->WindowProc = [&](TMessage& Msg) {
    if (Msg.Msg == WM_NCPAINT) ++paints;
    saved(Msg);
  };
  p->AddedTitle()->SetText("ЗАПИСЬ");
  EXPECT_EQ(paints, 0);
  p->AddedTitle()->SetText("ЗАПИСЬ 2");
  EXPECT_GT(paints, 0);
  f->WindowProc = saved;
}

TEST_F(ProviderLayoutTest, TheTitleIconShowsItsOwnPictureAtItsOwnSizeAndHidesAtOnce) {
  skin::SetLayeredWindowsAvailable(false);
  TForm* f = ShownForm(420, 240);
  TkSkinProvider* p = ProviderOf(f);
  ASSERT_NE(p, nullptr);
  // a 24-bit picture: green with a magenta hole, stretched to 10 x 10
  TBitmap glyph;
  glyph.SetPixelFormat(TPixelFormat::pf24bit);
  glyph.SetSize(4, 4);
  glyph.Canvas()->Brush()->SetColor(TColor(0x00C000));
  glyph.Canvas()->FillRect(TRect(0, 0, 4, 4));
  glyph.Canvas()->Brush()->SetColor(TColor(0xFF00FF));
  glyph.Canvas()->FillRect(TRect(0, 0, 2, 2));
  p->TitleIcon()->SetGlyph(&glyph);
  p->TitleIcon()->Width = 10;
  p->TitleIcon()->Height = 10;
  p->RepaintNonClient();
  Pump();
  ASSERT_TRUE(p->PrepareFormImage());
  Shot(f, "title_icon_glyph");
  EXPECT_EQ(p->IconRect.Width(), 10);
  EXPECT_EQ(p->IconRect.Height(), 10);
  const TkBitmap32& img = *p->SkinData->CacheBitmap;
  const TRect r = p->IconRect;
  EXPECT_EQ(img.At(r.Right - 2, r.Bottom - 2) & 0xFFFFFF, 0x00C000u) << "the picture, stretched";
  EXPECT_NE(img.At(r.Left + 1, r.Top + 1) & 0xFFFFFF, 0xFF00FFu) << "magenta lets the title through";
  // hidden at run time: the frame is painted again at once, and the caption moves left
  const int captionRoom = p->IconRect.Right;
  int paints = 0;
  auto saved = f->WindowProc;
  f->WindowProc = [&](TMessage& Msg) {
    if (Msg.Msg == WM_NCPAINT) ++paints;
    saved(Msg);
  };
  p->TitleIcon()->SetVisible(false);
  EXPECT_GT(paints, 0);
  f->WindowProc = saved;
  ASSERT_TRUE(p->PrepareFormImage());
  EXPECT_EQ(p->IconRect.Width(), 0);
  EXPECT_LT(p->IconRect.Right, captionRoom);
}

// Show and hide animations end with the provider's event, each once.
TEST_F(ProviderLayoutTest, TheProviderTellsWhenItsShowAndHideAnimationsEnd) {
  FollowDisplayLayeredWindows();
  Display->Compositor = true;
  M->SetExtendedBorders(true);
  M->AnimEffects.FormShow.Active = true;
  M->AnimEffects.FormShow.Time = 36;
  M->AnimEffects.FormHide.Active = true;
  M->AnimEffects.FormHide.Time = 36;
  HoldMessageClock(true);
  TForm* f = ReadForm("Form1 : TForm {\n  Caption = \"Проба\"\n  SkinProvider1 : TkSkinProvider {\n"
                      "    OnAfterAnimation = @ProviderAfterAnimation\n  }\n}\n");
  f->Show();
  Pump();
  EXPECT_EQ(Ended, std::vector<TkcAnimEvent>{TkcAnimEvent::aeShowing});
  // the shadow the border window draws, as the provider reports it
  TkSkinProvider* p = ProviderOf(f);
  ASSERT_NE(p, nullptr);
  TRect shadow;
  p->GetShadowSize(shadow);
  ASSERT_TRUE(p->BorderWindow());
  EXPECT_EQ(shadow, M->ShadowSize);
  f->Hide();
  for (int i = 0; i < 20; ++i) {
    AdvanceMessageClock(12);
    Pump();
  }
  EXPECT_EQ(Ended, (std::vector<TkcAnimEvent>{TkcAnimEvent::aeShowing, TkcAnimEvent::aeHiding}));
  p->GetShadowSize(shadow);
  EXPECT_EQ(shadow, TRect()) << "no border window, no shadow";
  HoldMessageClock(false);
  FollowDisplayLayeredWindows();
}

// Between being made visible and its show animation the form paints no client area of its own,
// even when asked to at once (as a handler that updates the form on activation would); without
// an animation to come it paints as usual.
TEST_F(ProviderLayoutTest, AFormAboutToFadeInPaintsNoClientAreaOfItsOwn) {
  FollowDisplayLayeredWindows();
  Display->Compositor = true;
  M->AnimEffects.FormShow.Time = 36;
  HoldMessageClock(true);
  for (const bool animated : {true, false}) {
    SCOPED_TRACE(animated ? "fades in" : "no animation");
    M->AnimEffects.FormShow.Active = animated;
    TForm* f = ReadForm("Form1 : TForm {\n  Caption = \"Проба\"\n  SkinProvider1 : TkSkinProvider { }\n}\n");
    int paints = 0;
    f->OnPaint = [&](TObject*) { ++paints; };
    bool asked = false;
    uint32_t background = 0;
    int paintsThen = -1;
    auto saved = f->WindowProc;
    f->WindowProc = [&](TMessage& Msg) {
      const auto* pos = Msg.Msg == WM_WINDOWPOSCHANGED ? reinterpret_cast<const WINDOWPOS*>(Msg.LParam) : nullptr;
      if (pos && (pos->flags & SWP_SHOWWINDOW) && !asked) {
        // shown, the animation still to come: the client marked, then painted at once
        asked = true;
        HDC dc = GetDC(f->Handle());
        HBRUSH marker = CreateSolidBrush(RGB(255, 0, 255));
        RECT r{0, 0, f->ClientWidth(), f->ClientHeight()};
        FillRect(dc, &r, marker);
        DeleteObject(marker);
        SendMessageA(f->Handle(), WM_ERASEBKGND, WPARAM(dc), 0);
        ReleaseDC(f->Handle(), dc);
        InvalidateRect(f->Handle(), nullptr, FALSE);
        UpdateWindow(f->Handle());
        background = orvalin_test::ClientPixel(f->Handle(), 5, 5);
        paintsThen = paints;
      }
      saved(Msg);
    };
    f->Show();
    Pump();
    f->WindowProc = saved;
    ASSERT_TRUE(asked);
    EXPECT_EQ(background == 0xFF00FFu, animated) << std::hex << background;
    EXPECT_EQ(paintsThen == 0, animated) << paintsThen;
    if (animated) {
      EXPECT_GT(paints, 0) << "painted after the animation";
    }
    EXPECT_NE(orvalin_test::ClientPixel(f->Handle(), 5, 5), 0xFF00FFu) << "the form shows itself in the end";
    delete f;
    Forms.erase(std::remove(Forms.begin(), Forms.end(), f), Forms.end());
    Pump();
  }
  HoldMessageClock(false);
  FollowDisplayLayeredWindows();
}

}  // namespace
