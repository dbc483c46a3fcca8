// SoundRecord: the native data of a Sound object (class code 9): its target
// clip's path, the attached or loaded sound, the hidden level of a loaded
// file and the ID3 tags received with it; and the tag reading that the
// loading side asks for as data arrives.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm {

class Player;
class ScriptObject;
class Sprite;
struct NativeCall;

struct SoundRecord {
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* pointer) noexcept;
  SoundRecord() = default;
  ~SoundRecord();
  SoundRecord(const SoundRecord&) = delete;
  SoundRecord& operator=(const SoundRecord&) = delete;

  // Frees both tag buffers (a new load starts without tags).
  void FreeTags();
  bool Id3v2Complete() const { return id3v2 != nullptr && id3v2Filled == id3v2Length; }

  char* targetPath = nullptr;  // MemAlloc; null for none
  int32_t soundId = -1;        // the attached character; loadSound sets 1
  int32_t levelNumber = -1;    // the hidden level of a loaded sound
  uint8_t* id3v1 = nullptr;    // 128 bytes of a received trailer
  // The received ID3v2 tag, header included, as far as it is kept (a tag
  // is cut at its file's end and at kMaxId3TagLength).
  uint8_t* id3v2 = nullptr;
  uint32_t id3v2Filled = 0;
  uint32_t id3v2Length = 0;
  bool id3v2Parsed = false;
  bool id3v2HeaderRead = false;  // the first data was looked at
  bool id3v2Reported = false;    // onID3 was told of an ID3v2 tag
};

// Gives the object the record, class code 9 and the finalizer.
void AttachSoundRecord(ScriptObject* object, SoundRecord* record);
// The record of a Sound object, or null.
SoundRecord* SoundRecordOf(ScriptObject* object);

// The tag reading of the loading side (phases of player/loading/sound_loads.h).
void ParseSoundRecordId3(Player& player, ScriptObject* sound, const uint8_t* data, size_t length, int phase);
// The id3 getter: a new object of the fields of both tags, or undefined.
void GetId3(NativeCall* call, const SoundRecord& record, Sprite* ownerMovie);

}  // namespace vxm
