// A private print server for tests: the system's CUPS scheduler (cupsd) run
// in a folder of its own, with its own configuration, spool, logs and local
// socket, and PDF printer queues (the cups-pdf back end) that write their
// documents into the folder. Programs reach it through CUPS_SERVER. Every
// wait is bounded; the server, its folder and the back end's settings file
// go with the object.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/system/temp_folder.h"

extern char** environ;

namespace vxm::test {

class TestPrintServer {
 public:
  // The PPD of the PDF printer, as Debian installs it.
  static constexpr const char* kPdfPrinterPpd = "/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd";
  // The PDF back end reads its settings only from the system's CUPS folder,
  // from a file named after the queue's device.
  static constexpr const char* kBackEndSettingsFolder = "/etc/cups";

  TestPrintServer() = default;
  TestPrintServer(const TestPrintServer&) = delete;
  TestPrintServer& operator=(const TestPrintServer&) = delete;
  ~TestPrintServer() { Stop(); }

  // Starts the scheduler and waits (at most ten seconds) until it answers;
  // false with the reason.
  bool Start(std::string* error) {
    for (const char* program : {"/usr/sbin/cupsd", "/usr/lib/cups/backend/cups-pdf", kPdfPrinterPpd}) {
      if (access(program, F_OK) != 0) {
        *error = std::string(program) + " is missing: scripts/install-deps.sh installs cups and "
                 "printer-driver-cups-pdf";
        return false;
      }
    }
    RemoveStaleBackEndSettings();
    // The filters run as the scheduler's user "lp": the server's folder and
    // the one it lies in must let it through.
    std::string pattern = TempRoot() + "/cups_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      *error = "no folder for the print server";
      return false;
    }
    folder_ = pattern;
    AllowThrough(TempRoot());
    chmod(folder_.c_str(), 0755);
    for (const char* sub : {"spool", "cache", "state", "log", "out", "backend-spool"}) {
      mkdir((folder_ + "/" + sub).c_str(), 0755);
    }
    mkdir((folder_ + "/tmp").c_str(), 01777);
    chmod((folder_ + "/tmp").c_str(), 01777);
    socket_ = folder_ + "/cups.sock";
    static std::atomic<int> serial{0};
    device_ = "vxm" + std::to_string(getpid()) + "x" + std::to_string(serial++);
    std::ofstream(folder_ + "/cups-files.conf")
        << "ServerRoot " << folder_ << "\nRequestRoot " << folder_ << "/spool\nTempDir " << folder_
        << "/tmp\nCacheDir " << folder_ << "/cache\nStateDir " << folder_ << "/state\nAccessLog " << folder_
        << "/log/access_log\nErrorLog " << folder_ << "/log/error_log\nPageLog " << folder_
        << "/log/page_log\nSystemGroup root\nUser lp\nGroup lp\n";
    std::ofstream(folder_ + "/cupsd.conf")
        << "Listen " << socket_ << "\nLogLevel info\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
        << "ErrorPolicy abort-job\nPreserveJobHistory Yes\n"
        << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
        << "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
    backEndSettings_ = std::string(kBackEndSettingsFolder) + "/cups-pdf-" + device_ + ".conf";
    std::ofstream(backEndSettings_) << "Out " << folder_ << "/out\nAnonDirName " << folder_ << "/out\nSpool "
                                    << folder_ << "/backend-spool\nLog " << folder_ << "/log\nLogType 3\nGrp root\n";
    pid_ = Spawn({"/usr/sbin/cupsd", "-f", "-c", folder_ + "/cupsd.conf", "-s", folder_ + "/cups-files.conf"},
                 folder_ + "/log/cupsd.txt");
    if (pid_ < 0) {
      *error = "cupsd cannot be started";
      return false;
    }
    // lpstat says whether the scheduler runs with its exit status 0 either way.
    const bool up = PollUntil(
        [&] {
          return Run({"lpstat", "-r"}, folder_ + "/log/lpstat.txt") == 0 &&
                 Log("log/lpstat.txt").rfind("scheduler is running", 0) == 0;
        },
        10000);
    if (!up) *error = "cupsd did not answer: " + Log("log/cupsd.txt") + Log("log/error_log");
    return up;
  }

  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      bool gone = false;
      for (int i = 0; i < 500 && !gone; ++i) {
        gone = waitpid(pid_, nullptr, WNOHANG) == pid_;
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (!gone) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
      }
    }
    pid_ = -1;
    if (!backEndSettings_.empty()) unlink(backEndSettings_.c_str());
    backEndSettings_.clear();
    if (!folder_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(folder_, ignored);
    }
    folder_.clear();
  }

  // "CUPS_SERVER=<socket>", for a child's environment.
  std::string EnvironmentEntry() const { return "CUPS_SERVER=" + socket_; }
  const std::string& socket() const { return socket_; }
  const std::string& folder() const { return folder_; }

  // A PDF queue of the given paper ("Letter", "A4", ...) and extra lpadmin
  // options; false with lpadmin's words in *error.
  bool AddPdfPrinter(const std::string& name, const std::string& paper, std::string* error,
                     const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"lpadmin", "-p", name, "-E", "-v", "cups-pdf:/" + device_,
                                     "-P", kPdfPrinterPpd, "-o", "PageSize=" + paper};
    args.insert(args.end(), extra.begin(), extra.end());
    return Admin(args, error);
  }
  bool SetDefault(const std::string& name) { return Run({"lpadmin", "-d", name}) == 0; }
  bool RemovePrinter(const std::string& name) { return Run({"lpadmin", "-x", name}) == 0; }
  // The queue stays but refuses new jobs.
  bool RejectJobs(const std::string& name) { return Run({"cupsreject", name}) == 0; }

  // The PDF files the queues wrote, by name.
  std::vector<std::string> Documents() const {
    std::vector<std::string> files;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder_ + "/out", ignored)) {
      if (entry.path().extension() == ".pdf") files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
  }
  // Waits (at most timeoutMs) for the queues to have written `count`
  // documents and for the back end to have let go of them.
  bool WaitForDocuments(size_t count, int timeoutMs = 30000) const {
    return PollUntil([&] { return Documents().size() >= count && Log("log/page_log").size() > 0 && Idle(); },
                     timeoutMs);
  }
  // The sheets the server counted for a job (pages times copies), from its
  // page log; -1 when the job is not there.
  int SheetsOfJob(int jobId) const {
    std::ifstream in(folder_ + "/log/page_log");
    std::string line;
    while (std::getline(in, line)) {
      // "PRINTER USER JOB [DATE TIME] total N ..."
      char printer[256], user[256];
      int job = 0, total = 0;
      const size_t at = line.find("] total ");
      if (std::sscanf(line.c_str(), "%255s %255s %d", printer, user, &job) == 3 && job == jobId &&
          at != std::string::npos && std::sscanf(line.c_str() + at + 8, "%d", &total) == 1) {
        return total;
      }
    }
    return -1;
  }
  // The jobs the server holds that have not ended ("lpstat -o"), one a line.
  std::string UnfinishedJobs() const {
    const std::string out = folder_ + "/log/lpstat.txt";
    if (Run({"lpstat", "-o"}, out) != 0) return "(lpstat failed)";
    return Log("log/lpstat.txt");
  }
  // A text file of the folder ("log/error_log"); empty when missing.
  std::string Log(const std::string& name) const {
    std::ifstream in(folder_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Calls check every 50 ms until it holds, for at most timeoutMs.
  static bool PollUntil(const std::function<bool()>& check, int timeoutMs) {
    for (int waited = 0; waited <= timeoutMs; waited += 50) {
      if (check()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  bool Idle() const { return UnfinishedJobs().empty(); }

  bool Admin(const std::vector<std::string>& args, std::string* error) const {
    const std::string out = folder_ + "/log/admin.txt";
    if (Run(args, out) == 0) return true;
    if (error != nullptr) *error = Log("log/admin.txt");
    return false;
  }

  // Runs a CUPS command against this server for at most twenty seconds; its
  // exit status, or -1. Its output goes to outPath (nowhere without one).
  int Run(const std::vector<std::string>& args, const std::string& outPath = "/dev/null") const {
    const pid_t pid = Spawn(args, outPath);
    if (pid < 0) return -1;
    int status = 0;
    for (int i = 0; i < 2000; ++i) {
      if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
  }

  // A child with CUPS_SERVER set to this server, its output and errors into
  // outPath; its pid or -1.
  pid_t Spawn(const std::vector<std::string>& args, const std::string& outPath) const {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      if (std::string(*e).rfind("CUPS_SERVER=", 0) != 0) env.push_back(*e);
    }
    env.push_back(EnvironmentEntry());
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  static void AllowThrough(const std::string& folder) {
    struct stat info;
    if (stat(folder.c_str(), &info) == 0 && (info.st_mode & S_IXOTH) == 0) {
      chmod(folder.c_str(), (info.st_mode & 07777) | S_IXGRP | S_IXOTH);
    }
  }

  // The settings files of servers whose test process has died.
  static void RemoveStaleBackEndSettings() {
    DIR* dir = opendir(kBackEndSettingsFolder);
    if (dir == nullptr) return;
    while (const dirent* entry = readdir(dir)) {
      int pid = 0, serial = 0;
      if (std::sscanf(entry->d_name, "cups-pdf-vxm%dx%d.conf", &pid, &serial) == 2 && pid > 0 &&
          kill(pid, 0) != 0) {
        unlink((std::string(kBackEndSettingsFolder) + "/" + entry->d_name).c_str());
      }
    }
    closedir(dir);
  }

  pid_t pid_ = -1;
  std::string folder_, socket_, device_, backEndSettings_;
};

}  // namespace vxm::test
