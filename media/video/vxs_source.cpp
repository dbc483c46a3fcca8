#include "media/video/vxs_source.h"

#include "net/file_url_paths.h"

#include <cstring>
#include <new>

#include "core/memory/mem_alloc.h"
#include "media/sound/stream_message.h"
#include "media/video/byte_source.h"
#include "net/file_url_paths.h"
#include "platform/system/file_io.h"
#include "platform/system/periodic_timer.h"

namespace vxm {

// What the reader keeps for itself between passes.
struct ReaderState {
  bool headerRead = false;
  bool hasVideo = false;
  uint32_t cursor = 0;  // the next tag to read, in file order
};

// Everything the window thread and the reader thread share. The reader holds
// its own reference, so a reader that outlives its VxsSource still finds it.
struct VxsSource::Shared {
  void* owner = nullptr;
  int32_t movieVersion = 0;
  bool sleeps = true;  // false when the owner runs the passes itself
  ReaderState reader;  // the reader's own

  std::mutex lock;  // the ring, both indices, the flags, the seek target, the sources
  StreamMessage* ring[kVxsRingSlots] = {};
  uint32_t writeIndex = 0, readIndex = 0;
  UrlString url;
  ByteSource* source = nullptr;
  ByteSource* retired = nullptr;  // replaced by the downloading side; deleted by the reader
  bool diskCache = true;
  uint32_t flags = 0;
  int32_t seekTarget = 0;
  uint32_t bytesLoaded = 0;
  bool lengthKnown = false;
  uint32_t lastValidTime = 0;
  std::atomic<uint32_t> totalLength{kVxsUnknownLength};

  // The tag index belongs to the reader; the lock is held while it changes
  // and while a snapshot is taken.
  std::mutex indexLock;
  VxsIndexEntry* index = nullptr;
  uint32_t indexCount = 0, indexCapacity = 0;

  void FreeIndexLocked() {
    MemFree(index);
    index = nullptr;
    indexCount = indexCapacity = 0;
  }
  // Appends, growing by doubling from 8192 entries; false without memory.
  bool AppendIndexLocked(const VxsIndexEntry& entry) {
    if (indexCount == indexCapacity) {
      const uint64_t grown = indexCapacity == 0 ? 8192 : uint64_t{indexCapacity} * 2;
      if (grown * sizeof(VxsIndexEntry) > 0x7FFFFFFF) return false;
      auto* bigger = static_cast<VxsIndexEntry*>(MemAlloc(size_t(grown) * sizeof(VxsIndexEntry)));
      if (bigger == nullptr) return false;
      if (indexCount > 0) std::memcpy(bigger, index, indexCount * sizeof(VxsIndexEntry));
      MemFree(index);
      index = bigger;
      indexCapacity = uint32_t(grown);
    }
    index[indexCount++] = entry;
    return true;
  }

  void ClearRingLocked() {
    for (StreamMessage*& m : ring) {
      StreamMessage::Dispose(m);
      m = nullptr;
    }
    writeIndex = readIndex = 0;
  }
  ~Shared() {
    ClearRingLocked();
    delete source;
    delete retired;
    FreeIndexLocked();
  }
};

namespace {

using Shared = VxsSource::Shared;

struct TagRecord {
  uint32_t position;
  uint32_t time;  // 0xFFFFFFFF: no tag read this pass
  uint32_t key;
};

constexpr uint32_t kNoTag = 0xFFFFFFFFu;

// Before every read: back to where the reader stopped (the downloading side
// moves the position when it appends).
void RestorePosition(ByteSource* s) {
  if (s->readPosition == kByteSourceFailure) {
    s->readPosition = s->Tell();
  } else {
    s->Seek(int32_t(s->readPosition), kSourceFromStart);
  }
}

bool ReadHeader(ByteSource* s) {
  std::lock_guard<std::recursive_mutex> guard(s->lock);
  bool error = s->Seek(0, kSourceFromStart) == kByteSourceFailure;
  static const uint8_t kSignature[3] = {'V', 'X', 'S'};
  bool signature = true;
  for (uint8_t expected : kSignature) {
    uint8_t byte = 0;
    if (s->Read(&byte, 1) != 1) error = true;
    if (byte != expected) signature = false;
  }
  s->ReadBigEndian(1, &error);  // version, not judged
  s->ReadBigEndian(1, &error);  // flags, not judged
  const uint32_t headerSize = s->ReadBigEndian(4, &error);
  if (!error && headerSize <= 0x7FFFFFFF && s->Seek(int32_t(headerSize), kSourceFromStart) == kByteSourceFailure)
    error = true;
  s->ReadBigEndian(4, &error);  // the first previous-tag size
  if (error || !signature) return false;
  s->readPosition = s->Tell();
  return true;
}

// The time of the last key frame of the index (entry 0 when none comes
// earlier) for a file with video, else of its last entry.
uint32_t LastValidTimeOf(const VxsIndexEntry* index, uint32_t count, bool hasVideo) {
  if (count == 0) return 0;
  if (!hasVideo) return uint32_t(index[count - 1].time);
  for (uint32_t i = count - 1; i > 0; --i)
    if (index[i].key) return uint32_t(index[i].time);
  return uint32_t(index[0].time);
}

class Reader {
 public:
  explicit Reader(Shared* shared) : s_(shared), state_(shared->reader) {}
  void Run();
  bool Pass();  // false when the reader should finish
  void Finish();

