// What the processor offers: the vector extensions the raster paths choose
// by, the vendor, and the clock rate the video post-processing scales by.
#pragma once

#include <string>

namespace vxm {

// Streaming SIMD extensions (x86-64 always has them).
bool CpuSupportsSse();
// SSE2 (x86-64 always has it).
bool CpuSupportsSse2();
// AVX2 with the operating system saving the wide registers.
bool CpuSupportsAvx2();
// SSE2 on a processor whose vendor is not "GenuineIntel".
bool CpuSupportsSse2ForNonIntel();
// The vendor string of the processor ("GenuineIntel", "AuthenticAMD", ...);
// empty when it cannot be read.
std::string CpuVendor();
// Whether the environment asks for the plain kernels whatever the processor
// offers (VXM_PLAIN_KERNELS set to anything but "" or "0"): the reference
// every wider form is compared with, for tests.
bool PlainKernelsForced();
// The value of VXM_PLAIN_KERNELS as PlainKernelsForced reads it.
bool PlainKernelsAsked(const char* value);
// The processor clock in MHz as the system reports it; 0 when unknown.
unsigned GetCpuMhz();
// The first "cpu MHz" line of a processor table (whole MHz); 0 when there is
// none or its value is not above 0.
unsigned CpuMhzFromTable(const std::string& cpuinfo);

}  // namespace vxm
