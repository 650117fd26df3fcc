/*
 * Keeps the registry of filter classes, runs filters over bitmaps and resamples bitmaps. A
 * picture's filtered image starts as a copy of its graphic, and each enabled filter in its list
 * then changes that copy through ApplyFilter, which works out the rectangle first. Lists are
 * filled and copied through the registry, which makes a filter from its class name and finds the
 * name from an object's type. The registry is one shared object, and its lookups by name or type
 * first register the standard filters.
 */
#include "chart/filter_framework.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <typeindex>

namespace {
struct TFilterClass {
  std::string Name;
  TFilterFactory Factory;
  // Assigns one filter to another by casting both to the registered class, so both must really be
  // of that class.
  TFilterCopier Copier;
};
// Names keeps the order of registration, which the sorted map would lose; ByType finds the name
// for an existing object.
struct TRegistry {
  std::vector<std::string> Names;
  std::map<std::string, TFilterClass> ByName;
  std::map<std::type_index, std::string> ByType;
};
TRegistry& Registry() {
  static TRegistry r;
  return r;
}

// The Lanczos-3 kernel: sinc(T) times sinc(T/3), and 0 from a distance of 3 on. T = 0 is answered
// apart because the formula would divide 0 by 0. Between 1 and 2 it is negative: T = 1.5 gives
// about -0.135.
float Lanczos3(float T) {
  T = std::fabs(T);
  if (T == 0) return 1;
  if (T >= 3) return 0;
  const float pt = float(M_PI) * T;
  return (std::sin(pt) / pt) * (std::sin(pt / 3) / (pt / 3));
}
}  // namespace

TFilterRect FilterRegionRect(TPlotFilter& F, const TFilterBitmap& B) {
  const int W = B.Width, H = B.Height;
  if (!F.HasRegion()) return TFilterRect{0, 0, W - 1, H - 1};
  const TFilterRegion& g = F.Region();
  TFilterRect r;
  r.Left = g.Left;
  r.Top = g.Top;
  // Right and Bottom are inclusive. A width of 0 means up to the edge: with W = 100 and Left = 10,
  // Right becomes 99.
  r.Right = g.Width != 0 ? std::min(W - 1, g.Left + g.Width) : std::max(g.Left, W - 1);
  r.Bottom = g.Height != 0 ? std::min(H - 1, g.Top + g.Height) : std::max(g.Top, H - 1);
  // A region from a stored form may lie partly outside the bitmap: only the part inside counts.
  r.Left = std::clamp(r.Left, 0, std::max(0, W - 1));
  r.Top = std::clamp(r.Top, 0, std::max(0, H - 1));
  // Right and Bottom are cut only from above, so a region wholly to the left or above ends up
  // reversed: Left -50 with Width 20 gives Left 0 and Right -30. ApplyFilter takes that as nothing
  // to do.
  r.Right = std::min(r.Right, W - 1);
  r.Bottom = std::min(r.Bottom, H - 1);
  return r;
}

void ApplyFilter(TPlotFilter& F, TFilterBitmap& B) {
  if (B.Width <= 0 || B.Height <= 0) return;
  const TFilterRect r = FilterRegionRect(F, B);
  if (r.Right < r.Left || r.Bottom < r.Top) return;
  F.FilterRect(B, r);
}

void RegisterFilterClass(const std::string& Name, const std::type_info& Type, TFilterFactory Factory,
                         TFilterCopier Copier) {
  TRegistry& r = Registry();
  // The first registration of a name wins; a later one is ignored.
  if (r.ByName.count(Name)) return;
  r.Names.push_back(Name);
  r.ByName[Name] = TFilterClass{Name, std::move(Factory), std::move(Copier)};
  r.ByType[std::type_index(Type)] = Name;
}

const std::vector<std::string>& RegisteredFilterClasses() {
  RegisterStandardFilters();
  return Registry().Names;
}

std::unique_ptr<TPlotFilter> CreateFilter(const std::string& ClassName) {
  RegisterStandardFilters();
  auto it = Registry().ByName.find(ClassName);
  if (it == Registry().ByName.end()) throw ChartException("Class " + ClassName + " not found");
  return it->second.Factory();
}

