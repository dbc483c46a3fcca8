// Table 500 (Sound): the volume, pan and channel mix of a Sound object's
// sound state (its hidden level's, its target clip's or the player's),
// event sounds attached from a library and started and stopped, MP3 files
// loaded as event or streaming sounds into a hidden level of their own,
// their duration, play position and byte counts, and their ID3 tags.
#include <cmath>
#include <cstring>
#include <string>

#include "builtins/data/sound_record.h"
#include "builtins/language/native_dispatchers.h"
#include "builtins/language/native_properties.h"
#include "core/base/cstring_utils.h"
#include "core/memory/mem_alloc.h"
#include "core/script/conversions.h"
#include "core/script/member_lookup.h"
#include "core/script/script_object.h"
#include "core/script/security_context.h"
#include "media/sound/sound_mixer.h"
#include "net/request_filter.h"
#include "net/url_string.h"
#include "player/interpreter/global_object.h"
#include "player/interpreter/native_call.h"
#include "player/loading/clip_loading.h"
#include "player/loading/sound_loads.h"
#include "player/loading/url_stream.h"
#include "player/movie/character.h"
#include "player/movie/sprite.h"
#include "player/player.h"
#include "player/script_clips/target_paths.h"
#include "player/timeline/sound_object_link.h"
#include "player/timeline/sound_service.h"
#include "player/timeline/timeline_sound.h"

