// The stored form of a picture's filter list in the class library's value format.
#include <map>
#include <optional>

#include "chart/filter_framework.h"
#include "classlib/filer.h"

namespace {

// One stored property of a filter class: written when it differs from its declared default (or
// always, without one), read back by name.
struct TFilterProp {
  // ReadFilterItems picks the property by this name. Write puts out name and value together or
  // nothing at all, while Read takes only the value because the name has already been read.
  std::string Name;
  std::function<void(TWriter&, const TPlotFilter&)> Write;
  std::function<void(TReader&, TPlotFilter&)> Read;
};

// Overloads so that Prop picks the stored kind from the member's type.
void WriteValue(TWriter& W, int V) { W.WriteInteger(V); }
void WriteValue(TWriter& W, bool V) { W.WriteBoolean(V); }
void WriteValue(TWriter& W, double V) { W.WriteFloat(V); }
void ReadValue(TReader& R, int& V) { V = R.ReadInteger(); }
void ReadValue(TReader& R, bool& V) { V = R.ReadBoolean(); }
void ReadValue(TReader& R, double& V) { V = R.ReadFloat(); }

// Makes the property from a pointer to member. Both functions cast the filter to T unchecked,
// which holds only while the entry stands under T's own class name in Props.
template <class T, class V>
TFilterProp Prop(const std::string& Name, V T::*Member, std::optional<V> Default) {
  return TFilterProp{Name,
                     [=](TWriter& W, const TPlotFilter& F) {
                       const V& v = static_cast<const T&>(F).*Member;
                       // A bevel Size of 15 writes nothing and 20 writes the property. Without a
                       // default, as for the rotation's Angle, the value is written each time.
                       if (Default && v == *Default) return;
                       W.WritePropName(Name);
                       WriteValue(W, v);
                     },
                     [=](TReader& R, TPlotFilter& F) { ReadValue(R, static_cast<T&>(F).*Member); }};
}

// An enumeration stored by the names of its values.
template <class T, class E>
TFilterProp EnumProp(const std::string& Name, E T::*Member, E Default, std::vector<std::string> Names) {
  // Names is indexed by the enumeration's value, so its order has to match; a value beyond the
  // list makes at() throw instead of storing a wrong name.
  return TFilterProp{Name,
                     [=](TWriter& W, const TPlotFilter& F) {
                       const E v = static_cast<const T&>(F).*Member;
                       if (v == Default) return;
                       W.WritePropName(Name);
                       W.WriteIdent(Names.at(size_t(v)));
                     },
                     [=](TReader& R, TPlotFilter& F) {
                       // An identifier that is not in Names is read past and leaves the member
                       // unchanged.
                       const std::string id = R.ReadIdent();
                       for (size_t i = 0; i < Names.size(); ++i)
                         if (id == Names[i]) static_cast<T&>(F).*Member = E(i);
                     }};
}

// Amount and Percent for the filters that share them; only the default of Amount differs, 5 for
// three of them and 70 for gamma correction.
template <class T>
std::vector<TFilterProp> AmountProps(int Default) {
  return {Prop<T, int>("Amount", &T::Amount, Default), Prop<T, bool>("Percent", &T::Percent, true)};
}

// The stored properties by registered class name. A default here must equal the value a newly
// created filter has, because a skipped property is not read back and the new filter simply keeps
// its own. Classes with nothing beyond the common properties, such as TInvertFilter, have no
// entry, so callers must expect a failed lookup.
const std::map<std::string, std::vector<TFilterProp>>& Props() {
  static const std::map<std::string, std::vector<TFilterProp>> p = {
      {"TGrayScaleFilter",
       {EnumProp<TGrayScaleFilter, TGrayMethod>("Method", &TGrayScaleFilter::Method, gmSimple,
                                                GrayMethodNames())}},
      {"TMosaicFilter", AmountProps<TMosaicFilter>(5)},
      {"TBrightnessFilter", AmountProps<TBrightnessFilter>(5)},
      {"TContrastFilter", AmountProps<TContrastFilter>(5)},
      {"TGammaCorrectionFilter", AmountProps<TGammaCorrectionFilter>(70)},
      {"TColorFilter",
       {Prop<TColorFilter, int>("Red", &TColorFilter::Red, 0), Prop<TColorFilter, int>("Green", &TColorFilter::Green, 0),
        Prop<TColorFilter, int>("Blue", &TColorFilter::Blue, 0)}},
      {"THueLumSatFilter",
       {Prop<THueLumSatFilter, int>("Hue", &THueLumSatFilter::Hue, 0),
        Prop<THueLumSatFilter, int>("Luminance", &THueLumSatFilter::Luminance, 0),
        Prop<THueLumSatFilter, int>("Saturation", &THueLumSatFilter::Saturation, 0)}},
      {"TBlurFilter",
       {Prop<TBlurFilter, int>("Amount", &TBlurFilter::Amount, 1), Prop<TBlurFilter, int>("Steps", &TBlurFilter::Steps, 1)}},
      {"TResizeFilter",
       {Prop<TResizeFilter, int>("Width", &TResizeFilter::Width, 0),
        Prop<TResizeFilter, int>("Height", &TResizeFilter::Height, 0)}},
      {"TCropFilter",
       {Prop<TCropFilter, int>("Left", &TCropFilter::Left, 0), Prop<TCropFilter, int>("Top", &TCropFilter::Top, 0),
        Prop<TCropFilter, int>("Width", &TCropFilter::Width, 0), Prop<TCropFilter, int>("Height", &TCropFilter::Height, 0),
        Prop<TCropFilter, bool>("Smooth", &TCropFilter::Smooth, false)}},
      {"TZoomFilter",
       {Prop<TZoomFilter, double>("Percent", &TZoomFilter::Percent, std::nullopt),
        Prop<TZoomFilter, bool>("Smooth", &TZoomFilter::Smooth, false)}},
      {"TRotateFilter",
       {Prop<TRotateFilter, double>("Angle", &TRotateFilter::Angle, std::nullopt),
        Prop<TRotateFilter, bool>("AutoSize", &TRotateFilter::AutoSize, true),
        Prop<TRotateFilter, int>("BackColor", &TRotateFilter::BackColor, int(clWhite))}},
      {"TMirrorFilter",
       {EnumProp<TMirrorFilter, TMirrorDirection>("Direction", &TMirrorFilter::Direction, mdDown,
                                                  MirrorDirectionNames())}},
      {"TTileFilter",
       {Prop<TTileFilter, int>("NumCols", &TTileFilter::NumCols, 3), Prop<TTileFilter, int>("NumRows", &TTileFilter::NumRows, 3)}},
      {"TBevelFilter",
       {Prop<TBevelFilter, int>("Bright", &TBevelFilter::Bright, 64), Prop<TBevelFilter, int>("Size", &TBevelFilter::Size, 15)}},
  };
  return p;
}

// The properties every filter has: Enabled and its region's four values.
int& RegionValue(TFilterRegion& R, const std::string& Name) {
  // Returns a reference so that writing and reading share one mapping from names to fields.
  return Name == "Region.Left" ? R.Left : Name == "Region.Top" ? R.Top : Name == "Region.Width" ? R.Width : R.Height;
}

}  // namespace