// Looks up the object's actual class, so an unregistered descendant of a registered filter gives
// an empty name, not its ancestor's.
std::string FilterClassName(const TPlotFilter& F) {
  RegisterStandardFilters();
  auto it = Registry().ByType.find(std::type_index(typeid(F)));
  return it == Registry().ByType.end() ? std::string() : it->second;
}

void ApplyFilterClass(const std::string& ClassName, TFilterBitmap& B) {
  auto f = CreateFilter(ClassName);
  ApplyFilter(*f, B);
}

namespace {
void RotateGradientBitmap(const TCustomPlotGradient& G, TFilterBitmap& B) {
  TRotateFilter f;
  f.Angle = G.Angle();
  ApplyFilter(f, B);
}
}  // namespace

void RegisterStandardFilters() {
  // Stands before the done test, so each call fills an empty hook, while a hook that is already
  // set is kept.
  if (!GradientRotationHook) GradientRotationHook = RotateGradientBitmap;
  static bool done = false;
  if (done) return;
  done = true;
  RegisterFilterClass<TInvertFilter>("TInvertFilter");
  RegisterFilterClass<TGrayScaleFilter>("TGrayScaleFilter");
  RegisterFilterClass<TMosaicFilter>("TMosaicFilter");
  RegisterFilterClass<TFlipFilter>("TFlipFilter");
  RegisterFilterClass<TReverseFilter>("TReverseFilter");
  RegisterFilterClass<TBrightnessFilter>("TBrightnessFilter");
  RegisterFilterClass<TContrastFilter>("TContrastFilter");
  RegisterFilterClass<TColorFilter>("TColorFilter");
  RegisterFilterClass<THueLumSatFilter>("THueLumSatFilter");
  RegisterFilterClass<TBlurFilter>("TBlurFilter");
  RegisterFilterClass<TSharpenFilter>("TSharpenFilter");
  RegisterFilterClass<TGammaCorrectionFilter>("TGammaCorrectionFilter");
  RegisterFilterClass<TEmbossFilter>("TEmbossFilter");
  RegisterFilterClass<TSoftenFilter>("TSoftenFilter");
  RegisterFilterClass<TCropFilter>("TCropFilter");
  RegisterFilterClass<TResizeFilter>("TResizeFilter");
  RegisterFilterClass<TRotateFilter>("TRotateFilter");
  RegisterFilterClass<TMirrorFilter>("TMirrorFilter");
  RegisterFilterClass<TTileFilter>("TTileFilter");
  RegisterFilterClass<TBevelFilter>("TBevelFilter");
  RegisterFilterClass<TZoomFilter>("TZoomFilter");
}

// An unknown class throws before the list changes. The list owns the filter; the pointer stays
// valid while the list grows, until the filter is removed.
TPlotFilter* TFilterItems::AddFilter(const std::string& ClassName) {
  FItems.push_back(CreateFilter(ClassName));
  return FItems.back().get();
}

// Each filter works on the result of the one before, so order matters, and a region is fitted to
// the size the bitmap has by then.
void TFilterItems::ApplyAll(TFilterBitmap& B) const {
  for (const auto& f : FItems)
    if (f->Enabled) ApplyFilter(*f, B);
}

void TFilterItems::Assign(const TFilterItems& Source) {
  if (&Source == this) return;
  // Built aside so that a class the registry does not know throws while the old list is still
  // whole.
  std::vector<std::unique_ptr<TPlotFilter>> items;
  for (const auto& s : Source.FItems) {
    const std::string name = FilterClassName(*s);
    auto d = CreateFilter(name);
    Registry().ByName[name].Copier(*s, *d);
    items.push_back(std::move(d));
  }
  FItems = std::move(items);
}

TFilterItems& TPlotPicture::Filters() {
  if (!FFilters) FFilters = std::make_unique<TFilterItems>();
  return *FFilters;
}

const TFilterBitmap& TPlotPicture::FilteredGraphic() {
  if (Empty() || !HasFilters()) return FGraphic;
  // Starts again from the untouched graphic on each call, so filters do not pile up. The returned
  // reference shows the new result after the next call.
  FFiltered = FGraphic;
  FFilters->ApplyAll(FFiltered);
  return FFiltered;
}

