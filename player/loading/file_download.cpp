#include "player/loading/file_download.h"

#include "core/script/security_context.h"
#include "net/stream_registry.h"
#include "player/player.h"
#include "player/player_globals.h"
#include "player/security/access_request.h"

namespace vxm {

FileDownloadClient::FileDownloadClient(FileDownloadJob* job, std::string destinationPath)
    : job_(job), destination_(std::move(destinationPath)), partial_(destination_ + ".part") {}

FileDownloadClient::~FileDownloadClient() {
  if (fileOpen_) {
    FileClose(file_);
    FileDelete(partial_.c_str());
  }
}

UrlStream* FileDownloadClient::Start(Player& player, const char* url, SecurityContext* context,
                                     const char* requesterUrl, PolicyLoader* policies) {
  policies_ = policies;
  UrlStreamRequest request;
  request.url = url;
  request.loadContext.context = context;
  request.loadContext.kind = context != nullptr ? kLoadVariables : kLoadNone;
  request.loadContext.requesterUrl = requesterUrl;
  request.held = context != nullptr;
  UrlStream* stream = OpenUrlStream(player, this, request);
  if (stream == nullptr || !request.held) return stream;
  // The data-access decision on the URL comes before the fetch: a host
  // that refuses the movie never sees the request.
  StreamRegistry* registry = player.globals() != nullptr ? player.globals()->streams : nullptr;
  const uint32_t streamId = stream->id();
  auto* access = new AccessRequest(
      &player, context,
      [registry, streamId](AccessRequest&, bool allowed) {
        StreamTask* task = registry != nullptr ? registry->Acquire(streamId) : nullptr;
        if (task == nullptr) return;  // cancelled meanwhile
        auto* held = static_cast<UrlStream*>(task);
        if (allowed) {
          held->StartHeld();
        } else {
          held->FailRefused();
          held->OnError();
        }
        task->Release();
      },
      requesterUrl, url, context->exactDomains ? kAccessExact : kAccessExactLegacy, true, false);
  CheckDataAccess(access, policies);
  return stream;
}

bool FileDownloadClient::CheckStreamOpen(UrlStream& stream) {
  (void)stream;
  if (finished_) return false;
  // The bytes go to a file of its own until the download is whole.
  fileOpen_ = FileOpen(&file_, partial_.c_str(), kFileReadWriteCreateAlways);
  if (!fileOpen_) return false;
  if (job_ != nullptr) job_->OnDownloadOpen();
  return true;
}

void FileDownloadClient::SetStreamLength(UrlStream& stream, int32_t total) {
  (void)stream;
  if (totalKnown_) return;  // the first report counts
  totalKnown_ = true;
  total_ = total;
}

void FileDownloadClient::DeliverStreamData(UrlStream& stream, const uint8_t* data, int32_t count) {
  if (!fileOpen_ || count <= 0) return;
  if (FileWrite(file_, data, size_t(count)) != size_t(count)) writeFailed_ = true;
  written_ += count;
  if (job_ != nullptr && (stream.httpStatus() == 200 || stream.httpStatus() == 0)) {
    job_->OnDownloadProgress(written_, total_ > 0 ? total_ : -1);
  }
}

void FileDownloadClient::CompleteStream(UrlStream& stream) {
  if (finished_) return;
  const int32_t status = stream.httpStatus() != 0 ? stream.httpStatus() : 200;
  // Without a Content-Length (-1) or over ftp (0) the length is not known;
  // a known one must be met.
  const bool whole = total_ <= 0 || written_ == total_;
  bool ok = status == 200 && fileOpen_ && !writeFailed_ && whole;
  if (fileOpen_) {
    ok = FileClose(file_) && ok;
    fileOpen_ = false;
  }
  if (ok) {
    FileDelete(destination_.c_str());  // a move never replaces a file
    ok = FileMove(destination_.c_str(), partial_.c_str());
  }
  if (!ok) {
    FileDelete(partial_.c_str());
    Fail(-7);
    return;
  }
  finished_ = true;
  FileDelete((destination_ + ".tmp").c_str());
  if (job_ != nullptr) job_->OnDownloadComplete();
}

void FileDownloadClient::FailStream(UrlStream& stream) {
  (void)stream;
  if (finished_) return;
  if (fileOpen_) {
    FileClose(file_);
    fileOpen_ = false;
  }
  FileDelete(partial_.c_str());
  Fail(refused_ ? -6 : -7);
}

void FileDownloadClient::RefuseTarget(UrlStream& stream) {
  (void)stream;
  refused_ = true;
}

void FileDownloadClient::Fail(int32_t code) {
  finished_ = true;
  // The destination's old content comes back, if the job kept one.
  // Without one the destination was never touched and stays as it is.
  const std::string backup = destination_ + ".tmp";
  if (FileExists(backup.c_str())) {
    FileDelete(destination_.c_str());
    FileMove(destination_.c_str(), backup.c_str());
  }
  if (job_ != nullptr) job_->OnDownloadError(code);
}

}  // namespace vxm
