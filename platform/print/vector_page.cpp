#include "platform/print/vector_page.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace gdi;

namespace {

// The slant of a synthetic italic, as the screen's glyphs get it (0x366A / 0x10000).
constexpr double kSyntheticSlant = 0x366A / 65536.0;

struct Rgb {
  double R, G, B;
};
Rgb FromPixel(uint32_t p) { return Rgb{((p >> 16) & 0xFF) / 255.0, ((p >> 8) & 0xFF) / 255.0, (p & 0xFF) / 255.0}; }
Rgb FromColorRef(COLORREF c) { return FromPixel(ToPixel(c)); }

// The mix modes that keep a vector form on paper: the colour is fixed by the mode alone or by
// the pen. Others combine with what is on the page.
bool PaperColour(int rop, uint32_t pen, uint32_t& out, bool& none) {
  none = false;
  switch (rop) {
    case R2_COPYPEN: out = pen; return true;
    case R2_BLACK: out = 0; return true;
    case R2_WHITE: out = 0xFFFFFF; return true;
    case R2_NOTCOPYPEN: out = ~pen & 0xFFFFFF; return true;
    case R2_NOP: none = true; return true;
    default: return false;
  }
}

using Clip = std::vector<pixman_box32_t>;

// A text run's clip rectangle. Its sides may lie anywhere a metafile's numbers put them (the
// 32-bit limits): they are kept to a bound far outside any page, which cairo's fixed-point
// coordinates still hold, and the extents are taken from the kept sides.
void ClipToRect(cairo_t* cr, const RECT& r) {
  auto side = [](LONG v) {
    constexpr int64_t far = int64_t(1) << 22;
    return double(std::clamp<int64_t>(v, -far, far));
  };
  const double left = side(r.left), top = side(r.top);
  cairo_rectangle(cr, left, top, side(r.right) - left, side(r.bottom) - top);
  cairo_clip(cr);
}

void ApplyClip(cairo_t* cr, const Clip& clip) {
  cairo_new_path(cr);
  for (const auto& b : clip) cairo_rectangle(cr, b.x1, b.y1, b.x2 - b.x1, b.y2 - b.y1);
  cairo_clip(cr);
}

// A fill source made of the brush: solid, hatched (with the background when opaque) or a
// pattern bitmap (monochrome ones in the text and background colours).
struct Fill {
  bool None = true;
  Rgb Colour{0, 0, 0};
  cairo_surface_t* Tile = nullptr;  // owned
  double OriginX = 0, OriginY = 0;
  Fill() = default;
  Fill(const Fill&) = delete;
  ~Fill() {
    if (Tile) cairo_surface_destroy(Tile);
  }
  void Use(cairo_t* cr) const {
    if (!Tile) {
      cairo_set_source_rgb(cr, Colour.R, Colour.G, Colour.B);
      return;
    }
    cairo_pattern_t* p = cairo_pattern_create_for_surface(Tile);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(p, CAIRO_FILTER_NEAREST);
    cairo_matrix_t m;
    cairo_matrix_init_translate(&m, -OriginX, -OriginY);
    cairo_pattern_set_matrix(p, &m);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
  }
};

// False when the brush needs the page's pixels (a mix mode that combines).
bool MakeFill(DC* dc, const Brush* b, int rop, std::shared_ptr<Fill>& out) {
  out = std::make_shared<Fill>();
  if (!b || b->Style == BS_NULL) return true;
  uint32_t fg = BrushRgb(dc, b), c;
  bool none;
  if (!PaperColour(rop, fg, c, none)) return false;
  if (none) return true;
  out->None = false;
  bool solid = b->Style == BS_SOLID || (b->Style == BS_PATTERN && b->Pattern.empty());
  if (solid || rop != R2_COPYPEN) {
    out->Colour = FromPixel(c);
    return true;
  }
  out->OriginX = dc->Origin.x + dc->S.BrushOrg.x;
  out->OriginY = dc->Origin.y + dc->S.BrushOrg.y;
  uint32_t bk = ToPixel(dc->S.BkColor), tx = ToPixel(dc->S.TextColor);
  if (b->Style == BS_HATCHED) {
    bool opaque = dc->S.BkMode == OPAQUE;
    out->Tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    auto* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(out->Tile));
    int stride = cairo_image_surface_get_stride(out->Tile) / 4;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        bool on = (gdi::kHatchBits[b->Hatch][y] >> (7 - x)) & 1;
        px[y * stride + x] = on ? (0xFF000000u | fg) : opaque ? (0xFF000000u | bk) : 0;
      }
  } else {
    out->Tile = cairo_image_surface_create(CAIRO_FORMAT_RGB24, b->PatW, b->PatH);
    auto* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(out->Tile));
    int stride = cairo_image_surface_get_stride(out->Tile) / 4;
    for (int y = 0; y < b->PatH; ++y)
      for (int x = 0; x < b->PatW; ++x) {
        uint32_t v = b->Pattern[size_t(y) * b->PatW + x];
        px[y * stride + x] = b->PatMono ? (v ? bk : tx) : v;
      }
  }
  cairo_surface_mark_dirty(out->Tile);
  return true;
}

