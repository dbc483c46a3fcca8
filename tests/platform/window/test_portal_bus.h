// A private session bus for the portal tests: dbus-daemon with a
// configuration of its own (it starts no services), and the test portal
// (tools/portal) on it when asked. While it runs, the process's
// DBUS_SESSION_BUS_ADDRESS names it. Every wait is bounded.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/child_process.h"
#include "tests/platform/system/temp_folder.h"

namespace vxm::testing_portal {

class TestPortalBus {
 public:
  TestPortalBus() {
    folder_ = ::vxm::test::TempRoot() + "/vxm_portal_XXXXXX";
    if (mkdtemp(folder_.data()) == nullptr) {
      folder_.clear();
      return;
    }
    const char* saved = getenv("DBUS_SESSION_BUS_ADDRESS");
    hadAddress_ = saved != nullptr;
    if (saved != nullptr) savedAddress_ = saved;
    std::ofstream(folder_ + "/bus.conf")
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>session</type><listen>unix:dir=" << folder_ << "</listen>\n"
           "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
           "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
    daemon_ = Start({"dbus-daemon", "--config-file=" + folder_ + "/bus.conf", "--nofork", "--print-address"},
                    folder_ + "/address");
    for (int i = 0; daemon_ > 0 && i < 1000 && address_.empty(); ++i) {
      std::ifstream in(folder_ + "/address");
      std::string line;
      if (std::getline(in, line) && !line.empty() && !in.eof()) address_ = line;
      if (address_.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (waitpid(daemon_, nullptr, WNOHANG) == daemon_) daemon_ = -1;
    }
    if (!address_.empty()) setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
  }
  ~TestPortalBus() {
    StopPortal();
    Stop(daemon_);
    if (hadAddress_) {
      setenv("DBUS_SESSION_BUS_ADDRESS", savedAddress_.c_str(), 1);
    } else {
      unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  TestPortalBus(const TestPortalBus&) = delete;
  TestPortalBus& operator=(const TestPortalBus&) = delete;

  // Whether the bus runs (dbus-daemon could be started).
  bool ok() const { return !address_.empty(); }
  const std::string& folder() const { return folder_; }

  // Starts the portal with its answer arguments and waits until it owns
  // its name; false when it did not within 20 s.
  bool StartPortal(const std::vector<std::string>& args) {
    StopPortal();
    unlink(LogPath().c_str());
    std::vector<std::string> command = {VXM_TEST_PORTAL, "--log", LogPath()};
    command.insert(command.end(), args.begin(), args.end());
    portal_ = Start(command, "/dev/null");
    for (int i = 0; portal_ > 0 && i < 2000; ++i) {
      if (Log().rfind("ready\n", 0) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  void StopPortal() {
    Stop(portal_);
    portal_ = -1;
  }
  // What the portal logged: "ready", then each call.
  std::string Log() const {
    std::ifstream in(LogPath());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::string LogPath() const { return folder_ + "/portal.log"; }

  // The program with its standard output into a file.
  static pid_t Start(const std::vector<std::string>& args, const std::string& outPath) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const pid_t pid = hosttest::Spawn(args, {}, &actions);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }
  static void Stop(pid_t pid) { hosttest::Stop(pid); }

  std::string folder_, address_, savedAddress_;
  bool hadAddress_ = false;
  pid_t daemon_ = -1, portal_ = -1;
};

}  // namespace vxm::testing_portal
