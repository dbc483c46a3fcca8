/*
 * Asks the host once a run has passed its limit, then either raises the abort flag or restarts the
 * clock.
 */
#include "player/interpreter/script_time_limit.h"

namespace vxm {

void ScriptTimeLimit::Check(uint32_t now, uint32_t movieLimitMs, uint32_t adminLimitMs,
                            ScriptStopQuestion& host, bool* abortFlag) {
  if (*abortFlag) return;
  now &= kScriptClockMask;
  // A run exactly at the limit still goes on.
  if (Elapsed(now) <= LimitMs(movieLimitMs, adminLimitMs)) return;
  asking = true;
  bool stop = host.AskStopScript();
  asking = false;
  if (stop) {
    *abortFlag = true;
  } else {
    startTime = now;
  }
}

}  // namespace vxm
