/*
 * Shares colour ramps between gradient fills with the same stops and interpolation. Acquire
 * searches the key's bucket and either counts one more reference or builds a new entry; it returns
 * a pointer to the ramp inside that entry. Release gets from this pointer back to the entry and
 * frees it with the last reference, so each successful Acquire needs one Release. One spin lock
 * guards buckets and counts.
 */
#include "render/raster/gradient_ramp_cache.h"

#include <cstddef>
#include <cstring>

#include "platform/system/spin_lock.h"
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

// Entries are chained in buckets by the key's hash.
constexpr uint32_t kRampBuckets = 256;
RampEntry* gRampBuckets[kRampBuckets] = {};
SpinLockWord gRampLock{0};

uint32_t ColorWord(const GradientColor& c) {
  return uint32_t(c.red) | uint32_t(c.green) << 8 | uint32_t(c.blue) << 16 | uint32_t(c.alpha) << 24;
}

// The last stop colour XOR the first, its top 6 bits replaced by (flags x 16
// + stop count) mod 64.
uint32_t KeyHash(const GradientStops& stops, uint8_t interpolation) {
  // Ratios and middle colours are left out, so different gradients can share a hash; SameStops
  // tells them apart. Interpolation 1 with 3 stops puts 19 in the top bits.
  const int n = stops.count < kGradientMaxStops ? stops.count : kGradientMaxStops;
  const uint32_t colours = n > 0 ? ColorWord(stops.colors[n - 1]) ^ ColorWord(stops.colors[0]) : 0;
  return (colours & 0x03FFFFFF) | ((uint32_t(interpolation) * 16 + stops.count) % 64) << 26;
}

RampEntry** BucketOf(const GradientStops& stops, uint8_t interpolation) {
  const uint32_t h = KeyHash(stops, interpolation);
  return &gRampBuckets[(h ^ (h >> 8) ^ (h >> 16) ^ (h >> 26)) % kRampBuckets];
}

bool SameStops(const GradientStops& a, const GradientStops& b) {
  if (a.count != b.count) return false;
  const int n = a.count < kGradientMaxStops ? a.count : kGradientMaxStops;
  for (int i = 0; i < n; ++i)
    if (a.ratios[i] != b.ratios[i] || !(a.colors[i] == b.colors[i])) return false;
  return true;
}

// Valid just for pointers that Acquire returned, as it steps back over the fields before the ramp.
RampEntry* EntryOf(const uint32_t* ramp) {
  return reinterpret_cast<RampEntry*>(const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(ramp)) -
                                      offsetof(RampEntry, ramp));
}

}  // namespace

const uint32_t* GradientRampCache::Acquire(const GradientRecord& record) {
  // The spread bits stay out of the key: they change which entry a pixel reads, not the colours.
  const uint8_t interpolation = record.flags & kGradientInterpolationMask;
  // Held while the ramp is built, so two threads asking for the same stops cannot add it twice.
  SpinLockGuard guard(&gRampLock);
  RampEntry** bucket = BucketOf(record.stops, interpolation);
  for (RampEntry* e = *bucket; e; e = e->next) {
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
  e->next = *bucket;
  *bucket = e;
  return e->ramp;
}

void GradientRampCache::Release(const uint32_t* ramp) {
  if (!ramp) return;
  RampEntry* dying = EntryOf(ramp);
  SpinLockGuard guard(&gRampLock);
  // Counting down and unlinking under one lock keeps Acquire from finding an entry that is about
  // to be freed.
  if (--dying->refCount > 0) return;
  // The bucket is worked out from the entry's own key, which therefore must not change while it is
  // linked.
  for (RampEntry** link = BucketOf(dying->stops, dying->interpolation); *link; link = &(*link)->next) {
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
  for (RampEntry* head : gRampBuckets)
    for (RampEntry* e = head; e; e = e->next) ++n;
  return n;
}

}  // namespace vxm
