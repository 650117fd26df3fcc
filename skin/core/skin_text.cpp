/*
 * Draws text into 32-bit bitmaps by way of GDI: RenderText puts black glyphs on a white temporary
 * buffer, and its callers read the darkness of a pixel as coverage when they mix in a colour.
 * DrawArgbTextColor is the single pass on which the section and caption functions build, laying
 * contour copies first and the text colour over them. The glow reduces the same kind of buffer to
 * a grey mask, blurs it and blends it in before the caption. Fonts, bitmaps and device contexts
 * live for one call only.
 */
#include "skin/core/skin_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gdi/gdi.h"
#include "skin/core/colors.h"
#include "skin/core/common_data.h"

namespace skin {

namespace {
// The caller deletes the font. lf starts zeroed and strncpy writes at most 31 characters, so a
// longer face name is cut but stays terminated.
HFONT MakeFont(const TkTextFont& Font) {
  LOGFONTA lf{};
  lf.lfHeight = Font.Height;
  lf.lfWeight = Font.Bold ? FW_BOLD : FW_NORMAL;
  lf.lfUnderline = Font.Underline ? 1 : 0;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = ANTIALIASED_QUALITY;
  std::strncpy(lf.lfFaceName, Font.Face.c_str(), sizeof lf.lfFaceName - 1);
  return CreateFontIndirectA(&lf);
}
}  // namespace

std::string CutTextToWidth(const std::string& Text, int MaxWidth, const std::function<int(const std::string&)>& Width) {
  std::string r = MaxWidth > 0 ? Text : std::string();
  if (r.empty() || Width(r) <= MaxWidth) return r;
  // The dots are measured together with the text, so that the joined string fits and not just its
  // first part.
  while (!r.empty() && Width(r + "...") > MaxWidth) {
    r.pop_back();
    while (!r.empty() && (uint8_t(r.back()) & 0xC0) == 0x80) r.pop_back();  // the rest of a UTF-8 sequence
    if (!r.empty() && uint8_t(r.back()) >= 0xC0) r.pop_back();
  }
  return r.empty() ? r : r + "...";
}

namespace {

// Text drawn black on white into a W x H buffer (0x00FFFFFF where nothing lands), once at each
// of the rectangles; empty when the platform cannot make the buffer.
std::vector<uint32_t> RenderText(const std::string& Text, int W, int H, unsigned Format, const TkTextFont& Font,
                                 const std::vector<TRect>& At) {
  std::vector<uint32_t> out;
  BITMAPINFO bi = TopDownInfo32(W, H);
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = dc ? CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  if (!dc || !bmp || !bits) {
    // Either object may be missing here, so only what was made is released.
    if (bmp) DeleteObject(bmp);
    if (dc) DeleteDC(dc);
    return out;
  }
  auto* px = static_cast<uint32_t*>(bits);
  std::fill(px, px + size_t(W) * size_t(H), 0x00FFFFFFu);
  HGDIOBJ oldBmp = SelectObject(dc, ToObj(bmp));
  HFONT font = MakeFont(Font);
  HGDIOBJ oldFont = SelectObject(dc, ToObj(font));
  // With an opaque background, a later copy would paint white over the glyphs of the earlier ones.
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, 0);
  for (const TRect& r : At) {
    RECT rc = r;
    DrawTextA(dc, Text.c_str(), -1, &rc, Format);
  }
  // GDI objects must not be selected into a device context when they are deleted, so the old ones
  // go back first.
  SelectObject(dc, oldFont);
  DeleteObject(font);
  // The pixels belong to the DIB section and have to be copied out before DeleteObject frees them.
  out.assign(px, px + size_t(W) * size_t(H));
  SelectObject(dc, oldBmp);
  DeleteObject(bmp);
  DeleteDC(dc);
  return out;
}

}  // namespace


TSize FontTextSize(const TkTextFont& Font, const std::string& Text) {
  TSize size{0, 0};
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return size;
  HFONT font = MakeFont(Font);
  HGDIOBJ old = SelectObject(dc, ToObj(font));
  SIZE s{};
  // The text is measured as a single line, since GetTextExtentPoint32 does not act on line breaks.
  // If it fails, size stays (0, 0).
  if (GetTextExtentPoint32A(dc, Text.c_str(), int(Text.size()), &s)) size = TSize{s.cx, s.cy};
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
  return size;
}

TSize MeasureTextRect(const TkTextFont& Font, const std::string& Text, int Width, unsigned Format) {
  TSize size{0, 0};
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return size;
  HFONT font = MakeFont(Font);
  HGDIOBJ old = SelectObject(dc, ToObj(font));
  RECT r{0, 0, Width, 0};
  // DT_CALCRECT makes DrawText adjust r without drawing, so this memory DC needs no bitmap of its
  // own.
  DrawTextA(dc, Text.c_str(), -1, &r, Format | DT_CALCRECT);
  size = TSize{std::max<LONG>(0, r.right - r.left), std::max<LONG>(0, r.bottom - r.top)};
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
  return size;
}

