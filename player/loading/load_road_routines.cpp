// Small player routines beside the load road: the end of a stream, whether
// a clip's movie has come whole, running the frame actions of one frame,
// queueing a clip's action list, and the states of the host's menu commands.
#include "player/interpreter/action_interpreter.h"
#include "player/loading/url_stream.h"
#include "player/timeline/action_queue.h"
#include "player/loading/clip_loading.h"
#include "player/display/display_list.h"
#include "player/input/menu_command_states.h"
#include "player/movie/movie_reader.h"
#include "player/player.h"
#include "player/loading/player_stream_client.h"
#include "player/movie/sprite.h"
#include "player/movie/tag_codes.h"
#include "player/input/text_field_input.h"

namespace vxm {

// Needs at least one byte and a known length: a negative expected length never counts as complete,
// and neither does an empty file with an expected length of 0. More bytes than expected still
// count as complete.
bool Sprite::IsLoadComplete() const {
  if (buffer == nullptr || bytesLoaded <= 0) return false;
  return expectedLength >= 0 && bytesLoaded >= expectedLength;
}

// Looks the sprite up with TargetOf, which resolves nothing new, so the end of a stream whose
// sprite is gone or has begun another load changes nothing here.
void Player::OnStreamComplete(UrlStream* stream) {
  Sprite* s = stream != nullptr && streamClient_ != nullptr ? streamClient_->TargetOf(*stream) : nullptr;
  if (s == nullptr) return;
  // A remoting call's answer belongs to its connection, not to the clip.
  if ((stream->flags() & kRequestAmfBody) == 0) s->OnLoadComplete();
  stream->MarkDone();
  LoadVariablesIntoClip(s, true, GetCurrentVersion());
}

// Walks the clip's tags from the first frame with a reader of its own, so the clip's playback
// position stays where it is. One pass skips the frames before the wanted one, a second queues the
// action tags of that frame alone.
void Player::RunFrameActions(TimelineThread* clip, int32_t frame) {
  if (clip == nullptr || frame < 0 || clip->reader.data() == nullptr || !hasDisplayList()) return;
  const int version = clip->GetVersion();
  MovieReader scan;
  scan.SetBuffer(clip->reader.data(), clip->available, clip->firstFramePosition, version,
                 MovieReader::kNoEndLimit);
  // The frame number counts from zero: for frame 2 the loop passes two frame-end tags and leaves
  // the reader at the first tag of the third frame. For frame 0 it does not run at all.
  int32_t shown = 0;
  while (shown < frame) {
    const int code = scan.ReadTagHeader(clip->available);
    if (code == MovieReader::kOverrun) {
      FlagCorruptMovie();
      return;
    }
    if (code <= 0) return;  // the movie ended (or its data did) first
    if (code == kTagFrameEnd) ++shown;
    scan.SkipToTagEnd();
  }
  for (;;) {
    const int code = scan.ReadTagHeader(clip->available);
    // Unlike in the first pass, an overrun here only ends the scan: actions queued from the tags
    // before it still go on to the code below.
    if (code == MovieReader::kOverrun) {
      FlagCorruptMovie();
      break;
    }
    if (code <= 0 || code == kTagFrameEnd) break;
    if (code == kTagFrameActions) {
      // Must come before SkipToTagEnd, because the queue is given the reader's current place as
      // the start of the actions, along with the tag's length.
      displayList().queues[kQueueFrame]->Add(this, scan.Current(), clip->streamOffset + uint32_t(scan.position()),
                                             clip, -1, nullptr, scan.tagLength());
    }
    scan.SkipToTagEnd();
  }
  // When a script is already running, the actions stay in the queue instead of being run in the
  // middle of that script.
  if (scriptNesting == 0) ActionInterpreter::DoActions(*this, false);
  UpdateScreen();
}

// A length of zero or less is passed on as kUnboundedActions, so a caller that doesn't know the
// size of its action list can still queue it.
bool Player::QueueClipActions(const uint8_t* actions, int32_t length, TimelineThread* clip, uint32_t flags) {
  if (actions == nullptr || clip == nullptr || !hasDisplayList()) return false;
  ActionQueue* queue = displayList().queues[(flags & kClipActionsFromLoading) != 0 ? kQueueLoading : kQueueFrame];
  return queue->Add(this, actions, 0, clip, -1, nullptr, length > 0 ? length : kUnboundedActions);
}

// Fills the whole table from the current state, starting from a cleared one, so a command not set
// here stays disabled and unchecked. Print is enabled only while the root has no frame labelled
// "!#p".
void Player::GetMenuCommandStates(MenuCommandStates* out) {
  *out = MenuCommandStates{};
  Sprite* root = levelZero();
  // Also the null guard for the lines below, which read root only behind this test or behind one
  // that includes it.
  const bool playable = root != nullptr && root->headerRead && root->loadError == 0 && root->movieFrameCount > 0;
  const bool zoomed = !zoomRect.IsEmpty();
  // Play and Loop need more than one frame. Stepping compares positions: in a movie of 10 frames
  // at currentFrame 9, Forward is off (9 < 9 fails) while Back and Rewind are on.
  const bool frames = playable && root->movieFrameCount > 1;
  auto set = [out](int command, bool enabled, bool checked) {
    out->commands[command].enabled = enabled ? 1 : 0;
    out->commands[command].checked = checked ? 1 : 0;
  };
  set(kCommandShowAll, playable, playable && !zoomed && scaleMode != 3);
  set(kCommandZoomIn, playable, false);
  set(kCommandZoomOut, playable && zoomed, false);
  set(kCommandActualSize, playable, scaleMode == 3);
  set(kCommandQualityHigh, true, quality == 2);
  set(kCommandQualityLow, true, quality == 0);
  set(kCommandQualityMedium, true, quality == 1);
  set(kCommandPlay, frames, frames && (root->flags & kTlPlaying) != 0);
  set(kCommandRewind, playable && root->currentFrame > 0, false);
  set(kCommandForward, playable && root->currentFrame < root->movieFrameCount - 1, false);
  set(kCommandBack, playable && root->currentFrame > 0, false);
  set(kCommandLoop, frames, frames && (root->flags & kTlLoop) != 0);
  // The edit commands follow the focused text field's own menu.
  const uint32_t edit = input.textFocus != nullptr ? TextFieldMenuState(TextFieldOf(input.textFocus)) : 0;
  set(kCommandCut, (edit & kTextMenuCut) != 0, false);
  set(kCommandCopy, (edit & kTextMenuCopy) != 0, false);
  set(kCommandPaste, (edit & kTextMenuPaste) != 0, false);
  set(kCommandDelete, (edit & kTextMenuDelete) != 0, false);
  set(kCommandSelectAll, (edit & kTextMenuSelectAll) != 0, false);
  set(kCommandPrint, playable && root->FindLabel("!#p", 0) < 0, false);
}

}  // namespace vxm
