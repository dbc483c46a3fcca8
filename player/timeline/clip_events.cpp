/*
 * Turns clip events into queued work. Attach notes where a placement's records start and which
 * events they cover; WalkBlock decodes those records on demand, for Dispatch and for the
 * load/unload test. Dispatch holds back repeated events through the clip's firedOnceMask, queues
 * the matching records and, from version 6 on, also jumps to a button label and queues a handler
 * method call. An owner must be set before Attach, and the attached bytes must stay alive because
 * blocks and queued records point into them.
 */
#include "player/timeline/clip_events.h"

#include "core/script/script_object.h"
#include "player/timeline/action_queue.h"
#include "player/display/display_list.h"
#include "player/movie/movie.h"
#include "player/movie/movie_reader.h"
#include "player/player.h"
#include "player/player_core.h"
#include "player/movie/sprite.h"
#include "player/timeline/timeline_thread.h"

namespace vxm {

// event & (event - 1) clears the lowest set bit, so anything left means several events. 0x400
// gives 10 and 0x40000 gives 18, while 0x600 leaves 0x400 and gives -1.
int ClipEventToIndex(uint32_t event) {
  if (event == 0 || (event & (event - 1)) != 0 || event > kClipEventConstruct) return -1;
  int index = 0;
  while ((event >>= 1) != 0) ++index;
  return index;
}

const char* GetButtonStateLabel(int index, bool labelFlag) {
  switch (index) {
    case 10: case 15: return "_down";
    case 11: case 13: return "_over";
    case 12: case 14: return "_up";
    case 16: return labelFlag ? "_up" : "_over";
    default: return nullptr;
  }
}

void ClipActions::Clear() {
  head_ = nullptr;
  first_ = nullptr;
  owner_ = nullptr;
  security_ = nullptr;
  embedded_ = ClipActionBlock{};
  version_ = 0;
}

uint32_t ClipActions::ReadEventFlags(MovieReader& reader) const {
  return version_ >= 6 ? reader.ReadU32Checked() : reader.ReadU16Checked();
}

void ClipActions::Attach(const uint8_t* data, int32_t length, int version, SecurityContext* security,
                         uint32_t base) {
  if (owner_ == nullptr || data == nullptr || length <= 0) return;
  version_ = version;
  if (security == nullptr && owner_->movie != nullptr && owner_->movie->scriptObject != nullptr) {
    security = owner_->movie->scriptObject->securityContext();
  }
  security_ = security;
  int32_t lead = Movie::MeasureTagStream(data, length, owner_->GetVersion());
  if (lead == 0 && owner_->player != nullptr) owner_->player->FlagCorruptMovie();
  MovieReader reader;
  reader.SetBuffer(data, length, lead, version, MovieReader::kNoEndLimit);
  uint32_t all = ReadEventFlags(reader);
  ClipActionBlock& block = embedded_;
  block.data = data;
  block.allEvents = reader.error() ? 0 : all;
  // After a read error the start is the end of the data, so remaining is 0 and WalkBlock finds no
  // records.
  int32_t start = reader.error() ? length : reader.position();
  block.firstRecord = data + start;
  block.remaining = length - start;
  block.base = base;
  // There is one block record: attaching again replaces what it held.
  if (head_ != &block) {
    // Linking the block a second time would make it its own successor and the list walks endless.
    block.next = head_;
    head_ = &block;
  }
  if (first_ == nullptr) first_ = &block;
}

template <typename Visit>
void ClipActions::WalkBlock(const ClipActionBlock& block, Visit&& visit) const {
  if (block.firstRecord == nullptr || block.remaining <= 0) return;
  MovieReader reader;
  reader.SetBuffer(block.firstRecord, block.remaining, 0, version_, MovieReader::kNoEndLimit);
  // A record is event flags, a 32-bit length and that many bytes; zero flags end the block. In
  // version 6 a key-press record of length 10 has its body at offset 8: the key code is byte 8,
  // the actions are the 9 bytes from offset 9, and the next record starts at 18.
  for (;;) {
    uint32_t events = ReadEventFlags(reader);
    if (reader.error() || events == 0) return;
    auto length = static_cast<int32_t>(reader.ReadU32Checked());
    if (reader.error()) return;
    int32_t at = reader.position();
    // A length above 0x7FFFFFFF has turned negative in the cast. Subtracting from remaining avoids
    // the overflow that at + length could give.
    if (length < 0 || length > block.remaining - at) return;  // malformed: the block ends
    RecordView record{events, 0, block.firstRecord + at, length};
    if (events & kClipEventKeyPress) {
      if (length < 1) return;
      record.keyCode = block.firstRecord[at];
      ++record.actions;
      --record.length;
    }
    if (!visit(record)) return;
    reader.SetPosition(at + length);
  }
}

uint32_t ClipActions::AllEventFlags() const {
  uint32_t all = 0;
  for (const ClipActionBlock* b = head_; b != nullptr; b = b->next) all |= b->allEvents;
  return all;
}

bool ClipActions::IsLoadOrUnloadAction(const uint8_t* actions, int32_t handler) const {
  // 0 and 2 are the indices of the load bit 0x1 and the unload bit 0x4.
  if (handler != -1) return handler == 0 || handler == 2;
  if (actions == nullptr) return false;
  bool found = false;
  for (const ClipActionBlock* b = head_; b != nullptr && !found; b = b->next) {
    WalkBlock(*b, [&](const RecordView& r) {
      // Addresses are compared, not bytes, which works because Dispatch queues r.actions itself.
      if ((r.events & (kClipEventLoad | kClipEventUnload)) && r.actions == actions) found = true;
      return !found;
    });
  }
  return found;
}

void ClipActions::JumpToButtonLabel(int index, bool labelFlag) {
  const char* label = GetButtonStateLabel(index, labelFlag);
  if (label == nullptr) return;
  int32_t frame = owner_->FindLabel(label, 0);
  if (frame >= 0) owner_->GotoAndStop(frame);
}

void ClipActions::QueueHandlerCall(uint32_t event, int index, ActionQueue* queue) {
  DisplayList* list = owner_->displayList;
  if (queue == nullptr) queue = list->queues[event == kClipEventInitialize ? kQueueInitialize : kQueueFrame];
  // With no security context given, Add takes the one of the clip's script object and drops the
  // call if there is none.
  queue->Add(owner_->player, nullptr, 0, owner_, index, nullptr, kUnboundedActions);
}

bool ClipActions::Dispatch(uint32_t event, uint8_t keyCode, bool labelFlag, bool fromLoading, ActionQueue* queue) {
  TimelineThread* clip = owner_;
  if (clip == nullptr || clip->displayList == nullptr || clip->player == nullptr) return false;
  // enterFrame is itself a fire-once event (0x2 in 0x40307), so the mask is emptied before the
  // test below; otherwise its own bit would block the next one.
  if (event == kClipEventEnterFrame) clip->firedOnceMask = 0;
  if (event & kClipEventsFireOnce) {
    if (clip->firedOnceMask & event) return false;
  } else if ((event & kClipEventsRepeatable) == 0) {
    return false;
  }
  clip->firedOnceMask |= event;

  DisplayList* list = clip->displayList;
  bool result = false;
  for (const ClipActionBlock* b = head_; b != nullptr; b = b->next) {
    if ((b->allEvents & event) == 0) continue;
    WalkBlock(*b, [&](const RecordView& r) {
      if (event == kClipEventKeyPress && r.keyCode != keyCode) return true;
      if ((r.events & event) == 0) return true;
      ActionQueue* into = queue;
      if (into == nullptr) {
        int number = event == kClipEventInitialize ? kQueueInitialize : fromLoading ? kQueueLoading : kQueueFrame;
        into = list->queues[number];
      }
      // With base 100 and actions 12 bytes into the data, start is 112.
      uint32_t start = b->base + static_cast<uint32_t>(r.actions - b->data);
      // Each record runs within its own length.
      if (into->Add(clip->player, r.actions, start, clip, -1, security_, r.length)) result = true;
      return true;
    });
  }
  if (clip->GetVersion() < 6) return result;
  int index = ClipEventToIndex(event);
  if (index < 0) return result;
  JumpToButtonLabel(index, labelFlag);
  // Key handler methods run only on the clip that has the keyboard focus
  // (the focus rectangle may be hidden: the owner counts, not the rectangle).
  if (event == kClipEventKeyDown || event == kClipEventKeyUp) {
    Player* owner = clip->player->AsPlayer();
    if (owner != nullptr && owner->input.keyboardFocusOwner != clip->displayObject) return result;
  }
  ScriptObject* object = clip->scriptObject;
  uint32_t mask = object != nullptr ? object->GetHandlerMask(*clip->player) : 0;
  // The handler mask uses the same bit positions as the events: press, index 10, tests 0x400. A
  // load call is queued even when the mask lacks its bit.
  if ((mask & (1u << index)) != 0 || event == kClipEventLoad) {
    QueueHandlerCall(event, index, queue);
    return true;
  }
  return result;
}

}  // namespace vxm
