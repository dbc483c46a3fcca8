// The player's print job (at most one): its state, the printer the host made
// after its dialog, and the target record that holds the printed movie
// through the movie's weak handle {movie, count}.
#pragma once

#include <cstdint>

namespace vxm {

class Sprite;
struct WeakHandle;

// The printer of a started job; the host's print dialog makes it.
class PrintDevice {
 public:
  virtual ~PrintDevice() = default;
  // Closes the printer document; the device is deleted afterwards.
  virtual void EndDocument() = 0;
  bool error = false;
};

struct PrintTarget {
  WeakHandle* movie = nullptr;  // one hold on the printed movie's handle
  uint32_t savedInputBlock = 0;
};

struct PrintJobState {
  enum State : uint8_t { kCreated = 0, kStarted = 1, kFinished = 2 };
  PrintTarget* target = nullptr;
  PrintDevice* printer = nullptr;
  int32_t savedFrame = 0;
  int32_t pageCount = 0;
  uint8_t state = kCreated;
};

struct PrintJob {
  // Lets go of the target's hold on its movie handle (the block goes with its
  // last hold), then holds the handle of movie (made on first use), if any.
  static void SetTargetMovieRef(PrintTarget* target, Sprite* movie);
};

}  // namespace vxm