void DrawArgbTextColor(TkBitmap32& Bmp, const std::string& Text, TRect R, unsigned Format, TColor Color,
                       const TkTextFont& Font, const TRect* Clip) {
  const int w = R.Width(), h = R.Height();
  if (Text.empty() || w <= 0 || h <= 0) return;
  // The buffer has exactly R's size, so glyph parts that stick out of R are lost here, whatever
  // Clip says.
  const std::vector<uint32_t> px = RenderText(Text, w, h, Format, Font, {TRect(0, 0, w, h)});
  if (px.empty()) return;
  const uint32_t k = ColorToPixel(Color, 0);
  for (int y = 0; y < h; ++y) {
    const int ty = R.Top + y;
    if (ty < 0 || ty >= Bmp.Height() || (Clip && (ty < Clip->Top || ty >= Clip->Bottom))) continue;
    for (int x = 0; x < w; ++x) {
      const int tx = R.Left + x;
      if (tx < 0 || tx >= Bmp.Width() || (Clip && (tx < Clip->Left || tx >= Clip->Right))) continue;
      const uint32_t t = px[size_t(y) * size_t(w) + size_t(x)];
      // White means that no glyph landed here, and the pixel keeps its colour and alpha. Any other
      // value, even a faint edge, makes the pixel fully opaque.
      if ((t & 0xFFFFFF) == 0xFFFFFF) continue;
      const uint32_t c = Bmp.At(tx, ty);
      uint32_t v = 0xFF000000u;
      for (int s = 0; s < 24; s += 8) v |= (MixChannel((k >> s) & 0xFF, (c >> s) & 0xFF, (t >> s) & 0xFF) & 0xFF) << s;
      Bmp.At(tx, ty) = v;
    }
  }
}

void DrawArgbText(TkBitmap32& Bmp, const std::string& Text, bool Outline, TRect R, unsigned Format, int SectionIndex,
                  bool Hot, TkSkinManager* Manager, TColor FallbackColor, const TkTextFont& Font) {
  if (Text.empty() || R.IsEmpty()) return;
  TkSkinManager* M = Manager ? Manager : TkSkinManager::DefaultManager();
  if (!M || !M->IsSectionIndexValid(SectionIndex)) {
    DrawArgbTextColor(Bmp, Text, R, Format, FallbackColor, Font);
    return;
  }
  const auto& g = M->gd()[size_t(SectionIndex)];
  // Entry 0 is the text colour, and entries 1 to 4 are the left, top, right and bottom contours.
  // The hot set is taken only when the section's States is above 0.
  const auto& colours = g.Props[Hot && g.States > 0 ? 1 : 0].FontColor;
  if (Outline) {
    const int dx[4] = {-1, 0, 1, 0}, dy[4] = {0, -1, 0, 1};
    for (int i = 0; i < 4; ++i)
      if (colours[size_t(i + 1)] != -1)
        DrawArgbTextColor(Bmp, Text, TRect(R.Left + dx[i], R.Top + dy[i], R.Right + dx[i], R.Bottom + dy[i]), Format,
                          colours[size_t(i + 1)], Font);
  }
  DrawArgbTextColor(Bmp, Text, R, Format, colours[0], Font);
}

namespace {
// The four contour offsets: left, top, right, bottom.
constexpr int ContourDx[4] = {-1, 0, 1, 0}, ContourDy[4] = {0, -1, 0, 1};
TRect Moved(TRect R, int Dx, int Dy) { return TRect(R.Left + Dx, R.Top + Dy, R.Right + Dx, R.Bottom + Dy); }
}  // namespace

void DrawSectionText(TkBitmap32& Bmp, const std::string& Text, bool Enabled, TRect R, unsigned Format,
                     int SectionIndex, int PI, TkSkinManager* Manager, TColor FallbackColor, const TkTextFont& Font) {
  if (Text.empty()) return;
  TkSkinManager* M = Manager ? Manager : TkSkinManager::DefaultManager();
  if (!M || !M->IsSectionIndexValid(SectionIndex)) {
    DrawArgbTextColor(Bmp, Text, R, Format, FallbackColor, Font);
    return;
  }
  const TkGeneralData& g = M->gd()[size_t(SectionIndex)];
  const TkGenState& st = g.Props[PI > 0 ? 1 : 0];
  // Disabled text starts from the normal state's colour whatever PI says, and gets no contours.
  if (!Enabled) {
    DrawArgbTextColor(Bmp, Text, R, Format, BlendColors(g.Props[0].FontColor[0], g.Color, 0.4), Font);
    return;
  }
  for (int i = 0; i < 4; ++i)
    if (st.FontColor[size_t(i + 1)] != -1)
      DrawArgbTextColor(Bmp, Text, Moved(R, ContourDx[i], ContourDy[i]), Format, st.FontColor[size_t(i + 1)], Font);
  DrawArgbTextColor(Bmp, Text, R, Format, st.FontColor[0], Font);
}

