// Fonts and text: fontconfig maps the face names the program asks for onto installed fonts,
// FreeType renders greyscale glyphs (kept in a cache), and TextOut/ExtTextOut/DrawText lay
// them out with the DC's alignment, colours, escapement and clipping.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "platform/core/ascii_case.h"
#include "platform/core/codepage.h"
#include "platform/gdi/gdi_internal.h"

namespace gdi {
POINT ToDevice(DC* dc, int x, int y);
void ScanPolygon(const std::vector<std::vector<POINT>>& polys, int fillMode, int64_t yMin, int64_t yMax,
                 const std::function<void(int, int64_t, int64_t)>& span);
}  // namespace gdi

void GdiDrawSymbol(HDC Dc, const RECT* Rect, int Kind, COLORREF Color);

using namespace gdi;

namespace {

std::recursive_mutex& TextLock() {
  static std::recursive_mutex m;
  return m;
}

FT_Library Library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) return FT_Library(nullptr);
    // The fonts' own instructions in both directions, as the system we stand in for hints them:
    // stems land on whole pixels, so small interface text is dark and sharp. The newer
    // interpreter hints heights only, which leaves Liberation Sans grey at 11 pixels.
    FT_UInt classic = 35;
    FT_Property_Set(l, "truetype", "interpreter-version", &classic);
    return l;
  }();
  return lib;
}

// Turned text is drawn from the unhinted outline; level text fully hinted.
FT_Int32 GlyphLoadFlags(bool Rotated) {
  return Rotated ? (FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) : (FT_LOAD_TARGET_NORMAL | FT_LOAD_NO_BITMAP);
}

// The faces the program names, mapped onto installed families: Liberation keeps the metrics
// of Arial, Times New Roman and Courier New. Liberation Sans also stands in for the
// user-interface faces (Tahoma, MS Sans Serif): the windows were laid out for their narrow
// widths, and DejaVu Sans, the other Cyrillic sans installed everywhere, runs about 8% wider
// in Latin and 15% in bold Cyrillic, which wraps hints and clips captions.
std::string FamilyFor(const std::string& face) {
  std::string f = AsciiLowerCase(face);
  if (f == "arial" || f == "helvetica" || f == "arial cyr") return "Liberation Sans";
  if (f == "times new roman" || f == "times" || f == "times new roman cyr") return "Liberation Serif";
  if (f == "courier new" || f == "courier" || f == "courier new cyr" || f == "lucida console") return "Liberation Mono";
  if (f.empty() || f == "tahoma" || f == "ms sans serif" || f == "microsoft sans serif" || f == "ms shell dlg" ||
      f == "ms shell dlg 2" || f == "segoe ui" || f == "verdana" || f == "system" || f == "default")
    return "Liberation Sans";
  return face;
}

bool IsSymbolFace(const char* face) {
  std::string f = AsciiLowerCase(face);
  return f == "webdings" || f == "marlett";
}

// Symbol characters of the two symbol faces the program uses, mapped to the vector stand-ins.
int SymbolKind(char32_t c) {
  switch (c) {
    case '0': return 1;   // minimise
    case '1': return 2;   // maximise
    case '2': return 3;   // restore
    case 'r': return 0;   // close
    case '5': return 4;   // up arrow
    case '6': case 'u': return 5;  // down arrow
    case '3': return 6;   // left arrow
    case '4': case '8': return 7;  // right arrow
    default: return -1;
  }
}

struct FaceEntry {
  FT_Face Face = nullptr;
  std::string File;
  int Index = 0;
  bool EmboldenNeeded = false;
  bool ObliqueNeeded = false;
  int WinAscent = 0, WinDescent = 0, UnitsPerEm = 2048;
  int UnderlinePos = 0, UnderlineThick = 0;
};

FaceEntry* FindFace(const std::string& family, bool bold, bool italic) {
  static auto& cache = *new std::map<std::string, FaceEntry*>;  // lives for the process
  std::string key = family + (bold ? "|b" : "|r") + (italic ? "i" : "n");
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  FaceEntry* e = nullptr;
  if (FcInit()) {
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res;
    FcPattern* m = FcFontMatch(nullptr, pat, &res);
    if (m) {
      FcChar8* file = nullptr;
      int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
      FcPatternGetString(m, FC_FILE, 0, &file);
      FcPatternGetInteger(m, FC_INDEX, 0, &index);
      FcPatternGetInteger(m, FC_WEIGHT, 0, &weight);
      FcPatternGetInteger(m, FC_SLANT, 0, &slant);
      FT_Face face = nullptr;
      if (file && Library() && FT_New_Face(Library(), reinterpret_cast<const char*>(file), index, &face) == 0) {
        e = new FaceEntry;
        e->Face = face;
        e->File = reinterpret_cast<const char*>(file);
        e->Index = index;
        e->EmboldenNeeded = bold && weight < FC_WEIGHT_DEMIBOLD;
        e->ObliqueNeeded = italic && slant == FC_SLANT_ROMAN;
        e->UnitsPerEm = face->units_per_EM ? face->units_per_EM : 2048;
        auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
          e->WinAscent = os2->usWinAscent;
          e->WinDescent = os2->usWinDescent;
        } else {
          e->WinAscent = face->ascender;
          e->WinDescent = -face->descender;
        }
        e->UnderlinePos = face->underline_position;
        e->UnderlineThick = face->underline_thickness;
      }
      FcPatternDestroy(m);
    }
    FcPatternDestroy(pat);
  }
  cache[key] = e;
  return e;
}

struct Glyph {
  int Left = 0, Top = 0, W = 0, H = 0;
  std::vector<uint8_t> Cov;  // W*H coverage 0..255
  double AdvX = 0, AdvY = 0;  // device pixels along the rotated baseline
};

// A font realised at a device size and angle.
struct Realised {
  FaceEntry* Fe = nullptr;
  bool Symbol = false;
  int Em = 13;            // pixels
  int Ascent = 0, Descent = 0, InternalLeading = 0, AveWidth = 0, MaxWidth = 0;
  double Angle = 0;       // radians, counter-clockwise
  bool Mono = false;
  bool Underline = false, StrikeOut = false;
  int Weight = FW_NORMAL;
  bool Italic = false;
  std::string FaceName;
  std::unordered_map<uint32_t, Glyph> Glyphs;
  const Glyph& Get(char32_t c);
  // The glyph's outline as closed contours of points (pixels from the pen position, y down),
  // for text drawn inside a path; loaded only then.
  using Contours = std::vector<std::vector<std::pair<double, double>>>;
  std::unordered_map<uint32_t, Contours> Outlines;
  const Contours& Outline(char32_t c);
};

