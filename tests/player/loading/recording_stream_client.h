// A stream client that writes down what a stream tells the player side.
#pragma once

#include <string>
#include <vector>

#include "player/loading/url_stream.h"

namespace vxm::test {

// Callbacks add their lines to one list in call order, so a test can compare a stream's whole
// history at once. Set openAnswer and resolveTarget before the stream runs, as they steer what the
// callbacks answer.
class RecordingStreamClient : public UrlStreamClient {
 public:
  std::vector<std::string> events;
  std::string data;
  bool openAnswer = true;
  bool resolveTarget = true;
  int sprite = 0;  // stands for the target clip

  bool CheckStreamOpen(UrlStream& stream) override {
    (void)stream;
    events.push_back("open");
    return openAnswer;
  }
  void DeliverStreamData(UrlStream& stream, const uint8_t* bytes, int32_t count) override {
    (void)stream;
    data.append(reinterpret_cast<const char*>(bytes), size_t(count));
    // An empty delivery leaves no event: deliveries of 10, 0 and 5 bytes give 15 bytes in data and
    // two "data" lines.
    if (count > 0) events.push_back("data");
  }
  void SetStreamLength(UrlStream& stream, int32_t total) override {
    (void)stream;
    events.push_back("length " + std::to_string(total));
  }
  void CompleteStream(UrlStream& stream) override { events.push_back("complete " + std::to_string(stream.httpStatus())); }
  void FailStream(UrlStream& stream) override { events.push_back("fail " + std::to_string(stream.httpStatus())); }
  void ResolveTargetSprite(UrlStream& stream) override {
    // The stream gets the address of a member, so the client must outlive any use of that target.
    if (resolveTarget) stream.SetTargetSprite(&sprite);
  }
  void NotifyLoader(UrlStream& stream, LoaderEvent event, const char* errorText) override {
    (void)stream;
    // Indexed by the event's value, so the order must match LoaderEvent.
    static const char* const kNames[] = {"onLoadStart", "onLoadComplete", "onLoadProgress", "onLoadError"};
    std::string line = kNames[event];
    if (errorText != nullptr) line += std::string(" ") + errorText;
    // Progress lines that directly repeat are merged, so their number doesn't matter: start,
    // progress, progress, data, progress is kept as start, progress, data, progress.
    if (event != kLoaderProgress || events.empty() || events.back() != line) events.push_back(line);
  }
  void ReportHttpStatus(UrlStream& stream, int32_t status) override {
    (void)stream;
    events.push_back("onHTTPStatus " + std::to_string(status));
  }
  void ReportSecurityError(UrlStream& stream, const char* url) override {
    (void)stream;
    events.push_back(std::string("security ") + url);
  }
  void ReleaseLoaderRecord(UrlStream& stream, void* record) override {
    (void)stream;
    (void)record;
    events.push_back("release record");
  }
};

}  // namespace vxm::test