void TPlotPicture::Assign(const TPlotPicture& Source) {
  if (&Source == this) return;
  // The filters are copied before the graphic, so if that throws, the graphic is still the old
  // one.
  if (Source.FFilters)
    Filters().Assign(*Source.FFilters);
  else
    FFilters.reset();
  FGraphic = Source.FGraphic;
}

std::vector<std::vector<TContributor>> ResampleContributors(int Outputs, int Sources, double Scale) {
  std::vector<std::vector<TContributor>> list(size_t(std::max(0, Outputs)));
  // When shrinking, the kernel is widened and its weights lowered to match, which keeps their sum
  // near 1024. Scale 0.5 gives a = 2, b = 6, c = 512: output 1 is centred on source 2, which
  // weighs 512, and its neighbours 1 and 3 weigh 311 each.
  const float f = float(Scale), a = 1 / f, b = 3 * a, x = std::min(f, 1.0f), c = 1024 * x;
  for (int i = 0; i < Outputs; ++i) {
    const float centre = float(i) * a;
    const int j0 = int(std::floor(centre - b)), j1 = int(std::ceil(centre + b));
    for (int j = j0; j <= j1; ++j) {
      const int w = int(std::nearbyint(Lanczos3(x * (centre - float(j))) * c));
      if (w == 0) continue;
      // Indices outside the source are mirrored back. With 5 sources, -1 becomes 1 and -2 becomes
      // 2, while 5 becomes 4 and 6 becomes 3.
      int k = j < 0 ? -j : j >= Sources ? 2 * Sources - j - 1 : j;
      if (k < 0) k = -k;
      // Windows reaching more than a source length beyond an edge mirror outside the source:
      // such indices take the nearest edge pixel.
      k = std::clamp(k, 0, Sources - 1);
      list[size_t(i)].push_back(TContributor{k, w});
    }
  }
  return list;
}

// Resamples rows into a bitmap of the new width and old height, then the columns of that into D.
// The early return also keeps the divisions below away from zero.
void SmoothResample(const TFilterBitmap& S, TFilterBitmap& D) {
  const int sw = S.Width, sh = S.Height, dw = D.Width, dh = D.Height;
  if (sw <= 1 || sh <= 1 || dw <= 1 || dh <= 1) return;
  // Measured between first and last pixels, so the ends meet: 5 to 9 pixels gives a scale of 2,
  // and output 8 is centred on source 4.
  const double fx = double(dw - 1) / (sw - 1), fy = double(dh - 1) / (sh - 1);
  // Takes the factor 1024 out again and limits the result to a byte; negative weights can push a
  // sum below 0 or above 255.
  auto clampSum = [](int64_t v) { return uint8_t(v < 0 ? 0 : v >= 256 * 1024 ? 255 : v >> 10); };
  TFilterBitmap work(dw, sh);
  const auto cx = ResampleContributors(dw, sw, fx);
  for (int y = 0; y < sh; ++y)
    for (int x = 0; x < dw; ++x)
      for (int k = 0; k < 3; ++k) {
        int64_t sum = 0;
        for (const TContributor& e : cx[size_t(x)]) sum += int64_t(e.Weight) * S.At(e.Index, y)[k];
        work.At(x, y)[k] = clampSum(sum);
      }
  const auto cy = ResampleContributors(dh, sh, fy);
  for (int x = 0; x < dw; ++x)
    for (int y = 0; y < dh; ++y)
      for (int k = 0; k < 3; ++k) {
        int64_t sum = 0;
        for (const TContributor& e : cy[size_t(y)]) sum += int64_t(e.Weight) * work.At(x, e.Index)[k];
        D.At(x, y)[k] = clampSum(sum);
      }
}

bool LoadAlphaBlend() { return true; }

// The rectangle is ignored: the whole bitmap is replaced, and later filters in the list see the
// new size.
void TResizeFilter::FilterRect(TFilterBitmap& B, TFilterRect) {
  if (Width <= 0 || Height <= 0) return;
  TFilterBitmap d(Width, Height);
  SmoothResample(B, d);
  B = std::move(d);
}
