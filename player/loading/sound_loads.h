// Loads of MP3 files for Sound objects: each load goes into a hidden level
// of its own (a detached movie numbered by the player's hidden-level
// counter) that knows its Sound object through the object's link. The
// level hands the file's tag data to the ID3 reader of the natives as it
// arrives, tells the object onLoad when the load ends, and is unloaded
// when the object is collected.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm {

class Player;
class ScriptObject;
class Sprite;

// The phases of the tag reader: a check without data, a chunk of a streaming
// load, a whole file, the 128 most recent bytes of a streaming load, and the
// end of a streaming load (a tag that claimed more than came is cut).
enum Id3Phase : int { kId3Check = 0, kId3StreamChunk = 2, kId3WholeFile = 3, kId3RecentBytes = 4, kId3LoadEnd = 5 };

// The natives' tag reader (installed by them; without one nothing is read).
using Id3Parser = void (*)(Player& player, ScriptObject* sound, const uint8_t* data, size_t length, int phase);
void InstallId3Parser(Id3Parser parser);
void ParseSoundId3(Player& player, ScriptObject* sound, const uint8_t* data, size_t length, int phase);

// The first number of hidden levels of Sound objects.
constexpr int32_t kFirstSoundLevel = 0x7f000000;

// A new hidden level that loads for the Sound object; null without memory.
Sprite* NewSoundLevel(Player& player, ScriptObject* sound, int32_t levelNumber);
// The hidden level with that number, or null.
Sprite* FindSoundLevel(Player& player, int32_t levelNumber);
// The Sound object a level loads for, or null (no object, or collected).
ScriptObject* SoundObjectOf(const Sprite* level);
// Stops the level's playback and sounds and destroys it (null is ignored).
void UnloadSoundLevel(Player& player, Sprite* level);
// Destroys the hidden levels whose Sound object was collected.
void ReleaseOrphanSoundLevels(Player& player);

// The loading side: a chunk of the level's file as it arrives, the whole
// file of an event sound, and the end of the load.
void OnSoundLevelData(Sprite* level, const uint8_t* data, size_t length);
void OnSoundLevelFile(Sprite* level, const uint8_t* data, size_t length);
void OnSoundLevelLoaded(Sprite* level, bool success);

}  // namespace vxm
