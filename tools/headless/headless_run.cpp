#include "tools/headless/headless_run.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "net/stream_registry.h"
#include "platform/net/http_fetch.h"
#include "platform/system/clock.h"
#include "platform/system/periodic_timer.h"
#include "platform/system/url_opener.h"
#include "platform/window/file_chooser.h"
#include "player/movie/sprite.h"
#include "player/capture/camera_object.h"
#include "player/capture/microphone_object.h"
#include "player/player_globals.h"
#include "player/security/policy_loader.h"
#include "render/pixels/pixel_surface.h"
#include "render/pixels/surface_blit.h"
#include "server/settings/admin_config.h"
#include "server/shared_objects/storage_services.h"
#include "server/settings/trust_files.h"
#include "tools/headless/headless_events.h"
#include "tools/headless/headless_player.h"
#include "player/timeline/sound_service.h"
#include "tools/lib/png_writer.h"

namespace vxm::tools {
namespace {

constexpr const char kUsage[] =
    "usage: vxm-run [--frames N] [--trace] [--png FILE] [--wav FILE] [--events FILE] [--realtime] "
    "[--socket-policy-port N] [--heap-limit MB] [--print FILE] [--admin FILE] [--ca-file FILE] [--resolve HOST:PORT:127.X.X.X] "
    "[--browser PROGRAM] [--chooser] [--depth 16|32] MOVIE\n";
constexpr uint32_t kClockStart = 1000;

bool ReadWholeFile(const char* path, std::vector<uint8_t>* bytes) {
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return false;
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0) bytes->insert(bytes->end(), chunk, chunk + n);
  bool ok = std::ferror(f) == 0;
  std::fclose(f);
  return ok;
}

// The offscreen surface as top-down RGB rows.
bool WriteStagePng(PixelSurface* surface, const char* path) {
  if (surface == nullptr || surface->bits == nullptr) return false;
  const RowConverter widen = ConverterFor(kFormat32, surface->format);
  if (widen == nullptr) return false;
  std::vector<uint8_t> rgb(size_t(surface->width) * surface->height * 3);
  std::vector<uint32_t> wide(size_t(surface->width));
  for (int y = 0; y < surface->height; ++y) {
    widen(RowConversion{reinterpret_cast<uint8_t*>(wide.data()), PixelAddress(*surface, 0, y), surface->width, y, 0,
                        false});
    for (int x = 0; x < surface->width; ++x) {
      const uint32_t p = wide[size_t(x)];
      uint8_t* out = &rgb[(size_t(y) * surface->width + x) * 3];
      out[0] = uint8_t(p >> 16);
      out[1] = uint8_t(p >> 8);
      out[2] = uint8_t(p);
    }
  }
  return WritePngRgb(path, surface->width, surface->height, rgb.data());
}

// A decimal count up to limit; false for anything else.
bool ParseCount(const char* text, unsigned long limit, uint32_t* out) {
  char* end = nullptr;
  errno = 0;
  const unsigned long n = std::strtoul(text, &end, 10);
  if (end == text || *end != '\0' || errno != 0 || n > limit || text[0] == '-') return false;
  *out = uint32_t(n);
  return true;
}

// Network loads take real time while frames take none: before each frame
// the run waits, in real time, until no load, policy fetch or connection
// being made by the player is pending (their messages handed over as they
// come), at most kNetworkWaitMs over the whole run.
constexpr uint32_t kNetworkWaitMs = 10000;
constexpr uint32_t kNetworkWaitSliceMs = 50;

class NetworkWait {
 public:
  explicit NetworkWait(Player* player) : player_(player) {}
  void BeforeFrame() {
    StreamRegistry* streams = player_->globals() != nullptr ? player_->globals()->streams : nullptr;
    if (streams == nullptr) return;
    while (left_ > 0 && streams->HasPendingTasks(player_)) {
      const uint32_t start = timeGetTime();
      streams->WaitForMessage(left_ < kNetworkWaitSliceMs ? left_ : kNetworkWaitSliceMs);
      player_->DispatchStreamMessages();
      const uint32_t spent = (timeGetTime() - start) & Player::kClockMask;
      left_ = spent >= left_ ? 0 : left_ - spent;
    }
  }

