#include "server/product/product_download.h"

#include <cctype>
#include <cstring>

#include "core/base/string_buffer.h"
#include "core/memory/garbage_collector.h"
#include "core/memory/gc_root.h"
#include "core/script/name_paths.h"
#include "core/script/script_object.h"
#include "core/script/security_scope.h"
#include "net/security_domains.h"
#include "player/capabilities.h"
#include "player/player.h"
#include "player/player_globals.h"
#include "player/security/security_scopes.h"
#include "server/settings/admin_config.h"
#include "server/product/product_install.h"
#include "server/amf/script_method_call.h"
#include "server/settings/storage_services.h"

namespace vxm {

const char kProductDownloadHost[] = "download.vexil.invalid";
const char kProductDownloadUrl[] = "https://download.vexil.invalid/bin/vexildownload.cgi";

namespace {

// A download larger than this is no component of ours.
constexpr size_t kMaxDownloadBytes = 64u << 20;

std::string Lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string DomainOf(const std::string& url) {
  StringBuffer text(url.c_str());
  SchemeList schemes;
  GetSecurityDomainOfUrl(schemes, &text, false);
  return text.Data() != nullptr ? Lower(text.Data()) : std::string();
}

}  // namespace

bool IsValidProductName(const std::string& name) {
  if (name.empty() || name.size() > 31) return false;
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

std::string GetProductInstallPath(const std::string& root, const std::string& name) {
  if (root.empty() || !IsValidProductName(name)) return {};
  const std::string lower = Lower(name);
  std::string path = root;
  if (path.back() != '/') path += '/';
  return path + kProductDownloadHost + "/bin/" + lower + "/" + lower;
}

ProductDownload::ProductDownload(Player& player) : player_(player) {}

ProductDownload::~ProductDownload() {
  StopLoad();
  delete listenerRoot_;
  listener_.Clear();
}

bool ProductDownload::Start(const ScriptValue* argv, int32_t argc) {
  if (argc < 1 || !argv[0].IsObject() || argv[0].Object() == nullptr) return false;
  listener_.Assign(argv[0]);
  listenerRoot_ = new GcRoot(player_.collector(), &listener_, sizeof listener_);
  if (argc > 1 && argv[1].IsStringOrName()) name_ = ScriptValueText(player_, argv[1]);
  if (!IsValidProductName(name_)) return false;
  name_ = Lower(name_);
  if (argc > 2 && argv[2].IsStringOrName()) param_ = ScriptValueText(player_, argv[2]);
  StorageServices* services = StorageServices::Of(player_);
  return services != nullptr && services->settings.RequestProductPanel();
}

std::string ProductDownload::BuildDownloadUrl() const {
  std::string base = kProductDownloadUrl;
  const PlayerGlobals* globals = player_.globals();
  const std::string configured = globals != nullptr ? AdminConfig::GetProductDownloadUrl(*globals, name_.c_str()) : std::string();
  if (Lower(configured.substr(0, 8)) == "https://" && DomainOf(configured) == DomainOf(kProductDownloadUrl)) {
    base = configured;
  }
  StringBuffer capabilities;
  CapabilitiesRecord record;
  BuildCapabilitiesQuery(&record, player_, &capabilities);
  const char* query = capabilities.Data() != nullptr ? capabilities.Data() : "";
  const char* join = base.find('?') != std::string::npos ? "&" : "?";
  return base + join + "product=" + name_ + "&signed=true&" + query;
}

int ProductDownload::HandlePanelCall(int32_t message, ScriptValue* value) {
  if (message == 0) {
    if (value == nullptr || !value->AssignNewObject(player_)) return 0;
    ScriptObject* info = value->Object();
    info->PutStringByName(player_, "name", name_.c_str());
    info->PutStringByName(player_, "url", BuildDownloadUrl().c_str());
    info->PutStringByName(player_, "domain", kProductDownloadHost);
    info->PutStringByName(player_, "param", param_.c_str());
    info->PutNumberByName(player_, "mode", 3);
    return 0;
  }
  if (message != 1) return 1;
  if (value == nullptr || value->IsUndefined()) {
    SendStatus(4, "Download.Failed");
    return 1;
  }
  if (value->IsNumber()) {
    const double number = value->NumberValue();
    if (number == 0) SendStatus(0, "Download.Complete");
    else if (number == 1) SendStatus(1, "Download.Cancelled");
    else SendStatus(int32_t(number), "Download.Failed");
    return 1;
  }
  if (!value->IsObject() || value->Object() == nullptr) return 1;
  ScriptObject* call = value->Object();
  if (call->GetPropertyByName(player_, "start") != nullptr) {
    StartLoad();
    return 0;
  }
  if (call->GetPropertyByName(player_, "finish") != nullptr) {
    const bool whole = hasData_ && expected_ != 0 && received_ == expected_;
    call->PutNumberByName(player_, "error", whole ? Install() : kProductIncomplete);
    return 0;
  }
  call->PutNumberByName(player_, "position", received_);
  call->PutNumberByName(player_, "length", expected_);
  return 0;
}

std::string ProductDownload::InstallRoot() const {
  StorageServices* services = StorageServices::Of(player_);
  return services != nullptr ? services->roots().objectRoot : std::string();
}

std::string ProductDownload::GetInstallPath() const { return GetProductInstallPath(InstallRoot(), name_); }

int ProductDownload::Install() {
  const std::string path = GetInstallPath();
  if (path.empty()) return kProductNotWritten;
  return InstallComponent(player_.globals(), path, InstallRoot(), data_.data(), data_.size());
}

void ProductDownload::SendStatus(int32_t level, const char* code) {
  NoSecurityScope leave(player_);
  if (!listener_.IsObject() || listener_.Object() == nullptr) return;
  ScriptObject* listener = listener_.Object();
  SecurityScope scope(player_, listener->GetSecurityOwner());
  ScriptValue event = ScriptValue::Undefined();
  if (!event.AssignNewObject(player_)) return;
  event.Object()->PutStringByName(player_, "code", code);
  event.Object()->PutNumberByName(player_, "level", level);
  CallScriptMethod(player_, listener, "onStatus", &event, 1, nullptr);
  event.Clear();
}

// ---- the load

void ProductDownload::StartLoad() {
  StopLoad();
  hasData_ = false;
  data_.clear();
  incoming_.clear();
  received_ = expected_ = 0;
  const std::string url = BuildDownloadUrl() + "&what=appl";
  UrlStreamRequest request;
  request.url = url.c_str();
  request.flags = kRequestProductDownload;
  UrlStream* stream = OpenUrlStream(player_, this, request);
  if (stream == nullptr || stream->done()) {
    FailLoad();
    return;
  }
  streamId_ = stream->id();
}

void ProductDownload::StopLoad() {
  StreamRegistry* streams = player_.globals() != nullptr ? player_.globals()->streams : nullptr;
  StreamTask* task = streams != nullptr && streamId_ != 0 ? streams->Acquire(streamId_) : nullptr;
  streamId_ = 0;
  if (task == nullptr) return;
  if (auto* stream = dynamic_cast<UrlStream*>(task)) stream->Stop();
  task->Release();
}

void ProductDownload::FailLoad() {
  streamId_ = 0;
  hasData_ = false;
  data_.clear();
  incoming_.clear();
  received_ = expected_ = -1;
}

bool ProductDownload::CheckStreamOpen(UrlStream& stream) {
  (void)stream;
  return true;
}

void ProductDownload::SetStreamLength(UrlStream& stream, int32_t total) {
  (void)stream;
  if (received_ >= 0) expected_ = total;
}

void ProductDownload::DeliverStreamData(UrlStream& stream, const uint8_t* data, int32_t count) {
  if (count <= 0 || received_ < 0) return;
  if (incoming_.size() + size_t(count) > kMaxDownloadBytes) {
    stream.Stop();
    FailLoad();
    return;
  }
  incoming_.insert(incoming_.end(), data, data + count);
  received_ = int32_t(incoming_.size());
}

void ProductDownload::CompleteStream(UrlStream& stream) {
  const int32_t status = stream.httpStatus();
  if (received_ < 0 || (status != 0 && status != 200)) {
    FailLoad();
    return;
  }
  streamId_ = 0;
  data_ = std::move(incoming_);
  incoming_.clear();
  hasData_ = true;
  received_ = expected_ = int32_t(data_.size());
}

void ProductDownload::FailStream(UrlStream& stream) {
  (void)stream;
  FailLoad();
}

}  // namespace vxm
