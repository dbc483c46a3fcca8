/*
 * Plays the part of window, desktop and host for a player that runs without a display: requests
 * that would open a dialog, a menu or a browser become lines on the stream given at construction,
 * with answers drawn from the script or from fixed defaults. The caller sets the options and the
 * clock, then drives frames itself; the player calls back through the overridden host methods
 * while a frame or an event runs. State carries over between those calls: a right click leaves the
 * point that a later menu command acts on, and a quit request only sets a flag that the run loop
 * checks between frames.
 */
#include "tools/headless/headless_player.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "host/win/services/browser_launch.h"
#include "host/win/dialogs/file_dialogs.h"
#include "host/win/dialogs/print_dialog.h"
#include "host/win/services/input_method_hooks.h"
#include "host/win/dialogs/menu_captions.h"
#include "host/win/projector/projector_writer.h"
#include "host/win/dialogs/menu_ids.h"
#include "host/win/desktop/platform_info.h"
#include "host/win/dialogs/security_warning_dialog.h"
#include "platform/system/url_opener.h"
#include "player/capabilities.h"
#include "player/movie/sprite.h"
#include "player/print_job.h"
#include "player/printing/pdf_print_device.h"
#include "render/pixels/pixel_surface.h"

namespace vxm::tools {

namespace {
constexpr const char kCommandPrefix[] = "VXCommand:";
// The stage's frame rectangle is kept in twips, while the view is reported in pixels.
constexpr int kTwipsPerPixel = 20;
}  // namespace

HeadlessPlayer::HeadlessPlayer(PlayerGlobals* globals, std::FILE* out) : Player(globals), out_(out) {}

int HeadlessPlayer::GetImeOpen() { return ImeOpenAnswer(); }
int HeadlessPlayer::GetImeConversionMode() { return kImeModeUnknown; }

void HeadlessPlayer::TraceOutput(const char* text) {
  if (trace_) std::fprintf(out_, "trace: %s\n", text != nullptr ? text : "");
}

// True stops the script. The answer stays the same for each question until a stuck event changes
// it.
bool HeadlessPlayer::AskYesNo() {
  std::fprintf(out_, "script: running too long: %s\n", stopStuckScripts_ ? "stopped" : "continued");
  return stopStuckScripts_;
}

void HeadlessPlayer::ScriptStoppedAtHeapLimit() { std::fprintf(out_, "script: heap limit reached: stopped\n"); }

// A queued scripted answer wins over the PDF path, and with neither the dialog counts as
// cancelled. On 1 the job can print; 0 means cancelled or failed.
int HeadlessPlayer::ShowPrintDialog(PrintJob* job) {
  if (job == nullptr) return 0;
  // Cleared before the answer is known, so a cancelled dialog too leaves the button up instead of
  // held.
  input.buttonPressed = false;
  if (HasScriptedPrintAnswer()) return RunScriptedPrintDialog(job);
  if (printPath_.empty()) return 0;
  // Owned here until it is handed to the job: a device that could not start is deleted and
  // job->printer stays as it was.
  auto* printer = new PdfPrintDevice(printPath_.c_str());
  if (printer->startFailed) {
    std::fprintf(out_, "print: cannot write %s\n", printPath_.c_str());
    delete printer;
    return 0;
  }
  job->printer = printer;
  return 1;
}

int HeadlessPlayer::RunScriptedPrintDialog(PrintJob* job) {
  std::FILE* out = out_;
  // Captures a copy of the stream pointer and not the player, so it depends on nothing of this
  // call's frame; the stream must still be open whenever it runs.
  auto report = [out](const PrintOutcome& outcome) {
    if (outcome.sent) {
      std::fprintf(out, "print: job %d sent to %s: %d pages, %d copies\n", outcome.jobId, outcome.printer.c_str(),
                   outcome.pages, outcome.copies);
    } else if (!outcome.error.empty()) {
      std::fprintf(out, "print: nothing sent to %s: %s\n", outcome.printer.c_str(), outcome.error.c_str());
    } else {
      std::fprintf(out, "print: nothing printed on %s\n", outcome.printer.c_str());
    }
    std::fflush(out);
  };
  const PrintDialogRun run = RunPrintDialog(nullptr, job, report);
  std::string printers;
  for (const SystemPrinter& printer : run.setup.printers) {
    // Builds a comma-separated list with the default printer starred: A (default) and B give
    // "A*,B".
    printers += (printers.empty() ? "" : ",") + printer.name + (printer.isDefault ? "*" : "");
  }
  std::fprintf(out_, "print: dialog printers=%s pages=", printers.empty() ? "none" : printers.c_str());
  if (run.setup.pageRange) {
    std::fprintf(out_, "%d-%d\n", run.setup.firstPage, run.setup.lastPage);
  } else {
    std::fprintf(out_, "none\n");
  }
  if (run.confirmed) {
    // The choice indexes the list of printers offered, and is read only once the run is confirmed.
    // The pages come from the job, not from the choice.
    std::fprintf(out_, "print: chose %s copies=%d pages=%d-%d\n", run.setup.printers[run.choice.printer].name.c_str(),
                 run.choice.copies, job->fromPage, job->toPage);
  } else if (!run.error.empty()) {
    std::fprintf(out_, "print: cancelled: %s\n", run.error.c_str());
  } else {
    std::fprintf(out_, "print: cancelled\n");
  }
  return run.confirmed ? 1 : 0;
}

void HeadlessPlayer::SetWindowFocus(bool focused) {
  // Repeating the current state is dropped, so the player hears of changes only. Focus starts as
  // on, so a first "focus on" does nothing.
  if (focused == focused_) return;
  focused_ = focused;
  HandleWindowFocus(focused);
}

// Starts no real timer: the tick is only recorded, and frames advance when the caller runs them.
// The 1 reports success.
int HeadlessPlayer::StartFrameTimer(uint32_t tickMs, uint32_t idleTickMs) {
  (void)idleTickMs;
  frameTimerTick_ = tickMs;
  return 1;
}

void HeadlessPlayer::GetViewRect(SRect* rect) {
  Sprite* level0 = levelZero();
  // Until the movie's header is read there is no stage size, so the view is empty.
  if (level0 == nullptr || !level0->headerRead) {
    *rect = SRect{0, 0, 0, 0};
    return;
  }
  const SRect& frame = level0->frameRect;
  // Widened to 64 bits before subtracting, so extreme coordinates cannot overflow. A frame from 0
  // to 11000 twips is 550 pixels wide; a remainder under 20 twips is dropped.
  int64_t w = (int64_t(frame.xmax) - frame.xmin) / kTwipsPerPixel;
  int64_t h = (int64_t(frame.ymax) - frame.ymin) / kTwipsPerPixel;
  // A stage of at most 2880 pixels a side, as the largest bitmap.
  if (w < 0) w = 0;
  if (h < 0) h = 0;
  if (w > 2880) w = 2880;
  if (h > 2880) h = 2880;
  *rect = SRect{0, int32_t(w), 0, int32_t(h)};
}

bool HeadlessPlayer::HandleHostCommand(const char* command, const char* argument) {
  if (command == nullptr) return false;
  const char* name = command;
  // The prefix is optional: "VXCommand:quit" and "quit" both end up as "quit". The -1 leaves the
  // terminating zero out of the comparison.
  if (std::strncmp(name, kCommandPrefix, sizeof(kCommandPrefix) - 1) == 0) name += sizeof(kCommandPrefix) - 1;
  if (argument != nullptr && argument[0] != '\0') {
    std::fprintf(out_, "host: %s %s\n", name, argument);
  } else {
    std::fprintf(out_, "host: %s\n", name);
  }
  if (std::strcmp(name, "quit") == 0) quit_ = true;
  // Any non-null command counts as handled, including ones that are merely printed.
  return true;
}

void HeadlessPlayer::GetPlatformCapabilities(int movieVersion, PlatformCapabilities* out) {
  out->screenWidth = kScreenWidth;
  out->screenHeight = kScreenHeight;
  out->os = GetOsName();
  out->language = GetLanguageCode(movieVersion);
  out->hasIme = false;
}

PixelSurface* HeadlessPlayer::ConstructScreenSurface(int x, int y, int width, int height) {
  (void)x;
  (void)y;
  return new PixelSurface(width, height, screenFormat_);
}

void HeadlessPlayer::BlitToWindow(PixelSurface* surface, int x, int y, int width, int height) {
  (void)surface;
  (void)x;
  (void)y;
  (void)width;
  (void)height;
}

void HeadlessPlayer::RightClick() {
  const SPoint at = input.pointer;
  PopupMenu menu;
  if (!BuildRightClickPopup(*this, at.x, at.y, &menu)) {
    std::fprintf(out_, "menu: none\n");
    return;
  }
  // Remembered only when a menu was built; RunMenuCommand passes this point on, even if the
  // pointer has moved since.
  rightClick_ = at;
  std::fprintf(out_, "menu:\n%s", DescribeMenu(menu).c_str());
}

void HeadlessPlayer::RunMenuCommand(uint32_t id) {
  std::fprintf(out_, "menu: %u\n", id);
  if (RunPlayerMenuCommand(*this, id, rightClick_, this)) return;
  // Ids in these two ranges are not reported as unknown when neither handler runs them.
  // RunFrameCommand is still tried for them first.
  const bool passedOn = (id >= kMenuIdFirstCustom && id <= kMenuIdLastCustom) ||
                        (id >= kMenuIdDelete && id <= kMenuIdCopyLink);
  if (!RunFrameCommand(*this, id) && !passedOn) std::fprintf(out_, "menu: %u unknown\n", id);
}

void HeadlessPlayer::PrintFileMenu() { std::fprintf(out_, "menu:\n%s", DescribeMenu(FileMenu(*this)).c_str()); }

void HeadlessPlayer::DropFile(const std::string& path) {
  // The movie is opened while the arguments are evaluated, so lines printed during opening come
  // before the "drop:" line.
  std::fprintf(out_, "drop: %s%s\n", path.c_str(), OpenMovieForUser(*this, path) ? "" : " (not opened)");
}

void HeadlessPlayer::RootMovieEnded(const char* problem) {
  std::string path;
  // An empty path means there is no user-opened movie to report, so nothing is printed.
  if (!UserMovieEnded(*this, problem, &path) && !path.empty()) std::fprintf(out_, "open: %s: %s\n", path.c_str(), problem);
}

void HeadlessPlayer::SetFullScreen(bool on) {
  fullScreen_ = on;
  std::fprintf(out_, "window: full screen %s\n", on ? "on" : "off");
}

const char* HeadlessPlayer::programPath() const {
  if (programPath_.empty()) {
    char path[4096];
    // readlink adds no terminating zero, so the string is built from the returned length. A
    // failure leaves the cache empty: the caller gets null and the next call tries again.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n > 0) programPath_.assign(path, size_t(n));
  }
  return programPath_.empty() ? nullptr : programPath_.c_str();
}

KeyStore* HeadlessPlayer::keyStore() {
  // Made on first use, so a run that needs no store opens none. The player keeps ownership of the
  // returned pointer.
  if (keyStore_ == nullptr) keyStore_ = std::make_unique<KeyStore>(KeyStore::DefaultPath());
  return keyStore_.get();
}

void HeadlessPlayer::ShowAbout() { std::fprintf(out_, "dialog: about\n"); }

bool HeadlessPlayer::IsBuiltInMenuCaption(const char* caption) { return IsHostMenuCaption(*this, caption); }

bool HeadlessPlayer::SaveAsProjector(const char* path) { return SaveRootMovieAsProjector(*this, programPath(), path); }

int HeadlessPlayer::OpenUrlInBrowser(const char* url, const char* target, const uint8_t* postData,
                                     int32_t postLength, int method, int reserved) {
  (void)target;
  (void)method;
  (void)reserved;
  std::string full = url != nullptr ? url : "";
  std::string variables;
  // The variables end at postLength or at the first zero byte, whichever comes first.
  for (int32_t i = 0; postData != nullptr && i < postLength && postData[i] != 0; ++i) variables.push_back(char(postData[i]));
  // The joined form serves the check and the printed line: variables "a=1" append "?a=1". The
  // launch below receives the URL and the data separately.
  if (!variables.empty()) full += "?" + variables;
  if (!IsOpenableUrl(full)) {
    std::fprintf(out_, "browser: refused\n");
    return 0;
  }
  std::fprintf(out_, "browser: %s\n", full.c_str());
  // Without startBrowser_ the launch is skipped and the call still reports success, as if the
  // browser had taken the URL.
  if (startBrowser_ && OpenUrlInWebBrowser(url, postData, postLength) == 0) {
    std::fprintf(out_, "browser: not started\n");
    return 0;
  }
  return 1;
}

bool HeadlessPlayer::ShowFileDialog(const FileDialogRequest& request, std::vector<std::string>* paths) {
  // Must run before the request is read back, since the lines below describe the chooser request
  // this call leaves behind.
  const bool chosen = RunFileDialog(*this, request, paths);
  const FileChooserRequest& shown = LastFileChooserRequest();
  // Indexed by the request's kind, so the order must follow that enumeration.
  static constexpr const char* kKinds[] = {"open", "save", "folder"};
  std::fprintf(out_, "dialog: %s%s \"%s\"", kKinds[shown.kind], shown.multiple ? " multiple" : "",
               shown.title.c_str());
  if (!shown.folder.empty()) std::fprintf(out_, " folder=%s", shown.folder.c_str());
  if (!shown.name.empty()) std::fprintf(out_, " name=%s", shown.name.c_str());
  for (const FileChooserFilter& filter : shown.filters) {
    std::fprintf(out_, " filter=\"%s|%s\"", filter.description.c_str(), filter.patterns.c_str());
  }
  std::fputc('\n', out_);
  if (!chosen) std::fprintf(out_, "dialog: cancelled\n");
  for (const std::string& path : *paths) std::fprintf(out_, "dialog: chose %s\n", path.c_str());
  return chosen;
}

int HeadlessPlayer::RunPlatformDialog(uintptr_t moviePath, uintptr_t other, uintptr_t otherIsUrl) {
  const char* movie = reinterpret_cast<const char*>(moviePath);
  const char* party = reinterpret_cast<const char*>(other);
  // The two strings arrive as integers; if either is null, the answer is OK with no warning run
  // and no line printed.
  if (movie == nullptr || party == nullptr) return kWarningOk;
  const int answer = RunSecurityWarning(movie, party, otherIsUrl != 0);
  std::fprintf(out_, "warning: %s | %s: %s\n", movie, party, answer == kWarningSettings ? "settings" : "ok");
  return answer;
}

}  // namespace vxm::tools
