#include "host/win/desktop/host_strings.h"

namespace vxm {
namespace {

struct HostStringEntry {
  int id;
  const char* text;
};

constexpr HostStringEntry kHostStrings[] = {
    {kStringWindowTitle, "Vexil"},
    {104, "A script in this movie is causing the player to run slowly. If it continues to run, your "
          "computer may become unresponsive. Do you want to abort the script?"},
    {105, "Vexil"},
    {106, "This movie cannot be played here."},
    {107, "Vexil"},
    {kStringAboutTitle, "About Corvanta Vexil Player 8"},
    {kStringAboutText, "Corvanta Vexil Player 8 (WIN 8,0,42,0), the standalone player."},
    {kStringChooseFile, "Select a file to upload from"},
    {kStringChooseFiles, "Select files to upload from"},
    {kStringSaveDownload, "Select location for download from"},
    {kStringWarningTitle, "Vexil Player Security"},
    {kStringWarningText,
     "The movie below tried to communicate with a site outside its sandbox. This was stopped to keep "
     "you safe; to let it through, change your local security settings."},
    {kStringWarningSettings, "Settings..."},
    {kStringChooseMovie, "Open a movie"},
    {kStringMovieFiles, "Movies"},
    {kStringProgramFiles, "Programs"},
    {kStringAllFiles, "All files"},
    {kStringSaveProjector, "Save the projector as"},
    {kStringChooseFolder, "Choose a folder"},
};

}  // namespace

const char* HostString(int id) {
  for (const HostStringEntry& entry : kHostStrings) {
    if (entry.id == id) return entry.text;
  }
  return nullptr;
}

}  // namespace vxm
