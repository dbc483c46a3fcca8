/*
 * Builds the File menu from the host's present state, carries out the commands chosen from it, and
 * keeps the recent movies up to date. An open request leaves its path in the host as a note before
 * the load starts; when the load ends, UserMovieEnded takes that note back and adds it to the
 * recent movies if there was no problem. The next FileMenu call reads the list again, and a recent
 * item's id gives its position in that list.
 */
#include "host/win/projector/frame_menu.h"

#include "host/win/dialogs/menu_ids.h"
#include "host/win/projector/projector_writer.h"
#include "host/win/services/recent_movies.h"
#include "player/display/display_list.h"
#include "player/file_dialog_request.h"
#include "player/movie/movie_stream.h"
#include "player/movie/sprite.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window_messages.h"
#include "player/player.h"

namespace vxm {
namespace {

PopupMenuItem Item(uint32_t id, const std::string& caption, bool enabled = true) {
  PopupMenuItem item;
  item.id = id;
  item.caption = caption;
  item.grayed = !enabled;
  return item;
}

PopupMenuItem Separator(uint32_t id = 0) {
  PopupMenuItem item;
  item.separator = true;
  item.id = id;
  return item;
}

// Asks for a file with the player's dialog; empty when none was chosen.
std::string ChooseFile(Player& player, int mode) {
  FileDialogRequest request;
  request.mode = mode;
  std::vector<std::string> paths;
  if (!player.ShowFileDialog(request, &paths) || paths.empty()) return std::string();
  return paths.front();
}

}  // namespace

PopupMenu FileMenu(FrameMenuHost& host) {
  const uint8_t* bytes = nullptr;
  size_t length = 0;
  // An embedded host skips the RootMovieBytes call, so Close and Create Projector are both grayed
  // there.
  const bool movieReady = !host.embedded() && RootMovieBytes(host.framePlayer(), &bytes, &length);
  PopupMenu menu;
  menu.items = {Item(kMenuIdOpen, "&Open...", !host.embedded()), Item(kMenuIdClose, "&Close", movieReady),
                Separator(), Item(kMenuIdCreateProjector, "Create &Projector...", movieReady), Separator(),
                Item(kMenuIdFullScreen, "&Full Screen"), Separator()};
  menu.Check(kMenuIdFullScreen, host.fullScreen());
  RecentMovies recent(host.keyStore());
  const std::vector<std::string> movies = recent.List();
  for (size_t i = 0; i < movies.size(); ++i) {
    menu.items.push_back(Item(kMenuIdFirstRecent + uint32_t(i), "&" + std::to_string(i + 1) + " " + movies[i]));
  }
  // Added only after recent movies: with an empty list the separator below Full Screen already
  // stands before About.
  if (!movies.empty()) menu.items.push_back(Separator(kMenuIdRecentSeparator));
  menu.items.push_back(Item(kMenuIdAbout, "&About..."));
  menu.items.push_back(Item(kMenuIdExit, "E&xit"));
  return menu;
}

bool OpenMovieForUser(FrameMenuHost& host, const std::string& path) {
  if (host.embedded() || path.empty()) return false;
  Player& player = host.framePlayer();
  player.displayList().ResetBackgroundColor();
  // The note must be in place before the load starts, since a local file is read at once and its
  // end may be reported before OpenRootMovie returns.
  host.NoteUserMovie(path);
  return player.OpenRootMovie(path.c_str(), false);
}

bool UserMovieEnded(FrameMenuHost& host, const char* problem, std::string* path) {
  *path = std::move(host.userMovie_);
  // A moved-from string has no specified content; clearing it keeps this path from being credited
  // to a later load.
  host.userMovie_.clear();
  // The path has been handed over by now, so the caller can still name the movie that failed.
  if (problem != nullptr) return false;
  if (!path->empty()) RecentMovies(host.keyStore()).Add(*path);
  return true;
}

bool RunFrameCommand(FrameMenuHost& host, uint32_t id) {
  Player& player = host.framePlayer();
  switch (id) {
    case kMenuIdOpen:
      // A cancelled dialog gives an empty path, which OpenMovieForUser refuses.
      if (!host.embedded()) OpenMovieForUser(host, ChooseFile(player, kFileDialogMovie));
      return true;
    case kMenuIdExit:
      host.Exit();
      return true;
    case kMenuIdAbout:
      host.ShowAbout();
      return true;
    case kMenuIdCreateProjector: {
      const uint8_t* bytes = nullptr;
      size_t length = 0;
      // The bytes serve only as a test here. True means the id was recognised, even when nothing
      // is done.
      if (host.embedded() || !RootMovieBytes(player, &bytes, &length)) return true;
      const std::string target = ChooseFile(player, kFileDialogProjector);
      if (!target.empty()) host.SaveAsProjector(target.c_str());
      return true;
    }
    case kMenuIdFullScreen:
      host.SetFullScreen(!host.fullScreen());
      return true;
    case kMenuIdLeaveFullScreen:
      host.SetFullScreen(false);
      return true;
    case kMenuIdClose:
      // The appended movie is the program: closing it quits.
      if (host.embedded()) {
        host.Exit();
        return true;
      }
      player.Reset();
      player.FillBackground(0xFF, 0xFF, 0xFF);
      return true;
    default:
      break;
  }
  if (id >= kMenuIdFirstRecent && id <= kMenuIdLastRecent) {
    const std::vector<std::string> movies = RecentMovies(host.keyStore()).List();
    // The range test above keeps this unsigned subtraction from wrapping: kMenuIdFirstRecent + 2
    // gives index 2, the third movie. The list is read afresh, so the index is checked against its
    // present size.
    const size_t index = id - kMenuIdFirstRecent;
    if (index < movies.size()) OpenMovieForUser(host, movies[index]);
    return true;
  }
  return false;
}

bool OpensFileMenu(uint32_t messageCode, uintptr_t virtualKey, bool trapAllKeys, bool menuShown) {
  return messageCode == WM_SYSKEYDOWN && virtualKey == VK_F10 && !trapAllKeys && menuShown;
}

}  // namespace vxm
