// What a connection asks of the streams made on it: their ids, the frame's
// service, the messages and control events its receive thread routes to
// them, and the bytes of a progressive download played through one.
#pragma once

#include <cstdint>

namespace vxm {

class ScriptObject;
class StreamMessage;

class ConnectionStream {
 public:
  virtual ~ConnectionStream() = default;

  virtual ScriptObject* scriptObject() const = 0;
  // The server's id of the stream; 0 until the server gave one.
  virtual uint32_t streamId() const = 0;
  // The frame's service; true when the stream showed a new picture.
  virtual bool Service() = 0;
  // The receive thread, under the connection's stream-list lock.
  virtual void OnReceived(StreamMessage* message) = 0;
  virtual void OnStreamControl(int eventType) = 0;
  // A chunk of the file a progressive download reads (total: its length, or -1).
  virtual void OnLoaderData(const uint8_t* data, int32_t length, int64_t total) = 0;
};

}  // namespace vxm
