// Video-stream loads: a NetStream's file fetched by the loader, whose bytes
// go to the stream (through the player's connections) instead of a buffer
// of the load's own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm {

class Player;
class ScriptObject;
class Sprite;

// The load of a sprite is a video-stream load: request flag 0x4000 with an
// object as its target.
bool IsVideoStreamLoad(const Sprite* sprite);
// Hands a block of the load to its stream (none: the load's end). An
// answer with an HTTP error status is not the file: its body is dropped,
// as is everything once the player's connections are gone.
void DeliverVideoStreamData(Sprite* sprite, const uint8_t* data, size_t count);
// Every load for the target object stops: queued requests go, running
// loads fail (their end reaches the stream).
void CancelVideoStreamLoads(Player& player, ScriptObject* target);

}  // namespace vxm
