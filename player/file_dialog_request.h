// What a movie's file dialogs ask of the host: which dialog, for whom, the
// file types and where it starts. The host answers with full paths (UTF-8).
#pragma once

#include <string>
#include <vector>

namespace vxm {

struct SecurityContext;

enum FileDialogMode : int {
  kFileDialogMovie = 1,   // choose a movie to open (the File menu)
  kFileDialogBrowse = 2,  // a file reference browses for one or several files
  kFileDialogSave = 3,    // a file reference chooses where to save a download
  kFileDialogFolder = 4,  // the folder browser
  kFileDialogProjector = 5,  // where the player writes a projector (the File menu)
};

// A script's file type: a description, its extension list ("*.jpg;*.png")
// and a Macintosh type (unused here).
struct FileDialogType {
  std::string description;
  std::string extensions;
  std::string macType;
};

struct FileDialogRequest {
  int mode = kFileDialogBrowse;
  bool multiple = false;
  // The movie whose script asked (its site goes into the title); null for the user.
  const SecurityContext* requester = nullptr;
  // Empty: all files.
  std::vector<FileDialogType> types;
  // Browse: a folder to start in, or a file whose folder and name are used.
  // Save: the proposed file name.
  std::string startPath;
};

}  // namespace vxm
