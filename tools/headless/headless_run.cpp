#include "tools/headless/headless_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/win/dialogs/print_dialog.h"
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
#include "server/settings/storage_services.h"
#include "server/settings/trust_files.h"
#include "tools/headless/headless_events.h"
#include "tools/headless/headless_player.h"
#include "player/timeline/sound_service.h"
#include "tools/lib/png_writer.h"

namespace vxm::tools {
namespace {

constexpr const char kUsageLine[] = "usage: vxm-run [OPTION]... MOVIE\n";
constexpr const char kUsage[] = "usage: vxm-run [OPTION]... MOVIE (vxm-run --help lists the options)\n";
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

// A run's private storage: the user's configuration and data folders are
// the one folder while the run lasts (made when missing), so that its
// settings, shared objects and recent movies stay apart from the user's.
class StorageFolder {
 public:
  explicit StorageFolder(const char* folder) {
    if (folder == nullptr) return;
    if (mkdir(folder, 0700) != 0 && errno != EEXIST) {
      error_ = std::strerror(errno);
      return;
    }
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
      const char* old = std::getenv(name);
      saved_.push_back({name, old != nullptr, old != nullptr ? old : ""});
      setenv(name, AbsolutePath(folder).c_str(), 1);
    }
  }
  ~StorageFolder() {
    for (const Saved& s : saved_) {
      if (s.had) {
        setenv(s.name, s.value.c_str(), 1);
      } else {
        unsetenv(s.name);
      }
    }
  }
  // Why the folder cannot be used; empty when it can.
  const std::string& error() const { return error_; }