namespace {
// Collects a FreeType outline as polygons, curves flattened into short segments.
struct OutlineSink {
  Realised::Contours Out;
  double X = 0, Y = 0;
  void Add(double x, double y) {
    X = x;
    Y = y;
    Out.back().emplace_back(x / 64.0, -y / 64.0);
  }
  static int Move(const FT_Vector* to, void* u) {
    auto* s = static_cast<OutlineSink*>(u);
    s->Out.emplace_back();
    s->Add(double(to->x), double(to->y));
    return 0;
  }
  static int Line(const FT_Vector* to, void* u) {
    static_cast<OutlineSink*>(u)->Add(double(to->x), double(to->y));
    return 0;
  }
  static int Conic(const FT_Vector* c, const FT_Vector* to, void* u) {
    auto* s = static_cast<OutlineSink*>(u);
    const double x0 = s->X, y0 = s->Y;
    for (int i = 1; i <= 6; ++i) {
      const double t = i / 6.0, a = (1 - t) * (1 - t), b = 2 * (1 - t) * t, d = t * t;
      s->Add(a * x0 + b * double(c->x) + d * double(to->x), a * y0 + b * double(c->y) + d * double(to->y));
    }
    return 0;
  }
  static int Cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
    auto* s = static_cast<OutlineSink*>(u);
    const double x0 = s->X, y0 = s->Y;
    for (int i = 1; i <= 8; ++i) {
      const double t = i / 8.0, a = (1 - t) * (1 - t) * (1 - t), b = 3 * (1 - t) * (1 - t) * t,
                   c = 3 * (1 - t) * t * t, d = t * t * t;
      s->Add(a * x0 + b * double(c1->x) + c * double(c2->x) + d * double(to->x),
             a * y0 + b * double(c1->y) + c * double(c2->y) + d * double(to->y));
    }
    return 0;
  }
};
}  // namespace

const Realised::Contours& Realised::Outline(char32_t c) {
  auto it = Outlines.find(uint32_t(c));
  if (it != Outlines.end()) return it->second;
  if (Outlines.size() > 1024) Outlines.clear();
  OutlineSink sink;
  if (!Symbol && Fe) {
    FT_Face f = Fe->Face;
    FT_Set_Pixel_Sizes(f, 0, FT_UInt(std::max(1, Em)));
    FT_UInt gi = FT_Get_Char_Index(f, FT_ULong(c));
    const bool rotated = Angle != 0;
    FT_Int32 flags = GlyphLoadFlags(rotated);
    if (FT_Load_Glyph(f, gi, flags) == 0 && f->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
      FT_Outline& o = f->glyph->outline;
      if (Fe->EmboldenNeeded) FT_Outline_Embolden(&o, std::max<FT_Pos>(32, Em * 2));
      if (Fe->ObliqueNeeded) {
        FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};
        FT_Outline_Transform(&o, &shear);
      }
      if (rotated) {
        FT_Matrix m;
        m.xx = FT_Fixed(std::lround(std::cos(Angle) * 65536));
        m.xy = FT_Fixed(std::lround(-std::sin(Angle) * 65536));
        m.yx = FT_Fixed(std::lround(std::sin(Angle) * 65536));
        m.yy = m.xx;
        FT_Outline_Transform(&o, &m);
      }
      FT_Outline_Funcs funcs{&OutlineSink::Move, &OutlineSink::Line, &OutlineSink::Conic, &OutlineSink::Cubic, 0, 0};
      FT_Outline_Decompose(&o, &funcs, &sink);
    }
  }
  return Outlines.emplace(uint32_t(c), std::move(sink.Out)).first->second;
}

