// The kernel set: chosen once by what the processor offers, and plain
// whatever it offers when the environment forces the plain kernels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/system/cpu_features.h"
#include "render/filters/box_blur.h"
#include "render/raster/raster_tables.h"

namespace vxm {
namespace {

// Sets VXM_PLAIN_KERNELS for the test's lifetime and puts it back after.
class PlainKernelsVariable {
 public:
  explicit PlainKernelsVariable(const char* value) {
    const char* old = std::getenv("VXM_PLAIN_KERNELS");
    had_ = old != nullptr;
    // The value is copied because setenv may invalidate the pointer that getenv returned. `had_`
    // is kept separately so that an unset variable is removed again rather than set to an empty
    // value.
    if (had_) old_ = old;
    if (value != nullptr) {
      setenv("VXM_PLAIN_KERNELS", value, 1);
    } else {
      unsetenv("VXM_PLAIN_KERNELS");
    }
  }
  ~PlainKernelsVariable() {
    if (had_) {
      setenv("VXM_PLAIN_KERNELS", old_.c_str(), 1);
    } else {
      unsetenv("VXM_PLAIN_KERNELS");
    }
  }

 private:
  bool had_ = false;
  std::string old_;
};

TEST(KernelSet, TheWidestTheProcessorRunsUnlessThePlainOnesAreForced) {
  // AVX2 is asked for first: a processor that has it also has SSE2, so the opposite order would
  // never pick the wider set.
  const RasterKernelSet widest = CpuSupportsAvx2() ? kKernelsAvx2 : CpuSupportsSse2() ? kKernelsSse2 : kKernelsPlain;
  {
    PlainKernelsVariable unset(nullptr);
    EXPECT_EQ(ProbeRasterKernelSet(), widest);
  }
  {
    // Being set is not enough to force the plain kernels; "0" behaves like an unset variable.
    PlainKernelsVariable off("0");
    EXPECT_EQ(ProbeRasterKernelSet(), widest);
  }
  {
    PlainKernelsVariable forced("1");
    EXPECT_EQ(ProbeRasterKernelSet(), kKernelsPlain);
  }
}

TEST(KernelSet, EveryFamilyTakesTheFormOfTheChosenSet) {
  SharedRasterTables();
  const std::vector<const BoxBlurKernels*> blurs = RunnableBoxBlurKernels();
  ASSERT_FALSE(blurs.empty());
  EXPECT_EQ(blurs.front(), &PlainBoxBlurKernels());
  const BoxBlurKernels* expected = &PlainBoxBlurKernels();
  if (gRasterKernelSet == kKernelsSse2) expected = &Sse2BoxBlurKernels();
  if (gRasterKernelSet == kKernelsAvx2) expected = &Avx2BoxBlurKernels();
  EXPECT_EQ(&ActiveBoxBlurKernels(), expected);
  // Relies on the sets being ordered by width, so that the SSE2 flag is expected with the AVX2 set
  // as well.
  EXPECT_EQ(gRasterSse2Flag != 0, gRasterKernelSet >= kKernelsSse2);
}

}  // namespace
}  // namespace vxm
