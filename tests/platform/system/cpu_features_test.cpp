// The processor probes: the vector extensions and vendor of this machine
// (read two ways) and the clock rate read from the kernel's table (0 when
// it names none; the video decoders then take 500).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/system/cpu_features.h"

namespace vxm {
namespace {

TEST(CpuFeatures, TheProbesAgreeWithTheKernelsFlags) {
  std::ifstream in("/proc/cpuinfo");
  std::string line, flags;
  while (std::getline(in, line)) {
    if (line.rfind("flags", 0) == 0) {
      flags = line + " ";
      break;
    }
  }
  if (flags.empty()) GTEST_SKIP() << "no processor flags to compare with";
  EXPECT_EQ(CpuSupportsSse(), flags.find(" sse ") != std::string::npos);
  EXPECT_EQ(CpuSupportsSse2(), flags.find(" sse2 ") != std::string::npos);
  // The kernel lists avx2 only where it saves the wide registers.
  EXPECT_EQ(CpuSupportsAvx2(), flags.find(" avx2 ") != std::string::npos);
  const std::string vendor = CpuVendor();
  EXPECT_EQ(vendor.size(), 12u) << vendor;
  EXPECT_EQ(CpuSupportsSse2ForNonIntel(), CpuSupportsSse2() && vendor != "GenuineIntel");
}

TEST(CpuFeatures, ThePlainKernelsAreForcedByAnyValueButEmptyOrZero) {
  const struct {
    const char* value;
    bool forced;
  } cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"1", true}, {"yes", true}, {"00", true}, {" ", true}};
  for (const auto& c : cases) EXPECT_EQ(PlainKernelsAsked(c.value), c.forced) << (c.value ? c.value : "(unset)");
}

TEST(CpuFeatures, ClockRateFromTheFirstLineOfTheTable) {
  struct Case {
    const char* table;
    unsigned mhz;
  };
  const Case cases[] = {
      {"processor\t: 0\nvendor_id\t: AuthenticAMD\ncpu MHz\t\t: 2994.374\ncache size\t: 512 KB\n", 2994},
      {"cpu MHz\t\t: 1199.5\ncpu MHz\t\t: 3400.000\n", 1199},
      {"processor\t: 0\nBogoMIPS\t: 48.00\n", 0},
      {"cpu MHz\t\t: 0.000\n", 0},
      {"cpu MHz\t\t: -5\n", 0},
      {"cpu MHz\n", 0},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(CpuMhzFromTable(c.table), c.mhz) << c.table;
}

}  // namespace
}  // namespace vxm