const Glyph& Realised::Get(char32_t c) {
  auto it = Glyphs.find(uint32_t(c));
  if (it != Glyphs.end()) return it->second;
  if (Glyphs.size() > 4096) Glyphs.clear();
  Glyph g;
  if (Symbol || !Fe) {
    g.AdvX = Em * std::cos(Angle);
    g.AdvY = -Em * std::sin(Angle);
    return Glyphs.emplace(uint32_t(c), std::move(g)).first->second;
  }
  FT_Face f = Fe->Face;
  FT_Set_Pixel_Sizes(f, 0, FT_UInt(std::max(1, Em)));
  FT_UInt gi = FT_Get_Char_Index(f, FT_ULong(c));
  bool rotated = Angle != 0;
  FT_Matrix m;
  m.xx = FT_Fixed(std::lround(std::cos(Angle) * 65536));
  m.xy = FT_Fixed(std::lround(-std::sin(Angle) * 65536));
  m.yx = FT_Fixed(std::lround(std::sin(Angle) * 65536));
  m.yy = m.xx;
  // Unrotated text keeps hinted integer advances, as the system it stands in for does.
  FT_Int32 flags = GlyphLoadFlags(rotated);
  if (FT_Load_Glyph(f, gi, flags) != 0) return Glyphs.emplace(uint32_t(c), std::move(g)).first->second;
  FT_GlyphSlot slot = f->glyph;
  double adv = double(slot->advance.x) / 64.0;
  if (!rotated) adv = std::round(adv);
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    if (Fe->EmboldenNeeded) {
      FT_Outline_Embolden(&slot->outline, std::max<FT_Pos>(32, Em * 2));
      adv += 1;
    }
    if (Fe->ObliqueNeeded) {
      FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};
      FT_Outline_Transform(&slot->outline, &shear);
    }
    if (rotated) FT_Outline_Transform(&slot->outline, &m);
  }
  if (FT_Render_Glyph(slot, Mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) == 0) {
    const FT_Bitmap& bm = slot->bitmap;
    g.Left = slot->bitmap_left;
    g.Top = slot->bitmap_top;
    g.W = int(bm.width);
    g.H = int(bm.rows);
    g.Cov.resize(size_t(g.W) * size_t(g.H));
    for (int y = 0; y < g.H; ++y) {
      const uint8_t* row = bm.buffer + ptrdiff_t(y) * bm.pitch;
      for (int x = 0; x < g.W; ++x) {
        uint8_t v = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (((row[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0) : row[x];
        g.Cov[size_t(y) * g.W + x] = v;
      }
    }
  }
  g.AdvX = adv * std::cos(Angle);
  g.AdvY = -adv * std::sin(Angle);
  return Glyphs.emplace(uint32_t(c), std::move(g)).first->second;
}

struct RealKey {
  std::string Face;
  int Em, Weight, Esc;
  bool Italic, Underline, Strike, Mono;
  bool operator<(const RealKey& o) const {
    return std::tie(Face, Em, Weight, Esc, Italic, Underline, Strike, Mono) <
           std::tie(o.Face, o.Em, o.Weight, o.Esc, o.Italic, o.Underline, o.Strike, o.Mono);
  }
};

Realised* Realise(DC* dc) {
  Font* font = CurrentFont(dc);
  const LOGFONTA& lf = font->Log;
  // Heights are logical units: negative = character (em) height, positive = cell height.
  int64_t h = lf.lfHeight == 0 ? -13 : lf.lfHeight;
  int64_t dh = dc->S.MapMode == MM_TEXT ? h : int64_t(std::llround(double(h) * std::fabs(dc->ScaleY())));
  if (h < 0 && dh > 0) dh = -dh;
  if (dh == 0) dh = h < 0 ? -1 : 1;
  RealKey key{lf.lfFaceName, int(std::clamp<int64_t>(dh, -2000, 2000)), lf.lfWeight, int(lf.lfEscapement % 3600),
              lf.lfItalic != 0, lf.lfUnderline != 0, lf.lfStrikeOut != 0, lf.lfQuality == NONANTIALIASED_QUALITY};
  static auto& cache = *new std::map<RealKey, Realised*>;  // lives for the process
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  auto* r = new Realised;
  r->FaceName = lf.lfFaceName;
  r->Symbol = IsSymbolFace(lf.lfFaceName);
  r->Weight = lf.lfWeight;
  r->Italic = lf.lfItalic;
  r->Underline = lf.lfUnderline;
  r->StrikeOut = lf.lfStrikeOut;
  r->Mono = key.Mono;
  r->Angle = double(key.Esc) / 10.0 * M_PI / 180.0;
  if (!r->Symbol) r->Fe = FindFace(FamilyFor(lf.lfFaceName), lf.lfWeight >= FW_SEMIBOLD, lf.lfItalic != 0);
  int upem = r->Fe ? r->Fe->UnitsPerEm : 2048;
  int wa = r->Fe ? r->Fe->WinAscent : 1854, wd = r->Fe ? r->Fe->WinDescent : 434;
  if (key.Em < 0) {
    r->Em = -key.Em;
  } else {
    // Cell height given: the em is the cell scaled by the face's design height.
    r->Em = std::max(1, int(std::lround(double(key.Em) * upem / double(wa + wd))));
  }
  r->Ascent = int(std::lround(double(wa) * r->Em / upem));
  r->Descent = int(std::lround(double(wd) * r->Em / upem));
  if (key.Em > 0) {
    int diff = key.Em - (r->Ascent + r->Descent);
    r->Ascent += diff;  // keep the asked-for cell height exactly
  }
  r->InternalLeading = std::max(0, r->Ascent + r->Descent - r->Em);
  if (r->Symbol) {
    r->AveWidth = r->MaxWidth = r->Em;
  } else {
    double saved = r->Angle;
    r->Angle = 0;
    // Average width as the system computes it for text metrics: the weighted lower-case
    // alphabet is close enough; use 'x' plus the space like the class library's callers expect.
    r->AveWidth = int(std::lround(r->Get('x').AdvX));
    r->MaxWidth = int(std::lround(r->Get('W').AdvX));
    r->Glyphs.clear();
    r->Angle = saved;
  }
  cache[key] = r;
  return r;
}

std::u32string Decode16(const char16_t* s, size_t n) {
  std::u32string out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    out.push_back(c);
  }
  return out;
}

std::u32string DecodeA(LPCSTR Text, int Count) {
  if (!Text) return {};
  size_t n = Count < 0 ? std::strlen(Text) : size_t(Count);
  std::u16string w = Utf8ToUtf16(std::string_view(Text, n));
  return Decode16(w.data(), w.size());
}

std::u32string DecodeW(LPCWSTR Text, int Count) {
  if (!Text) return {};
  size_t n = 0;
  if (Count < 0) {
    while (Text[n]) ++n;
  } else {
    n = size_t(Count);
  }
  return Decode16(Text, n);
}

// UTF-16 of code points, with surrogate pairs above the basic plane.
std::u16string ToUtf16(const std::u32string& s) {
  std::u16string w;
  for (char32_t ch : s) {
    if (ch >= 0x10000) {
      w.push_back(char16_t(0xD800 + ((ch - 0x10000) >> 10)));
      w.push_back(char16_t(0xDC00 + ((ch - 0x10000) & 0x3FF)));
    } else {
      w.push_back(char16_t(ch));
    }
  }
  return w;
}

int ExtraDevice(DC* dc) { return int(dc->Lw(dc->S.CharExtra)); }

struct TextRun {
  DC* dc;
  Realised* r;
  const std::u32string& s;
  const INT* dx;
};

// Blends one glyph's coverage into the surface in the text colour.
void BlendGlyph(DC* dc, const Glyph& g, int ox, int oy, uint32_t color, const RECT* clip) {
  const Surface& S = dc->Surf;
  int cr = color & 0xFF, cg = (color >> 8) & 0xFF, cb = (color >> 16) & 0xFF;  // B, G, R of the pixel
  for (const auto& box : dc->ClipBoxes) {
    int x0 = std::max(ox, box.x1), x1 = std::min(ox + g.W, box.x2);
    int y0 = std::max(oy, box.y1), y1 = std::min(oy + g.H, box.y2);
    if (clip) {
      x0 = std::max<int>(x0, clip->left);
      x1 = std::min<int>(x1, clip->right);
      y0 = std::max<int>(y0, clip->top);
      y1 = std::min<int>(y1, clip->bottom);
    }
    for (int y = y0; y < y1; ++y) {
      const uint8_t* cov = &g.Cov[size_t(y - oy) * g.W];
      for (int x = x0; x < x1; ++x) {
        uint32_t a = cov[x - ox];
        if (!a) continue;
        if (S.Bpp == 32) {
          uint32_t* p = reinterpret_cast<uint32_t*>(S.Row(y)) + x;
          if (a == 255) {
            *p = color & 0xFFFFFF;
            continue;
          }
          uint32_t d = *p;
          uint32_t b = ((d & 0xFF) * (255 - a) + uint32_t(cr) * a + 127) / 255;
          uint32_t gg = (((d >> 8) & 0xFF) * (255 - a) + uint32_t(cg) * a + 127) / 255;
          uint32_t rr = (((d >> 16) & 0xFF) * (255 - a) + uint32_t(cb) * a + 127) / 255;
          *p = b | (gg << 8) | (rr << 16);
        } else if (S.Bpp == 24 || S.Bpp == 16) {
          uint32_t d = S.Get(x, y);
          uint32_t b = ((d & 0xFF) * (255 - a) + uint32_t(cr) * a + 127) / 255;
          uint32_t gg = (((d >> 8) & 0xFF) * (255 - a) + uint32_t(cg) * a + 127) / 255;
          uint32_t rr = (((d >> 16) & 0xFF) * (255 - a) + uint32_t(cb) * a + 127) / 255;
          S.Put(x, y, b | (gg << 8) | (rr << 16));
        } else if (a >= 128) {
          S.Put(x, y, color);
        }
      }
    }
  }
}

// Fills a (possibly rotated) rectangle given by its four corners in surface coordinates.
void FillQuad(DC* dc, const double (&px)[4], const double (&py)[4], uint32_t color, const RECT* clip) {
  std::vector<POINT> poly;
  for (int i = 0; i < 4; ++i) poly.push_back(POINT{LONG(std::lround(px[i])), LONG(std::lround(py[i]))});
  Painter p(dc);
  p.Rop = R2_COPYPEN;
  ScanPolygon({poly}, ALTERNATE, p.Bound.y1, p.Bound.y2, [&](int y, int64_t a, int64_t b) {
    if (clip) {
      if (y < clip->top || y >= clip->bottom) return;
      a = std::max<int64_t>(a, clip->left);
      b = std::min<int64_t>(b, clip->right);
    }
    a = std::max<int64_t>(a, p.Bound.x1);
    b = std::min<int64_t>(b, p.Bound.x2);
    if (a < b) p.SolidSpan(y, int(a), int(b), color);
  });
}

// Text space (u along the baseline, v downwards) to surface: rotated counter-clockwise about the
// run's reference point (rx, ry).
struct TRunFrame {
  double rx, ry, c, sn;
  void operator()(double u, double v, double& x, double& y) const {
    x = rx + u * c + v * sn;
    y = ry - u * sn + v * c;
  }
};

// The corners of the text-space box [ua, ub] x [va, vb] on the surface, clockwise from (ua, va).
template <class ToSurface>
inline void QuadCorners(ToSurface&& toS, double ua, double ub, double va, double vb, double (&qx)[4], double (&qy)[4]) {
  toS(ua, va, qx[0], qy[0]);
  toS(ub, va, qx[1], qy[1]);
  toS(ub, vb, qx[2], qy[2]);
  toS(ua, vb, qx[3], qy[3]);
}

// The underline and strike-out bars the font asks for: bar(v, thickness) with v the bar's top.
template <class Bar>
inline void RunBars(const Realised* r, double vBase, Bar&& bar) {
  if (!r->Underline && !r->StrikeOut) return;
  int thick = std::max(1, int(std::lround(double(r->Em) / 14)));
  if (r->Underline) bar(vBase + std::max(1.0, std::round(r->Descent / 2.0)) - (thick > 1 ? 1 : 0), thick);
  if (r->StrikeOut) bar(vBase - std::round(r->Ascent / 3.0), thick);
}

// The rectangle of ExtTextOut's clipping or opaque options in device pixels.
inline RECT DeviceOptionRect(DC* dc, const RECT& Rect) {
  int64_t l = dc->Lx(Rect.left), t = dc->Ly(Rect.top), rr = dc->Lx(Rect.right), b = dc->Ly(Rect.bottom);
  return RECT{LONG(std::min(l, rr)), LONG(std::min(t, b)), LONG(std::max(l, rr)), LONG(std::max(t, b))};
}

// With TA_UPDATECP, left-aligned text moves the current position to the end of the run.
template <class ToSurface>
void MoveCurrentPosition(HDC Dc, DC* dc, bool updateCp, UINT h, double uEnd, ToSurface&& toS) {
  if (!updateCp || h != TA_LEFT) return;
  double ex, ey;
  toS(uEnd, 0, ex, ey);
  POINT d{LONG(std::lround(ex)) - dc->Origin.x, LONG(std::lround(ey)) - dc->Origin.y};
  DPtoLP(Dc, &d, 1);
  dc->S.Pos = d;
}

// A run on a printer page kept as vectors: the glyphs as text of an embedded face, backgrounds
// and bars as filled quadrilaterals. False for the symbol stand-ins, which have no face.
template <class ToSurface>
bool VectorRun(DC* dc, Realised* r, UINT Options, const RECT* Rect, const std::u32string& s,
               const std::vector<double>& adv, double u0, double total, double vBase, ToSurface&& toS) {
  if (r->Symbol || !r->Fe) return false;
  TextRunOut run;
  run.FtFace = r->Fe->Face;
  run.FontFile = r->Fe->File;
  run.FaceIndex = r->Fe->Index;
  run.Embolden = r->Fe->EmboldenNeeded;
  run.Oblique = r->Fe->ObliqueNeeded;
  run.Em = r->Em;
  run.Angle = r->Angle;
  run.Color = dc->S.TextColor;
  RECT devClip;
  if (Rect && (Options & (ETO_CLIPPED | ETO_OPAQUE))) {
    devClip = DeviceOptionRect(dc, *Rect);
    if ((Options & ETO_OPAQUE) && devClip.left < devClip.right && devClip.top < devClip.bottom) {
      TextRunOut::Quad q{{double(devClip.left), double(devClip.right), double(devClip.right), double(devClip.left)},
                         {double(devClip.top), double(devClip.top), double(devClip.bottom), double(devClip.bottom)},
                         dc->S.BkColor, false, false};
      run.Quads.push_back(q);
    }
    if (Options & ETO_CLIPPED) run.Clip = &devClip;
  }
  auto quad = [&](double ua, double ub, double va, double vb, COLORREF color, bool after) {
    TextRunOut::Quad q;
    QuadCorners(toS, ua, ub, va, vb, q.X, q.Y);
    q.Color = color;
    q.Clipped = run.Clip != nullptr;
    q.After = after;
    run.Quads.push_back(q);
  };
  if (dc->S.BkMode == OPAQUE && !(Options & ETO_OPAQUE) && !s.empty())
    quad(u0, u0 + total, vBase - r->Ascent, vBase + r->Descent, dc->S.BkColor, false);
  double u = u0;
  for (size_t i = 0; i < s.size(); ++i) {
    double gx, gy;
    toS(u, vBase, gx, gy);
    run.Text.push_back(s[i]);
    run.X.push_back(gx);
    run.Y.push_back(gy);
    u += adv[i];
  }
  if (!s.empty())
    RunBars(r, vBase, [&](double v0, int thick) { quad(u0, u0 + total, v0, v0 + thick, dc->S.TextColor, true); });
  return dc->Vector->Text(dc, run);
}

// The advance of each character along the baseline (Dx gives them in logical units); returns their sum.
static inline double RunAdvances(DC* dc, Realised* r, const std::u32string& s, const INT* Dx, std::vector<double>& adv) {
  const int extra = ExtraDevice(dc);
  double total = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (Dx) adv[i] = double(dc->Lw(Dx[i]));
    else {
      const Glyph& g = r->Get(s[i]);
      adv[i] = std::hypot(g.AdvX, g.AdvY) + extra;
    }
    total += adv[i];
  }
  return total;
}

