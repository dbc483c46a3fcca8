// A download of a file-reference job to disk: the stream's bytes go to a
// temporary file beside the destination, which replaces the destination
// only once the whole answer (status 200) has arrived. The destination's
// old content, kept by the job as destination + ".tmp", is put back when
// the download fails.
#pragma once

#include <cstdint>
#include <string>

#include "player/loading/url_stream.h"
#include "platform/system/file_io.h"

namespace vxm {

// What the download tells the file-reference job.
class FileDownloadJob {
 public:
  virtual ~FileDownloadJob() = default;
  virtual void OnDownloadOpen() {}
  virtual void OnDownloadProgress(int64_t loaded, int64_t total) { (void)loaded; (void)total; }
  virtual void OnDownloadComplete() {}
  // -6: the target refused the access; -7: the download failed.
  virtual void OnDownloadError(int32_t code) { (void)code; }
};

class FileDownloadClient : public UrlStreamClient {
 public:
  FileDownloadClient(FileDownloadJob* job, std::string destinationPath);
  ~FileDownloadClient() override;

  // Opens the stream (with the job's context for the access check).
  UrlStream* Start(Player& player, const char* url, SecurityContext* context, const char* requesterUrl,
                   PolicyLoader* policies);
  bool finished() const { return finished_; }

  bool CheckStreamOpen(UrlStream& stream) override;
  void DeliverStreamData(UrlStream& stream, const uint8_t* data, int32_t count) override;
  void SetStreamLength(UrlStream& stream, int32_t total) override;
  void CompleteStream(UrlStream& stream) override;
  void FailStream(UrlStream& stream) override;
  void ResolveTargetSprite(UrlStream& stream) override { stream.SetTargetSprite(this); }
  void RefuseTarget(UrlStream& stream) override;
  PolicyLoader* Policies() override { return policies_; }

 private:
  void Fail(int32_t code);

  FileDownloadJob* job_;
  std::string destination_;
  std::string partial_;
  PolicyLoader* policies_ = nullptr;
  FileHandle file_;
  bool fileOpen_ = false;
  bool writeFailed_ = false;
  bool refused_ = false;
  bool finished_ = false;
  int32_t total_ = 0;
  bool totalKnown_ = false;
  int64_t written_ = 0;
};

}  // namespace vxm
