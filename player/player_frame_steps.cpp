// Steps of the frame driver that the subsystems they belong to fill in as
// they are built. Each is called at its place in Player::DoFrame; those whose
// subsystem is not there yet do the least the driver needs.
#include "player/interpreter/action_interpreter.h"
#include "player/capture/camera_object.h"
#include "player/capture/microphone_object.h"
#include "player/actions/url_requests.h"
#include "core/memory/mem_alloc.h"
#include "core/script/script_object.h"
#include "player/display/display_list.h"
#include "player/file_job_service.h"
#include "player/player.h"
#include "player/timeline/sound_service.h"
#include "player/movie/sprite.h"
#include "player/timeline/timeline_sound.h"
#include "player/timeline/timeline_thread.h"

namespace vxm {

// Cameras, microphones, the settings manager and the streaming connections;
// true when any of them delivered new video to show.
bool Player::ServiceMediaAndConnections() {
  const bool drew = cameras_ != nullptr && cameras_->ServiceCameras();
  if (microphones_ != nullptr) microphones_->ServiceMicrophones();
  // The settings dialog's questions.
  if (storage_ != nullptr) storage_->ServiceDialog();
  const bool streamed = connections_ != nullptr && connections_->ServiceBeforeTimelines();
  return drew || streamed;
}

// Local connections and the file-reference dialogs and transfers.
void Player::ServiceLocalConnectionsAndJobs() {
  if (localConnections_ != nullptr) localConnections_->Poll();
  if (fileJobs != nullptr) fileJobs->Service();
}

// Interval timers shorter than the frame interval, between frames; and the
// due ones at a frame.
void Player::FireFastIntervals() { intervals.RunFast(); }
void Player::FireDueIntervals() { intervals.RunAll(); }

// The interpreter runs the action queues.
void Player::RunActionQueues() { ActionInterpreter::DoActions(*this, false); }

void Player::RecomputeHandlerMasks() {
  PtrVector& timelines = displayList().timelines;
  for (int32_t i = 0; i < timelines.Count(); ++i) {
    ScriptObject* object = static_cast<TimelineThread*>(timelines.At(i))->scriptObject;
    if (object != nullptr) object->GetInheritedHandlerMask(*this);
  }
}

// Shared objects and the pending remote calls of the connections.
void Player::ServiceSharedObjectsAndCalls() {
  if (storage_ != nullptr) storage_->ServiceFrame();
  if (connections_ != nullptr) connections_->ServiceAfterTimelines();
}

// A drag started since the last frame follows the pointer, and the mouse is
// re-tracked over the changed stage. Come with mouse input.
// A drag started since the last frame moves its clip once; then the mouse
// is tracked again at the stored position (objects may have moved under it).
void Player::UpdateDragAndMouse() {
  if (dragStarted) {
    SPoint point = input.pointer;
    UpdateDrag(&point);
    dragStarted = false;
  }
  if (input.overText == 0 && !input.panning && input.buttonState >= 0)
    UpdateMouseTarget(input.pointer, input.buttonState, false);
}

// Stream sound (player/timeline/timeline_sound.h): first the tags the feeders met
// ahead run here on the window thread and the feeders see the newest data;
// then the first stream-sound timeline whose channel can lead the frames.
bool Player::FindStreamSoundMaster(TimelineThread** master, StreamSoundLead* lead) {
  *master = nullptr;
  if (ProcessMixer() == nullptr) return false;
  DisplayList& list = displayList();
  ServiceTimelineSounds(list);
  PtrVector& timelines = list.streamSoundTimelines;
  for (int32_t i = 0; i < timelines.Count(); ++i) {
    auto* t = static_cast<TimelineThread*>(timelines.At(i));
    SoundChannel* c = t->LeadingStreamChannel();
    if (c == nullptr) continue;
    *master = t;
    lead->streamFrame = t->currentFrame + t->StreamFramesAhead();
    lead->soundFrameMs = StreamSoundFrameMs(c);
    return true;
  }
  return false;
}

bool Player::TimelineAheadOfItsSound(TimelineThread* timeline) { return timeline->AheadOfItsStreamSound(); }

}  // namespace vxm
