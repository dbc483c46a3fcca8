// The load state of a sprite: what a URL stream delivered so far, what kind
// of content it is, and the buffers that collect content before it is known
// or while it is wrapped into a generated movie.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/script/script_value.h"

namespace vxm {

// A growable byte buffer (MemAlloc). Growth is geometric.
struct LoadBuffer {
  uint8_t* data = nullptr;
  size_t count = 0;
  size_t capacity = 0;

  // Makes room for n more bytes, growing to at least minCapacity; false
  // without memory (the buffer is unchanged).
  bool Reserve(size_t n, size_t minCapacity = 0);
  bool Append(const uint8_t* bytes, size_t n);
  // Appends a zero byte that is not counted (text loads).
  bool Terminate();
  void Free();
};

// Content kinds of a load.
enum LoadKind : uint32_t {
  kLoadUndecided = 0,
  kLoadMovieOrText = 1,
  kLoadJpeg = 2,
  kLoadEventMp3 = 4,
  kLoadStreamMp3 = 8,
  kLoadPng = 16,
  kLoadGif = 32,
  kLoadComponent = 64,
};

// Request flags of a stream that a load tests.
constexpr uint32_t kRequestStreamingSound = 0x800;
constexpr uint32_t kRequestEventSound = 0x1000;

// The byte ring of a streaming MP3 load (MemAlloc'd).
struct Mp3Ring;

struct SpriteLoad {
  int64_t received = 0;
  uint32_t kind = kLoadUndecided;
  LoadBuffer sniff;        // content collected before it is known or to be wrapped
  LoadBuffer data;         // the data path (text, policy files)
  int64_t announced = -1;  // the stream's total: -1 unknown, 0 none announced
  // Undefined for a movie load; an object (XML, LoadVars); a level number
  // or target path for loadVariables. Stored through the write barrier.
  ScriptValue target = ScriptValue::Undefined();
  bool objectData = false;   // completion delivers the text to the target object
  bool temporary = false;    // a collector sprite deleted when the load ends
  bool policyFile = false;
  bool complete = false;
  bool loadEventFired = false;
  bool waitingForAccess = false;
  bool completionPending = false;
  bool queryDecoded = false;
  int32_t httpStatus = 0;  // the answer's HTTP status, 0 when none came
  // Security of a loaded movie: whether its look-ahead bound its context,
  // and the sandbox type of the context that requested the load (-1: none
  // given, as for the root movie).
  bool securityBound = false;
  int8_t requesterSandbox = -1;
  uint32_t streamId = 0;
  // Streaming MP3: the ring, whether the movie header is written, the
  // duration of one frame, the frames and milliseconds produced so far and
  // the clock when the load started streaming.
  Mp3Ring* ring = nullptr;
  bool mp3HeaderWritten = false;
  double mp3FrameMs = 0;
  int32_t mp3Frames = 0;
  double streamedMs = 0;
  uint32_t streamStartTime = 0;
  // A Sound object's load: the most recent bytes of a streaming file (for
  // its ID3v1 trailer) and whether onLoad was told.
  uint8_t recentBytes[128] = {};
  uint32_t recentCount = 0;
  bool soundLoadReported = false;
};

}  // namespace vxm