// How the pen strokes: width in device pixels, ends, joins, dashes, colour and the colour of
// the gaps (opaque styled pens).
struct Stroker {
  bool None = true;
  double Width = 1;
  double Offset = 0.5;  // pixel centres: odd widths sit on them, even ones between
  cairo_line_cap_t Cap = CAIRO_LINE_CAP_BUTT;
  cairo_line_join_t Join = CAIRO_LINE_JOIN_MITER;
  std::vector<double> Dashes;
  Rgb Colour{0, 0, 0};
  bool GapsOpaque = false;
  Rgb Gap{1, 1, 1};
  void Use(cairo_t* cr) const {
    cairo_set_line_width(cr, Width);
    cairo_set_line_cap(cr, Cap);
    cairo_set_line_join(cr, Join);
    cairo_set_miter_limit(cr, 10.0);
  }
  void Stroke(cairo_t* cr) const {
    Use(cr);
    if (!Dashes.empty() && GapsOpaque) {
      cairo_set_dash(cr, nullptr, 0, 0);
      cairo_set_source_rgb(cr, Gap.R, Gap.G, Gap.B);
      cairo_stroke_preserve(cr);
    }
    cairo_set_dash(cr, Dashes.empty() ? nullptr : Dashes.data(), int(Dashes.size()), 0);
    cairo_set_source_rgb(cr, Colour.R, Colour.G, Colour.B);
    cairo_stroke(cr);
  }
};

bool MakeStroker(DC* dc, Stroker& st) {
  Pen* pen = CurrentPen(dc);
  if (pen->Kind() == PS_NULL) return true;
  uint32_t c;
  bool none;
  if (!PaperColour(dc->S.Rop2, PenRgb(dc, pen), c, none)) return false;
  if (none) return true;
  st.None = false;
  st.Colour = FromPixel(c);
  double w = pen->Geometric ? std::max(1.0, pen->Width * std::fabs(dc->ScaleX())) : 1.0;
  bool wide = pen->Geometric && w > 1.0;
  st.Width = w;
  st.Offset = (int(std::lround(w)) & 1) ? 0.5 : 0.0;
  if (wide) {
    UINT cap = pen->Ext ? pen->Cap() : PS_ENDCAP_ROUND;
    UINT join = pen->Ext ? (pen->Style & PS_JOIN_MASK) : PS_JOIN_ROUND;
    st.Cap = cap == PS_ENDCAP_ROUND ? CAIRO_LINE_CAP_ROUND : cap == PS_ENDCAP_SQUARE ? CAIRO_LINE_CAP_SQUARE
                                                                                      : CAIRO_LINE_CAP_BUTT;
    st.Join = join == PS_JOIN_ROUND ? CAIRO_LINE_JOIN_ROUND : join == PS_JOIN_BEVEL ? CAIRO_LINE_JOIN_BEVEL
                                                                                     : CAIRO_LINE_JOIN_MITER;
    switch (pen->Kind()) {
      case PS_DASH: st.Dashes = {3 * w, w}; break;
      case PS_DOT: st.Dashes = {w, w}; break;
      case PS_DASHDOT: st.Dashes = {3 * w, w, w, w}; break;
      case PS_DASHDOTDOT: st.Dashes = {3 * w, w, w, w, w, w}; break;
      case PS_USERSTYLE:
        for (DWORD e : pen->UserStyle) st.Dashes.push_back(double(e));
        break;
      default: break;
    }
  } else {
    std::vector<uint8_t> user;
    const std::vector<uint8_t>* pat = CosmeticPattern(pen);
    if (pen->Kind() == PS_USERSTYLE) {
      for (DWORD e : pen->UserStyle) st.Dashes.push_back(std::max(1.0, double(e)));
    } else if (pat) {
      // Runs of the per-pixel pattern.
      size_t i = 0;
      while (i < pat->size()) {
        size_t j = i;
        while (j < pat->size() && (*pat)[j] == (*pat)[i]) ++j;
        st.Dashes.push_back(double(j - i));
        i = j;
      }
      if ((*pat)[0] == 0) st.Dashes.insert(st.Dashes.begin(), 0.0);
      if (st.Dashes.size() % 2) st.Dashes.push_back(0.0);
    }
  }
  bool allZero = std::all_of(st.Dashes.begin(), st.Dashes.end(), [](double d) { return d <= 0; });
  if (allZero) st.Dashes.clear();
  st.GapsOpaque = dc->S.BkMode == OPAQUE;
  st.Gap = FromColorRef(dc->S.BkColor);
  return true;
}