 private:
  void Pause() {
    if (s_->sleeps) SleepMs(20);
  }
  void SeekPass(int32_t target, TagRecord* record, bool* progress, bool* end, bool* seekDone, bool* invalid);
  bool ReadAhead(ByteSource* src, TagRecord* record, bool* end);
  void ReadTag(ByteSource* src, TagRecord* record, bool* progress, bool* end);
  bool Version8() const { return s_->movieVersion >= 8; }
  void ClearIndex() {
    std::lock_guard<std::mutex> guard(s_->indexLock);
    s_->FreeIndexLocked();
    state_.cursor = 0;
  }

  Shared* s_;
  ReaderState& state_;
};

void Reader::Run() {
  while (Pass()) {
  }
  Finish();
}

void Reader::Finish() {
  std::lock_guard<std::mutex> guard(s_->lock);
  delete s_->source;
  s_->source = nullptr;
  delete s_->retired;
  s_->retired = nullptr;
  std::lock_guard<std::mutex> indexGuard(s_->indexLock);
  s_->FreeIndexLocked();
}

bool Reader::Pass() {
  std::unique_lock<std::mutex> lock(s_->lock);
  if (s_->flags & kVxsStop) return false;
  if (s_->retired != nullptr) {
    delete s_->retired;
    s_->retired = nullptr;
  }
  if (s_->flags & kVxsReopen) {
    s_->flags &= ~kVxsReopen;
    ClearIndex();
    state_.headerRead = false;
    state_.hasVideo = false;
    if (s_->url.kind == kUrlFile) {
      if (s_->source == nullptr) {
        // The file's own path on this system; none for a path that leaves the root.
        StringBuffer path;
        if (FileUrlToPosixPath(s_->url, &path)) s_->source = new (std::nothrow) FileSource(path.Data(), false);
      }
      ByteSource* src = s_->source;
      lock.unlock();
      const bool opened = src != nullptr && src->Open();
      uint32_t length = 0;
      if (opened) {
        std::lock_guard<std::recursive_mutex> guard(src->lock);
        length = src->Length();
      }
      lock.lock();
      if (!opened) {
        s_->flags |= kVxsNotFound;
        lock.unlock();
        Pause();
        return true;
      }
      s_->totalLength.store(length);
      s_->bytesLoaded = length;
      s_->lengthKnown = true;
    } else if (s_->url.kind == kUrlHttp || s_->url.kind == kUrlFtp) {
      if (s_->source == nullptr || !s_->source->open) {
        s_->flags |= kVxsReopen;
        lock.unlock();
        Pause();
        return true;
      }
    }
  }
  ByteSource* src = s_->source;
  if (src == nullptr || !src->open) {
    lock.unlock();
    Pause();
    return true;
  }
  lock.unlock();

  bool progress = false;
  if (!state_.headerRead && ReadHeader(src)) {
    state_.headerRead = true;
    progress = true;
    lock.lock();
    s_->flags |= kVxsHeaderRead;
    lock.unlock();
  }
  TagRecord record{0, kNoTag, 0};
  {
    std::lock_guard<std::recursive_mutex> guard(src->lock);
    record.position = src->readPosition;
  }
  bool end = false, seekDone = false, invalid = false;
  lock.lock();
  if (s_->flags & kVxsSeekPending) {
    const int32_t target = s_->seekTarget;
    lock.unlock();
    SeekPass(target, &record, &progress, &end, &seekDone, &invalid);
    if (invalid) {
      // The read position went back to where the seek began: whether that
      // is the end of the file decides the end of what plays.
      std::lock_guard<std::recursive_mutex> guard(src->lock);
      end = src->readPosition == s_->totalLength.load();
    }
    lock.lock();
  }
  const bool ringFull = (s_->writeIndex + 1) % kVxsRingSlots == s_->readIndex;
  if (!ringFull && !(s_->flags & kVxsSeekPending) && state_.headerRead) {
    lock.unlock();
    ReadTag(src, &record, &progress, &end);
    lock.lock();
  }
  if (end) s_->flags |= kVxsEnd;
  if (invalid) {
    s_->flags &= ~kVxsSeekPending;
    s_->flags |= kVxsInvalidSeek;
  }
  if (seekDone) s_->flags |= kVxsSeekNotify;
  lock.unlock();

  if (record.time != kNoTag) {
    // A tag read again after a seek back is not indexed twice. An index that
    // cannot grow leaves the tag out: playback goes on, and seeks use the
    // tags indexed so far.
    std::lock_guard<std::mutex> guard(s_->indexLock);
    if (state_.cursor == s_->indexCount) s_->AppendIndexLocked({record.position, int32_t(record.time), record.key});
    ++state_.cursor;
  }
  if (!progress) Pause();
  return true;
}

void Reader::SeekPass(int32_t target, TagRecord* record, bool* progress, bool* end, bool* seekDone,
                      bool* invalid) {
  {
    // The ring's messages belong to the time before the seek.
    std::lock_guard<std::mutex> guard(s_->lock);
    s_->ClearRingLocked();
  }
  if (!state_.headerRead) return;
  ByteSource* src;
  {
    std::lock_guard<std::mutex> guard(s_->lock);
    src = s_->source;
  }
  const VxsIndexEntry* index = s_->index;  // changed only by this thread
  const int32_t count = int32_t(s_->indexCount);
  if (count > 0 && index[count - 1].time >= target) {
    int32_t i = VxsSource::SearchIndex(index, 0, count, target);
    if (Version8())
      while (i > 0 && index[i].time == index[i - 1].time) --i;
    bool found = true;
    if (state_.hasVideo && !index[i].key) {
      // Between key frames: on to the next key frame.
      while (i < count - 1 && !index[i].key) ++i;
      found = index[i].key != 0;
    }
    if (found) {
      if (Version8())
        while (i > 0 && index[i].time == index[i - 1].time) --i;
      state_.cursor = uint32_t(i);
      {
        std::lock_guard<std::recursive_mutex> guard(src->lock);
        RestorePosition(src);
        if (src->Seek(int32_t(index[i].position), kSourceFromStart) != kByteSourceFailure)
          src->readPosition = src->Tell();
      }
      {
        std::lock_guard<std::mutex> guard(s_->lock);
        s_->flags &= ~kVxsSeekPending;
      }
      if (Version8()) *seekDone = true;
      return;
    }
  }
  if (ReadAhead(src, record, end)) {
    *progress = true;
    if (Version8()) *seekDone = true;
    return;
  }
  record->time = kNoTag;
  if (Version8()) {
    std::lock_guard<std::mutex> guard(s_->lock);
    s_->lastValidTime = LastValidTimeOf(index, uint32_t(count), state_.hasVideo);
    *invalid = true;
  }
}

// One tag header (and the first payload byte of a video tag) is read and
// the rest skipped. A skip that stops short of the tag's end fails the
// step, which is retried from the tag's start.
bool Reader::ReadAhead(ByteSource* src, TagRecord* record, bool* end) {
  std::lock_guard<std::recursive_mutex> guard(src->lock);
  RestorePosition(src);
  const uint32_t total = s_->totalLength.load();
  const uint32_t start = src->Tell();
  const bool atEndBefore = start == total;
  uint8_t header[11];
  bool ok = src->Read(header, 11) == 11;
  if (ok) {
    const uint32_t payload = uint32_t(header[1]) << 16 | uint32_t(header[2]) << 8 | header[3];
    record->time = uint32_t(header[7]) << 24 | uint32_t(header[4]) << 16 | uint32_t(header[5]) << 8 | header[6];
    record->key = 0;
    uint32_t skip = payload + 4;
    if (payload != 0 && header[0] == 9) {
      state_.hasVideo = true;
      uint8_t first = 0;
      ok = src->Read(&first, 1) == 1;
      record->key = (first >> 4) == 1 ? 1 : 0;
      skip -= 1;
    }
    if (ok) {
      const uint32_t from = src->Tell();
      const uint32_t to = src->Seek(int32_t(skip), kSourceFromCurrent);
      ok = to != kByteSourceFailure && to == from + skip && to <= src->Length();
    }
  }
  if (ok) {
    if (src->Tell() == total) *end = true;
    src->readPosition = src->Tell();
    return true;
  }
  if (Version8()) RestorePosition(src);
  if (!atEndBefore && src->Tell() == total) *end = true;
  return false;
}

void Reader::ReadTag(ByteSource* src, TagRecord* record, bool* progress, bool* end) {
  StreamMessage* message = StreamMessage::New();
  if (message == nullptr) return;
  bool ok;
  {
    std::lock_guard<std::recursive_mutex> guard(src->lock);
    RestorePosition(src);
    const uint32_t total = s_->totalLength.load();
    const bool atEndBefore = src->Tell() == total;
    ok = src->Read(message->header, 11) == 11;
    if (ok) {
      // The payload must be there before anything is made for it.
      const uint32_t payload = message->Length();
      const uint32_t length = src->Length(), here = src->Tell();
      const bool fits = length != kByteSourceFailure && here <= length && uint64_t{payload} + 4 <= length - here;
      if (!fits && length == total && src->Seek(0, kSourceFromEnd) == total) {
        // The whole file is here and the tag runs past its end: nothing
        // after it can be read, so the file ends here.
        src->readPosition = total;
        *end = true;
      }
      ok = fits && message->Resize(payload);
      bool error = !ok;
      if (!error && payload > 0) src->ReadExact(message->data, payload, &error);
      if (!error) src->ReadBigEndian(4, &error);
      ok = !error;
    }
    if (ok) {
      if (src->Tell() == total) *end = true;
      src->readPosition = src->Tell();
    } else {
      if (!atEndBefore && src->Tell() == total) *end = true;
    }
  }
  if (!ok) {
    StreamMessage::Dispose(message);
    return;
  }
  {
    std::lock_guard<std::mutex> guard(s_->lock);
    s_->ring[s_->writeIndex] = message;
    s_->writeIndex = (s_->writeIndex + 1) % kVxsRingSlots;
  }
  record->time = message->Timestamp();
  if (message->Type() == 9) {
    state_.hasVideo = true;
    record->key = message->Length() > 0 && (message->data[0] >> 4) == 1 ? 1 : 0;
  }
  *progress = true;
}

void ReaderEntry(void* argument) {
  auto* shared = static_cast<std::shared_ptr<Shared>*>(argument);
  Reader(shared->get()).Run();
  delete shared;
}

}  // namespace

VxsSource::VxsSource(void* owner, int32_t movieVersion, bool startReader) : shared_(std::make_shared<Shared>()) {
  shared_->owner = owner;
  shared_->movieVersion = movieVersion;
  shared_->sleeps = startReader;
  if (!startReader) return;
  auto* reference = new (std::nothrow) std::shared_ptr<Shared>(shared_);
  if (reference != nullptr && !thread_.Start(ReaderEntry, reference, 0)) delete reference;
}

bool VxsSource::RunReaderPass() {
  Reader reader(shared_.get());
  if (reader.Pass()) return true;
  reader.Finish();
  return false;
}

VxsSource::~VxsSource() {
  {
    std::lock_guard<std::mutex> guard(shared_->lock);
    shared_->flags |= kVxsStop;
  }
  if (thread_.IsActive()) thread_.StopAndWait(10000);
  std::lock_guard<std::mutex> guard(shared_->lock);
  shared_->ClearRingLocked();
}

void VxsSource::Play(const UrlString& url, bool diskCache) {
  std::lock_guard<std::mutex> guard(shared_->lock);
  shared_->ClearRingLocked();
  shared_->url = url;
  shared_->diskCache = diskCache;
  shared_->flags = (shared_->flags & kVxsStop) | kVxsReopen;
  shared_->totalLength.store(kVxsUnknownLength);
  shared_->bytesLoaded = 0;
  shared_->lengthKnown = false;
}

void VxsSource::Seek(int32_t targetMs) {
  std::lock_guard<std::mutex> guard(shared_->lock);
  shared_->ClearRingLocked();
  shared_->seekTarget = targetMs;
  // The read position moves: the end is met again when it is reached again.
  shared_->flags = (shared_->flags & ~kVxsEnd) | kVxsSeekPending;
}

void VxsSource::ClearQueue() {
  std::lock_guard<std::mutex> guard(shared_->lock);
  shared_->ClearRingLocked();
}

StreamMessage* VxsSource::PopMessage() {
  std::lock_guard<std::mutex> guard(shared_->lock);
  if (shared_->readIndex == shared_->writeIndex) return nullptr;
  StreamMessage* message = shared_->ring[shared_->readIndex];
  shared_->ring[shared_->readIndex] = nullptr;
  shared_->readIndex = (shared_->readIndex + 1) % kVxsRingSlots;
  return message;
}

uint32_t VxsSource::TakeFlags(uint32_t mask) {
  std::lock_guard<std::mutex> guard(shared_->lock);
  const uint32_t taken = shared_->flags & mask;
  shared_->flags &= ~taken;
  return taken;
}

uint32_t VxsSource::Flags() {
  std::lock_guard<std::mutex> guard(shared_->lock);
  return shared_->flags;
}

uint32_t VxsSource::LastValidTime() {
  std::lock_guard<std::mutex> guard(shared_->lock);
  return shared_->lastValidTime;
}

bool VxsSource::DiskCache() {
  std::lock_guard<std::mutex> guard(shared_->lock);
  return shared_->diskCache;
}

namespace {

// A new store for downloaded bytes: a temporary file (mode 0600, deleted
// once open) or, without one, memory; null when neither opens.
ByteSource* OpenDownloadStore(bool diskCache) {
  if (diskCache) {
    char name[kMaxPathBytes];
    if (MakeTempFileName(name, sizeof name)) {
      auto* file = new (std::nothrow) FileSource(name, true);
      if (file != nullptr && file->Open()) return file;
      delete file;
      FileDelete(name);
    }
  }
  auto* memory = new (std::nothrow) MemorySource();
  if (memory != nullptr && memory->Open()) return memory;
  delete memory;
  return nullptr;
}

}  // namespace

VxsLoadResult VxsSource::OnLoaderData(const uint8_t* data, int32_t length, int64_t total) {
  Shared& s = *shared_;
  ByteSource* source;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    source = s.source;
  }
  if (data == nullptr || length < 0) {
    if (source == nullptr) return VxsLoadResult::kNotFound;
    uint32_t size;
    {
      std::lock_guard<std::recursive_mutex> guard(source->lock);
      size = source->Length();
    }
    std::lock_guard<std::mutex> guard(s.lock);
    s.lengthKnown = true;
    s.totalLength.store(size);
    return VxsLoadResult::kEnded;
  }
  if (total > 0 && total < int64_t{kVxsUnknownLength}) s.totalLength.store(uint32_t(total));
  if (source == nullptr) {
    // Only this side installs sources for downloads, so the new one stays
    // while the bytes are written without the lock.
    source = OpenDownloadStore(DiskCache());
    if (source == nullptr) return VxsLoadResult::kNoStore;
    std::lock_guard<std::mutex> guard(s.lock);
    s.source = source;
  }
  if (!source->open || length == 0) return VxsLoadResult::kStored;
  uint32_t written, size;
  {
    std::lock_guard<std::recursive_mutex> guard(source->lock);
    written = source->Seek(0, kSourceFromEnd) == kByteSourceFailure ? 0 : source->Write(data, uint32_t(length));
    size = source->Length();
  }
  {
    std::lock_guard<std::mutex> guard(s.lock);
    s.bytesLoaded = size;
  }
  return written == uint32_t(length) ? VxsLoadResult::kStored : VxsLoadResult::kShortWrite;
}

