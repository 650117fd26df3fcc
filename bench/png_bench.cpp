// Decoding and encoding a full-HD chart screenshot and a full-HD photo-like image with the codec and
// with libpng in the same run; prints codec/libpng time ratios (below 1.0: the codec is faster) and the
// size ratio of the encoded files.
#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "classlib/streams.h"
#include "png/png_image.h"

namespace {

// Draws two synthetic pictures, packs them as 24-bit RGB for libpng, and times both coders on
// them. Fixture prepares pictures and encoded files before a timing loop starts and shares them
// among the benchmarks; both decoders read the same libpng-written file, so they work on identical
// bytes. TRatioReporter picks the fastest times and the sizes out of the results as they are
// reported, and main divides them once the runs are over. The two sides meet only through
// benchmark names, so renaming a benchmark means changing the names main builds.
constexpr uint32_t W = 1920, H = 1080;

// 32-bit screen pixels (blue, green, red, unused), rows top-down.
struct TScreen {
  std::vector<uint8_t> Bgrx;
};

void Plot(TScreen& S, int X, int Y, uint8_t R, uint8_t G, uint8_t B) {
  // Points off the picture are dropped, so callers need not clip. The fourth byte of a pixel keeps
  // the fill its picture began with.
  if (X < 0 || Y < 0 || X >= int(W) || Y >= int(H)) return;
  uint8_t* p = &S.Bgrx[(size_t(Y) * W + size_t(X)) * 4];
  p[0] = B;
  p[1] = G;
  p[2] = R;
}

// White background, grey grid, axes and six thin coloured curves: what a chart screenshot holds.
TScreen ChartImage() {
  TScreen s{std::vector<uint8_t>(size_t(W) * H * 4, 255)};
  // Grid lines fall at x = 60, 160, 260 and so on, and at y = 40, 120, 200 and so on. The axes
  // come afterwards because the one at x = 60 must cover a grey line.
  for (uint32_t y = 40; y < H - 40; ++y)
    for (uint32_t x = 60; x < W - 20; ++x)
      if ((x - 60) % 100 == 0 || (y - 40) % 80 == 0) Plot(s, int(x), int(y), 220, 220, 220);
  for (uint32_t x = 60; x < W - 20; ++x) Plot(s, int(x), int(H - 40), 0, 0, 0);
  for (uint32_t y = 40; y < H - 40; ++y) Plot(s, 60, int(y), 0, 0, 0);
  const uint8_t colours[6][3] = {{255, 0, 0}, {0, 128, 0}, {0, 0, 255}, {255, 128, 0}, {128, 0, 128}, {0, 160, 160}};
  for (int c = 0; c < 6; ++c) {
    // -1 marks that the curve has no previous point yet; the curves stay between rows 170 and 910,
    // so no real y is negative.
    int prev = -1;
    for (uint32_t x = 61; x < W - 20; ++x) {
      double t = x / 180.0;
      int y = int(H / 2 + std::sin(t * (1 + c * 0.3) + c) * (150 + c * 40) + std::sin(t * 7.1 + c) * 20);
      // Each column is filled from the previous y to the new one, which leaves no gaps where the
      // curve is steep: after 500, a y of 503 paints rows 500 to 503.
      int from = prev < 0 ? y : prev;
      for (int yy = std::min(from, y); yy <= std::max(from, y); ++yy)
        Plot(s, int(x), yy, colours[c][0], colours[c][1], colours[c][2]);
      prev = y;
    }
  }
  return s;
}

// Smooth shading, texture and sensor noise: what a photograph holds.
TScreen PhotoImage() {
  TScreen s{std::vector<uint8_t>(size_t(W) * H * 4, 0)};
  // The fixed seed repeats the same noise on each run of a build, so times and sizes stay
  // comparable.
  std::mt19937 rng(42);
  std::normal_distribution<double> noise(0.0, 3.0);
  for (uint32_t y = 0; y < H; ++y)
    for (uint32_t x = 0; x < W; ++x) {
      double fx = x / double(W), fy = y / double(H);
      double base = 0.5 + 0.3 * std::sin(fx * 6.0 + fy * 3.0) * std::cos(fy * 5.0 - fx * 2.0);
      double texture = 0.08 * std::sin(x * 0.37 + std::sin(y * 0.11) * 4.0);
      // The factor k scales the shading but not the texture, and each channel draws its own noise.
      // Clamping comes before the cast because converting an out-of-range double to uint8_t is
      // undefined. With base 0.5, k 0.7 and no texture or noise, v is 89.25 and is stored as 89.
      auto ch = [&](double k) {
        double v = 255.0 * (base * k + texture) + noise(rng);
        return uint8_t(std::clamp(v, 0.0, 255.0));
      };
      Plot(s, int(x), int(y), ch(1.0), ch(0.85), ch(0.7));
    }
  return s;
}

// Turns blue-green-red-unused into packed red-green-blue, 6,220,800 bytes without row padding.
// Fixture does this ahead of timing, so libpng's encoding time leaves it out, while CodecEncode
// takes the 32-bit pixels directly.
std::vector<uint8_t> RgbRows(const TScreen& S) {
  std::vector<uint8_t> rgb(size_t(W) * H * 3);
  for (size_t i = 0; i < size_t(W) * H; ++i) {
    rgb[3 * i] = S.Bgrx[4 * i + 2];
    rgb[3 * i + 1] = S.Bgrx[4 * i + 1];
    rgb[3 * i + 2] = S.Bgrx[4 * i];
  }
  return rgb;
}

// --- libpng, at its defaults ---

struct TSink {
  std::vector<uint8_t> Data;
};

void WriteFn(png_structp P, png_bytep D, png_size_t N) {
  auto* s = static_cast<TSink*>(png_get_io_ptr(P));
  s->Data.insert(s->Data.end(), D, D + N);
}
// Memory needs no flushing, but a function must be given: for a null one libpng falls back on its
// own, which takes the io pointer for a FILE.
void FlushFn(png_structp) {}

std::vector<uint8_t> LibpngEncode(const std::vector<uint8_t>& Rgb) {
  TSink sink;
  sink.Data.reserve(Rgb.size() / 4);
  png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(p);
  // libpng reports errors by jumping back here, so this must precede the calls that write.
  // Aborting ends the run instead of timing a broken file.
  if (setjmp(png_jmpbuf(p))) std::abort();
  png_set_write_fn(p, &sink, WriteFn, FlushFn);
  png_set_IHDR(p, info, W, H, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(p, info);
  for (uint32_t y = 0; y < H; ++y) png_write_row(p, Rgb.data() + size_t(y) * W * 3);
  png_write_end(p, info);
  png_destroy_write_struct(&p, &info);
  return sink.Data;
}

// Read position in a file that it only borrows: the vector must outlive the decoding.
struct TSource {
  const std::vector<uint8_t>* Data;
  size_t Pos;
};

void ReadFn(png_structp P, png_bytep D, png_size_t N) {
  auto* s = static_cast<TSource*>(png_get_io_ptr(P));
  // png_error does not return; it jumps to the setjmp in LibpngDecode, so the copy below never
  // runs past the end of the data.
  if (s->Pos + N > s->Data->size()) png_error(P, "end");
  std::memcpy(D, s->Data->data() + s->Pos, N);
  s->Pos += N;
}

// Reads the rows as stored (8-bit RGB needs no transformation) into a new buffer, as the codec does.
void LibpngDecode(const std::vector<uint8_t>& File, std::unique_ptr<uint8_t[]>& Rgb) {
  TSource src{&File, 0};
  png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(p);
  if (setjmp(png_jmpbuf(p))) std::abort();
  png_set_read_fn(p, &src, ReadFn);
  png_read_info(p, info);
  png_uint_32 w = png_get_image_width(p, info), h = png_get_image_height(p, info);
  size_t rowBytes = png_get_rowbytes(p, info);
  // Plain new leaves the bytes uninitialised, so no time goes into clearing a buffer that the rows
  // overwrite.
  Rgb.reset(new uint8_t[rowBytes * h]);
  for (png_uint_32 y = 0; y < h; ++y) png_read_row(p, Rgb.get() + rowBytes * y, nullptr);
  png_read_end(p, nullptr);
  png_destroy_read_struct(&p, &info, nullptr);
  (void)w;
}

// --- the codec ---

std::vector<uint8_t> CodecEncode(const TScreen& S, TFilters Filters = TFilters{rfSub}) {
  // A fresh image on each call makes every timed pass include taking over the pixels, compressing
  // them and copying the stream out.
  TPngImage img;
  img.RowFilterSet = Filters;
  img.CopyFromBitmap({W, H, 32, S.Bgrx.data(), ptrdiff_t(W) * 4, nullptr, 0});
  TMemoryStream m;
  img.SaveToStream(m);
  return std::vector<uint8_t>(m.Memory(), m.Memory() + m.Size());
}

struct TFixture {
  TScreen Screen;
  std::vector<uint8_t> Rgb, LibpngFile, CodecFile;
};

// Builds a picture's data on first request; 0 is the chart, anything else the photo. The returned
// reference stays valid when the other picture is added, since std::map does not move its entries.
TFixture& Fixture(int Which) {
  static std::map<int, TFixture> cache;
  auto it = cache.find(Which);
  if (it != cache.end()) return it->second;
  TFixture f;
  f.Screen = Which == 0 ? ChartImage() : PhotoImage();
  f.Rgb = RgbRows(f.Screen);
  f.LibpngFile = LibpngEncode(f.Rgb);
  f.CodecFile = CodecEncode(f.Screen);
  return cache.emplace(Which, std::move(f)).first->second;
}

const char* ImageName(int Which) { return Which == 0 ? "chart" : "photo"; }

void BM_DecodeCodec(benchmark::State& State) {
  TFixture& f = Fixture(int(State.range(0)));
  TMemoryStream m;
  m.WriteBuffer(f.LibpngFile.data(), int32_t(f.LibpngFile.size()));
  for (auto _ : State) {
    m.SetPosition(0);
    // Constructed inside the loop so that its setup and release are timed, as the row buffer is in
    // the libpng benchmark.
    TPngImage img;
    img.LoadFromStream(m);
    benchmark::DoNotOptimize(img.DibRow(0));
  }
  State.SetLabel(ImageName(int(State.range(0))));
}

void BM_DecodeLibpng(benchmark::State& State) {
  TFixture& f = Fixture(int(State.range(0)));
  for (auto _ : State) {
    std::unique_ptr<uint8_t[]> rgb;
    LibpngDecode(f.LibpngFile, rgb);
    benchmark::DoNotOptimize(rgb.get());
  }
  State.SetLabel(ImageName(int(State.range(0))));
}

void BM_EncodeCodec(benchmark::State& State) {
  TFixture& f = Fixture(int(State.range(0)));
  size_t size = 0;
  for (auto _ : State) {
    std::vector<uint8_t> out = CodecEncode(f.Screen);
    size = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  // ReportRuns looks this counter up by name for the size ratio.
  State.counters["bytes"] = double(size);
  State.SetLabel(ImageName(int(State.range(0))));
}

// The same with the Up filter allowed besides Sub: rows that repeat the row above cost next to nothing.
void BM_EncodeCodecSubUp(benchmark::State& State) {
  TFixture& f = Fixture(int(State.range(0)));
  size_t size = 0;
  for (auto _ : State) {
    std::vector<uint8_t> out = CodecEncode(f.Screen, TFilters{rfSub, rfUp});
    size = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  State.counters["bytes"] = double(size);
  State.SetLabel(ImageName(int(State.range(0))));
}

void BM_EncodeLibpng(benchmark::State& State) {
  TFixture& f = Fixture(int(State.range(0)));
  size_t size = 0;
  for (auto _ : State) {
    std::vector<uint8_t> out = LibpngEncode(f.Rgb);
    size = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  State.counters["bytes"] = double(size);
  State.SetLabel(ImageName(int(State.range(0))));
}

// The machine is shared: the fastest of several repetitions is the figure least disturbed by others.
double Fastest(const std::vector<double>& V) { return *std::min_element(V.begin(), V.end()); }

// Arguments 0 and 1 select the picture and end up in the run name. ReportRuns filters on the name
// "min", and the heading main prints states the 5 repetitions in words, so change them together.
#define PNG_BENCH(Fn)                                                                                    \
  BENCHMARK(Fn)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics("min", \
                                                                                                  Fastest)
PNG_BENCH(BM_DecodeCodec);
PNG_BENCH(BM_DecodeLibpng);
PNG_BENCH(BM_EncodeCodec);
PNG_BENCH(BM_EncodeCodecSubUp);
PNG_BENCH(BM_EncodeLibpng);

// Keeps each run's time per iteration so the ratios can be printed after the table.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& Runs) override {
    for (const auto& r : Runs) {
      // Gives keys such as BM_DecodeCodec/0, without the repetition suffix, to match those main
      // builds.
      std::string name = r.run_name.function_name + "/" + r.run_name.args;
      if (r.run_type == Run::RT_Aggregate) {
        // Other statistics, such as mean and median, would otherwise overwrite the fastest time
        // under the same key.
        if (r.aggregate_name != "min") continue;
        Times[name] = r.GetAdjustedRealTime();
        CpuTimes[name] = r.GetAdjustedCPUTime();
      }
      auto it = r.counters.find("bytes");
      if (it != r.counters.end()) Bytes[name] = it->second.value;
    }
    ConsoleReporter::ReportRuns(Runs);
  }
  std::map<std::string, double> Times, CpuTimes, Bytes;
};

}  // namespace

int main(int argc, char** argv) {
  // Only the fastest of the repetitions is shown unless asked otherwise.
  std::vector<char*> args(argv, argv + argc);
  std::string aggregatesOnly = "--benchmark_report_aggregates_only=true";
  bool given = false;
  // Compares just the 34 characters of the flag's name, so a user's =false counts as given too and
  // is left in force.
  for (char* a : args) given |= std::strncmp(a, "--benchmark_report_aggregates_only", 34) == 0;
  if (!given) args.insert(args.begin() + 1, aggregatesOnly.data());
  argc = int(args.size());
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nRatios codec / libpng, fastest of 5 runs (time; below 1.0 the codec is faster).\n"
              "Encode uses the picture's default filter set {Sub}; EncodeSubUp allows Up as well:\n");
  for (int which : {0, 1}) {
    std::string arg = "/" + std::to_string(which);
    for (const char* op : {"Decode", "Encode", "EncodeSubUp"}) {
      std::string o = op;
      // Both operation names start with six letters, so "EncodeSubUp" splits into "Encode" and
      // "SubUp": for the photo, BM_EncodeCodecSubUp/1 is set against BM_EncodeLibpng/1.
      std::string a = "BM_" + o.substr(0, 6) + "Codec" + o.substr(6) + arg, b = "BM_" + o.substr(0, 6) + "Libpng" + arg;
      // A benchmark filter on the command line can leave either side out; without both times there
      // is no ratio.
      if (!reporter.Times.count(a) || !reporter.Times.count(b)) continue;
      std::printf("  %-11s %-5s time %.3f (cpu %.3f)", op, ImageName(which), reporter.Times[a] / reporter.Times[b],
                  reporter.CpuTimes[a] / reporter.CpuTimes[b]);
      // Decoding sets no byte counter, so its lines end after the times.
      if (reporter.Bytes.count(a) && reporter.Bytes.count(b))
        std::printf("   size %.3f (%.0f / %.0f bytes)", reporter.Bytes[a] / reporter.Bytes[b], reporter.Bytes[a], reporter.Bytes[b]);
      std::printf("\n");
    }
  }
  benchmark::Shutdown();
  return 0;
}
