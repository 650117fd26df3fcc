#pragma once
// What all bitmap filters share: the region rectangle, the registry of filter classes, the
// ordered filter list of a picture and the picture that draws through it, the Lanczos-3
// resampler, and the hooks the drawing surface uses (gradient rotation, constant-alpha blend).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chart/filters.h"
#include "chart/gradient.h"

// The filter's rectangle for a bitmap (its region, or the whole bitmap; cut to the bitmap) and
// FilterRect over it.
TFilterRect FilterRegionRect(TPlotFilter& Filter, const TFilterBitmap& Bitmap);
void ApplyFilter(TPlotFilter& Filter, TFilterBitmap& Bitmap);

// Filter classes by name, so that a stored list can make them again. The 21 filters are
// registered by RegisterStandardFilters (which also installs the gradient rotation hook).
using TFilterFactory = std::function<std::unique_ptr<TPlotFilter>()>;
using TFilterCopier = std::function<void(const TPlotFilter& Source, TPlotFilter& Dest)>;
template <class T>
void RegisterFilterClass(const std::string& Name);
void RegisterFilterClass(const std::string& Name, const std::type_info& Type, TFilterFactory Factory,
                         TFilterCopier Copier);
void RegisterStandardFilters();
const std::vector<std::string>& RegisteredFilterClasses();
// A new filter of the class with its defaults; ChartException for an unknown name.
std::unique_ptr<TPlotFilter> CreateFilter(const std::string& ClassName);
std::string FilterClassName(const TPlotFilter& Filter);
// Runs a free-standing filter of the class on the bitmap.
void ApplyFilterClass(const std::string& ClassName, TFilterBitmap& Bitmap);

// The filters of a picture in the order they are applied.
class TFilterItems {
public:
  TFilterItems() = default;
  TFilterItems(const TFilterItems&) = delete;
  TFilterItems& operator=(const TFilterItems&) = delete;
  int Count() const { return int(FItems.size()); }
  TPlotFilter* Item(int I) const { return FItems.at(size_t(I)).get(); }
  // Appends a filter of the class with its defaults.
  TPlotFilter* AddFilter(const std::string& ClassName);
  template <class T>
  T* Add() {
    FItems.push_back(std::make_unique<T>());
    return static_cast<T*>(FItems.back().get());
  }
  void Clear() { FItems.clear(); }
  void Delete(int I) { FItems.erase(FItems.begin() + I); }
  // Every enabled filter in list order.
  void ApplyAll(TFilterBitmap& Bitmap) const;
  // Filters of the same classes with the same settings.
  void Assign(const TFilterItems& Source);

private:
  std::vector<std::unique_ptr<TPlotFilter>> FItems;
};

// A picture carrying filters: FilteredGraphic is its image after the filters (the picture's own
// image never changes).
class TPlotPicture {
public:
  TPlotPicture() = default;
  TPlotPicture(const TPlotPicture&) = delete;
  TPlotPicture& operator=(const TPlotPicture&) = delete;
  // The list is created on the first read.
  TFilterItems& Filters();
  bool HasFilters() const { return FFilters && FFilters->Count() > 0; }
  void ClearFilters() { FFilters.reset(); }
  // The picture's image (empty: no graphic).
  const TFilterBitmap& Graphic() const { return FGraphic; }
  void SetGraphic(const TFilterBitmap& Value) { FGraphic = Value; }
  bool Empty() const { return FGraphic.Width <= 0 || FGraphic.Height <= 0; }
  // The image itself without filters, else a filtered copy.
  const TFilterBitmap& FilteredGraphic();
  void Assign(const TPlotPicture& Source);

private:
  std::unique_ptr<TFilterItems> FFilters;
  TFilterBitmap FGraphic;
  TFilterBitmap FFiltered;
};

// Draws Source scaled to Dest's size into Dest: Lanczos-3 in two passes with integer weights
// (scaled by 1024). Nothing happens unless all four sizes are above 1.
void SmoothResample(const TFilterBitmap& Source, TFilterBitmap& Dest);
// One axis' contributors: per output, the source indices (inside the source) and weights.
struct TContributor {
  int Index;
  int Weight;
};
std::vector<std::vector<TContributor>> ResampleContributors(int Outputs, int Sources, double Scale);

// The system's constant-alpha blend is built in here: loading it always succeeds.
bool LoadAlphaBlend();

template <class T>
void RegisterFilterClass(const std::string& Name) {
  RegisterFilterClass(
      Name, typeid(T), [] { return std::make_unique<T>(); },
      [](const TPlotFilter& S, TPlotFilter& D) { static_cast<T&>(D) = static_cast<const T&>(S); });
}

// Scales the whole bitmap to Width x Height with the resampler (nothing for sizes 0 or less).
class TResizeFilter : public TPlotFilter {
public:
  int Width = 0, Height = 0;
  std::string FilterName() const override { return chartmsg::FilterResize; }
  void FilterRect(TFilterBitmap& B, TFilterRect R) override;
  void AddEditorControls(TFilterEditorBuilder& Builder, TFilterChangeEvent Change) override;
};

class TReader;
class TWriter;
class TFiler;
// The stored form of a filter list (a collection value: per filter its "ItemClass" and the
// properties that differ from their declared defaults). Reading replaces the list; an unknown
// class ends the reading with ChartException and keeps the filters read before it.
void WriteFilterItems(TWriter& Writer, const TFilterItems& Items);
void ReadFilterItems(TReader& Reader, TFilterItems& Items);
// Adds "FilterItems" to a picture's stored form (written only when there are filters).
void DefineFilterItems(TFiler& Filer, TPlotPicture& Picture);
