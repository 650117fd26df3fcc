// tools/chartshot draws the main window's chart of a log: whatever settings.ini lies beside it,
// it neither reads nor writes it, so every run of one log gives the same picture.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/logwriter/log_writer.h"

namespace {

std::string ChartshotFileText(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ChartshotTool, LeavesTheUsersSettingsAloneAndDrawsTheSameEveryRun) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / ("chartshot_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // the tool beside which a user's settings.ini would lie
  const fs::path tool = dir / "chartshot";
  fs::copy_file(fs::path(ORVALIN_BINARY_DIR) / "tools/chartshot/chartshot", tool);
  const std::string log = (dir / "flight.log").string();
  logwriter::MakeFlightLog(logwriter::TarvoId).SaveToFile(log);
  auto run = [&](const std::string& Out) {
    const std::string cmd = tool.string() + " " + log + " " + (dir / Out).string() +
                            " --width 640 --height 400 2>/dev/null";
    return std::system(cmd.c_str());
  };
  ASSERT_EQ(run("first.png"), 0);
  EXPECT_FALSE(fs::exists(dir / "settings.ini"));
  // a user's settings that would hide the curves and move the axes: not read, not changed
  const std::string user = "[CheckedTarvo]\r\nchAltBaro=0\r\nchAccZ=0\r\n[CustomAxisTarvo]\r\nAxisNum1=3\r\n";
  std::ofstream(dir / "settings.ini", std::ios::binary) << user;
  ASSERT_EQ(run("second.png"), 0);
  EXPECT_EQ(ChartshotFileText((dir / "settings.ini").string()), user);
  const std::string first = ChartshotFileText((dir / "first.png").string());
  EXPECT_GT(first.size(), 1000u);
  EXPECT_EQ(ChartshotFileText((dir / "second.png").string()), first);
  fs::remove_all(dir);
}

}  // namespace