 private:
  static std::string AbsolutePath(const char* folder) {
    if (folder[0] == '/') return folder;
    char here[4096];
    return getcwd(here, sizeof here) != nullptr ? std::string(here) + "/" + folder : std::string(folder);
  }
  struct Saved {
    const char* name;
    bool had;
    std::string value;
  };
  std::vector<Saved> saved_;
  std::string error_;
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

namespace {

// The options: their names, what follows each, and the usage line of each.
enum class Value { kNone, kNumber, kFile, kProgram, kFolder, kAddress };

struct OptionSpec {
  const char* name;
  Value value;
  const char* argument;  // as the usage shows it
  const char* help;
};

constexpr OptionSpec kOptions[] = {
    {"--frames", Value::kNumber, "N", "frames to run after the events (default 1)"},
    {"--trace", Value::kNone, "", "print the movie's trace text as \"trace:\" lines"},
    {"--png", Value::kFile, "FILE", "write the last frame as a PNG picture"},
    {"--wav", Value::kFile, "FILE", "write the mixed sound as a WAV file"},
    {"--events", Value::kFile, "FILE", "apply the input events of FILE, one a line, between frames"},
    {"--realtime", Value::kNone, "", "run frames at the movie's frame rate on the wall clock"},
    {"--socket-policy-port", Value::kNumber, "N", "ask every host for its socket policy on port N (default 843)"},
    {"--heap-limit", Value::kNumber, "MB", "the collected heap's ceiling (default: a quarter of the memory)"},
    {"--print", Value::kFile, "FILE",
     "print into the PDF file FILE when the events give no print answer (default: print dialogs are cancelled)"},
    {"--admin", Value::kFile, "FILE", "apply administrator settings from FILE as from qvs.cfg"},
    {"--ca-file", Value::kFile, "FILE", "trust the certificate in FILE for https"},
    {"--resolve", Value::kAddress, "HOST:PORT:127.X.X.X", "send HOST:PORT to that loopback address"},
    {"--browser", Value::kProgram, "PROGRAM", "also hand the URLs for the browser to PROGRAM"},
    {"--chooser", Value::kNone, "", "file dialogs the events leave unanswered ask the desktop"},
    {"--depth", Value::kNumber, "16|32", "bits per pixel of the window's surface (default 32)"},
    {"--storage", Value::kFolder, "FOLDER",
     "keep settings, shared objects and recent movies in FOLDER (default: the user's folders)"},
    {"--help", Value::kNone, "", "print this help and exit"},
};

const char* ValueName(Value value) {
  switch (value) {
    case Value::kNumber: return "a number";
    case Value::kFile: return "a file";
    case Value::kProgram: return "a program";
    case Value::kFolder: return "a folder";
    case Value::kAddress: return "HOST:PORT:127.X.X.X";
    case Value::kNone: break;
  }
  return "a value";
}

const OptionSpec* FindOption(const char* name) {
  for (const OptionSpec& option : kOptions) {
    if (std::strcmp(option.name, name) == 0) return &option;
  }
  return nullptr;
}

bool ParseNumberOption(const char* name, const char* text, HeadlessRunOptions* options, std::FILE* err) {
  const std::string option = name;
  if (option == "--frames") {
    if (ParseCount(text, 10000000, &options->frames)) return true;
    std::fprintf(err, "vxm-run: bad frame count: %s\n", text);
  } else if (option == "--socket-policy-port") {
    if (ParseCount(text, 65535, &options->socketPolicyPort) && options->socketPolicyPort != 0) return true;
    std::fprintf(err, "vxm-run: bad port: %s\n", text);
  } else if (option == "--heap-limit") {
    if (ParseCount(text, 1048576, &options->heapLimitMb) && options->heapLimitMb != 0) return true;
    std::fprintf(err, "vxm-run: bad heap limit: %s\n", text);
  } else {
    if (ParseCount(text, 32, &options->depth) && (options->depth == 16 || options->depth == 32)) return true;
    std::fprintf(err, "vxm-run: --depth takes 16 or 32\n");
  }
  return false;
}

// The option's text value in its field of the options.
const char** TextField(const std::string& option, HeadlessRunOptions* options) {
  if (option == "--png") return &options->pngPath;
  if (option == "--wav") return &options->wavPath;
  if (option == "--events") return &options->eventsPath;
  if (option == "--print") return &options->printPath;
  if (option == "--admin") return &options->adminPath;
  if (option == "--ca-file") return &options->caFile;
  if (option == "--browser") return &options->browserProgram;
  if (option == "--storage") return &options->storageFolder;
  return &options->resolve;
}

}  // namespace

void PrintHeadlessUsage(std::FILE* out) {
  std::fputs(kUsageLine, out);
  std::fputs("Plays a movie without a window on a virtual clock; host commands and trace text go to the\n"
             "standard output, errors to the standard error.\n",
             out);
  for (const OptionSpec& option : kOptions) {
    const std::string left = std::string(option.name) + (option.argument[0] ? " " : "") + option.argument;
    std::fprintf(out, "  %-30s %s\n", left.c_str(), option.help);
  }
}

bool ParseHeadlessArgs(int argc, char** argv, HeadlessRunOptions* options, std::FILE* err) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    const OptionSpec* option = a[0] == '-' && a[1] != '\0' ? FindOption(a) : nullptr;
    if (option == nullptr && a[0] == '-' && a[1] != '\0') {
      std::fprintf(err, "vxm-run: unknown option %s\n%s", a, kUsage);
      return false;
    }
    if (option == nullptr) {
      if (options->moviePath != nullptr) {
        std::fprintf(err, "vxm-run: one movie only\n%s", kUsage);
        return false;
      }
      options->moviePath = a;
      continue;
    }
    const std::string name = option->name;
    if (option->value == Value::kNone) {
      if (name == "--trace") options->trace = true;
      if (name == "--realtime") options->realtime = true;
      if (name == "--chooser") options->desktopChooser = true;
      if (name == "--help") options->help = true;
      continue;
    }
    if (i + 1 >= argc) {
      std::fprintf(err, "vxm-run: %s needs %s\n", option->name, ValueName(option->value));
      return false;
    }
    const char* value = argv[++i];
    if (option->value == Value::kNumber) {
      if (!ParseNumberOption(option->name, value, options, err)) return false;
      continue;
    }
    *TextField(name, options) = value;
    if (option->value == Value::kAddress) {
      const char* address = std::strrchr(value, ':');
      if (address == nullptr || std::strncmp(address + 1, "127.", 4) != 0) {
        std::fprintf(err, "vxm-run: --resolve takes HOST:PORT:127.X.X.X\n");
        return false;
      }
    }
  }
  if (options->help) return true;
  if (options->moviePath == nullptr) {
    std::fputs(kUsage, err);
    return false;
  }
  return true;
}

int RunHeadless(const HeadlessRunOptions& options, std::FILE* out, std::FILE* err) {
  if (options.help) {
    PrintHeadlessUsage(out);
    return 0;
  }
  const StorageFolder storageFolder(options.storageFolder);
  if (!storageFolder.error().empty()) {
    std::fprintf(err, "vxm-run: %s: cannot make the folder: %s\n", options.storageFolder, storageFolder.error().c_str());
    return 1;
  }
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
  // Print answers left by an earlier run in this process answer none of this one's dialogs.
  ClearScriptedPrintAnswers();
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
    AdminConfig::Apply(reinterpret_cast<const char*>(admin.data()), admin.size(), globals);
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
  // The answers that open the script are there for the dialogs of the
  // movie's first frame, which plays as the movie opens.
  size_t firstEvent = 0;
  while (firstEvent < events.size() && IsDialogAnswer(events[firstEvent])) ApplyEvent(*player, events[firstEvent++]);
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
  for (size_t next = firstEvent; next < events.size(); ++next) {
    const HeadlessEvent& event = events[next];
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
