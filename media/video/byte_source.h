// Seekable, lockable stores of bytes that one side fills and another reads:
// a growable memory buffer, or a file (a local file read in place, or a
// temporary file that holds downloaded bytes). Every user takes the lock
// around a sequence of operations.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "core/base/string_buffer.h"
#include "platform/system/file_io.h"

namespace vxm {

constexpr uint32_t kByteSourceFailure = 0xFFFFFFFFu;

enum ByteSourceOrigin : int { kSourceFromCurrent = 0, kSourceFromStart = 1, kSourceFromEnd = 2 };

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual bool Open() = 0;
  virtual void Close() = 0;
  // The new position, kByteSourceFailure on failure.
  virtual uint32_t Seek(int32_t offset, int origin) = 0;
  virtual uint32_t Read(void* buffer, uint32_t count) = 0;
  virtual uint32_t Write(const void* buffer, uint32_t count) = 0;
  virtual uint32_t Tell() = 0;
  virtual uint32_t Length() = 0;

  // count bytes (1..4), most significant first; 0 and *error set when a
  // byte does not arrive.
  uint32_t ReadBigEndian(int count, bool* error);
  // count bytes with one Read; *error set when fewer arrive.
  void ReadExact(void* buffer, uint32_t count, bool* error);

  std::recursive_mutex lock;
  uint32_t readPosition = kByteSourceFailure;  // the reader's resume position
  std::atomic<bool> open{false};  // read by the reader without the source lock
};

class MemorySource : public ByteSource {
 public:
  ~MemorySource() override;
  // Fails while a buffer is held; starts with 8192 bytes.
  bool Open() override;
  void Close() override;
  // Clamped to the length; a negative absolute offset lands on the length.
  uint32_t Seek(int32_t offset, int origin) override;
  uint32_t Read(void* buffer, uint32_t count) override;
  // Overwrites or extends at the position; the capacity doubles as needed.
  // 0 when the larger buffer cannot be had or the source would pass 4 GiB
  // less one byte.
  uint32_t Write(const void* buffer, uint32_t count) override;
  uint32_t Tell() override { return position_; }
  uint32_t Length() override { return length_; }

 private:
  uint8_t* buffer_ = nullptr;
  uint32_t length_ = 0, capacity_ = 0, position_ = 0;
};

class FileSource : public ByteSource {
 public:
  FileSource(const char* path, bool temporary);
  // Closes as Close does (a temporary file is deleted).
  ~FileSource() override;
  // A temporary file is created anew for reading and writing and is gone
  // when closed; any other path is opened for reading.
  bool Open() override;
  void Close() override;
  uint32_t Seek(int32_t offset, int origin) override;
  uint32_t Read(void* buffer, uint32_t count) override;
  // kByteSourceFailure unless the file is temporary and open.
  uint32_t Write(const void* buffer, uint32_t count) override;
  uint32_t Tell() override;
  uint32_t Length() override;

 private:
  void CloseLocked();

  FileHandle file_;
  StringBuffer path_;
  bool temporary_;
};

}  // namespace vxm
