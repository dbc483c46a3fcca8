/*
 * Carries a capture's audio to two sets of consumers, publishers and listening clips, under a
 * cached privacy answer that decides whether they count. Attaching a consumer or refreshing the
 * answer stores allowed_ and then calls the capture's UpdateThread; in the other direction Publish
 * brings in the messages. lock_ guards both lists, because Publish walks them on the capture
 * thread while consumers come and go. MicrophoneList chains the objects and runs the frame
 * service, the privacy reports and the moves to another default device over them.
 */
#include "player/capture/microphone_object.h"

#include "core/script/script_object.h"
#include "core/script/security_scope.h"
#include "media/sound/stream_message.h"
#include "player/loading/clip_loading.h"
#include "player/player.h"
#include "player/player_storage.h"
#include "player/timeline/timeline_thread.h"

namespace vxm {
namespace {

void ReleasePublisherKey(MicrophonePublisher* publisher) { publisher->microphone = nullptr; }
void ReleaseListenerKey(TimelineThread* clip) { clip->SetAudioSource(nullptr); }

}  // namespace

MicrophoneObject::MicrophoneObject(Player& player, MicrophoneCapture* capture, ScriptObject* object,
                                   bool isDefault)
    : GcRoot(player.collector()), scriptObject_(object), player_(player), capture_(capture), isDefault_(isDefault) {
  if (object != nullptr) {
    object->AddRef();  // the device's script object lives as long as the device
    // Native data and class code belong together: Of trusts the pointer only under this class
    // code.
    object->SetNativeData(reinterpret_cast<uintptr_t>(this));
    object->setClassCode(kClassMicrophone);
  }
  if (capture_ != nullptr) capture_->AddSink(this);
}

MicrophoneObject::~MicrophoneObject() {
  // The sink is removed before the lists are emptied, so the capture stops feeding this object
  // before its consumers are let go.
  if (capture_ != nullptr) {
    capture_->RemoveSink(this);
    capture_->UpdateThread(false);
  }
  {
    std::lock_guard<std::mutex> hold(lock_);
    publishers_.Clear(&ReleasePublisherKey);
    listeners_.Clear(&ReleaseListenerKey);
  }
  if (scriptObject_ != nullptr) {
    // The script object may carry another peer by now, so its native data is cleared only while it
    // still points here.
    if (Of(scriptObject_) == this) scriptObject_->SetNativeData(0);
    scriptObject_->Release();
  }
  scriptObject_ = nullptr;
}

MicrophoneObject* MicrophoneObject::Of(ScriptObject* object) {
  if (object == nullptr || object->classCode() != kClassMicrophone) return nullptr;
  return reinterpret_cast<MicrophoneObject*>(object->rare().nativeData);
}

bool MicrophoneObject::CaptureDenied(bool ask) const {
  PlayerStorage* storage = player_.storage();
  // Without a player storage there is nobody to answer, and that counts as denied.
  return storage == nullptr || storage->IsCaptureDenied(scriptObject_, ask);
}

int32_t MicrophoneObject::ActivityLevel() const {
  if (CaptureDenied(false) || capture_ == nullptr) return -1;
  const float level = capture_->level();
  if (level < 0) return -1;
  // A level of 2048 gives 50 and 4096 gives 100; 5000 would give 122 and is capped at 100. The -1
  // above stands for denied, no capture or a negative level.
  const int32_t value = int32_t(level * 100 / 4096);
  return value > 100 ? 100 : value;
}

int MicrophoneObject::CountConsumers() {
  std::lock_guard<std::mutex> hold(lock_);
  const int publishers = publishers_.Count(), listeners = listeners_.Count();
  // Not a true total: each list adds at most 2, so the result runs from 0 to 4. Three publishers
  // and one clip give 3.
  return (publishers == 0 ? 0 : publishers == 1 ? 1 : 2) + (listeners == 0 ? 0 : listeners == 1 ? 1 : 2);
}

int MicrophoneObject::ConsumerCount() { return allowed_.load() ? CountConsumers() : 0; }

bool MicrophoneObject::TakesMessages() { return capturingMark_.load() || ConsumerCount() > 0; }

// The count is taken under the present allowed_, so the mark has to be set before a new privacy
// answer is stored; after a denial the count is 0 and the mark would stay off.
void MicrophoneObject::MarkCapturing(bool on) { capturingMark_.store(on && ConsumerCount() > 0); }

int MicrophoneObject::listenerCount() {
  std::lock_guard<std::mutex> hold(lock_);
  return listeners_.Count();
}

void MicrophoneObject::AttachPublisher(MicrophonePublisher* publisher) {
  if (publisher == nullptr) return;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // A refused Add leaves the back pointer, the privacy answer and the capture as they are.
    if (!publishers_.Add(publisher)) return;
    publisher->microphone = this;
  }
  // Runs after the lock is released, as the question and UpdateThread may take time or count
  // consumers. The answer is stored first, so a ConsumerCount made during UpdateThread already
  // reflects it.
  allowed_.store(!CaptureDenied(true));
  if (capture_ != nullptr) capture_->UpdateThread(false);
}