void PolyPath(cairo_t* cr, const std::vector<POINT>& pts, bool closed, double off) {
  for (size_t i = 0; i < pts.size(); ++i) {
    if (i == 0) cairo_move_to(cr, pts[i].x + off, pts[i].y + off);
    else cairo_line_to(cr, pts[i].x + off, pts[i].y + off);
  }
  if (closed) cairo_close_path(cr);
}

// A rectangle with elliptical corners rx x ry (the whole box for an ellipse).
void RoundPath(cairo_t* cr, double x, double y, double w, double h, double rx, double ry) {
  if (w <= 0 || h <= 0) return;
  rx = std::min(rx, w / 2);
  ry = std::min(ry, h / 2);
  if (rx <= 0 || ry <= 0) {
    cairo_rectangle(cr, x, y, w, h);
    return;
  }
  auto corner = [&](double cx, double cy, double a0, double a1) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, a0, a1);
    cairo_restore(cr);
  };
  cairo_new_sub_path(cr);
  corner(x + w - rx, y + ry, -M_PI / 2, 0);
  corner(x + w - rx, y + h - ry, 0, M_PI / 2);
  corner(x + rx, y + h - ry, M_PI / 2, M_PI);
  corner(x + rx, y + ry, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

std::string Utf8(char32_t c) {
  std::string s;
  if (c < 0x80) s.push_back(char(c));
  else if (c < 0x800) {
    s.push_back(char(0xC0 | (c >> 6)));
    s.push_back(char(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    s.push_back(char(0xE0 | (c >> 12)));
    s.push_back(char(0x80 | ((c >> 6) & 0x3F)));
    s.push_back(char(0x80 | (c & 0x3F)));
  } else {
    s.push_back(char(0xF0 | (c >> 18)));
    s.push_back(char(0x80 | ((c >> 12) & 0x3F)));
    s.push_back(char(0x80 | ((c >> 6) & 0x3F)));
    s.push_back(char(0x80 | (c & 0x3F)));
  }
  return s;
}

}  // namespace

TVectorPage::~TVectorPage() {
  for (auto& f : FFaces) cairo_font_face_destroy(f.second);
  if (FOwn) cairo_surface_destroy(FOwn);
  if (FBitmap) DeleteObject(FBitmap);
}

void TVectorPage::TakeClip(DC* dc) {
  if (dc->ClipDirty) dc->Refresh();
  if (!FClip || dc->ClipSerial != FClipSerial) {
    // Rebuilt clips are often the same boxes again (a state saved and restored).
    auto same = [](const pixman_box32_t& a, const pixman_box32_t& b) {
      return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
    };
    if (!FClip || !std::equal(FClip->begin(), FClip->end(), dc->ClipBoxes.begin(), dc->ClipBoxes.end(), same))
      FClip = std::make_shared<const ClipBoxes>(dc->ClipBoxes);
    FClipSerial = dc->ClipSerial;
  }
}

void TVectorPage::Add(DC* dc, Step s) {
  TakeClip(dc);
  if (FOwn) {
    cairo_t* cr = cairo_create(FOwn);
    cairo_scale(cr, 1.0 / FGrain, 1.0 / FGrain);
    ApplyClip(cr, *FClip);
    s(cr);
    cairo_destroy(cr);
    return;
  }
  FSteps.push_back(TStep{FClip, std::move(s)});
  FPixels.reset();
}

void TVectorPage::DrawPixels(cairo_t* cr, std::vector<TPixel> v) {
  // The last colour set at a place is the one it shows; then one path of unit squares for each
  // colour.
  std::stable_sort(v.begin(), v.end(),
                   [](const TPixel& a, const TPixel& b) { return a.Y != b.Y ? a.Y < b.Y : a.X < b.X; });
  size_t n = 0;
  for (size_t i = 0; i < v.size(); ++i)
    if (i + 1 == v.size() || v[i + 1].X != v[i].X || v[i + 1].Y != v[i].Y) v[n++] = v[i];
  v.resize(n);
  std::stable_sort(v.begin(), v.end(), [](const TPixel& a, const TPixel& b) { return a.Rgb < b.Rgb; });
  for (size_t i = 0, j = 0; i < v.size(); i = j) {
    for (j = i; j < v.size() && v[j].Rgb == v[i].Rgb; ++j) cairo_rectangle(cr, v[j].X, v[j].Y, 1, 1);
    const Rgb c = FromPixel(v[i].Rgb);
    cairo_set_source_rgb(cr, c.R, c.G, c.B);
    cairo_fill(cr);
  }
}

bool TVectorPage::Pixel(DC* dc, int64_t x, int64_t y, COLORREF color) {
  const TPixel p{int32_t(x), int32_t(y), ToPixel(color)};
  if (FOwn) {
    Add(dc, [p](cairo_t* cr) { DrawPixels(cr, {p}); });
    return true;
  }
  TakeClip(dc);
  if (FPixels && !FSteps.empty() && FSteps.back().Clip == FClip) {
    FPixels->push_back(p);
    return true;
  }
  auto pixels = std::make_shared<std::vector<TPixel>>(1, p);
  FSteps.push_back(TStep{FClip, [pixels](cairo_t* cr) { DrawPixels(cr, *pixels); }});
  FPixels = std::move(pixels);
  return true;
}

void TVectorPage::Play(cairo_t* cr) const {
  // A document's surface keeps every operation with a copy of its clip: the steps under a clip
  // of many boxes are drawn as one group, placed through the clip once. An image surface draws
  // through the clip directly.
  constexpr size_t kGroupedClip = 64;
  const bool image = cairo_surface_get_type(cairo_get_target(cr)) == CAIRO_SURFACE_TYPE_IMAGE;
  if (FOwn) {
    cairo_save(cr);
    cairo_scale(cr, FGrain, FGrain);
    cairo_set_source_surface(cr, FOwn, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
  }
  for (size_t i = 0, j = 0; i < FSteps.size(); i = j) {
    const ClipBoxes& clip = *FSteps[i].Clip;
    while (j < FSteps.size() && FSteps[j].Clip == FSteps[i].Clip) ++j;
    const bool grouped = !image && clip.size() > kGroupedClip;
    cairo_save(cr);
    if (grouped) cairo_push_group(cr);
    else ApplyClip(cr, clip);
    for (size_t k = i; k < j; ++k) {
      cairo_save(cr);
      FSteps[k].Draw(cr);
      cairo_restore(cr);
    }
    if (grouped) {
      cairo_pop_group_to_source(cr);
      ApplyClip(cr, clip);
      cairo_paint(cr);
    }
    cairo_restore(cr);
  }
}

bool TVectorPage::Stroke(DC* dc, const std::vector<POINT>& pts, bool closed) {
  Stroker st;
  if (!MakeStroker(dc, st)) return false;
  if (st.None || pts.size() < 2) return true;
  // A cosmetic line leaves out its last pixel: end half a pixel short along the last step.
  Add(dc, [st, pts, closed](cairo_t* cr) {
    PolyPath(cr, pts, closed, st.Offset);
    st.Stroke(cr);
  });
  return true;
}

bool TVectorPage::Shape(DC* dc, const std::vector<std::vector<POINT>>& polys, int fillMode) {
  Stroker st;
  std::shared_ptr<Fill> fill;
  if (!MakeStroker(dc, st) || !MakeFill(dc, CurrentBrush(dc), dc->S.Rop2, fill)) return false;
  Add(dc, [st, fill, polys, fillMode](cairo_t* cr) {
    if (!fill->None) {
      for (const auto& p : polys) PolyPath(cr, p, true, 0.5);
      cairo_set_fill_rule(cr, fillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
      fill->Use(cr);
      cairo_fill(cr);
    }
    if (!st.None) {
      for (const auto& p : polys) PolyPath(cr, p, true, st.Offset);
      st.Stroke(cr);
    }
  });
  return true;
}

bool TVectorPage::RoundBox(DC* dc, int64_t l, int64_t t, int64_t r, int64_t b, int64_t cw, int64_t ch) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  Stroker st;
  std::shared_ptr<Fill> fill;
  if (!MakeStroker(dc, st) || !MakeFill(dc, CurrentBrush(dc), dc->S.Rop2, fill)) return false;
  bool inside = CurrentPen(dc)->Kind() == PS_INSIDEFRAME;
  Add(dc, [=](cairo_t* cr) {
    // The outline's centre line runs through the pixel centres of the box's edge pixels; a
    // shape without outline fills one pixel less at right and bottom.
    double x = double(l), y = double(t), w = double(r - l), h = double(b - t);
    if (st.None) {
      w -= 1;
      h -= 1;
    }
    double inset = st.None ? 0 : inside ? st.Width / 2 : 0.5;
    double ex = x + inset, ey = y + inset, ew = w - 2 * inset, eh = h - 2 * inset;
    if (!fill->None) {
      RoundPath(cr, st.None ? x : ex, st.None ? y : ey, st.None ? w : ew, st.None ? h : eh, cw / 2.0, ch / 2.0);
      fill->Use(cr);
      cairo_fill(cr);
    }
    if (!st.None) {
      RoundPath(cr, ex, ey, ew, eh, cw / 2.0, ch / 2.0);
      st.Stroke(cr);
    }
  });
  return true;
}

bool TVectorPage::FillBox(DC* dc, int64_t l, int64_t t, int64_t r, int64_t b, const Brush* br, int rop) {
  std::shared_ptr<Fill> fill;
  if (!MakeFill(dc, br, rop, fill)) return false;
  if (fill->None) return true;
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  Add(dc, [=](cairo_t* cr) {
    cairo_rectangle(cr, double(l), double(t), double(r - l), double(b - t));
    fill->Use(cr);
    cairo_fill(cr);
  });
  return true;
}

bool TVectorPage::Image(DC* dc, int64_t l, int64_t t, int64_t r, int64_t b, const uint32_t* px, int w, int h,
                        bool alpha) {
  if (w <= 0 || h <= 0) return true;
  cairo_surface_t* img = cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, w, h);
  if (cairo_surface_status(img) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(img);
    return false;
  }
  uint8_t* data = cairo_image_surface_get_data(img);
  int stride = cairo_image_surface_get_stride(img);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + ptrdiff_t(y) * stride);
    for (int x = 0; x < w; ++x) row[x] = alpha ? px[size_t(y) * w + x] : (px[size_t(y) * w + x] | 0xFF000000u);
  }
  cairo_surface_mark_dirty(img);
  std::shared_ptr<cairo_surface_t> keep(img, cairo_surface_destroy);
  Add(dc, [=](cairo_t* cr) {
    cairo_translate(cr, double(l), double(t));
    cairo_scale(cr, double(r - l) / w, double(b - t) / h);
    cairo_set_source_surface(cr, keep.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
  });
  return true;
}

bool TVectorPage::Text(DC* dc, const TextRunOut& run) {
  auto* face = static_cast<FT_Face>(run.FtFace);
  // Cairo gets a face of its own, opened from the same file: it keeps the size it last set on
  // a face and would otherwise load glyphs at whatever size the drawing layer left behind.
  // Emboldening is part of the face's options, so that a bold run never changes the face of a
  // regular one; slanting is done by the font matrix.
  std::string key = run.FontFile + '\n' + std::to_string(run.FaceIndex) + (run.Embolden ? "b" : "r");
  cairo_font_face_t*& cf = FFaces[key];
  if (!cf) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(run.FontFile.c_str()));
    FcPatternAddInteger(pattern, FC_INDEX, run.FaceIndex);
    FcPatternAddBool(pattern, FC_EMBOLDEN, run.Embolden ? FcTrue : FcFalse);
    cf = cairo_ft_font_face_create_for_pattern(pattern);
    FcPatternDestroy(pattern);
  }
  // Glyphs of the face at the layer's own positions; one cluster per character keeps the
  // text searchable and selectable.
  std::vector<cairo_glyph_t> glyphs;
  std::vector<cairo_text_cluster_t> clusters;
  std::string utf8;
  for (size_t i = 0; i < run.Text.size(); ++i) {
    std::string u = Utf8(run.Text[i]);
    utf8 += u;
    glyphs.push_back(cairo_glyph_t{FT_Get_Char_Index(face, FT_ULong(run.Text[i])), run.X[i], run.Y[i]});
    clusters.push_back(cairo_text_cluster_t{int(u.size()), 1});
  }
  cairo_font_face_t* fontFace = cairo_font_face_reference(cf);
  std::shared_ptr<cairo_font_face_t> keep(fontFace, cairo_font_face_destroy);
  Rgb colour = FromColorRef(run.Color);
  bool clipped = run.Clip != nullptr;
  RECT clip = clipped ? *run.Clip : RECT{};
  auto quads = run.Quads;
  int em = run.Em;
  double angle = run.Angle;
  bool oblique = run.Oblique;
  Add(dc, [=](cairo_t* cr) {
    auto quadsOf = [&](bool after) {
      for (const auto& q : quads) {
        if (q.After != after) continue;
        cairo_save(cr);
        if (q.Clipped) ClipToRect(cr, clip);
        cairo_move_to(cr, q.X[0], q.Y[0]);
        for (int k = 1; k < 4; ++k) cairo_line_to(cr, q.X[k], q.Y[k]);
        cairo_close_path(cr);
        Rgb c = FromColorRef(q.Color);
        cairo_set_source_rgb(cr, c.R, c.G, c.B);
        cairo_fill(cr);
        cairo_restore(cr);
      }
    };
    quadsOf(false);
    cairo_save(cr);
    if (clipped) ClipToRect(cr, clip);
    cairo_set_font_face(cr, keep.get());
    cairo_matrix_t m;
    cairo_matrix_init_rotate(&m, -angle);
    cairo_matrix_scale(&m, em, em);
    if (oblique) {
      // Tops lean to the right; font space runs downwards.
      cairo_matrix_t slant;
      cairo_matrix_init(&slant, 1, 0, -kSyntheticSlant, 1, 0, 0);
      cairo_matrix_multiply(&m, &slant, &m);
    }
    cairo_set_font_matrix(cr, &m);
    cairo_set_source_rgb(cr, colour.R, colour.G, colour.B);
    cairo_show_text_glyphs(cr, utf8.data(), int(utf8.size()), glyphs.data(), int(glyphs.size()), clusters.data(),
                           int(clusters.size()), cairo_text_cluster_flags_t(0));
    cairo_restore(cr);
    quadsOf(true);
  });
  return true;
}