 private:
  Player* player_;
  uint32_t left_ = kNetworkWaitMs;
};

// Cameras capture in real time too: before each frame the run waits for
// the next picture of every capturing camera, at most kCameraWaitMs over
// the whole run, so that each frame of a run sees a new picture.
constexpr uint32_t kCameraWaitMs = 10000;
constexpr uint32_t kMicrophoneWaitMs = 20000;

class CameraWait {
 public:
  explicit CameraWait(Player* player) : player_(player) {}
  void BeforeFrame() {
    CameraList* cameras = player_->cameras();
    if (cameras == nullptr) return;
    const uint32_t start = timeGetTime();
    while (left_ > 0 && cameras->AnyAwaitsFrame()) {
      SleepMs(2);
      const uint32_t spent = (timeGetTime() - start) & Player::kClockMask;
      if (spent >= left_) left_ = 0;
    }
    const uint32_t spent = (timeGetTime() - start) & Player::kClockMask;
    left_ = spent >= left_ ? 0 : left_ - spent;
  }

 private:
  Player* player_;
  uint32_t left_ = kCameraWaitMs;
};

// Microphones record in real time: before each frame the run waits for
// the next buffer of every running capture, within the same kind of budget.
class MicrophoneWait {
 public:
  explicit MicrophoneWait(Player* player) : player_(player) {}
  void BeforeFrame() {
    MicrophoneList* microphones = player_->microphones();
    if (microphones == nullptr) return;
    const uint32_t start = timeGetTime();
    while (left_ > 0 && microphones->AnyAwaitsBuffer()) {
      SleepMs(2);
      const uint32_t spent = (timeGetTime() - start) & Player::kClockMask;
      if (spent >= left_) left_ = 0;
    }
    const uint32_t spent = (timeGetTime() - start) & Player::kClockMask;
    left_ = spent >= left_ ? 0 : left_ - spent;
    microphones->NoteBuffersSeen();
  }

 private:
  Player* player_;
  uint32_t left_ = kMicrophoneWaitMs;
};

// The browser program and the desktop's chooser of a run, given back to
// the process's defaults however the run ends.
class DesktopHooks {
 public:
  explicit DesktopHooks(const HeadlessRunOptions& options)
      : browser_(options.browserProgram != nullptr), chooser_(options.desktopChooser) {
    if (browser_) SetUrlOpenerProgram(options.browserProgram);
    if (chooser_) SetChooserWithoutDisplay(true);
  }
  ~DesktopHooks() {
    if (browser_) SetUrlOpenerProgram("");
    if (chooser_) SetChooserWithoutDisplay(false);
  }

 private:
  bool browser_, chooser_;
};

}  // namespace

