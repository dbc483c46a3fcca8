// The fetch of a stream: local file URLs read on the calling thread, other
// URLs on a worker thread of their own that hands its results to the window
// thread as stream messages.
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/base/cstring_utils.h"
#include "core/memory/mem_alloc.h"
#include "net/file_url_paths.h"
#include "net/request_headers.h"
#include "player/loading/url_stream.h"
#include "platform/system/file_io.h"
#include "platform/net/http_fetch.h"
#include "player/player.h"
#include "player/player_globals.h"

namespace vxm {

namespace {

constexpr int32_t kChunkBytes = 65536;

// Other 3xx codes are not redirects here: OnResponse passes a 304 or 308 on as a plain status and
// then fails it, since it is not 200.
bool IsRedirectStatus(int32_t code) { return code == 301 || code == 302 || code == 303 || code == 307; }

bool EndsWithNoCase(const std::string& text, const char* suffix) {
  const size_t n = std::strlen(suffix);
  return text.size() >= n && StrEqualNoCase(text.c_str() + text.size() - n, suffix);
}

// Everything a worker needs, copied: it never touches the stream itself,
// only its task's cancelled flag (through the reference it holds).
class FetchJob : public HttpFetchListener {
 public:
  // Runs on the thread that calls StartWorker, before the worker exists, so the stream can be read
  // here without a race with the job. The reference taken keeps stream_ valid until the
  // destructor, where WorkerEnded pairs with WorkerStarted.
  FetchJob(UrlStream* stream, StreamRegistry* registry) : stream_(stream), registry_(registry), id_(stream->id()) {
    stream_->AddRef();
    stream_->WorkerStarted();
    const UrlString& url = stream->requestUrl();
    url_ = url.text.Data();
    kind_ = url.kind;
    flags_ = stream->flags();
    if (stream->postData() != nullptr) {
      hasPost_ = true;
      post_.assign(stream->postData(), stream->postData() + stream->postLength());
    }
    if (stream->headerBlock() != nullptr && stream->headerBlock()[0] != 0) {
      hasBlock_ = true;
      block_ = stream->headerBlock();
    }
    customHeaders_ = stream->HasCustomHeaders();
  }
  ~FetchJob() override {
    // WorkerEnded has to come before Release: once the reference is given up, stream_ may no
    // longer be valid.
    stream_->WorkerEnded();
    stream_->Release();
  }

  // The job owns itself once its thread has started and is deleted here when Fetch returns, so it
  // must come from new and StartWorker may not use the pointer afterwards.
  static void Run(FetchJob* job) {
    job->Fetch();
    delete job;
  }

  bool OnResponse(const HttpResponseInfo& info) override;
  bool OnBody(const uint8_t* data, size_t count) override;
  bool StopRequested() override { return stream_->cancelled(); }
  // A null reason is kept as empty text, which Fetch reads as no reason and reports with a bare
  // failure message.
  void OnFailed(const char* reason) override { failure_ = reason != nullptr ? reason : ""; }

 private:
  void Fetch();
  void Post(uint32_t code, int32_t value, const void* bytes = nullptr, size_t length = 0, bool text = false);
  void BuildHeaders(std::vector<std::string>* lines, bool* refused) const;