// Where the run starts along the baseline, from the horizontal alignment.
static inline double RunStart(UINT h, double total) {
  if (h == TA_CENTER) return -std::floor(total / 2);
  if (h == TA_RIGHT) return -total;
  return 0;
}

// The baseline's offset below the reference point, from the vertical alignment.
static inline double BaselineOffset(UINT align, const Realised* r) {
  UINT v = align & (TA_BASELINE | TA_BOTTOM);
  if (v == TA_BASELINE) return 0;
  if (v == TA_BOTTOM) return -r->Descent;
  return r->Ascent;
}

// Inside an open path the text adds the outlines of its glyphs and paints nothing.
static void RunToPath(DC* dc, Realised* r, const std::u32string& s, const std::vector<double>& adv, double u0,
                      double vBase, const TRunFrame& toS) {
  double u = u0;
  for (size_t i = 0; i < s.size(); ++i) {
    double gx, gy;
    toS(u, vBase, gx, gy);
    for (const auto& contour : r->Outline(s[i])) {
      for (size_t k = 0; k < contour.size(); ++k) {
        const POINT p{LONG(std::lround(gx + contour[k].first)), LONG(std::lround(gy + contour[k].second))};
        if (k == 0)
          gdi::PathMove(dc, p);
        else
          gdi::PathLine(dc, p);
      }
      if (!contour.empty()) gdi::PathClose(dc);
    }
    u += adv[i];
  }
}

// Fills the option rectangle with ETO_OPAQUE; returns the clip of ETO_CLIPPED (in devClip) or null.
static inline const RECT* OptionRect(DC* dc, UINT Options, const RECT* Rect, RECT& devClip) {
  if (!Rect || !(Options & (ETO_CLIPPED | ETO_OPAQUE))) return nullptr;
  devClip = DeviceOptionRect(dc, *Rect);
  if (Options & ETO_OPAQUE) {
    double qx[4] = {double(devClip.left), double(devClip.right), double(devClip.right), double(devClip.left)};
    double qy[4] = {double(devClip.top), double(devClip.top), double(devClip.bottom), double(devClip.bottom)};
    if (devClip.left < devClip.right && devClip.top < devClip.bottom) FillQuad(dc, qx, qy, ToPixel(dc->S.BkColor), nullptr);
  }
  return (Options & ETO_CLIPPED) ? &devClip : nullptr;
}

