// TimelineThread: plays one tag stream frame by frame — a root movie or the
// nested stream of a sprite character — with its reader, play state,
// display object and the tag handlers that act on the stream.
#pragma once

#include <cstdint>

#include "core/memory/gc_object.h"
#include "player/timeline/action_queue.h"
#include "player/timeline/clip_events.h"
#include "player/movie/movie_reader.h"

namespace vxm {

struct Character;
class AudioSource;
class DisplayObject;
class DisplayList;
class PlayerCore;
class ScriptObject;
class Sprite;
class SoundChannel;
struct StreamMessage;
class TimelineSound;
struct TimelineSoundState;

enum TimelineFlags : uint16_t {
  kTlLoop = 0x0001,
  kTlPlaying = 0x0002,
  kTlPlayingCommanded = 0x0004,
  kTlLoadFired = 0x0008,
  kTlEndReached = 0x0010,
  kTlSkipAdvance = 0x0020,
  kTlSeeking = 0x0040,
  kTlSoundSyncPending = 0x0080,
  kTlSoundAhead = 0x0100,
  kTlUnloaded = 0x0200,
};

// Answers of DoTag, RunTagsToFrame and GotoFrame besides negative errors.
enum TagResult : int {
  kTagDone = 0,
  kTagWait = 1,
  kTagStreamEnd = 2,
  kTagCorrupt = -1,
};

class TimelineThread : public GcObject {
 public:
  explicit TimelineThread(PlayerCore* player);
  ~TimelineThread() override;

  void Reset();
  int GetVersion() const;
  // Sets the reader over a tag stream of `available` bytes.
  void SetStream(const uint8_t* data, int32_t available, int32_t firstTag, int version);

  int DoTag();
  void AdvanceFrame(int frames = 1);
  void Play(bool rewindAtEnd);
  void StopPlaying();
  void GotoAndStop(int32_t frame);
  int RunTagsToFrame(int32_t frame);
  int GotoFrame(int32_t frame, bool seek);
  // A root movie shown for the first time: its display character placed on
  // the stage root at its level number; false when that cannot be done.
  bool PlaceRootDisplayObject();
  int32_t FindLabel(const char* name, int32_t fromFrame);
  Character* FindExport(const char* name) const;
  Character* FindFontByName(const char* name, int style) const;
  // Stream sound (timeline_sound.cpp). The state is made on first use.
  TimelineSoundState* GetSoundState();
  TimelineSound* GetSound();
  void OnSoundStreamHead();
  void OnSoundStreamBlock();
  // The level-0 movie running its first frame's tags (before frame 1 ends).
  bool OpeningOnLevelZero() const;
  static int FeedStreamSoundThunk(SoundChannel* channel);
  int FeedStreamSound(SoundChannel* channel);
  void SyncStreamSound(SoundChannel* channel);
  void StopStreamSound();
  // Runs the SoundDef/SoundStart tags the feeder met ahead (window thread).
  void RunStreamAheadTags();
  // Updates what the feeder reads from this timeline (window thread).
  void RefreshStreamFeed();
  // The channel when it can lead the frames: started, not finished, not
  // held, and the movie is not a streaming-sound load; else null.
  SoundChannel* LeadingStreamChannel() const;
  // Whether the timeline is ahead of its own leading stream sound and must
  // skip a frame.
  bool AheadOfItsStreamSound() const;
  // Frames the leading stream sound is ahead of the timeline (0 without one).
  int32_t StreamFramesAhead() const;
  // With a stream channel: runs the tags its feeder met ahead, true.
  bool RunTagsOfStreamFeeder();
  // attachAudio: plays a live source's audio message (taken and freed) on
  // the timeline's stream-sound player, made for that source; the player's
  // answer, 0 when none could be made.
  uint32_t AttachAudio(StreamMessage* message, void* source);
  // The source attachAudio attached (null for none); detached by the
  // timeline when it goes.
  void SetAudioSource(AudioSource* source);
  AudioSource* audioSource() const;
  // The playback format back to its default (a reset of the timeline).
  void ResetSoundFormat();
  // Hands channels it owns to the root and frees the sound state.
  void ReleaseSound();
  // A queued record that runs this clip's load or unload handler.
  bool IsLoadOrUnloadAction(const ActionRecord* record) const;
  // One clip event to this clip (ClipActions::Dispatch); true when
  // something was queued or done.
  bool DispatchClipEvent(uint32_t event, uint8_t keyCode = 0, bool labelFlag = false, bool fromLoading = false,
                         ActionQueue* queue = nullptr);
  // Whether attached clip actions take any of the events.
  bool HasClipEvent(uint32_t event) const { return (clipEvents.AllEventFlags() & event) != 0; }
  // Copies the init object's properties onto the clip (clip properties by
  // their setters) and drops the init object.
  void ApplyInitObject();
  // Runs the clip's construct event now, in a context of its own.
  void RunConstructEvent();
  // A script object for the clip in its movie's security context.
  bool AttachScriptObject();

