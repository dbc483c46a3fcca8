#include "media/video/byte_source.h"

#include <cstring>

#include "core/memory/mem_alloc.h"

namespace vxm {

uint32_t ByteSource::ReadBigEndian(int count, bool* error) {
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) {
    uint8_t byte = 0;
    if (Read(&byte, 1) != 1) {
      *error = true;
      return 0;
    }
    value = value << 8 | byte;
  }
  return value;
}

void ByteSource::ReadExact(void* buffer, uint32_t count, bool* error) {
  if (count == 0) return;
  if (Read(buffer, count) != count) *error = true;
}

MemorySource::~MemorySource() { MemFree(buffer_); }

bool MemorySource::Open() {
  std::lock_guard<std::recursive_mutex> guard(lock);
  if (buffer_ != nullptr) return false;
  buffer_ = static_cast<uint8_t*>(MemAlloc(8192));
  if (buffer_ == nullptr) return false;
  capacity_ = 8192;
  open = true;
  return true;
}

void MemorySource::Close() {
  std::lock_guard<std::recursive_mutex> guard(lock);
  MemFree(buffer_);
  buffer_ = nullptr;
  length_ = capacity_ = position_ = 0;
  open = false;
}

uint32_t MemorySource::Seek(int32_t offset, int origin) {
  if (buffer_ == nullptr) return kByteSourceFailure;
  const uint32_t base = origin == kSourceFromStart ? 0 : origin == kSourceFromEnd ? length_ : position_;
  // Positions are unsigned: one before the start is a huge value, which
  // lands on the length like any position past it.
  const int64_t target = int64_t{base} + offset;
  position_ = target < 0 || target > int64_t{length_} ? length_ : uint32_t(target);
  return position_;
}

uint32_t MemorySource::Read(void* buffer, uint32_t count) {
  if (buffer_ == nullptr || position_ >= length_) return 0;
  const uint32_t n = count < length_ - position_ ? count : length_ - position_;
  std::memcpy(buffer, buffer_ + position_, n);
  position_ += n;
  return n;
}

uint32_t MemorySource::Write(const void* buffer, uint32_t count) {
  if (buffer_ == nullptr || count == 0) return 0;
  const uint64_t end = uint64_t{position_} + count;
  if (end >= kByteSourceFailure) return 0;  // positions must stay below the failure value
  if (end > capacity_) {
    uint64_t grown = capacity_;
    while (grown < end) grown *= 2;
    if (grown >= kByteSourceFailure) grown = kByteSourceFailure - 1;
    auto* bigger = static_cast<uint8_t*>(MemAlloc(size_t(grown)));
    if (bigger == nullptr) return 0;
    std::memcpy(bigger, buffer_, length_);
    MemFree(buffer_);
    buffer_ = bigger;
    capacity_ = uint32_t(grown);
  }
  std::memcpy(buffer_ + position_, buffer, count);
  position_ = uint32_t(end);
  if (position_ > length_) length_ = position_;
  return count;
}

FileSource::FileSource(const char* path, bool temporary) : path_(path), temporary_(temporary) {}

FileSource::~FileSource() {
  std::lock_guard<std::recursive_mutex> guard(lock);
  CloseLocked();
}

bool FileSource::Open() {
  std::lock_guard<std::recursive_mutex> guard(lock);
  if (open) return true;
  open = FileOpen(&file_, path_.Data(), temporary_ ? kFileTemporary : kFileRead);
  return open;
}

void FileSource::Close() {
  std::lock_guard<std::recursive_mutex> guard(lock);
  CloseLocked();
}

void FileSource::CloseLocked() {
  if (!open) return;
  FileClose(file_);
  if (temporary_) FileDelete(path_.Data());
  file_ = FileHandle{};
  open = false;
}

uint32_t FileSource::Seek(int32_t offset, int origin) {
  if (!open) return kByteSourceFailure;
  return FileSeek(file_, offset, origin == kSourceFromStart ? kSeekBegin : origin == kSourceFromEnd ? kSeekEnd : kSeekCurrent);
}

uint32_t FileSource::Read(void* buffer, uint32_t count) {
  if (!open) return kByteSourceFailure;
  return uint32_t(FileRead(file_, buffer, count));
}

uint32_t FileSource::Write(const void* buffer, uint32_t count) {
  if (!open || !temporary_) return kByteSourceFailure;
  return uint32_t(FileWrite(file_, buffer, count));
}

uint32_t FileSource::Tell() { return open ? FileTell(file_) : kByteSourceFailure; }

uint32_t FileSource::Length() { return open ? FileGetSize(file_) : kByteSourceFailure; }

}  // namespace vxm