void VxsSource::SetByteSource(ByteSource* source) {
  std::lock_guard<std::mutex> guard(shared_->lock);
  if (source == shared_->source) return;
  // The reader may be using the old one this very pass: it deletes it.
  delete shared_->retired;
  shared_->retired = shared_->source;
  shared_->source = source;
}

void VxsSource::SetTotalLength(uint32_t length) { shared_->totalLength.store(length); }
uint32_t VxsSource::TotalLength() const { return shared_->totalLength.load(); }

void VxsSource::SetBytesLoaded(uint32_t bytes) {
  std::lock_guard<std::mutex> guard(shared_->lock);
  shared_->bytesLoaded = bytes;
}

uint32_t VxsSource::BytesLoaded() {
  std::lock_guard<std::mutex> guard(shared_->lock);
  return shared_->bytesLoaded;
}

std::vector<VxsIndexEntry> VxsSource::IndexSnapshot() {
  std::lock_guard<std::mutex> guard(shared_->indexLock);
  return std::vector<VxsIndexEntry>(shared_->index, shared_->index + shared_->indexCount);
}

int32_t VxsSource::SearchIndex(const VxsIndexEntry* entries, int32_t low, int32_t high, int32_t target) {
  int32_t mid = (low + high) / 2;
  if (mid == low) return mid;
  for (;;) {
    if (low == 0 && entries[0].time >= target) return 0;
    if (entries[low].time <= target && entries[mid].time > target) {
      high = mid;
    } else {
      low = mid;
    }
    mid = (low + high) / 2;
    if (mid == low) return mid;
  }
}

}  // namespace vxm
