/*
 * Asks the user for files or a folder and returns the chosen paths. A request goes to the first
 * source that can answer: a queued scripted reply, then the desktop portal, then an external
 * chooser program whose output is parsed into paths. Without a display the last two are skipped
 * unless that has been explicitly allowed. The queue and the last request are shared state behind
 * one lock.
 */
#include "platform/window/file_chooser.h"

#include <atomic>
#include <deque>
#include <mutex>

#include "platform/system/process_spawn.h"
#include "platform/window/portal_file_chooser.h"
#include "platform/window/window_backend.h"

namespace vxm {
namespace {

// The most a chooser may answer (many long paths).
constexpr size_t kMaxChooserOutput = 1 << 20;

struct ScriptedChoices {
  std::mutex lock;
  std::deque<std::vector<std::string>> answers;
  FileChooserRequest last;
};

std::atomic<bool> chooserWithoutDisplay{false};

ScriptedChoices& Scripted() {
  static ScriptedChoices choices;
  return choices;
}

// A chooser filter: "Images | *.jpg *.png".
std::string FilterArgument(const FileChooserFilter& filter) {
  std::string patterns;
  size_t start = 0;
  // Splits on ';', trims blanks and drops empty parts, so "*.jpg; ;*.png" becomes "*.jpg *.png".
  // The last part sets start to size + 1, which ends the loop.
  while (start <= filter.patterns.size()) {
    size_t end = filter.patterns.find(';', start);
    if (end == std::string::npos) end = filter.patterns.size();
    std::string one = filter.patterns.substr(start, end - start);
    while (!one.empty() && one.front() == ' ') one.erase(one.begin());
    while (!one.empty() && one.back() == ' ') one.pop_back();
    if (!one.empty()) patterns += (patterns.empty() ? "" : " ") + one;
    start = end + 1;
  }
  std::string description = filter.description;
  // The '|' divides the description from the patterns.
  for (char& c : description) {
    if (c == '|') c = '/';
  }
  // With no usable pattern the filter falls back to "*", which matches every name.
  return "--file-filter=" + description + " | " + (patterns.empty() ? "*" : patterns);
}

bool ControlFree(const std::string& text) {
  // The unsigned type matters: as negative chars, UTF-8 bytes from 0x80 up would fail the < 0x20
  // test.
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

}  // namespace

const char kChooserProgram[] = "zenity";

std::vector<std::string> ChooserArguments(const FileChooserRequest& request) {
  std::vector<std::string> args = {"--file-selection"};
  if (!request.title.empty()) args.push_back("--title=" + request.title);
  if (request.kind == kChooseSaveFile) {
    args.push_back("--save");
    if (request.confirmOverwrite) args.push_back("--confirm-overwrite");
  } else if (request.kind == kChooseFolder) {
    args.push_back("--directory");
  } else if (request.multiple) {
    args.push_back("--multiple");
    // The newline separator is what ParseChooserOutput splits on; the two must change together.
    args.push_back("--separator=\n");
  }
  std::string start = request.folder;
  // The slash keeps folder and name apart: "/home/a" and "b.txt" give "/home/a/b.txt". A folder
  // request leaves out both the name and the filters.
  if (!start.empty() && start.back() != '/') start += '/';
  if (request.kind != kChooseFolder) start += request.name;
  if (!start.empty()) args.push_back("--filename=" + start);
  if (request.kind != kChooseFolder) {
    for (const FileChooserFilter& filter : request.filters) args.push_back(FilterArgument(filter));
  }
  return args;
}

std::vector<std::string> ParseChooserOutput(const std::string& output) {
  std::vector<std::string> paths;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Blank lines and lines with control characters are dropped without an error, so
    // "/a\n\n/b\r\n" yields "/a" and "/b".
    if (!line.empty() && ControlFree(line)) paths.push_back(line);
    start = end + 1;
  }
  return paths;
}

void SetChooserWithoutDisplay(bool on) { chooserWithoutDisplay = on; }

// Each queued entry answers one RunFileChooser call, in order of arrival; an empty list plays a
// cancelled dialog.
void QueueScriptedFileChoice(std::vector<std::string> paths) {
  std::lock_guard<std::mutex> hold(Scripted().lock);
  Scripted().answers.push_back(std::move(paths));
}

void ClearScriptedFileChoices() {
  std::lock_guard<std::mutex> hold(Scripted().lock);
  Scripted().answers.clear();
}

bool HasScriptedFileChoice() {
  std::lock_guard<std::mutex> hold(Scripted().lock);
  return !Scripted().answers.empty();
}

// This refers to the shared record itself, which the next RunFileChooser call overwrites.
const FileChooserRequest& LastFileChooserRequest() { return Scripted().last; }

bool RunFileChooser(const FileChooserRequest& request, std::vector<std::string>* paths, bool* noChooser) {
  paths->clear();
  if (noChooser != nullptr) *noChooser = false;
  {
    std::lock_guard<std::mutex> hold(Scripted().lock);
    // Recorded before any answer is sought, so the request can be inspected even when the call
    // ends as cancelled.
    Scripted().last = request;
    // Scripted answers are taken ahead of the display test, so they work in headless runs too.
    if (!Scripted().answers.empty()) {
      *paths = std::move(Scripted().answers.front());
      Scripted().answers.pop_front();
      if (!request.multiple && paths->size() > 1) paths->resize(1);
      return !paths->empty();
    }
  }
  // Without a display nobody can answer: the dialog counts as cancelled.
  if (HeadlessRequested() && !chooserWithoutDisplay) return false;
  // A cancel in the portal is final; only an unavailable portal leads on to the chooser program,
  // so the user is not asked twice.
  switch (RunPortalFileChooser(request, paths)) {
    case PortalChoice::kChosen: return true;
    case PortalChoice::kCancelled: return false;
    case PortalChoice::kUnavailable: break;
  }
  return RunChooserProgram(request, paths, noChooser);
}

bool RunChooserProgram(const FileChooserRequest& request, std::vector<std::string>* paths, bool* notStarted) {
  paths->clear();
  std::string output;
  int exitCode = -1;
  const bool started = RunAndCapture(kChooserProgram, ChooserArguments(request), kMaxChooserOutput, &output, &exitCode);
  // Tells a program that could not be started apart from a cancelled dialog, since both return
  // false with no paths.
  if (notStarted != nullptr) *notStarted = !started;
  if (!started) return false;
  // Any non-zero exit code counts as no choice, and whatever was printed is ignored.
  if (exitCode != 0) return false;
  *paths = ParseChooserOutput(output);
  // A single-choice request keeps just the first path, even if the program printed several lines.
  if (!request.multiple && paths->size() > 1) paths->resize(1);
  return !paths->empty();
}

}  // namespace vxm
