// The player's print job (at most one): its state, the printer the host made
// after its dialog, and the target record that holds the printed movie
// through the movie's weak handle {movie, count}.
#pragma once

#include <cstdint>
#include <string>

#include "core/base/geometry.h"

namespace vxm {

class PixelSurface;
class Player;
class PrintJobOwner;
class ScriptObject;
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
  // The whole surface (24-bit, or 32-bit premultiplied drawn over the page)
  // stretched over the rectangle.
  virtual void StretchSurface(PixelSurface* surface, const SRect& rect) = 0;

  // Vector pages: a path of lines and cubic curves in printer pixels, then
  // painted or intersected with the clip; painting and clipping use the
  // path up. nonZero chooses the winding rule over even-odd. A printer that
  // takes bitmaps only draws nothing of these.
  virtual void SaveState() {}
  virtual void RestoreState() {}
  virtual void BeginPath() {}
  virtual void MoveTo(int32_t x, int32_t y) { (void)x; (void)y; }
  virtual void LineTo(int32_t x, int32_t y) { (void)x; (void)y; }
  virtual void CurveTo(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3) {
    (void)x1; (void)y1; (void)x2; (void)y2; (void)x3; (void)y3;
  }
  virtual void FillPath(bool nonZero, uint8_t red, uint8_t green, uint8_t blue) {
    (void)nonZero; (void)red; (void)green; (void)blue;
  }
  // Round caps and joins.
  virtual void StrokePath(int32_t width, uint8_t red, uint8_t green, uint8_t blue) {
    (void)width; (void)red; (void)green; (void)blue;
  }
  virtual void ClipToPath(bool nonZero) { (void)nonZero; }
  virtual void IntersectClip(const SRect& rect) { (void)rect; }
  // The whole 24-bit surface stretched over the rectangle, inside the path.
  virtual void DrawSurfaceInPath(PixelSurface* surface, const SRect& rect, bool nonZero) {
    (void)surface; (void)rect; (void)nonZero;
  }
  // The colour painted inside the path through a one-bit mask stretched over
  // the rectangle (rows of width bits, the leftmost in the top bit, rowBytes
  // apart; 1 paints, 0 leaves the page).
  virtual void PaintMaskInPath(const uint8_t* bits, int32_t rowBytes, int32_t width, int32_t height, const SRect& rect,
                               bool nonZero, uint8_t red, uint8_t green, uint8_t blue) {
    (void)bits; (void)rowBytes; (void)width; (void)height; (void)rect; (void)nonZero;
    (void)red; (void)green; (void)blue;
  }
  // A line of device text, its baseline starting at (x, y), size pixels tall.
  virtual void DrawText(const char* utf8, const char* family, bool bold, bool italic, int32_t size, int32_t x,
                        int32_t y, uint8_t red, uint8_t green, uint8_t blue) {
    (void)utf8; (void)family; (void)bold; (void)italic; (void)size; (void)x; (void)y;
    (void)red; (void)green; (void)blue;
  }

  bool error = false;
  bool startFailed = false;  // the document could not be started
  int32_t pageWidth = 0;     // the printable area
  int32_t pageHeight = 0;
  int32_t deviceWidth = 0;   // the page in device units
  int32_t deviceHeight = 0;
  int32_t paperWidth = 0;    // the whole sheet
  int32_t paperHeight = 0;
  double resolutionX = 72;   // pixels an inch
  double resolutionY = 72;
  bool portrait() const { return pageWidth <= pageHeight; }
};

struct PrintTarget {
  WeakHandle* movie = nullptr;  // one hold on the printed movie's handle
  uint32_t savedInputBlock = 0;
  // A printed clip inside a movie, by its path (it may go meanwhile).
  std::string clipPath;
};

struct PrintJobState {
  enum State : uint8_t { kCreated = 0, kStarted = 1, kFinished = 2 };
  // The script object of the job, held without keeping it alive.
  PrintJobOwner* owner = nullptr;
  PrintTarget* target = nullptr;
  PrintDevice* printer = nullptr;
  int32_t savedFrame = 0;
  int32_t pageCount = 0;
  uint8_t state = kCreated;
};

// The job's script object: the job stays the player's while the object
// lives; once the collector has taken the object the job is finished at the
// next safe point (a new PrintJob, or the end of the frame).
bool AttachPrintJobOwner(Player& player, PrintJobState* job, ScriptObject* object);
bool IsPrintJobOwner(const PrintJobState* job, const ScriptObject* object);
bool PrintJobOwnerCollected(const PrintJobState* job);
void DetachPrintJobOwner(PrintJobState* job);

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
