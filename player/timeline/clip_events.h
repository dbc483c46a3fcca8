// Clip events: the event bits with their handler indices, and ClipActions,
// the per-clip record of the clip-action blocks attached by a placement,
// which turns one event into queued action records, button-like frame
// jumps and handler-method calls.
#pragma once

#include <cstdint>

namespace vxm {

class ActionQueue;
class MovieReader;
struct SecurityContext;
class TimelineThread;

enum ClipEventBits : uint32_t {
  kClipEventLoad = 0x1,
  kClipEventEnterFrame = 0x2,
  kClipEventUnload = 0x4,
  kClipEventMouseMove = 0x8,
  kClipEventMouseDown = 0x10,
  kClipEventMouseUp = 0x20,
  kClipEventKeyDown = 0x40,
  kClipEventKeyUp = 0x80,
  kClipEventData = 0x100,
  kClipEventInitialize = 0x200,
  kClipEventPress = 0x400,
  kClipEventRelease = 0x800,
  kClipEventReleaseOutside = 0x1000,
  kClipEventRollOver = 0x2000,
  kClipEventRollOut = 0x4000,
  kClipEventDragOver = 0x8000,
  kClipEventDragOut = 0x10000,
  kClipEventKeyPress = 0x20000,
  kClipEventConstruct = 0x40000,
};

// Delivered at most once between two enterFrame events.
constexpr uint32_t kClipEventsFireOnce = 0x40307;
constexpr uint32_t kClipEventsRepeatable = 0x3FCF8;
// Events that make a clip count as having button handlers.
constexpr uint32_t kClipEventsButtonLike = 0x3FC00;
// Events skipped for ordinary movies while the settings panel is open.
constexpr uint32_t kClipEventsPointerAndKey = 0xF8;

// The handler index (0..18) of exactly one event bit, else -1.
int ClipEventToIndex(uint32_t event);
// The frame label a button-like event index goes to ("_up", "_over",
// "_down"; dragOut "_up" with the label flag, else "_over"), else null.
const char* GetButtonStateLabel(int index, bool labelFlag);

// One attached block: a placement's clip-action data.
struct ClipActionBlock {
  const uint8_t* data = nullptr;
  const uint8_t* firstRecord = nullptr;
  int32_t remaining = 0;  // bytes from the first record to the end of the data
  uint32_t allEvents = 0;
  uint32_t base = 0;  // action id of the data's first byte (start of queued records)
  ClipActionBlock* next = nullptr;
};

class ClipActions {
 public:
  ClipActions() { Clear(); }
  ClipActions(const ClipActions&) = delete;
  ClipActions& operator=(const ClipActions&) = delete;

  void Clear();
  void SetOwner(TimelineThread* owner) { owner_ = owner; }
  TimelineThread* owner() const { return owner_; }

  // Attaches a placement's clip-action data (`base` = its action id); the
  // security context is the given one, else the owner movie's. A malformed
  // leading tag stream marks the movie corrupt. Nothing without an owner.
  void Attach(const uint8_t* data, int32_t length, int version, SecurityContext* security, uint32_t base);
  // Queues what the event asks of the clip; true when something was queued
  // or done. `queue` null: the event's own queue.
  bool Dispatch(uint32_t event, uint8_t keyCode, bool labelFlag, bool fromLoading, ActionQueue* queue);
  // OR of the all-events flags of every attached block.
  uint32_t AllEventFlags() const;
  // Handler index 0 or 2 (load, unload); with -1, the action bytes of a
  // load or unload record.
  bool IsLoadOrUnloadAction(const uint8_t* actions, int32_t handler) const;
  // A u16 below version 6, else a u32.
  uint32_t ReadEventFlags(MovieReader& reader) const;

  bool HasBlocks() const { return head_ != nullptr; }
  const ClipActionBlock* head() const { return head_; }
  SecurityContext* securityContext() const { return security_; }
  int version() const { return version_; }

 private:
  struct RecordView {
    uint32_t events;
    uint8_t keyCode;
    const uint8_t* actions;
    int32_t length;
  };
  // Calls visit(record, context) for each well-formed record of the block
  // until it returns false.
  template <typename Visit>
  void WalkBlock(const ClipActionBlock& block, Visit&& visit) const;
  void QueueHandlerCall(uint32_t event, int index, ActionQueue* queue);
  void JumpToButtonLabel(int index, bool labelFlag);

  ClipActionBlock* head_;
  ClipActionBlock* first_;
  TimelineThread* owner_;
  SecurityContext* security_;
  ClipActionBlock embedded_;
  int version_;
};

}  // namespace vxm
