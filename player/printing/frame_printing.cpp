// Printing frames of a movie, one frame a page: the pages labelled "#p" (or
// every frame), the printed area (the movie's frame, the "#b" frame, the
// union of all pages or each page's own bounds), the page loop and the movie
// put back on its frame afterwards.
#include <new>

#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/movie/sprite.h"
#include "player/player.h"
#include "player/print_job.h"
#include "player/printing/page_printing.h"
#include "render/pixels/pixel_surface.h"

namespace vxm {
namespace {

// Bits that combine. For the printed area kPrintFrameBounds has the last word, because PrintPages
// measures again on each page; otherwise kPrintUnionOfFrames goes before the "#b" frame.
enum PrintFlags : int {
  kPrintPageRange = 1,
  kPrintCurrentFrame = 2,
  kPrintUnionOfFrames = 8,
  kPrintFrameBounds = 16,
  kPrintAsBitmap = 32,
};

// A bitmap page holds less than 8 MiB of 24-bit pixels and at most 2880
// pixels a side.
constexpr int64_t kMaxBitmapPageBytes = 0x800000;
constexpr int32_t kMaxBitmapPageSide = 2880;

// The 0-based frames labelled "#p", in order.
int32_t NthPageFrame(Sprite* movie, int32_t ordinal) {
  // Starting at -1 makes the first search begin at frame 0. With "#p" on frames 0, 4 and 9,
  // ordinal 2 gives frame 4 and ordinal 4 gives -1.
  int32_t frame = -1;
  for (int32_t n = 0; n < ordinal; ++n) {
    frame = movie->FindLabel("#p", frame + 1);
    if (frame < 0) return -1;
  }
  return frame;
}

int32_t CountPageFrames(Sprite* movie) {
  int32_t count = 0;
  for (int32_t frame = movie->FindLabel("#p", 0); frame >= 0; frame = movie->FindLabel("#p", frame + 1)) {
    ++count;
    // A label on the last frame ends the count, so no search starts past the end of the movie.
    if (frame + 1 >= movie->frameCount) break;
  }
  return count;
}

SRect BoundsOf(Sprite* movie) {
  SRect bounds;
  // A movie without a display object yields this empty rectangle, and PrintObjectAsBitmap draws
  // nothing for an empty area.
  bounds.SetEmpty();
  if (movie->displayObject != nullptr) movie->displayObject->GetBounds(&bounds, false, false);
  return bounds;
}

// The handle can outlast its movie, so the sprite may be null even when a handle is held;
// PrintPages tests for that.
Sprite* TargetOf(PrintJob* job) {
  return job->target.movie != nullptr ? job->target.movie->sprite : nullptr;
}

}  // namespace

void Player::PrintFrames(Sprite* clip, int flags) {
  Sprite* root = levelZero();
  if (root == nullptr || root->loadError != 0 || !root->headerRead) return;
  // One frame job at a time: a second request is dropped while the first is still at its dialog or
  // printing.
  if (framePrintJob != nullptr) return;
  auto* job = new (std::nothrow) PrintJob();
  if (job == nullptr) return;
  framePrintJob = job;
  Sprite* target = clip != nullptr ? clip : root;
  PrintJob::SetTargetMovieRef(&job->target, target);
  job->startFrame = target->currentFrame < 0 ? 0 : target->currentFrame;
  job->pageLabelCount = CountPageFrames(target);
  job->firstPage = job->fromPage = 1;
  job->lastPage = job->toPage = job->pageLabelCount > 0 ? job->pageLabelCount : target->frameCount;
  // No range asked for and no "#p" labels: the current frame is printed. From frame 4 of 10, the
  // chosen pages are 5 to 5; the dialog's limits shrink to 5 as well, unless kPrintCurrentFrame is
  // set, which leaves them at 1 to 10.
  if ((flags & kPrintPageRange) == 0 && job->pageLabelCount == 0) {
    if ((flags & kPrintCurrentFrame) == 0) job->firstPage = job->lastPage = job->startFrame + 1;
    job->fromPage = job->toPage = job->startFrame + 1;
    job->currentFrameOnly = true;
    job->noPageNumbers = true;
  }
  // Mouse input is ignored and frames stand still while the dialog is up.
  printing = true;
  if (ShowPrintDialog(job) != 0 && job->printer != nullptr) {
    PrintPages(job, flags);
    EndPrintJob(reinterpret_cast<uintptr_t>(job));
  }
  EndPrintFrames();
}

void Player::EndPrintFrames() {
  PrintJob* job = framePrintJob;
  if (job == nullptr) return;
  // A script's own print job may still be open, and then input and frames stay held.
  printing = printJob != nullptr;
  PrintJob::SetTargetMovieRef(&job->target, nullptr);
  if (job->printer != nullptr) {
    job->printer->EndDocument();
    delete job->printer;
  }
  delete job;
  framePrintJob = nullptr;
}

void Player::PrintPages(PrintJob* job, int flags) {
  Sprite* movie = TargetOf(job);
  PrintDevice* printer = job->printer;
  if (movie == nullptr || printer == nullptr) return;
  const bool wasPlaying = (movie->flags & kTlPlaying) != 0;
  const int32_t current = movie->currentFrame < 0 ? 0 : movie->currentFrame;
  bool failed = printer->startFailed;
  if (!failed) {
    if (job->currentFrameOnly) {
      int32_t page = current + 1;
      if (job->pageLabelCount > 0) {
        page = 1;
        // Picks the first labelled frame at or after the current one. With labels on frames 0, 4
        // and 9, current frame 3 gives page 2; past the last label, as on frame 12, it stays page
        // 1.
        for (int32_t n = 1; n <= job->pageLabelCount; ++n) {
          if (NthPageFrame(movie, n) >= current) {
            page = n;
            break;
          }
        }
      }
      job->fromPage = job->toPage = page;
    }
    // The printed area.
    SRect area = movie->frameRect;
    if ((flags & kPrintUnionOfFrames) != 0) {
      area = BoundsOf(movie);
      const int32_t pages = job->pageLabelCount > 0 ? job->pageLabelCount : movie->frameCount;
      for (int32_t n = 1; n <= pages; ++n) {
        // Bounds exist only for the frame on display, so the movie is really moved through its
        // pages and then put back on its current frame.
        movie->GotoAndStop(job->pageLabelCount > 0 ? NthPageFrame(movie, n) : n - 1);
        SRect::Union(SRect(area), BoundsOf(movie), &area);
      }
      movie->GotoAndStop(current);
    } else if ((flags & kPrintFrameBounds) == 0) {
      const int32_t boundsFrame = movie->FindLabel("#b", 0);
      if (boundsFrame >= 0) {
        movie->GotoAndStop(boundsFrame);
        area = BoundsOf(movie);
        movie->GotoAndStop(current);
      }
    }
    const SRect pageRect{0, printer->pageWidth, 0, printer->pageHeight};
    const SRect deviceRect{0, printer->deviceWidth, 0, printer->deviceHeight};
    for (int32_t page = job->fromPage; page <= job->toPage && !failed; ++page) {
      const int32_t frame = job->pageLabelCount > 0 ? NthPageFrame(movie, page) : page - 1;
      // Catches a missing label (-1) and a range beyond the movie without counting as a failure:
      // pages 1 to 12 of a 10-frame movie end after page 10.
      if (frame < 0 || frame >= movie->frameCount) break;
      if (printer->StartPage() < 1) {
        failed = true;
        break;
      }
      movie->GotoFrame(frame, true);
      DisplayObject* shown = movie->displayObject;
      const bool wasVisible = shown != nullptr && (shown->flags & kObjVisible) != 0;
      // A hidden clip is made visible for its page, and the flag is cleared again below if it
      // wasn't set before.
      if (shown != nullptr) shown->flags |= kObjVisible;
      if ((flags & kPrintFrameBounds) != 0) area = BoundsOf(movie);
      if ((flags & kPrintAsBitmap) != 0) {
        PrintObjectAsBitmap(*this, shown, printer, area, pageRect);
      } else {
        PrintObjectAsVectors(*this, shown, printer, area, pageRect, deviceRect);
      }
      if (shown != nullptr && !wasVisible) shown->flags &= ~kObjVisible;
      // A failed page ends the loop through its condition rather than a return, so the window and
      // movie are still restored below.
      if (printer->EndPage() < 1) failed = true;
    }
  }
  // The window gets its own surfaces and view back, even when a page failed.
  ResetSurfaces();
  RecalcView(2);
  // Goes to the frame noted when the job began. GotoAndStop leaves the movie stopped, hence the
  // Play for one that was running.
  movie->GotoAndStop(job->startFrame);
  if (wasPlaying) movie->Play(false);
}

void Player::PrintPageAsBitmap(Sprite* movie, PrintDevice* printer, const SRect& area, const SRect& page) {
  PrintObjectAsBitmap(*this, movie->displayObject, printer, area, page);
}

void PrintObjectAsBitmap(Player& player, DisplayObject* shown, PrintDevice* printer, const SRect& area,
                         const SRect& page) {
  if (shown == nullptr || area.IsEmpty()) return;
  int32_t w = page.xmax - page.xmin, h = page.ymax - page.ymin;
  // Both sides are halved together, which keeps the proportions apart from rounding. A 5100 by
  // 6600 page becomes 2550 by 3300, still too tall, then 1275 by 1650, which takes 6,311,250 bytes
  // and fits. The 64-bit product can't overflow on large pages.
  while (int64_t(w) * h * 3 >= kMaxBitmapPageBytes || w > kMaxBitmapPageSide || h > kMaxBitmapPageSide) {
    w /= 2;
    h /= 2;
  }
  if (w < 1 || h < 1) return;
  // The window's surface is given up before the display list is pointed at the page bitmap;
  // PrintPages recalculates the window's view once its pages are done.
  player.ResetSurfaces();
  auto* surface = new (std::nothrow) PixelSurface(w, h, kFormat24);
  if (surface == nullptr) return;
  if (surface->bits == nullptr || !surface->Lock()) {
    delete surface;
    return;
  }
  DisplayList& list = player.displayList();
  // The quality switches belong to the shared view, so they are saved here and put back after the
  // page is rendered.
  const bool smoothingOff = list.view.smoothingOff, bestQuality = list.view.bestQuality;
  list.view.smoothingOff = false;
  list.view.bestQuality = false;
  list.SetSurface(surface);
  list.SetObjectView(shown, area, SRect{0, w, 0, h}, 2);
  // Set just for this one rendering and cleared at once, so that later window painting isn't tied
  // to the printed object.
  list.printRoot = shown;
  list.RenderDirtyRegions();
  list.printRoot = nullptr;
  list.view.smoothingOff = smoothingOff;
  list.view.bestQuality = bestQuality;
  // The list must stop using the page bitmap before it is deleted below. The bitmap stays locked
  // until the printer has taken its pixels.
  list.SetSurface(player.offscreenSurface());
  printer->StretchSurface(surface, page);
  surface->Unlock();
  delete surface;
}

}  // namespace vxm
