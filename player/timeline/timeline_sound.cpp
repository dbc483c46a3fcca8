// Stream sound of a timeline: the head, the channel started at the first
// block met while playing, the feeder that the mixer calls for each next
// block, MP3 alignment after jumps, stopping, and the tags the feeder meets
// ahead of the shown frame (run later on the window thread).
#include "player/timeline/timeline_sound.h"

#include "core/memory/mem_alloc.h"
#include "media/sound/sound_mixer.h"
#include "media/sound/stream_sound_player.h"
#include "media/sound/stream_message.h"
#include "player/timeline/audio_source.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/player_core.h"
#include "player/timeline/sound_service.h"
#include "player/movie/sprite.h"
#include "player/movie/tag_codes.h"
#include "player/timeline/timeline_thread.h"
#include "platform/system/process_lock.h"

namespace vxm {

// Because this is noexcept, a null from MemAlloc makes the new expression yield null without
// running the constructor, which the null test in GetSound relies on.
void* TimelineSound::operator new(size_t size) noexcept { return MemAlloc(size); }
void TimelineSound::operator delete(void* pointer) noexcept { MemFree(pointer); }

// Returns the number of transforms written, or -1 when the timeline has no display object. The
// pointer handed out aims into this object, so it lives no longer than the object does, and its
// contents change with the next Refresh.
int TimelineSound::ClipTransforms(const SoundTransform** out, int max) const {
  if (!hasDisplayObject) return -1;
  if (max < 1) return 0;
  out[0] = &chainTransform;
  return 1;
}

SoundTransformOwner* TimelineSound::RootOwner() {
  PlayerCore* player = timeline->player;
  if (player == nullptr || player->destroying) return nullptr;
  Sprite* root = player->levelZero();
  if (root == nullptr) return nullptr;
  if (static_cast<TimelineThread*>(root) == timeline) return this;
  // This may create the sound state of level 0 on first use, and gives null if that fails.
  return root->GetSound();
}

void TimelineSound::Refresh() {
  TimelineThread* t = timeline;
  // The pointer and size are copied here, not the bytes. The feeder therefore sees newly loaded
  // data only after another Refresh.
  feedData = t->reader.data();
  feedSize = t->available;
  feedVersion = t->GetVersion();
  Sprite* movie = t->movie;
  rootMovie = movie != nullptr && static_cast<TimelineThread*>(movie) == t;
  // A timeline without a movie counts as fully loaded, so the feeder never waits for frames on its
  // behalf.
  feedFramesLoaded = movie != nullptr ? movie->framesLoaded : Movie::kAllFramesLoaded;
  feedLoading = rootMovie && movie->framesLoaded != Movie::kAllFramesLoaded && !movie->loadFailed;
  streamingLoad = movie != nullptr && (movie->loadFlags & 0x800) != 0;
  frameInterval = movie != nullptr ? movie->frameInterval : 1;
  PlayerCore* player = t->player;
  bufferSeconds = player != nullptr ? player->StreamSoundBufferSeconds() : 5;
  if (player != nullptr) globalTransform = player->globalSoundTransform;
  // The clip chain: this timeline's display object and its parents, the
  // root excluded; each sprite timeline adds its own transform.
  hasDisplayObject = t->displayObject != nullptr;
  SoundTransform chain;
  for (DisplayObject* o = t->displayObject; o != nullptr && o->parent != nullptr; o = o->parent) {
    // The clip's sound field is read directly instead of through GetSound, so walking the chain
    // creates no sound state for silent clips.
    TimelineThread* clip = o->timeline;
    if (clip != nullptr && clip->sound != nullptr)
      ComposeSoundTransform(&chain, chain, clip->sound->state.transform);
  }
  chainTransform = chain;
}

// Works in whole milliseconds. With 1152 samples and a rate shift of 0 the result is 11520 / 441 =
// 26; with 576 samples and a shift of 1 it is also 26. The fraction is dropped.
int32_t StreamSoundFrameMs(const SoundChannel* channel) {
  if (channel == nullptr || channel->format == nullptr) return 0;
  int32_t spb = int32_t(channel->format->sampleCount);
  if (spb <= 0) return 0;
  return (spb << RateShiftOf(channel->format->format)) * 10 / 441;
}

void ServiceTimelineSounds(DisplayList& list) {
  PtrVector& timelines = list.timelines;
  for (int32_t i = 0; i < timelines.Count(); ++i) {
    auto* t = static_cast<TimelineThread*>(timelines.At(i));
    if (t->sound == nullptr) continue;
    // The queued tags run before the refresh. This also empties the feeder's list, so a feeder
    // that stopped on a full list can go on at its next call.
    t->RunStreamAheadTags();
    t->RefreshStreamFeed();
  }
}

TimelineSound* TimelineThread::GetSound() {
  if (sound == nullptr) {
    sound = new TimelineSound(this);
    if (sound == nullptr) return nullptr;
    // A root movie's stream buffers before it starts.
    sound->state.buffering = movie != nullptr && static_cast<TimelineThread*>(movie) == this ? 1 : 0;
    ProcessLockGuard lock;
    sound->Refresh();
  }
  return sound;
}

TimelineSoundState* TimelineThread::GetSoundState() {
  TimelineSound* s = GetSound();
  return s != nullptr ? &s->state : nullptr;
}

void TimelineThread::RefreshStreamFeed() {
  if (sound == nullptr) return;
  ProcessLockGuard lock;
  sound->Refresh();
}

// Reads all the fields before changing any state, so a truncated head leaves the earlier format in
// place. The latency field is read only for MP3.
void TimelineThread::OnSoundStreamHead() {
  TimelineSoundState* state = GetSoundState();
  if (state == nullptr) return;
  uint8_t playback = reader.ReadU8();
  uint8_t format = reader.ReadU8();
  uint16_t samples = reader.ReadU16Checked();
  uint16_t latency = (format & 0xF0) == kCodecMp3 ? reader.ReadU16Checked() : 0;
  if (reader.error()) return;
  ProcessLockGuard lock;
  if (state->streamChannel != nullptr) return;  // the playing stream keeps its format
  state->playbackFormat = playback;
  // Starting from a fresh SoundFormat keeps data pointers and lengths of an earlier stream out of
  // the new one.
  state->streamFormat = SoundFormat();
  state->streamFormat.format = format;
  state->streamFormat.sampleCount = samples;
  state->mp3Latency = latency;
  // The encoder's latency: dropped once, where the stream's decoder starts.
  state->streamFormat.skipCount = latency;
  state->blockLength = 0;
  state->blockSamples = 0;
  state->blockSeek = 0;
  state->streamEnd = 0;
}

// currentFrame stays at -1 until the first frame-end tag has run, so a negative value means that
// the tags of the first frame are still being run.
bool TimelineThread::OpeningOnLevelZero() const {
  return currentFrame < 0 && player != nullptr && static_cast<const TimelineThread*>(player->levelZero()) == this;
}

// Only the first block met while playing does real work here: it creates the channel and points
// the feeder at this same tag. From then on the mixer pulls blocks through FeedStreamSound, and
// later block tags on the timeline merely refresh what the feeder may read.
void TimelineThread::OnSoundStreamBlock() {
  // Level 0 runs its first frame as the movie opens, just before the frame
  // clock starts: a block there starts the stream, so the sound begins with
  // the movie.
  if (player == nullptr || (!player->FrameClockRunning() && !OpeningOnLevelZero()) || (flags & kTlPlaying) == 0)
    return;
  TimelineSound* s = GetSound();
  if (s == nullptr) return;
  TimelineSoundState& state = s->state;
  if (state.streamChannel != nullptr) {
    RefreshStreamFeed();  // the feeder reads the blocks itself
    return;
  }
  if (SoundCodecOf(state.streamFormat.format) > kCodecSpeech) return;
  SoundMixer* mixer = ProcessMixer();
  if (mixer == nullptr || displayList == nullptr) return;
  auto* c = new SoundChannel(player);
  if (c == nullptr) return;
  ProcessLockGuard lock;
  // Needed before the channel starts, because the feeder works from these copies and not from the
  // timeline's own reader.
  s->Refresh();
  int32_t frame = currentFrame + 1;  // the frame whose tags run now
  state.streamChannel = c;
  displayList->streamSoundTimelines.Append(this);
  c->format = &state.streamFormat;
  // The count starts from the timeline's position, not from zero. With 735 samples per block and
  // frame 10 it starts at 7350, which lets StreamFramesAhead compare the sound with the shown
  // frame.
  c->framesPlayed = int32_t(state.streamFormat.sampleCount) * frame;
  c->ownerTag = this;
  c->transformOwner = s;
  c->streamOwner = &state;
  c->streamContext = this;
  c->dataCallback = &TimelineThread::FeedStreamSoundThunk;
  c->firstBlock = true;
  if (movie == this && movie->soundLink != nullptr) {
    // The stream of a Sound object's hidden level moves the object's play
    // position and ends with its onSoundComplete.
    c->soundObject = movie->soundLink;
    c->completionList = &player->soundCompletions;
    movie->soundLink->Hold(true);
  }
  state.blockLength = 0;
  state.blockSamples = 0;
  state.blockSeek = 0;
  state.streamEnd = 0;
  state.streamStartFrame = frame;
  // This is the start of the tag, header included, because the feeder parses the header again and
  // takes this block as its first.
  state.blockTagPosition = reader.tagStart();
  // Play commands and jumps ask the MP3 decoder to line up again.
  s->syncFlags = flags & (kTlSoundSyncPending | kTlSoundAhead);
  // The requests are moved, not copied: the feeder now works them off in syncFlags, and a later
  // Play sets the timeline's bit anew.
  flags &= ~(kTlSoundSyncPending | kTlSoundAhead);
  // The channel and the stream state must be complete by now, since the feeder depends on both. A
  // result of 0 means the channel did not start, and everything registered above is undone.
  if (mixer->StartChannel(c, GetVersion()) == 0) {
    c->Release();
    state.streamChannel = nullptr;
    // Running backwards keeps the indexes still to be visited valid when an entry is removed.
    for (int32_t i = displayList->streamSoundTimelines.Count() - 1; i >= 0; --i)
      if (displayList->streamSoundTimelines.At(i) == this) displayList->streamSoundTimelines.RemoveAt(i);
  }
}

int TimelineThread::FeedStreamSoundThunk(SoundChannel* channel) {
  auto* t = static_cast<TimelineThread*>(channel->streamContext);
  return t != nullptr ? t->FeedStreamSound(channel) : 0;
}

// Called by the mixer for the next block. It walks the tags from blockTagPosition up to the next
// frame end, leaves the block's data in streamFormat and the sample count in the channel, and
// returns 1. A result of 0 means that nothing can be handed over now: the stream has ended, is
// buffering, waits for room in the tag list, or met an overrun.
int TimelineThread::FeedStreamSound(SoundChannel* c) {
  ProcessLockGuard lock;
  TimelineSound* s = sound;
  if (s == nullptr) return 0;
  TimelineSoundState& state = s->state;
  if (state.streamEnd) return 0;
  uint32_t now = c->mixer != nullptr ? c->mixer->Now() : 0;
  if (state.buffering) {
    int32_t seconds = s->bufferSeconds;
    if (s->streamingLoad) {
      // The masked difference survives a wrap of the millisecond clock: with dryTime 0xFFFFFFFB
      // and now 5 it gives 10. With five seconds of buffer, the feed resumes once 5000 ms have
      // passed since the data ran out.
      if (((now - state.dryTime) & 0x7FFFFFFF) < uint32_t(seconds) * 1000u) return 0;
    } else if (s->feedLoading) {
      // Converts the buffer time into frames. Five seconds at 83 ms per frame gives 60, so a
      // stream starting at frame 0 waits until 60 frames are loaded. An interval below 1 uses 100
      // frames, which also avoids a division by zero.
      int32_t ahead = s->frameInterval < 1 ? 100 : int32_t(int64_t(seconds) * 1000 / s->frameInterval);
      if (int64_t(s->feedFramesLoaded) < int64_t(state.streamStartFrame) + ahead) return 0;
    }
    state.buffering = 0;
  }
  // A separate reader is used, so feeding does not disturb the position of the timeline's own
  // reader.
  MovieReader r;
  r.SetBuffer(s->feedData, s->feedSize, state.blockTagPosition, s->feedVersion, MovieReader::kNoEndLimit);
  for (;;) {
    r.SetEndLimit(MovieReader::kNoEndLimit);
    r.ClearError();
    int32_t tagStart = r.position();
    int code = r.ReadTagHeader(s->feedSize);
    if (code == MovieReader::kIncomplete) {
      // blockTagPosition still points at the incomplete tag, so the next call that gets past
      // buffering tries the same tag again.
      state.dryTime = now;
      state.buffering = 1;
      return s->feedLoading ? 0 : 1;
    }
    if (code == MovieReader::kOverrun) {
      s->feedCorrupt = true;  // flagged on the window thread
      return 0;
    }
    r.SetEndLimit(r.tagEnd());
    switch (code) {
      case kTagEnd:
        state.streamEnd = 1;
        state.blockTagPosition = r.tagEnd();
        return 1;
      case kTagFrameEnd:
        // The frame count moves along with the feed, so that a later wait for data asks for frames
        // ahead of this point and not of the original start.
        ++state.streamStartFrame;
        state.blockTagPosition = r.tagEnd();
        return 1;
      case kTagSoundDef:
      case kTagSoundStart:
        // Definitions and starts touch the dictionary and the channels: the
        // window thread runs them. A full list waits for it.
        if (s->aheadCount == TimelineSound::kMaxAheadTags) return 0;
        // Only the tag's offset is queued; RunStreamAheadTags parses it again later. When the list
        // is full, the return above leaves blockTagPosition at this tag, so it is met again and
        // not lost.
        s->aheadTags[s->aheadCount++] = tagStart;
        break;
      case kTagStreamSoundBlock: {
        uint32_t format = state.streamFormat.format;
        int32_t length = r.tagEnd() - r.position();
        int32_t samples, seek = 0;
        if (SoundCodecOf(format) == kCodecMp3) {
          // An MP3 block opens with two 16-bit values, the sample count and a signed seek. Those
          // four bytes are taken off the length to leave the sound data.
          samples = r.ReadU16Checked();
          seek = int16_t(r.ReadU16Checked());
          length -= 4;
        } else if (IsSpeechCodec(format)) {
          // Speech blocks carry no count, so it follows from the size at four samples per byte:
          // 184 bytes give 736 samples.
          samples = length * 4;
        } else {
          samples = int32_t(state.streamFormat.sampleCount);
        }
        // An MP3 block shorter than its four leading bytes gives a negative length here. It is
        // treated as empty, with a null data pointer.
        if (length < 0 || r.error()) length = 0;
        state.streamFormat.SetData(length > 0 ? r.Current() : nullptr);
        state.streamFormat.dataLength = uint32_t(length);
        state.blockLength = length;
        state.blockSamples = samples;
        state.blockSeek = seek;
        if (c->decompressor != nullptr) {
          // MP3 continues its decoder across blocks; the others start afresh.
          c->decompressor->Start(&state.streamFormat, SoundCodecOf(format) != kCodecMp3);
          if (SoundCodecOf(format) == kCodecMp3) SyncStreamSound(c);
        }
        // Read after SyncStreamSound, which may have changed blockSamples.
        c->blockRemaining = state.blockSamples;
        break;
      }
      default:
        break;
    }
    // A sound block does not end the walk. It continues to the frame end, so sound tags behind the
    // block in the same frame are queued as well.
    r.SkipToTagEnd();
    state.blockTagPosition = r.position();
  }
}

// Lines the MP3 decoder up with the frame after a play command or jump. A pending request becomes
// an ahead request once a block has samples or a negative seek, and the ahead request is applied
// to a block that has samples.
void TimelineThread::SyncStreamSound(SoundChannel* c) {
  TimelineSound* s = sound;
  if (s == nullptr) return;
  TimelineSoundState& state = s->state;
  if (s->syncFlags & kTlSoundSyncPending) {
    s->syncFlags &= ~kTlSoundSyncPending;
    if (state.blockSamples > 0 || state.blockSeek < 0) s->syncFlags |= kTlSoundAhead;
  }
  if ((s->syncFlags & kTlSoundAhead) && state.blockSamples > 0) {
    s->syncFlags &= ~kTlSoundAhead;
    // With 1152 samples and a seek of 200, 952 samples remain to be played and 200 are decoded
    // without an output buffer, which moves the decoder on. With a seek of -100 the count grows to
    // 1252 and nothing is skipped.
    state.blockSamples -= state.blockSeek;
    if (state.blockSeek > 0 && c->decompressor != nullptr) c->decompressor->Decompress(nullptr, state.blockSeek);
  }
  // After a negative seek the request is raised again, so the next block with samples is adjusted
  // too.
  if (state.blockSeek < 0) s->syncFlags |= kTlSoundAhead;
}

// Can be called at any time, also when no stream plays. The lock keeps the feeder out while the
// channel is stopped, released and taken off the display list.
void TimelineThread::StopStreamSound() {
  if (sound == nullptr) return;
  ProcessLockGuard lock;
  TimelineSoundState& state = sound->state;
  if (SoundChannel* c = state.streamChannel) {
    c->Stop();
    c->Release();
    state.streamChannel = nullptr;
    if (displayList != nullptr) {
      PtrVector& list = displayList->streamSoundTimelines;
      for (int32_t i = list.Count() - 1; i >= 0; --i)
        if (list.At(i) == this) list.RemoveAt(i);
    }
  }
  sound->aheadCount = 0;  // tags of frames that will not be reached now
  // A root movie goes back to buffering, so its next stream waits for enough data again.
  state.buffering = movie != nullptr && static_cast<TimelineThread*>(movie) == this ? 1 : 0;
}

void TimelineThread::ResetSoundFormat() {
  if (sound == nullptr) return;
  ProcessLockGuard lock;
  sound->state.playbackFormat = 11;
}

// A true result tells the caller that a stream channel exists, and so that its feeder collects the
// sound tags. DoTag then leaves a sound start to the queue.
bool TimelineThread::RunTagsOfStreamFeeder() {
  if (sound == nullptr || sound->state.streamChannel == nullptr) return false;
  RunStreamAheadTags();
  return true;
}

// Takes the queue and the corrupt flag under the lock, then runs the tags after releasing it, so
// the feeder is not held up by sound definitions. Clearing the count at once lets the feeder queue
// more tags in the meantime.
void TimelineThread::RunStreamAheadTags() {
  if (sound == nullptr) return;
  int32_t tags[TimelineSound::kMaxAheadTags];
  int count;
  bool corrupt;
  {
    ProcessLockGuard lock;
    count = sound->aheadCount;
    for (int i = 0; i < count; ++i) tags[i] = sound->aheadTags[i];
    sound->aheadCount = 0;
    corrupt = sound->feedCorrupt;
    sound->feedCorrupt = false;
  }
  if (corrupt && player != nullptr) player->FlagCorruptMovie();
  if (count == 0) return;
  // The tag handlers read through the timeline's reader, and DoTag may be in the middle of a tag
  // when it calls this. The reader is therefore borrowed and put back as it was.
  MovieReader saved = reader;
  for (int i = 0; i < count; ++i) {
    reader.SetPosition(tags[i]);
    reader.SetEndLimit(MovieReader::kNoEndLimit);
    reader.ClearError();
    int code = reader.ReadTagHeader(available);
    if (code < 0) continue;
    reader.SetEndLimit(reader.tagEnd());
    if (code == kTagSoundDef) OnDefineSound();
    else if (code == kTagSoundStart) StartSound();
  }
  reader = saved;
}

// Gives the stream channel only if the timeline can be timed against it: it must be in a mixer,
// unfinished and not kept, and the movie must not be a streaming-sound load.
SoundChannel* TimelineThread::LeadingStreamChannel() const {
  if (sound == nullptr) return nullptr;
  ProcessLockGuard lock;
  SoundChannel* c = sound->state.streamChannel;
  if (c == nullptr || c->mixer == nullptr || c->finished || sound->state.kept != 0) return nullptr;
  if (movie != nullptr && (movie->loadFlags & 0x800) != 0) return nullptr;
  return c;
}

int32_t TimelineThread::StreamFramesAhead() const {
  SoundChannel* c = LeadingStreamChannel();
  // A result of 0 means either in step or no usable stream.
  if (c == nullptr) return 0;
  // The stream clock counts frames begun; the current frame counts from 0.
  return c->StreamFrame() - (currentFrame + 1);
}

bool TimelineThread::AheadOfItsStreamSound() const {
  return LeadingStreamChannel() != nullptr && StreamFramesAhead() < 0;
}

uint32_t TimelineThread::AttachAudio(StreamMessage* message, void* source) {
  TimelineSound* s = GetSound();
  // A live player belongs to one source, so a message from another source replaces the player.
  if (s != nullptr && s->livePlayer != nullptr && s->livePlayer->owner() != source) {
    delete s->livePlayer;
    s->livePlayer = nullptr;
  }
  if (s != nullptr && s->livePlayer == nullptr && player != nullptr)
    s->livePlayer = new StreamSoundPlayer(player->LiveAudioOutputs(), source, player->Convert8kAnd16kAudio());
  if (s == nullptr || s->livePlayer == nullptr) {
    // With no player to pass the message to, it has to be disposed of here.
    StreamMessage::Dispose(message);
    return 0;
  }
  RefreshStreamFeed();
  return s->livePlayer->PlayMessage(message, s);
}

void TimelineThread::SetAudioSource(AudioSource* source) {
  // Clearing the source uses the existing sound state only, so passing null never creates one.
  if (TimelineSound* s = source != nullptr ? GetSound() : sound) s->audioSource = source;
}

AudioSource* TimelineThread::audioSource() const { return sound != nullptr ? sound->audioSource : nullptr; }

void TimelineThread::ReleaseSound() {
  if (sound == nullptr) return;
  if (AudioSource* source = sound->audioSource) {
    // The field is cleared before the call, so code reached from DetachAudio finds no source
    // attached here.
    sound->audioSource = nullptr;
    source->DetachAudio(this);
  }
  if (sound->livePlayer != nullptr) {
    delete sound->livePlayer;
    sound->livePlayer = nullptr;
    ProcessLockGuard lock;  // the output's callbacks are over
  }
  if (SoundMixer* mixer = ProcessMixer()) {
    Sprite* root = player != nullptr && !player->destroying ? player->levelZero() : nullptr;
    // Level 0 inherits the remaining channels. There is no heir when this timeline is level 0
    // itself or the player is being destroyed.
    const void* heir = root != nullptr && static_cast<TimelineThread*>(root) != this ? root : nullptr;
    // This has to come before the delete, because channels may still hold the sound object as
    // their transform owner.
    mixer->ReparentChannels(sound, this, heir);
  }
  delete sound;
  sound = nullptr;
}

}  // namespace vxm
