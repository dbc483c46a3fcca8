/*
 * Plays live audio messages through one output device and keeps the queued time near a target.
 * PlayMessage converts and decodes a message, DecodeAndWrite hands the samples to the device, and
 * OnBufferDone takes each finished buffer off the queue. Playback pauses when the queue runs dry
 * and resumes once the target is reached or the stream ends. The device lock guards the shared
 * counters and the buffer list, and is released around device calls that open, pause, resume,
 * write or close.
 */
#include "media/sound/stream_sound_player.h"

#include <cstring>

#include "core/memory/mem_alloc.h"
#include "media/sound/live_audio_registry.h"
#include "media/sound/wave_out_device.h"
#include "platform/system/clock.h"
#include "platform/system/process_lock.h"
#include "media/sound/stream_message.h"

namespace vxm {

// Being noexcept, a null result makes the new expression yield null without running the
// constructor.
void* StreamSoundPlayer::operator new(size_t size) noexcept { return MemAlloc(size); }
void StreamSoundPlayer::operator delete(void* pointer) noexcept { MemFree(pointer); }

StreamSoundPlayer::StreamSoundPlayer(LiveAudioRegistry* registry, void* owner,
                                     bool convert8kAnd16k, StreamSoundClock clock)
    : owner_(owner),
      registry_(registry),
      conversionOff_(convert8kAnd16k ? 0 : 1),
      device_(new WaveOutDevice(this)),
      clock_(clock != nullptr ? clock : &timeGetTime) {
  format_.Init(kInitialFormat, 0, true);
  if (registry_ != nullptr) registry_->Add(this);
}

// The player leaves the registry before anything is torn down, and Close still needs the device,
// so that is deleted last.
StreamSoundPlayer::~StreamSoundPlayer() {
  if (registry_ != nullptr) registry_->Remove(this);
  Close();
  delete device_;
}

bool StreamSoundPlayer::EndOfStream() {
  if (device_ == nullptr) return endOfStream_ != 0;
  device_->Lock();
  bool ended = endOfStream_ != 0;
  device_->Unlock();
  return ended;
}

int32_t StreamSoundPlayer::queued() {
  device_->Lock();
  int32_t q = queued_;
  device_->Unlock();
  return q;
}

int32_t StreamSoundPlayer::skipBudget() {
  device_->Lock();
  int32_t s = skipBudget_;
  device_->Unlock();
  return s;
}

int32_t StreamSoundPlayer::Target() {
  device_->Lock();
  int32_t t = statistics_.Target();
  device_->Unlock();
  return t;
}

void StreamSoundPlayer::ResetLatencyStatistics() {
  device_->Lock();
  statistics_.Reset();
  device_->Unlock();
}

// An empty message marks the end of the stream. In any other, the first payload byte is the format
// and the rest is sound.
uint32_t StreamSoundPlayer::PlayMessage(StreamMessage* message, SoundTransformOwner* timeline) {
  if (message == nullptr) return 0;
  device_->Lock();
  uint32_t length = message->Length();
  endOfStream_ = length == 0 ? 1 : 0;
  if (length > 0) {
    uint32_t f = message->data[0];
    // While a skip budget is left, messages are dropped undecoded and their duration is taken off
    // it; the return value then still reflects the last format played.
    if (skipBudget_ > 0) {
      SoundFormat dropped;
      dropped.Init(f, int32_t(length - 1), true);
      skipBudget_ -= int32_t(dropped.DurationMs());
    } else {
      // The queue has reached the cap: this message is still played, but the following ones are
      // dropped until about cap minus target milliseconds are gone.
      if (queued_ >= LatencyStatistics::kCap)
        skipBudget_ = LatencyStatistics::kCap - statistics_.Target();
      // Nothing is left to play, so the device is held until DecodeAndWrite has queued enough
      // again.
      if (drained_ && queued_ < 1) {
        device_->Unlock();
        device_->Pause();
        device_->Lock();
      }
      if (!conversionOff_) {
        // Convert may free the original and return a new message, so the format and length must be
        // read again.
        message = converter_.Convert(message);
        f = message->data[0];
        length = message->Length();
      }
      // A new format needs the device reopened and a new decompressor; Close discards both, along
      // with any sound still queued.
      if (f != format_.format) {
        device_->Unlock();
        Close();
        device_->Lock();
        format_.Init(f, int32_t(length - 1), true);
      } else {
        format_.Init(f, int32_t(length - 1), false);
      }
      statistics_.Record(message->Timestamp(), format_.DurationMs(), Now());
      device_->Unlock();
      bool open = device_->Open() != 0;
      device_->Lock();
      if (open) {
        if (decompressor_ == nullptr) {
          decompressor_ = CreateSoundDecompressor(SoundCodecOf(format_.format));
          if (decompressor_ != nullptr) decompressor_->Start(&format_, true);
        }
        format_.SetData(message->data + 1);
        format_.dataLength = length - 1;
        if (decompressor_ != nullptr) {
          decompressor_->Start(&format_, false);
          uint32_t timestamp = message->Timestamp();
          device_->Unlock();
          // An MP3 message may hold several blocks and is decoded until no frames come out; other
          // codecs decode one block per message.
          while (DecodeAndWrite(timestamp, timeline) > 0 && SoundCodecOf(format_.format) == kCodecMp3) {
          }
          device_->Lock();
        }
      } else {
        // The device did not open with this format, so later messages go through the converter;
        // this one is lost.
        conversionOff_ = 0;
      }
    }
  } else {
    skipBudget_ = 0;
    statistics_.RestartWindow();
    // No more sound will come to reach the target, so a short remainder is released now or it
    // would never be heard.
    if (drained_ && queued_ > 0) {
      drained_ = 0;
      device_->Unlock();
      device_->Resume();
      device_->Lock();
    }
  }
  uint32_t result = format_.sampleCount << RateShiftOf(format_.format);
  device_->Unlock();
  StreamMessage::Dispose(message);
  return result;
}

// Looks only at the first finished buffer: one of the right size is reused, any other is freed and
// a new one allocated. A buffer stays in the list while it plays, with done at 0. Returns null
// when memory runs out.
StreamSoundBuffer* StreamSoundPlayer::TakeBuffer(uint32_t size) {
  device_->Lock();
  StreamSoundBuffer* found = nullptr;
  for (StreamSoundBuffer** link = &buffers_; *link != nullptr; link = &(*link)->next) {
    StreamSoundBuffer* b = *link;
    if (!b->done) continue;
    if (b->capacity == size) {
      found = b;
    } else {
      *link = b->next;
      device_->Unprepare(b);
      b->~StreamSoundBuffer();
      MemFree(b);
    }
    break;
  }
  if (found == nullptr) {
    // The record and its samples share one allocation, so a single MemFree releases both.
    void* memory = MemAlloc(sizeof(StreamSoundBuffer) + size);
    if (memory != nullptr) {
      found = new (memory) StreamSoundBuffer();
      found->owner = this;
      found->capacity = size;
      found->data = static_cast<uint8_t*>(memory) + sizeof(StreamSoundBuffer);
      device_->Prepare(found);
      found->next = buffers_;
      buffers_ = found;
    }
  }
  if (found != nullptr) found->done = 0;
  device_->Unlock();
  return found;
}

int32_t StreamSoundPlayer::DecodeAndWrite(uint32_t timestamp, SoundTransformOwner* timeline) {
  const uint32_t bpf = uint32_t(BytesPerFrame(format_.format));
  const uint32_t spb = format_.sampleCount;
  if (spb == 0) return 0;
  StreamSoundBuffer* buffer = TakeBuffer(bpf * spb);
  if (buffer == nullptr) return 0;
  int32_t n = decompressor_->Decompress(buffer->data, int32_t(spb));
  if (n <= 0) {
    device_->Lock();
    // Nothing was written, so the buffer is marked finished here; no completion will do it.
    buffer->done = 1;
    device_->Unlock();
    return 0;
  }
  if (timeline != nullptr) {
    SoundTransform t;
    int count;
    {
      // The window thread refreshes the clip's transforms under the process
      // lock; this runs on the thread that delivers the sound.
      ProcessLockGuard lock;
      const SoundTransform* chain[64];
      count = timeline->ClipTransforms(chain, 64);
      for (int i = 0; i < count; ++i) ComposeSoundTransform(&t, t, *chain[i]);
      if (count >= 0) ComposeSoundTransform(&t, t, timeline->GlobalTransform());
    }
    // A negative count leaves the samples untransformed.
    if (count >= 0) ApplySoundTransform(buffer->data, n, format_.format, t);
  }
  device_->Lock();
  const int32_t target = statistics_.Target();
  const uint32_t rate = format_.SampleRate();
  int32_t kept = n;
  // Drops single frames to shorten an overfull queue, more often the further it is over. With a
  // target of 1000 and 1700 queued, every 32nd frame goes, so 576 frames become 558.
  if (queued_ > target * 1.2) {
    int32_t every = 128;
    if (queued_ > target + 1200) every = 16;
    else if (queued_ > target + 600) every = 32;
    else if (queued_ > target + 300) every = 64;
    kept = 0;
    for (int32_t i = 0; i < n; ++i) {
      if (i % every == 0) continue;
      std::memmove(buffer->data + size_t(kept) * bpf, buffer->data + size_t(i) * bpf, bpf);
      ++kept;
    }
  }
  // Rounded down, but OnBufferDone subtracts this same stored value, so the rounding does not
  // build up in queued_.
  uint32_t ms = uint32_t(uint64_t(kept) * 1000 / rate);
  queued_ += int32_t(ms);
  buffer->length = uint32_t(kept) * bpf;
  buffer->durationMs = ms;
  buffer->endTime = timestamp + ms;
  device_->Unlock();
  // The queue and the buffer's fields are updated before this call, because OnBufferDone reads
  // them when the buffer completes.
  device_->Write(buffer);
  device_->Lock();
  bool resume = drained_ && queued_ >= target;
  if (resume) drained_ = 0;
  device_->Unlock();
  if (resume) device_->Resume();
  // Returns the frames decoded, not those kept, so the MP3 loop does not depend on how many were
  // dropped.
  return n;
}

void StreamSoundPlayer::OnBufferDone(AudioBlock* block) {
  auto* buffer = static_cast<StreamSoundBuffer*>(block);
  device_->Lock();
  buffer->done = 1;
  queued_ -= int32_t(buffer->durationMs);
  lastCompleted_ = frozenPlayTime_ = buffer->endTime;
  completionTime_ = Now();
  hasCompletion_ = true;
  if (queued_ < 1) {
    drained_ = 1;
    lastCompleted_ = 0;
  }
  device_->Unlock();
}

// Between completions the time runs on with the clock: a buffer ending at 5000 that completed at
// clock 20000 gives 5030 at clock 20030. When paused, ended or before the first completion, the
// last value stands.
uint32_t StreamSoundPlayer::PlayTime() {
  device_->Lock();
  bool ended = endOfStream_ && queued_ < 1;
  if (!ended && !device_->IsPaused() && hasCompletion_)
    frozenPlayTime_ = Now() + lastCompleted_ - completionTime_;
  uint32_t t = frozenPlayTime_;
  device_->Unlock();
  return t;
}

// A gap in a live stream still counts as playing; it stops only after an empty message and once
// the queue has run out.
bool StreamSoundPlayer::IsPlaying() {
  device_->Lock();
  bool playing = !endOfStream_ || queued_ > 0;
  device_->Unlock();
  return playing;
}

// The device is reset before its buffers are unprepared and freed. The device object itself stays,
// so PlayMessage can open it again.
void StreamSoundPlayer::Close() {
  device_->Reset();
  device_->Lock();
  StreamSoundBuffer* list = buffers_;
  buffers_ = nullptr;
  device_->Unlock();
  while (list != nullptr) {
    StreamSoundBuffer* next = list->next;
    device_->Unprepare(list);
    list->~StreamSoundBuffer();
    MemFree(list);
    list = next;
  }
  device_->Close();
  delete decompressor_;
  decompressor_ = nullptr;
  device_->Lock();
  // Buffers freed without completing would otherwise leave their durations counted in the queue.
  queued_ = 0;
  device_->Unlock();
}

}  // namespace vxm
