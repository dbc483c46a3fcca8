// PlayerCore: the part of the player that the timelines, the display list
// and the tag handlers need — the script runtime, the display list, the
// level list, the script limits and the corrupt-movie flag. The full
// player derives from it and overrides its hooks.
#pragma once

#include <cstdint>

#include "core/script/script_runtime.h"
#include "media/sound/sound_channel.h"
#include "media/sound/sound_transform.h"
#include "player/display/display_list.h"
#include "player/timeline/sound_object_link.h"

namespace vxm {

struct Character;
struct SPoint;
struct SoundInfo;
class LiveAudioRegistry;
class MovieStream;
class Player;
class UrlRequestQueue;
struct InterpreterState;
class ScriptDomains;
class Sprite;
class TimelineThread;
class DisplayObject;

class PlayerCore : public ScriptRuntime {
 public:
  // Level numbers from this one up are refused unless a caller allows them.
  static constexpr int32_t kFirstHighLevel = 0x7efffffe;

  explicit PlayerCore(GarbageCollector* gc);
  ~PlayerCore() override;

  // The runtime and the display list; false when either could not be made.
  bool InitCore();

  DisplayList& displayList() { return *displayList_; }
  bool hasDisplayList() const { return displayList_ != nullptr; }
  void FlagCorruptMovie() { corruptMovie_ = true; }
  bool corruptMovie() const { return corruptMovie_; }

  // The version of the running script context, else the level-0 movie's.
  int GetCurrentVersion() const;
  bool Version8RulesApply() const { return GetCurrentVersion() >= 8; }

  // Levels: root sprites linked through their nextLevel field, each with its
  // level number in depth. Level 0, when there is one, heads the list; a new
  // level goes right after it. Detached movies (loaded, not displayed) are a
  // second list through the same field.
  static Sprite* FindLevel(Sprite* first, int32_t levelNumber);
  Sprite* FindLevel(int32_t levelNumber) const { return FindLevel(lists_.levels, levelNumber); }
  Sprite* level(int32_t n) const { return FindLevel(lists_.levels, n); }
  // The movie an import waits for: an import library (a detached movie) of
  // that number, else the level.
  Sprite* ImportSourceMovie(int32_t n) const;
  // Puts the sprite in as level n (the level that held n is unlinked, not
  // destroyed); null unlinks level n.
  void SetLevel(int32_t n, Sprite* sprite);
  Sprite* levelZero() const;
  Sprite* firstLevel() const { return lists_.levels; }
  Sprite* firstDetachedMovie() const { return lists_.detached; }
  // Pushes a sprite on the detached-movies list.
  void PushDetachedMovie(Sprite* sprite);
  // Takes the sprite out of whichever list holds it; false when none does.
  bool UnlinkLevel(Sprite* sprite);
  // New MemAlloc text of the absolute form of a slash path seen from clip
  // (null: level 0): "_levelN" (or "_global") and the names, '/' between
  // them and ':' before the last, as in "_level0/a/b:x". The empty text for
  // an empty path, when no name is left or when the path needs more than 256
  // names; null without memory (player/loading/absolute_target_path.cpp).
  char* MakeAbsoluteTargetPath(TimelineThread* clip, const char* path);

  // A copy of a clip (not a level) at a depth of 0 to
  // 0x7EFFFFFD under the clip's parent (player/timeline/clip_duplication.cpp); the
  // new clip's timeline, or null when refused or nothing was placed.
  TimelineThread* DuplicateClip(TimelineThread* source, ScriptValue name, int32_t depth, ScriptObject* initObject);

  // Hooks that the full player overrides.
  // Prototype, class constructor and init object of a newly constructed clip.
  // (Defined with the interpreter: gives the clip's object its class and runs
  // a registered class constructor on it.)
  virtual void ConstructClip(TimelineThread* clip);
  // Whether the running context may reach an object (init objects).
  virtual bool CanAccessObject(ScriptObject* object) { return object != nullptr; }
  // The pointer position in device pixels; false while none is known.
  virtual bool GetPointerPosition(SPoint* devicePixels) const {
    (void)devicePixels;
    return false;
  }
  // Whether a movie may request a URL.
  virtual bool IsUrlRequestAllowed(Sprite* movie, const char* url) { (void)movie; (void)url; return true; }
  // A loaded or loading movie with that URL; its level number in *level.
  virtual Sprite* FindLoadedMovieByUrl(const char* url, int* level);
  // Starts loading an import library; its level number, or -1.
  virtual int LoadImportLibrary(const char* url, Sprite* importer) { (void)url; (void)importer; return -1; }
  // The data-access checker for imports of version 6 and later: by default
  // the same deciding domain is allowed, at once.
  virtual void CheckImportAccess(Sprite* importer, Sprite* source);

