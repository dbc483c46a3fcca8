// The frame window's File menu and its commands: open a movie, the recent
// movies, create a projector, full screen, close, exit and about; and the
// movies a person drops on the window. The window program and the
// headless runner share them through FrameMenuHost.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/popup_menu.h"

namespace vxm {

class KeyStore;
class Player;

class FrameMenuHost {
 public:
  virtual Player& framePlayer() = 0;
  // The program carries its movie: nothing else may be opened.
  virtual bool embedded() const = 0;
  virtual bool fullScreen() const = 0;
  virtual void SetFullScreen(bool on) = 0;
  virtual void Exit() = 0;
  virtual void ShowAbout() = 0;
  // The running program file (the projector writer copies it); null when unknown.
  virtual const char* programPath() const = 0;
  // Create Projector: the running program with level 0's movie appended,
  // written to path; false unless it was written whole.
  virtual bool SaveAsProjector(const char* path) = 0;
  // Where the recent movies are kept; null: nowhere.
  virtual KeyStore* keyStore() = 0;

  // The movie a person asked for while its load runs (see OpenMovieForUser
  // and UserMovieEnded).
  void NoteUserMovie(const std::string& path) { userMovie_ = path; }
  const std::string& userMovie() const { return userMovie_; }

 protected:
  ~FrameMenuHost() = default;

 private:
  friend bool UserMovieEnded(FrameMenuHost& host, const char* problem, std::string* path);
  std::string userMovie_;
};

// The File menu: Open, Close, Create Projector, Full Screen, the recent
// movies ("&N path", ids 20092 on, then a separator 20101), About and Exit,
// with the states of the moment (Open grayed with an appended movie; Close
// and Create Projector only for a movie opened and loaded completely).
PopupMenu FileMenu(FrameMenuHost& host);

// A movie path or URL a person chose: the background is reset and the movie
// opened into level 0; it goes first in the recent movies once it has
// arrived as a movie (UserMovieEnded). False when no load could be started
// (or an appended movie forbids it).
bool OpenMovieForUser(FrameMenuHost& host, const std::string& path);
// The load of the root movie has ended (the player's RootMovieEnded): the
// movie a person asked for goes first in the recent movies when it arrived
// as a movie (problem null); one that failed is left out. Its path (empty
// when the movie was not one a person asked for) comes back in *path; true
// when there was no problem.
bool UserMovieEnded(FrameMenuHost& host, const char* problem, std::string* path);

// A command of the File menu or its accelerators; false when the id is not one.
bool RunFrameCommand(FrameMenuHost& host, uint32_t id);

// Whether a key message opens the File menu: F10, which comes as a system
// key-down, unless the movie traps all keys or has hidden the menu.
bool OpensFileMenu(uint32_t messageCode, uintptr_t virtualKey, bool trapAllKeys, bool menuShown);

}  // namespace vxm
