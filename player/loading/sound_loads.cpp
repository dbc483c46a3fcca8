#include "player/loading/sound_loads.h"

#include <cstring>

#include "core/script/script_object.h"
#include "media/sound/sound_mixer.h"
#include "net/stream_registry.h"
#include "player/player_globals.h"
#include "player/interpreter/action_interpreter.h"
#include "player/loading/clip_loading.h"
#include "player/player.h"
#include "player/movie/sprite.h"
#include "player/timeline/sound_object_link.h"
#include "player/timeline/sound_service.h"

namespace vxm {

namespace {

Id3Parser gId3Parser = nullptr;

// The loading side hands the tag reader the most recent bytes after every
// piece of at most this many bytes of a streaming load.
constexpr size_t kRecentBytesPiece = 5000;

bool IsStreamingLoad(const Sprite* level) { return (level->loadFlags & kRequestStreamingSound) != 0; }

}  // namespace

void InstallId3Parser(Id3Parser parser) { gId3Parser = parser; }

void ParseSoundId3(Player& player, ScriptObject* sound, const uint8_t* data, size_t length, int phase) {
  if (gId3Parser != nullptr && sound != nullptr) gId3Parser(player, sound, data, length, phase);
}

Sprite* NewSoundLevel(Player& player, ScriptObject* sound, int32_t levelNumber) {
  SoundObjectLink* link = player.soundLinks.LinkFor(player.collector(), sound);
  if (link == nullptr) return nullptr;
  Sprite* level = player.NewDetachedMovie(levelNumber);
  if (level != nullptr) level->soundLink = link;
  return level;
}

Sprite* FindSoundLevel(Player& player, int32_t levelNumber) {
  if (levelNumber < 0) return nullptr;
  Sprite* level = PlayerCore::FindLevel(player.firstDetachedMovie(), levelNumber);
  return level != nullptr && level->soundLink != nullptr ? level : nullptr;
}

ScriptObject* SoundObjectOf(const Sprite* level) {
  return level != nullptr && level->soundLink != nullptr ? level->soundLink->object() : nullptr;
}

void UnloadSoundLevel(Player& player, Sprite* level) {
  if (level == nullptr || level->soundLevelReleased) return;
  // Silent and cut off from its object at once; destroyed by the next
  // frame, as a handler of its own load may be running now.
  level->soundLevelReleased = true;
  level->soundLink = nullptr;
  level->StopPlaying();
  level->StopStreamSound();
  if (SoundMixer* mixer = ProcessMixer()) mixer->StopOwnerSounds(level, nullptr);
  if (StreamRegistry* streams = player.globals() != nullptr ? player.globals()->streams : nullptr) {
    streams->CancelByTarget(level);
  }
}

void ReleaseOrphanSoundLevels(Player& player) {
  for (Sprite* s = player.firstDetachedMovie(); s != nullptr; s = s->nextLevel) {
    if (s->soundLink != nullptr && s->soundLink->object() == nullptr) UnloadSoundLevel(player, s);
  }
  for (Sprite* s = player.firstDetachedMovie(); s != nullptr;) {
    Sprite* next = s->nextLevel;
    if (s->soundLevelReleased) {
      player.UnlinkLevel(s);
      delete s;
    }
    s = next;
  }
}

void OnSoundLevelData(Sprite* level, const uint8_t* data, size_t length) {
  Player* player = level->player != nullptr ? level->player->AsPlayer() : nullptr;
  ScriptObject* sound = SoundObjectOf(level);
  if (player == nullptr || sound == nullptr || !IsStreamingLoad(level)) return;
  ParseSoundId3(*player, sound, data, length, kId3StreamChunk);
  SpriteLoad& load = level->load;
  constexpr size_t kKept = sizeof load.recentBytes;
  for (size_t at = 0; at < length;) {
    const size_t piece = length - at < kRecentBytesPiece ? length - at : kRecentBytesPiece;
    // The window of the most recent bytes moves on by the piece.
    if (piece >= kKept) {
      std::memcpy(load.recentBytes, data + at + piece - kKept, kKept);
      load.recentCount = kKept;
    } else {
      const size_t keep = load.recentCount + piece > kKept ? kKept - piece : load.recentCount;
      std::memmove(load.recentBytes, load.recentBytes + load.recentCount - keep, keep);
      std::memcpy(load.recentBytes + keep, data + at, piece);
      load.recentCount = keep + piece;
    }
    at += piece;
    if (load.recentCount == kKept) {
      ParseSoundId3(*player, sound, load.recentBytes, kKept, kId3RecentBytes);
      if (SoundObjectOf(level) != sound) return;  // a handler let go of the level
    }
  }
}

void OnSoundLevelFile(Sprite* level, const uint8_t* data, size_t length) {
  Player* player = level->player != nullptr ? level->player->AsPlayer() : nullptr;
  ScriptObject* sound = SoundObjectOf(level);
  if (player == nullptr || sound == nullptr || data == nullptr) return;
  // The sound character of the generated movie is defined now, so that
  // the tags and the duration can be read at once.
  level->RunTagsToFrame(Movie::kAllFramesLoaded);
  ParseSoundId3(*player, sound, data, length, kId3WholeFile);
}

void OnSoundLevelLoaded(Sprite* level, bool success) {
  Player* player = level->player != nullptr ? level->player->AsPlayer() : nullptr;
  ScriptObject* sound = SoundObjectOf(level);
  if (player == nullptr || sound == nullptr || level->load.soundLoadReported) return;
  level->load.soundLoadReported = true;
  if (IsStreamingLoad(level)) ParseSoundId3(*player, sound, nullptr, 0, kId3LoadEnd);
  if (SoundObjectOf(level) != sound) return;
  CallObjectHandler(*player, sound, "onLoad", ScriptValue::Bool(success));
}

}  // namespace vxm