bool ParseHeadlessArgs(int argc, char** argv, HeadlessRunOptions* options, std::FILE* err) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strcmp(a, "--frames") == 0 && i + 1 < argc) {
      if (!ParseCount(argv[++i], 10000000, &options->frames)) {
        std::fprintf(err, "vxm-run: bad frame count: %s\n", argv[i]);
        return false;
      }
    } else if (std::strcmp(a, "--realtime") == 0) {
      options->realtime = true;
    } else if (std::strcmp(a, "--socket-policy-port") == 0 && i + 1 < argc) {
      if (!ParseCount(argv[++i], 65535, &options->socketPolicyPort) || options->socketPolicyPort == 0) {
        std::fprintf(err, "vxm-run: bad port: %s\n", argv[i]);
        return false;
      }
    } else if (std::strcmp(a, "--heap-limit") == 0 && i + 1 < argc) {
      if (!ParseCount(argv[++i], 1048576, &options->heapLimitMb) || options->heapLimitMb == 0) {
        std::fprintf(err, "vxm-run: bad heap limit: %s\n", argv[i]);
        return false;
      }
    } else if (std::strcmp(a, "--trace") == 0) {
      options->trace = true;
    } else if (std::strcmp(a, "--png") == 0 && i + 1 < argc) {
      options->pngPath = argv[++i];
    } else if (std::strcmp(a, "--wav") == 0 && i + 1 < argc) {
      options->wavPath = argv[++i];
    } else if (std::strcmp(a, "--events") == 0 && i + 1 < argc) {
      options->eventsPath = argv[++i];
    } else if (std::strcmp(a, "--print") == 0 && i + 1 < argc) {
      options->printPath = argv[++i];
    } else if (std::strcmp(a, "--admin") == 0 && i + 1 < argc) {
      options->adminPath = argv[++i];
    } else if (std::strcmp(a, "--ca-file") == 0 && i + 1 < argc) {
      options->caFile = argv[++i];
    } else if (std::strcmp(a, "--chooser") == 0) {
      options->desktopChooser = true;
    } else if (std::strcmp(a, "--browser") == 0 && i + 1 < argc) {
      options->browserProgram = argv[++i];
    } else if (std::strcmp(a, "--resolve") == 0 && i + 1 < argc) {
      options->resolve = argv[++i];
      const char* address = std::strrchr(options->resolve, ':');
      if (address == nullptr || std::strncmp(address + 1, "127.", 4) != 0) {
        std::fprintf(err, "vxm-run: --resolve takes HOST:PORT:127.X.X.X\n");
        return false;
      }
    } else if (std::strcmp(a, "--depth") == 0 && i + 1 < argc) {
      if (!ParseCount(argv[++i], 32, &options->depth) || (options->depth != 16 && options->depth != 32)) {
        std::fprintf(err, "vxm-run: --depth takes 16 or 32\n");
        return false;
      }
    } else if (a[0] == '-' && a[1] != '\0') {
      std::fprintf(err, "vxm-run: unknown option %s\n%s", a, kUsage);
      return false;
    } else if (options->moviePath == nullptr) {
      options->moviePath = a;
    } else {
      std::fprintf(err, "vxm-run: one movie only\n%s", kUsage);
      return false;
    }
  }
  if (options->moviePath == nullptr) {
    std::fputs(kUsage, err);
    return false;
  }
  return true;
}