  // Held action lists of a movie waiting for its imports (made on first use).
  ActionQueue** GetHeldActionLists();

  // Tag handlers.
  void OnPlaceObject();
  void OnPlaceObject2(bool isPlaceObject3);
  void OnRemoveObject(int code);
  void OnDoInitAction();
  void OnScriptLimits();
  void OnSetTabIndex();
  void OnFrameActions();
  void StartSound();
  void OnDefineShape(int code);
  void OnDefineMorphShape(int code);
  void OnDefineButton(int code);
  void OnButtonExtra(bool isColorTransform);
  void OnDefineBits(int code);
  void OnJpegTables();
  void OnDefineFont(int code);
  void OnDefineFontInfo(int code);
  void OnDefineFontAlignZones();
  void OnTextSettings();
  void OnDefineText(int code);
  void OnDefineEditText();
  void OnDefineSound();
  void OnDefineSprite();
  void OnDefineScalingGrid();
  void OnDefineVideoStream();
  void OnVideoFrame();
  void OnExportAssets();

  MovieReader reader;
  uint16_t flags = 0;
  int16_t loadError = 0;
  Sprite* movie = nullptr;
  Sprite* secondMovie = nullptr;
  int32_t firstFramePosition = 0;
  int32_t available = 0;
  int32_t streamOffset = 0;  // of this stream inside its movie's buffer
  int32_t currentFrame = -1;
  int32_t frameCount = 0;
  int32_t depth = 0;
  const char* label = nullptr;
  DisplayList* displayList = nullptr;
  DisplayObject* displayObject = nullptr;
  const uint8_t* clipActions = nullptr;  // clip-action data of its placement
  int32_t clipActionsLength = 0;
  uint32_t clipActionsIdBase = 0;  // action id of the first clip-action byte
  ClipActions clipEvents;
  uint32_t firedOnceMask = 0;  // fire-once events delivered since the last enterFrame
  ScriptObject* initObject = nullptr;
  ScriptObject* scriptObject = nullptr;
  TimelineSound* sound = nullptr;  // untraced (MemAlloc)
  ActionQueue** heldActions = nullptr;
  // Target paths built for the clip, slash form [0] and dot form [1]
  // (MemAlloc; dropped on rename, freed with the clip).
  char* cachedTargetPaths[2] = {nullptr, nullptr};
  PlayerCore* player;

 protected:
  bool IsRootOf(const Sprite* s) const;
  // Where actions of this stream are identified: offset + position.
  uint32_t ActionId() const { return static_cast<uint32_t>(streamOffset + reader.position()); }
  // Reads a u16 id and finds it with placeholders followed.
  Character* ReadCharacterRef();
  // A new record for the id read from the tag, of the given kind; null when it exists.
  Character* DefineFromTag(uint8_t kind);
};

}  // namespace vxm
