/*
 * Runs one script stream over a connection, from its construction on a script object to its
 * shutdown. Command adjusts the local state and sends the script's call to the server. OnReceived
 * sorts incoming messages: with a buffer time, media and data go to the play-out buffer; without
 * one, audio is played at once while video and data wait in the direct queue; everything else
 * waits on the third channel. Service then handles commands, data and video in that order on each
 * frame. Time, frame statistics, video, audio and buffer time each have their own lock.
 */
#include "server/stream/net_stream.h"

#include <cmath>
#include <cstring>
#include <new>

#include "core/base/cstring_utils.h"
#include "core/script/member_lookup.h"
#include "core/script/script_object.h"
#include "core/script/security_scope.h"
#include "core/script/value_stack.h"
#include "media/sound/sound_format.h"
#include "media/sound/stream_sound_player.h"
#include "media/video/vxs_source.h"
#include "platform/system/clock.h"
#include "player/display/display_object.h"
#include "player/movie/character.h"
#include "player/player.h"
#include "player/timeline/sound_service.h"
#include "player/video/video_decoder.h"
#include "server/amf/amf_serializer.h"
#include "server/chunks/chunk_writer.h"
#include "server/amf/call_reply.h"
#include "server/amf/message_values.h"
#include "server/connection/net_connection.h"
#include "server/amf/player_amf_classes.h"
#include "server/amf/script_method_call.h"
#include "server/connection/stream_connection.h"

