/*
 * Moves pictures from a capture device to the videos and publishers attached to a camera, and
 * turns the encoder's motion figure into activity events. CameraList::ServiceCameras drives it:
 * ProcessFrame starts or stops the device use, takes a picture newer than the last, encodes it
 * where needed and draws it, and UpdateActivity then reports changes to script. Attaching only
 * records a consumer; the device is taken up by the next ProcessFrame. The device's lock and busy
 * guard protect its frame while it is read. Generation and capture clock, remembered per camera,
 * tell whether the mode or the picture changed.
 */
#include "player/capture/camera_object.h"
#include "player/capture/status_event.h"

#include <cstring>
#include <new>

#include "core/memory/garbage_collector.h"
#include "core/script/script_object.h"
#include "core/script/security_scope.h"
#include "media/capture/capture_binding.h"
#include "media/capture/capture_device.h"
#include "player/capture/camera_publisher.h"
#include "player/capture/microphone_object.h"
#include "player/display/display_object.h"
#include "player/interpreter/action_interpreter.h"
#include "player/loading/clip_loading.h"
#include "player/player.h"
#include "player/player_storage.h"
#include "player/video/h263_video_decoder.h"
#include "player/video/video_decoder.h"
#include "render/pixels/bitmap_surface.h"

namespace vxm {

// Returns false both for a key already held and when memory runs out; the list is unchanged in
// either case. New entries go to the head, so a walk already under way does not meet them.
template <typename Key>
bool AttachmentList<Key>::Add(Key* key) {
  for (Entry* e = head_; e != nullptr; e = e->next)
    if (e->key == key) return false;
  auto* entry = new (std::nothrow) Entry{head_, key};
  if (entry == nullptr) return false;
  head_ = entry;
  return true;
}

template <typename Key>
bool AttachmentList<Key>::Remove(Key* key) {
  // Walking the links rather than the entries lets the head be removed like any other entry.
  for (Entry** link = &head_; *link != nullptr; link = &(*link)->next) {
    if ((*link)->key != key) continue;
    Entry* gone = *link;
    *link = gone->next;
    delete gone;
    return true;
  }
  return false;
}

template <typename Key>
void AttachmentList<Key>::Clear(void (*release)(Key* key)) {
  while (head_ != nullptr) {
    Entry* gone = head_;
    // The entry is unlinked before release runs, so a callback that comes back to this list no
    // longer finds the key.
    head_ = gone->next;
    if (release != nullptr) release(gone->key);
    delete gone;
  }
}

template <typename Key>
int AttachmentList<Key>::Count() const {
  int n = 0;
  for (Entry* e = head_; e != nullptr; e = e->next) ++n;
  return n;
}

// The member templates are defined in this source file, so other files can link only against the
// key types instantiated here. A new key type needs its own line.
template class AttachmentList<DisplayObject>;
template class AttachmentList<CameraPublisher>;
template class AttachmentList<MicrophonePublisher>;
template class AttachmentList<TimelineThread>;

namespace {

void ReleaseVideoKey(DisplayObject* video) { video->SetVideoSource(nullptr); }
void ReleasePublisherKey(CameraPublisher* publisher) { publisher->camera = nullptr; }

// The object or one of its prototypes has the member.
bool HasMember(Player& player, ScriptObject* object, const char* name) {
  // The depth limit ends the walk even if the prototype chain loops.
  for (int depth = 0; object != nullptr && depth < 256; ++depth) {
    if (object->GetPropertyByName(player, name) != nullptr) return true;
    object = object->GetPrototype(player);
  }
  return false;
}

}  // namespace

CameraObject::CameraObject(Player& player, CameraList* list, CaptureDevice* device,
                           ScriptObject* object, bool isDefault)
    : GcRoot(player.collector()),
      scriptObject_(object),
      player_(player),
      list_(list),
      isDefault_(isDefault),
      device_(device) {
  if (object != nullptr) {
    object->AddRef();  // the device's script object lives as long as the device
    // This back pointer is what Of reads; the class code set next marks the number as a
    // CameraObject.
    object->SetNativeData(reinterpret_cast<uintptr_t>(this));
    object->setClassCode(kClassCamera);
  }
}

// Consumers are let go first, so that no video or publisher keeps a pointer to a dead camera.
// Deactivate gets false because no script handler may run on a half-destroyed object. The native
// data is zeroed only if it still names this camera, after which Of returns null for the script
// object.
CameraObject::~CameraObject() {
  videos_.Clear(&ReleaseVideoKey);
  publishers_.Clear(&ReleasePublisherKey);
  Deactivate(false);
  if (loopbackDecoder_ != nullptr) loopbackDecoder_->Release();
  delete localEncoder_;
  if (scriptObject_ != nullptr) {
    if (Of(scriptObject_) == this) scriptObject_->SetNativeData(0);
    scriptObject_->Release();
  }
  scriptObject_ = nullptr;
}

// The class code is checked before the cast, since the native data of another class is not a
// CameraObject.
CameraObject* CameraObject::Of(ScriptObject* object) {
  if (object == nullptr || object->classCode() != kClassCamera) return nullptr;
  return reinterpret_cast<CameraObject*>(object->rare().nativeData);
}

// A player without storage counts as denied.
bool CameraObject::CaptureDenied(bool ask) const {
  PlayerStorage* storage = player_.storage();
  return storage == nullptr || storage->IsCaptureDenied(scriptObject_, ask);
}

double CameraObject::currentFps() const {
  double count = 0, values = 0;
  frameMeter_.GetRates(&count, &values);
  // Cuts to one decimal without rounding: 14.97 becomes 149, then 14.9.
  return double(int64_t(count * 10)) / 10;
}

bool CameraObject::AwaitsFrame() {
  if (!active_ || device_ == nullptr) return false;
  std::lock_guard<std::recursive_mutex> hold(device_->lock());
  if (!device_->capturing()) return false;
  BusyHold guard(device_->busyGuard());
  // A busy device counts as still waiting, because its frame cannot be looked at now.
  if (!guard.held()) return true;
  // The signed difference keeps the order right when the 32-bit clock wraps: 5 after 0xFFFFFFF0
  // gives 21, which is newer.
  return device_->frame() == nullptr || int32_t(device_->lastCaptureTime() - lastFrameClock_) <= 0;
}

void CameraObject::AttachVideo(DisplayObject* video) {
  if (video == nullptr) return;
  auto* old = static_cast<VideoSource*>(video->extras().videoSource);
  if (old == this) return;
  // The former source must drop the video first, or two sources would list it.
  if (old != nullptr) old->DetachVideo(video);
  video->SetVideoSource(static_cast<VideoSource*>(this));
  // The video is listed only if it really took this camera as its source.
  if (video->extras().videoSource != static_cast<VideoSource*>(this)) return;
  videos_.Add(video);
}

void CameraObject::DetachVideo(DisplayObject* video) {
  if (!videos_.Remove(video)) return;
  video->SetVideoSource(nullptr);
  // The last consumer gone stops the device at once.
  if (videos_.Empty() && publishers_.Empty()) Deactivate(false);
}

// Unlike DetachVideo, this runs a full pass, so losing the last consumer deactivates the camera
// with events and the script can hear of the end of activity.
void CameraObject::DetachVideoByScript(DisplayObject* video) {
  if (!videos_.Remove(video)) return;
  video->SetVideoSource(nullptr);
  bool evaluated = false, activeNow = false;
  ProcessFrame(&evaluated, &activeNow);
  if (evaluated) UpdateActivity(activeNow);
}

void CameraObject::AttachPublisher(CameraPublisher* publisher) {
  if (publisher == nullptr || !publishers_.Add(publisher)) return;
  publisher->camera = this;
}

void CameraObject::DetachPublisher(CameraPublisher* publisher) {
  if (!publishers_.Remove(publisher)) return;
  publisher->camera = nullptr;
  bool evaluated = false, activeNow = false;
  ProcessFrame(&evaluated, &activeNow);
  if (evaluated) UpdateActivity(activeNow);
}

void CameraObject::DetachAll() {
  videos_.Clear(&ReleaseVideoKey);
  publishers_.Clear(&ReleasePublisherKey);
  bool evaluated = false, activeNow = false;
  ProcessFrame(&evaluated, &activeNow);
  if (evaluated) UpdateActivity(activeNow);
}

// Width, height and rate are copied only on the change from inactive to active, so a mode change
// has to pass through Deactivate to be seen. The settings pointer leads into the device and must
// not outlive the camera's use of it. If the allocation fails, ProcessFrame goes on without
// encoding.
void CameraObject::Activate() {
  if (active_) {
    device_->AddUser(0);
    return;
  }
  active_ = true;
  device_->AddUser(1);
  frameMeter_.Clear();
  delete encoderInput_;
  encoderInput_ = new (std::nothrow) EncoderInput();
  if (encoderInput_ != nullptr) {
    encoderInput_->settings = &device_->settings();
    encoderInput_->width = device_->width();
    encoderInput_->height = device_->height();
    encoderInput_->fps = float(device_->fps());
  }
}

// The active_ test pairs each AddUser(-1) with one AddUser(1), however often this is called.
// Clearing activityClock_ makes the quiet time count from zero, so UpdateActivity(false) normally
// ends the activity without waiting for the timeout.
void CameraObject::Deactivate(bool events) {
  if (!active_) return;
  active_ = false;
  device_->AddUser(-1);
  delete encoderInput_;
  encoderInput_ = nullptr;
  activityLevel_ = -1;
  activityClock_ = 0;
  if (events) UpdateActivity(false);
}

int CameraObject::ProcessFrame(bool* evaluated, bool* activeNow) {
  // Permission is asked for only when something is attached; a camera without consumers never gets
  // that far.
  const bool wanted = (!videos_.Empty() || !publishers_.Empty()) && !CaptureDenied(true);
  std::lock_guard<std::recursive_mutex> hold(device_->lock());
  // A new mode makes the copied size and rate stale. Deactivating here lets Activate below rebuild
  // them in the same pass.
  if (device_->modeGeneration() != seenGeneration_) {
    Deactivate(true);
    seenGeneration_ = device_->modeGeneration();
  }
  if (!wanted) {
    Deactivate(true);
    return 0;
  }
  Activate();
  BusyHold guard(device_->busyGuard());
  // Leaving before lastFrameClock_ is changed keeps the picture due for a later pass.
  if (!guard.held()) return 0;
  const uint32_t captured = device_->lastCaptureTime();
  if (device_->frame() == nullptr || int32_t(captured - lastFrameClock_) <= 0) return 0;
  lastFrameClock_ = captured;

  const CaptureSettings& settings = device_->settings();
  bool publishing = false;
  for (auto* e = publishers_.head(); e != nullptr && !publishing; e = e->next)
    publishing = e->key->ReadyForFrame() && e->key->StreamId() != 0;
  const bool needEncode = (!videos_.Empty() && settings.loopback != 0) || publishing;
  // A motion level of 100 switches activity detection off, and without an onActivity member there
  // is no need to encode just to measure.
  const bool watch = settings.motionLevel != 100 && scriptObject_ != nullptr &&
                     HasMember(player_, scriptObject_, "onActivity");
  StreamMessage* held = nullptr;
  if ((needEncode || watch) && encoderInput_ != nullptr) {
    if (settings.loopback != 0 && loopbackDecoder_ == nullptr) {
      loopbackDecoder_ = H263VideoDecoder::Create();
      // The local encoder goes when a new decoder is made, so that both begin the stream together.
      delete localEncoder_;
      localEncoder_ = nullptr;
    } else if (settings.loopback == 0 && loopbackDecoder_ != nullptr) {
      loopbackDecoder_->Release();
      loopbackDecoder_ = nullptr;
    }
    encoderInput_->frame = device_->frame();
    int32_t motion = -1;
    PublishFrame(*encoderInput_, &motion);
    // The local encoder runs when its picture is needed for loopback, or when publishing left
    // motion at -1 and nothing has measured it yet.
    if (loopbackDecoder_ != nullptr || motion == -1) {
      if (localEncoder_ == nullptr) localEncoder_ = new (std::nothrow) H263VideoEncoder();
      if (localEncoder_ != nullptr) {
        StreamMessage* message = localEncoder_->Encode(*encoderInput_, &motion);
        if (loopbackDecoder_ != nullptr) {
          held = message;
        } else {
          DisposeCameraMessage(message);
        }
      }
    }
    if (motion < 0) motion = 100;
    // Motion is a similarity, so less of it means more activity: 100 gives 0, 70 gives 50, 40
    // gives 100, and 20 gives 133, which is clamped to 100. An unmeasured frame was set to 100
    // above and counts as still.
    int32_t level = (100 - motion) * 100 / 60;
    activityLevel_ = level < 0 ? 0 : level > 100 ? 100 : level;
    if (settings.motionLevel != 100) {
      *evaluated = true;
      *activeNow = activityLevel_ >= settings.motionLevel;
    }
  }
  // Single-frame publishers that sent their picture go.
  for (auto* e = publishers_.head(); e != nullptr;) {
    CameraPublisher* p = e->key;
    // Step on before Remove, which deletes the entry.
    e = e->next;
    if (p->singleFrameState == 2) {
      p->singleFrameState = 0;
      publishers_.Remove(p);
      p->camera = nullptr;
    }
  }
  // Loopback without a picture this frame draws nothing.
  if (loopbackDecoder_ != nullptr && held == nullptr && !videos_.Empty()) return 1;
  // Without a loopback message the frame is recorded with a length of 1.
  frameMeter_.Record(held != nullptr ? CameraMessageLength(held) : 1, device_->fps(), player_.ClockNow());
  const bool drew = !videos_.Empty();
  DrawIntoVideos(held);
  return drew ? 1 : 0;
}

// Takes over the held message and disposes of it at the end, so the caller must not use it again.
// In loopback the message is decoded once, into the first video that accepts it; the others are
// sized to that bitmap and filled from the decoder's current frame. Otherwise the device's frame
// is drawn straight into each bitmap, with the row length given in 32-bit pixels: 1280 bytes are
// 320.
void CameraObject::DrawIntoVideos(StreamMessage* held) {
  const int32_t w = device_->width(), h = device_->height();
  DisplayObject* first = nullptr;
  for (auto* e = videos_.head(); e != nullptr; e = e->next) {
    DisplayObject* video = e->key;
    if (held != nullptr && loopbackDecoder_ != nullptr) {
      if (first == nullptr) {
        if (loopbackDecoder_->DecodeMessage(video, held, false)) first = video;
      } else {
        BitmapSurface* from = first->extras().bitmapSurface;
        if (from != nullptr && PrepareVideoBitmap(video, from->width, from->height, false, false)) {
          BitmapSurface* to = video->extras().bitmapSurface;
          loopbackDecoder_->ConvertFrame(to);
          to->cleared = 0;
        }
      }
    } else if (PrepareVideoBitmap(video, w, h, false, false)) {
      BitmapSurface* bitmap = video->extras().bitmapSurface;
      bitmap->Lock();
      if (bitmap->bits != nullptr)
        CaptureBinding::DrawFrame(device_->frame(), w, h, reinterpret_cast<uint32_t*>(bitmap->bits),
                                  bitmap->rowBytes / 4);
      bitmap->Unlock();
      bitmap->cleared = 0;
    }
    if (BitmapSurface* bitmap = video->extras().bitmapSurface) bitmap->cleared = 0;
    video->Invalidate();
  }
  DisposeCameraMessage(held);
}

// Activity starts at once but ends only after motionTimeout without an active reading, since each
// active one renews the clock. With a timeout of 2000 and the last activity at 10000, a quiet
// reading at 11500 changes nothing and one at 12000 ends it. The state changes even when capture
// is denied; only the event is dropped.
void CameraObject::UpdateActivity(bool activeNow) {
  const uint32_t now = player_.ClockNow() & Player::kClockMask;
  bool changed = false;
  if (activeNow) {
    changed = !inActivity_;
    inActivity_ = true;
    activityClock_ = now;
  } else if (inActivity_ &&
             int32_t(now - activityClock_) >= device_->settings().motionTimeout) {
    inActivity_ = false;
    changed = true;
  }
  if (!changed || CaptureDenied(false) || scriptObject_ == nullptr) return;
  SecurityScope scope(player_, scriptObject_->GetSecurityOwner());
  CallObjectHandler(player_, scriptObject_, "onActivity", ScriptValue::Bool(inActivity_));
}

void CameraObject::SwitchDevice(CaptureDevice* device) {
  if (device == nullptr || device == device_) return;
  CaptureDevice* old = device_;
  // Must come before device_ changes, so that the user count is taken back from the old device and
  // the encoder input pointing at its settings is freed.
  Deactivate(true);
  device_ = device;
  seenGeneration_ = device->modeGeneration();
  // A device that already has users keeps its own settings, so those cameras are not disturbed.
  if (device->users() == 0 && !old->modes().empty()) {
    const CaptureSettings s = old->settings();
    device->SetMode(old->width(), old->height(), old->fps(), old->favorArea());
    device->SetQuality(s.bandwidth, s.quality);
    device->SetMotionLevel(s.motionLevel, s.motionTimeout);
    device->SetKeyFrameInterval(s.keyFrameInterval);
    device->SetLoopback(s.loopback != 0);
  }
}

void CameraList::Append(CameraObject* camera) {
  CameraObject** tail = &head_;
  while (*tail != nullptr) tail = &(*tail)->next;
  camera->next = nullptr;
  *tail = camera;
}

void CameraList::DeleteAll() {
  while (head_ != nullptr) {
    CameraObject* gone = head_;
    // Unlinked here because the camera's destructor does not touch the list.
    head_ = gone->next;
    delete gone;
  }
}

bool CameraList::ServiceCameras() {
  bool any = false;
  for (CameraObject* c = head_; c != nullptr; c = c->next) {
    bool evaluated = false, activeNow = false;
    // Every camera is processed even after one has drawn. The next link is read after the handlers
    // ran, so a camera appended by one is served in the same pass.
    if (c->ProcessFrame(&evaluated, &activeNow) != 0) any = true;
    if (evaluated) c->UpdateActivity(activeNow);
  }
  return any;
}

bool CameraList::AnyAwaitsFrame() {
  for (CameraObject* c = head_; c != nullptr; c = c->next)
    if (c->AwaitsFrame()) return true;
  return false;
}

void CallStatusHandler(Player& player, ScriptObject* object, const char* code) {
  // The event object is made in the movie's own context (its names).
  SecurityScope scope(player, object->GetSecurityOwner());
  ScriptValue info = NewStatusEvent(player, code);
  if (info.IsUndefined()) return;
  CallObjectHandler(player, object, "onStatus", info);
  info.Clear();
}

// Gives undefined if the object or either member cannot be made, releasing a half-built one;
// CallStatusHandler then skips the call.
ScriptValue NewStatusEvent(Player& player, const char* code) {
  ScriptValue info = ScriptValue::Undefined();
  if (info.AssignNewObject(player) && info.Object()->PutStringByName(player, "code", code) &&
      info.Object()->PutStringByName(player, "level", "status")) {
    return info;
  }
  info.Clear();
  return info;
}

void CameraList::ReselectDefault() {
  CaptureDevice* device = defaultDevice != nullptr ? defaultDevice(player_) : nullptr;
  if (device == nullptr) return;
  for (CameraObject* c = head_; c != nullptr; c = c->next)
    if (c->isDefault()) c->SwitchDevice(device);
}

void CameraList::ReportPrivacy() {
  for (CameraObject* c = head_; c != nullptr; c = c->next) {
    ScriptObject* object = c->scriptObject();
    if (object == nullptr) continue;
    CallStatusHandler(player_, object, c->CaptureDenied(false) ? "Camera.Muted" : "Camera.Unmuted");
  }
}

}  // namespace vxm
