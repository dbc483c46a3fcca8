#include "render/raster/gradient_ramp_cache.h"

#include <cstddef>
#include <cstring>

#include "platform/spin_lock.h"
#include "render/raster/raster_memory.h"

namespace vxm {

namespace {

struct RampEntry {
  RampEntry* next;
  int32_t refCount;
  uint8_t interpolation;
  GradientStops stops;
  uint32_t ramp[kGradientRampEntries];
};

RampEntry* gRampEntries = nullptr;
SpinLockWord gRampLock{0};

bool SameStops(const GradientStops& a, const GradientStops& b) {
  if (a.count != b.count) return false;
  const int n = a.count < kGradientMaxStops ? a.count : kGradientMaxStops;
  for (int i = 0; i < n; ++i)
    if (a.ratios[i] != b.ratios[i] || !(a.colors[i] == b.colors[i])) return false;
  return true;
}

RampEntry* EntryOf(const uint32_t* ramp) {
  return reinterpret_cast<RampEntry*>(const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(ramp)) -
                                      offsetof(RampEntry, ramp));
}

}  // namespace

const uint32_t* GradientRampCache::Acquire(const GradientRecord& record) {
  const uint8_t interpolation = record.flags & kGradientInterpolationMask;
  SpinLockGuard guard(&gRampLock);
  for (RampEntry* e = gRampEntries; e; e = e->next) {
    if (e->interpolation == interpolation && SameStops(e->stops, record.stops)) {
      ++e->refCount;
      return e->ramp;
    }
  }
  auto* e = static_cast<RampEntry*>(RasterAlloc(sizeof(RampEntry)));
  if (!e) return nullptr;
  e->refCount = 1;
  e->interpolation = interpolation;
  e->stops = record.stops;
  BuildGradientRamp(e->ramp, record.stops, interpolation);
  e->next = gRampEntries;
  gRampEntries = e;
  return e->ramp;
}

void GradientRampCache::Release(const uint32_t* ramp) {
  if (!ramp) return;
  RampEntry* dying = EntryOf(ramp);
  SpinLockGuard guard(&gRampLock);
  if (--dying->refCount > 0) return;
  for (RampEntry** link = &gRampEntries; *link; link = &(*link)->next) {
    if (*link == dying) {
      *link = dying->next;
      break;
    }
  }
  RasterFree(dying);
}

int GradientRampCache::EntryCount() {
  SpinLockGuard guard(&gRampLock);
  int n = 0;
  for (RampEntry* e = gRampEntries; e; e = e->next) ++n;
  return n;
}

}  // namespace vxm
