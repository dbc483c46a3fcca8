// Local shared objects of 10,000 number properties: flush (time and file
// size), getLocal of the stored object (its file read back), and the change
// tracking of writes to 10,000 slots of its data, as one frame's scripts
// would make them; and the batch of a remote object's 10,000 changed slots
// as it is built for its server.
//
// bench-links: vxm_server vxm_builtins vxm_tools
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/memory/gc_root.h"
#include "core/script/script_object.h"
#include "core/script/shared_object_tracking.h"
#include "platform/system/storage_files.h"
#include "player/movie/sprite.h"
#include "player/player.h"
#include "player/player_globals.h"
#include "server/connection/net_connection.h"
#include "server/settings/storage_services.h"
#include "tests/platform/system/temp_folder.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"

namespace {

constexpr int kProperties = 10000;

struct BenchPlayer {
  vxm::PlayerGlobals globals;
  vxm::Player* player = nullptr;
  vxm::StorageServices* services = nullptr;
  std::string folder;
  std::vector<vxm::ScriptValue> names;
  vxm::GcRoot* namesRoot = nullptr;  // the names outlive collections

  explicit BenchPlayer(const std::string& storage) : folder(storage) {
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    player = new vxm::Player(&globals);
    player->Init();
    vxm::tools::MovieBuilder movie(8);
    movie.tags().FrameEnd();
    const vxm::tools::Bytes bytes = movie.Build();
    player->PlayRootMovieBytes(bytes.data(), bytes.size(), "http://example.com/m.vxm");
    player->currentContext = &player->levelZero()->security;  // the movie's scripts run
    services = vxm::StorageServices::Of(*player);
    // No limit for this domain: the benchmark measures writing, not asking.
    vxm::ScriptValue unlimited = vxm::ScriptValue::Undefined();
    unlimited.AssignNumber(*player, -2);
    services->settings.store.SetSetting("example.com", "klimit", unlimited, true);
    unlimited.Clear();
    names.resize(kProperties);
    namesRoot = new vxm::GcRoot(player->collector(), names.data(), names.size() * sizeof(vxm::ScriptValue));
    for (int i = 0; i < kProperties; ++i) {
      names[size_t(i)] = player->InternNarrow(("p" + std::to_string(i)).c_str(), 8);
    }
  }
  ~BenchPlayer() {
    delete namesRoot;
    delete player;
  }

  vxm::SharedObject* Open() {
    vxm::SharedObjectPathRequest request;
    request.context = static_cast<vxm::SecurityContextRecord*>(player->levelZero()->security.record);
    request.name = "big";
    request.lookup = true;
    vxm::SharedObjectPaths paths;
    if (!services->BuildPaths(request, &paths)) return nullptr;
    if (vxm::SharedObject* live = services->registry.FindLocal(paths.identityPath, false)) return live;
    return services->CreateLocalObject(nullptr, paths, "big", false, &player->levelZero()->security);
  }
  // Every slot holds a number; the object is then written once.
  vxm::SharedObject* Filled() {
    vxm::SharedObject* so = Open();
    vxm::ScriptObject* data = so != nullptr ? so->data() : nullptr;
    if (data == nullptr) return nullptr;
    for (int i = 0; i < kProperties; ++i) {
      vxm::ScriptValue v = vxm::ScriptValue::Undefined();
      v.SetNumber(*player, i * 1.5);
      data->PutProperty(*player, names[size_t(i)], v, 0);
    }
    so->needsSave = true;
    so->Flush(false, 0);
    return so;
  }
};

// The player is never freed; its storage folder goes when the program ends.
BenchPlayer& Bench() {
  static const vxm::test::TempFolder storage("vxm_bench_so_");
  static BenchPlayer* bench = new BenchPlayer(storage.path());
  return *bench;
}

void BM_Flush10000(benchmark::State& state) {
  BenchPlayer& b = Bench();
  vxm::SharedObject* so = b.Filled();
  if (so == nullptr) {
    state.SkipWithError("no shared object");
    return;
  }
  for (auto _ : state) {
    so->needsSave = true;
    benchmark::DoNotOptimize(so->Flush(false, 0));
  }
  uint64_t size = 0;
  vxm::StorageFileSize(so->currentFile.c_str(), &size);
  state.counters["file_bytes"] = double(size);
}
BENCHMARK(BM_Flush10000)->Unit(benchmark::kMillisecond);

void BM_GetLocal10000(benchmark::State& state) {
  BenchPlayer& b = Bench();
  if (b.Filled() == nullptr) {
    state.SkipWithError("no shared object");
    return;
  }
  for (auto _ : state) {
    // The live object goes (written only when changed), then a new one
    // reads the file.
    b.services->Reset();
    benchmark::DoNotOptimize(b.Open());
  }
}
BENCHMARK(BM_GetLocal10000)->Unit(benchmark::kMillisecond);

void BM_ChangeTracking10000(benchmark::State& state) {
  BenchPlayer& b = Bench();
  vxm::SharedObject* so = b.Filled();
  vxm::ScriptObject* data = so != nullptr ? so->data() : nullptr;
  if (data == nullptr) {
    state.SkipWithError("no shared object");
    return;
  }
  double n = 0;
  for (auto _ : state) {
    n += 1;
    for (int i = 0; i < kProperties; ++i) {
      vxm::ScriptValue v = vxm::ScriptValue::Undefined();
      v.SetNumber(*b.player, n + i);
      data->PutProperty(*b.player, b.names[size_t(i)], v, 0);
      vxm::TrackPropertyWrite(*b.player, data, b.names[size_t(i)]);
    }
  }
  state.counters["slots"] = kProperties;
}
BENCHMARK(BM_ChangeTracking10000)->Unit(benchmark::kMillisecond);

// The connection has no streaming connection to take the batch: the
// members stay changed, so each pass builds and encodes the whole batch.
void BM_RemoteBatch10000(benchmark::State& state) {
  BenchPlayer& b = Bench();
  vxm::SharedObjectPathRequest request;
  request.context = static_cast<vxm::SecurityContextRecord*>(b.player->levelZero()->security.record);
  request.remoteUri = "rtmp://server.test/app";
  request.name = "room";
  vxm::SharedObjectPaths paths;
  vxm::ScriptValue holder = vxm::ScriptValue::Undefined();
  vxm::SharedObject* so = nullptr;
  if (b.services->BuildPaths(request, &paths) && holder.AssignNewObject(*b.player)) {
    so = b.services->CreateObject(nullptr, paths, "room", vxm::kSharedObjectPersistsOnServer,
                                  &b.player->levelZero()->security);
  }
  vxm::ScriptObject* data = so != nullptr ? so->data() : nullptr;
  if (data == nullptr) {
    holder.Clear();
    state.SkipWithError("no remote shared object");
    return;
  }
  vxm::NetConnection connection(*b.player, holder.Object());
  so->connection = &connection;
  for (int i = 0; i < kProperties; ++i) {
    vxm::ScriptValue v = vxm::ScriptValue::Undefined();
    v.SetNumber(*b.player, i * 1.5);
    data->PutProperty(*b.player, b.names[size_t(i)], v, 0);
    vxm::TrackPropertyWrite(*b.player, data, b.names[size_t(i)]);
  }
  for (auto _ : state) {
    so->needsSync = true;
    so->awaitingReply = false;
    so->SendChanges(true);
  }
  so->connection = nullptr;
  state.counters["slots"] = kProperties;
  holder.Clear();
}
BENCHMARK(BM_RemoteBatch10000)->Unit(benchmark::kMillisecond);

}  // namespace
