#include "host/win/projector/projector_app.h"
#include "host/win/projector/projector_writer.h"

#include <cstdio>

#include "core/memory/mem_alloc.h"
#include "host/win/desktop/message_loop.h"
#include "platform/window/virtual_keys.h"
#include "player/movie/sprite.h"

namespace vxm {
namespace {

constexpr int kDefaultClientWidth = 550;
constexpr int kDefaultClientHeight = 400;

void FeedLevelZero(const uint8_t* bytes, size_t count, void* context) {
  static_cast<Sprite*>(context)->PushMovieBytes(bytes, count);
}

// The sandbox switch of the process: changed only while it is not locked.
void SetLocalSandbox(PlayerGlobals* globals, bool on, bool lock) {
  LocalSandboxSetting* setting = globals->localSandbox;
  if (setting == nullptr || setting->locked) return;
  setting->value = on ? 1 : 0;
  setting->set = 1;
  if (lock) setting->locked = 1;
}

}  // namespace

ProjectorApp::ProjectorApp(PlatformGlobals* platform) : ProjectorPlayer(platform) {
  owner = this;
  autoQuality = false;
  quality = 2;
}

ProjectorApp::~ProjectorApp() {
  ReleasePalette();
  AttachWindow(nullptr, nullptr, nullptr, nullptr);
  events_.SetPump(nullptr);
  if (frameWindow_ != nullptr) frameWindow_->Destroy();
}

PooledPalette* ProjectorApp::GetStandardPalette() {
  if (!paletteReady_) {
    paletteReady_ = true;
    PalettePool* pool = platform()->GetPalettePool();
    PaletteColors system;
    GetSystemPaletteEntries(&system);
    if (pool != nullptr) standardPalette_ = pool->Acquire(system, false);
  }
  return standardPalette_;
}

void ProjectorApp::CheckSystemPalette() {
  if (standardPalette_ == nullptr) return;
  PaletteColors system;
  GetSystemPaletteEntries(&system);
  if (ColourTablesEqual(system, standardPalette_->colors)) return;
  ReleasePalette();
}

void ProjectorApp::ReleasePalette() {
  PalettePool* pool = platform()->GetPalettePool();
  if (pool != nullptr) ReleaseStandardPalette(pool, &standardPalette_);
  paletteReady_ = false;
}

bool ProjectorApp::RegisterWindowClass() {
  classRegistered_ = true;
  return true;
}

intptr_t ProjectorApp::FrameProc(const WindowMessage& message, void* context) {
  return static_cast<ProjectorApp*>(context)->FrameWindowProc(message);
}

intptr_t ProjectorApp::FrameWindowProc(const WindowMessage& message) {
  switch (message.code) {
    case WM_CLOSE:
      // The close button always ends the program.
      DestroyPlayerWindow();
      return 0;
    case WM_DESTROY:
      events_.PostQuitMessage(exitCode_);
      return 0;
    case WM_COMMAND:
      RunFrameCommand(*this, uint32_t(message.wParam & 0xFFFF));
      return 0;
    case WM_DROPFILES:
      // The first dropped file, unless the program carries its movie.
      if (message.data != nullptr && !embedded_) OpenMovieForUser(*this, static_cast<const char*>(message.data));
      return 0;
    case WM_SYSKEYDOWN:
      // F10 opens the File menu (the window has no menu bar of its own).
      if (OpensFileMenu(message.code, message.wParam, trapAllKeys_, menuShown_)) ShowFileMenu();
      return 0;
    default:
      return 0;
  }
}

void ProjectorApp::DestroyPlayerWindow() {
  if (destroyed_) return;
  destroyed_ = true;
  // The player quits on a corrupt movie: that is no success.
  if (IsMovieCorrupt()) {
    fprintf(stderr, "vexil: %s: the movie is corrupt: the player closes\n",
            currentMovie_.empty() ? "the movie" : currentMovie_.c_str());
    exitCode_ = 1;
  }
  StopFrameTimer();
  if (frameWindow_ != nullptr) frameWindow_->Destroy();
  // The window's last message.
  WindowMessage destroy;
  destroy.code = WM_DESTROY;
  WindowProc(destroy);
}

void ProjectorApp::SetFullScreen(bool on) {
  if (on == fullScreen_ || !windowOpen()) {
    fullScreen_ = on;
    return;
  }
  if (on) {
    frameWindow_->GetClientSize(&savedClientWidth_, &savedClientHeight_);
    if (frameWindow_->SetFullScreen(true)) fullScreen_ = true;
    return;
  }
  if (!frameWindow_->SetFullScreen(false)) return;
  fullScreen_ = false;
  if (refit_) {
    refit_ = false;
    ProjectorPlayer::ResizeWindowToMovie(savedClientWidth_, savedClientHeight_);
  }
}

void ProjectorApp::ResizeWindowToMovie(int width, int height) {
  if (!fullScreen_) {
    ProjectorPlayer::ResizeWindowToMovie(width, height);
    return;
  }
  // Applied when full screen ends.
  if (width <= 0 || height <= 0) return;
  savedClientWidth_ = width;
  savedClientHeight_ = height;
  refit_ = true;
}

KeyStore* ProjectorApp::keyStore() {
  if (keyStore_ == nullptr) keyStore_ = std::make_unique<KeyStore>(KeyStore::DefaultPath());
  return keyStore_.get();
}

void ProjectorApp::ShowFileMenu() {
  if (!windowOpen()) return;
  const uint32_t chosen = frameWindow_->TrackPopupMenu(FileMenu(*this), 0, 0);
  if (chosen == 0) return;
  WindowMessage command;
  command.code = WM_COMMAND;
  command.wParam = chosen;
  WindowProc(command);
}

void ProjectorApp::ShowMenuBar(bool show) {
  // The window has no menu bar; what is kept is whether one is to be shown.
  menuShown_ = show;
}

bool ProjectorApp::CreateMainWindow(int argc, const char* const* argv, const char* programPath) {
  if (!classRegistered_ || !valid()) return false;
  if (frameWindow_ == nullptr) frameWindow_ = CreateWindowBackend(&events_);
  if (frameWindow_ == nullptr) return false;
  char* title = nullptr;
  LoadResString(2, &title);
  const bool created = frameWindow_->Create(title, kDefaultClientWidth, kDefaultClientHeight);
  MemFree(title);
  if (!created) {
    frameWindow_.reset();
    return false;
  }
  events_.SetPump(frameWindow_.get());
  AttachWindow(frameWindow_.get(), &events_, &ProjectorApp::FrameProc, this);

  if (programPath != nullptr) programPath_ = programPath;
  // The window shows before the movie starts: reading a movie runs its
  // first frame's actions, which may take long.
  frameWindow_->Show(true);
  FillBackground(0xFF, 0xFF, 0xFF);
  StartupMovie movie;
  if (ChooseStartupMovie(argc, argv, programPath, &movie)) StartMovie(movie, programPath);
  ReleaseStartupMovie(&movie);
  return true;
}

bool ProjectorApp::StartMovie(const StartupMovie& movie, const char* programPath) {
  Sprite* level0 = levelZero();
  if (movie.kind == kStartupAppended) {
    embedded_ = true;
    if (programPath != nullptr) currentMovie_ = programPath;
    movieTrust = kMovieAppended;
    SetLocalSandbox(globals(), false, false);
    if (level0 == nullptr || FeedAppendedMovie(programPath, &FeedLevelZero, level0) < 0) return false;
    StartLevelZero();
    return true;
  }
  SetLocalSandbox(globals(), true, true);
  if (movie.kind != kStartupCommandLine || movie.path == nullptr || level0 == nullptr) return false;
  movieTrust = kMovieLocalUntrusted;
  // A path or a URL: level 0 loads it through its stream. A local file is
  // read at once; a network movie arrives through the window's messages
  // and starts playing once its first frame is in. How the load ends
  // comes to RootMovieEnded, which also says why a movie failed.
  NoteUserMovie(movie.path);
  return OpenRootMovie(movie.path, false);
}

void ProjectorApp::RootMovieEnded(const char* problem) {
  std::string path;
  if (UserMovieEnded(*this, problem, &path)) {
    if (!path.empty()) currentMovie_ = path;
    return;
  }
  fprintf(stderr, "vexil: %s: cannot open the movie: %s\n", path.empty() ? "the movie" : path.c_str(), problem);
}

void ProjectorApp::StartLevelZero() {
  Sprite* level0 = levelZero();
  if (level0 == nullptr || !level0->headerRead) return;
  const SRect& frame = level0->frameRect;
  ResizeWindowToMovie(int((frame.xmax - frame.xmin) / 20), int((frame.ymax - frame.ymin) / 20));
  // The bytes are all in: level 0 plays, and the first tick shows frame 1
  // (each frame then stays up for its interval, the first one too).
  StartFrameClock();
  RestartFrameTimer();
}

bool ProjectorApp::SaveAsProjector(const char* path) { return SaveRootMovieAsProjector(*this, programPath(), path); }

}  // namespace vxm
