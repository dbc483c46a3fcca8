/*
 * Runs a timeline from its tag stream: DoTag handles one tag at a time, and AdvanceFrame, Play and
 * GotoAndStop choose the frame that GotoFrame is to reach. The flags carry the state between these
 * calls, such as playing, looping, seeking and end reached. currentFrame moves on only when a
 * frame-end tag is run. Stream sound is stopped before a timeline stops, rewinds or is reset,
 * since its feeder reads the same tags independently.
 */
#include "player/timeline/timeline_thread.h"

#include "core/memory/garbage_collector.h"
#include "player/script_clips/clip_object.h"
#include "player/script_clips/clip_properties.h"
#include "core/script/script_object.h"
#include "player/movie/character.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/player_core.h"
#include "player/movie/sprite.h"
#include "player/movie/tag_codes.h"

namespace vxm {

TimelineThread::TimelineThread(PlayerCore* owner) : player(owner) {
  clipEvents.SetOwner(this);
  // Assigned before Reset, which only sets and clears single bits and so needs a defined starting
  // value. The sync bit passes through Reset untouched.
  flags = kTlSoundSyncPending;
  Reset();
  flags &= ~kTlLoadFired;
  if (player != nullptr) {
    displayList = &player->displayList();
    displayList->AddTimeline(this);
  }
}

TimelineThread::~TimelineThread() {
  // The stream goes first, because its channel points into the sound state that ReleaseSound
  // deletes.
  StopStreamSound();
  ReleaseSound();
  if (displayList != nullptr) displayList->CancelActionsFor(this);
  if (heldActions != nullptr) {
    // The queues are deleted one by one before the array that holds them is freed.
    for (int i = 0; i < kQueueCount; ++i) delete heldActions[i];
    GarbageCollector::Of(heldActions)->Free(heldActions);
    heldActions = nullptr;
  }
  DestroyClipObject(this);
  DropCachedTargetPaths(this);
  // While the collector is running, the reference is only dropped and not released.
  if (initObject != nullptr && !GarbageCollector::Of(this)->collecting()) initObject->Release();
  initObject = nullptr;
}

void TimelineThread::Reset() {
  StopStreamSound();
  ResetSoundFormat();
  flags &= ~(kTlEndReached | kTlSkipAdvance | kTlSeeking);
  flags |= kTlLoop | kTlPlaying | kTlPlayingCommanded;
  // -1 means that no frame is complete; the first frame-end tag makes it 0.
  currentFrame = -1;
  label = nullptr;
  DropCachedTargetPaths(this);
  reader.Init();
  available = 0;
  frameCount = 0;
  firstFramePosition = 0;
  loadError = 0;
}

int TimelineThread::GetVersion() const { return movie != nullptr ? movie->CachedVersion() : 0; }

bool TimelineThread::IsRootOf(const Sprite* s) const { return s != nullptr && movie == s && this == s; }

void TimelineThread::SetStream(const uint8_t* data, int32_t size, int32_t firstTag, int version) {
  reader.SetBuffer(data, size, firstTag, version, MovieReader::kNoEndLimit);
  // The limit that DoTag passes when it reads tag headers; here the whole buffer counts as
  // available.
  available = size;
  firstFramePosition = firstTag;
}

bool TimelineThread::AttachScriptObject() {
  if (player == nullptr) return false;
  if (scriptObject == nullptr) {
    ScriptObject* object = NewClipObject(*player, this);
    if (object == nullptr) return false;
    object->AddRef();
    GcStore(this, &scriptObject, object);
  }
  // The object is made once, but its security contexts are set again on each call, so they follow
  // the movie the timeline has now.
  if (movie != nullptr) {
    scriptObject->SetSecurityContext(&movie->security);
    scriptObject->SetEffectiveContext(&movie->security);
  }
  return true;
}

bool TimelineThread::DispatchClipEvent(uint32_t event, uint8_t keyCode, bool labelFlag, bool fromLoading,
                                       ActionQueue* queue) {
  return clipEvents.Dispatch(event, keyCode, labelFlag, fromLoading, queue);
}

bool TimelineThread::IsLoadOrUnloadAction(const ActionRecord* record) const {
  return clipEvents.IsLoadOrUnloadAction(record->actions, record->handler);
}

ActionQueue** TimelineThread::GetHeldActionLists() {
  if (heldActions == nullptr && player != nullptr) {
    GarbageCollector* gc = player->collector();
    auto** lists = static_cast<ActionQueue**>(gc->Alloc(sizeof(ActionQueue*) * kQueueCount, kGcZero | kGcTraced));
    if (lists == nullptr) return nullptr;
    for (int i = 0; i < kQueueCount; ++i) {
      ActionQueue* queue = new (gc) ActionQueue();
      if (queue == nullptr) return nullptr;  // at the heap's ceiling: the lists go with the next collection
      GcStore(static_cast<void*>(lists), &lists[i], queue);
    }
    // The lists are stored only when every queue exists. After a failure heldActions stays null,
    // and the next call starts again.
    GcStore(this, &heldActions, lists);
  }
  return heldActions;
}

Character* TimelineThread::FindExport(const char* name) const {
  // The qualified call selects Movie's lookup over the function of the same name that Sprite also
  // inherits from this class. The second movie is asked only when the first has no match.
  Character* c = movie != nullptr ? movie->Movie::FindExport(name) : nullptr;
  if (c == nullptr && secondMovie != nullptr) c = secondMovie->Movie::FindExport(name);
  return c;
}

Character* TimelineThread::FindFontByName(const char* name, int style) const {
  Character* c = movie != nullptr ? movie->Movie::FindFontByName(name, style) : nullptr;
  if (c == nullptr && secondMovie != nullptr) c = secondMovie->Movie::FindFontByName(name, style);
  return c;
}

// Runs one tag and returns loadError, or a special code for waiting, corrupt data or the end. The
// first switch holds mostly definitions, which run even while seeking; the second holds frame
// content, part of which is skipped then.
int TimelineThread::DoTag() {
  if (flags & kTlEndReached) return kTagStreamEnd;
  if (movie != nullptr && movie->importSource != -1 && (movie->loadFlags & 0x800) == 0 && !movie->ImportsReady()) {
    return kTagWait;
  }
  reader.SetEndLimit(MovieReader::kNoEndLimit);
  reader.ClearError();
  int code = reader.ReadTagHeader(available);
  if (code == MovieReader::kOverrun) {
    if (player != nullptr) player->FlagCorruptMovie();
    return kTagCorrupt;
  }
  if (code == MovieReader::kIncomplete) return kTagWait;
  reader.SetEndLimit(reader.tagEnd());
  int version = GetVersion();
  bool handled = true;
  switch (code) {
    // This call still returns loadError; the next one sees the flag and reports the stream end.
    case kTagEnd: flags |= kTlEndReached; break;
    case kTagShapeDef: case kTagShapeDef2: case kTagShapeDef3: case kTagShapeDef4A: case kTagShapeDef4B:
    case kTagShapeDef4:
      OnDefineShape(code); break;
    case kTagMorphDef: case kTagMorphDef2A: case kTagMorphDef2B: case kTagMorphDef2:
      OnDefineMorphShape(code); break;
    case kTagCharacterFree: if (movie != nullptr) movie->FreeCharacter(reader.ReadU16Checked()); break;
    case kTagButtonDef: case kTagButtonDef2: OnDefineButton(code); break;
    case kTagButtonSoundDef: OnButtonExtra(false); break;
    case kTagButtonColorDef: OnButtonExtra(true); break;
    case kTagJpegBitmapDef: case kTagLosslessBitmapDef: case kTagJpegBitmapDef2: case kTagJpegBitmapDef3:
    case kTagLosslessBitmapDef2:
      OnDefineBits(code); break;
    case kTagJpegTablesDef: OnJpegTables(); break;
    case kTagFontDef: case kTagFontDef2: case kTagFontDef3: OnDefineFont(code); break;
    case kTagFontInfoDef: case kTagFontInfoDef2: OnDefineFontInfo(code); break;
    case kTagFontZonesDef: OnDefineFontAlignZones(); break;
    case kTagTextRenderSettings: OnTextSettings(); break;
    case kTagTextDef: case kTagTextDef2: OnDefineText(code); break;
    case kTagTextFieldDef: OnDefineEditText(); break;
    case kTagSoundDef:
      // Sound tags that the feeder has already queued run before this definition.
      RunTagsOfStreamFeeder();
      OnDefineSound();
      break;
    case kTagSpriteDef: OnDefineSprite(); break;
    case kTagScaleGridDef: OnDefineScalingGrid(); break;
    case kTagVideoStreamDef: OnDefineVideoStream(); break;
    case kTagExportNames: OnExportAssets(); break;
    case kTagImportNames:
      // The older import tag is obeyed only below version 8; the newer one is taken in any
      // version.
      if (version < 8 && movie != nullptr) movie->OnImportAssets(false);
      break;
    case kTagImportNames2: if (movie != nullptr) movie->OnImportAssets(true); break;
    case kTagScriptLimitSettings: OnScriptLimits(); break;
    case kTagMovieAttributes: break;
    default: handled = false; break;
  }
  if (!handled) {
    // A movie loaded only for its exports keeps its definitions but skips all frame content. That
    // includes frame ends, so currentFrame does not move.
    if (movie != nullptr && movie->exportsOnly && (movie->loadFlags & 0x800) == 0 && this == movie) {
      reader.SkipToTagEnd();
      return loadError;
    }
    bool seeking = (flags & kTlSeeking) != 0;
    switch (code) {
      case kTagFrameEnd: ++currentFrame; break;
      case kTagPlaceCharacter: OnPlaceObject(); break;
      case kTagRemoveCharacter: case kTagRemoveCharacter2: OnRemoveObject(code); break;
      case kTagPlaceCharacter2: OnPlaceObject2(false); break;
      case kTagPlaceCharacter3: OnPlaceObject2(true); break;
      case kTagBackgroundColor:
        if (displayList != nullptr) displayList->SetBackgroundColor(reader.ReadColor(false), 1);
        break;
      // Seeking skips scripts, sound starts and stream blocks, while placing and removing go on,
      // so the display list is right for the target frame.
      case kTagFrameActions: if (!seeking) OnFrameActions(); break;
      case kTagSoundStart:
        // With a stream playing, the sound is started from the feeder's queue, and starting it
        // here too would play it twice. While seeking, the queue is not even run.
        if (!seeking && !RunTagsOfStreamFeeder()) StartSound();
        break;
      case kTagStreamSoundHead: case kTagStreamSoundHead2: OnSoundStreamHead(); break;
      case kTagStreamSoundBlock: if (!seeking) OnSoundStreamBlock(); break;
      case kTagInitActions: OnDoInitAction(); break;
      case kTagTabIndex: OnSetTabIndex(); break;
      case kTagFrameName: label = reader.ReadStringChecked(); break;
      case kTagVideoFrameData: OnVideoFrame(); break;
      default: break;  // stream sound and unknown codes
    }
  }
  // A handler may leave part of its tag unread; this puts the reader at the next header
  // regardless.
  reader.SkipToTagEnd();
  return loadError;
}

void TimelineThread::AdvanceFrame(int frames) {
  if (flags & kTlSkipAdvance) {
    // The skip holds for a single advance, which also sends no enter-frame event.
    flags &= ~kTlSkipAdvance;
    return;
  }
  if (flags & kTlUnloaded) return;
  // Sent before the playing test, so a stopped timeline still gets its enter-frame events.
  DispatchClipEvent(kClipEventEnterFrame);
  if ((flags & kTlPlaying) == 0) return;
  int32_t target = currentFrame + frames;
  if (movie == this && movie->framesLoaded != Movie::kAllFramesLoaded && movie->framesLoaded >= 0 &&
      target > movie->framesLoaded - 1) {
    // Frame indexes start at 0: with 5 frames loaded, a target of 7 becomes 4.
    target = movie->framesLoaded - 1;
  }
  int r = GotoFrame(target, false);
  // Waiting for data leaves both the playing state and the stream sound as they are.
  if (r == kTagWait) return;
  if (r < 0) {
    StopStreamSound();
    flags &= ~kTlPlaying;
  } else if (r == kTagStreamEnd) {
    StopStreamSound();
    // A timeline that ends on frame 0 has nothing to loop over, so it stops instead of rewinding
    // at each advance.
    if ((flags & kTlLoop) && currentFrame != 0) {
      GotoFrame(0, true);
    } else {
      flags &= ~kTlPlaying;
    }
  }
}

void TimelineThread::Play(bool rewindAtEnd) {
  // Picked up when the next stream block starts a channel, so the MP3 decoder lines up with the
  // new position.
  flags |= kTlSoundSyncPending;
  if (rewindAtEnd && (flags & kTlLoop) == 0 && currentFrame >= frameCount - 1) {
    // With the playing bit off, a stream block met during the rewind cannot start the sound. For
    // 10 frames without looping, the rewind applies from currentFrame 9.
    flags &= ~(kTlPlaying | kTlPlayingCommanded);
    StopStreamSound();
    GotoFrame(0, true);
  }
  flags |= kTlPlaying | kTlPlayingCommanded;
}

void TimelineThread::StopPlaying() {
  flags &= ~(kTlPlaying | kTlPlayingCommanded);
  StopStreamSound();
}

void TimelineThread::GotoAndStop(int32_t frame) {
  flags &= ~(kTlPlaying | kTlPlayingCommanded);
  StopStreamSound();
  // Negative frames become 0; there is no upper bound here, so a frame past the end goes to
  // GotoFrame as given.
  GotoFrame(frame < 0 ? 0 : frame, true);
}

}  // namespace vxm
