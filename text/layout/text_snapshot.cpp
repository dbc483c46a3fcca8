/*
 * Copies the text of a clip's static text children into one string with a record per child, and
 * serves reads, searches, hit tests and selection from them. A position in the text becomes a
 * child and a local glyph range by adding up the records' character counts. Children are not held
 * by pointer: FindClip walks the stored depths again and EntryObject looks up the child, so a clip
 * that has gone gives a failure answer. Live snapshots stand in a list under a lock, through which
 * a departing player is detached from them.
 */
#include "text/layout/text_snapshot.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "core/script/script_object.h"
#include "core/script/script_string.h"
#include "core/script/wide_buf.h"
#include "core/base/wide_string.h"
#include "player/movie/character.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/player_core.h"
#include "player/display/static_text_selection.h"
#include "text/layout/static_text.h"

namespace vxm {

namespace {

// Zero-terminated. GetChars gets it where line ends are wanted and null where they are not.
constexpr uint16_t kLineEnding[] = {10, 0};
constexpr int32_t kDistanceLimit = 32767;  // twips

// Used both when a snapshot is made and when its path is followed again, so a path that now leads
// to another kind of object counts as a lost clip.
bool IsMovieClip(const DisplayObject* o) {
  if (o == nullptr || o->character == nullptr || o->timeline == nullptr) return false;
  const int kind = o->character->kind;
  return kind == kCharSprite || kind == kCharLoadedMovie || kind == kCharRootDisplay;
}

bool IsStaticText(const DisplayObject* o) {
  return o != nullptr && o->character != nullptr && o->character->kind == kCharStaticText;
}

// Frees an object's selection bytes and redraws it when it had any.
void ClearSelection(DisplayObject* o) {
  auto* selection = static_cast<StaticTextSelection*>(o->extras().staticTextSelection);
  if (selection == nullptr) return;
  // The object lets go of the record before it is freed, so it never points at released memory.
  o->SetStaticTextSelection(nullptr);
  StaticTextSelection::Free(selection);
  if (o->displayList != nullptr) o->displayList->needsUpdate = true;
  o->Invalidate();
}

// Every live snapshot, so that a player going away can be forgotten by its
// own (the collector finalises them after the player is gone).
std::mutex liveLock;
// The vector is allocated once and never destroyed, so snapshots finalised late in the process can
// still unregister. Callers hold liveLock.
std::vector<TextSnapshot*>& LiveSnapshots() {
  static auto* live = new std::vector<TextSnapshot*>;
  return *live;
}

// Cuts toward zero: 12.34 pixels are 246.8 and give 246. The test is written so that NaN fails it
// too and gives INT32_MIN, as values beyond 32 bits do.
int32_t PixelsToTwips(double pixels) {
  const double t = std::trunc(pixels * 20);
  if (!(t > -2147483648.0 && t < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(t);
}

}  // namespace

TextSnapshot::TextSnapshot(PlayerCore& player) : GcRoot(player.collector()), player_(&player) {
  std::lock_guard<std::mutex> guard(liveLock);
  LiveSnapshots().push_back(this);
}

// Once player_ is null, FindClip answers null, and the destructor no longer looks for selections
// to clear.
void ForgetSnapshotsOf(PlayerCore* player) {
  std::lock_guard<std::mutex> guard(liveLock);
  for (TextSnapshot* s : LiveSnapshots()) {
    if (s->player_ == player) s->player_ = nullptr;
  }
}

TextSnapshot* TextSnapshot::Create(PlayerCore& player, DisplayObject* clip) {
  if (!IsMovieClip(clip)) return nullptr;
  DisplayList* list = clip->displayList;
  if (list == nullptr || list->root == nullptr) return nullptr;
  int32_t reversed[kMaxPathDepths];
  int32_t n = 0;
  // Depths are collected from the clip upwards, then stored reversed so that path[0] is the depth
  // directly below the root. The root itself has an empty path. A parent chain that ends before
  // the root gives no snapshot.
  for (DisplayObject* o = clip; o != list->root; o = o->parent) {
    if (o == nullptr || n == kMaxPathDepths) return nullptr;
    reversed[n++] = o->depth;
  }
  auto* snapshot = new TextSnapshot(player);
  if (snapshot == nullptr) return nullptr;
  snapshot->pathCount = n;
  for (int32_t i = 0; i < n; ++i) snapshot->path[i] = reversed[n - 1 - i];

  int32_t count = 0;
  for (DisplayObject* o = clip->firstChild; o != nullptr; o = o->next) count += IsStaticText(o) ? 1 : 0;
  if (count > 0) {
    // Raw memory without constructors: the loop below writes all three fields of a record, and
    // textCount grows only as records are taken into use, so cleanup after a failure stays within
    // them.
    snapshot->entries = static_cast<TextSnapshotEntry*>(MemAlloc(sizeof(TextSnapshotEntry) * size_t(count)));
    if (snapshot->entries == nullptr) {
      delete snapshot;
      return nullptr;
    }
  }
  WideBuf all(16);
  for (DisplayObject* o = clip->firstChild; o != nullptr; o = o->next) {
    if (!IsStaticText(o)) continue;
    WideBuf chars(16);
    // A text that cannot be read counts as empty but keeps its record. With 0 characters it takes
    // no positions, and ForRange passes over it.
    if (!StaticText::GetChars(o, 0, INT32_MAX, nullptr, &chars, nullptr)) chars.Free();
    if (chars.length() != 0 && !all.AppendChars(chars.data(), chars.length())) {
      delete snapshot;
      return nullptr;
    }
    TextSnapshotEntry& e = snapshot->entries[snapshot->textCount++];
    e.characters = static_cast<int32_t>(chars.length());
    e.depth = o->depth;
    e.tabIndex = o->extras().tabIndex;
    snapshot->charCount += e.characters;
  }
  snapshot->text = snapshot->MakeString(all);
  // Deleting runs the destructor, which takes the half-built snapshot off the live list and frees
  // its records.
  if (snapshot->text == nullptr) {
    delete snapshot;
    return nullptr;
  }
  // Stable bubble sort by tab index.
  for (int32_t pass = 0; pass + 1 < snapshot->textCount; ++pass) {
    for (int32_t i = 0; i + 1 < snapshot->textCount - pass; ++i) {
      // Only a strictly greater index swaps, so records with equal tab indexes keep the order of
      // the clip's children.
      if (snapshot->entries[i].tabIndex > snapshot->entries[i + 1].tabIndex) {
        std::swap(snapshot->entries[i], snapshot->entries[i + 1]);
      }
    }
  }
  // Selections belong to the text objects and not to a snapshot, so one made through an earlier
  // snapshot would otherwise still show in this one.
  snapshot->ClearSelections();
  return snapshot;
}

TextSnapshot::~TextSnapshot() {
  {
    // The inner block releases the lock before the selections are cleared, so no display list work
    // runs while it is held.
    std::lock_guard<std::mutex> guard(liveLock);
    std::vector<TextSnapshot*>& live = LiveSnapshots();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
  }
  // A player that is gone or being torn down is not asked for its display list.
  if (player_ != nullptr && !player_->destroying) ClearSelections();
  MemFree(entries);
  entries = nullptr;
  text = nullptr;
}

DisplayObject* TextSnapshot::FindClip() const {
  if (player_ == nullptr || player_->destroying) return nullptr;
  DisplayList& list = player_->displayList();
  if (!list.valid()) return nullptr;
  DisplayObject* o = list.root;
  // A missing level ends the walk with null. What is found is whatever clip stands at those depths
  // now, which need not be the object the snapshot was made from.
  for (int32_t i = 0; i < pathCount && o != nullptr; ++i) o = list.ChildAtDepth(o, path[i]);
  return IsMovieClip(o) ? o : nullptr;
}

// Uses player_ unchecked, as MakeString does, so a clip from FindClip must come first: a non-null
// clip proves that the player is still there.
DisplayObject* TextSnapshot::EntryObject(DisplayObject* clip, const TextSnapshotEntry& entry) const {
  DisplayObject* o = player_->displayList().ChildAtDepth(clip, entry.depth);
  return IsStaticText(o) ? o : nullptr;
}

void TextSnapshot::ClearSelections() {
  DisplayObject* clip = FindClip();
  if (clip == nullptr) return;
  for (int32_t i = 0; i < textCount; ++i) {
    if (DisplayObject* o = EntryObject(clip, entries[i])) ClearSelection(o);
  }
}

const uint16_t* TextSnapshot::TextUnits() const { return text != nullptr ? text->Chars() : nullptr; }

ScriptString* TextSnapshot::MakeString(const WideBuf& units) const {
  return ScriptString::Make(player_->collector(), units.data(), units.length(), false);
}

// Turns a range of the whole text into local ranges. With records of 5 and 3 characters, the range
// 3 to 6 visits the first with 3 to 4 and the second, which starts at 5, with 0 to 1. An empty
// snapshot succeeds without a visit.
template <class Visit>
bool TextSnapshot::ForRange(int32_t start, int32_t end, Visit visit) {
  DisplayObject* clip = FindClip();
  if (clip == nullptr) return false;
  if (charCount <= 0) return true;
  start = std::clamp(start, int32_t{0}, charCount - 1);
  end = std::clamp(end, int32_t{0}, charCount - 1);
  // A reversed range shrinks to its start, so at least one position is always covered.
  if (end < start) end = start;
  int32_t offset = 0;
  for (int32_t i = 0; i < textCount && offset <= end; ++i) {
    const TextSnapshotEntry& e = entries[i];
    const int32_t first = offset, last = offset + e.characters - 1;
    // Advanced before any skip, so a record whose object has gone still takes up its positions and
    // later ones keep theirs.
    offset += e.characters;
    if (e.characters <= 0 || last < start || first > end) continue;
    DisplayObject* o = EntryObject(clip, e);
    if (o == nullptr) continue;
    visit(o, std::max(start, first) - first, std::min(end, last) - first, first);
  }
  return true;
}

void TextSnapshot::SetSelected(int32_t start, int32_t end, bool select) {
  ForRange(start, end, [&](DisplayObject* o, int32_t b, int32_t e, int32_t) {
    const int32_t count = StaticText::GlyphCount(o);
    // The glyph count is read from the object as it is now, and the end of the range is cut to it.
    if (count > 0) o->SetTextSelection(uint32_t(count), uint32_t(b), uint32_t(std::min(e, count - 1)), select);
  });
}

bool TextSnapshot::GetSelected(int32_t start, int32_t end) {
  bool any = false;
  ForRange(start, end, [&](DisplayObject* o, int32_t b, int32_t e, int32_t) {
    if (!any) any = StaticText::HasSelectedInRange(o, b, e);
  });
  return any;
}

// Without line endings the stored string is sliced, and the objects are not read. With them each
// object in the range is read again. The FindClip test comes first in both cases because
// MakeString needs the player.
ScriptString* TextSnapshot::GetText(int32_t start, int32_t end, bool includeLineEndings) {
  WideBuf out(16);
  if (FindClip() == nullptr) return nullptr;
  if (!includeLineEndings) {
    const uint16_t* units = TextUnits();
    if (units != nullptr && charCount > 0) {
      start = std::clamp(start, int32_t{0}, charCount - 1);
      end = std::clamp(end, int32_t{0}, charCount - 1);
      if (end < start) end = start;
      const int32_t available = static_cast<int32_t>(text->length());
      if (end >= available) end = available - 1;
      if (end >= start && !out.AppendChars(units + start, uint32_t(end - start + 1))) return nullptr;
    }
    return MakeString(out);
  }
  bool failed = false;
  bool wrote = false;
  ForRange(start, end, [&](DisplayObject* o, int32_t b, int32_t e, int32_t) {
    WideBuf part(16);
    if (failed) return;
    if (!StaticText::GetChars(o, b, e, kLineEnding, &part, nullptr)) return;  // skipped
    // The break goes in front of a part, and only after an earlier one was written, so the result
    // has no separator at either end and a skipped object adds none.
    if (wrote && !out.AppendChar(10)) failed = true;
    if (part.length() != 0 && !out.AppendChars(part.data(), part.length())) failed = true;
    wrote = true;
  });
  return failed ? nullptr : MakeString(out);
}

ScriptString* TextSnapshot::GetSelectedText(bool includeLineEndings) {
  WideBuf out(16);
  DisplayObject* clip = FindClip();
  const uint16_t* units = TextUnits();
  if (clip == nullptr || units == nullptr) return nullptr;
  const int32_t available = static_cast<int32_t>(text->length());
  bool failed = false;
  bool wrote = false;
  int32_t offset = 0;
  // The offset moves in the loop header, so each continue below still steps over that record's
  // characters.
  for (int32_t i = 0; i < textCount && !failed; offset += entries[i].characters, ++i) {
    DisplayObject* o = EntryObject(clip, entries[i]);
    if (o == nullptr) continue;
    const auto* selection = static_cast<const StaticTextSelection*>(o->extras().staticTextSelection);
    if (selection == nullptr || selection->selectedCount == 0) continue;
    bool first = true;
    const int32_t count = entries[i].characters;
    for (int32_t g = 0; g < count && !failed;) {
      if (!selection->IsSelected(uint32_t(g))) {
        ++g;
        continue;
      }
      // A run of selected glyphs converts as one range, so that a line end
      // between two of them is written once.
      int32_t last = g;
      while (last + 1 < count && selection->IsSelected(uint32_t(last + 1))) ++last;
      if (includeLineEndings) {
        WideBuf part(8);
        if (StaticText::GetChars(o, g, last, kLineEnding, &part, nullptr)) {
          // A break separates objects, not runs: when glyphs 0 to 1 and 4 to 5 of one object are
          // selected, no separator is added here between the two runs.
          if (first && wrote && !out.AppendChar(10)) failed = true;
          if (part.length() != 0 && !out.AppendChars(part.data(), part.length())) failed = true;
          first = false;
          wrote = true;
        }
      } else {
        for (int32_t k = g; k <= last && offset + k < available; ++k) {
          if (!out.AppendChar(units[offset + k])) failed = true;
        }
        wrote = true;
      }
      g = last + 1;
    }
  }
  return failed ? nullptr : MakeString(out);
}

// A direct hit in any text wins at once. Otherwise best and bestIndex are handed from object to
// object, so the nearest glyph of all of them remains.
int32_t TextSnapshot::HitTestTextNearPos(double x, double y, double maxDistance, bool hasDistance) {
  DisplayObject* clip = FindClip();
  if (clip == nullptr) return -1;
  const int32_t tx = PixelsToTwips(x), ty = PixelsToTwips(y);
  int32_t limit = 0;
  if (hasDistance) {
    const double d = std::fabs(maxDistance) * 20;
    // The sign of the distance is dropped and large values are capped. NaN fails the comparison
    // and gets the cap as well.
    limit = d < kDistanceLimit ? static_cast<int32_t>(std::trunc(d)) : kDistanceLimit;
  }
  const bool tracking = limit > 0;
  double best = 1e300;
  int32_t bestIndex = -1;
  int32_t offset = 0;
  for (int32_t i = 0; i < textCount; offset += entries[i].characters, ++i) {
    DisplayObject* o = EntryObject(clip, entries[i]);
    if (o == nullptr) continue;
    const int32_t hit = StaticText::HitTestGlyph(o, offset, tx, ty, tracking ? &best : nullptr,
                                                 tracking ? &bestIndex : nullptr);
    if (hit >= 0) return hit;
  }
  // best holds a squared distance: 2 pixels give a limit of 40 twips, and a glyph is accepted up
  // to 1600.
  if (tracking && bestIndex >= 0 && best <= double(limit) * limit) return bestIndex;
  return -1;
}

int32_t TextSnapshot::FindText(int32_t start, const uint16_t* characters, int32_t count, bool caseSensitive) {
  const uint16_t* units = TextUnits();
  if (units == nullptr || characters == nullptr || count <= 0 || FindClip() == nullptr) return -1;
  const int32_t length = static_cast<int32_t>(text->length());
  if (length <= 0 || start < 0 || start >= length) return -1;
  // Needles longer than the remaining text never enter the loop. Units are lowered only when they
  // differ, so equal ones cost a single comparison.
  for (int32_t at = start; at + count <= length; ++at) {
    int32_t k = 0;
    for (; k < count; ++k) {
      const uint16_t a = units[at + k], b = characters[k];
      if (a != b && (caseSensitive || WideCharToLower(a) != WideCharToLower(b))) break;
    }
    if (k == count) return at;
  }
  return -1;
}

void TextSnapshot::SetSelectColor(uint32_t colour) {
  DisplayObject* clip = FindClip();
  if (clip == nullptr) return;
  for (int32_t i = 0; i < textCount; ++i) {
    DisplayObject* o = EntryObject(clip, entries[i]);
    if (o == nullptr) continue;
    const int32_t count = StaticText::GlyphCount(o);
    // Creates the record when the object has none, so the colour is kept even while nothing is
    // selected. For 0x80FF4010 red is 0x10, green 0x40, blue 0xFF and alpha 0x80.
    StaticTextSelection* selection = o->EnsureTextSelection(uint32_t(count));
    if (selection == nullptr) continue;
    selection->red = static_cast<uint8_t>(colour);
    selection->green = static_cast<uint8_t>(colour >> 8);
    selection->blue = static_cast<uint8_t>(colour >> 16);
    selection->alpha = static_cast<uint8_t>(colour >> 24);
    if (o->displayList != nullptr) o->displayList->needsUpdate = true;
    o->Invalidate();
  }
}

bool TextSnapshot::GetTextRunInfo(int32_t start, int32_t end, ScriptValue* out) {
  if (!out->SetNewArray(*player_)) return false;
  ScriptObject* array = out->Object();
  bool ok = true;
  if (!ForRange(start, end, [&](DisplayObject* o, int32_t b, int32_t e, int32_t) {
        // After the first failure the remaining objects are passed over. *out still holds the
        // array with what was added until then.
        if (ok) ok = StaticText::GetRunInfo(*player_, o, b, e, array);
      })) {
    return false;
  }
  return ok;
}

}  // namespace vxm
