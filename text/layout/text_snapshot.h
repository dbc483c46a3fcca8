// TextSnapshot: the text of the static text objects of one clip as it was
// when the snapshot was made, with the operations of the script class:
// counting, reading, selecting, colouring selections, finding text, hit
// tests and per-glyph run information. The clip is kept as its path of
// depths and found again on every use; selections live in the static text
// objects. Ranges are inclusive here.
#pragma once

#include <cstdint>

#include "core/memory/gc_root.h"
#include "core/script/script_value.h"

namespace vxm {

class DisplayObject;
class PlayerCore;
class ScriptString;
class WideBuf;

struct TextSnapshotEntry {
  int32_t characters = 0;
  int32_t depth = 0;
  int32_t tabIndex = 0;
};

class TextSnapshot : public GcRoot {
 public:
  static constexpr int kMaxPathDepths = 32;

  // The snapshot of a movie clip's static text children; null when the
  // object is no movie clip, lies more than 32 levels deep or memory runs out.
  static TextSnapshot* Create(PlayerCore& player, DisplayObject* clip);
  // Clears the selections of the clip's static texts when it still exists.
  ~TextSnapshot() override;

  int32_t GetCount() const { return charCount; }
  void SetSelected(int32_t start, int32_t end, bool select);
  bool GetSelected(int32_t start, int32_t end);
  // Null without memory.
  ScriptString* GetText(int32_t start, int32_t end, bool includeLineEndings);
  ScriptString* GetSelectedText(bool includeLineEndings);
  // x, y and maxDistance in pixels of the clip; -1 when nothing is hit or near.
  int32_t HitTestTextNearPos(double x, double y, double maxDistance, bool hasDistance);
  int32_t FindText(int32_t start, const uint16_t* characters, int32_t count, bool caseSensitive);
  // colour: red in the low byte, then green, blue and alpha.
  void SetSelectColor(uint32_t colour);
  // A new array of run-information objects into *out; false when a part fails.
  bool GetTextRunInfo(int32_t start, int32_t end, ScriptValue* out);

  // The clip found again by its depths (null when gone or no longer a clip).
  DisplayObject* FindClip() const;

  int32_t pathCount = 0;
  int32_t path[kMaxPathDepths] = {};
  int32_t charCount = 0;
  int32_t textCount = 0;
  TextSnapshotEntry* entries = nullptr;  // MemAlloc, textCount records
  ScriptString* text = nullptr;  // kept alive by the root range

 private:
  TextSnapshot(PlayerCore& player);
  // Calls visit(object, localBegin, localEnd, offset) for each entry that
  // overlaps [start, end] (clamped to the text); false when the clip is gone.
  template <class Visit>
  bool ForRange(int32_t start, int32_t end, Visit visit);
  DisplayObject* EntryObject(DisplayObject* clip, const TextSnapshotEntry& entry) const;
  void ClearSelections();
  const uint16_t* TextUnits() const;
  ScriptString* MakeString(const WideBuf& units) const;

  PlayerCore* player_;  // null once the player is gone
  friend void ForgetSnapshotsOf(PlayerCore* player);
};

// Called as a player goes: its snapshots' finalisers, which the collector
// runs after the player, then reach nothing of it.
void ForgetSnapshotsOf(PlayerCore* player);

}  // namespace vxm
