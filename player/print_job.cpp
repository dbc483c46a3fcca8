/*
 * Ties a print job to its script object without keeping that object alive, and brings the job to
 * its end. A PrintJobOwner hangs off the job and clears its pointer when the collector takes the
 * object, so the job can be asked later whether its owner is gone. Finishing takes the job from
 * the player first, then puts the window and the printed clip back, and last closes the printer
 * and frees what the job holds. The printed movie is held through a counted weak handle.
 */
#include "player/print_job.h"

#include <new>

#include "core/memory/garbage_collector.h"
#include "core/memory/gc_root.h"

#include "player/player.h"
#include "player/printing/page_printing.h"
#include "player/movie/sprite.h"

namespace vxm {

// Watches the job's object through both ways it can go: a sweep that finds
// it unmarked, or the reap of its count.
class PrintJobOwner {
 public:
  PrintJobOwner(GarbageCollector* gc, ScriptObject* object) : object_(object), weak_(this, gc, object), reap_(this, gc) {}
  const ScriptObject* object() const { return object_; }
  bool collected() const { return object_ == nullptr; }

 private:
  class Weak : public GcWeakRef {
   public:
    Weak(PrintJobOwner* owner, GarbageCollector* gc, void* object) : GcWeakRef(gc, object), owner_(owner) {}
    void ObjectDied() override { owner_->object_ = nullptr; }

   private:
    PrintJobOwner* owner_;
  };
  class Reap : public GcCallback {
   public:
    Reap(PrintJobOwner* owner, GarbageCollector* gc) : GcCallback(gc), owner_(owner) {}
    void OnReap(void* object) override {
      if (object != owner_->object_) return;
      owner_->object_ = nullptr;
      // Without this the weak reference would go on pointing at freed memory.
      owner_->weak_.SetTarget(nullptr);  // its memory goes now
    }

   private:
    PrintJobOwner* owner_;
  };

  // Declared first, so it is set before weak_ and reap_ receive this. Destruction runs backwards:
  // reap_ goes while weak_, which OnReap uses, still exists.
  ScriptObject* object_;
  Weak weak_;
  Reap reap_;
};

bool AttachPrintJobOwner(Player& player, PrintJobState* job, ScriptObject* object) {
  // A call refused here leaves an earlier owner attached. Past this check the earlier one is gone,
  // even if the new allocation fails; a job without an owner reads as neither owned nor collected.
  if (job == nullptr || object == nullptr || player.collector() == nullptr) return false;
  DetachPrintJobOwner(job);
  job->owner = new (std::nothrow) PrintJobOwner(player.collector(), object);
  return job->owner != nullptr;
}

bool IsPrintJobOwner(const PrintJobState* job, const ScriptObject* object) {
  return job != nullptr && job->owner != nullptr && object != nullptr && job->owner->object() == object;
}

bool PrintJobOwnerCollected(const PrintJobState* job) {
  return job != nullptr && job->owner != nullptr && job->owner->collected();
}

void DetachPrintJobOwner(PrintJobState* job) {
  if (job == nullptr) return;
  delete job->owner;
  job->owner = nullptr;
}

void PrintJob::SetTargetMovieRef(PrintTarget* target, Sprite* movie) {
  if (target == nullptr) return;
  if (target->movie != nullptr) {
    target->movie->Release();
    target->movie = nullptr;
  }
  // A null movie just lets go of the old hold.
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
    // During Reset the levels are about to be destroyed and the view is recalculated there, so
    // restoring the clip would be wasted work.
    if (!keepView && !resetting) {
      ResetSurfaces();
      RecalcView(2);
      TimelineThread* clip = PrintedClip(*this, job->target);
      if (clip != nullptr) {
        // Read before GotoAndStop, which leaves the clip stopped; Play then resumes it from the
        // saved frame.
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
  DetachPrintJobOwner(job);
  delete job;
}

}  // namespace vxm
