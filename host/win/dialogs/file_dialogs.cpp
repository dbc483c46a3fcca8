/*
 * Turns a player's request for a file dialog into a chooser request and shows it. RunFileDialog is
 * the entry: it creates the measurer, lets PrepareFileDialog fill in kind, title, filters and
 * start location by mode, then passes the result to RunFileChooser. Only the browse and save modes
 * name the requesting site in the title; DialogSiteOf finds it, ShortenText fits it and
 * ComposeDialogTitle sets the word order.
 */
#include "host/win/dialogs/file_dialogs.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "host/win/desktop/host_strings.h"
#include "host/win/desktop/platform_info.h"
#include "host/win/desktop/text_measurer.h"
#include "host/win/desktop/text_shortening.h"
#include "player/player.h"
#include "player/security/movie_security.h"
#include "player/security/security_registry.h"

namespace vxm {
namespace {

bool IsFolder(const std::string& path) {
  struct stat info;
  // stat follows symbolic links, so a link to a folder counts as a folder; a path that doesn't
  // exist does not.
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string Text(int id) {
  // A string without a resource becomes empty, since std::string can't be built from null.
  const char* text = HostString(id);
  return text != nullptr ? text : "";
}

// A filter of a string resource and a pattern: "Movies (*.vxm)".
FileChooserFilter ResourceFilter(int id, const char* pattern) {
  return FileChooserFilter{Text(id) + " (" + pattern + ")", pattern};
}

// The desktop folder of the user, else the home folder.
std::string DesktopFolder() {
  const char* home = getenv("HOME");
  // The empty result makes PrepareFileDialog refuse the movie dialog.
  if (home == nullptr || home[0] == '\0') return std::string();
  const std::string desktop = std::string(home) + "/Desktop";
  return IsFolder(desktop) ? desktop : std::string(home);
}

}  // namespace

void SplitStartPath(const std::string& path, std::string* folder, std::string* name) {
  folder->clear();
  name->clear();
  if (path.empty()) return;
  if (IsFolder(path)) {
    *folder = path;
    return;
  }
  // "/a.txt" gives folder "/" and name "a.txt", keeping the root from becoming an empty folder. A
  // path without a slash is a name only, and the folder stays empty.
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    *name = path;
    return;
  }
  *folder = slash == 0 ? "/" : path.substr(0, slash);
  *name = path.substr(slash + 1);
}

std::string ComposeDialogTitle(const char* language, const std::string& caption, const std::string& site) {
  // A null language falls through to the default order.
  const std::string code = language != nullptr ? language : "";
  if (code == "ja") return site + " " + caption;
  if (code == "ko") return site + caption;
  return caption + " " + site;
}

std::string DialogSiteOf(const SecurityContext* context) {
  const SecurityContextRecord* record = RecordOf(context);
  if (context == nullptr || context->fileUrl || record == nullptr || record->url.kind == kUrlFile) return "localhost";
  const char* host = record->url.SecurityHost().Data();
  if (host == nullptr || host[0] == '\0') return "localhost";
  // The host name "local" is shown as "localhost" too, so that local movies read alike.
  return std::strcmp(host, "local") == 0 ? "localhost" : host;
}

// The first three modes return with a finished title. Browse and save leave the switch with just a
// caption and share the title step below. The request is reset first, so nothing from an earlier
// use remains.
bool PrepareFileDialog(Player& player, TextMeasurer& measurer, const FileDialogRequest& request,
                       FileChooserRequest* out) {
  *out = FileChooserRequest{};
  std::string caption;
  switch (request.mode) {
    case kFileDialogMovie:
      out->kind = kChooseOpenFile;
      out->folder = DesktopFolder();
      if (out->folder.empty()) return false;
      out->title = Text(kStringChooseMovie);
      out->filters = {ResourceFilter(kStringMovieFiles, "*.vxm"), ResourceFilter(kStringProgramFiles, "*.exe"),
                      ResourceFilter(kStringAllFiles, "*.*")};
      return true;
    case kFileDialogFolder:
      out->kind = kChooseFolder;
      out->title = Text(kStringChooseFolder);
      return true;
    case kFileDialogProjector:
      out->kind = kChooseSaveFile;
      out->confirmOverwrite = true;
      out->title = Text(kStringSaveProjector);
      out->filters = {ResourceFilter(kStringAllFiles, "*")};
      return true;
    case kFileDialogBrowse:
      out->kind = kChooseOpenFile;
      out->multiple = request.multiple;
      caption = Text(request.multiple ? kStringChooseFiles : kStringChooseFile);
      SplitStartPath(request.startPath, &out->folder, &out->name);
      for (const FileDialogType& type : request.types) {
        if (type.description.empty()) break;  // the list's end
        out->filters.push_back(FileChooserFilter{type.description, type.extensions});
      }
      // Gives the chooser at least one filter when the movie named no types.
      if (out->filters.empty()) out->filters.push_back(ResourceFilter(kStringAllFiles, "*.*"));
      break;
    case kFileDialogSave:
      out->kind = kChooseSaveFile;
      out->confirmOverwrite = true;
      caption = Text(kStringSaveDownload);
      // The start path is taken whole as the suggested name, not split as in browse mode.
      out->name = request.startPath;
      out->filters.push_back(ResourceFilter(kStringAllFiles, "*.*"));
      break;
    default:
      return false;
  }
  // The requesting site, shortened to the room the caption leaves.
  const int32_t room = kFileDialogTitleWidth - measurer.TextWidth(caption.c_str());
  // A caption of 150 pixels leaves a room of 270; ShortenText keeps 5 back, so a site of up to 265
  // pixels stays whole. A longer one loses its beginning and keeps the last labels.
  const std::string site = ShortenText(measurer, DialogSiteOf(request.requester), '.', room, kShortenKeepEnd);
  out->title = ComposeDialogTitle(GetLanguageCode(player.GetCurrentVersion()), caption, site);
  return true;
}

bool RunFileDialog(Player& player, const FileDialogRequest& request, std::vector<std::string>* paths,
                   const std::string& owner, bool* noChooser) {
  // Cleared before anything can fail, so a refused request leaves no old paths behind.
  paths->clear();
  if (noChooser != nullptr) *noChooser = false;
  DeviceFontMeasurer measurer;
  FileChooserRequest chooser;
  if (!PrepareFileDialog(player, measurer, request, &chooser)) return false;
  // Set after the preparation, which resets the whole request.
  chooser.owner = owner;
  return RunFileChooser(chooser, paths, noChooser);
}

}  // namespace vxm
