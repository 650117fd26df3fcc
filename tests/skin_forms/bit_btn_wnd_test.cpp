// The glyph button adapter over a class-library bit button: where the glyph goes beside the
// caption for each layout, the pressed shift, strips drawn by state and single 32-bit glyphs
// blended through their alpha, and the native look back after the adapter goes.
#include <algorithm>
#include <functional>

#include "classlib/buttons.h"
#include "classlib/forms.h"
#include "classlib/stdctrls.h"
#include "platform/controls/controls.h"
#include "platform/user/display_backend.h"
#include "skin/forms/bit_btn_wnd.h"
#include "tests/skin_forms/forms_fixture.h"

using namespace skin;

namespace {

constexpr uint32_t BitBtnFace = 0x008080;  // the section's COLOR 8421376 as a pixel

// Frames of Size x Size side by side in the given colours; the bottom-left pixel of a frame is
// its transparent colour, so it is set apart.
TBitmap* NewGlyphStrip(TBitmap& B, int Size, std::initializer_list<TColor> Frames) {
  B.SetPixelFormat(TPixelFormat::pf24bit);
  B.SetSize(Size * int(Frames.size()), Size);
  int i = 0;
  for (TColor c : Frames) {
    B.Canvas()->Brush()->SetColor(c);
    B.Canvas()->FillRect(TRect(i * Size, 0, (i + 1) * Size, Size));
    B.Canvas()->SetPixels(i * Size, Size - 1, clFuchsia);
    ++i;
  }
  return &B;
}

struct TBitBtnBox {
  int L = 1 << 20, T = 1 << 20, R = -1, B = -1;
  bool Empty() const { return R < 0; }
  void Add(int X, int Y) { L = std::min(L, X), T = std::min(T, Y), R = std::max(R, X), B = std::max(B, Y); }
};

class BitBtnAdapter : public formstest::FormsTest {
protected:
  void SetUp() override {
    FormsTest::SetUp();
    ASSERT_EQ(skintest::LoadStoredSkin(*M,
                                       "[GLOBALINFO]\nMASTERBITMAP=M.BMP\nCOLOR=12632256\n"
                                       "[BUTTON]\nSTATES=3\nCOLOR=8421376\nHOTCOLOR=8421376\nFONTCOLOR=0\n",
                                       {{"M.BMP", skintest::MakeBmp(40, 10, 0x808080)}}),
              "");
    Form = NewForm(320, 200);
    Btn = new TBitBtn(Form);
    Btn->SetParent(Form);
    Btn->SetBounds(10, 10, 150, 64);
    Btn->SetCaption("Запись");
    Form->Show();
    Pump();
  }
  void TearDown() override {
    delete Adapter;
    Data.reset();
    FormsTest::TearDown();
  }
  void Attach() {
    Data = std::make_unique<TkCommonData>(Btn);
    Data->HostControl = Btn;
    Data->HostObject = Btn;
    Data->OwnManager = M;
    Adapter = NewAdapter<TkcBitBtnWnd>(Btn->Handle(), Data.get(), M, "", true);
    Repaint();
  }
  void Repaint() {
    RedrawWindow(Btn->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    Pump();
  }
  uint32_t At(int X, int Y) { return orvalin_test::WindowPartPixel(Btn->Handle(), X, Y); }
  // The pixels of the button matching Pred, as one bounding box.
  template <class P>
  TBitBtnBox Find(P Pred) {
    TBitBtnBox box;
    for (int y = 0; y < Btn->Height(); ++y)
      for (int x = 0; x < Btn->Width(); ++x)
        if (Pred(At(x, y))) box.Add(x, y);
    return box;
  }
  TBitBtnBox Glyph(uint32_t Colour) {
    // Alpha blending of an opaque pixel may land one step below the full channel.
    return Find([Colour](uint32_t p) {
      for (int s = 0; s < 24; s += 8)
        if (std::abs(int((p >> s) & 0xFF) - int((Colour >> s) & 0xFF)) > 1) return false;
      return true;
    });
  }
  TBitBtnBox Text() {
    return Find([](uint32_t p) { return (p & 0xFF) < 0x40 && ((p >> 8) & 0xFF) < 0x40 && (p >> 16) < 0x40; });
  }
  TForm* Form = nullptr;
  TBitBtn* Btn = nullptr;
  std::unique_ptr<TkCommonData> Data;
  TkcBitBtnWnd* Adapter = nullptr;
};

TEST_F(BitBtnAdapter, GlyphSitsBesideTheCaptionByLayout) {
  TBitmap strip;
  Btn->SetGlyph(NewGlyphStrip(strip, 16, {clRed}));
  Attach();
  ASSERT_EQ(At(2, 2), BitBtnFace) << "the section paints the face";
  struct {
    TButtonLayout Layout;
    const char* What;
  } cases[] = {{TButtonLayout::blGlyphLeft, "left"},
               {TButtonLayout::blGlyphRight, "right"},
               {TButtonLayout::blGlyphTop, "top"},
               {TButtonLayout::blGlyphBottom, "bottom"}};
  for (const auto& c : cases) {
    Btn->SetLayout(c.Layout);
    Repaint();
    const TBitBtnBox g = Glyph(0xFF0000), t = Text();
    ASSERT_FALSE(g.Empty()) << c.What;
    ASSERT_FALSE(t.Empty()) << c.What;
    EXPECT_EQ(g.R - g.L + 1, 16) << c.What;
    EXPECT_EQ(g.B - g.T + 1, 16) << c.What;
    switch (c.Layout) {
      case TButtonLayout::blGlyphLeft: EXPECT_LT(g.R, t.L) << c.What; break;
      case TButtonLayout::blGlyphRight: EXPECT_GT(g.L, t.R) << c.What; break;
      case TButtonLayout::blGlyphTop: EXPECT_LT(g.B, t.T) << c.What; break;
      case TButtonLayout::blGlyphBottom: EXPECT_GT(g.T, t.B) << c.What; break;
    }
    // The pair is centred: the space left and right (or above and below) differs by a few pixels,
    // since the text's cell is wider than its dark ink by the letters' side bearings.
    const int l = std::min(g.L, t.L), r = Btn->Width() - 1 - std::max(g.R, t.R);
    const int top = std::min(g.T, t.T), bottom = Btn->Height() - 1 - std::max(g.B, t.B);
    EXPECT_LE(std::abs(l - r), 4) << c.What;
    EXPECT_LE(std::abs(top - bottom), 8) << c.What << ": the text's cell is taller than its ink";
  }
  formstest::ShotWindow(Btn->Handle(), "bit_btn_bottom");
}

TEST_F(BitBtnAdapter, StripFrameFollowsStateAndPressedShifts) {
  auto* edit = new TEdit(Form);
  edit->SetParent(Form);
  edit->SetBounds(10, 120, 100, 22);
  TBitmap strip;
  Btn->SetGlyph(NewGlyphStrip(strip, 16, {clRed, clBlue, clLime, clYellow}));
  ASSERT_EQ(Btn->NumGlyphs(), 4);
  edit->SetFocus();
  Attach();
  const TBitBtnBox up = Glyph(0xFF0000);
  ASSERT_FALSE(up.Empty()) << "frame 0 when normal";
  struct {
    std::function<void()> Act;
    uint32_t Frame;
    int Shift;
    const char* What;
  } cases[] = {
      {[&] { Btn->SetFocus(); }, 0x0000FF, 0, "focused: the hot frame"},
      {[&] { SendMessageA(Btn->Handle(), BM_SETSTATE, TRUE, 0); }, 0xFFFF00, 1, "pressed: the down frame, 1 pixel on"},
      {[&] { SendMessageA(Btn->Handle(), BM_SETSTATE, FALSE, 0); }, 0x0000FF, 0, "released"},
  };
  for (const auto& c : cases) {
    c.Act();
    Pump();
    const TBitBtnBox g = Glyph(c.Frame);
    ASSERT_FALSE(g.Empty()) << c.What;
    EXPECT_EQ(g.L, up.L + c.Shift) << c.What;
    EXPECT_EQ(g.T, up.T + c.Shift) << c.What;
  }
  formstest::ShotWindow(Btn->Handle(), "bit_btn_strip");
}

TEST_F(BitBtnAdapter, SingleArgbGlyphBlendsThroughItsAlpha) {
  TBitmap g;
  g.SetPixelFormat(TPixelFormat::pf32bit);
  g.SetSize(16, 16);
  for (int y = 0; y < 16; ++y) {
    auto* row = static_cast<uint32_t*>(g.ScanLine(y));
    for (int x = 0; x < 16; ++x) row[x] = x < 8 ? 0xFFFF0000u : 0x80FF0000u;  // opaque, then half red
  }
  Btn->SetGlyph(&g);
  Btn->SetCaption("");
  Attach();
  const TBitBtnBox solid = Glyph(0xFF0000);
  formstest::ShotWindow(Btn->Handle(), "bit_btn_argb");
  ASSERT_FALSE(solid.Empty());
  EXPECT_EQ(solid.R - solid.L + 1, 8) << "only the opaque half is pure red";
  const uint32_t half = At(solid.R + 4, solid.T + 4);
  EXPECT_LT(half >> 16, 0xF0u);
  EXPECT_NE(half, BitBtnFace);
  EXPECT_GT(half >> 16, 0x60u) << "red shows through half-way";
}

TEST_F(BitBtnAdapter, DetachGivesTheButtonItsOwnLook) {
  TBitmap strip;
  Btn->SetGlyph(NewGlyphStrip(strip, 16, {clRed}));
  Attach();
  ASSERT_EQ(At(2, 2), BitBtnFace);
  EXPECT_NE(SendMessageA(Btn->Handle(), SuiteMessage, SuiteWParam(scIsSkinned), 0) & 0xFF, 0);
  delete Adapter;
  Adapter = nullptr;
  Repaint();
  EXPECT_NE(At(2, 2), BitBtnFace);
  EXPECT_EQ(SendMessageA(Btn->Handle(), SuiteMessage, SuiteWParam(scIsSkinned), 0) & 0xFF, 0);
}

}  // namespace
