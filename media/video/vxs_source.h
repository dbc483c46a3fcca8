// The progressive reader of VXS video files: a reader thread parses the
// container from a byte source (a local file, or the bytes a download
// appends) into a ring of stream messages that the window thread pops once
// a frame, and keeps an index of every tag (position, time, key frame) that
// serves seeking. The window thread starts and seeks by raising flags; the
// reader reports through flags.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "net/url_string.h"
#include "platform/system/thread.h"

namespace vxm {

class ByteSource;
struct StreamMessage;

enum VxsFlags : uint32_t {
  kVxsReopen = 1,         // (re)open the source and read from the header
  kVxsStop = 2,           // the reader thread stops
  kVxsSeekPending = 4,    // a seek to the seek target is pending
  kVxsHeaderRead = 8,     // the header was read ("NetStream.Play.Start")
  kVxsEnd = 16,           // the read position reached the total length
  kVxsNotFound = 32,      // a file URL could not be opened
  kVxsInvalidSeek = 64,   // version 8: a seek could not read ahead to its target
  kVxsSeekNotify = 128,   // version 8: a seek or read-ahead step was done
};

constexpr int kVxsRingSlots = 32;  // holding at most 31 messages
constexpr uint32_t kVxsUnknownLength = 0xFFFFFFFFu;

// What a block of downloaded bytes came to.
enum class VxsLoadResult {
  kStored,      // kept (or, without any store, dropped)
  kEnded,       // the end of the load: the length is known now
  kNotFound,    // the load ended with nothing stored
  kNoStore,     // no store could be opened for the bytes
  kShortWrite,  // the store took fewer bytes than given
};

struct VxsIndexEntry {
  uint32_t position;  // file offset of the tag header
  int32_t time;
  uint32_t key;  // 1 for a video key frame
};

class VxsSource {
 public:
  // Starts the reader thread, which idles until a play. Without
  // `startReader` no thread runs: the owner runs the passes itself, with no
  // pauses (tests and fuzzing).
  VxsSource(void* owner, int32_t movieVersion, bool startReader = true);
  // Stops the reader (waiting up to 10 s). A reader still busy after that
  // keeps what it uses and frees it itself when it ends.
  ~VxsSource();
  VxsSource(const VxsSource&) = delete;
  VxsSource& operator=(const VxsSource&) = delete;

  // The play operation: empties the ring, stores the URL and disk-cache
  // choice, forgets the lengths and raises the reopen flag.
  void Play(const UrlString& url, bool diskCache);
  // Empties the ring and asks for a seek to the time in milliseconds.
  void Seek(int32_t targetMs);
  void ClearQueue();
  // The next message, owned by the caller; null when the ring is empty.
  StreamMessage* PopMessage();
  // The flags of `mask` that are set, which are cleared.
  uint32_t TakeFlags(uint32_t mask);
  uint32_t Flags();
  uint32_t LastValidTime();
  bool DiskCache();

  // The downloading side: a block of the file with the total the load
  // announced (-1 unknown); no data or a negative length ends the load. The
  // first block opens the store: a private temporary file (deleted when the
  // source goes) when the disk cache is chosen and one can be made, else
  // memory.
  VxsLoadResult OnLoaderData(const uint8_t* data, int32_t length, int64_t total);
  // Installs the source the downloading side fills (owned from then on) and
  // reports the bytes loaded and, at the end, the total length.
  void SetByteSource(ByteSource* source);
  void SetTotalLength(uint32_t length);
  uint32_t TotalLength() const;
  void SetBytesLoaded(uint32_t bytes);
  uint32_t BytesLoaded();

  // One pass of the reader on the caller's thread (only without a reader
  // thread); false once the reader has finished (after the stop flag).
  bool RunReaderPass();

  // The reader's index as it stands (for tests and diagnostics).
  std::vector<VxsIndexEntry> IndexSnapshot();
  // The last entry of entries[low, high) whose time does not exceed the
  // target, or low.
  static int32_t SearchIndex(const VxsIndexEntry* entries, int32_t low, int32_t high, int32_t target);

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
  Thread thread_;
};

}  // namespace vxm
