#include "builtins/server/shared_object_natives.h"

#include <cmath>
#include <cstring>
#include <string>

#include "core/script/conversions.h"
#include "player/interpreter/native_call.h"
#include "core/memory/mem_alloc.h"
#include "core/script/prop_entry.h"
#include "core/script/script_object.h"
#include "player/security/security_registry.h"
#include "player/loading/clip_loading.h"
#include "player/player.h"
#include "server/connection/net_connection.h"
#include "server/amf/script_method_call.h"
#include "server/shared_objects/shared_object_paths.h"
#include "server/shared_objects/shared_object_usage.h"
#include "server/settings/storage_services.h"

namespace vxm {
namespace {

enum SharedObjectMethod {
  kConnect = 0,
  kSend = 1,
  kFlush = 2,
  kClose = 3,
  kGetSize = 4,
  kSetFps = 5,
  kClear = 6,
  kGetLocalLookup = 202,
  kGetRemoteLookup = 203,
  kGetLocalCreate = 204,
  kGetRemoteCreate = 205,
  kDeleteAll = 206,
  kGetDiskUsage = 207,
};

std::string ArgumentText(Player& player, ScriptValue v) {
  char* text = ValueToCString(player, v);
  std::string s = text != nullptr ? text : "";
  MemFree(text);
  return s;
}

bool IsGiven(ScriptValue v) { return !v.IsUndefined() && !v.IsNull(); }

// "SharedObject.Failed" to System.onStatus (the global object's when System
// is missing).
void ReportCreationFailure(Player& player) {
  ScriptObject* global = player.GetGlobalObject(true);
  if (global == nullptr) return;
  PropEntry* system = global->GetPropertyByName(player, "System");
  ScriptObject* target = system != nullptr && system->value.IsObject() ? system->value.Object() : global;
  ScriptValue info = ScriptValue::Undefined();
  if (!info.AssignNewObject(player)) return;
  info.Object()->PutStringByName(player, "code", "SharedObject.Failed");
  info.Object()->PutStringByName(player, "level", "error");
  info.Object()->PutStringByName(player, "description", "Could not create shared object.");
  CallObjectHandler(player, target, "onStatus", info);
  info.Clear();
}

struct LocalRequest {
  std::string name;
  std::string localPath;
  bool hasLocalPath = false;
  bool secure = false;
};

LocalRequest ReadLocalArguments(Player& player, const ScriptValue* args, int count) {
  LocalRequest r;
  if (count > 0) r.name = ArgumentText(player, args[0]);
  if (count > 1 && IsGiven(args[1])) {
    r.localPath = ArgumentText(player, args[1]);
    r.hasLocalPath = true;
  }
  r.secure = count > 2 && ToBoolean(player, args[2]);
  return r;
}

SecurityContextRecord* RunningRecord(Player& player) {
  SecurityContext* running = player.RunningContext();
  return running != nullptr ? static_cast<SecurityContextRecord*>(running->record) : nullptr;
}

// The paths of a getLocal for the running movie; false when refused.
bool LocalPaths(StorageServices& services, SecurityContextRecord* context, const LocalRequest& r, bool lookup,
                SharedObjectPaths* out) {
  if (context == nullptr) return false;
  // A secure object is only for movies served over https.
  if (r.secure && !IsHttpsUrl(context->url.text.Data())) return false;
  SharedObjectPathRequest request;
  request.context = context;
  request.name = r.name.c_str();
  request.localPath = r.hasLocalPath ? r.localPath.c_str() : nullptr;
  request.secure = r.secure;
  request.lookup = lookup;
  return services.BuildPaths(request, out);
}

void GetLocalLookup(NativeCall* call, StorageServices& services) {
  Player& player = *call->player;
  call->result = ScriptValue::Null();
  const LocalRequest r = ReadLocalArguments(player, call->argv, call->argc);
  SharedObjectPaths paths;
  if (!LocalPaths(services, RunningRecord(player), r, false, &paths)) return;
  if (SharedObject* found = services.registry.FindLocal(paths.identityPath, r.secure)) {
    call->result.SetObject(player, found->scriptObject());
  }
}

void GetLocalCreate(NativeCall* call, StorageServices& services) {
  Player& player = *call->player;
  if (call->argc < 3 || !call->argv[0].IsObject()) return;
  ScriptObject* object = call->argv[0].Object();
  if (object->classCode() != kClassObject || services.registry.Find(object) != nullptr) return;
  const LocalRequest r = ReadLocalArguments(player, call->argv + 1, call->argc - 1);
  SecurityContextRecord* context = RunningRecord(player);
  SharedObjectPaths paths;
  if (!LocalPaths(services, context, r, true, &paths) ||
      services.CreateLocalObject(object, paths, r.name.c_str(), r.secure, context) == nullptr) {
    ReportCreationFailure(player);
    return;
  }
  call->result.SetBool(true);
}

struct RemoteRequest {
  std::string name;
  std::string uri;  // completed against the movie's URL; empty when it cannot be
  std::string localPath;
  bool persistsLocally = false;  // a text persistence: the local path
  bool persistsOnServer = false;
  bool secure = false;