void MicrophoneObject::DetachPublisher(MicrophonePublisher* publisher) {
  if (publisher == nullptr || publisher->microphone != this) return;
  // Called before the lock is taken: lock_ is not recursive, and ConsumerCount locks it too.
  if (capture_ != nullptr) capture_->UpdateThread(true);
  std::lock_guard<std::mutex> hold(lock_);
  if (publishers_.Remove(publisher)) publisher->microphone = nullptr;
}

void MicrophoneObject::AttachAudio(TimelineThread* clip) {
  if (clip == nullptr) return;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!listeners_.Add(clip)) return;
  }
  allowed_.store(!CaptureDenied(true));
  if (capture_ != nullptr) capture_->UpdateThread(false);
}

void MicrophoneObject::DetachAudio(TimelineThread* clip) {
  if (clip == nullptr) return;
  if (capture_ != nullptr) capture_->UpdateThread(true);
  std::lock_guard<std::mutex> hold(lock_);
  listeners_.Remove(clip);
}

void MicrophoneObject::Publish(StreamMessage* message, uint32_t time) {
  message->SetTimestamp(time);
  message->SetType(kMsgAudio);
  std::lock_guard<std::mutex> hold(lock_);
  int publishing = 0;
  for (auto* e = publishers_.head(); e != nullptr; e = e->next)
    if (e->key->PublishingAudio()) ++publishing;
  const int listeners = listeners_.Count();
  // The takers are counted first so that the last one gets the original and the others get clones:
  // two publishers and one clip cost two clones.
  int left = publishing + listeners;
  for (auto* e = publishers_.head(); e != nullptr; e = e->next) {
    if (!e->key->PublishingAudio()) continue;
    StreamMessage* giving = --left == 0 ? message : message->Clone();
    // A failed clone costs this consumer one message; left has already gone down, so the original
    // still goes to the last taker.
    if (giving == nullptr) continue;
    // The original now belongs to the consumer. Clearing the pointer keeps the Dispose at the end
    // from freeing it; that call frees the message only when nobody took it.
    if (giving == message) message = nullptr;
    e->key->DeliverAudio(giving);
  }
  for (auto* e = listeners_.head(); e != nullptr; e = e->next) {
    StreamMessage* giving = --left == 0 ? message : message->Clone();
    if (giving == nullptr) continue;
    if (giving == message) message = nullptr;
    // The clip's player was made for this source as an AudioSource.
    e->key->AttachAudio(giving, static_cast<AudioSource*>(this));
  }
  StreamMessage::Dispose(message);
}

void MicrophoneObject::RefreshCapture(bool ask) {
  // Uses the raw count, not ConsumerCount: that one is 0 while denied, and a denied microphone
  // would then never notice a later permission.
  if (CountConsumers() == 0) return;
  const bool allowed = !CaptureDenied(ask);
  // The exchange stores the answer and yields the former one, so an unchanged answer, the usual
  // case in a frame, leaves the capture alone.
  if (allowed != allowed_.exchange(allowed) && capture_ != nullptr) capture_->UpdateThread(false);
}