  // A SoundStart tag of a timeline for a sound character: a channel in the
  // process mixer (player/timeline/event_sound.cpp).
  virtual void StartTimelineSound(TimelineThread* timeline, Character* sound, const SoundInfo& info);
  // A Sound object's start: the sound character on the owner timeline from
  // offset seconds on, played loops times, reporting to the object's link.
  void StartScriptSound(TimelineThread* owner, Character* sound, SoundObjectLink* object, double offsetSeconds,
                        int32_t loops);
  // The number of the next hidden level a Sound object loads into.
  int32_t soundLevelCounter = 0x7f000000;
  // Whether the frame clock runs (stream sounds start only then).
  virtual bool FrameClockRunning() const { return true; }
  // Seconds a root movie's stream sound buffers before it starts.
  virtual int32_t StreamSoundBufferSeconds() const { return 5; }
  // The process's list of live sound outputs (attachAudio players), and the
  // administrator's Convert8kAnd16kAudio.
  virtual LiveAudioRegistry* LiveAudioOutputs() { return nullptr; }
  virtual bool Convert8kAnd16kAudio() const { return false; }

  // Script faces of clips (defined with the interpreter, player/interpreter/).
  SecurityContext* RunningContext() const override { return currentContext; }
  char* ClipTargetPath(void* clip) override;
  ScriptObject* ResolveClipPath(const char* path) override;
  uint32_t FilterClipHandlerMask(void* clip, uint32_t mask) override;
  ScriptValue ValueVariablePath(ScriptObject* object, ScriptValue name) override;
  bool IsLibraryClip(void* clip) override;
  int ClipMember(ScriptObject* object, ScriptValue name, bool access, bool caseSensitive,
                 ScriptValue* out) override;
  bool GiveClipDefaultClass(ScriptObject* object) override;
  ScriptObject* WrapperPrototype(uint8_t classCode) override;
  bool ConstructWrapper(ScriptValue plain, uint8_t classCode, ScriptValue* out) override;
  // Only a running script is stopped; memory refused elsewhere (a load, a
  // decoder) is that operation's failure alone.
  void HeapLimitReached() override {
    if (scriptNesting == 0 || abortFlag) return;
    abortFlag = true;
    ScriptStoppedAtHeapLimit();
  }
  // A running script was just stopped because the collected heap refused
  // memory at its ceiling; hosts say so (once a stop).
  virtual void ScriptStoppedAtHeapLimit() {}

  // Global object and classes (player/interpreter/global_object.h).
  // The running security domain's global object; null without a running
  // context; made first when create is set and it is missing.
  ScriptObject* GetGlobalObject(bool create);
  // Builds the running domain's global object; false when it cannot be made.
  bool SetupGlobalObject();
  // Gives object the class named className on the global object (its
  // `constructor` and `__proto__`, the latter hidden below version 6 when
  // hidden is set); nothing happens when the class or its prototype is missing.
  void SetObjectClass(ScriptObject* object, ScriptValue className, bool hidden);
  void SetObjectClassByName(ScriptObject* object, const char* className, bool hidden);
  // Binds an exported symbol name to a class constructor (null removes it)
  // in the running domain's class table; 0 without a running context.
  int RegisterClass(const char* symbol, ScriptObject* constructor);
  // The constructor registered for a symbol in the running domain, or null.
  ScriptObject* FindRegisteredClass(const char* symbol);
  ScriptDomains* scriptDomains() const { return scriptDomains_; }

  // Frees a movie buffer once the running script is over.
  void DeferFree(MovieStream* stream);
  void FreeDeferred();

  int soundStarts = 0;
  // The transform of every sound of the player, and the Sound objects whose
  // sounds ended by themselves (the mixer appends, the next frame reports).
  SoundTransform globalSoundTransform;
  SoundCompletionList soundCompletions;
  // The links of Sound objects to their channels (player/timeline/sound_object_link.h).
  SoundObjectLinks soundLinks;
  int scriptNesting = 0;      // above 0 while the interpreter runs
  // Stacks and counters of the interpreter (player/interpreter/interpreter_state.h).
  InterpreterState* interpreter = nullptr;
  uint16_t maxRecursion = 256;
  uint32_t scriptTimeLimitMs = 15000;
  int constructedClips = 0;
  // The settings panel is open: pointer and key clip events reach only
  // clips of contexts with exact domains.
  bool settingsPanelOpen = false;
  // Player-wide settings that clip properties read and write.
  bool bestQuality = false;       // with quality 2: "BEST"
  bool focusRectEnabled = true;   // the global "_focusrect"
  // URL requests of scripts, processed on the next frame (made on first use).
  UrlRequestQueue* urlRequests = nullptr;

  // The full player; null for a bare core.
  virtual Player* AsPlayer() { return nullptr; }
  // A display object goes away: the player drops its references to it.
  virtual void ForgetDisplayObject(DisplayObject* object) { (void)object; }
  bool lockRootOverride = false;  // _root ignores _lockroot marks
  bool destroying = false;

 private:
  DisplayList* displayList_ = nullptr;
  ScriptDomains* scriptDomains_ = nullptr;
  // Heads of the level list and of the detached movies (a root range).
  struct LevelLists {
    Sprite* levels = nullptr;
    Sprite* detached = nullptr;
  } lists_;
  GcRoot* levelRoot_ = nullptr;
  PtrVector deferred_;
  bool corruptMovie_ = false;
};

}  // namespace vxm
