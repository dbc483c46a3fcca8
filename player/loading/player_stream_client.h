// The player's side of its URL streams: finds the sprite each stream loads
// into, hands it the stream's length, data, completion and failure, and
// reports HTTP status, refusals and loader events to the script objects
// that asked. One per player; window thread only.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "player/loading/url_stream.h"

namespace vxm {

class Player;
class Sprite;
struct WeakHandle;

class PlayerStreamClient final : public UrlStreamClient {
 public:
  explicit PlayerStreamClient(Player& player) : player_(player) {}
  ~PlayerStreamClient() override;
  PlayerStreamClient(const PlayerStreamClient&) = delete;
  PlayerStreamClient& operator=(const PlayerStreamClient&) = delete;

  // The sprite a stream delivers into: null until the target is resolved,
  // and once that sprite is gone or has begun another load.
  Sprite* TargetOf(const UrlStream& stream) const;
  // The same, resolving the target on first need.
  Sprite* ResolveTarget(UrlStream& stream);
  // Lets go of the sprites of the streams that have ended (outside their
  // callbacks: a stream's last callbacks still need its sprite).
  void ForgetEnded();

  bool CheckStreamOpen(UrlStream& stream) override;
  void DeliverStreamData(UrlStream& stream, const uint8_t* data, int32_t count) override;
  void SetStreamLength(UrlStream& stream, int32_t total) override;
  void CompleteStream(UrlStream& stream) override;
  void FailStream(UrlStream& stream) override;
  void ResolveTargetSprite(UrlStream& stream) override;
  void NotifyLoader(UrlStream& stream, LoaderEvent event, const char* errorText) override;
  void ReleaseLoaderRecord(UrlStream& stream, void* record) override;
  void ReportHttpStatus(UrlStream& stream, int32_t status) override;
  void RefuseTarget(UrlStream& stream) override;
  void StreamStopped(UrlStream& stream) override;
  // The player's policy loader: data loads across domains wait for the
  // target's policy files.
  PolicyLoader* Policies() override;

 private:
  // The stream has ended: its sprite is let go at the next ForgetEnded.
  void Ended(const UrlStream& stream);

  Player& player_;
  // Stream id -> the weak handle of its sprite (one reference each).
  std::unordered_map<uint32_t, WeakHandle*> targets_;
  std::vector<uint32_t> ended_;
};

}  // namespace vxm