namespace vxm {

namespace {

// The values are the method indexes that SoundNatives switches on, so they have to match the
// indexes under which the natives are registered. The duration and position entries, 9 to 12, must
// also stay consecutive, because InstallAccessors registers both properties by giving only
// kGetDuration as the starting index.
enum SoundMethod {
  kGetPan = 0,
  kGetTransform = 1,
  kGetVolume = 2,
  kSetPan = 3,
  kSetTransform = 4,
  kSetVolume = 5,
  kStop = 6,
  kAttachSound = 7,
  kStart = 8,
  kGetDuration = 9,
  kSetDuration = 10,
  kGetPosition = 11,
  kSetPosition = 12,
  kLoadSound = 13,
  kGetBytesLoaded = 14,
  kGetBytesTotal = 15,
  kConstructor = 16,
  kId3Getter = 32,
};

constexpr uint32_t kTableSound = 500;
// LoadSound passes one of these two both to the URL check and to GetUrl, so the request that is
// checked is of the same type as the one that is made.
constexpr uint32_t kRequestEventSoundLoad = 0x1100;
constexpr uint32_t kRequestStreamingSoundLoad = 0x1900;

// Truncated toward zero, NaN as 0, held to the 32-bit range (no other clamping).
int32_t Truncated(double v) {
  // NaN is handled first: it fails both range comparisons below and would reach the cast, whose
  // result is undefined for it.
  if (std::isnan(v)) return 0;
  // Values out of range, the infinities included, are pinned before the cast, since converting a
  // double that does not fit into int32_t is undefined in C++.
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return int32_t(v);
}

// What a call works on: the record's hidden level, else its target clip,
// else nothing (the player's global state).
struct SoundOwner {
  Sprite* level = nullptr;
  TimelineThread* clip = nullptr;
  bool targetMissing = false;  // a target path names no clip
  // Null has two meanings, the player's global state or a target that was not found, so a caller
  // that must tell them apart has to look at targetMissing first.
  TimelineThread* timeline() const { return level != nullptr ? level : clip; }
};

// A hidden level takes precedence, and then clip stays null even if the record has a target path.
// The path is looked up again on each call, so the same Sound object can resolve to another clip,
// or to none, as the movie changes.
SoundOwner OwnerOf(NativeCall* call, const SoundRecord& record) {
  SoundOwner owner;
  owner.level = FindSoundLevel(*call->player, record.levelNumber);
  if (owner.level != nullptr || record.targetPath == nullptr || record.targetPath[0] == 0) return owner;
  owner.clip = FindTargetClip(*call->player, call->target, record.targetPath, 0);
  owner.targetMissing = owner.clip == nullptr;
  return owner;
}

// The sound state a call reads and changes; null when the target is missing.
SoundTransform* StateOf(Player& player, const SoundOwner& owner) {
  // This test has to come before the timeline one: a missing target also has a null timeline, and
  // would otherwise read and change the player's global state.
  if (owner.targetMissing) return nullptr;
  if (TimelineThread* t = owner.timeline()) {
    TimelineSoundState* state = t->GetSoundState();
    return state != nullptr ? &state->transform : nullptr;
  }
  return &player.globalSoundTransform;
}

// The movie whose dictionary holds the record's sound: the hidden level,
// else the target clip's movie, else the root movie.
Sprite* OwnerMovie(Player& player, const SoundOwner& owner) {
  if (owner.level != nullptr) return owner.level;
  if (owner.clip != nullptr) return owner.clip->movie;
  return player.levelZero();
}

Character* SoundCharacter(Player& player, const SoundOwner& owner, int32_t soundId) {
  // The dictionary is keyed by 16-bit ids. Without this range check the "no sound" id -1 would be
  // cast to 65535 and might find an unrelated character.
  if (soundId < 0 || soundId > 0xFFFF) return nullptr;
  Sprite* movie = OwnerMovie(player, owner);
  Character* c = movie != nullptr ? movie->FindCharacter(uint16_t(soundId)) : nullptr;
  return c != nullptr && c->kind == kCharSound ? c : nullptr;
}

// The sample count is scaled to 44100 Hz by a shift and then turned into milliseconds, rounded
// half up: 22050 samples with a shift of 1 become 44100, which gives 1000 ms. The count is widened
// to 64 bits first so that the shift cannot drop high bits.
double CharacterDurationMs(const Character* c) {
  const uint64_t samples44 = uint64_t{c->sampleCount} << RateShiftOf(c->soundFormat);
  return std::floor(double(samples44) * 1000.0 / 44100.0 + 0.5);
}

// Installs id3, duration and position on the object's prototype once; the
// first installation also checks the tags of an attached sound.
void InstallAccessors(Player& player, ScriptObject* self) {
  static const char* const kNames[] = {"duration", "position", ""};
  ScriptObject* prototype = self->GetPrototype(player);
  // The flag sits on the prototype, so Sound objects sharing a prototype share one installation.
  // Later calls return here and skip the tag check below as well.
  if (prototype == nullptr || (prototype->flags() & kObjectNativeAccessorsInstalled) != 0) return;
  // The id3 property is given kSetDuration as its setter index. SoundNatives has no case for that
  // index, so a script's write to id3 ends in the default branch and changes nothing.
  AddNativeProperty(player, prototype, "id3", kTableSound, kId3Getter, kSetDuration, 0);
  AddNativeProperties(player, ScriptValue::Tagged(self, kTagObject), kNames, kTableSound, kGetDuration);
  ParseSoundRecordId3(player, self, nullptr, 0, kId3Check);
}

void Construct(NativeCall* call, ScriptObject* self) {
  Player& player = *call->player;
  if (!call->isConstruct) return;
  auto* record = new SoundRecord();
  // SoundRecord's operator new is noexcept, so a failed allocation gives null here instead of
  // throwing. The object then has no record, and SoundNatives returns early for its later calls.
  if (record == nullptr) return;
  if (call->argc >= 1) {
    // An absent, undefined or null target leaves targetPath null, which OwnerOf resolves to the
    // player's global state. Any other value is converted to a path string that the record keeps.
    const ScriptValue target = call->argv[0].LookThrough();
    if (!target.IsUndefined() && !target.IsNull()) record->targetPath = ValueToCString(player, target);
  }
  AttachSoundRecord(self, record);
}

// Updates only the channels that the source object defines itself: passing an object with just ll
// = 50 changes ll and leaves lr, rr and rl as they were. Values are converted to integers and
// stored without clamping.
void SetTransformFrom(NativeCall* call, SoundTransform* state) {
  Player& player = *call->player;
  if (call->argc < 1) return;
  ScriptObject* source = ToObject(player, call->argv[0].LookThrough());
  if (source == nullptr) return;
  const struct {
    const char* name;
    int32_t* field;
  } parts[] = {{"ll", &state->ll}, {"lr", &state->lr}, {"rr", &state->rr}, {"rl", &state->rl}};
  for (const auto& part : parts) {
    if (source->GetPropertyByName(player, part.name) == nullptr) continue;  // own properties only
    ScriptValue v = ScriptValue::Undefined();
    GetMemberByCName(player, source, part.name, &v, 0, nullptr);
    *part.field = ValueToInt32(player, v.LookThrough());
  }
}

// The script receives a new object holding copies of the four values. Changing that object has no
// effect on the sound until it is handed back through setTransform.
void GetTransformOf(NativeCall* call, const SoundTransform& state) {
  Player& player = *call->player;
  ScriptObject* out = NewScriptObject(player, 4);
  if (out == nullptr) return;
  player.SetObjectClassByName(out, "Object", false);
  out->PutNumberByName(player, "ll", state.ll);
  out->PutNumberByName(player, "lr", state.lr);
  out->PutNumberByName(player, "rr", state.rr);
  out->PutNumberByName(player, "rl", state.rl);
  call->result.SetObject(player, out);
}

// The scope depends on the owner and on whether a name is given. With a level or clip, only sounds
// of that timeline stop; with neither, a name limits the stop to level zero, and no name stops
// everything in the mixer. A target path that names no clip stops nothing.
void Stop(NativeCall* call, const SoundOwner& owner) {
  Player& player = *call->player;
  char* name = nullptr;
  if (call->argc >= 1) name = ValueToCString(player, call->argv[0].LookThrough());
  SoundMixer* mixer = ProcessMixer();
  TimelineThread* target = owner.level != nullptr ? owner.level : owner.clip;
  // A loaded sound's level halts its own timeline whether or not a name was passed, because a
  // streaming sound is played by running that level's frames (see Start).
  if (owner.level != nullptr) owner.level->StopPlaying();
  if (target != nullptr) {
    // The timeline's stream sound is stopped only by an unnamed stop; a name selects among the
    // owner's sounds in the mixer.
    if (name == nullptr) target->StopStreamSound();
    if (mixer != nullptr) mixer->StopOwnerSounds(target, name);
  } else if (mixer != nullptr && !owner.targetMissing) {
    if (name != nullptr) {
      mixer->StopOwnerSounds(player.levelZero(), name);
    } else {
      mixer->StopAll();
    }
  }
  MemFree(name);
}

void AttachSound(NativeCall* call, ScriptObject* self, SoundRecord* record, const SoundOwner& owner) {
  Player& player = *call->player;
  if (call->argc < 1) return;
  char* name = ValueToCString(player, call->argv[0].LookThrough());
  if (name == nullptr) return;
  TimelineThread* from = owner.clip != nullptr ? owner.clip : player.levelZero();
  Character* c = from != nullptr ? from->FindExport(name) : nullptr;
  MemFree(name);
  // A name that is not exported, or is exported for another kind of character, leaves the record
  // as it was, so a previously attached sound remains usable.
  if (c == nullptr || c->kind != kCharSound) return;
  // The id is stored before InstallAccessors runs, because the first installation checks the tags
  // of the attached sound.
  record->soundId = c->id;
  InstallAccessors(player, self);
}

// There are two ways to play. A level loaded as streaming sound is positioned on a frame and run
// as a timeline, and the loop count is not used; any other sound is looked up as a character and
// handed to StartScriptSound with offset and loops.
void Start(NativeCall* call, ScriptObject* self, const SoundRecord& record, const SoundOwner& owner, double offset,
           double loops) {
  Player& player = *call->player;
  if (record.soundId == -1) return;
  SoundObjectLink* link = player.soundLinks.LinkFor(player.collector(), self);
  Sprite* level = owner.level;
  if (level != nullptr && (level->loadFlags & kRequestStreamingSound) != 0) {
    const uint32_t d = level->frameInterval;
    if (d == 0) return;
    // Before any frame has arrived the count is taken as 1, so the clamping below ends at frame 0
    // instead of -1.
    const int32_t frames = level->load.mp3Frames > 0 ? level->load.mp3Frames : 1;
    // Turns the offset in seconds into a zero-based frame, with d the milliseconds per frame. For
    // offset 2 and d = 100 this is 20 - 1 = 19, given at least 20 frames. A NaN offset truncates
    // to 0, becomes -1 and is raised to frame 0 below.
    int32_t f = Truncated(offset * 1000.0 / d) - 1;
    if (f > frames - 1) f = frames - 1;
    if (f < 0) f = 0;
    // The reported position is recomputed from the clamped frame, not from the requested offset.
    // With f = 19 and d = 100, g is 20 and the position 20 * 100 * 44.1 = 88200 samples, which is
    // 2 seconds. Frame 0 counts as position 0, not as one frame in.
    const double g = f != 0 ? f + 1 : 0;
    if (link != nullptr) link->SetSoundPosition(uint32_t(Truncated(g * d * 44100 * 0.001)));
    level->GotoAndStop(f);
    level->Play(false);
    return;
  }
  TimelineThread* on = owner.level != nullptr ? owner.level : owner.clip != nullptr ? owner.clip : player.levelZero();
  Character* c = SoundCharacter(player, owner, record.soundId);
  // When the target clip's own movie has no such sound, its second movie's dictionary is tried
  // before giving up.
  if (c == nullptr && owner.clip != nullptr && owner.clip->secondMovie != nullptr) {
    c = owner.clip->secondMovie->FindCharacter(uint16_t(record.soundId));
  }
  if (on == nullptr || c == nullptr) return;
  player.StartScriptSound(on, c, link, std::isnan(offset) ? 0 : offset, Truncated(loops));
}

void GetDuration(NativeCall* call, const SoundRecord& record, const SoundOwner& owner) {
  Player& player = *call->player;
  if (record.soundId == -1) return;
  if (const Character* c = SoundCharacter(player, owner, record.soundId)) {
    call->result.SetNumber(player, CharacterDurationMs(c));
  } else if (owner.level != nullptr) {
    // A level without a sound character under the record's id has no sample count to work from, so
    // the milliseconds streamed so far are reported. The value therefore grows while the file is
    // arriving.
    call->result.SetNumber(player, std::floor(owner.level->load.streamedMs + 0.5));
  }
}

void GetPosition(NativeCall* call, ScriptObject* self, const SoundRecord& record, const SoundOwner& owner) {
  Player& player = *call->player;
  if (record.soundId == -1) return;
  const Character* c = SoundCharacter(player, owner, record.soundId);
  if (owner.level == nullptr && c == nullptr) return;
  // Reads the link stored on the object, the one whose position Start sets for streaming sounds.
  // An object without a link reports position 0.
  SoundObjectLink* link = static_cast<SoundObjectLink*>(self->rare().sound);
  const double samples = link != nullptr ? double(link->SoundPosition()) : 0;
  // The link counts samples at 44100 Hz: 66150 samples give 1500 ms, rounded half up.
  double ms = std::floor(samples * 1000.0 / 44100.0 + 0.5);
  if (owner.level != nullptr) {
    const double duration = c != nullptr ? CharacterDurationMs(c) : std::floor(owner.level->load.streamedMs + 0.5);
    // Only loaded sounds are capped at their duration. A duration of 0 means that no length is
    // known yet, so the position is left uncapped.
    if (duration > 0 && ms > duration) ms = duration;
  }
  call->result.SetNumber(player, ms);
}

// Drops the previous load, takes a fresh hidden level number, checks the URL, creates the level
// and only then requests the file into it. A refused URL or a failed level is reported through
// onLoad(false) before this call returns.
void LoadSound(NativeCall* call, ScriptObject* self, SoundRecord* record) {
  Player& player = *call->player;
  if (call->argc < 1) return;
  record->soundId = 1;
  // Streaming needs exactly two arguments with a true second one; with three or more the sound
  // loads as an event sound.
  const bool streaming = call->argc == 2 && ToBoolean(player, call->argv[1].LookThrough());
  // The old level has to be unloaded before levelNumber is overwritten below, since that number is
  // the record's only way to find it.
  UnloadSoundLevel(player, FindSoundLevel(player, record->levelNumber));
  record->FreeTags();
  record->levelNumber = player.soundLevelCounter;
  // Each load uses up a number, so data still arriving for an earlier load is not directed at the
  // new level. At INT32_MAX the counter stays put rather than overflow.
  if (player.soundLevelCounter < INT32_MAX) ++player.soundLevelCounter;
  InstallAccessors(player, self);
  char* url = ValueToCString(player, call->argv[0].LookThrough());
  if (url == nullptr) return;
  SecurityContext* context = player.currentContext;
  bool allowed = true;
  if (context != nullptr) {
    UrlString resolved;
    player.ResolveLoadUrl(&resolved, url);
    const uint32_t flags = streaming ? kRequestStreamingSoundLoad : kRequestEventSoundLoad;
    allowed = IsUrlRequestAllowed(url, resolved, context->sandboxType, false, flags).allowed;
  }
  // A script URL is no sound.
  if (StartsWithNoCase(url, "xsfunction:") != nullptr) allowed = false;
  // NewSoundLevel is evaluated only for an allowed URL, so a refused load leaves no empty level
  // behind.
  if (!allowed || NewSoundLevel(player, self, record->levelNumber) == nullptr) {
    MemFree(url);
    CallObjectHandler(player, self, "onLoad", ScriptValue::Bool(false));
    return;
  }
  Player::UrlLoadExtras extras;
  LoadContext load;
  if (context != nullptr) {
    load.context = context;
    load.kind = kLoadMovie;
  }
  extras.loadContext = &load;
  // GetUrl addresses its destination by name, so level number 7 becomes "_level7", the level
  // created just above.
  const std::string level = "_level" + std::to_string(record->levelNumber);
  player.GetUrl(url, level.c_str(), nullptr, 0, nullptr,
                streaming ? kRequestStreamingSoundLoad : kRequestEventSoundLoad, context, extras);
  MemFree(url);
}

void GetByteCount(NativeCall* call, const SoundOwner& owner, bool total) {
  Player& player = *call->player;
  const Sprite* level = owner.level;
  if (level == nullptr) return;
  // An announced size of zero or less means the size is unknown and counts as 0.
  const int64_t announced = level->load.announced > 0 ? level->load.announced : 0;
  const int64_t received = level->load.received;
  int64_t known = announced;
  // Once loading is complete, the larger count wins. With 1000 bytes announced and 1200 received,
  // both queries answer 1000 during loading, as loaded is capped, and 1200 afterwards.
  if (level->load.complete) known = received > announced ? received : announced;
  if (total) {
    // While the total is unknown the result is left unset, whereas the loaded count is still
    // answered from the bytes received.
    if (known > 0) call->result.SetNumber(player, double(known));
    return;
  }
  int64_t loaded = received;
  if (known > 0 && loaded > known) loaded = known;
  // A finished load reports loaded equal to total even if fewer bytes came than were announced, so
  // a script waiting for the two to match does finish.
  if (level->load.complete && known > 0) loaded = known;
  call->result.SetNumber(player, double(loaded));
}

}  // namespace

void SoundNatives(NativeCall* call) {
  Player& player = *call->player;
  ScriptObject* self = ToObject(player, call->thisValue.LookThrough());
  if (self == nullptr) return;
  // Construction is handled before the record lookup because the object has no record until
  // Construct attaches one.
  if (call->methodIndex == kConstructor) {
    Construct(call, self);
    return;
  }
  SoundRecord* record = SoundRecordOf(self);
  if (record == nullptr) return;
  // Both arguments are converted to numbers whatever the method is, including those that then read
  // the same argument as a string or an object.
  const double a0 = call->argc >= 1 ? ValueToNumber(player, call->argv[0].LookThrough()) : 0;
  const double a1 = call->argc >= 2 ? ValueToNumber(player, call->argv[1].LookThrough()) : 0;
  const SoundOwner owner = OwnerOf(call, *record);
  switch (call->methodIndex) {
    case kGetPan:
    case kGetTransform:
    case kGetVolume:
    case kSetPan:
    case kSetTransform:
    case kSetVolume: {
      SoundTransform* state = StateOf(player, owner);
      if (state == nullptr) return;
      if (call->methodIndex == kGetPan) {
        // Pan is derived from the channel values, not stored. After setPan(30) ll is 70, giving
        // 100 - 70 = 30; after setPan(-40) ll is 100 and rr is 60, giving 60 - 100 = -40. Absolute
        // values are used because a transform may hold negative ones.
        call->result.SetNumber(player, state->ll != 100 ? 100 - std::abs(double(state->ll))
                                                         : std::abs(double(state->rr)) - 100);
      } else if (call->methodIndex == kGetTransform) {
        GetTransformOf(call, *state);
      } else if (call->methodIndex == kGetVolume) {
        call->result.SetNumber(player, state->volume);
      } else if (call->methodIndex == kSetPan) {
        // Setting the pan replaces the whole transform: cross-channel values from an earlier
        // setTransform are reset to 0 and only the side being turned down differs from 100. There
        // is no clamping, so a pan of 150 stores ll = -50, which getPan reads back as 50.
        const int32_t p = Truncated(a0);
        state->ll = 100;
        state->lr = 0;
        state->rr = 100;
        state->rl = 0;
        if (p > 0) state->ll = int32_t(int64_t{100} - p);
        if (p < 0) state->rr = int32_t(int64_t{100} + p);
      } else if (call->methodIndex == kSetTransform) {
        SetTransformFrom(call, state);
      } else {
        state->volume = Truncated(a0);
      }
      return;
    }
    case kStop:
      Stop(call, owner);
      return;
    case kAttachSound:
      AttachSound(call, self, record, owner);
      return;
    case kStart:
      Start(call, self, *record, owner, a0, a1);
      return;
    case kGetDuration:
      GetDuration(call, *record, owner);
      return;
    case kGetPosition:
      GetPosition(call, self, *record, owner);
      return;
    case kLoadSound:
      LoadSound(call, self, record);
      return;
    case kGetBytesLoaded:
    case kGetBytesTotal:
      GetByteCount(call, owner, call->methodIndex == kGetBytesTotal);
      return;
    case kId3Getter:
      GetId3(call, *record, OwnerMovie(player, owner));
      return;
    default:
      return;  // setDuration and setPosition ignore what they are given
  }
}

}  // namespace vxm