  UrlStream* stream_;
  StreamRegistry* registry_;
  uint32_t id_;
  std::string url_;
  int32_t kind_ = kUrlHttp;
  uint32_t flags_ = 0;
  bool hasPost_ = false;
  std::vector<uint8_t> post_;
  bool hasBlock_ = false;
  std::string failure_;  // why the transfer failed, as the client says
  std::string block_;
  // Turns off redirect following in Fetch, so a redirect answer comes to OnResponse and is handed
  // to the window thread instead.
  bool customHeaders_ = false;
  // What the answer said.
  bool opened_ = false;
  bool redirected_ = false;
  bool failedAnswer_ = false;
};

void FetchJob::Post(uint32_t code, int32_t value, const void* bytes, size_t length, bool text) {
  StreamMessage message;
  message.code = code;
  message.id = id_;
  message.value = value;
  if (bytes != nullptr) {
    // Text gets one extra byte for its terminator: a redirect URL of 20 bytes takes 21 here, while
    // the message value still says 20.
    message.bytes = static_cast<uint8_t*>(MemAlloc(length + (text ? 1 : 0)));
    // Without memory a failure still goes, without its reason.
    if (message.bytes == nullptr && code != kStreamMsgFailed) return;
    if (message.bytes != nullptr) {
      std::memcpy(message.bytes, bytes, length);
      if (text) message.bytes[length] = 0;
    }
  }
  StreamRegistry::PostIfAlive(registry_, message);
}

void FetchJob::BuildHeaders(std::vector<std::string>* lines, bool* refused) const {
  *refused = false;
  if (StartsWithNoCase(url_.c_str(), "http://") != nullptr || StartsWithNoCase(url_.c_str(), "https://") != nullptr) {
    lines->push_back("Referer: " + url_);
  }
  lines->push_back("x-vexil-version: 8,0,42,0");
  if (url_.size() > 4 && (EndsWithNoCase(url_, ".jpg") || EndsWithNoCase(url_, ".jpeg"))) {
    lines->push_back("Cache-Control: no-transform");
  }
  if (!hasPost_) return;
  const std::string length = std::to_string(post_.size());
  if (hasBlock_) {
    // The block: the content type, then the script's own headers. A
    // header line that is not an allowed name with a clean value is
    // dropped, so nothing in the block can add a reserved header.
    size_t end = block_.find_first_of("\r\n");
    // Without a line break end is npos, and the whole block is the content type. Given
    // "text/xml\r\nX-A: 1\r\nbad", the type is text/xml, "X-A: 1" is put to the name and value
    // checks, and "bad" is dropped for want of a colon and space.
    const std::string type = block_.substr(0, end);
    for (char c : type) {
      // Line breaks already ended the type, so this catches the other control characters, such as
      // a tab (9). One is enough to make Fetch post a failure without sending the request.
      if (uint8_t(c) < 32 || uint8_t(c) == 127) *refused = true;
    }
    lines->push_back("Content-type: " + type);
    while (end != std::string::npos) {
      const size_t start = block_.find_first_not_of("\r\n", end);
      if (start == std::string::npos) break;
      end = block_.find_first_of("\r\n", start);
      const std::string line = block_.substr(start, end == std::string::npos ? std::string::npos : end - start);
      const size_t colon = line.find(": ");
      if (colon == std::string::npos) continue;
      const std::string name = line.substr(0, colon);
      const std::string value = line.substr(colon + 2);
      if (IsAllowedHeaderName(name.c_str()) && IsAllowedHeaderValue(value.c_str())) lines->push_back(line);
    }
    lines->push_back("Content-length: " + length);
  } else if ((flags_ & kRequestAmfBody) != 0) {
    lines->push_back("Content-type: application/x-amf");
  } else {
    lines->push_back("Content-Type: application/x-www-form-urlencoded");
    lines->push_back("Content-length: " + length);
  }
}

bool FetchJob::OnResponse(const HttpResponseInfo& info) {
  if (kind_ == kUrlHttp) {
    if (IsRedirectStatus(info.status)) {
      // Only reached when redirects are not followed (custom headers).
      if (info.location != nullptr && info.location[0] != 0) {
        // A relative Location is taken against the URL that answered.
        StringBuffer location;
        JoinUrl(url_.c_str(), info.location, true, &location);
        Post(kStreamMsgRedirect, int32_t(location.Length()), location.Data(), location.Length(), true);
        redirected_ = true;
      } else {
        failedAnswer_ = true;
      }
      return false;
    }
    // The status goes out before it is judged, so the window thread hears of a 404 too. That
    // answer then stops the transfer with no Opened message, and Fetch posts Failed.
    Post(kStreamMsgStatus, info.status);
    if (info.status != 200) {
      failedAnswer_ = true;
      return false;
    }
    Post(kStreamMsgHeaders, 0, info.rawHeaders, std::strlen(info.rawHeaders), true);
  }
  Post(kStreamMsgOpened, 0);
  if (kind_ == kUrlHttp && info.finalUrl != nullptr && info.finalUrl[0] != 0) {
    Post(kStreamMsgFinalUrl, int32_t(std::strlen(info.finalUrl)), info.finalUrl, std::strlen(info.finalUrl), true);
  }
  // ftp announces its length as 0 (not known here).
  int32_t total = -1;
  if (kind_ == kUrlFtp) {
    total = 0;
  } else if (info.contentLength >= 0) {
    // Lengths past the 32-bit range are capped: 3000000000 is announced as 2147483647. An unknown
    // length stays -1.
    total = info.contentLength > INT32_MAX ? INT32_MAX : int32_t(info.contentLength);
  }
  Post(kStreamMsgLength, total);
  opened_ = true;
  return !stream_->cancelled();
}

bool FetchJob::OnBody(const uint8_t* data, size_t count) {
  if (stream_->cancelled()) return false;
  while (count > 0) {
    // A buffer of 150000 bytes leaves as messages of 65536, 65536 and 18928 bytes, in order.
    // Cancellation is tested once for the buffer, not between the pieces.
    const size_t n = count > size_t(kChunkBytes) ? size_t(kChunkBytes) : count;
    Post(kStreamMsgData, int32_t(n), data, n);
    data += n;
    count -= n;
  }
  return true;
}

void FetchJob::Fetch() {
  if (kind_ != kUrlHttp && kind_ != kUrlFtp) {
    // No request for other kinds: the stream opens and ends empty.
    Post(kStreamMsgOpened, 0);
    Post(kStreamMsgLength, 0);
    if (!stream_->cancelled()) {
      Post(kStreamMsgComplete, 0);
    } else {
      Post(kStreamMsgFailed, 0);
    }
    return;
  }
  std::vector<std::string> lines;
  bool refused = false;
  if (kind_ == kUrlHttp) BuildHeaders(&lines, &refused);
  if (refused) {
    Post(kStreamMsgFailed, 0);
    return;
  }
  std::vector<const char*> pointers;
  for (const std::string& line : lines) pointers.push_back(line.c_str());
  // The header list ends with a null pointer. The other pointers refer to text inside lines, so
  // lines must stay unchanged until HttpFetch returns.
  pointers.push_back(nullptr);
  HttpFetchRequest request;
  request.url = url_.c_str();
  request.headers = pointers.data();
  const bool amf = (flags_ & kRequestAmfBody) != 0;
  request.post = kind_ == kUrlHttp && (amf ? hasPost_ : !post_.empty());
  request.body = post_.data();
  request.bodyLength = post_.size();
  request.followRedirects = !customHeaders_;
  const HttpFetchResult result = HttpFetch(request, this);
  if (redirected_) return;
  // A refused status or a late cancellation ends as Failed even when the client itself reports
  // success, because Complete needs all four conditions.
  if (result == kFetchDone && opened_ && !failedAnswer_ && !stream_->cancelled()) {
    Post(kStreamMsgComplete, 0);
    return;
  }
  if (!failure_.empty()) {
    Post(kStreamMsgFailed, 0, failure_.c_str(), failure_.size(), true);
    return;
  }
  Post(kStreamMsgFailed, 0);
}

}  // namespace

bool UrlStream::StartWorker() {
  if (player_ == nullptr || player_->globals() == nullptr || player_->globals()->streams == nullptr) return false;
  FetchJob* job = new FetchJob(this, player_->globals()->streams);
  // The thread is detached, so returning true means only that a worker was started; the outcome
  // arrives later as stream messages.
  std::thread(&FetchJob::Run, job).detach();
  return true;
}

bool UrlStream::ReadLocalFile() {
  std::string text = requestUrl_.text.Data();
  if (text.find(':') == std::string::npos) text = "file://" + text;
  if (!SetFinalUrl(text.c_str())) return false;
  UrlString url;
  url.text.SetText(text.c_str());
  url.Parse();
  StringBuffer path;
  FileHandle file;
  if (!FileUrlToPosixPath(url, &path)) {
    OnError();
    return false;
  }
  if (const char* problem = LocalFileProblem(path.Data())) {
    failureReason_ = problem;
    OnError();
    return false;
  }
  if (!FileOpen(&file, path.Data(), kFileRead)) {
    failureReason_ = "it cannot be read";
    OnError();
    return false;
  }
  bool completed = false;
  if (OnOpen()) {
    SetTotalLength(int32_t(FileGetSize(file)));
    uint8_t* buffer = static_cast<uint8_t*>(MemAlloc(kChunkBytes));
    if (buffer != nullptr) {
      // done_ is tested before each read and again before OnComplete, so a stream that ends while
      // taking its data is neither read further nor completed.
      while (!done_) {
        const size_t n = FileRead(file, buffer, kChunkBytes);
        OnData(buffer, int32_t(n));  // the empty last read is passed on too
        if (n == 0) break;
      }
      MemFree(buffer);
      if (!done_) {
        OnComplete();
        completed = true;
      }
    }
  }
  FileClose(file);
  // A refused open, a failed buffer allocation and an early end all come here without completed
  // set, so they report an error. Cancel then runs after a success as well.
  if (!completed) OnError();
  Cancel();
  return completed;
}

}  // namespace vxm
