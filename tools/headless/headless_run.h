// The headless runner: loads a movie file into level 0 of a HeadlessPlayer
// and advances it frame by frame on the virtual clock.
#pragma once

#include <cstdint>
#include <cstdio>

namespace vxm::tools {

struct HeadlessRunOptions {
  const char* moviePath = nullptr;
  uint32_t frames = 1;
  bool trace = false;
  const char* pngPath = nullptr;
  // What the mixer played (null device, virtual time), as a WAV file.
  const char* wavPath = nullptr;
  // Scripted input (see headless_events.h), applied before the frames of
  // --frames are run.
  const char* eventsPath = nullptr;
  // Frames come at the movie's frame rate on the wall clock (so that a
  // run can meet servers and other players in time).
  bool realtime = false;
  // The port where this run asks every host for its master socket policy
  // (0: the usual port 843), for tests that serve one on a port of their own.
  uint32_t socketPolicyPort = 0;
  // The ceiling of the collected heap in MB (the administrator's HeapLimit);
  // 0 keeps the setting's default.
  uint32_t heapLimitMb = 0;
  // The print dialog prints into this PDF file (without it, it is cancelled).
  const char* printPath = nullptr;
  // For tests against a loopback https server: the certificate file that
  // https loads trust, and one "HOST:PORT:127.x.x.x" entry that sends a
  // host name to a loopback address.
  const char* caFile = nullptr;
  // Administrator settings read from this file as from qvs.cfg, and the
  // trust files as beside it (the window program reads the system's; a
  // headless run none unless given).
  const char* adminPath = nullptr;
  const char* resolve = nullptr;
  // URLs for the browser also go to this program, started as the window
  // program starts the desktop's opener (the URL its one argument).
  const char* browserProgram = nullptr;
  // Bits per pixel of the window's surface: 32, or 16 (5-6-5).
  uint32_t depth = 32;
  // File dialogs without a scripted answer ask the desktop's chooser (its
  // portal, else the chooser program) as the window program does.
  bool desktopChooser = false;
  // Settings, shared objects and recent movies are kept in this folder
  // (under vexil/) instead of the user's configuration and data folders.
  const char* storageFolder = nullptr;
  // --help: the usage is printed and nothing is played.
  bool help = false;
};

// Parses "[OPTION]... MOVIE" (the options of PrintHeadlessUsage); false
// (with a message on err) when the arguments are wrong. With --help no
// movie is needed.
bool ParseHeadlessArgs(int argc, char** argv, HeadlessRunOptions* options, std::FILE* err);
// The usage: one line for each option, with its default.
void PrintHeadlessUsage(std::FILE* out);

// Runs the movie: host commands and trace text go to out, errors to err.
// 0 when the movie played (or the usage was asked for), 1 when it could
// not be opened or was corrupt.
int RunHeadless(const HeadlessRunOptions& options, std::FILE* out, std::FILE* err);

}  // namespace vxm::tools
