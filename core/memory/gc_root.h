// What the collector scans and tells besides its heap: root ranges of
// untraced memory, sweep callbacks and weak references.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm {

class GarbageCollector;

// A range of untraced memory scanned whole in every cycle. An untraced
// object that holds collected pointers derives from GcRoot (as its first
// base) and registers its own allocation; such objects come from MemAlloc.
// Roots may be registered and removed from any thread.
class GcRoot {
 public:
  // Registers the object's own allocation (found from its MemAlloc block).
  explicit GcRoot(GarbageCollector* gc);
  // Registers an explicit range.
  GcRoot(GarbageCollector* gc, const void* start, size_t size);
  virtual ~GcRoot();
  GcRoot(const GcRoot&) = delete;
  GcRoot& operator=(const GcRoot&) = delete;

  static void* operator new(size_t size) noexcept;
  static void operator delete(void* pointer);

  void SetRange(const void* start, size_t size);
  // Empties the range, unregisters it and forgets the collector.
  void Clear();

  GarbageCollector* collector() const { return gc_; }
  uintptr_t start() const { return start_; }
  size_t size() const { return size_; }

 private:
  friend class GarbageCollector;
  void Register();
  GarbageCollector* gc_;
  GcRoot* next_ = nullptr;
  GcRoot* prev_ = nullptr;
  uintptr_t start_ = 0;
  size_t size_ = 0;
};

// Hears about sweeps and reaps. Player thread only.
class GcCallback {
 public:
  explicit GcCallback(GarbageCollector* gc);
  virtual ~GcCallback();
  GcCallback(const GcCallback&) = delete;
  GcCallback& operator=(const GcCallback&) = delete;

  static void* operator new(size_t size) noexcept;
  static void operator delete(void* pointer);

  virtual void BeforeSweep() {}
  virtual void AfterSweep() {}
  virtual void Unused() {}
  // A counted object is about to be deleted by the zero count table's reap.
  virtual void OnReap(void* object) { (void)object; }
  // A page request was refused at the heap's ceiling.
  virtual void OnHeapLimit() {}

  void Detach();
  GarbageCollector* collector() const { return gc_; }

 private:
  friend class GarbageCollector;
  GarbageCollector* gc_;
  GcCallback* next_ = nullptr;
  GcCallback* prev_ = nullptr;
};

// Refers to an object without keeping it alive; cleared when it dies.
class GcWeakRef {
 public:
  GcWeakRef(GarbageCollector* gc, void* target);
  virtual ~GcWeakRef();
  GcWeakRef(const GcWeakRef&) = delete;
  GcWeakRef& operator=(const GcWeakRef&) = delete;

  static void* operator new(size_t size) noexcept;
  static void operator delete(void* pointer);

  // Called once when the target dies, before the target is cleared.
  virtual void ObjectDied() {}

  void* target() const { return target_; }
  // How many weak references were made for collector gc so far (wraps).
  static uint32_t MadeFor(const GarbageCollector* gc);
  // Replaces the target; returns the old one.
  void* SetTarget(void* target);
  GarbageCollector* collector() const { return gc_; }

 private:
  friend class GarbageCollector;
  void* target_;
  GarbageCollector* gc_;
  GcWeakRef* next_ = nullptr;
  GcWeakRef* prev_ = nullptr;
};

}  // namespace vxm