int RunHeadless(const HeadlessRunOptions& options, std::FILE* out, std::FILE* err) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(options.moviePath, &bytes)) {
    std::fprintf(err, "vxm-run: %s: cannot open: %s\n", options.moviePath, std::strerror(errno));
    return 1;
  }
  std::vector<HeadlessEvent> events;
  if (options.eventsPath != nullptr && !ReadEventScript(options.eventsPath, &events, err)) return 1;
  // Sound always plays into the null device in step with the virtual clock:
  // a headless run never opens a real audio device.
  BeginSoundRecording();
  PlayerGlobals* globals = ProcessPlayerGlobals();
  auto* player = new HeadlessPlayer(globals, out);
  player->set_screenFormat(options.depth == 16 ? kFormat565 : kFormat32);
  int result = 0;
  if (!player->Init()) {
    std::fprintf(err, "vxm-run: the player could not be made\n");
    delete player;
    return 1;
  }
  player->set_trace(options.trace);
  if (options.adminPath != nullptr) {
    std::vector<uint8_t> admin;
    if (!ReadWholeFile(options.adminPath, &admin)) {
      std::fprintf(err, "vxm-run: %s: cannot open: %s\n", options.adminPath, std::strerror(errno));
      delete player;
      return 1;
    }
    ApplyAdminConfig(reinterpret_cast<const char*>(admin.data()), admin.size(), globals);
    // The trust files too, as the window program reads them beside qvs.cfg.
    const std::string path = options.adminPath;
    globals->adminFolder = path.find('/') != std::string::npos ? path.substr(0, path.rfind('/') + 1) : "./";
    const TrustLists trust = LoadTrustLocations(globals->adminFolder);
    globals->systemTrust = trust.system;
    globals->userTrust = trust.user;
    globals->authorSecurityPrompt = trust.authorPrompt;
  }
  const char* resolveEntries[] = {options.resolve, nullptr};
  if (options.caFile != nullptr || options.resolve != nullptr) SetHttpTestOverrides(options.caFile, resolveEntries);
  if (options.printPath != nullptr) player->set_printPath(options.printPath);
  const DesktopHooks desktop(options);
  if (options.browserProgram != nullptr) player->set_startBrowser(true);
  if (options.heapLimitMb != 0) {
    globals->settings.heapLimitMb = int32_t(options.heapLimitMb);
    player->ApplyHeapLimit();
  }
  player->SetClock(kClockStart);
  // The settings store takes the sandbox's settings from the start, and the
  // paths the user trusts decide the movie's sandbox.
  StorageServices* storage = StorageServices::Of(*player);
  // As in the window program: level 0 opens the movie by the absolute file
  // URL of its path, which is then the movie's URL (its security context is
  // bound to it) and the base of the relative URLs it loads. A movie found
  // corrupt while it was read still gets its quitting tick.
  const bool opened = player->OpenRootMovie(options.moviePath, false) && player->levelZero() != nullptr &&
                      player->levelZero()->headerRead;
  if (!opened && !player->IsMovieCorrupt()) {
    std::fprintf(err, "vxm-run: %s: not a movie\n", options.moviePath);
    delete player;
    return 1;
  }
  if (options.socketPolicyPort != 0) {
    if (PolicyLoader* policies = player->policyLoader()) policies->SetMasterSocketConnectPort(int32_t(options.socketPolicyPort));
  }
  // A script that answers settings questions waits for its answers; one
  // that answers them or presses the mouse buttons is shown the settings
  // dialog. Without either nobody could answer: every question goes
  // unanswered.
  bool answers = false, presses = false;
  for (const HeadlessEvent& event : events) {
    answers = answers || event.kind == HeadlessEvent::kSettings;
    presses = presses || event.kind == HeadlessEvent::kDown;
  }
  if (storage != nullptr) {
    storage->settings.UseScriptedAnswers(answers);
    storage->settings.ShowDialogs(answers || presses);
  }
  const uint32_t wallStart = timeGetTime();
  uint32_t nextWall = wallStart;
  NetworkWait network(player);
  CameraWait cameras(player);
  MicrophoneWait microphones(player);
  auto tick = [&]() {
    if (options.realtime) {
      // The clock is the wall clock: wait for the frame's time.
      nextWall += player->FrameInterval();
      const int32_t wait = int32_t(nextWall - timeGetTime());
      if (wait > 0) SleepMs(uint32_t(wait));
      player->SetClock(kClockStart + player->FrameInterval() + (timeGetTime() - wallStart));
    } else {
      network.BeforeFrame();
      cameras.BeforeFrame();
      microphones.BeforeFrame();
      player->AdvanceClock(player->FrameInterval());
    }
    AdvanceSoundTime(player->FrameInterval());
    player->DoFrame(true);
  };
  for (const HeadlessEvent& event : events) {
    if (player->quitRequested() || player->IsMovieCorrupt()) break;
    if (event.kind == HeadlessEvent::kStuck) {
      player->set_stopStuckScripts(event.x != 0);
      continue;
    }
    if (event.kind != HeadlessEvent::kFrames) {
      ApplyEvent(*player, event);
      continue;
    }
    for (int32_t i = 0; i < event.x && !player->quitRequested() && !player->IsMovieCorrupt(); ++i) tick();
  }
  // A corrupt movie gets the tick after it was found, which quits.
  for (uint32_t i = 0; !player->quitRequested() && (i < options.frames || player->IsMovieCorrupt()); ++i) tick();
  if (player->IsMovieCorrupt()) {
    std::fprintf(err, "vxm-run: %s: corrupt movie\n", options.moviePath);
    result = 1;
  } else if (options.pngPath != nullptr) {
    player->RenderTo(nullptr);
    if (!WriteStagePng(player->offscreenSurface(), options.pngPath)) {
      std::fprintf(err, "vxm-run: %s: cannot write the picture\n", options.pngPath);
      result = 1;
    }
  }
  if (options.wavPath != nullptr) {
    if (!WriteSoundRecording(options.wavPath)) {
      std::fprintf(err, "vxm-run: %s: cannot write the sound\n", options.wavPath);
      result = 1;
    }
    EndSoundRecording();
  }
  std::fflush(out);
  delete player;
  return result;
}

}  // namespace vxm::tools