void DrawControlCaption(TkBitmap32& Bmp, const std::string& Text, bool Enabled, TRect R, unsigned Format,
                        const TkCommonData& Data, bool Hot, TColor FallbackColor, TkTextFont Font, int FontSection) {
  if (Text.empty()) return;
  TkSkinManager* M = Data.SkinManager();
  // Font is this function's own copy, so the underline does not reach the caller.
  if (Hot && M && Data.SectionIndex >= 0 && Data.SectionIndex == M->ConstData.WebButtonIndex) Font.Underline = true;
  // Contours and the engraved highlight are shifted by one pixel, and the clip drops whatever that
  // pushes out of R. The glow is drawn without it and may spread further.
  const TRect clip = R;
  auto text = [&](TRect At, TColor C) { DrawArgbTextColor(Bmp, Text, At, Format, TColor(ColorToRGB(C)), Font, &clip); };
  if (!M || !Data.HasActiveSkin(false) || Data.CustomFont) {
    if (Enabled) {
      text(R, FallbackColor);
    } else {
      // The highlight goes down first, one pixel right and below; the shadow colour then covers
      // most of it and leaves the engraved rim.
      text(Moved(R, 1, 1), clBtnHighlight);
      text(R, clBtnShadow);
    }
    return;
  }
  const int section = FontSection >= 0 ? FontSection : Data.SectionIndex;
  if (!M->IsSectionIndexValid(section)) {
    text(R, FallbackColor);
    return;
  }
  // The control's own colour changes.
  auto shift = [&](TColor C) {
    if (Data.HUEOffset != 0) C = ChangeColorHue(Data.HUEOffset, C);
    if (Data.Saturation != 0) C = ChangeColorSaturation(C, Data.Saturation);
    return C;
  };
  const TkGeneralData& g = M->gd()[size_t(section)];
  const TkGenState& st = g.Props[Hot ? 1 : 0];
  if (st.TextGlowSize != 0) {
    // The mask starts empty, so the glow is rendered anew on each call. The 15 sets all four bits
    // for shifted copies. Disabled captions get the glow as well.
    TkBitmap8 mask;
    DrawTextGlow(Bmp, Text, R, Format, 15, st.TextGlowSize, shift(st.TextGlowColor), mask, Font);
  }
  if (!Enabled) {
    // Without a global section, the button face colour is what the disabled text is blended with.
    const TColor global = M->ConstData.GlobalInfoIndex >= 0 ? TColor(ColorToRGB(M->GlobalSectionColor())) : clBtnFace;
    text(R, shift(BlendColors(st.FontColor[0], TColor(ColorToRGB(global)), 0.4)));
    return;
  }
  for (int i = 0; i < 4; ++i)
    if (st.FontColor[size_t(i + 1)] != -1)
      text(Moved(R, ContourDx[i], ContourDy[i]), TColor(ColorToRGB(shift(st.FontColor[size_t(i + 1)]))));
  text(R, shift(st.FontColor[0]));
}

// Radius is the standard deviation in pixels. It is a divisor and must be above 0, which
// BlurGrayBitmap checks before it calls.
TGaussKernel MakeGaussKernel(double Radius) {
  TGaussKernel K;
  double sum = 0;
  for (int i = -100; i <= 100; ++i) {
    K.Weights[i + 100] = float(std::exp(-(i / Radius) * (i / Radius) / 2));
    sum += K.Weights[i + 100];
  }
  for (float& w : K.Weights) w = float(w / sum);
  // Cut the tails while they hold less than 1/510 of the weight.
  int j = 100;
  double total = 0;
  // The offset that lifts total over the limit is cut as well. With Radius 1, offset 4 brings it
  // to about 0.0003 and offset 3 to about 0.009, past 1/510 (about 0.002), so Size becomes 2. The
  // test on j keeps Size at 1 or more.
  while (total < 1.0 / 510 && j > 1) {
    total += 2.0 * K.Weight(j);
    --j;
  }
  K.Size = j;
  sum = 0;
  // The kept weights are scaled to a sum of 1 again, otherwise flat areas would darken. Weights
  // beyond Size stay in the array, but BlurLine does not read them.
  for (int i = -j; i <= j; ++i) sum += K.Weight(i);
  for (int i = -j; i <= j; ++i) K.Weights[i + 100] = float(K.Weight(i) / sum);
  return K;
}

