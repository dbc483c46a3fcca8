// The watchdog of long-running scripts: the interpreter checks it every
// 65536 actions; past the limit the host is asked whether to stop scripts.
#pragma once

#include <cstdint>

namespace vxm {

constexpr uint32_t kScriptClockMask = 0x7FFFFFFFu;

// The host's answer to "stop the script?": true stops every script.
class ScriptStopQuestion {
 public:
  virtual bool AskStopScript() = 0;

 protected:
  ~ScriptStopQuestion() = default;
};

struct ScriptTimeLimit {
  uint32_t startTime = 0;     // clock (31 bits) at the start of the outermost run
  bool asking = false;        // the question is open

  // The outermost run begins.
  void Start(uint32_t now) { startTime = now & kScriptClockMask; }
  // The limit in force: the administrator's (ScriptStuckTimeout) when set,
  // else the movie's.
  static uint32_t LimitMs(uint32_t movieLimitMs, uint32_t adminLimitMs) {
    return adminLimitMs != 0 ? adminLimitMs : movieLimitMs;
  }
  // Milliseconds since the start on the 31-bit clock, correct across its wrap.
  uint32_t Elapsed(uint32_t now) const { return ((now & kScriptClockMask) - startTime) & kScriptClockMask; }

  // Sets *abortFlag when the host answers stop; restarts the clock on
  // continue. Nothing happens while *abortFlag is already set.
  void Check(uint32_t now, uint32_t movieLimitMs, uint32_t adminLimitMs, ScriptStopQuestion& host,
             bool* abortFlag);
};

}  // namespace vxm
