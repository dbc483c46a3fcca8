// A real streaming server for the tests: Debian's nginx with its rtmp
// module, started on a free loopback port with a configuration and a
// folder of its own, and stopped again (bounded in time).
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/net/tcp_socket.h"

namespace vxm::test {

// Runs nginx as a direct child process and ties its life to this object. Start picks a port,
// writes the configuration, forks and then polls the port until a connection succeeds. Stop ends
// the child and removes the folder; the destructor calls it too, so a failed Start needs no
// cleanup by the caller.
class TestNginxServer {
 public:
  static constexpr const char* kProgram = "/usr/sbin/nginx";
  static constexpr const char* kModule = "/usr/lib/nginx/modules/ngx_rtmp_module.so";

  static bool Available() { return access(kProgram, X_OK) == 0 && access(kModule, R_OK) == 0; }

  ~TestNginxServer() { Stop(); }

  // Starts nginx with one rtmp application `app` and waits (at most 10 s)
  // until it accepts connections.
  bool Start(const std::string& app, uint32_t chunkSize, uint32_t ackWindow) {
    folder_ = ::testing::TempDir() + "vxm_nginx_" + std::to_string(std::random_device{}());
    if (mkdir(folder_.c_str(), 0700) != 0) return false;
    {
      // The probe lives only in this block, so it is gone before nginx binds the port it found.
      TcpSocket probe;
      if (!probe.ListenLoopback()) return false;
      port_ = probe.port();
    }
    const std::string conf = folder_ + "/nginx.conf";
    // With no daemon and no master process, the forked child is itself the server that Stop
    // signals. The unnamed stream closes at the end of the statement, so the file is complete
    // before the fork.
    std::ofstream(conf) << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
                        << "error_log " << folder_ << "/error.log info;\npid " << folder_ << "/nginx.pid;\n"
                        << "load_module " << kModule << ";\nevents { worker_connections 64; }\n"
                        << "rtmp { server { listen 127.0.0.1:" << port_ << "; chunk_size " << chunkSize
                        << "; ack_window " << ackWindow << "; application " << app << " { live on; } } }\n";
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      const std::string log = folder_ + "/error.log";
      execl(kProgram, kProgram, "-p", folder_.c_str(), "-e", log.c_str(), "-c", conf.c_str(), static_cast<char*>(nullptr));
      // Reached only when execl fails. _exit skips the exit handlers and stream buffers copied
      // from the test process.
      _exit(127);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      TcpSocket probe;
      if (probe.ConnectLoopback(port_)) return true;
      int status = 0;
      // The child ended before it took a connection, for instance over its configuration. It is
      // reaped here, and the cleared pid keeps Stop from signalling a number that may be in use
      // again.
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      // waitpid gives 0 while the child still runs. After 5 seconds SIGKILL follows, which cannot
      // be ignored, so the blocking wait can end.
      while (waitpid(pid_, &status, WNOHANG) != pid_) {
        if (std::chrono::steady_clock::now() > until) {
          kill(pid_, SIGKILL);
          waitpid(pid_, &status, 0);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      pid_ = -1;
    }
    if (!folder_.empty()) {
      // The error code overload reports failures without throwing, which matters inside a
      // destructor. With the pid and folder cleared, a second Stop does nothing.
      std::error_code ignored;
      std::filesystem::remove_all(folder_, ignored);
      folder_.clear();
    }
  }

  uint16_t port() const { return port_; }

 private:
  std::string folder_;
  uint16_t port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace vxm::test
