// A Microphone script object's native peer: binds the object to the
// process's capture of one recording device, takes the capture's audio
// messages to the streams that publish it and the clips that play it back,
// and reports "onActivity" once a frame when silence began or ended.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "core/memory/gc_root.h"
#include "media/sound/microphone_capture.h"
#include "player/capture/camera_object.h"  // AttachmentList
#include "player/timeline/audio_source.h"

namespace vxm {

class MicrophoneList;
class Player;
class ScriptObject;
class TimelineThread;
struct StreamMessage;

// A stream that publishes a microphone: the streaming connection's side.
// DeliverAudio runs on the capture thread.
class MicrophonePublisher {
 public:
  virtual ~MicrophonePublisher() = default;
  // Publishing now (with a stream id): the audio is wanted.
  virtual bool PublishingAudio() = 0;
  // Takes an audio message (type 8, stamped with the capture's time; no
  // data marks the end of a sound).
  virtual void DeliverAudio(StreamMessage* message) = 0;
  // Cleared by the microphone when it lets go of the publisher.
  void* microphone = nullptr;
};

class MicrophoneObject : public GcRoot, public MicrophoneSink, public AudioSource {
 public:
  MicrophoneObject(Player& player, MicrophoneCapture* capture, ScriptObject* object, bool isDefault);
  ~MicrophoneObject() override;

  // The live microphone behind a Microphone script object, or null.
  static MicrophoneObject* Of(ScriptObject* object);

  void AttachPublisher(MicrophonePublisher* publisher);
  void DetachPublisher(MicrophonePublisher* publisher);
  // The clip plays the microphone back (attachAudio).
  void AttachAudio(TimelineThread* clip) override;
  void DetachAudio(TimelineThread* clip) override;

  int ConsumerCount() override;
  bool TakesMessages() override;
  void MarkActivity() override { activityPending_.store(true); }
  void Publish(StreamMessage* message, uint32_t time) override;

  // Once a frame: asks the privacy question while consumed, restarts or
  // stops the capture when the answer changed, and calls "onActivity".
  void Service();
  // While consumed: takes the privacy answer (asking with ask) and starts or
  // stops the capture when it changed.
  void RefreshCapture(bool ask);
  // Around a change of the privacy answer: with on, an object that has
  // consumers now keeps taking the capture's messages until the mark is
  // cleared, whatever the new answer does to its count.
  void MarkCapturing(bool on);
  bool capturingMark() const { return capturingMark_.load(); }
  // Moves to another capture (the default device changed).
  void SwitchCapture(MicrophoneCapture* capture);
  bool CaptureDenied(bool ask) const;
  // activityLevel as scripts read it.
  int32_t ActivityLevel() const;

  MicrophoneCapture* capture() const { return capture_; }
  ScriptObject* scriptObject() const { return scriptObject_; }
  bool isDefault() const { return isDefault_; }
  int listenerCount();
  uint32_t buffersSeen = 0;  // of the capture, at the last frame

  MicrophoneObject* next = nullptr;

 private:
  int CountConsumers();

  // Scanned by the collector and counted: keeps the script object alive.
  ScriptObject* scriptObject_;
  Player& player_;
  MicrophoneCapture* capture_;
  bool isDefault_;
  std::atomic<bool> activityPending_{false};
  std::atomic<bool> allowed_{false};
  std::atomic<bool> capturingMark_{false};
  std::mutex lock_;  // the two lists
  AttachmentList<MicrophonePublisher> publishers_;
  AttachmentList<TimelineThread> listeners_;
};

// The player's microphones, newest first.
class MicrophoneList {
 public:
  explicit MicrophoneList(Player& player) : player_(player) {}
  ~MicrophoneList() { DeleteAll(); }
  void Add(MicrophoneObject* microphone);
  void DeleteAll();
  // Once a frame.
  void ServiceMicrophones();
  // "Microphone.Muted" or "Microphone.Unmuted" to every microphone's
  // onStatus; then each consumed microphone's capture follows the answer.
  void ReportPrivacy();
  // Marks every microphone that has consumers as capturing, or clears every
  // mark (around a change of the privacy answer).
  void MarkCapturing(bool on);
  // The user changed the recording settings: the gain to every capture, and
  // echo suppression to those that follow the settings.
  void ApplySettings(double gain, bool echoSuppression);
  // The user chose another default microphone: every default microphone
  // moves to the capture of the device the chooser names now.
  void ReselectDefault();
  // The default device's capture as the settings name it (installed by the
  // Microphone class, which owns that rule); null when there is none.
  MicrophoneCapture* (*defaultCapture)(Player& player, MicrophoneList& list) = nullptr;
  MicrophoneObject* head() const { return head_; }
  // The object for a Microphone script value, or null.
  MicrophoneObject* Find(ScriptObject* object) const;
  // Recording devices (-1 until asked) and the preferred one (-1 until asked).
  int deviceCount = -1;
  int preferredDevice = -1;
  // Some running capture of this player read no buffer since the last
  // NoteBuffersSeen (the headless run waits for it).
  bool AnyAwaitsBuffer() const;
  void NoteBuffersSeen();

 private:
  Player& player_;
  MicrophoneObject* head_ = nullptr;
};

}  // namespace vxm