// A run recorded for a metafile: its text, reference point and the box its cells cover.
static void RecordRun(DC* dc, const std::u32string& s, const double (&qx)[4], const double (&qy)[4],
                      const TRunFrame& toS, UINT Options) {
  RECT b{LONG(std::floor(*std::min_element(qx, qx + 4))) - dc->Origin.x,
         LONG(std::floor(*std::min_element(qy, qy + 4))) - dc->Origin.y,
         LONG(std::ceil(*std::max_element(qx, qx + 4))) - dc->Origin.x,
         LONG(std::ceil(*std::max_element(qy, qy + 4))) - dc->Origin.y};
  RecordText(dc, ToUtf16(s), POINT{LONG(std::lround(toS.rx)) - dc->Origin.x, LONG(std::lround(toS.ry)) - dc->Origin.y},
             b, Options);
}

// A symbol stand-in drawn in its cell, in device space (MM_TEXT with no offsets for the while).
static void DrawSymbolCell(HDC Dc, DC* dc, const Realised* r, int kind, double tx, double ty) {
  POINT org{LONG(std::lround(tx)) - dc->Origin.x, LONG(std::lround(ty)) - dc->Origin.y};
  DCState saved = dc->S;
  dc->S.MapMode = MM_TEXT;
  dc->S.WindowOrg = dc->S.ViewportOrg = POINT{0, 0};
  RECT cell{org.x, org.y, org.x + r->Em, org.y + r->Ascent + r->Descent};
  GdiDrawSymbol(Dc, &cell, kind, dc->S.TextColor);
  DCState keep = saved;
  dc->S = keep;
}

// The glyphs of the run blended onto the surface (or the symbol stand-ins drawn).
static inline void BlendRunGlyphs(HDC Dc, DC* dc, Realised* r, const std::u32string& s, const std::vector<double>& adv,
                                  double u0, double vBase, const TRunFrame& toS, uint32_t color, const RECT* clip) {
  double u = u0;
  for (size_t i = 0; i < s.size(); ++i) {
    double gx, gy;
    toS(u, vBase, gx, gy);
    if (r->Symbol) {
      int kind = SymbolKind(s[i]);
      if (kind >= 0) {
        double tx, ty;
        toS(u, vBase - r->Ascent, tx, ty);
        DrawSymbolCell(Dc, dc, r, kind, tx, ty);
      }
    } else if (s[i] != ' ' && s[i] != '\t') {
      const Glyph& g = r->Get(s[i]);
      if (g.W > 0) BlendGlyph(dc, g, int(std::lround(gx)) + g.Left, int(std::lround(gy)) - g.Top, color, clip);
    }
    u += adv[i];
  }
}

// The part of the page a run drawn in pixels can touch: its cells with a quarter of their height
// around them for overhangs and bars, and the rectangle ETO_OPAQUE fills.
struct RECT64 {
  int64_t l, t, r, b;
};
template <class ToSurface>
RECT64 RunBox(DC* dc, Realised* r, UINT Options, const RECT* Rect, double u0, double total, double vBase,
                     ToSurface&& toS) {
  const double pad = double(r->Ascent + r->Descent) / 4 + 2;
  double qx[4], qy[4];
  QuadCorners(toS, u0 - pad, u0 + total + pad, vBase - r->Ascent - pad, vBase + r->Descent + pad, qx, qy);
  double l = *std::min_element(qx, qx + 4), t = *std::min_element(qy, qy + 4);
  double rr = *std::max_element(qx, qx + 4), b = *std::max_element(qy, qy + 4);
  if (Rect && (Options & ETO_OPAQUE)) {
    const RECT o = DeviceOptionRect(dc, *Rect);
    l = std::min(l, double(o.left)), t = std::min(t, double(o.top));
    rr = std::max(rr, double(o.right)), b = std::max(b, double(o.bottom));
  }
  // A run beyond any page draws nothing on it; the bounds keep the numbers in range.
  constexpr double kFar = double(int64_t(1) << 40);
  auto in = [&](double v) { return int64_t(std::clamp(v, -kFar, kFar)); };
  return RECT64{in(std::floor(l)), in(std::floor(t)), in(std::ceil(rr)), in(std::ceil(b))};
}

BOOL DrawRun(HDC Dc, int X, int Y, UINT Options, const RECT* Rect, const std::u32string& s, const INT* Dx) {
  DC* dc = gdi::GetDC(Dc);
  if (!dc) {
    Fail(kInvalidHandle);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> lock(TextLock());
  if (dc->ClipDirty) dc->Refresh();
  Realised* r = Realise(dc);
  std::vector<double> adv(s.size());
  const double total = RunAdvances(dc, r, s, Dx, adv);
  const UINT align = dc->S.TextAlign;
  const bool updateCp = align & TA_UPDATECP;
  const TRunFrame toS{double(dc->Lx(updateCp ? dc->S.Pos.x : X)), double(dc->Ly(updateCp ? dc->S.Pos.y : Y)),
                      std::cos(r->Angle), std::sin(r->Angle)};
  const UINT h = align & (TA_CENTER | TA_RIGHT);
  const double u0 = RunStart(h, total);
  const double vBase = BaselineOffset(align, r);  // baseline offset below the reference point
  if (dc->InPath) {
    RunToPath(dc, r, s, adv, u0, vBase, toS);
  } else if (!(dc->Vector && VectorRun(dc, r, Options, Rect, s, adv, u0, total, vBase, toS))) {
    // Glyphs the page cannot keep as text (no usable font file: the layer's own stand-ins) are drawn
    // on pixels of just the part of the page the run covers, so a page of such text stays vectors,
    // or keeps pixels of its own at a bounded grain, instead of becoming a bitmap whole at the
    // device's resolution.
    std::optional<PagePixels> part;
    if (dc->Vector) {
      const RECT64 box = RunBox(dc, r, Options, Rect, u0, total, vBase, toS);
      part.emplace(dc, box.l, box.t, box.r, box.b);
    }
    RECT devClip;
    const RECT* clip = OptionRect(dc, Options, Rect, devClip);
    const bool opaque = dc->S.BkMode == OPAQUE && !(Options & ETO_OPAQUE) && !s.empty();
    if (opaque || (dc->Recording && !s.empty())) {
      double qx[4], qy[4];  // the cells' box
      QuadCorners(toS, u0, u0 + total, vBase - r->Ascent, vBase + r->Descent, qx, qy);
      if (opaque) FillQuad(dc, qx, qy, ToPixel(dc->S.BkColor), clip);
      if (dc->Recording) RecordRun(dc, s, qx, qy, toS, Options);
    }
    const uint32_t color = ToPixel(dc->S.TextColor);
    BlendRunGlyphs(Dc, dc, r, s, adv, u0, vBase, toS, color, clip);
    if (!s.empty())
      RunBars(r, vBase, [&](double v0, int thick) {
        double bx[4], by[4];
        QuadCorners(toS, u0, u0 + total, v0, v0 + thick, bx, by);
        FillQuad(dc, bx, by, color, clip);
      });
  }
  MoveCurrentPosition(Dc, dc, updateCp, h, u0 + total, toS);
  return TRUE;
}

}  // namespace

