// A clip's timeline from script: play, stop, the frame steps and gotos,
// the load progress and the movie version.
#include <cstring>

#include "builtins/clip/movie_clip_natives.h"
#include "core/script/conversions.h"
#include "player/interpreter/native_call.h"
#include "player/script_clips/target_paths.h"
#include "core/memory/mem_alloc.h"
#include "player/movie/character.h"
#include "player/display/display_object.h"
#include "player/player.h"
#include "player/movie/sprite.h"

namespace vxm {

namespace {

// Moves a clip's playhead for scripts and reports its byte counts and movie version. The byte
// counts depend on what the clip is: a loaded image, the root of a movie, or a clip inside one,
// tested in that order. MovieClipTimelineMethod selects the operation by index, and frame targets
// given as text pass through GotoFrame. The two byte functions are also used by the loader's
// progress report.
bool IsImageLoad(const Sprite* root) {
  return (root->load.kind & (kLoadJpeg | kLoadPng | kLoadGif)) != 0;
}

// The length field of the movie's file header (0 before the header).
uint32_t HeaderLength(const Sprite* root) {
  return root->expectedLength >= 0 ? static_cast<uint32_t>(root->expectedLength) : 0;
}

}  // namespace

// An image reports the announced size of its load, even for a clip inside it, because the root is
// tested first.
double ClipBytesTotal(TimelineThread* clip) {
  Sprite* root = clip->movie;
  if (root == nullptr) return 0;
  if (IsImageLoad(root)) return static_cast<int32_t>(static_cast<uint32_t>(root->load.announced));
  // A clip that is its own movie's root stands for the whole file, so the length from the header
  // is used.
  if (static_cast<TimelineThread*>(root) == clip) return HeaderLength(root);
  // A clip inside a movie reports the stream length of its own character. One without a character
  // reports 0.
  const Character* c = clip->displayObject != nullptr ? clip->displayObject->character : nullptr;
  return c != nullptr ? static_cast<uint32_t>(c->streamLength) : 0;
}

// Chooses its source by the same tests in the same order as ClipBytesTotal; keep the two in step,
// or a script would compare counts of different things.
double ClipBytesLoaded(TimelineThread* clip) {
  Sprite* root = clip->movie;
  if (root == nullptr) return 0;
  if (IsImageLoad(root)) return static_cast<uint32_t>(root->load.received);
  if (static_cast<TimelineThread*>(root) == clip) return static_cast<uint32_t>(root->bytesLoaded);
  return clip->available;
}

namespace {

// A root whose bytes came straight in (not through a load) is a movie too.
bool IsMovieContent(const Sprite* root) {
  return root->load.kind == kLoadMovieOrText || (root->load.kind == kLoadUndecided && root->headerRead);
}

void GotoFrame(NativeCall* call, TimelineThread* clip, bool play) {
  if (call->argc < 1) return;
  // The argument is read as text whatever its kind, so frame 5 arrives as "5" and a path to
  // another clip can be resolved as well.
  char* text = ValueToCString(*call->player, call->argv[0]);
  if (text == nullptr) return;
  int32_t frame = -1;
  TimelineThread* target = ResolveFrameTarget(*call->player, text, clip, &frame);
  MemFree(text);
  // The frame starts at -1, so a text that yields a clip but no frame is dropped here.
  if (target == nullptr || frame < 0) return;
  // The jump is applied to the resolved target, which may differ from the clip the method was
  // called on. For gotoAndPlay it comes first and playback is started afterwards.
  target->GotoAndStop(frame);
  if (play) target->Play(true);
}

}  // namespace

void MovieClipTimelineMethod(NativeCall* call, int index) {
  TimelineThread* clip = ThisClip(call);
  // Handled before the null test below because this method has an answer, -1, even when there is
  // no clip.
  if (index == 24) {  // getVXMVersion
    // Stays as the result for images and other content that is not a movie.
    call->result.SetInt(*call->player, -1);
    Sprite* root = clip != nullptr ? clip->movie : nullptr;
    if (root == nullptr || !IsMovieContent(root)) return;
    // A root with a version of 0 asks MovieVersion() instead.
    int version = root->version != 0 ? root->version : root->MovieVersion();
    call->result.SetInt(*call->player, version);
    return;
  }
  if (clip == nullptr) return;
  switch (index) {
    case 6:
      call->result.SetNumber(*call->player, ClipBytesTotal(clip));
      return;
    case 7:
      call->result.SetNumber(*call->player, ClipBytesLoaded(clip));
      return;
    case 12:
      clip->Play(true);
      return;
    case 13:
      clip->StopPlaying();
      return;
    case 14:
      // Steps relative to the current frame, from 3 to 4 here and to 2 in the case below. No range
      // is checked at this point.
      clip->GotoAndStop(clip->currentFrame + 1);
      return;
    case 15:
      clip->GotoAndStop(clip->currentFrame - 1);
      return;
    case 16:
    case 17:
      GotoFrame(call, clip, index == 16);
      return;
    default:
      return;
  }
}

}  // namespace vxm
