// A stream opener for tests: "file://" URLs read from disk, delivered to the
// player in chunks of a chosen size when the test pumps them (size first,
// then the data, then the end; a missing file fails).
#pragma once

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "player/player.h"
#include "player/load_stream.h"

namespace vxm::test {

class ChunkedFileStreams : public LoadStreamOpener {
 public:
  class Stream : public LoadStream {
   public:
    Stream(Player& p, const LoadRequest& r) : LoadStream(p, r), url(r.url) {}
    bool Cancelled() const override { return cancelled; }
    void Cancel() override { cancelled = true; }
    int64_t TotalLength() const override { return static_cast<int64_t>(bytes.size()); }
    std::string url;
    std::vector<uint8_t> bytes;
    bool opened = false;  // the file was there
    size_t delivered = 0;
    bool cancelled = false;
    bool done = false;
  };

  LoadStream* Open(Player& player, const LoadRequest& request) override {
    if (refuse) return nullptr;
    auto s = std::make_unique<Stream>(player, request);
    const char* prefix = "file://";
    if (std::strncmp(request.url, prefix, 7) == 0) {
      if (FILE* f = std::fopen(request.url + 7, "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF) s->bytes.push_back(static_cast<uint8_t>(c));
        std::fclose(f);
        s->opened = true;
      }
    }
    urls.push_back(request.url);
    flags.push_back(request.flags);
    streams.push_back(std::move(s));
    return streams.back().get();
  }

  // Delivers every open stream in chunks of n bytes; announce: report the
  // total length first.
  void PumpAll(size_t n, bool announce = true) {
    for (size_t i = 0; i < streams.size(); ++i) Pump(*streams[i], n, announce);
  }
  void Pump(Stream& s, size_t n, bool announce = true) {
    if (s.done) return;
    Player& p = s.player();
    if (!s.opened) {
      s.done = true;
      p.OnStreamFailed(&s);
      return;
    }
    if (announce) p.OnStreamSize(&s, static_cast<int64_t>(s.bytes.size()));
    while (s.delivered < s.bytes.size() && !s.cancelled) {
      size_t k = s.bytes.size() - s.delivered < n ? s.bytes.size() - s.delivered : n;
      p.DeliverStreamData(&s, s.bytes.data() + s.delivered, static_cast<int32_t>(k));
      s.delivered += k;
      if (onChunk) onChunk(s);
    }
    s.done = true;
    p.OnStreamFinished(&s);
  }

  bool refuse = false;
  std::vector<std::string> urls;
  std::vector<uint32_t> flags;
  std::vector<std::unique_ptr<Stream>> streams;
  void (*onChunk)(Stream&) = nullptr;
};

// A file in the temp folder with a per-process name; removed with the object.
class TempFile {
 public:
  TempFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    static const unsigned prefix = std::random_device{}();
    static unsigned serial = 0;
    path_ = "/tmp/vxm_load_" + std::to_string(prefix) + "_" + std::to_string(++serial) + "_" + name;
    if (FILE* f = std::fopen(path_.c_str(), "wb")) {
      if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
  }
  ~TempFile() { std::remove(path_.c_str()); }
  std::string url() const { return "file://" + path_; }

 private:
  std::string path_;
};

}  // namespace vxm::test
