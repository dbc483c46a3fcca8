// The tab stops, the tab candidates and their order, and the choice of the
// nearer candidate in arrow navigation with its two rectangle tests.
#include <cstdint>

#include "core/memory/garbage_collector.h"
#include "player/movie/character.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/player.h"
#include "player/input/text_field_input.h"

namespace vxm {

namespace {

// The candidate array grows by this many entries at a time.
constexpr int32_t kTabCandidateGrowth = 50;

void CopyCandidate(FocusCandidate* array, FocusCandidate* to, const FocusCandidate& from) {
  GcStore(array, &to->object, from.object);
  to->bounds = from.bounds;
  to->key = from.key;
}

int64_t CentreDistance(const SRect& from, const SRect& to) {
  const int64_t dx = (int64_t(to.xmin) + to.xmax - from.xmin - from.xmax) / 2;
  const int64_t dy = (int64_t(to.ymin) + to.ymax - from.ymin - from.ymax) / 2;
  return dx * dx + dy * dy;
}

}  // namespace

int32_t Player::TabPositionKey(const SRect& stageBounds) {
  // The key counts in twips: the stage matrix is taken off the bounds.
  SMatrix toTwips;
  SMatrix::Invert(displayList().stageMatrix, &toTwips, Version8RulesApply());
  SRect twips;
  SMatrix::TransformRect(toTwips, stageBounds, &twips);
  return static_cast<int32_t>(int64_t{twips.xmin} / 3 + 2 * int64_t{twips.ymin});
}

bool Player::AddTabCandidate(DisplayObject* object) {
  if (input.candidateCount + 1 >= input.candidateCapacity) {
    const int64_t capacity = int64_t{input.candidateCapacity} + kTabCandidateGrowth;
    if (capacity > INT32_MAX / int64_t{sizeof(FocusCandidate)}) return false;
    auto* grown = static_cast<FocusCandidate*>(
        collector()->Alloc(sizeof(FocusCandidate) * size_t(capacity), kGcTraced | kGcZero));
    if (grown == nullptr) return false;
    for (int32_t i = 0; i < input.candidateCount; ++i) CopyCandidate(grown, &grown[i], input.candidates[i]);
    input.candidates = grown;
    input.candidateCapacity = static_cast<int32_t>(capacity);
  }
  FocusCandidate& c = input.candidates[input.candidateCount++];
  GcStore(input.candidates, &c.object, object);
  c.bounds = SRect();
  object->GetStageBounds(&c.bounds, false);
  const int32_t tabIndex = object->extras().tabIndex;
  c.key = tabIndex != -1 ? tabIndex : TabPositionKey(c.bounds);
  return true;
}

void Player::SortTabEntries(FocusCandidate* entries, int32_t count) {
  // A bubble sort that swaps only on a strictly greater key: equal keys
  // keep their collection order.
  for (int32_t pass = 0; pass + 1 < count; ++pass) {
    bool swapped = false;
    for (int32_t i = 0; i + 1 < count - pass; ++i) {
      if (entries[i].key <= entries[i + 1].key) continue;
      const FocusCandidate a = entries[i];
      const FocusCandidate b = entries[i + 1];
      CopyCandidate(entries, &entries[i], b);
      CopyCandidate(entries, &entries[i + 1], a);
      swapped = true;
    }
    if (!swapped) return;
  }
}

bool Player::RangesOverlap(const SRect& a, int direction, const SRect& b) {
  if (direction == 0 || direction == 1) return a.xmin <= b.xmax && b.xmin <= a.xmax;
  if (direction == 2 || direction == 3) return a.ymin <= b.ymax && b.ymin <= a.ymax;
  return false;
}

const SRect& Player::NearerRect(const SRect& from, const SRect& a, const SRect& b) {
  return CentreDistance(from, a) < CentreDistance(from, b) ? a : b;
}

FocusCandidate* Player::ChooseNearer(int direction, const SRect& current, FocusCandidate* a, FocusCandidate* b) {
  if (a == nullptr) return b;
  if (b == nullptr) return a;
  const bool overlapsA = RangesOverlap(current, direction, a->bounds);
  if (overlapsA != RangesOverlap(current, direction, b->bounds)) return overlapsA ? a : b;
  // b only when it is strictly nearer: a keeps ties.
  return &NearerRect(current, b->bounds, a->bounds) == &b->bounds ? b : a;
}

bool Player::IsTabStop(const DisplayObject* object, int32_t* tabIndex) {
  *tabIndex = -1;
  if (object == nullptr) return false;
  if (object != displayList().root) *tabIndex = object->extras().tabIndex;
  const int kind = object->kind();
  // Buttons, input text fields and clips that act as buttons by default;
  // an explicit tabEnabled decides for them and for other fields and clips.
  if (kind == kCharButton) return object->GetScriptFlag("tabEnabled", true);
  if (void* field = TextFieldOf(object)) return object->GetScriptFlag("tabEnabled", TextFieldIsInput(field));
  if (kind != kCharSprite && kind != kCharLoadedMovie) return false;
  return object->GetScriptFlag("tabEnabled", object->HasButtonHandlers());
}

}  // namespace vxm
