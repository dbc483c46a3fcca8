/*
 * Keeps written headers in a linked list and lets a back end pull their bytes. A header is
 * prepared, written, drained by Consume or cut short by Reset, handed to the callback and may then
 * be written again or unprepared. List changes happen under mutex_, while callbacks run after it
 * is released, on the thread that called Consume or Reset.
 */
#include "platform/audio/queued_wave_out.h"

#include <cstring>

namespace vxm {

QueuedWaveOut::QueuedWaveOut(const WaveFormat& format, WaveOutCallback callback, void* instance)
    : callback_(callback), instance_(instance) {
  format_ = format;
}

int QueuedWaveOut::Prepare(WaveHeader* header) {
  if (header == nullptr) return kWaveError;
  header->flags |= kWaveHeaderPrepared;
  return kWaveOk;
}

int QueuedWaveOut::Unprepare(WaveHeader* header) {
  if (header == nullptr) return kWaveError;
  std::lock_guard<std::mutex> hold(mutex_);
  if (header->flags & kWaveHeaderQueued) return kWaveStillPlaying;
  header->flags &= ~uint32_t(kWaveHeaderPrepared);
  return kWaveOk;
}

int QueuedWaveOut::Write(WaveHeader* header) {
  if (header == nullptr || !(header->flags & kWaveHeaderPrepared)) return kWaveError;
  std::lock_guard<std::mutex> hold(mutex_);
  // Linking a header that is already in the list would cut off or loop the chain through its next
  // pointer.
  if (header->flags & kWaveHeaderQueued) return kWaveError;
  header->flags = (header->flags & ~uint32_t(kWaveHeaderDone)) | kWaveHeaderQueued;
  header->played = 0;
  header->next = nullptr;
  if (tail_ != nullptr) tail_->next = header;
  else head_ = header;
  tail_ = header;
  return kWaveOk;
}

void QueuedWaveOut::Complete(WaveHeader* finished) {
  while (finished != nullptr) {
    // Read before the callback, which may write the same header again and so change its next.
    WaveHeader* next = finished->next;
    finished->next = nullptr;
    if (callback_ != nullptr) callback_(instance_, kWaveOutDone, finished);
    finished = next;
  }
}

int QueuedWaveOut::Reset() {
  WaveHeader* pending;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    // The whole list is detached first, so headers written from the callbacks start a new queue
    // and are not returned by this Reset.
    pending = head_;
    head_ = tail_ = nullptr;
    for (WaveHeader* h = pending; h != nullptr; h = h->next)
      h->flags = (h->flags & ~uint32_t(kWaveHeaderQueued)) | kWaveHeaderDone;
  }
  Complete(pending);
  return kWaveOk;
}

size_t QueuedWaveOut::Consume(uint8_t* out, size_t bytes) {
  WaveHeader* doneHead = nullptr;
  WaveHeader* doneTail = nullptr;
  size_t fromBuffers = 0;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    while (bytes > 0 && head_ != nullptr) {
      WaveHeader* h = head_;
      // An empty header gives 0 here and completes without supplying bytes.
      size_t left = h->played < h->length ? h->length - h->played : 0;
      size_t n = left < bytes ? left : bytes;
      if (n > 0 && out != nullptr) {
        std::memcpy(out, h->data + h->played, n);
        out += n;
      }
      h->played += uint32_t(n);
      bytes -= n;
      fromBuffers += n;
      // With two 100-byte headers, a pull of 150 finishes the first and leaves the second at 50.
      // Another pull of 150 takes the last 50, pads 100 with silence and returns 50.
      if (h->played >= h->length) {
        head_ = h->next;
        if (head_ == nullptr) tail_ = nullptr;
        h->next = nullptr;
        h->flags = (h->flags & ~uint32_t(kWaveHeaderQueued)) | kWaveHeaderDone;
        if (doneTail != nullptr) doneTail->next = h;
        else doneHead = h;
        doneTail = h;
      }
    }
  }
  if (bytes > 0 && out != nullptr) std::memset(out, SilenceByte(), bytes);
  Complete(doneHead);
  return fromBuffers;
}

}  // namespace vxm