// Writes the collection mark, then one list per filter, then the end of the collection. In each
// list ItemClass comes first, because the reader needs the class before it can make the filter and
// understand the other properties.
void WriteFilterItems(TWriter& W, const TFilterItems& Items) {
  W.WriteValue(TValueType::vaCollection);
  for (int i = 0; i < Items.Count(); ++i) {
    TPlotFilter& f = *Items.Item(i);
    const std::string name = FilterClassName(f);
    W.WriteListBegin();
    W.WritePropName("ItemClass");
    W.WriteString(name);
    // Only false is stored; a filter without the property keeps the value it was created with.
    if (!f.Enabled) {
      W.WritePropName("Enabled");
      W.WriteBoolean(false);
    }
    if (f.HasRegion())
      for (const char* n : {"Region.Left", "Region.Top", "Region.Width", "Region.Height"}) {
        const int v = RegionValue(f.Region(), n);
        // Zeros are left out: a region with only Left = 10 stores just "Region.Left". Four zeros
        // store nothing, and such a region covers the whole bitmap, as having no region does.
        if (v == 0) continue;
        W.WritePropName(n);
        W.WriteInteger(v);
      }
    auto it = Props().find(name);
    if (it != Props().end())
      for (const TFilterProp& p : it->second) p.Write(W, f);
    W.WriteListEnd();
  }
  W.WriteListEnd();
}

void ReadFilterItems(TReader& R, TFilterItems& Items) {
  // A null value is consumed and leaves the existing list as it is.
  if (R.NextValue() == TValueType::vaNull) {
    R.ReadValue();
    return;
  }
  // The list is emptied before the kind of value is checked, so a value that is not a collection
  // throws and leaves an empty list.
  Items.Clear();
  if (R.ReadValue() != TValueType::vaCollection) throw ChartException("Invalid property value");
  while (!R.EndOfList()) {
    const TValueType t = R.NextValue();
    // An item may have an integer in front of its list; it is read past and not used.
    if (t == TValueType::vaInt8 || t == TValueType::vaInt16 || t == TValueType::vaInt32) R.ReadInteger();
    R.ReadListBegin();
    // The first property's name is read but not compared: its value is taken as the class name,
    // which relies on the order WriteFilterItems keeps.
    R.ReadStr();
    const std::string name = R.ReadString();
    // The filter joins the list before its properties are read, so an error in one of them leaves
    // it there with the values read so far.
    TPlotFilter* f = Items.AddFilter(name);
    auto it = Props().find(name);
    while (!R.EndOfList()) {
      const std::string prop = R.ReadStr();
      if (prop == "Enabled") {
        f->Enabled = R.ReadBoolean();
      } else if (prop.rfind("Region.", 0) == 0) {
        // Parts of the region that were not stored keep their values, so the order of the four
        // does not matter.
        RegionValue(f->Region(), prop) = R.ReadInteger();
      } else {
        const TFilterProp* p = nullptr;
        if (it != Props().end())
          for (const TFilterProp& q : it->second)
            if (q.Name == prop) p = &q;
        // An unknown property ends the reading instead of being skipped.
        if (!p) throw ChartException("Error reading " + name + "." + prop + ": Property does not exist");
        p->Read(R, *f);
      }
    }
    // Closes this filter's list; the call after the loop closes the collection.
    R.ReadListEnd();
  }
  R.ReadListEnd();
}

// Whether there is anything to write is decided now, by HasFilters, while the list is made only if
// a callback runs. Both callbacks refer to Picture, so it has to exist for as long as the filer
// may call them.
void DefineFilterItems(TFiler& Filer, TPlotPicture& Picture) {
  Filer.DefineProperty(
      "FilterItems", [&Picture](TReader* R) { ReadFilterItems(*R, Picture.Filters()); },
      [&Picture](TWriter* W) { WriteFilterItems(*W, Picture.Filters()); }, Picture.HasFilters());
}