namespace gdi {
void ReleaseFontCache() {}
}  // namespace gdi

HFONT CreateFontIndirectA(const LOGFONTA* Lf) {
  if (!Lf) {
    Fail(kInvalidParameter);
    return nullptr;
  }
  auto* f = new Font;
  f->Log = *Lf;
  f->Log.lfFaceName[LF_FACESIZE - 1] = 0;
  return reinterpret_cast<HFONT>(Register(f));
}

HFONT CreateFontIndirectW(const LOGFONTW* Lf) {
  if (!Lf) {
    Fail(kInvalidParameter);
    return nullptr;
  }
  LOGFONTA a;
  std::memcpy(static_cast<void*>(&a), Lf, offsetof(LOGFONTA, lfFaceName));
  std::u16string face;
  for (int i = 0; i < LF_FACESIZE && Lf->lfFaceName[i]; ++i) face.push_back(Lf->lfFaceName[i]);
  std::string u8 = Utf16ToUtf8(face);
  std::strncpy(a.lfFaceName, u8.c_str(), LF_FACESIZE - 1);
  return CreateFontIndirectA(&a);
}

HFONT CreateFontA(int Height, int Width, int Escapement, int Orientation, int Weight, DWORD Italic, DWORD Underline,
                  DWORD StrikeOut, DWORD CharSet, DWORD OutPrecision, DWORD ClipPrecision, DWORD Quality,
                  DWORD PitchAndFamily, LPCSTR Face) {
  LOGFONTA lf;
  lf.lfHeight = Height;
  lf.lfWidth = Width;
  lf.lfEscapement = Escapement;
  lf.lfOrientation = Orientation;
  lf.lfWeight = Weight;
  lf.lfItalic = BYTE(Italic != 0);
  lf.lfUnderline = BYTE(Underline != 0);
  lf.lfStrikeOut = BYTE(StrikeOut != 0);
  lf.lfCharSet = BYTE(CharSet);
  lf.lfOutPrecision = BYTE(OutPrecision);
  lf.lfClipPrecision = BYTE(ClipPrecision);
  lf.lfQuality = BYTE(Quality);
  lf.lfPitchAndFamily = BYTE(PitchAndFamily);
  if (Face) std::strncpy(lf.lfFaceName, Face, LF_FACESIZE - 1);
  return CreateFontIndirectA(&lf);
}

BOOL TextOutA(HDC Dc, int X, int Y, LPCSTR Text, int Count) {
  if (!Text && Count > 0) {
    Fail(kInvalidParameter);
    return FALSE;
  }
  return DrawRun(Dc, X, Y, 0, nullptr, DecodeA(Text, Count), nullptr);
}

BOOL TextOutW(HDC Dc, int X, int Y, LPCWSTR Text, int Count) {
  if (!Text && Count > 0) {
    Fail(kInvalidParameter);
    return FALSE;
  }
  return DrawRun(Dc, X, Y, 0, nullptr, DecodeW(Text, Count), nullptr);
}

BOOL ExtTextOutA(HDC Dc, int X, int Y, UINT Options, const RECT* Rect, LPCSTR Text, UINT Count, const INT* Dx) {
  std::u32string s = DecodeA(Text, Text ? int(Count) : 0);
  // Per-character advances are given per byte in the A form; keep them only for plain ASCII.
  const INT* dx = (Dx && s.size() == Count) ? Dx : nullptr;
  return DrawRun(Dc, X, Y, Options, Rect, s, dx);
}

BOOL ExtTextOutW(HDC Dc, int X, int Y, UINT Options, const RECT* Rect, LPCWSTR Text, UINT Count, const INT* Dx) {
  std::u32string s = DecodeW(Text, Text ? int(Count) : 0);
  const INT* dx = (Dx && s.size() == Count) ? Dx : nullptr;
  return DrawRun(Dc, X, Y, Options, Rect, s, dx);
}

