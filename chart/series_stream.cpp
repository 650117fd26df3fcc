/*
 * Turns a series' points into a compact byte record and back. The writer first looks through the
 * points to decide which optional fields are needed, then writes the header and the records; the
 * reader checks the header and adds each point through AddPointXY inside an update block. Nothing
 * in a record names its fields, so the two sides must keep the same field order.
 */
#include "chart/series_stream.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

// Shifts produce the bytes, so the result does not depend on the machine's byte order: 0x0102 in
// two bytes is stored as 02 01. Bytes may be at most 8.
void WriteLe(TStream& S, uint64_t V, int Bytes) {
  uint8_t b[8];
  for (int i = 0; i < Bytes; ++i) b[i] = uint8_t(V >> (8 * i));
  S.WriteBuffer(b, Bytes);
}

uint64_t ReadLe(TStream& S, int Bytes) {
  uint8_t b[8] = {};
  S.ReadBuffer(b, Bytes);
  uint64_t v = 0;
  for (int i = 0; i < Bytes; ++i) v |= uint64_t(b[i]) << (8 * i);
  return v;
}

void WriteDouble(TStream& S, double V) {
  uint64_t bits;
  std::memcpy(&bits, &V, 8);
  WriteLe(S, bits, 8);
}

double ReadDouble(TStream& S) {
  const uint64_t bits = ReadLe(S, 8);
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}

// At most 255 bytes of a label, cut at a character boundary of its UTF-8 text.
std::string StoredLabel(const std::string& Text) {
  if (Text.size() <= 255) return Text;
  // Text[n] is the first byte left out. If it continues a character, the cut moves back to that
  // character's start: one occupying bytes 254 and 255 is dropped whole, and 254 bytes remain.
  size_t n = 255;
  while (n > 0 && (uint8_t(Text[n]) & 0xC0) == 0x80) --n;
  return Text.substr(0, n);
}

void WritePoint(TStream& S, const TPoint& P) {
  WriteLe(S, uint32_t(P.X), 4);
  WriteLe(S, uint32_t(P.Y), 4);
}

TPoint ReadPoint(TStream& S) {
  // Narrowing to 32 bits before the signed cast brings negative coordinates back: FFFFFFFF becomes
  // -1.
  const int32_t x = int32_t(uint32_t(ReadLe(S, 4)));
  return {x, int32_t(uint32_t(ReadLe(S, 4)))};
}

// 34 bytes: anchor, keep-anchor byte, arrow end, custom byte, box height, box top left, box width.
void WriteMarkPosition(TStream& S, const TSeriesMarkPosition& P) {
  WritePoint(S, P.AnchorPoint);
  WriteLe(S, P.KeepAnchor ? 1 : 0, 1);
  WritePoint(S, P.ArrowEnd);
  WriteLe(S, P.IsCustom ? 1 : 0, 1);
  WriteLe(S, uint32_t(P.BoxHeight), 4);
  WritePoint(S, P.BoxTopLeft);
  WriteLe(S, uint32_t(P.BoxWidth), 4);
}

TSeriesMarkPosition ReadMarkPosition(TStream& S) {
  TSeriesMarkPosition p;
  p.AnchorPoint = ReadPoint(S);
  p.KeepAnchor = ReadLe(S, 1) != 0;
  p.ArrowEnd = ReadPoint(S);
  p.IsCustom = ReadLe(S, 1) != 0;
  p.BoxHeight = int32_t(uint32_t(ReadLe(S, 4)));
  p.BoxTopLeft = ReadPoint(S);
  p.BoxWidth = int32_t(uint32_t(ReadLe(S, 4)));
  return p;
}

}  // namespace

uint8_t SeriesDataFlags(const TChartSeries& Series) {
  const int32_t n = Series.PointCount();
  uint8_t flags = 0;
  const TChartValueList* x = Series.OtherList();
  // X values that merely count 0, 1, 2 are not stored, as the reader can recreate them; 0, 1, 3
  // sets the flag at the third point.
  for (int32_t i = 0; i < n && !(flags & sdfXValues); ++i)
    if (x->Value(i) != double(i)) flags |= sdfXValues;
  if (Series.HasPointColors())
    for (int32_t i = 0; i < n; ++i) {
      const TColor c = Series.RawPointColor(i);
      // Colours equal to the series colour do not set the flag, and without it the points are read
      // back with AutoColor.
      if (c != AutoColor && c != Series.SeriesColor()) {
        flags |= sdfColors;
        break;
      }
    }
  if (Series.PointLabels.Count() > 0)
    for (int32_t i = 0; i < n; ++i)
      if (!Series.PointLabel(i).empty()) {
        flags |= sdfLabels;
        break;
      }
  for (const auto& p : Series.Marks->Positions)
    if (p && p->IsCustom) {
      flags |= sdfMarkPositions;
      break;
    }
  return flags;
}