namespace vxm {

namespace {

uint32_t StreamClock() { return timeGetTime() & 0x7FFFFFFFu; }

// An index past the end reads as undefined, so a short message looks like one with missing
// arguments.
ScriptValue ValueAt(ValueStack& values, uint32_t index) {
  return index < values.count() ? values.slots()[index] : ScriptValue::Undefined();
}

ScriptValue MemberOf(Player& player, ScriptValue object, const char* name) {
  ScriptValue v = ScriptValue::Undefined();
  if (!object.IsObject() || GetMemberByCName(player, object.Object(), name, &v, 0, nullptr) == 0) {
    return ScriptValue::Undefined();
  }
  return v;
}

// The member of the info object, as text, equals `text` (letter case aside).
bool MemberTextIs(Player& player, ScriptValue info, const char* name, const char* text) {
  const ScriptValue v = MemberOf(player, info, name);
  return v.IsStringOrName() && StrEqualNoCase(ScriptValueText(player, v).c_str(), text);
}

// The names a peer may never reach on a stream object, by data message or
// by command: the stream's own methods and the status handler.
const char* const kReservedMethods[] = {"publish", "play",   "receiveAudio", "receiveVideo", "pause",
                                        "seek",    "close",  "attachAudio",  "attachVideo",  "send",
                                        "call",    "onStatus", "setBufferTime"};

bool IsReservedMethod(const std::string& name) {
  for (const char* reserved : kReservedMethods) {
    // Letter case is ignored, so "PLAY" is refused just like "play".
    if (StrEqualNoCase(name.c_str(), reserved)) return true;
  }
  return false;
}

// A method a peer may call on the stream: not reserved, and no path (a
// path would reach any function of the movie).
bool PeerMayCall(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && !IsReservedMethod(name);
}

uint32_t IntegerOf(ScriptValue v) {
  if (!v.IsNumber()) return 0;
  const double d = std::trunc(v.NumberValue());
  // The range is checked before the cast because converting a double that does not fit is
  // undefined in C++. 3.9 gives 3 and -1 wraps to 4294967295, while infinities, NaN and values of
  // 2^32 or more give 0.
  if (!std::isfinite(d) || d <= -4294967296.0 || d >= 4294967296.0) return 0;
  return static_cast<uint32_t>(static_cast<int64_t>(d));
}

}  // namespace

// ---- frame statistics

void NetStream::FrameStatistics::Count(bool frame, uint32_t now) {
  // The times form a ring of sixteen entries. At frame 16 the newest time is in entry 0 and the
  // oldest, that of frame 1, in entry 1; a span of 640 ms between them gives a rate of 25. Below
  // sixteen frames no rate is worked out.
  if (frame) {
    ++frameCount;
    frameTimes[frameCount % 16] = now;
    if (frameCount >= 16) {
      const uint32_t latest = frameTimes[frameCount % 16];
      const uint32_t earliest = frameTimes[(frameCount + 1) % 16];
      // Sixteen frames within one millisecond count as spread over one.
      const uint32_t span = latest - earliest;
      currentFps = 16000.0 / (span > 0 ? span : 1);
    }
    return;
  }
  if (frameCount < 16) return;
  const uint32_t latest = frameTimes[frameCount % 16];
  // After more than four seconds without a frame the count starts over, so sixteen new frames are
  // needed before a rate appears again. decodedFrames reports this same count and restarts with
  // it.
  if (now - latest > 4000) {
    currentFps = 0;
    frameCount = 0;
    return;
  }
  // Measured up to now and not to the last frame, so the rate sinks steadily while no frame
  // arrives.
  const uint32_t span = now - frameTimes[(frameCount + 1) % 16];
  currentFps = 16000.0 / (span > 0 ? span : 1);
}

// ---- life

NetStream::NetStream(vxm::Player& player, NetConnection* connection, ScriptObject* object)
    : player_(player), scriptObject_(object), connection_(connection) {
  ownSoundPlayer_ = new StreamSoundPlayer(player.LiveAudioOutputs(), this, player.Convert8kAnd16kAudio());
  channels_[0].SetLimit(kAudioQueueLimit, kAudioQueueDrop);
  RegisterChannels();
}

NetStream::~NetStream() {
  // Comes first because it still needs the connection to tell the server. It returns at once when
  // no connection is left, which is why some of its steps are repeated below.
  Shutdown();
  DetachCaptureDevices();
  ReleaseEncoder();
  ReleaseVxsSource();
  ClearVideoConsumers();
  ReleaseAudioClips();
  delete ownSoundPlayer_;
  ownSoundPlayer_ = nullptr;
  if (videoDecoder_ != nullptr) videoDecoder_->Release();
  videoDecoder_ = nullptr;
}

void NetStream::RegisterChannels() {
  StreamConnection* link = connection_ != nullptr ? connection_->connection() : nullptr;
  // Without a live link nothing is registered and channelsRegistered_ stays false, which later
  // keeps Shutdown from closing channels the writer was not given.
  if (link == nullptr) return;
  static const int32_t kShares[3] = {kShareStreamAudio, kShareStreamVideo, kShareStreamData};
  for (int i = 0; i < 3; ++i) {
    channels_[i].SetConnection(link);
    channels_[i].SetOwnedByStream();
    link->writer().AddChannel(channels_[i].HandOverChannel(), kShares[i], 2);
  }
  RegisterPublishChannels(link);
  channelsRegistered_ = true;
}

void NetStream::Construct(vxm::Player& player, ScriptObject* object, ScriptValue connectionValue) {
  if (object == nullptr || !connectionValue.IsObject()) return;
  ScriptObject* connectionObject = connectionValue.Object();
  // The class code is checked before the native data is read as a connection. If any check here
  // fails, the script object is left as it was.
  if (connectionObject->classCode() != kNetConnectionClassCode) return;
  NetConnection* connection = NetConnection::Of(connectionObject);
  if (connection == nullptr) return;
  if (NetStream* old = Of(object)) {
    // A second construction on one object replaces its stream.
    connection->UnlinkStream(old);
    // The old stream may belong to another connection than the new one, so it is unlinked there
    // too; otherwise that connection would keep a pointer to a deleted stream.
    if (old->connection_ != nullptr && old->connection_ != connection) old->connection_->UnlinkStream(old);
    delete old;
  }
  auto* stream = new (std::nothrow) NetStream(player, connection, object);
  if (stream == nullptr) return;
  object->SetNativeData(reinterpret_cast<uintptr_t>(stream));
  object->SetFinalizer(&NetStream::OnScriptObjectDied);
  connection->AddStream(stream);
  object->setClassCode(kNetStreamClassCode);
  InstallNetStreamAccessors(player, object);
}

NetStream* NetStream::Of(ScriptObject* object) {
  // The finalizer serves as the type mark: the native data is read as a NetStream only if this
  // class set the finalizer. Both must therefore be set and cleared together, as Construct and
  // Shutdown do.
  if (object == nullptr || object->rare().finalizer != &NetStream::OnScriptObjectDied) return nullptr;
  return reinterpret_cast<NetStream*>(object->rare().nativeData);
}

void NetStream::OnScriptObjectDied(ScriptObject*, uintptr_t data) {
  auto* stream = reinterpret_cast<NetStream*>(data);
  if (stream == nullptr) return;
  // Cleared before the delete, because the destructor calls Shutdown, which would otherwise write
  // to the dying object. It also makes SendStatus return without calling the script.
  stream->scriptObject_ = nullptr;
  if (stream->connection_ != nullptr) stream->connection_->UnlinkStream(stream);
  delete stream;
}

// connection_ must stay set until the end, since Close and SendSimpleCommand both send through it.
// A second call finds it null and does nothing.
void NetStream::Shutdown() {
  if (connection_ == nullptr) return;
  StreamConnection* link = connection_->connection();
  if (link != nullptr && channelsRegistered_) {
    for (MessageQueue& q : channels_) link->writer().CloseChannel(q.channel());
    link->writer().CloseChannel(publishQueue_.channel(kTrafficAudio));
    link->writer().CloseChannel(publishQueue_.channel(kTrafficVideo));
  }
  Close();
  DetachCaptureDevices();
  publishQueue_.SetConnection(nullptr);
  if (link != nullptr) {
    ScriptValue id = ScriptValue::Undefined();
    id.SetNumber(player_, static_cast<double>(streamId_));
    // Goes out on the connection's own command queue, because this stream's channels have been
    // closed above.
    SendSimpleCommand("deleteStream", true, &id);
    id.Clear();
  }
  ReleaseVxsSource();
  connection_ = nullptr;
  // The object is released only while it still points to this stream, so a link to some other
  // stream is left alone.
  if (scriptObject_ != nullptr && Of(scriptObject_) == this) {
    scriptObject_->SetNativeData(0);
    scriptObject_->SetFinalizer(nullptr);
  }
  scriptObject_ = nullptr;
}

// ---- commands to the server

void NetStream::SendCommandValues(ValueStack& values) {
  if (connection_ == nullptr || connection_->connection() == nullptr) return;
  AmfSerializer writer(player_, false);
  PlayerAmfClasses classes(player_);
  writer.SetClassServices(&classes);
  for (uint32_t i = 0; i < values.count(); ++i) {
    ScriptValue v = ScriptValue::Undefined();
    v.Assign(values.slots()[i]);
    writer.TransferValue(&v, false);
    v.Clear();
  }
  writer.ClearReferences();
  // If a value could not be written, the whole command is dropped, so the server does not get half
  // a command.
  if (writer.stream().error != 0) return;
  channels_[2].SendMessage(kMsgCommand, writer.stream().buffer, writer.stream().cursor, StreamClock());
}

// Writes the name, the number 0, a null and, if given, one more value. In this protocol a call
// number of 0 asks for no reply, so no responder is registered for these commands.
void NetStream::SendSimpleCommand(const char* name, bool onConnection, const ScriptValue* extra) {
  StreamConnection* link = connection_ != nullptr ? connection_->connection() : nullptr;
  if (link == nullptr) return;
  AmfSerializer writer(player_, false);
  PlayerAmfClasses classes(player_);
  writer.SetClassServices(&classes);
  ScriptValue v = ScriptValue::Undefined();
  v.AssignStringCopyText(player_, name, 8);
  writer.TransferValue(&v, false);
  v.AssignNumber(player_, 0);
  writer.TransferValue(&v, false);
  v.SetNull();
  writer.TransferValue(&v, false);
  if (extra != nullptr) {
    v.Assign(*extra);
    writer.TransferValue(&v, false);
  }
  v.Clear();
  writer.ClearReferences();
  if (writer.stream().error != 0) return;
  MessageQueue& queue = onConnection ? link->commands() : channels_[2];
  queue.SendMessage(kMsgCommand, writer.stream().buffer, writer.stream().cursor, StreamClock());
}

// args[0] is the command's name, args[1] the responder and the rest its parameters. The local
// state changes first and the command is sent afterwards; a name not handled below is just passed
// on. On a null connection the call goes to ProgressiveCommand instead.
bool NetStream::Command(const ScriptValue* args, int count) {
  if (count < 1 || connection_ == nullptr) return false;
  if (connection_->isNull()) return ProgressiveCommand(args, count);
  const std::string name = ScriptValueText(player_, args[0].LookThrough());
  const ScriptValue streamName = count > 2 ? args[2].LookThrough() : ScriptValue::Undefined();
  if (StrEqualNoCase(name.c_str(), "play")) {
    if (kind_ == kStreamPublishing) Close();
    // Time and buffer start over when the stream was not playing yet, when the stream name is the
    // value false, or when the sixth argument is true. A further play without these keeps the time
    // and, with a buffer time set, what is already buffered.
    const bool reset = kind_ != kStreamPlaying || (ValueIsBoolean(streamName) && !streamName.BoolValue()) ||
                       (count > 5 && ValueIsBoolean(args[5].LookThrough()) && args[5].LookThrough().BoolValue());
    if (reset) {
      std::lock_guard<std::mutex> hold(timeLock_);
      time_ = 0;
    }
    kind_ = kStreamPlaying;
    paused_ = false;
    ApplyBufferTime(bufferTime_, reset);
  } else if (StrEqualNoCase(name.c_str(), "publish")) {
    if (kind_ == kStreamPlaying) Close();
    // publish(false) ends publishing: the stream becomes idle, though the command is still sent to
    // the server.
    kind_ = ValueIsBoolean(streamName) && !streamName.BoolValue() ? kStreamIdle : kStreamPublishing;
    ApplyBufferTime(bufferTime_, true);
    paused_ = false;
    std::lock_guard<std::mutex> hold(timeLock_);
    publishBase_ = StreamClock() / 1000.0;
    time_ = 0;
  } else if (StrEqualNoCase(name.c_str(), "seek")) {
    // What is still in flight from before the seek is dropped until the
    // server begins the stream again.
    if (kind_ == kStreamPlaying && playout_.IsRecorded()) {
      playout_.Reset(true);
      // The time of a recorded stream otherwise moves only forward, so a seek backwards would be
      // ignored. With this set, the next stamp is taken even if it is smaller.
      timeUnset_ = true;
    }
  } else if (StrEqualNoCase(name.c_str(), "pause")) {
    if (kind_ == kStreamPlaying) {
      const ScriptValue flag = count > 2 ? args[2].LookThrough() : ScriptValue::Undefined();
      const bool wasPaused = paused_;
      // Without a boolean argument the call toggles. A second pause in a row does not move
      // pauseStart_ or empty the buffer again, as the check below wants a change from playing to
      // paused.
      paused_ = ValueIsBoolean(flag) ? flag.BoolValue() : !paused_;
      if (paused_ && !wasPaused) {
        pauseStart_ = StreamClock();
        playout_.Reset(true);
      }
      timeUnset_ = true;
    }
  }

  ValueStack* values = new ValueStack(player_.collector());
  if (values == nullptr) return false;
  values->Push(args[0]);
  uint32_t id = 0;
  // The id stays 0 when the script gave no responder object. Otherwise the server's answer carries
  // the id back, and OnCommand finds the responder by it.
  if (count > 1 && args[1].LookThrough().IsObject()) id = connection_->AddResponder(args[1].LookThrough());
  ScriptValue number = ScriptValue::Undefined();
  number.SetNumber(player_, static_cast<double>(id));
  values->Push(number);
  values->Push(ScriptValue::Null());
  for (int i = 2; i < count; ++i) values->Push(args[i]);
  SendCommandValues(*values);
  delete values;
  return false;
}

void NetStream::StreamCreated(uint32_t id) {
  streamId_ = id;
  for (MessageQueue& q : channels_) q.AssignStreamId(id);
  publishQueue_.SetStreamId(id);
  // Must follow the assignment of the id, because SendBufferLength sends nothing while it is 0. A
  // buffer time set before the stream had an id reaches the server here.
  SendBufferLength(bufferTime_);
}

void NetStream::SendBufferLength(uint32_t ms) {
  StreamConnection* link = connection_ != nullptr ? connection_->connection() : nullptr;
  if (link == nullptr || streamId_ == 0) return;
  // A two-byte event type, then the stream id and the milliseconds, each four bytes with the
  // highest first. Stream 1 with 100 ms gives 0 3, 0 0 0 1, 0 0 0 100.
  const uint8_t event[10] = {0,
                             3,
                             uint8_t(streamId_ >> 24),
                             uint8_t(streamId_ >> 16),
                             uint8_t(streamId_ >> 8),
                             uint8_t(streamId_),
                             uint8_t(ms >> 24),
                             uint8_t(ms >> 16),
                             uint8_t(ms >> 8),
                             uint8_t(ms)};
  link->writer().SendUserControl(event, sizeof event);
  link->Wake();
}

void NetStream::Close() {
  if (closing_) return;
  // Guards against re-entry: a step below that leads back to Close returns at once instead of
  // tearing down twice.
  closing_ = true;
  ReleaseVxsSource();
  ApplyBufferTime(bufferTime_, true);
  // Sent before kind_ turns idle, so closing an idle stream sends nothing. The buffer time itself
  // survives the close; just the buffered content is flushed.
  if (kind_ != kStreamIdle) SendSimpleCommand("closeStream", false, nullptr);
  {
    std::lock_guard<std::mutex> hold(timeLock_);
    time_ = 0;
  }
  paused_ = false;
  kind_ = kStreamIdle;
  {
    std::lock_guard<std::mutex> hold(fpsLock_);
    frames_.Clear();
  }
  {
    // The frame service selects and uses the decoder under this lock, so it may be released only
    // while the lock is held.
    std::lock_guard<std::mutex> hold(videoLock_);
    if (videoDecoder_ != nullptr) videoDecoder_->Release();
    videoDecoder_ = nullptr;
  }
  ReleaseEncoder();
  directQueue_.SetDirect(false);
  directQueue_.Clear();
  videoCodec_ = 0;
  audioCodec_ = 0;
  closing_ = false;
}

// ---- status events

void NetStream::SendStatus(const char* code, const char* level, const char* description, const char* details,
                           const ScriptValue* info) {
  if (scriptObject_ == nullptr) return;
  // The handler runs with the rights of the script object's owner, not with those of whatever code
  // happens to be running.
  SecurityScope scope(player_, scriptObject_->GetSecurityOwner());
  ScriptValue event = ScriptValue::Undefined();
  bool error;
  if (info != nullptr) {
    event.Assign(*info);
    error = MemberTextIs(player_, event, "level", "error");
  } else {
    if (!event.AssignNewObject(player_)) return;
    ScriptObject* made = event.Object();
    made->PutStringByName(player_, "code", code != nullptr ? code : "");
    made->PutStringByName(player_, "level", level != nullptr ? level : "");
    if (description != nullptr) made->PutStringByName(player_, "description", description);
    if (details != nullptr) made->PutStringByName(player_, "details", details);
    error = level != nullptr && StrEqualNoCase(level, "error");
  }
  const bool ran = CallScriptMethod(player_, scriptObject_, "onStatus", &event, 1, nullptr);
  // An error that no onStatus handler on the stream took is passed to the connection. Other levels
  // end here without notice.
  if (!ran && error && connection_ != nullptr) connection_->NotifyStatus(nullptr, nullptr, nullptr, event);
  event.Clear();
}

// ---- messages from the server

bool NetStream::ReadValues(const StreamMessage* message, ValueStack& values) {
  ReadMessageValues(player_, message->data, message->Length(), kValuesPerMessage, &values);
  return values.count() > 0;
}

void NetStream::OnCommand(StreamMessage* message) {
  if (scriptObject_ == nullptr || connection_ == nullptr) return;
  SecurityScope scope(player_, scriptObject_->GetSecurityOwner());
  ValueStack* values = new ValueStack(player_.collector());
  if (values == nullptr) return;
  ReadValues(message, *values);
  // A command holds a name, a call number, a third value that is not read, and then the arguments.
  // With fewer than three values, or without a name, it is ignored.
  if (values->count() < 3 || !ValueAt(*values, 0).IsStringOrName()) {
    delete values;
    return;
  }
  const std::string name = ScriptValueText(player_, ValueAt(*values, 0));
  const uint32_t id = IntegerOf(ValueAt(*values, 1));
  ScriptValue fourth = ValueAt(*values, 3);
  if (name == "_result" || name == "_error") {
    ScriptValue responder = ScriptValue::Undefined();
    responder.Assign(connection_->ResponderOf(id));
    if (responder.IsObject()) {
      const bool isResult = name == "_result";
      const bool ran =
          CallScriptMethod(player_, responder.Object(), isResult ? "onResult" : "onStatus", &fourth, 1, nullptr);
      // An error the responder does not handle is offered to the stream's own onStatus.
      if (!ran && !isResult) SendStatus(nullptr, nullptr, nullptr, nullptr, &fourth);
      // The responder's script may have shut the stream down, so the connection is checked again.
      // The pending call is dropped after the answer, and a second answer with that id finds no
      // responder.
      if (connection_ != nullptr) connection_->DropPendingCall(id);
    }
    responder.Clear();
  } else if (name == "onStatus") {
    SendStatus(nullptr, nullptr, nullptr, nullptr, &fourth);
    if (MemberTextIs(player_, fourth, "code", "NetStream.Publish.BadName")) Close();
  } else {
    ScriptValue args[kValuesPerMessage];
    int argc = 0;
    for (uint32_t i = 3; i < values->count() && argc < kValuesPerMessage; ++i) args[argc++] = ValueAt(*values, i);
    ScriptValue result = ScriptValue::Undefined();
    // A refused name leaves ran false without calling the script. If the peer gave a call number,
    // it still gets a reply, built from that failure; with number 0 nothing is sent back.
    const bool ran = PeerMayCall(name) && CallScriptMethod(player_, scriptObject_, name.c_str(), args, argc, &result);
    if (id != 0 && scriptObject_ != nullptr) {
      ValueStack* reply = new ValueStack(player_.collector());
      if (reply != nullptr) {
        PushCallReply(player_, ran, id, result, reply);
        SendCommandValues(*reply);
        delete reply;
      }
    }
    result.Clear();
  }
  delete values;
}

void NetStream::DispatchData(StreamMessage* message) {
  if (scriptObject_ == nullptr) return;
  SecurityScope scope(player_, scriptObject_->GetSecurityOwner());
  ValueStack* values = new ValueStack(player_.collector());
  if (values == nullptr) return;
  ReadValues(message, *values);
  if (values->count() > 0 && ValueAt(*values, 0).IsStringOrName()) {
    const std::string name = ScriptValueText(player_, ValueAt(*values, 0));
    if (PeerMayCall(name)) {
      ScriptValue args[kValuesPerMessage];
      int argc = 0;
      // Arguments start right after the name, as a data message carries no call number, and for
      // the same reason no reply is sent.
      for (uint32_t i = 1; i < values->count() && argc < kValuesPerMessage; ++i) args[argc++] = ValueAt(*values, i);
      CallScriptMethod(player_, scriptObject_, name.c_str(), args, argc, nullptr);
    }
  }
  delete values;
}

// ---- the receive thread

void NetStream::OnReceived(StreamMessage* message) {
  const uint8_t type = message->Type();
  // Decided for each message, so a change of the buffer time redirects the next arrival. Messages
  // already in the direct queue are moved by SetBufferTime.
  if ((type == kMsgAudio || type == kMsgVideo || type == kMsgData) && playout_.BufferTime() != 0) {
    playout_.Push(message);
    return;
  }
  switch (type) {
    case kMsgAudio:
      OnAudioMessage(message);
      return;
    case kMsgVideo:
    case kMsgData:
      directQueue_.Push(message);
      return;
    default:
      channels_[2].AddIncoming(message);
      return;
  }
}

void NetStream::OnStreamControl(int eventType) {
  switch (eventType) {
    case 0:
      playout_.Reset(false);
      return;
    case 1:
    case 2:
      playout_.MarkDraining();
      return;
    case 4:
      playout_.SetRecorded(true);
      // A recorded stream without a buffer time gets 100 ms, as the time and seek code here
      // handles recorded streams through the play-out buffer.
      if (bufferTime_ == 0) RequestBufferTime(100);
      return;
    default:
      return;
  }
}

void NetStream::RequestBufferTime(uint32_t ms) {
  // Older movies see the change on the next frame, from the window thread.
  if (player_.GetCurrentVersion() < 8) {
    // ServiceVideo picks this up and sets it back to 0. Of several requests between two frames,
    // the last one counts.
    pendingBufferTime_ = ms;
    return;
  }
  SetBufferTime(ms);
}

void NetStream::OnAudioMessage(StreamMessage* message) {
  std::lock_guard<std::mutex> hold(audioLock_);
  // The format byte is checked before anything is decoded. A message without payload passes the
  // check and still moves the stream's time.
  if (message->Length() > 0 && (message->data == nullptr || !IsValidSoundFormat(message->data[0]))) {
    StreamMessage::Dispose(message);
    return;
  }
  UpdateTimeFromMessage(message);
  // The upper four bits name the codec: a first byte of 0x2F gives 2.
  if (message->Length() > 0) audioCodec_ = message->data[0] >> 4;
  if (PlayThroughClips(message)) return;
  if (ownSoundPlayer_ == nullptr) {
    StreamMessage::Dispose(message);
    return;
  }
  ownSoundPlayer_->PlayMessage(message, nullptr);
}

void NetStream::UpdateTimeFromMessage(const StreamMessage* message) {
  // The buffer and the sound player are queried before timeLock_ is taken, so this lock is not
  // held during calls into them.
  const double s = message->Timestamp() * 0.001;
  const bool buffered = playout_.BufferTime() != 0;
  const bool recorded = buffered && playout_.IsRecorded();
  const bool discarding = playout_.InDiscardMode();
  StreamSoundPlayer* sound = SoundPlayer();
  const bool direct = directQueue_.direct() && sound != nullptr;
  const bool playing = direct && sound->IsPlaying();
  const double played = direct ? sound->PlayTime() * 0.001 : 0;
  std::lock_guard<std::mutex> hold(timeLock_);
  if (!timeUnset_ && recorded) {
    // A recorded stream's time does not go back: at 5.2 s a message stamped 5.0 s changes nothing.
    if (s > time_) time_ = s;
  } else if (direct) {
    // In direct play the sound sets the time. Once it has stopped, the later of its time and the
    // stamp is used, so video or data alone can still move the time on.
    time_ = playing ? played : (played > s ? played : s);
  } else {
    time_ = s;
    // While the buffer is still discarding, stamps may come from before a seek, so the mark stays
    // until a message after that fixes the time.
    if (!discarding) timeUnset_ = false;
  }
}

void NetStream::UpdateTimeFromStamp(uint32_t stamp) {
  if (stamp == kNoBufferTime) return;
  const double s = stamp * 0.001;
  const bool recorded = playout_.BufferTime() != 0 && playout_.IsRecorded();
  const bool discarding = playout_.InDiscardMode();
  std::lock_guard<std::mutex> hold(timeLock_);
  if (!timeUnset_ && recorded) {
    if (s > time_) time_ = s;
  } else {
    time_ = s;
    if (!discarding) timeUnset_ = false;
  }
}

// ---- the frame's service

bool NetStream::Service() {
  // The limit keeps a flood of commands from holding up the frame; the rest waits for the next
  // one. The connection is checked on each round because a command's handler may shut the stream
  // down.
  for (int n = 0; n < kCommandsPerFrame && connection_ != nullptr; ++n) {
    StreamMessage* message = channels_[2].TakeIncoming(kMsgCommand);
    if (message == nullptr) break;
    OnCommand(message);
    StreamMessage::Dispose(message);
  }
  // Media held for the stream before its id was known.
  for (uint8_t type : {kMsgAudio, kMsgVideo, kMsgData}) {
    while (StreamMessage* held = channels_[2].TakeIncoming(type)) OnReceived(held);
  }
  for (int n = 0; n < kDataMessagesPerFrame && scriptObject_ != nullptr; ++n) {
    if (!DeliverDataMessage()) break;
  }
  ServiceVxs();
  return ServiceVideo();
}

bool NetStream::DeliverDataMessage() {
  StreamMessage* message = nullptr;
  const bool buffered = playout_.BufferTime() != 0;
  if (directQueue_.direct()) {
    StreamSoundPlayer* sound = SoundPlayer();
    // With sound playing, data waits until the sound has reached its stamp. Without sound there is
    // nothing to wait for, and all queued data is due.
    const uint32_t limit = sound != nullptr && sound->IsPlaying() ? sound->PlayTime() : DirectQueue::kNoLimit;
    message = directQueue_.PopByTime(DirectQueue::kData, limit);
  } else if (buffered && (!paused_ || playout_.DataWhilePaused())) {
    message = playout_.Pop(kTrafficOther);
  }
  if (message == nullptr) return false;
  // The permission to deliver during a pause is used up by one message, so further data waits
  // until it is given again or play resumes.
  if (buffered) playout_.SetDataWhilePaused(false);
  UpdateTimeFromMessage(message);
  DispatchData(message);
  StreamMessage::Dispose(message);
  return true;
}

// The frame to show of this tick: frames overtaken by a later one are
// decoded without being shown, so that the pictures after them stay right.
StreamMessage* NetStream::TakeFrames(bool buffered, int limit) {
  StreamSoundPlayer* sound = SoundPlayer();
  const uint32_t due = sound != nullptr && sound->IsPlaying() ? sound->PlayTime() : DirectQueue::kNoLimit;
  StreamMessage* frame = nullptr;
  // The budget runs down to and including 0, so a limit of 0 takes one frame and a limit of n up
  // to n + 1. Frames beyond that stay queued for the next tick. The caller holds videoLock_.
  for (int budget = limit; budget >= 0; --budget) {
    StreamMessage* next =
        buffered ? playout_.Pop(kTrafficVideo) : directQueue_.PopByTime(DirectQueue::kVideo, sound ? due : DirectQueue::kNoLimit);
    if (next == nullptr) break;
    if (frame != nullptr) {
      bool unused = false;
      ShowFrame(frame, false, &unused);
      StreamMessage::Dispose(frame);
    }
    frame = next;
  }
  return frame;
}

bool NetStream::ServiceVideo() {
  // A paused file shows nothing more, unless a seek wants its first frame.
  if (paused_ && vxsPlaying_ && !rebasePending_) return false;
  const bool buffered = !directQueue_.direct();
  const bool bufferOn = buffered && playout_.BufferTime() != 0;
  // Buffer events run the movie's handlers: never under the video lock.
  if (bufferOn) {
    playout_.PostBufferEvents(*this);
    playout_.ServiceMixer();
  }
  if (kind_ == kStreamPublishing) publishQueue_.PostBufferEvents(*this);
  StreamMessage* frame = nullptr;
  {
    std::lock_guard<std::mutex> hold(videoLock_);
    if (bufferOn) {
      // From version 8 a file shows its frames one by one.
      frame = TakeFrames(true, vxsPlaying_ && player_.Version8RulesApply() ? 0 : kCatchUpFrames);
    } else if (!buffered) {
      frame = TakeFrames(false, kCatchUpFrames);
    }
  }
  if (bufferOn) {
    UpdateTimeFromStamp(playout_.TakeLastStamp());
    // Taking frames may have run the buffer dry, so its events are posted a second time, again
    // outside the video lock.
    playout_.PostBufferEvents(*this);
  }
  // Read and cleared in one atomic step, so a request stored by another thread at this moment is
  // not lost.
  if (const uint32_t pending = pendingBufferTime_.exchange(0); pending > 0) SetBufferTime(pending);
  {
    std::lock_guard<std::mutex> stats(fpsLock_);
    // Ticks without a frame are counted as well; the falling rate in Count depends on them.
    frames_.Count(frame != nullptr, StreamClock());
  }
  bool shown = false;
  if (frame != nullptr) {
    UpdateTimeFromMessage(frame);
    std::lock_guard<std::mutex> hold(videoLock_);
    ShowFrame(frame, true, &shown);
    // After a seek during a pause, one frame is shown and the buffer's clock is set to its stamp.
    // The pause counts from now, and with the flag cleared, the check at the top stops a paused
    // file again on later ticks.
    if (shown && paused_ && rebasePending_) {
      pauseStart_ = StreamClock();
      playout_.RebaseClock(frame->Timestamp());
      rebasePending_ = false;
    }
    StreamMessage::Dispose(frame);
  }
  return shown;
}

bool NetStream::SelectDecoder(int codec) {
  if (videoDecoder_ != nullptr) {
    // A decoder may serve several codec ids, listed until a negative one. Keeping a fitting
    // decoder matters because inter frames build on the pictures it has already decoded.
    for (int variant = 0;; ++variant) {
      const int id = videoDecoder_->CodecId(variant);
      if (id < 0) break;
      if (id == codec) return true;
    }
    videoDecoder_->Release();
    videoDecoder_ = nullptr;
  }
  videoDecoder_ = CreateVideoDecoder(codec);
  return videoDecoder_ != nullptr;
}

void NetStream::ShowFrame(StreamMessage* frame, bool display, bool* shown) {
  if (frame->Length() < 1 || frame->data == nullptr) return;
  // The lower four bits name the codec and the upper four the frame type: 0x12 is a key frame of
  // codec 2.
  const int codec = frame->data[0] & 0x0F;
  videoCodec_ = static_cast<uint32_t>(codec);
  // One decode a frame: the first video takes the picture and the others a
  // copy (decoding an inter frame twice would apply it twice).
  DisplayObject* decoded = nullptr;
  for (DisplayObject* video : videoConsumers_) {
    if (video->character == nullptr || video->character->kind != kCharVideo) continue;
    if (!SelectDecoder(codec)) {
      video->Invalidate();
      *shown = true;
      continue;
    }
    if (decoded == nullptr) {
      // A video holds its own reference to its decoder. The old one is released and the new one
      // counted, so the decoder outlives the stream's release while a video still uses it.
      if (video->extras().videoDecoder != videoDecoder_) {
        if (auto* old = static_cast<VideoDecoder*>(video->extras().videoDecoder)) old->Release();
        video->SetVideoDecoder(videoDecoder_);
        videoDecoder_->AddRef();
      }
      if (videoDecoder_->DecodeMessage(display ? video : nullptr, frame, true) && display) {
        if (BitmapSurface* bitmap = video->extras().bitmapSurface) bitmap->cleared = 0;
        decoded = video;
      }
      // For a frame that is not shown, one pass is enough to bring the decoder up to date; the
      // other videos need nothing.
      if (!display) return;
    } else if (BitmapSurface* from = decoded->extras().bitmapSurface) {
      if (video->extras().videoDecoder != nullptr && video->extras().videoDecoder != videoDecoder_) {
        static_cast<VideoDecoder*>(video->extras().videoDecoder)->Release();
        video->SetVideoDecoder(nullptr);
      }
      // The copy gets a bitmap of the first video's size and is filled from the decoder's current
      // picture, without decoding again.
      if (PrepareVideoBitmap(video, from->width, from->height, false, false)) {
        BitmapSurface* to = video->extras().bitmapSurface;
        videoDecoder_->ConvertFrame(to);
        to->cleared = 0;
      }
    }
    video->Invalidate();
    *shown = true;
  }
}

// ---- video consumers

void NetStream::AttachVideo(DisplayObject* video) {
  if (video == nullptr) return;
  auto* old = static_cast<VideoSource*>(video->extras().videoSource);
  if (old == this) return;
  // The old source detaches the video before this stream's lock is taken, so the video locks of
  // two streams are not held together here.
  if (old != nullptr) old->DetachVideo(video);
  std::lock_guard<std::mutex> hold(videoLock_);
  // From version 8 on a stream shows in one video at a time.
  if (player_.Version8RulesApply()) {
    for (DisplayObject* other : videoConsumers_) other->SetVideoSource(nullptr);
    videoConsumers_.clear();
  }
  video->SetVideoSource(static_cast<VideoSource*>(this));
  // The video is listed only if it really took this stream as its source.
  if (video->extras().videoSource != static_cast<VideoSource*>(this)) return;
  videoConsumers_.push_back(video);
}

void NetStream::DetachVideo(DisplayObject* video) {
  std::lock_guard<std::mutex> hold(videoLock_);
  for (auto it = videoConsumers_.begin(); it != videoConsumers_.end(); ++it) {
    // A video that is not in the list is left untouched, so its link to another source survives.
    if (*it != video) continue;
    videoConsumers_.erase(it);
    video->SetVideoSource(nullptr);
    return;
  }
}

void NetStream::ClearVideoConsumers() {
  std::lock_guard<std::mutex> hold(videoLock_);
  for (DisplayObject* video : videoConsumers_) video->SetVideoSource(nullptr);
  videoConsumers_.clear();
}

int NetStream::videoConsumerCount() {
  std::lock_guard<std::mutex> hold(videoLock_);
  return static_cast<int>(videoConsumers_.size());
}

// ---- buffer time

void NetStream::SetBufferTimeSeconds(double seconds) {
  double ms = seconds * 1000;
  // A file plays with at least 100 ms buffered.
  if (connection_ != nullptr && connection_->isNull() && !(ms > 100)) ms = 100;
  if (!(ms > 0)) ms = 0;
  if (ms > 4294967295.0) ms = 4294967295.0;
  SetBufferTime(static_cast<uint32_t>(ms));
}

void NetStream::SetBufferTime(uint32_t ms) {
  std::lock_guard<std::mutex> hold(bufferTimeLock_);
  const uint32_t old = bufferTime_;
  if (ms != old) {
    bufferTime_ = ms;
    // No flush here, so a change between two non-zero times keeps what is buffered. It must come
    // before the move below, so that the buffer has its new time when the messages arrive.
    ApplyBufferTime(ms, false);
    SendBufferLength(ms);
    if (vxsPlaying_) playout_.MarkDraining();
  }
  // Direct play measures its own arrival jitter from now on.
  if (ms == 0 && ownSoundPlayer_ != nullptr) ownSoundPlayer_->ResetLatencyStatistics();
  if (old == 0 && ms != 0) {
    // Leaving direct play: what waits for the sound player's time goes to
    // the buffer, data first, with the video already decoding.
    playout_.SetWaitKeyFrame(false);
    for (int list : {DirectQueue::kData, DirectQueue::kVideo}) {
      StreamMessage* chain = directQueue_.TakeAll(list);
      while (chain != nullptr) {
        StreamMessage* next = chain->next;
        // The successor is read and the link cut before Push, because the message belongs to the
        // buffer afterwards.
        chain->next = nullptr;
        playout_.Push(chain);
        chain = next;
      }
    }
  }
}

void NetStream::ApplyBufferTime(uint32_t ms, bool flush) {
  playout_.SetBufferTime(ms);
  // A time of 0 empties the play-out buffer even without a flush, since nothing is taken from it
  // in direct play.
  if (flush || ms == 0) playout_.Reset(true);
  publishQueue_.SetBufferTime(ms);
  if (flush) publishQueue_.Reset();
  if (kind_ == kStreamPlaying && ms != 0) directQueue_.SetDirect(false);
  if (kind_ == kStreamPublishing && ms != 0) {
    // Once publishing has a buffer, audio and video still waiting unsent on the stream's own
    // channels are dropped.
    channels_[0].ClearOutgoing();
    channels_[1].ClearOutgoing();
  }
}

// ---- the play-out buffer's owner

bool NetStream::PausedOnVxs() { return paused_ && vxsPlaying_; }

SoundMixer* NetStream::Mixer() { return ProcessMixer(); }

// Converted to PlayerCore before it becomes a void pointer, because the receiver must cast back to
// exactly that type; with base classes the addresses may differ.
void* NetStream::Player() { return static_cast<PlayerCore*>(&player_); }

int32_t NetStream::MovieVersion() { return player_.GetCurrentVersion(); }

void NetStream::RaiseBufferStatus(const char* code, const char* level) {
  SendStatus(code, level, nullptr, nullptr, nullptr);
}

// ---- properties

double NetStream::time() {
  std::lock_guard<std::mutex> hold(timeLock_);
  return time_;
}

double NetStream::currentFps() {
  std::lock_guard<std::mutex> hold(fpsLock_);
  return frames_.currentFps;
}

uint32_t NetStream::decodedFrames() {
  std::lock_guard<std::mutex> hold(fpsLock_);
  return frames_.frameCount;
}

uint32_t NetStream::bufferLength() {
  if (kind_ == kStreamPublishing) return publishQueue_.BufferLength();
  return kind_ == kStreamPlaying ? playout_.BufferLength() : 0;
}

uint32_t NetStream::liveDelay() {
  const int32_t queued = ownSoundPlayer_ != nullptr ? ownSoundPlayer_->queued() : 0;
  const uint32_t span = directQueue_.BufferedSpan();
  const uint32_t q = queued > 0 ? static_cast<uint32_t>(queued) : 0;
  // The smaller of queued sound and queued span: 300 queued and a span of 120 give 120. Without a
  // sound player, or with a negative count, the result is 0.
  return q < span ? q : span;
}

}  // namespace vxm
