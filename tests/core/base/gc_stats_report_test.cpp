/*
 * Checks the text report built from a garbage collector's counters, first as plain formatting and
 * then as a file on disk. The table test passes hand-built counters and a clock frequency through
 * FormatGcStats into a string buffer and compares the whole text. The fixture moves each file test
 * into a directory of its own, because the report goes to gcstats.txt in the current directory.
 * The report of a real collection is then compared with the same formatter run on the collector's
 * own counters.
 */
#include "core/base/gc_stats_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/base/string_buffer.h"
#include "platform/system/clock.h"
#include "tests/core/memory/gc_test_support.h"

namespace vxm {
namespace {
using namespace gctest;

std::string Format(const GarbageCollector::Stats& stats, uint64_t frequency) {
  StringBuffer out;
  FormatGcStats(stats, frequency, &out);
  // The buffer may hand back a null pointer, which std::string must not be built from, so null is
  // read as empty text.
  return out.Data() != nullptr ? std::string(out.Data(), out.Length()) : std::string();
}

GarbageCollector::Stats MakeStats(uint64_t bytes, uint64_t markTicks, uint32_t steps, uint32_t ranges,
                                  uint32_t sweeps, uint64_t pause, uint32_t phase) {
  GarbageCollector::Stats s;
  s.bytesScanned = bytes;
  s.markTicks = markTicks;
  s.markSteps = steps;
  s.rangesScanned = ranges;
  s.sweeps = sweeps;
  s.longestPause = pause;
  s.longestPausePhase = phase;
  return s;
}

TEST(GcStatsFormat, SixLinesFromTheCounters) {
  struct Case {
    const char* what;
    GarbageCollector::Stats stats;
    uint64_t frequency;
    const char* expected;
  };
  // Times are in clock ticks, so the frequency turns them into seconds. In the first row 12999999
  // ticks at 1000000000 per second are 12.99 ms, printed as 12, and 50000000 bytes in 2500000
  // ticks (0.0025 s) give 20000 mb/s, where a megabyte is 1000000 bytes. With a zero frequency the
  // two time-based lines print 0, while the average item size still works: 4096 / 2 = 2048.
  const Case cases[] = {
      {"ordinary figures, pause truncated to whole ms", MakeStats(50000000, 2500000, 7, 1000, 3, 12999999, 0),
       1000000000,
       "GC Pause (mark): 12 millis\nMark rate: 20000 mb/s\nAverage item size: 50000 bytes\n"
       "Items marked: 1000\nMarking increments: 7\nSweeps: 3\n"},
      {"longest pause in a sweep", MakeStats(9000000, 3000, 1, 7, 1, 250, 1), 1000,
       "GC Pause (sweep): 250 millis\nMark rate: 3 mb/s\nAverage item size: 1285714 bytes\n"
       "Items marked: 7\nMarking increments: 1\nSweeps: 1\n"},
      {"mark rate truncated toward zero", MakeStats(1999999, 1000000, 1, 1, 0, 0, 0), 1000000,
       "GC Pause (mark): 0 millis\nMark rate: 1 mb/s\nAverage item size: 1999999 bytes\n"
       "Items marked: 1\nMarking increments: 1\nSweeps: 0\n"},
      {"nothing measured: undefined quotients print 0", MakeStats(0, 0, 0, 0, 0, 0, 0), 1000000000,
       "GC Pause (mark): 0 millis\nMark rate: 0 mb/s\nAverage item size: 0 bytes\n"
       "Items marked: 0\nMarking increments: 0\nSweeps: 0\n"},
      {"bytes but no marking time or ranges", MakeStats(4096, 0, 0, 0, 2, 10, 1), 1000000000,
       "GC Pause (sweep): 0 millis\nMark rate: 0 mb/s\nAverage item size: 0 bytes\n"
       "Items marked: 0\nMarking increments: 0\nSweeps: 2\n"},
      {"zero frequency", MakeStats(4096, 100, 1, 2, 1, 10, 0), 0,
       "GC Pause (mark): 0 millis\nMark rate: 0 mb/s\nAverage item size: 2048 bytes\n"
       "Items marked: 2\nMarking increments: 1\nSweeps: 1\n"},
      {"64-bit figures clamp to the int range",
       MakeStats(UINT64_MAX, 1, 0x7FFFFFFF, 1, 0xFFFFFFFFu, UINT64_MAX, 0), 1000000000,
       "GC Pause (mark): 2147483647 millis\nMark rate: 2147483647 mb/s\nAverage item size: 2147483647 bytes\n"
       "Items marked: 1\nMarking increments: 2147483647\nSweeps: 2147483647\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Format(c.stats, c.frequency), c.expected) << c.what;
}

// Runs the test body in a fresh directory and comes back.
class GcStatsFile : public GcTest {
 protected:
  void SetUp() override {
    GcTest::SetUp();
    previous_ = std::filesystem::current_path();
    // The running test's name is part of the path, so the tests of this fixture do not share a
    // directory.
    directory_ = std::filesystem::temp_directory_path() /
                 ("gcstats_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears whatever an earlier run left behind if it ended before TearDown; an absent directory
    // is no error here.
    std::filesystem::remove_all(directory_);
    std::filesystem::create_directories(directory_);
    std::filesystem::current_path(directory_);
  }
  void TearDown() override {
    // Step out before deleting: some platforms refuse to remove a process's current directory.
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(directory_);
    GcTest::TearDown();
  }
  static std::string ReadReport() {
    // Binary mode keeps newlines untranslated, so the text can be compared byte for byte. A
    // missing file reads as an empty string.
    std::ifstream in("gcstats.txt", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path previous_;
  std::filesystem::path directory_;
};

TEST_F(GcStatsFile, ReportOfARealCycleReplacesAnOldFile) {
  {
    // The enclosing block closes this stream, so the old text is on disk before the dump runs.
    std::ofstream old("gcstats.txt", std::ios::binary);
    old << "an old report that is much longer than the new one will be, line after line after line\n"
           "and another line that must not survive\n"
           "and another line that must not survive\n"
           "and another line that must not survive\n";
  }
  RootArray roots(gc, 4);
  roots.words[0] = uintptr_t(gc->Alloc(sizeof(Cell), kGcTraced));
  roots.words[1] = uintptr_t(gc->Alloc(sizeof(Cell), kGcTraced));
  gc->Collect();
  // Collect runs a whole collection, then a second one is driven in small increments until the
  // sweep counter reaches 2, so both ways of marking feed the counters.
  gc->StartIncrementalMark();
  while (gc->stats().sweeps < 2) gc->IncrementalMark(1);

  DumpGcStats(*gc);
  const GarbageCollector::Stats& s = gc->stats();
  // Using PerformanceFrequency here also pins the clock rate the dump must use for its
  // conversions.
  EXPECT_EQ(ReadReport(), Format(s, PerformanceFrequency()));
  EXPECT_EQ(s.sweeps, 2u);
  EXPECT_GE(s.markSteps, 1u);
  EXPECT_GE(s.rangesScanned, 2u) << "the two rooted cells were scanned";
  EXPECT_GE(s.bytesScanned, 2 * sizeof(Cell));
  const std::string report = ReadReport();
  EXPECT_EQ(report.find("old report"), std::string::npos);
  EXPECT_NE(report.find("Sweeps: 2\n"), std::string::npos);
  // Any tail of the longer old file would add newlines beyond the report's six.
  EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 6);
}

TEST_F(GcStatsFile, AnUnopenablePlaceWritesNothing) {
  std::filesystem::create_directory("gcstats.txt");  // a directory in the file's place
  DumpGcStats(*gc);
  EXPECT_TRUE(std::filesystem::is_directory("gcstats.txt"));
}

}  // namespace
}  // namespace vxm
