// The script print job: the print dialog and its printer, then pages of
// clips, each the clip's area at a frame, printed at one point a pixel as
// a bitmap or as vectors. Any failure finishes the job.
#include <algorithm>
#include <cmath>
#include <new>

#include "core/base/string_buffer.h"
#include "player/display/display_object.h"
#include "player/movie/sprite.h"
#include "player/player.h"
#include "player/print_job.h"
#include "player/printing/page_printing.h"
#include "player/script_clips/clip_properties.h"
#include "player/script_clips/target_paths.h"
#include "player/timeline/timeline_thread.h"

namespace vxm {
namespace {

// Printed sides are kept within this many pixels, so that a page of any
// area maps onto the printer without overflowing its coordinates.
constexpr int64_t kMaxPrintedPixels = 1 << 20;

int32_t DevicePixels(int64_t pixels, double resolution) {
  const double units = std::trunc(double(pixels) * resolution / 72.0 + 0.5);
  return int32_t(std::clamp(units, 0.0, double(kMaxPrintedPixels) * 64));
}

}  // namespace

TimelineThread* PrintedClip(Player& player, PrintTarget* target) {
  if (target == nullptr) return nullptr;
  if (!target->clipPath.empty()) return FindClipByPath(player, nullptr, target->clipPath.c_str());
  return target->movie != nullptr ? target->movie->sprite : nullptr;
}

bool StartPrintJob(Player& player) {
  PrintJobState* job = player.printJob;
  if (job == nullptr) return false;
  if (job->state != PrintJobState::kCreated) {
    player.FinishPrintJob(false);
    return false;
  }
  job->target = new (std::nothrow) PrintTarget();
  if (job->target == nullptr) {
    player.FinishPrintJob(false);
    return false;
  }
  // Mouse input is ignored and frames stand still from here to the end of the job.
  player.printing = true;
  PrintJob dialog;
  dialog.firstPage = dialog.fromPage = dialog.lastPage = dialog.toPage = 1;
  dialog.noPageNumbers = true;
  const bool confirmed = player.ShowPrintDialog(&dialog) != 0;
  job->printer = dialog.printer;
  if (!confirmed || job->printer == nullptr || job->printer->error || job->printer->startFailed) {
    player.FinishPrintJob(false);
    return false;
  }
  job->state = PrintJobState::kStarted;
  return true;
}

bool AddPrintJobPage(Player& player, TimelineThread* clip, const SRect* area, bool asBitmap, int32_t frame) {
  PrintJobState* job = player.printJob;
  if (job == nullptr) return false;
  PrintDevice* printer = job->printer;
  if (job->state != PrintJobState::kStarted || job->target == nullptr || printer == nullptr || printer->error ||
      clip == nullptr || clip->displayObject == nullptr) {
    player.FinishPrintJob(false);
    return false;
  }
  // The job holds the clip by its movie and its path.
  PrintJob::SetTargetMovieRef(job->target, clip->movie);
  job->target->clipPath.clear();
  if (clip != clip->movie) {
    StringBuffer path;
    if (!GetTargetPath(player, &path, clip, '.', true)) {
      player.FinishPrintJob(false);
      return false;
    }
    job->target->clipPath = path.Data();
  }
  const int32_t current = clip->currentFrame < 0 ? 0 : clip->currentFrame;
  if (job->pageCount == 0) job->savedFrame = current;
  const int32_t shownFrame = frame >= 0 ? frame : current;
  // The printed rectangle in the clip's parent's coordinates.
  SRect printed;
  if (area != nullptr) {
    SMatrix::TransformRect(clip->displayObject->matrix, *area, &printed);
  } else {
    clip->GotoAndStop(shownFrame);
    if (clip->displayObject == nullptr) {
      player.FinishPrintJob(false);
      return false;
    }
    if (clip->movie != nullptr && clip == clip->movie) {
      SMatrix::TransformRect(clip->displayObject->matrix, clip->movie->frameRect, &printed);
    } else {
      printed.SetEmpty();
      clip->displayObject->GetBounds(&printed, false, false);
    }
  }
  if (printer->StartPage() < 1 || printer->error) {
    player.FinishPrintJob(false);
    return false;
  }
  clip->GotoFrame(shownFrame, true);
  DisplayObject* shown = clip->displayObject;
  if (shown == nullptr) {
    printer->EndPage();
    player.FinishPrintJob(false);
    return false;
  }
  const bool wasVisible = (shown->flags & kObjVisible) != 0;
  shown->flags |= kObjVisible;
  // One point a pixel on paper.
  const int64_t pixelsWide = std::min<int64_t>((int64_t(printed.xmax) - printed.xmin) / 20, kMaxPrintedPixels);
  const int64_t pixelsHigh = std::min<int64_t>((int64_t(printed.ymax) - printed.ymin) / 20, kMaxPrintedPixels);
  const SRect device{0, DevicePixels(pixelsWide, printer->resolutionX), 0,
                     DevicePixels(pixelsHigh, printer->resolutionY)};
  if (!printed.IsEmpty() && device.xmax > 0 && device.ymax > 0) {
    if (asBitmap) {
      PrintObjectAsBitmap(player, shown, printer, printed, device);
    } else {
      PrintObjectAsVectors(player, shown, printer, printed, device, device);
    }
  }
  if (!wasVisible) shown->flags &= ~kObjVisible;
  // The window gets its own surfaces and view back at once: the job may end
  // without a send.
  player.ResetSurfaces();
  player.RecalcView(2);
  if (printer->EndPage() < 1 || printer->error) {
    player.FinishPrintJob(false);
    return false;
  }
  ++job->pageCount;
  return true;
}

}  // namespace vxm
