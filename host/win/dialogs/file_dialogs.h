// The player's file dialogs over the desktop's file chooser: the title
// with the requesting site, the file-type filters, the folder and name to
// start with, and the chosen paths.
#pragma once

#include <string>
#include <vector>

#include "player/file_dialog_request.h"
#include "platform/window/file_chooser.h"

namespace vxm {

class Player;
class TextMeasurer;

// The room for a dialog title, in pixels of the dialogs' font.
constexpr int kFileDialogTitleWidth = 420;

// A start path: an existing folder is the folder (no name); otherwise the
// part before the last '/' is the folder and the rest the name.
void SplitStartPath(const std::string& path, std::string* folder, std::string* name);
// The title for the interface language: "ja" site, space, caption; "ko"
// site then caption; others caption, space, site.
std::string ComposeDialogTitle(const char* language, const std::string& caption, const std::string& site);
// The site of the requesting movie as a dialog shows it: its host, or
// "localhost" for a local movie (and for no movie).
std::string DialogSiteOf(const SecurityContext* context);

// The chooser request of a dialog; false when it cannot be prepared.
bool PrepareFileDialog(Player& player, TextMeasurer& measurer, const FileDialogRequest& request,
                       FileChooserRequest* out);
// Prepares and shows the dialog (the chooser or its scripted answers),
// owned by the window the desktop names `owner` when one is given; false
// when it was cancelled or none could be shown (*noChooser tells which).
bool RunFileDialog(Player& player, const FileDialogRequest& request, std::vector<std::string>* paths,
                   const std::string& owner = std::string(), bool* noChooser = nullptr);

}  // namespace vxm