namespace {

BOOL Extent(HDC Dc, const std::u32string& s, SIZE* Size) {
  DC* dc = gdi::GetDC(Dc);
  if (!dc || !Size) {
    Fail(dc ? kInvalidParameter : kInvalidHandle);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> lock(TextLock());
  Realised* r = Realise(dc);
  double saved = r->Angle;
  (void)saved;
  double w = 0;
  int extra = ExtraDevice(dc);
  for (char32_t c : s) {
    const Glyph& g = r->Get(c);
    w += std::hypot(g.AdvX, g.AdvY) + extra;
  }
  // Back to logical units.
  double sx = std::fabs(dc->ScaleX()), sy = std::fabs(dc->ScaleY());
  Size->cx = LONG(std::lround(w / sx));
  Size->cy = LONG(std::lround((r->Ascent + r->Descent) / sy));
  return TRUE;
}

}  // namespace

BOOL GetTextExtentPoint32A(HDC Dc, LPCSTR Text, int Count, SIZE* Size) {
  if (!Text && Count > 0) return FALSE;
  return Extent(Dc, DecodeA(Text, Text ? Count : 0), Size);
}

BOOL GetTextExtentPoint32W(HDC Dc, LPCWSTR Text, int Count, SIZE* Size) {
  if (!Text && Count > 0) return FALSE;
  return Extent(Dc, DecodeW(Text, Text ? Count : 0), Size);
}

namespace {
BOOL ExtentEx(HDC Dc, const std::u32string& s, int MaxExtent, int* Fit, int* Dx, SIZE* Size);
}

BOOL GetTextExtentExPointA(HDC Dc, LPCSTR Text, int Count, int MaxExtent, int* Fit, int* Dx, SIZE* Size) {
  return ExtentEx(Dc, DecodeA(Text, Text ? Count : 0), MaxExtent, Fit, Dx, Size);
}

BOOL GetTextExtentExPointW(HDC Dc, LPCWSTR Text, int Count, int MaxExtent, int* Fit, int* Dx, SIZE* Size) {
  return ExtentEx(Dc, DecodeW(Text, Text ? Count : 0), MaxExtent, Fit, Dx, Size);
}

namespace {
// Dx receives the extent up to each character (one entry per code point).
BOOL ExtentEx(HDC Dc, const std::u32string& s, int MaxExtent, int* Fit, int* Dx, SIZE* Size) {
  DC* dc = gdi::GetDC(Dc);
  if (!dc || !Size) {
    Fail(dc ? kInvalidParameter : kInvalidHandle);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> lock(TextLock());
  Realised* r = Realise(dc);
  int extra = ExtraDevice(dc);
  double w = 0;
  int fit = 0;
  double sx = std::fabs(dc->ScaleX());
  for (size_t i = 0; i < s.size(); ++i) {
    const Glyph& g = r->Get(s[i]);
    w += std::hypot(g.AdvX, g.AdvY) + extra;
    int lw = int(std::lround(w / sx));
    if (Dx) Dx[i] = lw;
    if (MaxExtent < 0 || lw <= MaxExtent) fit = int(i + 1);
  }
  if (Fit) *Fit = fit;
  Size->cx = LONG(std::lround(w / sx));
  Size->cy = LONG(std::lround((r->Ascent + r->Descent) / std::fabs(dc->ScaleY())));
  return TRUE;
}
}  // namespace

BOOL GetTextMetricsA(HDC Dc, TEXTMETRICA* Tm) {
  DC* dc = gdi::GetDC(Dc);
  if (!dc || !Tm) {
    Fail(dc ? kInvalidParameter : kInvalidHandle);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> lock(TextLock());
  Realised* r = Realise(dc);
  double sy = std::fabs(dc->ScaleY()), sx = std::fabs(dc->ScaleX());
  *Tm = TEXTMETRICA();
  Tm->tmAscent = LONG(std::lround(r->Ascent / sy));
  Tm->tmDescent = LONG(std::lround(r->Descent / sy));
  Tm->tmHeight = Tm->tmAscent + Tm->tmDescent;
  Tm->tmInternalLeading = LONG(std::lround(r->InternalLeading / sy));
  Tm->tmExternalLeading = 0;
  Tm->tmAveCharWidth = LONG(std::lround(r->AveWidth / sx));
  Tm->tmMaxCharWidth = LONG(std::lround(r->MaxWidth / sx));
  Tm->tmWeight = r->Weight ? r->Weight : FW_NORMAL;
  Tm->tmItalic = r->Italic;
  Tm->tmUnderlined = r->Underline;
  Tm->tmStruckOut = r->StrikeOut;
  Tm->tmCharSet = CurrentFont(dc)->Log.lfCharSet;
  Tm->tmPitchAndFamily = 0x06;  // variable pitch, TrueType
  return TRUE;
}

BOOL GetTextMetricsW(HDC Dc, TEXTMETRICW* Tm) { return GetTextMetricsA(Dc, Tm); }

int GetTextFaceA(HDC Dc, int Count, LPSTR Face) {
  DC* dc = gdi::GetDC(Dc);
  if (!dc) return 0;
  std::string f = CurrentFont(dc)->Log.lfFaceName;
  if (!Face) return int(f.size() + 1);
  if (Count <= 0) return 0;
  size_t n = std::min(f.size(), size_t(Count - 1));
  std::memcpy(Face, f.data(), n);
  Face[n] = 0;
  return int(n);
}

// ---- DrawText ----
namespace {

struct Line {
  std::u32string Text;
  int PrefixPos = -1;  // character to underline
  int Width = 0;       // logical units
};

int Width(HDC Dc, const std::u32string& s) {
  SIZE sz{0, 0};
  Extent(Dc, s, &sz);
  return sz.cx;
}

// Removes '&' prefixes; returns the index of the underlined character.
std::u32string StripPrefix(const std::u32string& s, int& pos) {
  std::u32string out;
  pos = -1;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&' && i + 1 < s.size()) {
      ++i;
      if (s[i] != '&') pos = int(out.size());
    } else if (s[i] == '&') {
      continue;
    }
    out.push_back(s[i]);
  }
  return out;
}

std::u32string Ellipsize(HDC Dc, const std::u32string& s, int maxW, bool path) {
  static const std::u32string dots = U"...";
  if (Width(Dc, s) <= maxW) return s;
  if (path) {
    size_t slash = s.find_last_of(U"\\/");
    if (slash != std::u32string::npos && slash > 0) {
      std::u32string tail = s.substr(slash);
      std::u32string head = s.substr(0, slash);
      while (!head.empty() && Width(Dc, head + dots + tail) > maxW) head.pop_back();
      if (!head.empty() || Width(Dc, dots + tail) <= maxW) return head + dots + tail;
    }
  }
  std::u32string t = s;
  while (!t.empty() && Width(Dc, t + dots) > maxW) t.pop_back();
  return t + dots;
}

// Tabs become spaces up to the next multiple of the tab width, measured from the line's start.
std::u32string ExpandTabs(HDC Dc, const std::u32string& text, UINT Format, const DRAWTEXTPARAMS* Params,
                          const TEXTMETRICA& tm) {
  int tabChars = (Format & DT_TABSTOP) ? int((Format >> 8) & 0xFF) : 8;
  if (Params && Params->iTabLength > 0) tabChars = Params->iTabLength;
  if (tabChars <= 0) tabChars = 8;
  int tabW = std::max(1, tabChars * std::max<int>(1, tm.tmAveCharWidth));
  std::u32string out;
  std::u32string cur;
  for (char32_t c : text) {
    if (c == '\n' || c == '\r') {
      out += cur;
      out.push_back(c);
      cur.clear();
      continue;
    }
    if (c == '\t') {
      int w = Width(Dc, cur);
      int target = (w / tabW + 1) * tabW;
      while (Width(Dc, cur) < target) cur.push_back(' ');
      continue;
    }
    cur.push_back(c);
  }
  out += cur;
  return out;
}

// The paragraphs between line ends (CR, LF or CR LF); a single line drops the line ends.
std::vector<std::u32string> Paragraphs(const std::u32string& text, bool singleLine) {
  std::vector<std::u32string> paras;
  if (singleLine) {
    std::u32string t;
    for (char32_t c : text)
      if (c != '\r' && c != '\n') t.push_back(c);
    paras.push_back(t);
    return paras;
  }
  std::u32string cur;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c == '\r' || c == '\n') {
      paras.push_back(cur);
      cur.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      continue;
    }
    cur.push_back(c);
  }
  paras.push_back(cur);
  return paras;
}

// Breaks a paragraph at spaces; a word wider than the line stands alone on its line, or, with
// BreakWords (an edit control's way), is broken after the last character that fits.
void WrapParagraph(HDC Dc, const std::u32string& t, int pos, int maxW, bool BreakWords, std::vector<Line>& lines) {
  auto wordEnd = [&](size_t from) {
    while (from < t.size() && t[from] == ' ') ++from;
    size_t e = t.find(U' ', from);
    return e == std::u32string::npos ? t.size() : e;
  };
  size_t start = 0;
  do {
    size_t end = wordEnd(start);
    if (BreakWords && end - start > 1) {
      // The longest start of the word that fits, at least one character: found by doubling and
      // halving, so a word of megabytes costs what its lines cost, not its length for each line.
      size_t lo = 1, hi = 2;
      while (hi < end - start && Width(Dc, t.substr(start, hi)) <= maxW) {
        lo = hi;
        hi *= 2;
      }
      if (hi >= end - start && Width(Dc, t.substr(start, end - start)) <= maxW) {
        lo = hi = end - start;
      } else {
        hi = std::min(hi, end - start);
      }
      while (hi - lo > 1) {
        const size_t mid = (lo + hi) / 2;
        (Width(Dc, t.substr(start, mid)) <= maxW ? lo : hi) = mid;
      }
      end = start + lo;
    }
    while (end < t.size() && t[end] == ' ') {
      size_t cand = wordEnd(end);
      if (Width(Dc, t.substr(start, cand - start)) > maxW) break;
      end = cand;
    }
    Line ln;
    ln.Text = t.substr(start, end - start);
    while (!ln.Text.empty() && ln.Text.back() == ' ') ln.Text.pop_back();
    if (pos >= int(start) && pos < int(end)) ln.PrefixPos = pos - int(start);
    lines.push_back(ln);
    start = end;
    while (start < t.size() && t[start] == ' ') ++start;
  } while (start < t.size());
}

