/*
 * Sets up and tears down the state that the rest of a player relies on. The constructor only takes
 * hold of the process context; Init then registers the collector roots, makes level 0, interns the
 * fixed names and fills the lookup tables, and marks the player valid as its last step. The
 * destructor undoes this while the collector still exists, because the heap is a base class and
 * goes after the body. The remaining functions serve a running player: property lookup by name,
 * strings freed later, the heap ceiling and the frame clock.
 */
#include "player/player.h"

#include "player/capture/camera_object.h"
#include "player/capture/microphone_object.h"
#include "player/file_job_service.h"
#include "player/host_callback.h"
#include "player/loading/player_stream_client.h"
#include "net/stream_registry.h"

#include "core/memory/garbage_collector.h"
#include "core/memory/gc_root.h"
#include "core/memory/page_heap.h"
#include "core/base/gc_stats_report.h"
#include "core/memory/mem_alloc.h"
#include "core/script/name_map.h"
#include "core/base/string_buffer.h"
#include "core/script/script_object.h"
#include "platform/system/clock.h"
#include "platform/system/process_info.h"
#include "player/timeline/action_queue.h"
#include "player/movie/sprite.h"
#include "player/timeline/timeline_thread.h"

namespace vxm {
namespace {

// In the order of Player::WellKnownName; "$version", "prototype" and
// "__proto__" come first, before the version string is stored.
constexpr const char* kWellKnownTexts[Player::kWellKnownNameCount] = {
    "$version", "prototype", "__proto__", "", "null", "undefined", "boolean", "string", "object",
    "movieclip", "function", "number", "false", "true", "callee", "caller", "this", "super", "Object",
    "constructor", "arguments", "__constructor__", "Function", "__resolve", "length", "scroll",
    "maxscroll", "_global", "_parent", "hitArea", "_root", "_listeners", "deleteStream", "onLoad",
    "onEnterFrame", "onUnload", "onMouseMove", "onMouseDown", "onMouseUp", "onKeyDown", "onKeyUp",
    "onData", "onInitialize", "onPress", "onRelease", "onReleaseOutside", "onRollOver", "onRollOut",
    "onDragOver", "onDragOut", "onConstruct", "onChanged", "onScroller", "onLoadStart",
    "onLoadComplete", "onLoadError", "onLoadProgress", "onLoadInit", "Number", "String", "Boolean"};

// The order is the result: a name's position here is what GetClipPropertyIndex returns, so "_x" is
// 0 and "_ymouse" is 21. Moving an entry renumbers the properties.
constexpr const char* kPropertyNames[Player::kPropertyNameCount] = {
    "_x", "_y", "_xscale", "_yscale", "_currentframe", "_totalframes", "_alpha", "_visible",
    "_width", "_height", "_rotation", "_target", "_framesloaded", "_name", "_droptarget", "_url",
    "_highquality", "_focusrect", "_soundbuftime", "_quality", "_xmouse", "_ymouse"};

}  // namespace

void LevelName(StringBuffer* out, int32_t levelNumber) {
  if (levelNumber == 15999) {
    out->AppendText("_global");
    return;
  }
  out->AppendText("_level");
  out->AppendInt(levelNumber, 10);
}

PlayerHeap::PlayerHeap() : heap_(new GarbageCollector()) {}

PlayerHeap::~PlayerHeap() { delete heap_; }

// PlayerHeap is the first base, so heap_ is already made when PlayerCore receives it here.
Player::Player(PlayerGlobals* globals)
    : PlayerCore(heap_), globals_(globals != nullptr ? globals : ProcessPlayerGlobals()) {
  globals_->Acquire();
}

Player::~Player() {
  destroying = true;
  delete fileJobs;
  fileJobs = nullptr;
  ReleaseConnections();
  delete cameras_;
  cameras_ = nullptr;
  delete microphones_;
  microphones_ = nullptr;
  ReleaseStorage();
  ReleaseLocalConnections();
  // Every stream of this player reports its failure once; running fetches
  // get up to two seconds to stop.
  if (globals_ != nullptr && globals_->streams != nullptr) globals_->streams->AbortOwner(this);
  // Goes only after the abort above, since the aborted streams still report their failures to this
  // player.
  delete streamClient_;
  streamClient_ = nullptr;
  ReleasePolicyLoader();
  FinishPrintJob(true);
  // Then in order: the host-call state and the custom menu items; no running
  // security context or domain record; the offscreen surface; the text
  // bindings; the levels (level 0 unloaded, the others destroyed); owned
  // strings; the action queues; the collector's statistics while the
  // collector and everything it counts still exist; the player's roots.
  if (rooted_.externalInterface != nullptr) DestroyHostCallbacks(*this);
  // The record itself is collected, so dropping the reference is enough; its callbacks are roots
  // of their own and had to be destroyed first.
  rooted_.externalInterface = nullptr;
  FreeContextMenuItems();
  FreeLinkMenuData();
  SetCurrentSecurityContext(nullptr);
  effectiveContext = nullptr;
  SetCurrentDomainRecord(nullptr);
  ResetSurfaces();
  textBindings.Clear();
  DestroyLevels();
  // Level 0 itself goes after the globals: its attachAudio player leaves
  // the process's live-audio registry now, while the registry exists.
  if (Sprite* root = levelZero()) static_cast<TimelineThread*>(root)->ReleaseSound();
  // A virtual call made from a destructor runs Player's own version, as the derived host part is
  // already destroyed.
  ClearBaseUrl();
  FreeDeferredStrings();
  if (hasDisplayList()) {
    for (ActionQueue* queue : displayList().queues) {
      if (queue != nullptr) queue->Clear();
    }
  }
  if (globals_->settings.dumpGcStats != 0 && collector() != nullptr) DumpGcStats(*collector());
  // Both roots describe memory inside this object, so they must go before the members they scan
  // and before the collector.
  delete inputRoot_;
  inputRoot_ = nullptr;
  delete namesRoot_;
  namesRoot_ = nullptr;
  ReleaseSecurityRegistry();
  // The display list, level 0 and the interpreter go with the core; the
  // process context is released once nothing of this player uses it.
  globals_->Release();
}

// Calling it again after success changes nothing. A failure at any step leaves valid_ false.
bool Player::Init() {
  if (valid_) return true;
  if (heap_ == nullptr || !heap_->valid()) return false;
  // Registered before the first collected object is made, so that whatever is stored in rooted_
  // from here on is reachable for the collector.
  namesRoot_ = new GcRoot(collector(), &rooted_, sizeof(rooted_));
  // The range runs from the start of input up to, but not including, rootEnd. A collected
  // reference declared from rootEnd onwards is not scanned through this root.
  inputRoot_ = new GcRoot(collector(), &input,
                          static_cast<size_t>(reinterpret_cast<char*>(&input.rootEnd) - reinterpret_cast<char*>(&input)));
  if (namesRoot_ == nullptr || inputRoot_ == nullptr || !InitCore()) return false;

  auto* level0 = new (collector()) Sprite(this);
  if (level0 == nullptr) return false;
  SetLevel(0, level0);
  maxRecursion = 256;
  scriptTimeLimitMs = 15000;
  ApplyHeapLimit();
  startTime = static_cast<double>(timeGetTime());
  if (!level0->AttachScriptObject()) return false;

  for (int i = 0; i < 3; ++i) {
    rooted_.names[i] = InternNarrow(kWellKnownTexts[i], 8);
    if (!rooted_.names[i].IsName()) return false;
  }
  // Needs level 0's script object and the interned "$version", which is why both are made earlier.
  if (!PutVersionString()) return false;
  // Slot 3 takes the core's ready-made empty name, so the next loop starts at slot 4; the table's
  // entry for slot 3 only keeps the positions aligned.
  rooted_.names[kNameEmpty] = emptyName();
  for (int i = kNameEmpty + 1; i < kWellKnownNameCount; ++i) {
    rooted_.names[i] = InternNarrow(kWellKnownTexts[i], 8);
    if (!rooted_.names[i].IsName()) return false;
  }
  rooted_.propertyNames = NameMap::Make(collector(), 16);
  rooted_.changedVariables = NameMap::Make(collector(), 16);
  rooted_.deadEntry = NewScriptObject(*this, 4);
  if (rooted_.propertyNames == nullptr || rooted_.changedVariables == nullptr || rooted_.deadEntry == nullptr) {
    return false;
  }
  rooted_.deadEntry->AddRef();  // the player's own count: never reaped as unused
  for (int i = 0; i < kPropertyNameCount; ++i) {
    ScriptValue name = InternNarrow(kPropertyNames[i], 8);
    ScriptValue value;
    // Stored one higher than the index: "_alpha", at position 6, is stored as 7, and
    // GetClipPropertyIndex subtracts the 1 again.
    value.SetInt(*this, i + 1);
    if (!name.IsName() || !rooted_.propertyNames->Insert(name.String(), value, true)) return false;
  }
  valid_ = true;
  return true;
}

bool Player::PutVersionString() {
  Sprite* level0 = levelZero();
  if (level0 == nullptr || level0->scriptObject == nullptr || !rooted_.names[kNameVersion].IsName()) return false;
  ScriptValue version;
  version.SetStringCopy(*this, kVersionString, 8);
  // The type check catches a copy that did not become a string; nothing is put on level 0 then.
  return version.IsStringOrName() &&
         level0->scriptObject->PutProperty(*this, rooted_.names[kNameVersion], version, 0) != nullptr;
}

ExternalInterfaceState* Player::GetExternalInterfaceState() {
  if (rooted_.externalInterface == nullptr) {
    auto* state = new (collector()) ExternalInterfaceState();
    if (state == nullptr) return nullptr;
    state->player = this;
    rooted_.externalInterface = state;
  }
  return rooted_.externalInterface;
}

// A value that is neither string nor name is not converted; it gives -1, like an unknown name.
int Player::GetClipPropertyIndex(ScriptValue name) const {
  ScriptString* s = name.IsStringOrName() ? name.String() : nullptr;
  ScriptValue value;
  if (s == nullptr || rooted_.propertyNames == nullptr ||
      !rooted_.propertyNames->Find(s, &value, caseSensitive()) || !value.IsInt()) {
    return -1;
  }
  return value.IntValue() - 1;
}

// Takes ownership of the text on every path. When the node cannot be allocated the text is already
// freed on return, so the caller must not count on reading it afterwards.
void Player::DeferString(char* text) {
  if (text == nullptr) return;
  auto* node = static_cast<DeferredString*>(MemAlloc(sizeof(DeferredString)));
  if (node == nullptr) {
    MemFree(text);
    return;
  }
  node->text = text;
  node->next = deferredStrings_;
  deferredStrings_ = node;
}

void Player::FreeDeferredStrings() {
  while (deferredStrings_ != nullptr) {
    DeferredString* node = deferredStrings_;
    // The head moves on before the node is freed, because the link is stored in the node. The list
    // ends empty, so a repeated call does nothing.
    deferredStrings_ = node->next;
    MemFree(node->text);
    MemFree(node);
  }
}

int32_t Player::deferredStringCount() const {
  int32_t n = 0;
  for (const DeferredString* d = deferredStrings_; d != nullptr; d = d->next) ++n;
  return n;
}

uint32_t Player::FrameInterval() const {
  Sprite* level0 = levelZero();
  // Never 0, so callers can use the result as a real interval.
  return level0 != nullptr && level0->frameInterval != 0 ? level0->frameInterval : 1;
}

void Player::ApplyHeapLimit() {
  constexpr uint64_t kMb = 1024 * 1024;
  // A limit of 64 gives 67,108,864 bytes; zero or less falls back to a quarter of physical memory.
  // Widening to 64 bits first keeps limits of 4096 MB and more from wrapping.
  uint64_t bytes = globals_->settings.heapLimitMb > 0 ? uint64_t(globals_->settings.heapLimitMb) * kMb
                                                       : PhysicalMemoryBytes() / 4;
  collector()->SetPageLimit(size_t(bytes / kPageSize));
}

// Dropping the top bit makes the clock fit a non-negative int32_t and wrap about every 24.9 days.
// ClockReached allows for that: now 5 and due 0x7FFFFFFB differ by 10 after masking, so the time
// counts as reached.
uint32_t Player::ClockNow() { return timeGetTime() & kClockMask; }

// Reads the system timer directly instead of calling ClockNow, so a host's virtual frame clock
// does not affect it.
uint32_t Player::ScriptClockNow() { return timeGetTime() & kClockMask; }

void Player::StartFrameClock() {
  playing = true;
  dueAtOnce_ = false;
  // Masked again because an overridden ClockNow may return all 32 bits.
  nextFrameTime = static_cast<int32_t>(ClockNow() & kClockMask);
}

int Player::RestartFrameTimer() {
  if (!playing) return 0;
  nextFrameTime = 0;
  // A due time of 0 does not by itself mean overdue: at clock 0x50000000 the wrapping comparison
  // takes 0 for a time still to come. The flag states it outright.
  dueAtOnce_ = true;
  // The host ticks ten times per frame: an interval of 83 ms gives 8 ms. Below 10 ms the division
  // yields 0, which is raised to 1.
  uint32_t tick = FrameInterval() / 10;
  return StartFrameTimer(tick < 1 ? 1 : tick, kIdleTickMs);
}

}  // namespace vxm
