// The weak link from the sounds a Sound script object starts back to that
// object: the mixer writes the play position into it and, when a sound ends
// by itself, puts it on the player's completion list; the next frame calls
// the object's onSoundComplete when the object is still alive.
#pragma once

#include <atomic>
#include <cstdint>

#include "media/sound/sound_channel.h"
#include "player/ptr_vector.h"

namespace vxm {

class GarbageCollector;
class GcRoot;
class SoundMixer;
class GcWeakRef;
class ScriptObject;

class SoundObjectLink final : public SoundObjectRef {
 public:
  SoundObjectLink(GarbageCollector* gc, ScriptObject* sound);
  ~SoundObjectLink() override;
  SoundObjectLink(const SoundObjectLink&) = delete;
  SoundObjectLink& operator=(const SoundObjectLink&) = delete;

  static void* operator new(size_t size) noexcept;
  static void operator delete(void* pointer);

  // The Sound object, or null once it was collected.
  ScriptObject* object() const;
  // While a sound of the object plays, the object is a collector root, so
  // that it lives to hear onSoundComplete (window thread).
  void Hold(bool playing);
  bool held() const { return holdRoot_ != nullptr; }
  uint32_t SoundPosition() const override { return position_.load(std::memory_order_relaxed); }
  void SetSoundPosition(uint32_t position44) override { position_.store(position44, std::memory_order_relaxed); }

 private:
  GcWeakRef* weak_;
  GarbageCollector* gc_;
  ScriptObject* held_ = nullptr;  // the range of holdRoot_
  GcRoot* holdRoot_ = nullptr;
  std::atomic<uint32_t> position_{0};
};

// Every link a player made. Links live as long as the player: a channel or
// the completion list may still hold a link whose object died.
class SoundObjectLinks {
 public:
  SoundObjectLinks() { links_.Init(); }
  ~SoundObjectLinks();
  SoundObjectLinks(const SoundObjectLinks&) = delete;
  SoundObjectLinks& operator=(const SoundObjectLinks&) = delete;

  // The Sound object's link (kept in its sound field), made on first use;
  // null for an object of another class or without memory.
  SoundObjectLink* LinkFor(GarbageCollector* gc, ScriptObject* sound);
  int32_t count() const { return links_.Count(); }
  SoundObjectLink* At(int32_t i) const { return static_cast<SoundObjectLink*>(links_.At(i)); }
  // Holds the objects whose sounds play, lets go of the others.
  void UpdateHolds(SoundMixer* mixer);

 private:
  PtrVector links_;
};

}  // namespace vxm
