// The desktop's file chooser: open (one or several files), save and folder
// dialogs. A window run asks the desktop portal's chooser where a portal
// serves the session bus, else the desktop's chooser program (zenity, found
// on PATH; every value is one argument, never a shell line); runs without a
// display and tests answer from a queue of scripted answers.
#pragma once

#include <string>
#include <vector>

namespace vxm {

enum FileChooserKind : int {
  kChooseOpenFile = 0,
  kChooseSaveFile = 1,
  kChooseFolder = 2,
};

struct FileChooserFilter {
  std::string description;
  // Patterns separated by ';' ("*.jpg;*.png").
  std::string patterns;
};

struct FileChooserRequest {
  FileChooserKind kind = kChooseOpenFile;
  std::string title;  // UTF-8
  std::vector<FileChooserFilter> filters;
  std::string folder;  // the folder to open in (empty: the chooser's own)
  std::string name;    // the file name proposed (open and save)
  bool multiple = false;
  bool confirmOverwrite = false;
  std::string owner;  // the player's window as the desktop names it (empty: none)
};

// Shows the chooser; true with the chosen full paths (UTF-8) when the user
// chose, false when cancelled or when no chooser could be shown; then
// *noChooser (when given) tells whether none could: no portal serves a
// chooser and the chooser program cannot be started.
bool RunFileChooser(const FileChooserRequest& request, std::vector<std::string>* paths, bool* noChooser = nullptr);

// Runs without a display ask the desktop's chooser as well while set (the
// headless runner's --chooser, for tests of the desktop's dialogs).
void SetChooserWithoutDisplay(bool on);

// Scripted answers, used first and in order while any are queued: the
// paths chosen, or an empty list for a cancelled dialog.
void QueueScriptedFileChoice(std::vector<std::string> paths);
void ClearScriptedFileChoices();
bool HasScriptedFileChoice();
// The last request shown (scripted or not), for runs that report it.
const FileChooserRequest& LastFileChooserRequest();

// The chooser program's name ("zenity"), looked for on PATH.
extern const char kChooserProgram[];
// Asks the chooser program (a window run's path, display or not);
// *notStarted (when given) tells whether it could not be started at all.
bool RunChooserProgram(const FileChooserRequest& request, std::vector<std::string>* paths,
                       bool* notStarted = nullptr);
// The chooser program's arguments for a request (zenity's options).
std::vector<std::string> ChooserArguments(const FileChooserRequest& request);
// Its answer on standard output: one path a line; empty lines dropped.
std::vector<std::string> ParseChooserOutput(const std::string& output);

}  // namespace vxm
