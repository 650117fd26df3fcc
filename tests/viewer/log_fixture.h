#pragma once
// Loads generated logs through the viewer's loader for the tests.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "chart/series.h"
#include "tests/support/logwriter/log_writer.h"
#include "viewer/flight_log.h"
#include "viewer/log_series.h"

struct TLoadedLog {
  TFlightLog Log;
  TLogSeriesSet Series;
  TLogLoadResult Result;
};

inline std::string TestFilePath(const std::string& Name) {
  return ::testing::TempDir() + "/" + std::to_string(::getpid()) + "_" + Name;
}

inline void WriteBytes(const std::string& Path, const std::vector<uint8_t>& Bytes) {
  std::ofstream out(Path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
}

// Settings that leave the decoded values untouched: no smoothing, no jump limits.
inline TDisplaySettings PlainSettings() {
  TDisplaySettings s;
  s.AltLimitOn = s.Acc100HzLimitOn = s.Acc10HzLimitOn = false;
  return s;
}

// Reads Path into L as the window does: a log that loads replaces the curves' points with its own.
inline TLogLoadResult ReadLog(TLoadedLog& L, const std::string& Path,
                              const TDisplaySettings& Settings = PlainSettings(),
                              const TSmoothingFactors& Smoothing = {}) {
  const TLogLoadResult r = L.Log.LoadFile(Path, {Settings, Smoothing});
  if (r.Loaded) {
    for (int32_t i = lsStartMarker; i <= lsAccSpeed; ++i) L.Series[i].ClearPoints();
    AttachCurveValues(L.Log.CurveValues, L.Series.Curves());
  }
  return r;
}

inline std::unique_ptr<TLoadedLog> LoadBytes(const std::vector<uint8_t>& Bytes,
                                             const TDisplaySettings& Settings = PlainSettings()) {
  auto l = std::make_unique<TLoadedLog>();
  const std::string path = TestFilePath("fixture.log");
  WriteBytes(path, Bytes);
  l->Result = ReadLog(*l, path, Settings);
  std::remove(path.c_str());
  return l;
}
