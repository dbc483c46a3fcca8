// The player's face of a load stream: the target it resolves into a
// receiving sprite and what the player asks of it. Streams that deliver
// loads derive from LoadStream; the player opens them through the opener
// installed on it and is called back on the window thread
// (Player::OnStreamSize, DeliverStreamData, OnStreamFinished, OnStreamFailed).
#pragma once

#include <cstdint>

#include "core/script_value.h"

namespace vxm {

class Player;
class Sprite;
struct SecurityContext;
struct WeakHandle;

// Request flags of a stream (the low bits are the method: 1 GET, 2 POST).
constexpr uint32_t kStreamPolicyFile = 0x20;
constexpr uint32_t kStreamTargetIsPath = 0x40;
constexpr uint32_t kStreamVariables = 0x80;
constexpr uint32_t kStreamRemotingCall = 0x200;

// What Player::OpenUrlStream asks an opener for. Texts are borrowed for
// the call.
struct LoadRequest {
  const char* url = nullptr;                      // resolved
  ScriptValue target = ScriptValue::Undefined();  // level number, clip path or object
  const uint8_t* postData = nullptr;
  int32_t postLength = 0;
  uint32_t flags = 0;
  const SecurityContext* security = nullptr;  // of the requesting script, or null
};

class LoadStream {
 public:
  // Records the request's target: a level number or clip path is kept for
  // ResolveTarget; an object target gets its collecting sprite at once.
  LoadStream(Player& player, const LoadRequest& request);
  virtual ~LoadStream();
  LoadStream(const LoadStream&) = delete;
  LoadStream& operator=(const LoadStream&) = delete;

  Player& player() const { return *player_; }
  // The sprite that receives the data; null until the target is resolved,
  // and again once that sprite is gone.
  Sprite* TargetClip() const;
  // Resolves the target into the receiving sprite, once (a level replaced,
  // a clip replaced by the loaded movie, a sprite collecting variables).
  Sprite* ResolveTarget();
  // The target as the request gave it (a new value each call).
  ScriptValue TargetValue() const;
  uint32_t Flags() const { return flags_; }
  bool Finished() const { return finished_; }
  void SetFinished() { finished_ = true; }

  // 0 when no HTTP status was received.
  virtual int32_t HttpStatus() const { return 0; }
  // The announced total length: -1 unknown.
  virtual int64_t TotalLength() const { return -1; }
  virtual bool Cancelled() const = 0;
  virtual void Cancel() = 0;
  // The stream's own completion (loads that finish themselves); true when
  // it handled the stream.
  virtual bool HandleOwnCompletion() { return false; }

 private:
  void BindTarget(Sprite* sprite);

  Player* player_;
  WeakHandle* target_ = nullptr;
  int32_t level_ = -1;
  char* path_ = nullptr;
  uint32_t flags_ = 0;
  bool resolved_ = false;
  bool finished_ = false;
};

class LoadStreamOpener {
 public:
  // Creates, opens and starts a stream for the request; null when it
  // cannot (bad URL, a scheme it does not serve, no memory). The opener
  // owns the streams it makes.
  virtual LoadStream* Open(Player& player, const LoadRequest& request) = 0;

 protected:
  ~LoadStreamOpener() = default;
};

}  // namespace vxm