void MicrophoneObject::Service() {
  RefreshCapture(true);
  // While capture is denied the pending mark stays set, and the activity is reported in a later
  // frame.
  if (!activityPending_.load() || CaptureDenied(false) || capture_ == nullptr) return;
  // Cleared before the handler runs, so that activity marked meanwhile is kept for the next frame.
  activityPending_.store(false);
  if (scriptObject_ == nullptr) return;
  SecurityScope scope(player_, scriptObject_->GetSecurityOwner());
  CallObjectHandler(player_, scriptObject_, "onActivity", ScriptValue::Bool(!capture_->silent()));
}

void MicrophoneObject::SwitchCapture(MicrophoneCapture* capture) {
  if (capture == nullptr || capture == capture_) return;
  MicrophoneCapture* old = capture_;
  // The sink moves completely before either capture updates its thread, so both decide by their
  // new sinks.
  if (old != nullptr) old->RemoveSink(this);
  capture_ = capture;
  capture_->AddSink(this);
  if (old != nullptr) old->UpdateThread(false);
  capture_->UpdateThread(false);
}

void MicrophoneList::Add(MicrophoneObject* microphone) {
  microphone->next = head_;
  head_ = microphone;
}

void MicrophoneList::DeleteAll() {
  while (head_ != nullptr) {
    MicrophoneObject* gone = head_;
    // The head moves on before the delete, so the list does not point at an object being
    // destroyed.
    head_ = gone->next;
    delete gone;
  }
  deviceCount = -1;
}

void MicrophoneList::ApplySettings(double gain, bool echoSuppression) {
  for (MicrophoneObject* m = head_; m != nullptr; m = m->next) {
    MicrophoneCapture* capture = m->capture();
    if (capture == nullptr) continue;
    capture->SetGain(gain);
    if (capture->echoFromSettings()) capture->SetEchoSuppression(echoSuppression, true);
  }
}

void MicrophoneList::ReselectDefault() {
  MicrophoneCapture* capture = defaultCapture != nullptr ? defaultCapture(player_, *this) : nullptr;
  if (capture == nullptr) return;
  for (MicrophoneObject* m = head_; m != nullptr; m = m->next)
    if (m->isDefault()) m->SwitchCapture(capture);
}

void MicrophoneList::ServiceMicrophones() {
  for (MicrophoneObject* m = head_; m != nullptr; m = m->next) m->Service();
}

MicrophoneObject* MicrophoneList::Find(ScriptObject* object) const {
  // The peer is only compared with the chain, so a microphone that is not in this list gives null.
  MicrophoneObject* wanted = MicrophoneObject::Of(object);
  for (MicrophoneObject* m = head_; m != nullptr; m = m->next)
    if (m == wanted) return m;
  return nullptr;
}

bool MicrophoneList::AnyAwaitsBuffer() const {
  for (MicrophoneObject* m = head_; m != nullptr; m = m->next) {
    MicrophoneCapture* c = m->capture();
    if (c != nullptr && c->threadRunning() && c->buffersRead() == m->buffersSeen) return true;
  }
  return false;
}

void MicrophoneList::NoteBuffersSeen() {
  for (MicrophoneObject* m = head_; m != nullptr; m = m->next)
    if (m->capture() != nullptr) m->buffersSeen = m->capture()->buffersRead();
}

void MicrophoneList::ReportPrivacy() {
  for (MicrophoneObject* m = head_; m != nullptr; m = m->next) {
    if (m->scriptObject() != nullptr)
      CallStatusHandler(player_, m->scriptObject(), m->CaptureDenied(false) ? "Microphone.Muted" : "Microphone.Unmuted");
    m->RefreshCapture(false);
  }
}

void MicrophoneList::MarkCapturing(bool on) {
  for (MicrophoneObject* m = head_; m != nullptr; m = m->next) m->MarkCapturing(on);
}

}  // namespace vxm