void TVectorPage::Render(cairo_t* cr) const {
  if (FBitmap) {
    cairo_surface_t* img = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(FBits),
                                                               CAIRO_FORMAT_RGB24, FWidth, FHeight, FWidth * 4);
    cairo_set_source_surface(cr, img, 0, 0);
    cairo_paint(cr);
    cairo_surface_destroy(img);
    return;
  }
  Play(cr);
}

int TVectorPage::PartGrain(int64_t pixels) {
  // Each part plays every step so far: once the parts have cost a few pages of pixels, or the
  // steps have been played many times over, the page keeps its own pixels instead.
  if (FOwn) return FGrain;
  FPartPixels += pixels;
  if (++FParts <= 256 && FPartPixels <= 4 * int64_t(FWidth) * FHeight) return 1;
  KeepPixels();
  return FOwn ? FGrain : 0;
}

void TVectorPage::KeepPixels() {
  int g = 1;
  while (int64_t((FWidth + g - 1) / g) * ((FHeight + g - 1) / g) > kOwnPixels) ++g;
  cairo_surface_t* own = cairo_image_surface_create(CAIRO_FORMAT_RGB24, (FWidth + g - 1) / g, (FHeight + g - 1) / g);
  if (cairo_surface_status(own) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(own);
    return;
  }
  cairo_t* cr = cairo_create(own);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_scale(cr, 1.0 / g, 1.0 / g);
  Play(cr);
  cairo_destroy(cr);
  FOwn = own;
  FGrain = g;
  FSteps.clear();
  FPixels.reset();
}

