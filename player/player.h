// Player: the object of one movie window. It owns its collector, the level-0
// sprite and the player-wide names, holds the process context, and keeps the
// frame clock that decides when the next movie frame is due.
#pragma once

#include <cstdint>

#include "core/script_value.h"
#include "player/player_core.h"
#include "player/player_globals.h"

namespace vxm {

class GarbageCollector;
class GcRoot;
class NameMap;

// Appends "_level" and the number, or "_global" for 15999.
class StringBuffer;
void LevelName(StringBuffer* out, int32_t levelNumber);

// Owns the collector so that it outlives every part of the player built on it.
class PlayerHeap {
 protected:
  PlayerHeap();
  ~PlayerHeap();
  GarbageCollector* heap_ = nullptr;
};

class Player : private PlayerHeap, public PlayerCore {
 public:
  static constexpr const char* kVersionString = "WIN 8,0,42,0";
  static constexpr uint32_t kClockMask = 0x7FFFFFFFu;
  static constexpr uint32_t kIdleTickMs = 400;

  // Player-wide names, interned at construction for movie version 8.
  enum WellKnownName : int {
    kNameVersion, kNamePrototype, kNameProto, kNameEmpty, kNameNull, kNameUndefined, kNameBoolean,
    kNameString, kNameObject, kNameMovieclip, kNameFunction, kNameNumber, kNameFalse, kNameTrue,
    kNameCallee, kNameCaller, kNameThis, kNameSuper, kNameObjectClass, kNameConstructor,
    kNameArguments, kNameConstructorHidden, kNameFunctionClass, kNameResolve, kNameLength,
    kNameScroll, kNameMaxscroll, kNameGlobal, kNameParent, kNameHitArea, kNameRoot, kNameListeners,
    kNameDeleteStream, kNameOnLoad, kNameOnEnterFrame, kNameOnUnload, kNameOnMouseMove,
    kNameOnMouseDown, kNameOnMouseUp, kNameOnKeyDown, kNameOnKeyUp, kNameOnData, kNameOnInitialize,
    kNameOnPress, kNameOnRelease, kNameOnReleaseOutside, kNameOnRollOver, kNameOnRollOut,
    kNameOnDragOver, kNameOnDragOut, kNameOnConstruct, kNameOnChanged, kNameOnScroller,
    kNameOnLoadStart, kNameOnLoadComplete, kNameOnLoadError, kNameOnLoadProgress, kNameOnLoadInit,
    kWellKnownNameCount
  };

  // Acquires globals (the process context when null). Call Init next.
  explicit Player(PlayerGlobals* globals = nullptr);
  ~Player() override;

  // Builds every part in order; false when any part could not be made, and
  // the player must then not be used.
  bool Init();
  bool valid() const { return valid_; }
  Player* AsPlayer() override { return this; }

  PlayerGlobals* globals() const { return globals_; }
  ScriptValue wellKnownName(WellKnownName n) const { return rooted_.names[n]; }
  // Index (0 to 21) of a standard clip property name under the case rule, else -1.
  static constexpr int kPropertyNameCount = 22;
  int PropertyIndexOf(ScriptValue name) const;

  bool IsMovieCorrupt() const { return corruptMovie(); }

  // Strings (MemAlloc'd) freed together when the outermost script run ends;
  // freed at once when the list node cannot be made.
  void DeferString(char* text);
  void FreeDeferredStrings();
  int32_t deferredStringCount() const;

  // Frame clock. The clock is 31-bit milliseconds; comparisons wrap.
  static bool ClockReached(uint32_t now, uint32_t due) {
    return ((now - due) & kClockMask) < 0x40000000u;
  }
  // The level-0 movie's frame interval in ms (1 before a movie is there).
  uint32_t FrameInterval() const;
  // The clock now; hosts with a virtual clock override it.
  virtual uint32_t ClockNow();
  // First play: the next frame is due at the clock now.
  void StartFrameClock();
  // Next frame due at once, and the host's frame tick restarted; the host's answer.
  int RestartFrameTimer();
  // Whether a frame is due at now (always when not waiting for frame
  // time); when it is, the next one is due one interval later.
  bool TakeFrameTime(uint32_t now, bool waitForFrameTime);
  // One tick of the frame driver: advances every timeline once a frame is due.
  void DoFrame(bool waitForFrameTime);

  // Host hooks with neutral defaults.
  virtual int StartFrameTimer(uint32_t tickMs, uint32_t idleTickMs) { (void)tickMs; (void)idleTickMs; return 0; }
  virtual void HandleHostCommand(const char* command, const char* argument) { (void)command; (void)argument; }

  bool playing = false;
  int32_t nextFrameTime = 0;
  double startTime = 0;
  int32_t quality = 2;
  bool autoQuality = false;
  int32_t framesSinceQualityChange = 1000;
  int32_t soundBufferTime = 5;
  bool showMenu = true;
  bool modalQuestion = false;
  bool printing = false;
  uint32_t framesAdvanced = 0;

 private:
  PlayerGlobals* globals_;
  bool valid_ = false;
  bool dueAtOnce_ = false;
  GcRoot* namesRoot_ = nullptr;
  struct DeferredString {
    char* text;
    DeferredString* next;
  };
  DeferredString* deferredStrings_ = nullptr;
  // Collected references of the player, scanned as one root range.
  struct Rooted {
    ScriptValue names[kWellKnownNameCount];
    NameMap* propertyNames = nullptr;
  } rooted_;
};

}  // namespace vxm
