// Moving a timeline to a frame — forwards by running on, backwards by
// replaying from frame 1 with actions and sounds off — and the label search.
#include "core/base/cstring_utils.h"
#include "core/memory/garbage_collector.h"
#include "player/movie/character.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/player_core.h"
#include "player/movie/sprite.h"
#include "player/movie/tag_codes.h"
#include "player/input/text_focus_state.h"
#include "player/timeline/timeline_thread.h"

namespace vxm {

// Calls DoTag until currentFrame reaches the wanted frame. A frame already reached or passed reads
// nothing and gives kTagDone; any other result from DoTag ends the run and goes to the caller.
int TimelineThread::RunTagsToFrame(int32_t frame) {
  while (currentFrame < frame) {
    int r = DoTag();
    if (r != kTagDone) return r;
  }
  return kTagDone;
}

// Only a timeline that is its own movie gets a root object here. The root record is looked up
// first and defined once, and the timeline and its display object end up pointing at each other.
bool TimelineThread::PlaceRootDisplayObject() {
  if (displayObject != nullptr) return true;
  if (displayList == nullptr || movie != this) return false;
  Character* c = movie->FindRecord(kRootDisplayId);
  if (c == nullptr) {
    c = movie->DefineCharacter(kRootDisplayId);
    if (c != nullptr) c->kind = kCharRootDisplay;
  }
  if (c == nullptr) return false;
  PlaceRecord record;
  record.flags = kPlaceHasCharacter;
  record.character = c;
  record.depth = depth;
  record.owner = this;
  DisplayObject* o = displayList->PlaceObject(displayList->root, &record);
  if (o == nullptr) return false;
  GcStore(this, &displayObject, o);
  GcStore(o, &o->timeline, static_cast<TimelineThread*>(this));
  return true;
}

int TimelineThread::GotoFrame(int32_t frame, bool seek) {
  if (loadError != 0) return loadError;
  if (movie == nullptr || !movie->headerRead) return kTagWait;
  if (movie->exportsOnly && this == movie && (movie->loadFlags & 0x800) == 0) return kTagDone;
  if (flags & kTlUnloaded) return kTagDone;
  if (displayObject == nullptr && !PlaceRootDisplayObject()) return -2;
  // A field removed and placed anew on the way gets the focused field's state back.
  TextFocusSeekScope keepFocus(player);
  if (!seek) return RunTagsToFrame(frame);
  // Going back from 9 to 4 rewinds to -1, runs to 3 with kTlSeeking set, then runs frame 4 with it
  // cleared, so the target frame plays normally.
  if (currentFrame > frame) {
    flags &= ~kTlEndReached;
    reader.SetPosition(firstFramePosition);
    currentFrame = -1;
    label = nullptr;
    displayList->BeginRebuild(displayObject);
    flags |= kTlSeeking | kTlSoundSyncPending;
    RunTagsToFrame(frame - 1);
    flags &= ~kTlSeeking;
    int r = RunTagsToFrame(frame);
    displayList->EndRebuild();
    return r;
  }
  // Going forward needs no rewind: from 2 to 6, frames up to 5 run with kTlSeeking and frame 6
  // without.
  flags |= kTlSeeking | kTlSoundSyncPending;
  RunTagsToFrame(frame - 1);
  flags &= ~kTlSeeking;
  return RunTagsToFrame(frame);
}

// Scans a copy of the reader, so the playing position stays put. Frames count from 0: a label
// after two frame ends gives 2. Labels before fromFrame are passed over.
int32_t TimelineThread::FindLabel(const char* name, int32_t fromFrame) {
  if (name == nullptr) return -1;
  MovieReader scan = reader;
  scan.SetPosition(firstFramePosition);
  scan.SetEndLimit(MovieReader::kNoEndLimit);
  int32_t frame = 0;
  for (;;) {
    int code = scan.ReadTagHeader(available);
    // A label that has not arrived yet gives -1, just like one that does not exist.
    if (code == MovieReader::kIncomplete) return -1;
    if (code == MovieReader::kOverrun) {
      if (player != nullptr) player->FlagCorruptMovie();
      return -1;
    }
    if (code == kTagEnd) return -1;
    if (code == kTagFrameEnd) {
      ++frame;
    } else if (code == kTagFrameName && frame >= fromFrame) {
      // The limit keeps the string read inside this tag; it is lifted again because the next
      // header lies beyond it.
      scan.SetEndLimit(scan.tagEnd());
      const char* text = scan.ReadStringChecked();
      scan.SetEndLimit(MovieReader::kNoEndLimit);
      if (text != nullptr && StrEqualNoCase(text, name)) return frame;
    }
    scan.SkipToTagEnd();
  }
}

}  // namespace vxm
