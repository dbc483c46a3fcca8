// A Camera script object's native peer: binds the object to a capture
// device, and once a frame takes the device's newest picture to the videos
// and publishing streams attached to it, measuring its activity from the
// encoder's similarity and reporting "onActivity".
#pragma once

#include <cstdint>

#include "core/memory/gc_root.h"
#include "media/capture/frame_rate_meter.h"
#include "media/capture/h263_video_encoder.h"
#include "player/video/video_source.h"

namespace vxm {

class CameraList;
class CameraPublisher;
class CaptureDevice;
class DisplayObject;
class H263VideoDecoder;
class Player;
class ScriptObject;
struct StreamMessage;

// Attached objects, newest first; each key is held once.
template <typename Key>
class AttachmentList {
 public:
  struct Entry {
    Entry* next;
    Key* key;
  };
  ~AttachmentList() { Clear(nullptr); }
  bool Add(Key* key);
  // False when the key was not attached.
  bool Remove(Key* key);
  // Lets every key go; `release` is told of each.
  void Clear(void (*release)(Key* key));
  bool Empty() const { return head_ == nullptr; }
  Entry* head() const { return head_; }
  int Count() const;

 private:
  Entry* head_ = nullptr;
};

class CameraObject : public GcRoot, public VideoSource {
 public:
  CameraObject(Player& player, CameraList* list, CaptureDevice* device, ScriptObject* object,
               bool isDefault);
  ~CameraObject() override;

  // The live camera behind a Camera script object, or null.
  static CameraObject* Of(ScriptObject* object);

  int SourceKind() const override { return 1; }
  void AttachVideo(DisplayObject* video) override;
  void DetachVideo(DisplayObject* video) override;
  // A video detached by script: processed at once.
  void DetachVideoByScript(DisplayObject* video);
  void AttachPublisher(CameraPublisher* publisher);
  void DetachPublisher(CameraPublisher* publisher);
  void DetachAll();

  // One frame's work; evaluated/active tell UpdateActivity what was seen.
  // Non-zero when a video was drawn or a frame kept.
  int ProcessFrame(bool* evaluated, bool* active);
  void UpdateActivity(bool active);
  void Deactivate(bool events);
  // Switches to another device (the default changed), carrying the settings
  // over when the new one is unused.
  void SwitchDevice(CaptureDevice* device);

  CaptureDevice* device() const { return device_; }
  ScriptObject* scriptObject() const { return scriptObject_; }
  bool isDefault() const { return isDefault_; }
  bool active() const { return active_; }
  int32_t activityLevel() const { return activityLevel_; }
  double currentFps() const;
  bool CaptureDenied(bool ask) const;
  // Capturing, with no picture newer than the last one processed.
  bool AwaitsFrame();
  const AttachmentList<DisplayObject>& videos() const { return videos_; }

  CameraObject* next = nullptr;

 private:
  void Activate();
  void DrawIntoVideos(StreamMessage* held);
  void PublishFrame(const EncoderInput& input, int32_t* motion);

  // Scanned by the collector and counted: keeps the script object alive.
  ScriptObject* scriptObject_;
  Player& player_;
  CameraList* list_;
  bool active_ = false;
  bool inActivity_ = false;
  uint32_t activityClock_ = 0;
  uint32_t lastFrameClock_ = 0;
  int32_t activityLevel_ = -1;
  FrameRateMeter frameMeter_;
  bool isDefault_;
  uint32_t seenGeneration_ = 0;
  EncoderInput* encoderInput_ = nullptr;
  H263VideoDecoder* loopbackDecoder_ = nullptr;
  H263VideoEncoder* localEncoder_ = nullptr;
  AttachmentList<DisplayObject> videos_;
  AttachmentList<CameraPublisher> publishers_;
  CaptureDevice* device_;
};

// Calls the object's onStatus with a status event of that code.
void CallStatusHandler(Player& player, ScriptObject* object, const char* code);

// The held and encoded messages of a camera's frame.
void DisposeCameraMessage(StreamMessage* message);
uint32_t CameraMessageLength(const StreamMessage* message);

// The player's cameras, in the order they were made.
class CameraList {
 public:
  explicit CameraList(Player& player) : player_(player) {}
  ~CameraList() { DeleteAll(); }
  void Append(CameraObject* camera);
  void DeleteAll();
  // Once a frame; true when a camera drew or kept a frame.
  bool ServiceCameras();
  // "Camera.Muted" or "Camera.Unmuted" to every camera's onStatus.
  void ReportPrivacy();
  // The user chose another default camera: every default camera moves to
  // the device the chooser names now (none: they stay).
  void ReselectDefault();
  // The default device as the settings name it (installed by the Camera
  // class, which owns that rule); null when there is none.
  CaptureDevice* (*defaultDevice)(Player& player) = nullptr;
  CameraObject* head() const { return head_; }
  // Some capturing camera waits for its next picture.
  bool AnyAwaitsFrame();

 private:
  Player& player_;
  CameraObject* head_ = nullptr;
};

}  // namespace vxm
