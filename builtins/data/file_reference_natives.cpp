// Tables 2204 (FileReference) and 2205 (FileReferenceList): the record and
// the read-only properties of a new FileReference, browse, upload,
// download and cancel; the list's browse for several files. The
// administrator's switches turn the classes off (false, nothing fires).
#include <memory>
#include <string>

#include "builtins/data/file_reference.h"
#include "builtins/language/geometry_makers.h"
#include "builtins/language/native_dispatchers.h"
#include "builtins/language/native_properties.h"
#include "core/memory/gc_root.h"
#include "core/memory/mem_alloc.h"
#include "core/script/conversions.h"
#include "core/script/member_lookup.h"
#include "core/script/script_object.h"
#include "core/script/security_context.h"
#include "net/request_filter.h"
#include "net/url_string.h"
#include "platform/system/file_io.h"
#include "player/interpreter/native_call.h"
#include "player/loading/url_stream.h"
#include "player/player.h"
#include "player/player_globals.h"
#include "player/security/movie_security.h"
#include "player/security/security_registry.h"

namespace vxm {

namespace {

// AttachRecord installs its getters under this number, which sends property reads back to
// FileReferenceNatives.
constexpr uint32_t kTableFileReference = 2204;

enum FileReferenceMethod {
  kBrowse = 0,
  kUpload = 1,
  kDownload = 2,
  kCancel = 3,
  kAttachRecord = 200,
  kName = 300,
  kType = 301,
  kSize = 303,
  kModificationDate = 304,
  kCreationDate = 305,
  kCreator = 307,
  // The properties are read-only because they name this index as their setter, and the dispatcher
  // returns on it without doing anything.
  kIgnoredSetter = 1000,
};

const AdminSettings& Admin(Player& player) {
  // The defaults are static because a reference to them is returned when the player has no
  // globals.
  static const AdminSettings kDefaults;
  return player.globals() != nullptr ? player.globals()->settings : kDefaults;
}

// The converted buffer is copied and freed here. A failed conversion gives the same empty text as
// an empty string.
std::string TextOf(Player& player, ScriptValue value) {
  char* text = ValueToCString(player, value.LookThrough());
  std::string out = text != nullptr ? text : "";
  MemFree(text);
  return out;
}

// The member as text; false when the object has no such member.
bool MemberText(Player& player, ScriptObject* object, const char* name, std::string* out) {
  ScriptValue value = ScriptValue::Undefined();
  // An undefined member counts as missing, while an empty text returns true. ParseFileTypeFilters
  // needs the difference: a missing macType is accepted, an empty one is refused.
  if (GetMemberByCName(player, object, name, &value, 0, nullptr) != 1 || value.IsUndefined()) return false;
  *out = TextOf(player, value);
  return true;
}

// The type list of browse: a non-empty array of {description, extension
// [, macType]}, macType on every entry or on none.
bool ParseFileTypeFilters(Player& player, ScriptValue value, std::vector<FileDialogType>* types) {
  value = value.LookThrough();
  if (!value.IsObject()) return false;
  ScriptObject* array = value.Object();
  const int32_t count = array->GetLength(player);
  // An empty array is refused, although the callers accept a filter argument that is left out or
  // undefined.
  if (count <= 0) return false;
  int withMacType = 0;
  for (int32_t i = 0; i < count; ++i) {
    ScriptValue element = ScriptValue::Undefined();
    if (!array->GetElement(player, i, &element) || !element.LookThrough().IsObject()) return false;
    ScriptObject* entry = element.LookThrough().Object();
    FileDialogType type;
    if (!MemberText(player, entry, "description", &type.description) || type.description.empty()) return false;
    if (!MemberText(player, entry, "extension", &type.extensions) || type.extensions.empty()) return false;
    if (MemberText(player, entry, "macType", &type.macType)) {
      if (type.macType.empty()) return false;
      ++withMacType;
    }
    types->push_back(std::move(type));
  }
  // With three entries of which two have a macType, 2 is neither 0 nor 3 and the list is refused.
  // The types may be partly filled by then, so callers discard the job.
  return withMacType == 0 || withMacType == count;
}

// The text resolved against the running movie's URL; false when it gives
// no http or https address.
bool ResolveTransferUrl(Player& player, const std::string& text, UrlString* out) {
  if (text.empty()) return false;
  const SecurityContextRecord* record = RecordOf(player.currentContext);
  if (record != nullptr && record->url.text.Data() != nullptr) {
    out->Resolve(text.c_str(), &record->url, true);
  } else {
    player.ResolveUrl(out, text.c_str());
  }
  const char* resolved = out->text.Data();
  // The kind and the prefix must both fit, so a text that resolves to a file: address is refused.
  return resolved != nullptr && out->kind == kUrlHttp &&
         (SkipUrlPrefix(resolved, "http://") != nullptr || SkipUrlPrefix(resolved, "https://") != nullptr);
}

bool RequestAllowed(Player& player, const std::string& text, const UrlString& resolved) {
  const SecurityContext* context = player.currentContext;
  if (context == nullptr) return true;
  return IsUrlRequestAllowed(text.c_str(), resolved, context->sandboxType, false, kRequestVariables).allowed;
}

// The object to equip comes as the first argument, not as thisValue. Its getters give nothing
// until Create has added the record.
void AttachRecord(NativeCall* call, FileJobList* list) {
  Player& player = *call->player;
  if (call->argc < 1 || !call->argv[0].LookThrough().IsObject()) return;
  ScriptObject* target = call->argv[0].LookThrough().Object();
  static const struct {
    const char* name;
    uint32_t getter;
  } kProperties[] = {{"name", kName},
                     {"type", kType},
                     {"size", kSize},
                     {"modificationDate", kModificationDate},
                     {"creationDate", kCreationDate},
                     {"creator", kCreator}};
  for (const auto& p : kProperties) {
    AddNativeProperty(player, target, p.name, kTableFileReference, p.getter, kIgnoredSetter, 0);
  }
  list->Create(target);
}

// The new Date becomes the result of the call passed in; only the temporary number is released
// here.
void NewDate(NativeCall* call, double time) {
  ScriptValue value;
  value.SetNumber(*call->player, time);
  ConstructScriptClassWithValues(call, "Date", &value, 1);
  value.Release();
}

// Size and dates are read from disk on each access, so they follow a file that changes after it
// was chosen. Without a path the result stays untouched.
void GetProperty(NativeCall* call, const FileReferenceRecord& record) {
  Player& player = *call->player;
  if (call->methodIndex == kName) {
    if (record.hasPath) call->result.SetStringForVersion(player, record.name.c_str(), player.GetCurrentVersion());
    return;
  }
  if (!record.hasPath) return;
  switch (call->methodIndex) {
    case kType:
      call->result.SetStringForVersion(player, record.type.c_str(), player.GetCurrentVersion());
      return;
    case kSize: {
      uint32_t size = 0;
      // A file that cannot be measured reports 0, unlike the dates, which are left unset on
      // failure.
      if (!FileGetSizeByPath(record.path.c_str(), &size)) size = 0;
      call->result.SetNumber(player, size);
      return;
    }
    case kModificationDate: {
      const double time = FileGetModificationTime(record.path.c_str());
      if (time != 0) NewDate(call, time);
      return;
    }
    case kCreationDate: {
      double time = 0;
      if (FileGetCreationTime(record.path.c_str(), &time)) NewDate(call, time);
      return;
    }
    default:
      return;  // creator: never known here
  }
}

bool Browse(NativeCall* call, FileJobList* list, FileReferenceRecord* record) {
  Player& player = *call->player;
  // Browse is refused only at 1, but Upload at anything except 0: with a setting of 2, a file can
  // be chosen but not uploaded.
  if (Admin(player).fileUploadDisable == 1) return false;
  auto job = std::make_unique<FileJob>();
  if (call->argc > 0 && !call->argv[0].IsUndefined() && !ParseFileTypeFilters(player, call->argv[0], &job->types)) {
    return false;
  }
  if (list->busy()) return false;
  job->kind = FileJob::kBrowse;
  job->record = record;
  // The pin keeps the object alive while the dialog is pending, even if the script drops it;
  // Finish removes it after the event.
  record->Pin();
  return list->Run(std::move(job));
}

bool Upload(NativeCall* call, FileReferenceRecord* record) {
  Player& player = *call->player;
  if (Admin(player).fileUploadDisable != 0) return false;
  // fileSelected is set by a browse, alone or through a list, so a path that came from a save
  // dialog does not qualify.
  if (!record->fileSelected || call->argc < 1) return false;
  const std::string text = TextOf(player, call->argv[0]);
  UrlString resolved;
  if (!ResolveTransferUrl(player, text, &resolved)) {
    record->Fire("onIOError");
    return false;
  }
  if (!RequestAllowed(player, text, resolved)) {
    record->FireSecurityError();
    return false;
  }
  return record->StartUpload(resolved.text.Data());
}

bool Download(NativeCall* call, FileJobList* list, FileReferenceRecord* record) {
  Player& player = *call->player;
  if (Admin(player).fileDownloadDisable != 0 || call->argc < 1) return false;
  const std::string text = TextOf(player, call->argv[0]);
  if (text.empty()) return false;
  std::string name;
  if (call->argc > 1) {
    name = TextOf(player, call->argv[1]);
    if (!IsValidDefaultFileName(name)) return false;
  }
  UrlString resolved;
  // An unusable address is remembered here and refused further down, after the record has
  // forgotten its earlier file, so that failing call clears name and type too.
  const bool usable = ResolveTransferUrl(player, text, &resolved);
  if (usable && !RequestAllowed(player, text, resolved)) {
    record->FireSecurityError();
    return false;
  }
  if (list->busy()) return false;
  record->ClearPath();
  record->fileSelected = false;
  // Reset here so that Finish sees only a cancel made after this call.
  record->cancelRequested = false;
  if (!usable) return false;
  record->url = resolved.text.Data();
  // An address ending in "/d/a.zip?x=1" suggests "a.zip"; one ending in "/d/" gives no name and
  // the call returns false.
  if (name.empty()) name = FileNameFromPath(record->url);
  if (name.empty()) return false;
  auto job = std::make_unique<FileJob>();
  job->kind = FileJob::kDownload;
  job->record = record;
  job->defaultName = name;
  // This pin covers the dialog and the transfer after it; completion, an error, a cancel or a
  // dismissed dialog removes it.
  record->Pin();
  return list->Run(std::move(job));
}

}  // namespace

void FileReferenceNatives(NativeCall* call) {
  Player& player = *call->player;
  const AdminSettings& admin = Admin(player);
  // With just one of the two transfers disabled the class stays usable for the other. This test
  // also precedes kAttachRecord, so a disabled class attaches no records.
  if (admin.localFileReadDisable == 1 || (admin.fileUploadDisable != 0 && admin.fileDownloadDisable != 0)) {
    call->result.SetBool(false);
    return;
  }
  FileJobList* list = FileJobList::Of(player);
  if (list == nullptr) return;
  // Handled before the lookup below, because the object has no record yet.
  if (call->methodIndex == kAttachRecord) {
    AttachRecord(call, list);
    return;
  }
  if (call->methodIndex == kIgnoredSetter) return;
  ScriptValue self = call->thisValue.LookThrough();
  FileReferenceRecord* record = self.IsObject() ? list->Find(self.Object()) : nullptr;
  if (record == nullptr) return;
  switch (call->methodIndex) {
    case kBrowse: call->result.SetBool(Browse(call, list, record)); return;
    case kUpload: call->result.SetBool(Upload(call, record)); return;
    case kDownload: call->result.SetBool(Download(call, list, record)); return;
    case kCancel: record->Cancel(); return;
    // Indices without a case of their own land in GetProperty, which ignores those it does not
    // know.
    default: GetProperty(call, *record); return;
  }
}

void FileReferenceListNatives(NativeCall* call) {
  Player& player = *call->player;
  if (call->methodIndex != 0) return;
  ScriptValue self = call->thisValue.LookThrough();
  if (!self.IsObject()) return;
  const AdminSettings& admin = Admin(player);
  if (admin.localFileReadDisable == 1 || admin.fileUploadDisable == 1) {
    call->result.SetBool(false);
    return;
  }
  auto job = std::make_unique<FileJob>();
  if (call->argc > 0 && !call->argv[0].IsUndefined() && !ParseFileTypeFilters(player, call->argv[0], &job->types)) {
    call->result.SetBool(false);
    return;
  }
  ScriptObject* object = self.Object();
  // The Array is built through a copy of the call, so its result does not overwrite the one this
  // method returns.
  NativeCall made = *call;
  made.result = ScriptValue::Undefined();
  // The fresh array is stored before the busy test, so a browse refused there still empties
  // fileList, while one refused for its filters leaves it alone.
  if (ConstructScriptClassWithValues(&made, "Array", nullptr, 0)) object->PutByName(player, "fileList", made.result, 0);
  made.result.Release();
  FileJobList* list = FileJobList::Of(player);
  if (list == nullptr || list->busy()) {
    call->result.SetBool(false);
    return;
  }
  job->kind = FileJob::kBrowseList;
  // The job takes a counted reference, which its destructor releases.
  object->AddRef();
  job->listObject = object;
  // The root covers the field inside the job, and handing the job to Run moves the unique_ptr but
  // not the job, so the address stays valid.
  job->root.reset(new GcRoot(player.collector(), &job->listObject, sizeof job->listObject));
  call->result.SetBool(list->Run(std::move(job)));
}

}  // namespace vxm