void WriteSeriesData(const TChartSeries& Series, TStream& Stream) {
  const uint8_t flags = SeriesDataFlags(Series);
  const int32_t n = Series.PointCount();
  WriteLe(Stream, flags, 1);
  WriteLe(Stream, uint32_t(n), 4);
  auto& lists = const_cast<TChartSeries&>(Series).AllValueLists();
  for (int32_t i = 0; i < n; ++i) {
    if (flags & sdfXValues) WriteDouble(Stream, Series.OtherList()->Value(i));
    WriteDouble(Stream, Series.MandatoryList()->Value(i));
    if (flags & sdfColors) WriteLe(Stream, uint32_t(Series.RawPointColor(i)), 4);
    if (flags & sdfLabels) {
      const std::string text = StoredLabel(Series.PointLabel(i));
      // One byte is enough for the length because StoredLabel stops at 255.
      WriteLe(Stream, text.size(), 1);
      Stream.WriteBuffer(text.data(), int32_t(text.size()));
    }
    for (int32_t k = 2; k < lists.Count(); ++k) WriteDouble(Stream, lists.ValueListAt(k)->Value(i));
    if (flags & sdfMarkPositions) {
      // a point without a stored position gets an empty one, kept and written
      auto& positions = Series.Marks->Positions;
      // Positions can be shorter than the point list or hold null entries, yet each record needs
      // its full size once the flag is set.
      if (positions.size() <= size_t(i)) positions.resize(size_t(i) + 1);
      if (!positions[size_t(i)]) positions[size_t(i)] = std::make_unique<TSeriesMarkPosition>();
      WriteMarkPosition(Stream, *positions[size_t(i)]);
    }
  }
}

void ReadSeriesData(TChartSeries& Series, TStream& Stream) {
  Series.ClearPoints();
  const uint8_t flags = uint8_t(ReadLe(Stream, 1));
  const int32_t n = int32_t(uint32_t(ReadLe(Stream, 4)));
  // Unknown flag bits would mean fields of unknown size, so they are refused together with a
  // negative count; the old points are already gone by then.
  if (n < 0 || (flags & ~uint8_t(sdfXValues | sdfColors | sdfLabels | sdfMarkPositions)))
    throw EReadError("Stream read error");
  const bool horizontal = !Series.YMandatory;
  auto& lists = Series.AllValueLists();
  Series.BeginUpdate();
  try {
    for (int32_t i = 0; i < n; ++i) {
      double x = (flags & sdfXValues) ? ReadDouble(Stream) : double(i);
      double y = ReadDouble(Stream);
      // The record starts with the non-mandatory value, which is Y for a horizontal series,
      // whereas AddPointXY expects X first.
      if (horizontal) std::swap(x, y);
      const TColor colour = (flags & sdfColors) ? TColor(uint32_t(ReadLe(Stream, 4))) : AutoColor;
      std::string label;
      if (flags & sdfLabels) {
        label.resize(size_t(ReadLe(Stream, 1)));
        if (!label.empty()) Stream.ReadBuffer(label.data(), int32_t(label.size()));
      }
      for (int32_t k = 2; k < lists.Count(); ++k) lists.ValueListAt(k)->PendingValue = ReadDouble(Stream);
      // The whole record is read before the point is added, so a stream that ends inside a record
      // leaves no partial point.
      std::unique_ptr<TSeriesMarkPosition> mark;
      if (flags & sdfMarkPositions) mark = std::make_unique<TSeriesMarkPosition>(ReadMarkPosition(Stream));
      Series.AddPointXY(x, y, label, colour);
      if (mark) Series.Marks->Positions.push_back(std::move(mark));
    }
  } catch (...) {
    Series.EndUpdate();
    throw;
  }
  Series.EndUpdate();
}