void TVectorPage::PaintPart(int64_t x0, int64_t y0, int w, int h, uint32_t* px) {
  if (FOwn) {
    // Each of the page's own pixels stands for a square of the grain's side.
    cairo_surface_flush(FOwn);
    const uint8_t* data = cairo_image_surface_get_data(FOwn);
    const int stride = cairo_image_surface_get_stride(FOwn);
    for (int y = 0; y < h; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(data + ptrdiff_t((y0 + y) / FGrain) * stride);
      for (int x = 0; x < w; ++x) px[size_t(y) * w + x] = row[(x0 + x) / FGrain] & 0xFFFFFF;
    }
    return;
  }
  cairo_surface_t* img =
      cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(px), CAIRO_FORMAT_RGB24, w, h, w * 4);
  cairo_t* cr = cairo_create(img);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_translate(cr, -double(x0), -double(y0));
  Play(cr);
  cairo_destroy(cr);
  cairo_surface_flush(img);
  cairo_surface_destroy(img);
  for (int64_t i = 0, n = int64_t(w) * h; i < n; ++i) px[i] &= 0xFFFFFF;
}

void TVectorPage::Rasterize(DC* dc) {
  if (FBitmap) return;
  BITMAPINFO bi;
  bi.bmiHeader.biWidth = FWidth;
  bi.bmiHeader.biHeight = -FHeight;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  FBitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!FBitmap) return;  // out of memory: the page stays as it is and the operation draws nothing
  FBits = static_cast<uint32_t*>(bits);
  cairo_surface_t* img = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(FBits),
                                                             CAIRO_FORMAT_RGB24, FWidth, FHeight, FWidth * 4);
  cairo_t* cr = cairo_create(img);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  Play(cr);
  cairo_destroy(cr);
  cairo_surface_flush(img);
  cairo_surface_destroy(img);
  FSteps.clear();
  FPixels.reset();
  if (FOwn) cairo_surface_destroy(FOwn);
  FOwn = nullptr;
  HDC h = reinterpret_cast<HDC>(dc->handle);
  dc->S.Bitmap = ToObj(FBitmap);
  for (auto& s : dc->Saved) s.Bitmap = ToObj(FBitmap);
  if (auto* b = As<gdi::Bitmap>(FBitmap, Kind::Bitmap)) b->SelectedIn = h;
}

void TVectorPage::Release(DC* dc) {
  if (!FBitmap) return;
  if (auto* b = As<gdi::Bitmap>(FBitmap, Kind::Bitmap)) b->SelectedIn = nullptr;
  if (dc->S.Bitmap == ToObj(FBitmap)) dc->S.Bitmap = nullptr;
  for (auto& s : dc->Saved)
    if (s.Bitmap == ToObj(FBitmap)) s.Bitmap = nullptr;
  dc->Invalidate();
}
