// NetStream: the native stream behind one script NetStream object, carried
// by a NetConnection. It plays a server's stream (audio, video and data),
// sends the stream commands, raises the stream's status events and answers
// the server's calls on the stream. Without a buffer time a played stream
// is direct: audio goes at once to the stream's sound player and video and
// data wait in the direct queue for that player's play time; with one, it
// is buffered: everything goes through the play-out buffer, whose clock
// releases video and data and whose mixer channel plays the audio.
//
// Threads: everything runs on the window thread except the receive entries
// (OnReceived, OnStreamControl), which the connection's receive thread calls
// under the connection's stream-list lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/script/script_value.h"
#include "player/capture/camera_publisher.h"
#include "player/capture/microphone_object.h"
#include "player/timeline/audio_source.h"
#include "player/video/video_source.h"
#include "server/connection/connection_stream.h"
#include "server/stream/buffer_events.h"
#include "server/stream/direct_queue.h"
#include "server/chunks/message_queue.h"
#include "server/stream/playout_buffer.h"
#include "server/stream/publish_clock.h"
#include "server/stream/publish_queue.h"

namespace vxm {

class DisplayObject;
class NetConnection;
class Player;
class ScriptObject;
class StreamConnection;
class StreamSoundPlayer;
class TimelineThread;
class UrlString;
class VideoDecoder;
class VxsSource;
class ValueStack;

constexpr uint8_t kNetStreamClassCode = 16;

enum NetStreamKind : uint16_t { kStreamIdle = 0, kStreamPlaying = 1, kStreamPublishing = 2 };

class NetStream final : public ConnectionStream,
                        public VideoSource,
                        public PlayoutOwner,
                        public BufferEventSink,
                        public CameraPublisher,
                        public MicrophonePublisher,
                        public AudioSource {
 public:
  // Outgoing audio waits in at most this many messages; past it the oldest
  // half goes.
  static constexpr int32_t kAudioQueueLimit = 1000;
  static constexpr int32_t kAudioQueueDrop = 500;
  // Work a stream does a frame at most.
  static constexpr int kCommandsPerFrame = 16;
  static constexpr int kDataMessagesPerFrame = 17;
  static constexpr int kCatchUpFrames = 20;
  static constexpr int kValuesPerMessage = 64;
  // A VXS file's load: its bytes go to the stream (and a file is refused
  // to local-with-network movies); plus 0x8000 when they are kept in memory.
  static constexpr uint32_t kVxsRequestFlags = 0x4000;
  static constexpr uint32_t kVxsMemoryRequestFlag = 0x8000;

  NetStream(vxm::Player& player, NetConnection* connection, ScriptObject* object);
  ~NetStream() override;
  NetStream(const NetStream&) = delete;
  NetStream& operator=(const NetStream&) = delete;

  // Native 200: makes the stream of a NetStream object on a NetConnection
  // object; nothing when the connection object has no native connection.
  static void Construct(vxm::Player& player, ScriptObject* object, ScriptValue connection);
  // The stream of a NetStream object, or null.
  static NetStream* Of(ScriptObject* object);

  // Natives.
  void StreamCreated(uint32_t id);
  // Native 202: name, responder, arguments.
  bool Command(const ScriptValue* args, int count);
  void SetBufferTimeSeconds(double seconds);
  void Close();
  // Publishing: the microphone or camera a script value names (anything
  // else lets the attached one go), and a data message to the stream.
  void AttachMicrophone(ScriptValue microphone, bool given);
  void AttachCamera(ScriptValue camera, bool given, const ScriptValue* snapshotMs);
  void Send(const ScriptValue* args, int count);

  // Properties.
  double time();
  double currentFps();
  uint32_t bufferTime() const { return bufferTime_.load(); }
  uint32_t bufferLength();
  uint32_t liveDelay();
  uint32_t decodedFrames();
  // A block of the VXS file its load fetched, with the total the load
  // announced (-1 unknown); no data marks the end of the load. Events and
  // a close it causes wait for the next frame (the load is still running).
  void OnLoaderData(const uint8_t* data, int32_t length, int64_t total) override;
  // The VXS file's bytes read so far and its length (-1 while unknown; 0
  // for both without a file).
  uint32_t bytesLoaded();
  int64_t bytesTotal();
  uint32_t videoCodec() const { return videoCodec_.load(); }
  uint32_t audioCodec() const { return audioCodec_.load(); }
  NetStreamKind kind() const { return kind_; }
  uint32_t streamId() const override { return streamId_; }
  ScriptObject* scriptObject() const override { return scriptObject_; }
  NetConnection* connection() const { return connection_; }
  bool paused() const { return paused_; }

  // Status events: onStatus of the object with the info (a new object of
  // code, level, description and details when none is given); an error that
  // no handler took goes on to the connection.
  void SendStatus(const char* code, const char* level, const char* description, const char* details,
                  const ScriptValue* info);

  // Receive thread, under the connection's stream-list lock.
  void OnReceived(StreamMessage* message) override;
  void OnStreamControl(int eventType) override;

  // Window thread, once a frame: the server's commands on the stream, data
  // messages, then video. True when a picture was shown.
  bool Service() override;

  // VideoSource
  int SourceKind() const override { return 2; }
  void AttachVideo(DisplayObject* video) override;
  void DetachVideo(DisplayObject* video) override;

  // PlayoutOwner
  bool PausedOnVxs() override;
  void OnPlayoutReset() override { timeUnset_ = true; }
  void SetAudioCodec(uint32_t codec) override { audioCodec_ = codec; }
  SoundTransformOwner* AudioTransformOwner() override;
  SoundMixer* Mixer() override;
  void* Player() override;
  int32_t MovieVersion() override;
  void OnAudioRefused(uint32_t, uint32_t) override {}
  // BufferEventSink
  void RaiseBufferStatus(const char* code, const char* level) override;
  // CameraPublisher (window thread)
  bool ReadyForFrame() override;
  H263VideoEncoder* Encoder() override;
  void Deliver(StreamMessage* picture, StreamMessage* trailer) override;
  uint32_t StreamId() override { return streamId_; }
  uint32_t StreamTime(uint32_t clock) override { return publishClock_.Now(clock); }
  // MicrophonePublisher (the capture thread)
  bool PublishingAudio() override { return kind_ == kStreamPublishing && streamId_ != 0; }
  void DeliverAudio(StreamMessage* message) override;
  // AudioSource: clips that play the stream's sound (attachAudio) in place
  // of the stream's own sound player, with their sound transforms.
  void AttachAudio(TimelineThread* clip) override;
  void DetachAudio(TimelineThread* clip) override;

  // The connection goes: the stream no longer uses it.
  void Shutdown();

  // Parts exposed for tests.
  DirectQueue& directQueue() { return directQueue_; }
  PlayoutBuffer& playout() { return playout_; }
  MessageQueue& dataQueue() { return channels_[2]; }
  PublishQueue& publishQueue() { return publishQueue_; }
  int videoConsumerCount();

  // Frame-rate statistics over the last 16 frames: pure, so that the
  // arithmetic (a zero span among them) can be checked alone.
  struct FrameStatistics {
    uint32_t frameCount = 0;
    uint32_t frameTimes[16] = {};
    double currentFps = 0;
    void Count(bool frame, uint32_t now);
    void Clear() { *this = FrameStatistics(); }
  };

 private:
  static void OnScriptObjectDied(ScriptObject* object, uintptr_t data);
  void RegisterChannels();
  void SendCommandValues(ValueStack& values);
  void SendSimpleCommand(const char* name, bool onConnection, const ScriptValue* extra);
  void OnCommand(StreamMessage* message);
  bool ReadValues(const StreamMessage* message, ValueStack& values);
  void DispatchData(StreamMessage* message);
  bool DeliverDataMessage();
  bool ServiceVideo();
  void ShowFrame(StreamMessage* frame, bool display, bool* shown);
  bool SelectDecoder(int codec);
  void OnAudioMessage(StreamMessage* message);
  void UpdateTimeFromMessage(const StreamMessage* message);
  void UpdateTimeFromStamp(uint32_t stamp);
  void RequestBufferTime(uint32_t ms);
  StreamMessage* TakeFrames(bool buffered, int limit);
  // The player of the direct sound: the first clip's when clips play it.
  StreamSoundPlayer* SoundPlayer();
  void SetBufferTime(uint32_t ms);
  void ApplyBufferTime(uint32_t ms, bool flush);
  void SendBufferLength(uint32_t ms);
  void ClearVideoConsumers();
  // Sound through clips: true when clips took the message (under audioLock_).
  bool PlayThroughClips(StreamMessage* message);
  void ReleaseAudioClips();
  // Publishing.
  void RegisterPublishChannels(StreamConnection* link);
  void SendAudioMessage(StreamMessage* message);
  void SendEmptyAudio();
  void UpdatePublishTime(bool frame);
  void DetachCaptureDevices();
  void ReleaseEncoder();
  // VXS files on a null connection.
  bool ProgressiveCommand(const ScriptValue* args, int count);
  bool PlayVxs(const ScriptValue* args, int count);
  bool ResolveVxsAddress(const std::string& name, UrlString* url);
  // Queues the load of a file that is not local; false when it cannot be.
  bool EnqueueVxsLoad(const UrlString& url, bool diskCache);
  void ReleaseVxsSource();
  void ServiceVxs();

  vxm::Player& player_;
  ScriptObject* scriptObject_;  // not counted: its finalizer deletes this
  NetConnection* connection_;
  std::atomic<NetStreamKind> kind_{kStreamIdle};
  std::atomic<uint32_t> streamId_{0};
  // Audio, video and data, in that order.
  MessageQueue channels_[3];
  bool channelsRegistered_ = false;
  DirectQueue directQueue_;

  std::mutex timeLock_;
  double time_ = 0;
  double publishBase_ = 0;
  std::atomic<bool> timeUnset_{true};

  StreamSoundPlayer* ownSoundPlayer_ = nullptr;
  std::mutex audioLock_;  // direct sound, and the clips while it plays
  // The clips playing the stream's sound. clipsLock_ is taken alone or
  // inside audioLock_ (the mixer reads the first clip under the process lock).
  std::mutex clipsLock_;
  std::vector<TimelineThread*> audioClips_;

  std::mutex videoLock_;  // consumers, decoder, the video service
  std::vector<DisplayObject*> videoConsumers_;
  VideoDecoder* videoDecoder_ = nullptr;

  std::mutex fpsLock_;
  FrameStatistics frames_;

  std::atomic<uint32_t> videoCodec_{0};
  std::atomic<uint32_t> audioCodec_{0};
  uint32_t pauseStart_ = 0;
  std::atomic<bool> paused_{false};
  std::mutex bufferTimeLock_;  // a change of the buffer time, from any thread
  std::atomic<uint32_t> bufferTime_{0};
  std::atomic<uint32_t> pendingBufferTime_{0};
  bool closing_ = false;
  VxsSource* vxs_ = nullptr;
  std::atomic<bool> vxsPlaying_{false};
  // The next frame shown while paused re-bases the stream clock (after a seek).
  std::atomic<bool> rebasePending_{false};
  // Reported on the next frame: a refused address or a load that stored
  // nothing; no store for the loaded bytes; a short write (closes).
  bool notFoundPending_ = false;
  bool failedPending_ = false;
  bool failedReported_ = false;
  bool closePending_ = false;
  // Publishing: the queue and clock of what the camera and microphone send.
  PublishQueue publishQueue_;
  PublishClock publishClock_;
  H263VideoEncoder* videoEncoder_ = nullptr;
  // Last: it reports its reset to the stream while being made.
  PlayoutBuffer playout_{this};
};

// The native table of NetStream: 2101; and the accessors it installs once
// on a stream object's prototype.
struct NativeCall;
void NetStreamNatives(NativeCall* call);
void InstallNetStreamAccessors(vxm::Player& player, ScriptObject* object);

}  // namespace vxm