  uint32_t Flags() const {
    return (persistsLocally ? uint32_t(kSharedObjectPersistsLocally) : 0u) |
           (persistsOnServer ? uint32_t(kSharedObjectPersistsOnServer) : 0u) |
           (secure ? uint32_t(kSharedObjectSecure) : 0u);
  }
};

// name, uri, persistence, secure.
RemoteRequest ReadRemoteArguments(Player& player, const ScriptValue* args, int count, SecurityContextRecord* context) {
  RemoteRequest r;
  if (count > 0) r.name = ArgumentText(player, args[0]);
  if (count > 1 && IsGiven(args[1])) {
    const std::string movieUrl = context != nullptr && context->url.text.Data() != nullptr ? context->url.text.Data() : "";
    r.uri = CompleteServerUri(ExtractRtmpUrl(ArgumentText(player, args[1]).c_str()), movieUrl);
  }
  if (count > 2 && args[2].IsStringOrName()) {
    r.localPath = ArgumentText(player, args[2]);
    r.persistsLocally = r.persistsOnServer = true;
  } else if (count > 2 && ValueIsBoolean(args[2])) {
    r.persistsOnServer = args[2].BoolValue();
  }
  r.secure = count > 3 && ToBoolean(player, args[3]);
  return r;
}

// The paths of a getRemote: with the persistence path as local path when
// the object keeps a local copy.
bool RemotePaths(StorageServices& services, SecurityContextRecord* context, const RemoteRequest& r, bool lookup,
                 SharedObjectPaths* out) {
  if (context == nullptr || r.uri.empty()) return false;
  SharedObjectPathRequest request;
  request.context = context;
  request.remoteUri = r.uri.c_str();
  request.localPath = r.persistsLocally ? r.localPath.c_str() : nullptr;
  request.name = r.name.c_str();
  request.secure = r.secure;
  request.lookup = lookup;
  return services.BuildPaths(request, out);
}

void GetRemoteLookup(NativeCall* call, StorageServices& services) {
  Player& player = *call->player;
  call->result = ScriptValue::Null();
  SecurityContextRecord* context = RunningRecord(player);
  const RemoteRequest r = ReadRemoteArguments(player, call->argv, call->argc, context);
  SharedObjectPaths paths;
  if (!RemotePaths(services, context, r, false, &paths)) return;
  SharedObject* found = services.registry.FindRemote(paths.identityPath, r.uri, r.Flags());
  if (found == nullptr) return;
  if (((found->flags & kSharedObjectPersistsLocally) != 0) != r.persistsLocally) {
    found->NotifyStatus("SharedObject.BadPersistence", "error");
  }
  call->result.SetObject(player, found->scriptObject());
}

void GetRemoteCreate(NativeCall* call, StorageServices& services) {
  Player& player = *call->player;
  if (call->argc < 3 || !call->argv[0].IsObject()) return;
  ScriptObject* object = call->argv[0].Object();
  if (object->classCode() != kClassObject || services.registry.Find(object) != nullptr) return;
  SecurityContextRecord* context = RunningRecord(player);
  const RemoteRequest r = ReadRemoteArguments(player, call->argv + 1, call->argc - 1, context);
  SharedObjectPaths paths;
  SharedObject* peer = nullptr;
  if (RemotePaths(services, context, r, r.persistsLocally, &paths)) {
    peer = services.CreateObject(object, paths, r.name.c_str(), r.Flags(), context);
  }
  if (peer == nullptr) {
    ReportCreationFailure(player);
    return;
  }
  peer->uri = r.uri;
  call->result.SetBool(true);
}

// so.connect(connection [, parameter]): false unless a use request went out.
void Connect(NativeCall* call, SharedObject* peer) {
  Player& player = *call->player;
  call->result.SetBool(false);
  peer->Close(true);
  if (call->argc < 1 || !call->argv[0].IsObject() || !peer->IsRemote()) return;
  ScriptObject* object = call->argv[0].Object();
  NetConnection* connection = object->classCode() == kNetConnectionClassCode ? NetConnection::Of(object) : nullptr;
  if (connection == nullptr) return;
  std::string parameter;
  const bool hasParameter = call->argc > 1;
  if (hasParameter) parameter = ArgumentText(player, call->argv[1]);
  call->result.SetBool(peer->ConnectTo(connection, hasParameter ? &parameter : nullptr));
}

// deleteAll and getDiskUsage: for the settings site's own movies only.
void DomainUsage(NativeCall* call, StorageServices& services, bool deleteFirst) {
  Player& player = *call->player;
  SecurityContext* running = player.RunningContext();
  if (running == nullptr || !running->system || call->argc < 1 || !call->argv[0].IsStringOrName()) return;
  std::string url = ArgumentText(player, call->argv[0]);
  if (url.compare(0, 9, "http://a.") == 0) url.erase(7, 2);
  if (deleteFirst) DeleteDomainObjects(services, nullptr, url.c_str());
  call->result.SetNumber(player, double(GetDomainUsage(services, nullptr, url.c_str())));
}

void Flush(NativeCall* call, SharedObject* peer) {
  Player& player = *call->player;
  if ((peer->flags & kSharedObjectPersistsLocally) == 0) return;
  double minimum = call->argc > 0 && call->argv[0].IsNumber() ? ValueToNumber(player, call->argv[0]) : 0;
  if (!(minimum > 0)) minimum = 0;
  if (minimum > double(UINT32_MAX)) minimum = double(UINT32_MAX);
  const FlushResult result = peer->Flush(true, uint32_t(minimum));
  if (result == kFlushPending) {
    call->result.SetStringCopy(player, "pending", 8);
  } else {
    call->result.SetBool(result == kFlushDone);
  }
}

void Clear(Player& player, SharedObject* peer) {
  // A remote object first closes through its own (script) method.
  if (peer->IsRemote()) CallScriptMethod(player, peer->scriptObject(), "close", nullptr, 0, nullptr);
  if (!peer->CreateData()) return;
  peer->version = 0;
  peer->needsSave = true;
  peer->Flush(false, 0);
}

}  // namespace

void SharedObjectNatives(NativeCall* call) {
  Player& player = *call->player;
  StorageServices* services = StorageServices::Of(player);
  if (services == nullptr) return;
  switch (call->methodIndex) {
    case kGetLocalLookup: return GetLocalLookup(call, *services);
    case kGetLocalCreate: return GetLocalCreate(call, *services);
    case kDeleteAll: return DomainUsage(call, *services, true);
    case kGetDiskUsage: return DomainUsage(call, *services, false);
    case kGetRemoteLookup: return GetRemoteLookup(call, *services);
    case kGetRemoteCreate: return GetRemoteCreate(call, *services);
    default:
      break;
  }
  SharedObject* peer = call->thisValue.IsObject() ? services->registry.Find(call->thisValue.Object()) : nullptr;
  if (peer == nullptr) return;
  switch (call->methodIndex) {
    case kFlush: return Flush(call, peer);
    case kClose: return peer->Close(true);
    case kGetSize: return call->result.SetNumber(player, double(peer->ImageSize()));
    case kClear: return Clear(player, peer);
    case kConnect: return Connect(call, peer);
    case kSend: return peer->SendCall(call->argv, call->argc);
    case kSetFps:
      if (call->argc > 0) peer->SetFps(ValueToNumber(player, call->argv[0]));
      return;
    default:
      return;
  }
}

}  // namespace vxm
