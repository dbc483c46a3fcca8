// The player's print job (at most one): its state, the printer the host made
// after its dialog, and the target record that holds the printed movie
// through the movie's weak handle {movie, count}.
#pragma once

#include <cstdint>

#include "core/base/geometry.h"

namespace vxm {

class PixelSurface;
class Sprite;
struct WeakHandle;

// The printer of a started job; the host's print dialog makes it. Sizes are
// printer pixels; rectangles are {xmin, xmax, ymin, ymax}.
class PrintDevice {
 public:
  virtual ~PrintDevice() = default;
  // Closes the printer document; the device is deleted afterwards.
  virtual void EndDocument() = 0;
  // A page is drawn between these; below 1 when the page failed.
  virtual int StartPage() = 0;
  virtual int EndPage() = 0;
  virtual void FillRect(const SRect& rect, uint8_t red, uint8_t green, uint8_t blue) = 0;
  // The whole 24-bit surface stretched over the rectangle.
  virtual void StretchSurface(PixelSurface* surface, const SRect& rect) = 0;

  bool error = false;
  bool startFailed = false;  // the document could not be started
  int32_t pageWidth = 0;     // the printable area
  int32_t pageHeight = 0;
  int32_t deviceWidth = 0;   // the page in device units
  int32_t deviceHeight = 0;
  double resolutionX = 72;   // pixels an inch
  double resolutionY = 72;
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

// A job of printing frames of a movie, one frame a page: the pages the
// dialog offers and the ones it chose (1-based), and the printer it made.
struct PrintJob {
  int32_t startFrame = 0;  // the movie's frame when the job began
  int32_t pageLabelCount = 0;  // frames labelled "#p"
  int32_t firstPage = 0;
  int32_t lastPage = 0;
  int32_t fromPage = 0;
  int32_t toPage = 0;
  bool currentFrameOnly = false;
  bool noPageNumbers = false;  // the dialog offers no page range
  PrintTarget target;          // the printed movie
  PrintDevice* printer = nullptr;

  // Lets go of the target's hold on its movie handle (the block goes with its
  // last hold), then holds the handle of movie (made on first use), if any.
  static void SetTargetMovieRef(PrintTarget* target, Sprite* movie);
};

}  // namespace vxm