namespace {
// One line of N values (read with Stride) blurred through the kernel, Buf holding the result first.
void BlurLine(uint8_t* Line, int N, int Stride, const TGaussKernel& K, std::vector<uint8_t>& Buf) {
  Buf.resize(size_t(N));
  // Line must stay unchanged during this loop, because later positions still read the old
  // neighbours. Offsets past an end repeat the edge value: i = 0 with k = 2 reads index 0, so the
  // borders do not fade.
  for (int i = 0; i < N; ++i) {
    double v = 0;
    for (int k = -K.Size; k <= K.Size; ++k) v += double(K.Weight(k)) * Line[size_t(std::clamp(i - k, 0, N - 1)) * size_t(Stride)];
    // Truncated, allowing for the single-precision weights: a flat 255 stays 255.
    v += 1e-3;
    Buf[size_t(i)] = v >= 255 ? 255 : (v <= 0 ? 0 : uint8_t(v));
  }
  for (int i = 0; i < N; ++i) Line[size_t(i) * size_t(Stride)] = Buf[size_t(i)];
}
}  // namespace

// A Gaussian can be split into a row pass and a column pass with the same result as a square
// kernel, apart from rounding, at far less work. The column pass steps by Width, so Pixels must
// hold its rows without padding.
void BlurGrayBitmap(TkBitmap8& Bmp, double Radius) {
  if (Bmp.Width <= 0 || Bmp.Height <= 0 || Radius <= 0) return;
  const TGaussKernel K = MakeGaussKernel(Radius);
  std::vector<uint8_t> buf;
  for (int y = 0; y < Bmp.Height; ++y) BlurLine(Bmp.ScanLine(y), Bmp.Width, 1, K, buf);
  for (int x = 0; x < Bmp.Width; ++x) BlurLine(Bmp.Pixels.data() + x, Bmp.Height, Bmp.Width, K, buf);
}

void DrawTextGlow(TkBitmap32& Bmp, const std::string& Text, TRect R, unsigned Format, int Flags, int Size,
                  TColor GlowColor, TkBitmap8& Mask, const TkTextFont& Font) {
  if (Size < 1 || Text.empty()) return;
  const TRect R1 = Moved(R, 1, 1);
  // The margin gives the blur room to spread beyond the text: Size 3 makes pad 7, and a 50 x 20
  // rectangle needs a 64 x 34 mask.
  const int pad = Size + 4, GW = R1.Width() + 2 * pad, GH = R1.Height() + 2 * pad;
  if (GW <= 0 || GH <= 0) return;
  // Only the dimensions are compared, so for another text or font with the same extent the caller
  // has to pass a fresh Mask.
  if (Mask.Width != GW || Mask.Height != GH) {
    const TRect T(pad, pad, R1.Width() + pad, R1.Height() + pad);
    std::vector<TRect> at;
    for (int i = 0; i < 4; ++i)
      if (Flags & (1 << i)) at.push_back(Moved(T, ContourDx[i], ContourDy[i]));
    at.push_back(T);
    const std::vector<uint32_t> px = RenderText(Text, GW, GH, Format, Font, at);
    // 255 stands for no glow, so when rendering fails the mask that remains draws nothing.
    Mask = TkBitmap8(GW, GH, 255);
    if (px.empty()) return;
    for (size_t i = 0; i < px.size(); ++i) Mask.Pixels[i] = uint8_t(px[i] >> 8);
    BlurGrayBitmap(Mask, Size);
  }
  const uint32_t g = ColorToPixel(GlowColor, 0);
  for (int j = 0; j < GH; ++j) {
    const int by = R1.Top + j - pad;
    if (by < 0 || by >= Bmp.Height()) continue;
    const uint8_t* m = Mask.ScanLine(j);
    for (int i = 0; i < GW; ++i) {
      const int bx = R1.Left + i - pad;
      if (bx < 0 || bx >= Bmp.Width() || m[i] == 255) continue;
      const int mv = m[i];
      uint32_t& p = Bmp.At(bx, by);
      const int A = int(p >> 24);
      // Alpha closes part of its gap to 255, by the mask's darkness: A = 100 and mv = 155 give 100
      // + 100 * 155 / 255 = 160. It can't fall or pass 255.
      uint32_t v = uint32_t(A + (255 - mv) * (255 - A) / 255) << 24;
      for (int s = 0; s < 24; s += 8) {
        const int gc = int((g >> s) & 0xFF), pc = int((p >> s) & 0xFF);
        // A mask value of 0 gives the pure glow colour, and higher ones keep more of the pixel: gc
        // = 200, pc = 100 and mv = 51 give 180.
        v |= uint32_t(gc + (pc - gc) * mv / 255) << s;
      }
      p = v;
    }
  }
}

}  // namespace skin
