/*
 * Queues channels, mixes them into device buffers and tracks how much of each has been played.
 * StartChannel prepares and links a channel and opens the device if needed; FillBuffers then mixes
 * every free buffer and writes it out, and OnBufferDone credits the played frames and frees the
 * buffer. Ending a sound takes two steps: a finished flag, then Reap, which unlinks the channel
 * and releases it. Linking and unlinking hold both the process lock and the done lock, so a walk
 * of the list is stable under either one.
 */
#include "media/sound/sound_mixer.h"

#include <cstring>

#include "core/base/cstring_utils.h"
#include "core/memory/mem_alloc.h"
#include "media/sound/raw_decompressor.h"
#include "media/sound/sample_conversion.h"
#include "platform/system/clock.h"
#include "platform/system/process_lock.h"

namespace vxm {

SoundMixer::~SoundMixer() { Shutdown(); }

void SoundMixer::Init() {
  // A clock that is already set is kept.
  if (clock_ == nullptr) clock_ = &timeGetTime;
  channels_ = nullptr;
  idleCount_ = 0;
  bufferCount_ = 4;
  // Four buffers is the starting value handed to GetDeviceCaps, which may replace it.
  int32_t count = 4;
  GetDeviceCaps(&count, &deviceBufferSize_, &outputFormat_);
  bufferCount_ = count;
  // Converts device bytes to 44-kHz units: 4096 bytes of 22050 Hz 16-bit mono are 2048 frames, or
  // 4096 units.
  bufferFrames_ = (deviceBufferSize_ / BytesPerFrame(outputFormat_)) << RateShiftOf(outputFormat_);
}

int SoundMixer::LiveChannels() {
  ProcessLockGuard lock;
  int live = 0;
  for (SoundChannel* c = channels_; c != nullptr; c = c->next)
    if (!c->finished) ++live;
  return live;
}

void SoundMixer::MarkSoundFinished(const SoundFormat* format) {
  ProcessLockGuard lock;
  for (SoundChannel* c = channels_; c != nullptr; c = c->next)
    if (c->format == format) c->finished = 1;
  // Reap takes the process lock again while it is held here, so that lock must be reentrant.
  Reap();
}

int SoundMixer::StartChannel(SoundChannel* channel, int32_t version) {
  if (channel == nullptr) return 0;
  {
    ProcessLockGuard lock;
    int live = 0, old = 0;
    for (SoundChannel* c = channels_; c != nullptr; c = c->next) {
      // Finished channels can stay linked until the next Reap, so they must not use up the limits.
      if (c->finished) continue;
      ++live;
      if (c->version < 8) ++old;
    }
    if (live >= kMaxChannels || (old >= kMaxOldChannels && version < 8)) {
      // A stop request has to work even when the mixer is full, since it needs no channel of its
      // own.
      if (!channel->IsStream() && (channel->syncFlags & SoundChannel::kSyncStop))
        MarkSoundFinished(channel->format);
      return 0;
    }
  }
  if (!PrepareChannel(channel)) return 0;
  channel->version = version;
  channel->hasPreviousFrame = false;
  ProcessLockGuard lock;
  // Clears out finished entries first, so a finished channel that is being started again is
  // unlinked before it is appended.
  Reap();
  // This is the mixer's own reference; Reap gives it back.
  channel->AddRef();
  {
    // OnBufferDone walks the list under the done lock alone, so the process lock would not be
    // enough here.
    std::lock_guard<std::mutex> hold(doneLock_);
    channel->mixer = this;
    channel->next = nullptr;
    SoundChannel** tail = &channels_;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = channel;
  }
  if (device_ == nullptr) OpenDevice();
  if (device_ == nullptr) {
    // Without a device nothing can play, so every queued channel is ended, including the new one.
    // Reap also returns its reference, and the caller's reference is then the one to rely on.
    for (SoundChannel* c = channels_; c != nullptr; c = c->next) c->finished = 1;
    Reap();
    return 0;
  }
  return 1;
}

bool SoundMixer::PrepareChannel(SoundChannel* channel) {
  if (channel->format == nullptr) return false;
  if (channel->decompressor == nullptr)
    channel->decompressor = CreateSoundDecompressor(SoundCodecOf(channel->format->format));
  if (channel->decompressor == nullptr) return false;
  // Clears leftover frame counts, which would otherwise be credited when a buffer completes.
  for (int32_t& n : channel->bufferFrames) n = 0;
  if (channel->IsStream()) {
    channel->playTime = Now();
    channel->decompressor->Start(channel->format, true);
    return true;
  }
  // A stop event ends the running copies of its sound and does not play, so false here is the
  // normal outcome.
  if (channel->syncFlags & SoundChannel::kSyncStop) {
    MarkSoundFinished(channel->format);
    return false;
  }
  if ((channel->syncFlags & SoundChannel::kSyncNoMultiple) && IsSoundPlaying(channel->format))
    return false;
  int shift = RateShiftOf(channel->format->format);
  // In and out points are in 44-kHz units: an in point of 4410 at 22050 Hz is frame 2205.
  channel->currentFrame = channel->inPoint >> shift;
  int32_t end = channel->outPoint >> shift;
  int64_t count = channel->format->sampleCount;
  // The default out point is so large that the sample count decides the end.
  channel->endFrame = int32_t(count < end ? count : end);
  channel->envelopePosition = 0;
  if (channel->currentFrame >= channel->endFrame) return false;
  channel->decompressor->Start(channel->format, true);
  // A null destination makes the decoder skip ahead to the in point.
  if (channel->currentFrame > 0) channel->decompressor->Decompress(nullptr, channel->currentFrame);
  return true;
}

void SoundMixer::StopChannel(SoundChannel* channel) {
  ProcessLockGuard lock;
  // A channel that was already reaped has a null mixer and is left alone.
  if (channel->mixer != this) return;
  channel->finished = 1;
  Reap();
}

void SoundMixer::PlayPosition(const SoundChannel* channel, int32_t* frames, uint32_t* time) const {
  // Frames and time are read under one lock so that they belong to the same buffer completion.
  std::lock_guard<std::mutex> hold(doneLock_);
  *frames = channel->framesPlayed;
  *time = channel->playTime;
}

void SoundMixer::ShiftFramesPlayed(SoundChannel* channel, int32_t delta) {
  std::lock_guard<std::mutex> hold(doneLock_);
  channel->framesPlayed += delta;
}

void SoundMixer::StopAll() {
  ProcessLockGuard lock;
  for (SoundChannel* c = channels_; c != nullptr; c = c->next) c->finished = 1;
  Reap();
}

void SoundMixer::StopOwnerSounds(const void* owner, const char* name) {
  ProcessLockGuard lock;
  for (SoundChannel* c = channels_; c != nullptr; c = c->next) {
    if (c->ownerTag != owner) continue;
    // Without a name, every sound of the owner stops; with one, channels that have no export name
    // do not match.
    if (name != nullptr && (c->exportName == nullptr || !StrEqualNoCase(c->exportName, name)))
      continue;
    c->finished = 1;
  }
  Reap();
}

void SoundMixer::StopSound(const SoundFormat* format) { MarkSoundFinished(format); }

bool SoundMixer::IsSoundPlaying(const SoundFormat* format) {
  ProcessLockGuard lock;
  for (SoundChannel* c = channels_; c != nullptr; c = c->next)
    if (!c->finished && c->format == format) return true;
  return false;
}

bool SoundMixer::IsObjectPlaying(const SoundObjectRef* object) {
  ProcessLockGuard lock;
  for (SoundChannel* c = channels_; c != nullptr; c = c->next)
    if (!c->finished && c->soundObject == object) return true;
  return false;
}

void SoundMixer::Reap() {
  ProcessLockGuard lock;
  // Pointing at the link rather than the node lets the head and later entries be removed in the
  // same way.
  SoundChannel** link = &channels_;
  while (*link != nullptr) {
    SoundChannel* c = *link;
    if (!c->finished) {
      link = &c->next;
      continue;
    }
    // Only sounds that ran to their end are reported; Stop and StopAll set finished without
    // setting completed.
    if (c->completed && c->soundObject != nullptr && c->completionList != nullptr)
      c->completionList->Append(c->soundObject);
    {
      std::lock_guard<std::mutex> hold(doneLock_);
      *link = c->next;
      c->mixer = nullptr;
      c->next = nullptr;
    }
    // Must come before Release, which may delete the channel. Clearing the flag lets a channel
    // that someone still holds be started again.
    c->finished = 0;
    c->Release();
  }
}

void SoundMixer::ReparentChannels(SoundTransformOwner* timeline, const void* ownerTag,
                                  const void* newOwnerTag) {
  if (timeline == nullptr) return;
  ProcessLockGuard lock;
  SoundTransformOwner* root = timeline->RootOwner();
  for (SoundChannel* c = channels_; c != nullptr; c = c->next) {
    // Sounds of this timeline pass to the root's transform. When the timeline is the root itself
    // they get none, and MixBuffer then skips the transform step.
    if (c->transformOwner == timeline) c->transformOwner = root == timeline ? nullptr : root;
    if (ownerTag != nullptr && c->ownerTag == ownerTag) c->ownerTag = newOwnerTag;
  }
}

void SoundMixer::OnBufferDone(uint32_t index) {
  if (index >= uint32_t(kMaxBuffers)) return;
  // Takes only the done lock, so a completion does not wait for a mix in progress under the
  // process lock.
  std::lock_guard<std::mutex> hold(doneLock_);
  uint32_t now = Now();
  for (SoundChannel* c = channels_; c != nullptr; c = c->next) {
    c->framesPlayed += c->bufferFrames[index];
    // Zeroed so the same frames cannot be credited twice.
    c->bufferFrames[index] = 0;
    c->playTime = now;
  }
  // The release store pairs with the acquire load in FillBuffers: whoever sees the buffer free
  // also sees the counts above updated.
  records_[index].inUse.store(0, std::memory_order_release);
}

void SoundMixer::Shutdown() {
  ProcessLockGuard lock;
  for (SoundChannel* c = channels_; c != nullptr; c = c->next) c->finished = 1;
  Reap();
  // The device is closed before the memory it was given is freed.
  CloseWaveOut();
  FreeBuffers();
}

uint8_t* SoundMixer::ScratchBuffer(int index) {
  if (scratch_[index] == nullptr) {
    scratch_[index] = static_cast<uint8_t*>(MemAlloc(scratchBytes_));
    // Zeroed on allocation only. Later uses find old samples, which is why the mixing methods fill
    // any shortfall with silence.
    if (scratch_[index] != nullptr) std::memset(scratch_[index], 0, scratchBytes_);
  }
  return scratch_[index];
}

bool SoundMixer::AllocateBuffers() {
  int32_t frames = bufferFrames_ >> RateShiftOf(outputFormat_);
  // Reopening with the same frame count reuses the existing buffers.
  if (bufferData_[0] != nullptr && frames == outputFrames_) return true;
  FreeBuffers();
  outputFrames_ = frames;
  bufferBytes_ = uint32_t(frames * BytesPerFrame(outputFormat_));
  // Four bytes per 44-kHz frame hold 16-bit stereo, the largest format, so conversion can happen
  // in place.
  scratchBytes_ = uint32_t(bufferFrames_) * 4;
  int32_t count = bufferCount_;
  // AddBuffer uses the count as the next index, so it restarts at zero and ends at the number
  // actually allocated.
  bufferCount_ = 0;
  for (int32_t i = 0; i < count; ++i)
    if (!AddBuffer()) break;
  // At least two are required, so that one can be filled while another plays.
  return bufferCount_ >= 2;
}

bool SoundMixer::AddBuffer() {
  int32_t i = bufferCount_;
  if (i >= kMaxBuffers) return false;
  bufferData_[i] = static_cast<uint8_t*>(MemAlloc(bufferBytes_));
  if (bufferData_[i] == nullptr) return false;
  BufferRecord& r = records_[i];
  r.inUse.store(0);
  r.data = bufferData_[i];
  r.bytes = bufferBytes_;
  r.index = uint32_t(i);
  SetWaveHeader(&r);
  ++bufferCount_;
  return true;
}

void SoundMixer::FreeBuffers() {
  for (int i = 0; i < kMaxBuffers; ++i) {
    if (bufferData_[i] != nullptr) UnprepareBuffer(&records_[i]);
    MemFree(bufferData_[i]);
    bufferData_[i] = nullptr;
    records_[i].data = nullptr;
    records_[i].inUse.store(0);
    MemFree(scratch_[i]);
    scratch_[i] = nullptr;
  }
  // A failed allocation can leave a tiny count. Raising it to four lets the next attempt ask for
  // enough, while a count that has grown is kept.
  if (bufferCount_ < 4) bufferCount_ = 4;
  outputFrames_ = 0;
}

bool SoundMixer::OpenDevice() {
  idleCount_ = 0;
  if (!AllocateBuffers()) {
    CloseWaveOut();
    return false;
  }
  if (!OpenWaveOut(outputFormat_)) return false;
  justOpened_ = 1;
  return true;
}

void SoundMixer::FillBuffers() {
  // A cheap early exit; both conditions are tested again under the lock because they can change in
  // between.
  if (device_.load() == nullptr || busy_.load()) return;
  {
    ProcessLockGuard lock;
    // Turns away a nested call from the same thread, which the reentrant process lock would let
    // through.
    if (busy_.exchange(true)) return;
    if (device_ == nullptr) {
      busy_.store(false);
      return;
    }
    int found = 0;
    // The second pass picks up buffers that completed while the first was mixing.
    for (int pass = 0; pass < 2; ++pass) {
      for (int32_t i = 0; i < bufferCount_; ++i) {
        BufferRecord& r = records_[i];
        if (r.inUse.load(std::memory_order_acquire)) continue;
        ++found;
        if (r.data == nullptr) continue;
        UnprepareBuffer(&r);
        MixBuffer(uint32_t(i));
        WriteBuffer(&r);
      }
    }
    // Right after opening, all buffers are free, which says nothing about load. Later, finding all
    // but one free (3 of 4) means the device nearly ran dry, so one more buffer is added.
    if (justOpened_) {
      justOpened_ = 0;
    } else if (found >= bufferCount_ - 1 && bufferCount_ < kMaxBuffers) {
      AddBuffer();
    }
    // With more idle mixes in a row than there are buffers, the last audible one has been
    // replaced, so closing cuts nothing off.
    if (idleCount_ > bufferCount_) CloseWaveOut();
  }
  busy_.store(false);
}

// Fills one buffer from a feeder that supplies a block at a time. With a null dest the stream
// still advances, so it keeps its timing.
void SoundMixer::MixStream(SoundChannel* c, uint32_t index, uint8_t* dest, int32_t frames) {
  const uint32_t format = c->format->format;
  const int bpf = BytesPerFrame(format);
  const int shift = RateShiftOf(format);
  uint8_t* const start = dest;
  c->bufferFrames[index] = 0;
  int stalls = 0;  // block changes in a row that produced nothing
  while (frames > 0) {
    int32_t take = frames < c->blockRemaining ? frames : c->blockRemaining;
    if (take >= 1) {
      if (c->silent) {
        if (dest != nullptr) WriteSilence(dest, size_t(take) * bpf, format);
      } else {
        int32_t produced = c->decompressor->Decompress(dest, take);
        if (produced <= 0 && c->noData) break;
        take = produced > 0 ? produced : 0;
      }
      // Frames mixed while the feeder has no data are not counted, so the reported position waits
      // for the stream.
      if (!c->noData) c->bufferFrames[index] += take;
      if (dest != nullptr) dest += size_t(take) * bpf;
      c->blockRemaining -= take;
      frames -= take;
      if (take > 0) {
        stalls = 0;
        continue;
      }
    }
    // The block is used up (or decoded nothing): ask for the next one. A
    // feed that never makes progress must not hold the mixer.
    if (++stalls > 4) break;
    // The callback sets blockRemaining itself; the branches below deal with a block that is still
    // empty.
    c->noData = c->dataCallback(c) == 0;
    // A feed that switched the channel's format (a network stream's first
    // block, or a new codec) continues with the next buffer, which is mixed
    // in the new format; the rest of this one stays silent.
    if (c->format->format != format) break;
    if (c->blockRemaining >= 1) {
      c->silent = false;
    } else if (c->firstBlock) {
      c->firstBlock = false;
      if (c->initialSkip < 0) {
        // A negative skip is a lead-in: -300 plays 300 frames of silence before the next request.
        c->blockRemaining = -c->initialSkip;
        c->initialSkip = 0;
      }
      c->silent = true;
    } else {
      // Otherwise one block's length of silence stands in for the data.
      c->blockRemaining = int32_t(c->format->sampleCount);
      c->silent = true;
    }
    // The position moves by a whole block as it begins, in 44-kHz units: 1152 samples at 22050 Hz
    // add 2304.
    if (c->soundObject != nullptr && c->blockRemaining != 0 && !c->silent)
      c->soundObject->SetSoundPosition(c->soundObject->SoundPosition() +
                                       (c->format->sampleCount << shift));
  }
  if (frames > 0 && dest != nullptr) WriteSilence(dest, size_t(frames) * bpf, format);
  // Runs once, on the first buffer, rising from zero to unity over a quarter second or the buffer
  // length if that is shorter. It works on the stream's own format, before conversion.
  if (c->fadeIn) {
    c->fadeIn = false;
    SoundEnvelope fade;
    fade.count = 2;
    fade.points[0] = {0, 0, 0};
    fade.points[1] = {uint32_t(bufferFrames_ < 11025 ? bufferFrames_ : 11025), 32768, 32768};
    if (start != nullptr) ApplyEnvelope(format, start, bufferFrames_, 0, fade);
  }
  if (c->streamOwner != nullptr && c->streamOwner->streamEnd) {
    // Only flagged, not reaped, because MixBuffer is still walking the list.
    c->finished = 1;
    c->completed = 1;
  }
}

void SoundMixer::MixEvent(SoundChannel* c, uint8_t* dest, int32_t frames) {
  const uint32_t format = c->format->format;
  const int bpf = BytesPerFrame(format);
  const int shift = RateShiftOf(format);
  while (frames > 0) {
    // Limits each decode to the current pass, so a short loop can repeat several times within one
    // buffer.
    int32_t take = c->endFrame - c->currentFrame;
    if (take > frames) take = frames;
    if (take > 0) {
      int32_t produced = c->decompressor->Decompress(dest, take);
      if (dest != nullptr) {
        if (produced < take && produced >= 0)
          WriteSilence(dest + size_t(produced) * bpf, size_t(take - produced) * bpf, format);
        dest += size_t(take) * bpf;
      }
      // Advances by the frames requested even when fewer were decoded; the gap was filled with
      // silence, so timing holds.
      c->currentFrame += take;
      frames -= take;
      if (c->soundObject != nullptr)
        c->soundObject->SetSoundPosition(uint32_t(c->currentFrame) << shift);
      continue;
    }
    // A count of 3 plays three times; 0 and 1 both play once.
    if (--c->loops > 0) {
      c->currentFrame = c->inPoint >> shift;
      c->decompressor->Start(c->format, true);
      if (c->currentFrame > 0) c->decompressor->Decompress(nullptr, c->currentFrame);
      // An empty range falls through to the end instead of looping forever.
      if (c->currentFrame < c->endFrame) continue;
    }
    if (c->movieSound) c->completed = 1;
    if (dest != nullptr) WriteSilence(dest, size_t(frames) * bpf, format);
    c->finished = 1;
    break;
  }
}

// Each live channel is rendered in its own format into a scratch buffer, converted to the output
// format, shaped by its envelope and owner transform, and finally summed.
void SoundMixer::MixBuffer(uint32_t index) {
  bool anyLive = false;
  for (SoundChannel* c = channels_; c != nullptr; c = c->next) {
    if (c->finished) continue;
    anyLive = true;
    uint8_t* scratch = nullptr;
    // When no scratch buffer can be had, the channel still runs with a null one: it is inaudible
    // but keeps its place.
    if (scratchIndex_ < kMaxBuffers) {
      scratch = ScratchBuffer(scratchIndex_);
      if (scratch != nullptr) ++scratchIndex_;
    }
    const uint32_t format = c->format->format;
    const int shift = RateShiftOf(format);
    const int bpf = BytesPerFrame(format);
    int32_t frames = bufferFrames_ >> shift;
    if (c->IsStream()) MixStream(c, index, scratch, frames);
    else MixEvent(c, scratch, frames);

    if (scratch != nullptr) {
      uint8_t last[4];
      // The last source frame is saved before the in-place conversion overwrites it; it becomes
      // the previous frame for the next buffer.
      std::memcpy(last, scratch + size_t(frames - 1) * bpf, size_t(bpf));
      if (!c->hasPreviousFrame) {
        // The first buffer has no predecessor, so its own first frame stands in.
        std::memcpy(c->previousFrame, scratch, size_t(bpf));
        c->hasPreviousFrame = true;
      }
      ConvertSamples(scratch, bufferFrames_, format & 0x0F, outputFormat_, c->previousFrame);
      std::memcpy(c->previousFrame, last, size_t(bpf));
    }
    if (c->envelope.count > 0) {
      if (scratch != nullptr)
        ApplyEnvelope(outputFormat_, scratch, bufferFrames_, c->envelopePosition, c->envelope);
      // Advances even without a scratch buffer, so the envelope stays in step with the sound.
      c->envelopePosition += uint32_t(bufferFrames_);
    }
    if (scratch != nullptr && c->transformOwner != nullptr)
      ApplySoundTransform(scratch, outputFrames_, outputFormat_,
                          OwnerSoundTransform(*c->transformOwner));
  }
  if (anyLive) idleCount_ = 0;
  else ++idleCount_;
  SumInto(bufferData_[index], scratchIndex_);
  scratchIndex_ = 0;
}

void SoundMixer::SumInto(uint8_t* output, int used) {
  const bool wide = Is16Bit(outputFormat_);
  const int32_t samples = outputFrames_ * (IsStereo(outputFormat_) ? 2 : 1);
  if (used == 0) {
    WriteSilence(output, bufferBytes_, outputFormat_);
    return;
  }
  if (used == 1) {
    // A single scratch buffer is already in the output format and needs no summing.
    std::memcpy(output, scratch_[0], bufferBytes_);
    return;
  }
  if (wide) {
    auto* out = reinterpret_cast<int16_t*>(output);
    // Works through at most 1024 samples at a time, summing in 32 bits so that clipping happens
    // once, after all channels are added.
    for (int32_t start = 0; start < samples; start += 1024) {
      int32_t n = samples - start < 1024 ? samples - start : 1024;
      for (int32_t i = 0; i < n; ++i) accumulator_[i] = 0;
      for (int b = 0; b < used; ++b) {
        const auto* in = reinterpret_cast<const int16_t*>(scratch_[b]) + start;
        for (int32_t i = 0; i < n; ++i) accumulator_[i] += in[i];
      }
      for (int32_t i = 0; i < n; ++i) {
        int32_t v = accumulator_[i];
        // 30000 + 10000 sums to 40000 and is clipped to 32767.
        out[start + i] = int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
      }
    }
    return;
  }
  for (int32_t start = 0; start < samples; start += 1024) {
    int32_t n = samples - start < 1024 ? samples - start : 1024;
    // The first buffer keeps its 128 offset and the others have theirs removed, so the sum stays
    // centred: 140 and 120 give 140 - 8 = 132.
    for (int32_t i = 0; i < n; ++i) accumulator_[i] = scratch_[0][start + i];
    for (int b = 1; b < used; ++b)
      for (int32_t i = 0; i < n; ++i) accumulator_[i] += int32_t(scratch_[b][start + i]) - 128;
    for (int32_t i = 0; i < n; ++i) {
      int32_t v = accumulator_[i];
      output[start + i] = uint8_t(v > 255 ? 255 : v < 0 ? 0 : v);
    }
  }
}

}  // namespace vxm
