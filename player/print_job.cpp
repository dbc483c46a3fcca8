#include "player/print_job.h"

#include "player/player.h"
#include "player/printing/page_printing.h"
#include "player/movie/sprite.h"

namespace vxm {

void PrintJob::SetTargetMovieRef(PrintTarget* target, Sprite* movie) {
  if (target == nullptr) return;
  if (target->movie != nullptr) {
    target->movie->Release();
    target->movie = nullptr;
  }
  if (movie == nullptr) return;
  WeakHandle* handle = movie->GetWeakHandle();
  if (handle == nullptr) return;
  handle->AddRef();
  target->movie = handle;
}

void Player::FinishPrintJob(bool keepView) {
  PrintJobState* job = printJob;
  if (job == nullptr) return;
  printJob = nullptr;  // a clip's frame actions below cannot finish it twice
  if (job->printer != nullptr && job->state == PrintJobState::kStarted) {
    job->state = PrintJobState::kFinished;
    if (!keepView && !resetting) {
      ResetSurfaces();
      RecalcView(2);
      TimelineThread* clip = PrintedClip(*this, job->target);
      if (clip != nullptr) {
        bool wasPlaying = (clip->flags & kTlPlaying) != 0;
        clip->GotoAndStop(job->savedFrame);
        if (wasPlaying) clip->Play(false);
      }
    }
    EndPrintJob(reinterpret_cast<uintptr_t>(job->target));
  }
  printing = false;
  if (job->printer != nullptr) {
    job->printer->EndDocument();
    delete job->printer;
  }
  if (job->target != nullptr) {
    PrintJob::SetTargetMovieRef(job->target, nullptr);
    delete job->target;
  }
  delete job;
  SetPrintJobObject(nullptr);
}

}  // namespace vxm
