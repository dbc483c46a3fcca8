// The upload of a file reference: a worker thread posts the chosen file as
// multipart/form-data (a file above 10240 bytes goes after an empty first
// request), up to four attempts while the server redirects. The window
// thread reads the progress and the result without waiting on the worker.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace vxm {

class Thread;

// How one answer of the server counts.
enum UploadStatusAnswer : int {
  kUploadAccepted = 0,
  kUploadFailed = 1,
  kUploadRetry = 2,
};
// Below 300 accepted, 300-399 retried, every other status (400, and 401
// and 407 which have no credential dialog here) failed.
UploadStatusAnswer ClassifyUploadStatus(int32_t status);

// Files above this many bytes are announced by an empty request first.
constexpr uint32_t kUploadProbeThreshold = 10240;
constexpr uint32_t kUploadChunkBytes = 32768;
constexpr int kUploadAttempts = 4;

class FileUpload {
 public:
  // What the worker and the window thread share; the worker keeps it alive
  // for as long as it runs, even past a Stop that gave up waiting.
  struct State {
    std::atomic<bool> started{false};  // the first request went out
    std::atomic<bool> done{false};
    std::atomic<bool> failed{false};
    std::atomic<bool> stop{false};
    std::atomic<bool> running{false};
    std::atomic<uint32_t> bytesTotal{0};
    std::atomic<uint32_t> bytesDone{0};
    std::atomic<int32_t> httpStatus{0};  // the last answer's status, 0 when none came
    int requests = 0;                    // worker only
  };

  FileUpload();
  ~FileUpload();  // Stop()
  FileUpload(const FileUpload&) = delete;
  FileUpload& operator=(const FileUpload&) = delete;

  // Starts the worker for url (http or https) with the file at path, sent
  // under fileName; false while a worker runs or when none can start.
  bool Start(const std::string& url, const std::string& path, const std::string& fileName, uint32_t clockMs);
  // Asks the worker to stop and waits up to timeoutMs; the upload then
  // counts as done and failed.
  void Stop(uint32_t timeoutMs = 5000);

  bool running() const { return state_->running.load(); }
  const State& state() const { return *state_; }

 private:
  std::shared_ptr<State> state_;
  std::unique_ptr<Thread> thread_;
};

}  // namespace vxm