// The lines to draw: prefixes taken out, paragraphs wrapped, ellipses put in, widths measured.
std::vector<Line> LayOutLines(HDC Dc, const std::vector<std::u32string>& paras, UINT Format, int maxW) {
  const bool prefix = !(Format & DT_NOPREFIX);
  std::vector<Line> lines;
  for (auto& p : paras) {
    int pos = -1;
    std::u32string t = prefix ? StripPrefix(p, pos) : p;
    if ((Format & DT_WORDBREAK) && !(Format & DT_SINGLELINE) && maxW > 0) {
      WrapParagraph(Dc, t, pos, maxW, (Format & DT_EDITCONTROL) != 0, lines);
    } else {
      Line ln;
      ln.Text = t;
      ln.PrefixPos = pos;
      lines.push_back(ln);
    }
  }
  bool ellipsis = Format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS);
  for (auto& ln : lines) {
    if (ellipsis && !(Format & DT_CALCRECT)) {
      std::u32string e = Ellipsize(Dc, ln.Text, maxW, Format & DT_PATH_ELLIPSIS);
      if (e != ln.Text && ln.PrefixPos >= int(e.size()) - 3) ln.PrefixPos = -1;
      ln.Text = e;
    }
    ln.Width = Width(Dc, ln.Text);
  }
  return lines;
}

// Underlines the prefixed character of a line drawn at (x, y).
void UnderlinePrefix(HDC Dc, const Line& ln, int x, int y, const TEXTMETRICA& tm) {
  int ux = x + Width(Dc, ln.Text.substr(0, size_t(ln.PrefixPos)));
  int uw = Width(Dc, ln.Text.substr(size_t(ln.PrefixPos), 1));
  HPEN pen = CreatePen(PS_SOLID, 1, GetTextColor(Dc));
  HGDIOBJ old = SelectObject(Dc, ToObj(pen));
  POINT oldPos;
  MoveToEx(Dc, ux, y + tm.tmAscent + 1, &oldPos);
  LineTo(Dc, ux + uw, y + tm.tmAscent + 1);
  MoveToEx(Dc, oldPos.x, oldPos.y, nullptr);
  SelectObject(Dc, old);
  DeleteObject(pen);
}

// Draws the lines from the top y down, aligned between left and right; returns the y below the last.
int DrawLines(HDC Dc, const std::vector<Line>& lines, const RECT* Rect, UINT Format, int left, int right, int y,
              int lineH, const TEXTMETRICA& tm) {
  UINT oldAlign = SetTextAlign(Dc, TA_LEFT | TA_TOP);
  for (auto& ln : lines) {
    int x = left;
    if (Format & DT_CENTER) x = left + (right - left - ln.Width) / 2;
    else if (Format & DT_RIGHT) x = right - ln.Width;
    const std::u16string w = ToUtf16(ln.Text);
    if (!(Format & DT_PREFIXONLY)) {
      if (Format & DT_NOCLIP) ExtTextOutW(Dc, x, y, 0, nullptr, w.data(), UINT(w.size()), nullptr);
      else ExtTextOutW(Dc, x, y, ETO_CLIPPED, Rect, w.data(), UINT(w.size()), nullptr);
    }
    if (ln.PrefixPos >= 0 && !(Format & DT_HIDEPREFIX) && ln.PrefixPos < int(ln.Text.size()))
      UnderlinePrefix(Dc, ln, x, y, tm);
    y += lineH;
  }
  SetTextAlign(Dc, oldAlign);
  return y;
}

int DrawTextCore(HDC Dc, std::u32string text, RECT* Rect, UINT Format, DRAWTEXTPARAMS* Params) {
  DC* dc = gdi::GetDC(Dc);
  if (!dc || !Rect) {
    Fail(dc ? kInvalidParameter : kInvalidHandle);
    return 0;
  }
  TEXTMETRICA tm;
  GetTextMetricsA(Dc, &tm);
  int lineH = tm.tmHeight + ((Format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
  int left = Rect->left + (Params ? Params->iLeftMargin : 0);
  int right = Rect->right - (Params ? Params->iRightMargin : 0);
  int maxW = right - left;
  if (Format & DT_EXPANDTABS) text = ExpandTabs(Dc, text, Format, Params, tm);
  const std::vector<Line> lines = LayOutLines(Dc, Paragraphs(text, Format & DT_SINGLELINE), Format, maxW);
  int total = int(lines.size()) * lineH;
  if (Format & DT_CALCRECT) {
    int w = 0;
    for (auto& ln : lines) w = std::max(w, ln.Width);
    if (!(Format & DT_WORDBREAK) || w < maxW || maxW <= 0) Rect->right = Rect->left + w + (Params ? Params->iLeftMargin + Params->iRightMargin : 0);
    else Rect->right = Rect->left + w;
    Rect->bottom = Rect->top + total;
    return total;
  }
  int y = Rect->top;
  if (Format & DT_SINGLELINE) {
    if (Format & DT_VCENTER) y = Rect->top + (Rect->bottom - Rect->top - lineH) / 2;
    else if (Format & DT_BOTTOM) y = Rect->bottom - lineH;
  }
  y = DrawLines(Dc, lines, Rect, Format, left, right, y, lineH, tm);
  if (Params) Params->uiLengthDrawn = UINT(text.size());
  if (Format & DT_SINGLELINE && (Format & (DT_VCENTER | DT_BOTTOM))) return y - Rect->top;
  return total;
}

}  // namespace

int DrawTextA(HDC Dc, LPCSTR Text, int Count, RECT* Rect, UINT Format) {
  if (!Text) return 0;
  return DrawTextCore(Dc, DecodeA(Text, Count), Rect, Format, nullptr);
}

int DrawTextW(HDC Dc, LPCWSTR Text, int Count, RECT* Rect, UINT Format) {
  if (!Text) return 0;
  return DrawTextCore(Dc, DecodeW(Text, Count), Rect, Format, nullptr);
}

int DrawTextExA(HDC Dc, LPSTR Text, int Count, RECT* Rect, UINT Format, DRAWTEXTPARAMS* Params) {
  if (!Text) return 0;
  return DrawTextCore(Dc, DecodeA(Text, Count), Rect, Format, Params);
}

int DrawTextExW(HDC Dc, LPWSTR Text, int Count, RECT* Rect, UINT Format, DRAWTEXTPARAMS* Params) {
  if (!Text) return 0;
  return DrawTextCore(Dc, DecodeW(Text, Count), Rect, Format, Params);
}

// gcc defines __SANITIZE_ADDRESS__; clang 14 (the fuzz build's compiler) only answers __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define ORVALIN_GDI_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVALIN_GDI_ASAN 1
#endif
#endif

#if defined(ORVALIN_GDI_ASAN)
// fontconfig keeps a few blocks of its configuration unreachable at exit; that is the
// library's own bookkeeping, not ours. Weak, so that a program or test with its own list wins
// (and should then name libfontconfig.so too).
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif
