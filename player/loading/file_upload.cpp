/*
 * Sends a file to a server as a multipart POST on a thread of its own. Start hands the worker a
 * job and a fresh State; RunUpload measures the file and calls Post until an attempt is accepted,
 * fails or the attempts run out. UploadBody feeds the request piece by piece and UploadAnswer
 * notes the status. Progress and results travel back through the shared State, and the stop flag
 * travels the other way. Job and owner each hold a share of it, so it outlives whichever ends
 * first.
 */
#include "player/loading/file_upload.h"

#include <algorithm>
#include <cstring>

#include "net/multipart_body.h"
#include "platform/net/http_fetch.h"
#include "platform/system/file_io.h"
#include "platform/system/periodic_timer.h"
#include "platform/system/thread.h"

namespace vxm {

// 200 is accepted and 302 leads to another attempt, while 404, 500, and zero or negative values
// fail.
UploadStatusAnswer ClassifyUploadStatus(int32_t status) {
  if (status > 0 && status < 300) return kUploadAccepted;
  if (status >= 300 && status < 400) return kUploadRetry;
  return kUploadFailed;
}

namespace {

// Owned by the worker once its thread has started, and deleted at the end of RunUpload; if the
// thread can't start, Start deletes it.
struct UploadJob {
  std::shared_ptr<FileUpload::State> state;
  std::string url;
  std::string path;
  std::string fileName;
  uint32_t clockMs = 0;
};

// The body of one request: the file part, the file's bytes in chunks and
// the closing part; progress counts the file's bytes as they go out.
class UploadBody : public HttpBodySource {
 public:
  UploadBody(FileUpload::State& state, FileHandle file, std::string head, std::string tail, uint32_t fileBytes)
      : state_(state), file_(file), head_(std::move(head)), tail_(std::move(tail)), fileBytes_(fileBytes) {}

  // Can be called with a buffer of any size, as the members remember how far each part has got.
  // With room for 1000 bytes, a head of 300 and a large file, the first call gives the head and up
  // to 700 file bytes. After the tail it returns 0.
  size_t ReadBody(uint8_t* buffer, size_t capacity) override {
    if (state_.stop.load()) return kAbort;
    size_t n = 0;
    n += Copy(head_, &headAt_, buffer, capacity);
    if (headAt_ < head_.size()) return n;
    while (n < capacity && sent_ < fileBytes_) {
      const size_t want = std::min<size_t>({capacity - n, kUploadChunkBytes, size_t(fileBytes_ - sent_)});
      const size_t got = FileRead(file_, buffer + n, want);
      if (got == 0) return kAbort;  // the file shrank or cannot be read
      n += got;
      sent_ += uint32_t(got);
      state_.bytesDone.store(sent_);
    }
    // The buffer is full but the file isn't finished, so the tail must wait for a later call.
    if (sent_ < fileBytes_) return n;
    n += Copy(tail_, &tailAt_, buffer + n, capacity - n);
    return n;
  }

 private:
  static size_t Copy(const std::string& part, size_t* at, uint8_t* buffer, size_t capacity) {
    const size_t n = std::min(capacity, part.size() - *at);
    std::memcpy(buffer, part.data() + *at, n);
    *at += n;
    return n;
  }

  FileUpload::State& state_;
  FileHandle file_;
  std::string head_, tail_;
  size_t headAt_ = 0, tailAt_ = 0;
  uint32_t fileBytes_;
  uint32_t sent_ = 0;
};

// Reads the status; the answer's body is read and dropped.
class UploadAnswer : public HttpFetchListener {
 public:
  explicit UploadAnswer(FileUpload::State& state) : state_(state) {}
  bool OnResponse(const HttpResponseInfo& info) override {
    status = info.status;
    state_.httpStatus.store(info.status);
    return true;
  }
  bool OnBody(const uint8_t*, size_t) override { return true; }
  bool StopRequested() override { return state_.stop.load(); }
  int32_t status = 0;

 private:
  FileUpload::State& state_;
};

// One POST; the server's answer, or kUploadFailed when none came.
UploadStatusAnswer Post(const UploadJob& job, const MultipartBody& multipart, bool raw, uint32_t size) {
  FileUpload::State& state = *job.state;
  FileHandle file;
  if (!FileOpen(&file, job.path.c_str(), kFileRead)) return kUploadFailed;
  // A raw request carries no file bytes, only the opening and closing parts.
  const uint32_t fileBytes = raw ? 0 : size;
  UploadBody body(state, file, multipart.FilePart(job.fileName, raw), multipart.UploadPart(raw), fileBytes);
  const std::string contentType = multipart.ContentTypeHeader();
  const char* headers[] = {contentType.c_str(), "Accept: text/*", nullptr};
  HttpFetchRequest request;
  request.url = job.url.c_str();
  request.post = true;
  request.headers = headers;
  request.bodySource = &body;
  // Must match what UploadBody hands out byte for byte, so it is built from the same parts with
  // the same raw value.
  request.bodyLength = size_t(fileBytes) + multipart.FilePart(job.fileName, raw).size() +
                       multipart.UploadPart(raw).size();
  request.http10 = true;
  UploadAnswer answer(state);
  // Each attempt sends the file from its beginning, so progress starts again at zero.
  state.bytesDone.store(0);
  state.started.store(true);
  ++state.requests;
  const HttpFetchResult result = HttpFetch(request, &answer);
  FileClose(file);
  if (result != kFetchDone || answer.status == 0) return kUploadFailed;
  return ClassifyUploadStatus(answer.status);
}

void RunUpload(void* argument) {
  auto* job = static_cast<UploadJob*>(argument);
  FileUpload::State& state = *job->state;
  uint32_t size = 0;
  // An empty file fails here without any request.
  bool failed = !FileGetSizeByPath(job->path.c_str(), &size) || size == 0;
  state.bytesTotal.store(size);
  UploadStatusAnswer status = kUploadRetry;
  if (!failed) {
    MultipartBody multipart;
    multipart.MakeBoundary(job->clockMs);
    // A large file is preceded by a request without its contents, so that a refusal costs little.
    // An accepted probe is turned into a retry to make the loop go on with the file itself; the
    // probe uses up one attempt.
    bool probe = size > kUploadProbeThreshold;
    for (int attempt = 0; attempt < kUploadAttempts && status == kUploadRetry && !state.stop.load(); ++attempt) {
      status = Post(*job, multipart, probe, size);
      if (probe && status == kUploadAccepted) status = kUploadRetry;  // now the file itself
      probe = false;
    }
  }
  // An upload counts only when the server took the whole file.
  state.failed.store(failed || status != kUploadAccepted || state.stop.load());
  // Stored after failed, so whoever sees done finds the result in place. running goes last because
  // Start and Stop take it as the sign that the worker has finished with the State.
  state.done.store(true);
  state.running.store(false);
  delete job;
}

}  // namespace

FileUpload::FileUpload() : state_(std::make_shared<State>()) {}

FileUpload::~FileUpload() { Stop(); }

bool FileUpload::Start(const std::string& url, const std::string& path, const std::string& fileName,
                       uint32_t clockMs) {
  if (state_->running.load()) return false;
  state_ = std::make_shared<State>();  // fresh counters and flags
  state_->running.store(true);
  auto* job = new UploadJob{state_, url, path, fileName, clockMs};
  thread_ = std::make_unique<Thread>();
  if (thread_->Start(&RunUpload, job, kThreadPriorityNormal)) return true;
  delete job;
  state_->running.store(false);
  return false;
}

// Asks the worker to stop and waits in steps of 10 ms: a timeout of 25 allows three sleeps. The
// upload is then marked failed and done, even if the worker hasn't ended yet.
void FileUpload::Stop(uint32_t timeoutMs) {
  if (!state_->running.load()) return;
  state_->stop.store(true);
  for (uint32_t waited = 0; state_->running.load() && waited < timeoutMs; waited += 10) SleepMs(10);
  state_->failed.store(true);
  state_->done.store(true);
}

}  // namespace vxm
