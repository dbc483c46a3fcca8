/*
 * Handles the lifetime, stop request and position estimate of a queued sound, and the list of
 * objects whose sounds completed. The mixer's reap step appends to that list and drops the mixer's
 * reference to the channel; Take then drains the list in batches. Frame counts are read under the
 * mixer's done lock, because buffer completions update them.
 */
#include "media/sound/sound_channel.h"

#include <cstring>

#include "core/memory/mem_alloc.h"
#include "media/sound/sound_mixer.h"
#include "platform/system/process_lock.h"

namespace vxm {

SoundCompletionList::~SoundCompletionList() { MemFree(entries_); }

bool SoundCompletionList::Append(SoundObjectRef* object) {
  if (count_ == capacity_) {
    int capacity = capacity_ == 0 ? 4 : capacity_ * 2;
    auto* grown = static_cast<SoundObjectRef**>(MemAlloc(sizeof(SoundObjectRef*) * size_t(capacity)));
    // The old array is still in place here, so failed growth loses no entries.
    if (grown == nullptr) return false;
    if (count_ > 0) std::memcpy(grown, entries_, sizeof(SoundObjectRef*) * size_t(count_));
    MemFree(entries_);
    entries_ = grown;
    capacity_ = capacity;
  }
  entries_[count_++] = object;
  return true;
}

int SoundCompletionList::Take(SoundObjectRef** out, int max) {
  ProcessLockGuard lock;
  int n = count_ < max ? count_ : max;
  for (int i = 0; i < n; ++i) out[i] = entries_[i];
  // Entries beyond max slide to the front, so repeated calls drain the list in order.
  for (int i = n; i < count_; ++i) entries_[i - n] = entries_[i];
  count_ -= n;
  return n;
}

SoundTransform OwnerSoundTransform(const SoundTransformOwner& owner) {
  SoundTransform t;
  const SoundTransform* chain[64];
  int count = owner.ClipTransforms(chain, 64);
  if (count < 0) {
    ComposeSoundTransform(&t, t, owner.StateTransform());
  } else {
    for (int i = 0; i < count; ++i) ComposeSoundTransform(&t, t, *chain[i]);
  }
  ComposeSoundTransform(&t, t, owner.GlobalTransform());
  return t;
}

void* SoundChannel::operator new(size_t size) noexcept { return MemAlloc(size); }
void SoundChannel::operator delete(void* pointer) noexcept { MemFree(pointer); }

SoundChannel::SoundChannel(void* owningPlayer) : player(owningPlayer) {}

// A queued channel holds the mixer's reference, so it dies only once reaped.
SoundChannel::~SoundChannel() { delete decompressor; }

void SoundChannel::Release() {
  if (refCount_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

void SoundChannel::Stop() {
  SoundMixer* m = mixer;
  if (m == nullptr) return;
  // Reap drops the mixer's reference, so this object may be gone afterwards unless the caller
  // holds its own.
  finished = 1;
  m->Reap();
}

int32_t SoundChannel::StreamFrame() const {
  ProcessLockGuard lock;  // the mixing thread writes the no-data flag
  SoundMixer* m = mixer;
  if (m == nullptr || format == nullptr || format->sampleCount == 0) return 0;
  int32_t spb = int32_t(format->sampleCount);
  int shift = RateShiftOf(format->format);
  int64_t played, e = 0;
  {
    std::lock_guard<std::mutex> hold(m->doneLock_);
    played = framesPlayed;
    if (!noData) {
      // Between buffer completions the clock extends the position, by at most 63 ms.
      uint32_t since = (m->Now() - playTime) & 0x7FFFFFFF;
      if (since > 63) since = 63;
      e = int64_t(since * 44) >> shift;
    }
  }
  // Rounds to the nearest block: 2000 frames played at 22050 Hz plus 20 ms (20 * 44 >> 1 = 440)
  // with 1152-sample blocks gives (2000 + 440 + 576) / 1152 = 2.
  return int32_t((played + e + spb / 2) / spb);
}

}  // namespace vxm
