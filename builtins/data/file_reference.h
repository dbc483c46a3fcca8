// FileReference and FileReferenceList: the native record of each script
// FileReference (its chosen file, its upload and download), the player's
// list of records and its one dialog job at a time, served once per frame.
// Every script-visible effect happens on the window thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "player/file_dialog_request.h"
#include "player/file_job_service.h"
#include "player/loading/file_download.h"
#include "player/loading/file_upload.h"

namespace vxm {

class GcRoot;
class GcWeakRef;
class Player;
class ScriptObject;
struct ScriptValue;
class FileJobList;

class FileReferenceRecord : public FileDownloadJob {
 public:
  FileReferenceRecord(FileJobList& list, ScriptObject* object);
  ~FileReferenceRecord() override;

  // The script object: the pinned one, else the one the weak reference
  // still reaches, else null.
  ScriptObject* Object() const;
  bool pinned() const { return pinned_ != nullptr; }
  void Pin();
  void Unpin();

  // The chosen file: path, name (its last part) and type (from its last ".").
  void SetPath(const std::string& path);
  void ClearPath();

  // Fires the event to the object's listeners (the object first, then the
  // extra values) in the object's security scope.
  void Fire(const char* event, const ScriptValue* extra = nullptr, int count = 0);
  void FireSecurityError();

  bool StartUpload(const std::string& url);
  bool StartDownload(const std::string& url);
  void Cancel();
  // Upload progress and end, and a download's pending progress.
  void Poll();

  // FileDownloadJob
  void OnDownloadOpen() override;
  void OnDownloadProgress(int64_t loaded, int64_t total) override;
  void OnDownloadComplete() override;
  void OnDownloadError(int32_t code) override;

  std::string path, name, type;
  bool hasPath = false;
  bool fileSelected = false;
  bool cancelRequested = false;
  std::string url;
  uint32_t transferId = 0;

 private:
  void FlushProgress();
  void StopDownloadStream();

  FileJobList& list_;
  GcWeakRef* objectRef_ = nullptr;
  ScriptObject* pinned_ = nullptr;  // counted; inside pinRoot_
  std::unique_ptr<GcRoot> pinRoot_;
  FileUpload upload_;
  bool uploading_ = false;
  bool uploadOpened_ = false;
  uint32_t uploadReported_ = 0;
  std::unique_ptr<FileDownloadClient> download_;
  uint32_t downloadStream_ = 0;
  bool downloadDone_ = false;
  bool progressPending_ = false;
  int64_t downloadLoaded_ = 0;
  int64_t downloadTotal_ = 0;
};

// One dialog: a browse for one file, for several (a FileReferenceList) or
// the save dialog of a download.
struct FileJob {
  enum Kind { kBrowse, kBrowseList, kDownload };
  enum State {
    kRunning = 1,
    kConfirmed = 2,   // the result is still to be taken
    kSelected = 3,    // onSelect to fire
    kCancelled = 4,   // onCancel to fire
    kSaveChosen = 5,  // onSelect to fire, then the download starts
    kSaveCancelled = 6,
  };
  Kind kind = kBrowse;
  int state = kRunning;
  FileReferenceRecord* record = nullptr;  // browse and download
  ScriptObject* listObject = nullptr;     // browse list: counted, inside root
  std::unique_ptr<GcRoot> root;
  std::vector<FileDialogType> types;
  std::string defaultName;
  std::vector<std::string> chosen;
  ~FileJob();
};

class FileJobList : public FileJobService {
 public:
  explicit FileJobList(Player& player) : player_(player) {}
  ~FileJobList() override;

  // The player's list, made by the first call that needs it (null when it
  // cannot be made).
  static FileJobList* Of(Player& player);

  Player& player() const { return player_; }
  FileReferenceRecord* Create(ScriptObject* object);
  FileReferenceRecord* Find(const ScriptObject* object) const;
  FileReferenceRecord* FindTransfer(uint32_t id) const;
  uint32_t NextTransferId() { return ++transferCounter_; }

  bool busy() const { return job_ != nullptr; }
  // Makes the dialog job current (refused while one is); its dialog shows
  // at the next service. True when started.
  bool Run(std::unique_ptr<FileJob> job);

  void Service() override;

 private:
  void ShowDialog(FileJob& job);
  void TakeResult(FileJob& job);
  void Finish(FileJob& job);
  void AddFilesToList(FileJob& job);
  int FindRecordIndex(const FileReferenceRecord* record) const;

  Player& player_;
  std::vector<std::unique_ptr<FileReferenceRecord>> records_;
  std::unique_ptr<FileJob> job_;
  uint32_t transferCounter_ = 0;
};

// Broadcasts the event to the object's listeners with the object as the
// first argument, then the extra values, in the object's security scope.
void FireFileEvent(Player& player, ScriptObject* object, const char* event, const ScriptValue* extra = nullptr,
                   int count = 0);

// The text after the last '/' or '\', cut at its first '?'; empty when the
// text has neither separator.
std::string FileNameFromPath(const std::string& path);
// The extension of a name from its last '.', with the dot; empty when none.
std::string FileTypeFromName(const std::string& name);
// A default download name a movie may give: no control character and none
// of / \ : * ? " < > % |.
bool IsValidDefaultFileName(const std::string& name);
// The chosen save path, or empty when it is no plain file name inside the
// folder the dialog chose ("." and ".." parts and the like are refused).
std::string SafeDownloadPath(const std::string& chosen);

}  // namespace vxm
