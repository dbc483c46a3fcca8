/*
 * Runs file dialogs, uploads and downloads for script objects and turns their outcomes into script
 * events. FileJobList::Service drives it: it shows the current job's dialog, takes the result,
 * fires onSelect or onCancel, then drops records whose object is gone and polls the rest. A chosen
 * save path leads straight from onSelect to StartDownload, while an upload waits for its own
 * StartUpload call. A record reaches its object weakly and pins it while a dialog or transfer is
 * pending, so a path that ends one must also unpin.
 */
#include "builtins/data/file_reference.h"

#include <new>

#include "core/memory/garbage_collector.h"
#include "core/memory/gc_root.h"
#include "builtins/language/geometry_makers.h"
#include "core/script/member_lookup.h"
#include "player/interpreter/native_call.h"
#include "player/movie/sprite.h"
#include "player/timeline/timeline_thread.h"
#include "core/script/script_object.h"
#include "core/script/security_scope.h"
#include "player/interpreter/broadcast.h"
#include "player/player.h"
#include "player/player_globals.h"
#include "player/security/access_request.h"
#include "player/security/movie_security.h"
#include "player/security/security_registry.h"
#include "platform/system/clock.h"
#include "net/stream_registry.h"

namespace vxm {

namespace {

// The pointer belongs to the context's record, so it is good only as long as that text stays
// unchanged. A missing record or URL gives "" rather than null.
const char* MovieUrlOf(const SecurityContext* context) {
  const SecurityContextRecord* record = RecordOf(context);
  return record != nullptr && record->url.text.Data() != nullptr ? record->url.text.Data() : "";
}

// A stream returned here carries a reference that the caller must release. Id 0 stands for no
// stream.
UrlStream* AcquireStream(Player& player, uint32_t id) {
  StreamRegistry* registry = player.globals() != nullptr ? player.globals()->streams : nullptr;
  if (registry == nullptr || id == 0) return nullptr;
  return static_cast<UrlStream*>(registry->Acquire(id));
}

}  // namespace

void FireFileEvent(Player& player, ScriptObject* object, const char* event, const ScriptValue* extra, int count) {
  if (object == nullptr || player.destroying) return;
  object->AddRef();  // the handlers may drop every other reference
  SecurityScope scope(player, object->GetSecurityOwner());
  ScriptValue args[4];
  args[0].SetObject(player, object);
  // The object takes the first of the four slots, which leaves three for extra values: a count of
  // 5 passes 3 extras and broadcasts 4 arguments.
  const int n = count < 3 ? count : 3;
  for (int i = 0; i < n; ++i) args[i + 1] = extra[i];
  BroadcastByName(player, object, event, args, 1 + n, false);
  object->Release();
}

// The query is cut after the last separator is found: "/d/a.txt?v=2" gives "a.txt". A text ending
// in a separator gives an empty name.
std::string FileNameFromPath(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return std::string();
  std::string name = path.substr(slash + 1);
  const size_t query = name.find('?');
  if (query != std::string::npos) name.resize(query);
  return name;
}

// The last dot decides, so "a.tar.gz" gives ".gz" and "a." gives ".".
std::string FileTypeFromName(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

bool IsValidDefaultFileName(const std::string& name) {
  // Bytes are read as unsigned because, where char is signed, those above 0x7F would be negative
  // and fail the control character test. An empty name passes, and Download then takes a name from
  // the address.
  for (unsigned char c : name) {
    if (c < 0x20) return false;
    for (const char* bad = "/\\:*?\"<>%|"; *bad != 0; ++bad) {
      if (c == static_cast<unsigned char>(*bad)) return false;
    }
  }
  return true;
}

std::string SafeDownloadPath(const std::string& chosen) {
  const size_t slash = chosen.rfind('/');
  if (slash == std::string::npos) return std::string();
  const std::string name = chosen.substr(slash + 1);
  // "/d/a.txt" comes back whole, while "/d/" and "/d/.." come back empty, which TakeResult turns
  // into a cancelled save.
  if (name.empty() || name == "." || name == "..") return std::string();
  return chosen;
}

// FileReferenceRecord

FileReferenceRecord::FileReferenceRecord(FileJobList& list, ScriptObject* object)
    : list_(list), objectRef_(new GcWeakRef(list.player().collector(), object)) {
  // The root covers the address of pinned_ itself, so a record must stay at one place in memory
  // for its whole life.
  pinRoot_.reset(new GcRoot(list.player().collector(), &pinned_, sizeof pinned_));
}

FileReferenceRecord::~FileReferenceRecord() {
  upload_.Stop();
  StopDownloadStream();
  download_.reset();
  Unpin();
  pinRoot_.reset();
  delete objectRef_;
}

ScriptObject* FileReferenceRecord::Object() const {
  if (pinned_ != nullptr) return pinned_;
  return objectRef_ != nullptr ? static_cast<ScriptObject*>(objectRef_->target()) : nullptr;
}

// Pins do not nest: a second call does nothing, and one Unpin undoes them however many calls were
// made.
void FileReferenceRecord::Pin() {
  ScriptObject* object = Object();
  if (object == nullptr || pinned_ != nullptr) return;
  object->AddRef();
  pinned_ = object;
}

void FileReferenceRecord::Unpin() {
  ScriptObject* object = pinned_;
  // The field is cleared before the release, so code run by dropping the last reference no longer
  // finds the object here.
  pinned_ = nullptr;
  if (object != nullptr) object->Release();
}

// "/d/pic.jpg" gives the name "pic.jpg" and the type ".jpg". fileSelected is left to the caller,
// so a save destination does not count as a file picked for upload.
void FileReferenceRecord::SetPath(const std::string& chosen) {
  path = chosen;
  name = FileNameFromPath(chosen);
  type = FileTypeFromName(name);
  hasPath = true;
}

void FileReferenceRecord::ClearPath() {
  path.clear();
  name.clear();
  type.clear();
  hasPath = false;
}

void FileReferenceRecord::Fire(const char* event, const ScriptValue* extra, int count) {
  FireFileEvent(list_.player(), Object(), event, extra, count);
}

void FileReferenceRecord::FireSecurityError() {
  ScriptValue text;
  text.SetStringForVersion(list_.player(), "securitySandboxError", 8);
  Fire("onSecurityError", &text, 1);
  text.Release();
}

// True means that the access check was handed on, not that bytes are moving. The pin taken here
// lasts until the check or the upload fails, or Poll sees the end.
bool FileReferenceRecord::StartUpload(const std::string& target) {
  Player& player = list_.player();
  ScriptObject* object = Object();
  if (object == nullptr) return false;
  url = target;
  Pin();
  transferId = list_.NextTransferId();
  SecurityContext* context = object->GetSecurityOwner();
  // The callback keeps the list and the transfer id instead of the record, which may be erased or
  // busy with a newer transfer by the time the answer comes. FindTransfer then finds no match and
  // the answer is dropped.
  FileJobList* list = &list_;
  const uint32_t id = transferId;
  auto* request = new AccessRequest(
      &player, context,
      [list, id](AccessRequest&, bool allowed) {
        FileReferenceRecord* record = list->FindTransfer(id);
        if (record == nullptr) return;
        if (!allowed) {
          record->FireSecurityError();
          record->Unpin();
          return;
        }
        record->cancelRequested = false;
        // Poll measures against these two fields, so they are reset before the upload starts; a
        // leftover uploadOpened_ would suppress the new onOpen.
        record->uploadOpened_ = false;
        record->uploadReported_ = 0;
        record->uploading_ = record->upload_.Start(record->url, record->path, record->name, timeGetTime());
        if (!record->uploading_) {
          record->Fire("onIOError");
          record->Unpin();
        }
      },
      MovieUrlOf(context), target.c_str(), context != nullptr && context->exactDomains ? kAccessExact : kAccessExactLegacy,
      true, false);
  CheckDataAccess(request, player.policyLoader());
  return true;
}

// The destination is the local path; the address is read from url, which must be set beforehand.
// Nothing is pinned here, so the caller passes a record that is pinned already and the end of the
// download unpins it.
bool FileReferenceRecord::StartDownload(const std::string& destination) {
  Player& player = list_.player();
  ScriptObject* object = Object();
  if (object == nullptr) return false;
  // A download still running ends before its client goes.
  StopDownloadStream();
  download_ = std::make_unique<FileDownloadClient>(this, destination);
  downloadDone_ = false;
  progressPending_ = false;
  downloadLoaded_ = downloadTotal_ = 0;
  SecurityContext* context = object->GetSecurityOwner();
  UrlStream* stream = download_->Start(player, url.c_str(), context, MovieUrlOf(context), player.policyLoader());
  downloadStream_ = stream != nullptr ? stream->id() : 0;
  transferId = downloadStream_;
  // Start may have reported its own failure, which sets downloadDone_. Only a null stream without
  // such a report becomes -7, and so onIOError.
  if (stream == nullptr && !downloadDone_) OnDownloadError(-7);
  return true;
}

void FileReferenceRecord::StopDownloadStream() {
  if (UrlStream* stream = AcquireStream(list_.player(), downloadStream_)) {
    if (!stream->done()) stream->Stop();
    stream->Release();
  }
}

// An upload is merely told to stop, and the next Poll clears uploading_ and unpins. A download is
// closed at once. Finish also reads cancelRequested, so a cancel made in onSelect keeps the
// download from starting.
void FileReferenceRecord::Cancel() {
  cancelRequested = true;
  if (uploading_) upload_.Stop();
  if (download_ != nullptr && !downloadDone_) {
    StopDownloadStream();
    downloadDone_ = true;
    progressPending_ = false;
    Unpin();
  }
}

void FileReferenceRecord::Poll() {
  Player& player = list_.player();
  if (uploading_) {
    const FileUpload::State& state = upload_.state();
    if (cancelRequested) {
      uploading_ = false;  // a cancelled upload ends without events
      Unpin();
    } else {
      if (state.started.load() && !uploadOpened_) {
        uploadOpened_ = true;
        Fire("onOpen");
      }
      const uint32_t done = state.bytesDone.load();
      // A count is reported only when it has changed and is not zero: polls reading 0, 500, 500
      // and 900 fire onProgress twice, with 500 and 900.
      if (uploadOpened_ && done != uploadReported_ && done != 0) {
        uploadReported_ = done;
        ScriptValue counts[2];
        counts[0].SetNumber(player, done);
        counts[1].SetNumber(player, state.bytesTotal.load());
        Fire("onProgress", counts, 2);
      }
      // One poll can fire onOpen, onProgress and the end event in that order, when an upload
      // starts and finishes between two polls.
      if (state.done.load() && !upload_.running()) {
        // Cleared before the end event, so a cancel from its handler does not stop an upload that
        // has already ended.
        uploading_ = false;
        const int32_t status = state.httpStatus.load();
        if (!state.failed.load()) {
          Fire("onComplete");
        } else if (status != 0) {
          // A failure with a status, say 404, passes that number to onHTTPError; a failure with
          // status 0 becomes onIOError.
          ScriptValue code;
          code.SetNumber(player, status);
          Fire("onHTTPError", &code, 1);
        } else {
          Fire("onIOError");
        }
        Unpin();
      }
    }
  }
  if (progressPending_) FlushProgress();
  // The client is freed here and not where downloadDone_ is set, because those places can be
  // running inside one of its own callbacks.
  if (downloadDone_ && download_ != nullptr) {
    download_.reset();
    downloadStream_ = 0;
  }
}

void FileReferenceRecord::FlushProgress() {
  progressPending_ = false;
  ScriptValue counts[2];
  counts[0].SetNumber(list_.player(), double(downloadLoaded_));
  counts[1].SetNumber(list_.player(), double(downloadTotal_));
  Fire("onProgress", counts, 2);
}

void FileReferenceRecord::OnDownloadOpen() { Fire("onOpen"); }

// Nothing fires here. Several reports between two polls merge into one onProgress with the latest
// numbers, and a negative total is stored as 0.
void FileReferenceRecord::OnDownloadProgress(int64_t loaded, int64_t total) {
  downloadLoaded_ = loaded;
  downloadTotal_ = total < 0 ? 0 : total;
  progressPending_ = true;
}

void FileReferenceRecord::OnDownloadComplete() {
  if (downloadDone_) return;
  // Pending progress goes out first, so the last byte count reaches the script before onComplete.
  if (progressPending_) FlushProgress();
  downloadDone_ = true;
  Fire("onComplete");
  Unpin();
}

// Code -6 fires onSecurityError and -7 fires onIOError; other codes end the download without an
// event. Pending progress is dropped in each case.
void FileReferenceRecord::OnDownloadError(int32_t code) {
  if (downloadDone_) return;
  progressPending_ = false;
  downloadDone_ = true;
  if (code == -6) {
    FireSecurityError();
  } else if (code == -7) {
    Fire("onIOError");
  }
  Unpin();
}

// FileJob

FileJob::~FileJob() {
  if (listObject != nullptr) listObject->Release();
  // The root member is destroyed after this body and still covers the field, so the released
  // pointer must not stay in it.
  listObject = nullptr;
}

// FileJobList

FileJobList::~FileJobList() {
  // The job goes first because it points at a record without owning it.
  job_.reset();
  records_.clear();
}

FileJobList* FileJobList::Of(Player& player) {
  // A failed allocation leaves the field null, so the next call tries again.
  if (player.fileJobs == nullptr) player.fileJobs = new (std::nothrow) FileJobList(player);
  return static_cast<FileJobList*>(player.fileJobs);
}

FileReferenceRecord* FileJobList::Create(ScriptObject* object) {
  if (FileReferenceRecord* existing = Find(object)) return existing;
  // Records sit behind unique_ptr so that the raw pointers held by jobs survive growth of the
  // vector.
  records_.push_back(std::make_unique<FileReferenceRecord>(*this, object));
  return records_.back().get();
}

FileReferenceRecord* FileJobList::Find(const ScriptObject* object) const {
  // Records whose object is gone also answer null, so a search for null would match one of them.
  if (object == nullptr) return nullptr;
  for (const auto& record : records_) {
    if (record->Object() == object) return record.get();
  }
  return nullptr;
}

FileReferenceRecord* FileJobList::FindTransfer(uint32_t id) const {
  for (const auto& record : records_) {
    if (record->transferId == id) return record.get();
  }
  return nullptr;
}

// A refused job is destroyed with the parameter, but a pin on its record would remain, so callers
// check busy() before pinning.
bool FileJobList::Run(std::unique_ptr<FileJob> job) {
  if (job_ != nullptr || job == nullptr) return false;
  job->state = FileJob::kRunning;
  job_ = std::move(job);
  return true;
}

// The dialog of a new job, shown by the frame service once the script that
// asked for it has returned; it blocks this thread until it closes.
void FileJobList::ShowDialog(FileJob& job) {
  FileDialogRequest request;
  request.mode = job.kind == FileJob::kDownload ? kFileDialogSave : kFileDialogBrowse;
  request.multiple = job.kind == FileJob::kBrowseList;
  request.types = job.types;
  request.startPath = job.defaultName;
  ScriptObject* owner = job.kind == FileJob::kBrowseList ? job.listObject
                                                         : (job.record != nullptr ? job.record->Object() : nullptr);
  request.requester = owner != nullptr ? owner->GetSecurityOwner() : nullptr;
  std::vector<std::string> paths;
  // A confirmed dialog without a path counts as cancelled.
  const bool chosen = player_.ShowFileDialog(request, &paths) && !paths.empty();
  job.chosen = std::move(paths);
  if (chosen) {
    job.state = FileJob::kConfirmed;
  } else {
    job.state = job.kind == FileJob::kDownload ? FileJob::kSaveCancelled : FileJob::kCancelled;
  }
}

void FileJobList::TakeResult(FileJob& job) {
  switch (job.kind) {
    case FileJob::kBrowse:
      if (job.chosen.empty() || job.record == nullptr) {
        job.state = FileJob::kCancelled;
        return;
      }
      job.record->SetPath(job.chosen.front());
      job.record->fileSelected = true;
      job.state = FileJob::kSelected;
      return;
    case FileJob::kDownload: {
      const std::string destination = job.chosen.empty() ? std::string() : SafeDownloadPath(job.chosen.front());
      if (destination.empty() || job.record == nullptr) {
        job.state = FileJob::kSaveCancelled;
        return;
      }
      job.record->SetPath(destination);
      job.state = FileJob::kSaveChosen;
      return;
    }
    case FileJob::kBrowseList:
      job.state = job.chosen.empty() ? FileJob::kCancelled : FileJob::kSelected;
      return;
  }
}

void FileJobList::Finish(FileJob& job) {
  if (job.kind == FileJob::kBrowseList) {
    // The files are added before onSelect fires, so its handlers find them in fileList.
    if (job.state == FileJob::kSelected) AddFilesToList(job);
    FireFileEvent(player_, job.listObject, job.state == FileJob::kSelected ? "onSelect" : "onCancel");
    return;
  }
  FileReferenceRecord* record = job.record;
  // The record may have been erased while the job waited. The search compares addresses without
  // reading through the pointer, so it must come before the first use.
  if (record == nullptr || FindRecordIndex(record) < 0) return;
  switch (job.state) {
    case FileJob::kSelected:
      record->Fire("onSelect");
      record->Unpin();
      return;
    case FileJob::kSaveChosen:
      record->Fire("onSelect");
      // The object may have gone meanwhile, or cancelled.
      if (record->Object() != nullptr && !record->cancelRequested) {
        record->StartDownload(record->path);
      } else {
        record->Unpin();
      }
      return;
    default:
      // Both kCancelled and kSaveCancelled end up here.
      record->Fire("onCancel");
      record->Unpin();
      return;
  }
}

// Each chosen path becomes a new FileReference in the list's fileList.
void FileJobList::AddFilesToList(FileJob& job) {
  Player& player = player_;
  ScriptObject* list = job.listObject;
  Sprite* root = player.levelZero();
  if (list == nullptr || root == nullptr) return;
  SecurityScope scope(player, list->GetSecurityOwner());
  for (const std::string& path : job.chosen) {
    NativeCall call{&player, static_cast<TimelineThread*>(root), 0, nullptr, false,
                    ScriptValue::Undefined(), ScriptValue::Undefined(), 0};
    // A file whose object cannot be made is skipped and the remaining ones still go in.
    if (!ConstructScriptClassWithValues(&call, "vexil.net.FileReference", nullptr, 0)) continue;
    ScriptObject* object = call.result.IsObject() ? call.result.Object() : nullptr;
    // The record is attached while the object is constructed, so here it is looked up, not
    // created.
    if (FileReferenceRecord* record = Find(object)) {
      record->SetPath(path);
      record->fileSelected = true;
    }
    // fileList is read again for each file, so the entry goes to the array the list holds at that
    // moment.
    ScriptValue files = ScriptValue::Undefined();
    if (GetMemberByCName(player, list, "fileList", &files, 0, nullptr) == 1 && files.LookThrough().IsObject()) {
      files.LookThrough().Object()->AppendElement(player, call.result, 0);
    }
    call.result.Release();
  }
}

int FileJobList::FindRecordIndex(const FileReferenceRecord* record) const {
  for (size_t i = 0; i < records_.size(); ++i) {
    if (records_[i].get() == record) return int(i);
  }
  return -1;
}

void FileJobList::Service() {
  if (job_ != nullptr && job_->state == FileJob::kRunning) ShowDialog(*job_);
  if (job_ != nullptr && job_->state != FileJob::kRunning) {
    // The job leaves the list first: its events may start the next one.
    std::unique_ptr<FileJob> job = std::move(job_);
    if (job->state == FileJob::kConfirmed) TakeResult(*job);
    Finish(*job);
  }
  // Poll fires events whose handlers may add records, so the size is read again on each turn and
  // no iterator is kept. After an erase the next record slides into place i, hence no increment.
  for (size_t i = 0; i < records_.size();) {
    FileReferenceRecord* record = records_[i].get();
    if (!record->pinned() && record->Object() == nullptr) {
      records_.erase(records_.begin() + long(i));
      continue;
    }
    record->Poll();
    ++i;
  }
}

}  // namespace vxm
