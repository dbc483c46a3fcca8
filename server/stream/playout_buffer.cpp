#include "server/stream/playout_buffer.h"

#include <cmath>

#include "media/codec/mpeg_audio_header.h"
#include "media/sound/sound_mixer.h"
#include "platform/system/clock.h"
#include "platform/system/process_lock.h"

namespace vxm {

namespace {

constexpr uint32_t kClockMask = 0x7FFFFFFF;
constexpr uint32_t kResetFormat = 15;  // 44 kHz 16-bit stereo PCM, before any audio
constexpr uint32_t kKeyFrame = 1;
constexpr uint32_t kDisposableFrame = 3;

uint32_t FrameType(const StreamMessage* m) { return m->Length() > 0 ? m->data[0] >> 4 : 0; }

using Guard = std::lock_guard<std::recursive_mutex>;

// The buffer's mixer channel with the format it plays from.
struct PlayoutChannel : SoundChannel {
  using SoundChannel::SoundChannel;
  SoundFormat playing;
};

}  // namespace

PlayoutBuffer::PlayoutBuffer(PlayoutOwner* owner, StreamBufferClock clock)
    : owner_(owner), clock_(clock != nullptr ? clock : &timeGetTime) {
  lastEventTime_ = Now();
  Guard hold(lock_);
  ClearState(true);  // the owner is still being built: it starts with its time unset
}

PlayoutBuffer::~PlayoutBuffer() {
  ProcessLockGuard mixing;
  StopMixerChannel();
  Guard hold(lock_);
  for (MediaQueue& q : queues_) q.DisposeAll();
  playedList_.DisposeAll();
  StreamMessage::Dispose(currentMessage_);
  currentMessage_ = nullptr;
}

// Once stopped, the mixer no longer reads the channel, its decompressor or
// the messages it was playing.
// A channel still being started is stopped as well (its starter lets it go):
// once it has played, it reads the messages the reset is about to free.
// The caller holds the process lock (taken before the buffer lock, as the
// mixer takes them) from before the channel is taken away until the queues
// are cleared: otherwise a new channel could start and be fed in between,
// moving the message the old channel still reads to the played list, which
// is freed while the old channel is still mixed, or being fed a message that
// the clearing then frees.
void PlayoutBuffer::StopMixerChannel() {
  SoundChannel *channel, *starting;
  SoundMixer *mixer, *startingMixer;
  {
    Guard hold(lock_);
    channel = mixerChannel_;
    mixer = channelMixer_;
    mixerChannel_ = nullptr;
    channelMixer_ = nullptr;
    starting = startingChannel_;
    startingMixer = startingMixer_;
    startingChannel_ = nullptr;
    startingMixer_ = nullptr;
    if (starting != nullptr) starting->AddRef();
    ++resets_;
  }
  if (channel != nullptr) ReleaseChannel(channel, mixer);
  if (starting != nullptr) {
    startingMixer->StopChannel(starting);
    starting->Release();
  }
}

// Only this channel is stopped: a channel that a start on another thread has
// just made for the same format plays on.
void PlayoutBuffer::ReleaseChannel(SoundChannel* channel, SoundMixer* mixer) {
  mixer->StopChannel(channel);
  {
    Guard hold(lock_);
    if (decompressors_.Owns(channel->decompressor)) channel->decompressor = nullptr;
  }
  channel->Release();
}

void PlayoutBuffer::Reset(bool discard) {
  ProcessLockGuard mixing;
  StopMixerChannel();
  Guard hold(lock_);
  ClearState(discard);
  if (owner_ != nullptr) owner_->OnPlayoutReset();
}

void PlayoutBuffer::ClearState(bool discard) {
  audioPending_ = false;
  audioStartStamp_ = kNoBufferTime;
  mixerFormat_.Init(kResetFormat, 0, true);
  drift_ = 0;
  samplesWritten_ = 0;
  playedList_.DisposeAll();
  StreamMessage::Dispose(currentMessage_);
  currentMessage_ = nullptr;
  mixerGap_ = false;
  emptyTime_ = fullTime_ = kNoBufferTime;
  draining_ = flushPending_ = false;
  buffering_ = showFirstFrame_ = dataWhilePaused_ = waitKeyFrame_ = true;
  discardMode_ = discard;
  refRealTime_ = refStamp_ = lastStamp_ = kNoBufferTime;
  for (MediaQueue& q : queues_) q.DisposeAll();
}

bool PlayoutBuffer::QueuesEmpty() const {
  return queues_[0].empty() && queues_[1].empty() && queues_[2].empty();
}

void PlayoutBuffer::Push(StreamMessage* m) {
  if (m == nullptr) return;
  Guard hold(lock_);
  if (discardMode_ || bufferTimeMs_ == 0) {
    StreamMessage::Dispose(m);
    return;
  }
  const int c = m->Class();
  if (c == kTrafficAudio && m->Length() > 0) {
    if (!IsValidSoundFormat(m->data[0])) {
      StreamMessage::Dispose(m);
      return;
    }
    m = speechConverter_.Convert(m);
    if (m == nullptr) return;
  }
  if (c == kTrafficVideo && m->Length() > 0 && waitKeyFrame_) {
    if (FrameType(m) != kKeyFrame) {
      StreamMessage::Dispose(m);
      return;
    }
    waitKeyFrame_ = false;
  }
  if (QueuedBytesOf(queues_, 3) + MediaQueue::Cost(m) > maxBytes_) {
    // A buffer that can hold no more counts as full, so that playback (which
    // empties it) begins; video then waits for a key frame, as the frames
    // after the dropped one would decode against a missing picture.
    if (buffering_) {
      buffering_ = false;
      fullTime_ = Now();
    }
    if (c == kTrafficVideo) waitKeyFrame_ = true;
    ++droppedOverCap_;
    StreamMessage::Dispose(m);
    return;
  }
  draining_ = false;
  queues_[c].Append(m);
  if (buffering_) {
    uint32_t span = BufferedSpan();
    bool liveStart = c == kTrafficAudio && m->Length() == 0 && span >= kLiveStartSpanMs && !recorded_;
    if (span >= bufferTimeMs_ || liveStart) {
      buffering_ = false;
      fullTime_ = Now();
    }
  }
  if (c == kTrafficAudio) audioPending_ = true;
}

uint32_t PlayoutBuffer::BufferedSpan() const { return BufferedSpanOf(queues_, 3); }

uint32_t PlayoutBuffer::BufferLength() {
  Guard hold(lock_);
  return BufferedSpan();
}

uint32_t PlayoutBuffer::SamplesToMs(uint32_t samples, uint32_t format) {
  uint64_t at44 = uint64_t(samples) << RateShiftOf(format);
  return uint32_t(at44 / 441 * 10);
}

uint32_t PlayoutBuffer::CurrentTime() {
  Guard hold(lock_);
  return CurrentTimeLocked();
}

uint32_t PlayoutBuffer::CurrentTimeLocked() {
  SoundChannel* channel = mixerChannel_;
  if (audioStartStamp_ != kNoBufferTime && channel != nullptr) {
    int32_t played;
    uint32_t lastBuffer;
    channelMixer_->PlayPosition(channel, &played, &lastBuffer);
    double t = double(audioStartStamp_) + SamplesToMs(uint32_t(played), mixerFormat_.format) - drift_;
    uint32_t since = (Now() - lastBuffer) & kClockMask;
    if (!(owner_ != nullptr && owner_->PausedOnVxs())) t += since;
    if (draining_ && queues_[kTrafficAudio].empty()) t += since;
    return uint32_t(int64_t(std::llround(t)));
  }
  return Now() + refStamp_ - refRealTime_;
}

void PlayoutBuffer::BecomeEmpty() {
  if (buffering_) return;
  emptyTime_ = Now();
  buffering_ = true;
}

StreamMessage* PlayoutBuffer::Pop(int c) {
  if (c < 0 || c > 2) return nullptr;
  Guard hold(lock_);
  return PopLocked(c);
}

StreamMessage* PlayoutBuffer::PopLocked(int c) {
  if (bufferTimeMs_ == 0) return nullptr;
  if (buffering_ && showFirstFrame_) {
    // While the buffer fills, the first picture is shown once from a copy.
    StreamMessage* head = queues_[c].head();
    if (head == nullptr) head = queues_[kTrafficAudio].head();
    if (!queues_[c].empty() && c == kTrafficVideo) {
      StreamMessage* copy = head->Clone();
      if (copy != nullptr) showFirstFrame_ = false;
      return copy;
    }
    if (head != nullptr) lastStamp_ = head->Timestamp();
  } else {
    showFirstFrame_ = false;
  }
  if (buffering_ && !draining_) {
    if (c != kTrafficOther || !queues_[kTrafficVideo].empty()) return nullptr;
  }
  MediaQueue& queue = queues_[c];
  if (queue.empty()) return nullptr;

  StreamMessage* result = nullptr;
  if (c == kTrafficVideo || c == kTrafficOther) {
    if (refRealTime_ == kNoBufferTime) {
      refRealTime_ = Now();
      refStamp_ = queue.head()->Timestamp();
    }
    uint32_t now = CurrentTimeLocked();
    if (c == kTrafficOther) {
      if (queue.head()->Timestamp() >= now) return nullptr;
      result = queue.TakeHead();
    } else {
      // Late disposable frames are skipped when a later frame is due too.
      while (!queue.empty() && queue.head()->Timestamp() < now) {
        StreamMessage::Dispose(result);
        result = queue.TakeHead();
        if (FrameType(result) != kDisposableFrame) break;
      }
      if (result == nullptr) return nullptr;
    }
  } else {
    if (mixerGap_) {
      int32_t played = 0;
      uint32_t lastBuffer;
      if (mixerChannel_ != nullptr) channelMixer_->PlayPosition(mixerChannel_, &played, &lastBuffer);
      uint32_t unplayed = samplesWritten_ >= uint32_t(played) ? samplesWritten_ - uint32_t(played) : 0;
      uint64_t queued = uint64_t(unplayed) << RateShiftOf(mixerFormat_.format);
      uint64_t due = uint64_t(CurrentTimeLocked()) + queued / 441 * 10;
      if (queue.head()->Timestamp() > due) return nullptr;
    }
    result = queue.TakeHead();
  }
  if (QueuesEmpty()) {
    BecomeEmpty();
    if (mixerChannel_ == nullptr) refRealTime_ = kNoBufferTime;
  }
  lastStamp_ = result->Timestamp();
  return result;
}

void PlayoutBuffer::MarkDraining() {
  Guard hold(lock_);
  if (!draining_) flushPending_ = true;
  draining_ = true;
}

bool PlayoutBuffer::IsRecorded() {
  Guard hold(lock_);
  return recorded_;
}

void PlayoutBuffer::SetRecorded(bool recorded) {
  Guard hold(lock_);
  recorded_ = recorded;
}

void PlayoutBuffer::SetBufferTime(uint32_t milliseconds) {
  Guard hold(lock_);
  bufferTimeMs_ = milliseconds;
}

uint32_t PlayoutBuffer::BufferTime() {
  Guard hold(lock_);
  return bufferTimeMs_;
}

void PlayoutBuffer::SetWaitKeyFrame(bool wait) {
  Guard hold(lock_);
  waitKeyFrame_ = wait;
}

bool PlayoutBuffer::DataWhilePaused() {
  Guard hold(lock_);
  return dataWhilePaused_;
}

void PlayoutBuffer::SetDataWhilePaused(bool allowed) {
  Guard hold(lock_);
  dataWhilePaused_ = allowed;
}

uint32_t PlayoutBuffer::TakeLastStamp() {
  Guard hold(lock_);
  uint32_t stamp = lastStamp_;
  lastStamp_ = kNoBufferTime;
  return stamp;
}

void PlayoutBuffer::PostBufferEvents(BufferEventSink& sink) {
  uint32_t empty, full;
  bool flush;
  {
    Guard hold(lock_);
    if (!BufferEventRoundDue(Now(), &lastEventTime_)) return;
    empty = emptyTime_;
    full = fullTime_;
    emptyTime_ = fullTime_ = kNoBufferTime;
    flush = flushPending_;
    flushPending_ = false;
  }
  RaiseBufferEvents(sink, empty, full);
  if (flush) sink.RaiseBufferStatus("NetStream.Buffer.Flush", "status");
}

void PlayoutBuffer::ServiceMixer() {
  {
    // The mixer reads the played messages inside the process lock.
    ProcessLockGuard mixing;
    MessageList played;
    {
      Guard hold(lock_);
      played = playedList_;
      playedList_ = MessageList{};
    }
    played.DisposeAll();
  }
  bool start = false;
  uint32_t generation;
  {
    Guard hold(lock_);
    if (audioPending_ && !(buffering_ && !draining_)) {
      start = mixerChannel_ == nullptr;
      audioPending_ = false;
    }
    generation = resets_;
  }
  if (start) StartMixerChannel(generation);
}

// The channel is started outside the buffer lock: starting takes the process
// lock, inside which the mixer takes the buffer lock. It plays from a copy of
// the format taken under the buffer lock.
void PlayoutBuffer::StartMixerChannel(uint32_t generation) {
  SoundMixer* mixer = owner_ != nullptr ? owner_->Mixer() : nullptr;
  auto* channel = mixer != nullptr ? new PlayoutChannel(owner_->Player()) : nullptr;
  bool started = false;
  if (channel != nullptr) {
    channel->format = &channel->playing;
    channel->framesPlayed = 0;
    channel->streamContext = this;
    channel->dataCallback = &PlayoutBuffer::MixerDataCallback;
    {
      Guard hold(lock_);
      if (resets_ != generation || mixerChannel_ != nullptr || startingChannel_ != nullptr) {
        channel->Release();  // a reset came first: it cleared the audio this start was for
        return;
      }
      channel->playing = mixerFormat_;
      startingChannel_ = channel;
      startingMixer_ = mixer;
    }
    started = mixer->StartChannel(channel, owner_->MovieVersion()) != 0;
  }
  bool overtaken = false;
  uint32_t messages = 0, milliseconds = 0;
  {
    Guard hold(lock_);
    // A reset came between and took the channel away.
    overtaken = channel != nullptr && startingChannel_ != channel;
    if (!overtaken && channel != nullptr) {
      startingChannel_ = nullptr;
      startingMixer_ = nullptr;
      if (started) {
        mixerChannel_ = channel;
        channelMixer_ = mixer;
      }
    }
    if (!started && !overtaken) {
      MediaQueue& audio = queues_[kTrafficAudio];
      messages = uint32_t(audio.count());
      milliseconds = audio.empty() ? 0 : audio.tail()->Timestamp() - audio.head()->Timestamp();
      audio.DisposeAll();
    }
  }
  if (started) {
    if (overtaken) ReleaseChannel(channel, mixer);
    return;
  }
  if (channel != nullptr) channel->Release();
  if (!overtaken && owner_ != nullptr) owner_->OnAudioRefused(messages, milliseconds);
}

void PlayoutBuffer::SetBlockSize(SoundFormat& format) {
  if (format.sampleCount < 1) format.sampleCount = 2205u >> RateShiftOf(format.format);
}

int PlayoutBuffer::MixerDataCallback(SoundChannel* channel) {
  auto* self = static_cast<PlayoutBuffer*>(channel->streamContext);
  return self != nullptr ? self->FeedMixer(channel) : 0;
}

// The mixer calls this for a queued channel inside the process lock, so the
// channel's mixer stays.
int PlayoutBuffer::FeedMixer(SoundChannel* channel) {
  Guard hold(lock_);
  if (channel != mixerChannel_ && channel != startingChannel_) {
    // A reset took this channel away: it plays silence until it is stopped,
    // and leaves the new stream's audio to the next channel.
    channel->blockRemaining = 0;
    return 0;
  }
  SoundFormat& playing = static_cast<PlayoutChannel*>(channel)->playing;
  const int fed = FeedChannel(channel, playing);
  mixerFormat_ = playing;
  return fed;
}

int PlayoutBuffer::FeedChannel(SoundChannel* channel, SoundFormat& format) {
  if (owner_ != nullptr && owner_->PausedOnVxs()) {
    SetBlockSize(format);
    return 0;
  }
  StreamMessage* m = PopLocked(kTrafficAudio);
  if (owner_ != nullptr) channel->transformOwner = owner_->AudioTransformOwner();
  if (m == nullptr) {
    SetBlockSize(format);
    channel->blockRemaining = 0;
    if (mixerGap_) {
      samplesWritten_ += format.sampleCount;
      return 1;  // a block of silence
    }
    BecomeEmpty();
    return 0;
  }
  if (currentMessage_ != nullptr) playedList_.Append(currentMessage_);
  currentMessage_ = m;
  const uint32_t length = m->Length();
  if (length == 0) {
    mixerGap_ = true;
    SetBlockSize(format);
    channel->blockRemaining = 0;
    samplesWritten_ += format.sampleCount;
    return 1;
  }
  if (mixerGap_) {
    // Audio resumes after a gap: the clock restarts at this message, and
    // only the samples still queued in the mixer are kept.
    mixerGap_ = false;
    drift_ = 0;
    audioStartStamp_ = m->Timestamp();
    int32_t frames;
    uint32_t lastBuffer;
    channel->mixer->PlayPosition(channel, &frames, &lastBuffer);
    uint32_t played = uint32_t(frames);
    if (samplesWritten_ >= played) {
      samplesWritten_ -= played;
      channel->mixer->ShiftFramesPlayed(channel, -int32_t(played));
    } else {
      channel->mixer->ShiftFramesPlayed(channel, -int32_t(samplesWritten_));
      samplesWritten_ = 0;
    }
  }
  const uint32_t f = m->data[0];
  bool formatChanged = false;
  if (f == format.format) {
    format.Init(f, int32_t(length - 1), false);
  } else {
    SoundDecompressor* decoder = decompressors_.Get(SoundCodecOf(f));
    if (decoder == nullptr) {  // out of memory: this message plays as silence
      channel->blockRemaining = 0;
      return 0;
    }
    format.Init(f, int32_t(length - 1), true);
    if (!decompressors_.Owns(channel->decompressor)) delete channel->decompressor;
    channel->decompressor = decoder;
    formatChanged = true;
  }
  if (owner_ != nullptr) owner_->SetAudioCodec(SoundCodecOf(f) >> 4);
  if (audioStartStamp_ == kNoBufferTime) audioStartStamp_ = m->Timestamp();
  uint32_t n;
  if (SoundCodecOf(f) == kCodecMp3)
    n = length < 5 ? 0 : CountMpegAudioSamples(m->data + 1, length - 1);
  else
    n = format.sampleCount;
  channel->blockRemaining = int32_t(n);
  SetBlockSize(format);
  format.SetData(m->data + 1);
  format.dataLength = length - 1;
  channel->decompressor->Start(&format, formatChanged);

  int32_t frames;
  uint32_t lastBuffer;
  channel->mixer->PlayPosition(channel, &frames, &lastBuffer);
  uint32_t played = uint32_t(frames);
  uint32_t queued = samplesWritten_ >= played ? samplesWritten_ - played : played - samplesWritten_;
  drift_ = (double(audioStartStamp_) + SamplesToMs(played, f)) -
           (double(m->Timestamp()) + SamplesToMs(n, f) - SamplesToMs(queued, f));
  samplesWritten_ += n;
  return 1;
}

bool PlayoutBuffer::IsBuffering() {
  Guard hold(lock_);
  return buffering_;
}

bool PlayoutBuffer::IsDraining() {
  Guard hold(lock_);
  return draining_;
}

bool PlayoutBuffer::InDiscardMode() {
  Guard hold(lock_);
  return discardMode_;
}

bool PlayoutBuffer::HasMixerChannel() {
  Guard hold(lock_);
  return mixerChannel_ != nullptr;
}

uint64_t PlayoutBuffer::BufferedBytes() {
  Guard hold(lock_);
  return QueuedBytesOf(queues_, 3);
}

uint32_t PlayoutBuffer::DroppedOverCap() {
  Guard hold(lock_);
  return droppedOverCap_;
}

void PlayoutBuffer::SetMaxBufferedBytes(uint64_t bytes) {
  Guard hold(lock_);
  maxBytes_ = bytes;
}

bool PlayoutBuffer::NeedsAudio() {
  Guard hold(lock_);
  if (mixerChannel_ == nullptr || audioStartStamp_ == kNoBufferTime) return false;
  const MediaQueue& audio = queues_[kTrafficAudio];
  return audio.empty() || audio.tail()->Timestamp() - audio.head()->Timestamp() < bufferTimeMs_;
}

void PlayoutBuffer::ShiftClockReference(uint32_t milliseconds) {
  Guard hold(lock_);
  if (refRealTime_ != kNoBufferTime) refRealTime_ = (refRealTime_ + milliseconds) & 0x7FFFFFFF;
}

void PlayoutBuffer::RebaseClock(uint32_t stamp) {
  Guard hold(lock_);
  refRealTime_ = Now();
  refStamp_ = stamp;
}

}  // namespace vxm
