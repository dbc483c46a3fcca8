// fuzz-links: vxm_media
// VXS reader on an untrusted file. Input: one byte (bit 0: movie version 8
// rules, bits 1-7: seek target in tenths of a second), then the file, read
// by reader passes on this thread from a memory source as a download would
// deliver it; the messages are popped and a seek follows.
#include <cstddef>
#include <cstdint>

#include "media/sound/stream_message.h"
#include "media/video/byte_source.h"
#include "media/video/vxs_source.h"

using namespace vxm;

namespace {

void Drain(VxsSource& source, int passes) {
  for (int i = 0; i < passes; ++i) {
    source.RunReaderPass();
    while (StreamMessage* m = source.PopMessage()) {
      volatile uint8_t first = m->Length() > 0 ? m->data[0] : 0;
      (void)first;
      StreamMessage::Dispose(m);
    }
    if (source.TakeFlags(kVxsEnd)) break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  VxsSource source(nullptr, (data[0] & 1) ? 8 : 7, false);
  UrlString url;
  url.kind = kUrlHttp;
  source.Play(url, false);
  auto* memory = new MemorySource();
  memory->Open();
  source.SetByteSource(memory);
  // The first half arrives, then the rest with the total length.
  const size_t half = (size - 1) / 2;
  {
    std::lock_guard<std::recursive_mutex> guard(memory->lock);
    memory->Write(data + 1, uint32_t(half));
  }
  Drain(source, 64);
  {
    std::lock_guard<std::recursive_mutex> guard(memory->lock);
    memory->Seek(0, kSourceFromEnd);
    memory->Write(data + 1 + half, uint32_t(size - 1 - half));
  }
  source.SetTotalLength(uint32_t(size - 1));
  Drain(source, 256);
  source.Seek(int32_t(data[0] >> 1) * 100);
  Drain(source, 256);
  return 0;
}
