/*
 * Runs the built logtool program on a generated flight log and compares its output byte for byte
 * with what the viewer's export functions write for the same log, then checks the exit codes for a
 * missing log and bad arguments.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/viewer/log_fixture.h"
#include "viewer/log_exports.h"
#include "test_files.h"

using namespace logwriter;

namespace {

const std::string Tool = std::string(ORVALIN_BINARY_DIR) + "/tools/logtool/logtool";


// Standard output goes to the file out and error output is dropped. A tool that did not exit
// normally gives -1, which matches none of the expected codes.
int RunTool(const std::string& args, const std::string& out) {
  const int status = std::system((Tool + " " + args + " >" + out + " 2>/dev/null").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(LogTool, WritesTheSameExportsAsTheMenuCommands) {
  const std::string log = TestFilePath("tool_flight.log"), out = TestFilePath("tool_out.txt");
  TLogWriter w = MakeFlightLog(SelkaId);
  WriteBytes(log, w.Bytes());
  TLoadedLog l;
  // Default display settings replace the fixture's plain ones, because the expected texts must
  // come from the values the tool exports.
  ReadLog(l, log, TDisplaySettings());
  std::ostringstream csv, kml;
  WriteCsvExport(l.Log, csv);
  WriteKmlExport(l.Log, kml);

  ASSERT_EQ(RunTool("--csv " + log, out), 0);
  EXPECT_EQ(ReadAll(out), csv.str());
  ASSERT_EQ(RunTool("--kml " + log, out), 0);
  EXPECT_EQ(ReadAll(out), kml.str());
  ASSERT_EQ(RunTool("--events " + log, out), 0);
  std::string events;
  for (const TEventRow& r : l.Log.Events.Rows()) events += r.Number + "\t" + r.Time + "\t" + r.Description + "\r\n";
  EXPECT_EQ(ReadAll(out), events);

  EXPECT_EQ(RunTool("--csv " + TestFilePath("missing.log"), out), 1);
  EXPECT_EQ(RunTool("--xml " + log, out), 2);
  EXPECT_EQ(RunTool("", out), 2);
  std::remove(log.c_str());
  std::remove(out.c_str());
}

}  // namespace
