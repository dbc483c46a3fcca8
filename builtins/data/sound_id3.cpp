// The ID3 side of Sound objects: the record, the tags collected while a
// file loads (the ID3v2 tag from its first bytes, the ID3v1 trailer from
// its last 128), onID3 when a tag appears, and the id3 getter.
#include <algorithm>
#include <cstring>
#include <string>

#include "builtins/data/id3_reader.h"
#include "builtins/data/sound_record.h"
#include "core/memory/mem_alloc.h"
#include "core/script/script_object.h"
#include "player/interpreter/global_object.h"
#include "player/interpreter/native_call.h"
#include "player/loading/clip_loading.h"
#include "player/loading/sound_loads.h"
#include "player/movie/character.h"
#include "player/movie/sprite.h"
#include "player/player.h"
#include "player/script_clips/target_paths.h"

namespace vxm {

namespace {

// Has to match the 128 bytes that HasId3v1Trailer checks and ReadId3v1 reads.
constexpr size_t kTrailerLength = 128;

void FreeRecord(ScriptObject*, uintptr_t data) { delete reinterpret_cast<SoundRecord*>(data); }

// The MP3 sound character the record's sound is in the owner's movie, or null.
const Character* Mp3Character(Sprite* movie, int32_t soundId) {
  // The range is tested before the cast to 16 bits, which would turn 0x10001 into character 1.
  if (movie == nullptr || soundId < 0 || soundId > 0xFFFF) return nullptr;
  const Character* c = movie->FindCharacter(uint16_t(soundId));
  // The upper four bits of soundFormat name the codec, 2 being MP3: 0x2F >> 4 = 2.
  if (c == nullptr || c->kind != kCharSound || (c->soundFormat >> 4) != 2 || c->sound.data == nullptr) return nullptr;
  return c;
}

const uint8_t* CharacterTrailer(const Character* c) {
  if (c == nullptr || !HasId3v1Trailer(c->sound.data, c->sound.dataLength)) return nullptr;
  // Points into the character's own data, so the caller must not free it.
  return c->sound.data + c->sound.dataLength - kTrailerLength;
}

bool CharacterHasId3v2(const Character* c) {
  // Id3TagLength gives -1 without a usable header, hence the test for > 0. Sounds shorter than a
  // trailer are not examined.
  return c != nullptr && c->sound.dataLength >= kTrailerLength && Id3TagLength(c->sound.data, c->sound.dataLength) > 0;
}

// The movie of the record's owner when no native call names it.
Sprite* OwnerMovieOf(Player& player, const SoundRecord& record) {
  // The level is tried first, then the target path. A path that leads to no clip gives null; level
  // zero serves only records without a path.
  if (Sprite* level = FindSoundLevel(player, record.levelNumber)) return level;
  if (record.targetPath != nullptr && record.targetPath[0] != 0) {
    TimelineThread* clip = FindTargetClip(player, nullptr, record.targetPath, 0);
    return clip != nullptr ? clip->movie : nullptr;
  }
  return player.levelZero();
}

bool HasId3Accessor(Player& player, ScriptObject* sound) {
  // Looks at the direct prototype only. Without the flag ParseSoundRecordId3 never calls onID3.
  ScriptObject* prototype = sound->GetPrototype(player);
  return prototype != nullptr && (prototype->flags() & kObjectNativeAccessorsInstalled) != 0;
}

// Takes the first bytes of a file into the record's ID3v2 buffer; false
// while the buffer waits for more.
bool CollectId3v2(SoundRecord* record, const uint8_t* data, size_t length, bool wholeFile) {
  if (!record->id3v2HeaderRead && length >= 10) {
    // Set even if there is no tag: later chunks come from the middle of the file, and their bytes
    // must not be taken for a header.
    record->id3v2HeaderRead = true;
    int64_t kept = Id3TagLength(data, length);
    if (kept > 0) {
      // A tag above 4 MiB is kept up to that length; GetId3 parses with cutAtEnd and so reads the
      // frames that fit.
      kept = std::min(kept, kMaxId3TagLength);
      if (wholeFile) kept = std::min(kept, int64_t(length));  // claims more than the file: cut
      record->id3v2 = static_cast<uint8_t*>(MemAlloc(size_t(kept)));
      if (record->id3v2 != nullptr) record->id3v2Length = uint32_t(kept);
    }
  }
  // No tag, or no memory for it: nothing to wait for, so the caller goes on to the trailer.
  if (record->id3v2 == nullptr) return true;
  // For a tag of 3000 bytes in chunks of 2048, the first call copies 2048 and the second 952; the
  // sound data behind the tag is ignored.
  const size_t room = record->id3v2Length - record->id3v2Filled;
  const size_t take = std::min(room, length);
  if (take != 0) std::memcpy(record->id3v2 + record->id3v2Filled, data, take);
  record->id3v2Filled += uint32_t(take);
  return record->Id3v2Complete();
}

// Needs a terminating zero, which NextFrame writes to id[4].
std::string Ascii(const uint8_t* bytes) { return std::string(reinterpret_cast<const char*>(bytes)); }

}  // namespace

// As it is noexcept, a new expression gives null when MemAlloc does, without running the
// constructor.
void* SoundRecord::operator new(size_t size) noexcept { return MemAlloc(size); }
void SoundRecord::operator delete(void* pointer) noexcept { MemFree(pointer); }

SoundRecord::~SoundRecord() {
  MemFree(targetPath);
  FreeTags();
}

// Also prepares the record for another load: with the flags cleared, the next file's header is
// examined and its tag can be reported again.
void SoundRecord::FreeTags() {
  MemFree(id3v1);
  MemFree(id3v2);
  id3v1 = nullptr;
  id3v2 = nullptr;
  id3v2Filled = id3v2Length = 0;
  id3v2Parsed = id3v2HeaderRead = id3v2Reported = false;
}

void AttachSoundRecord(ScriptObject* object, SoundRecord* record) {
  // The object owns the record from here on: its finalizer deletes it, so the caller must not. The
  // class code is what lets SoundRecordOf find it.
  object->SetNativeData(reinterpret_cast<uintptr_t>(record));
  object->SetFinalizer(&FreeRecord);
  object->setClassCode(kClassSound);
}

SoundRecord* SoundRecordOf(ScriptObject* object) {
  // The class code has to be checked before the cast, because native data is a plain integer that
  // other classes may use for something else.
  if (object == nullptr || object->classCode() != kClassSound) return nullptr;
  return reinterpret_cast<SoundRecord*>(object->rare().nativeData);
}

void ParseSoundRecordId3(Player& player, ScriptObject* sound, const uint8_t* data, size_t length, int phase) {
  SoundRecord* record = SoundRecordOf(sound);
  if (record == nullptr) return;
  // With length 0 the steps below find neither a header nor a trailer and leave the data alone.
  if (data == nullptr) length = 0;
  // 1. The ID3v2 tag from the first bytes.
  if ((phase == kId3StreamChunk || phase == kId3WholeFile) && !record->Id3v2Complete()) {
    // The tag is still incomplete, so there is nothing new to report; the next chunk continues it.
    if (!CollectId3v2(record, data, length, phase == kId3WholeFile)) return;
  }
  // The file ended before the tag it announced: the tag is cut there.
  if (phase == kId3LoadEnd && record->id3v2 != nullptr && !record->Id3v2Complete()) {
    // The length shrinks to what arrived, so the frames received so far can still be read.
    record->id3v2Length = record->id3v2Filled;
  }
  // 2. The ID3v1 trailer from the last 128 bytes.
  const bool hadId3v1 = record->id3v1 != nullptr;
  if ((phase == kId3WholeFile || phase == kId3RecentBytes) && HasId3v1Trailer(data, length)) {
    // The buffer is allocated once and overwritten by later calls, so it holds the last trailer
    // found.
    if (record->id3v1 == nullptr) record->id3v1 = static_cast<uint8_t*>(MemAlloc(kTrailerLength));
    if (record->id3v1 != nullptr) std::memcpy(record->id3v1, data + length - kTrailerLength, kTrailerLength);
  }
  // 3. Which tags are there now.
  if (!HasId3Accessor(player, sound) || record->soundId == -1) return;
  // Reached only with the accessor installed and a sound set, but the tags were stored before that
  // test, so GetId3 can still deliver them.
  const Character* c = Mp3Character(OwnerMovieOf(player, *record), record->soundId);
  const bool id3v1Present = CharacterTrailer(c) != nullptr || record->id3v1 != nullptr;
  const bool id3v1New = id3v1Present && !hadId3v1;
  bool id3v2Found = CharacterHasId3v2(c);
  if (record->Id3v2Complete() && !record->id3v2Parsed) {
    // The collected tag is examined once; later calls skip it.
    record->id3v2Parsed = true;
    id3v2Found = id3v2Found || Id3TagLength(record->id3v2, record->id3v2Length) > 0;
  }
  // 4. onID3 for a tag not reported before.
  const bool id3v2New = id3v2Found && !record->id3v2Reported;
  // Set before the handler runs, so a call that the handler causes does not report the same tag
  // again.
  if (id3v2Found) record->id3v2Reported = true;
  // One call covers both tags when they appear together.
  if (id3v2New || id3v1New) CallObjectHandler(player, sound, "onID3", ScriptValue::Bool(true));
}

void GetId3(NativeCall* call, const SoundRecord& record, Sprite* ownerMovie) {
  Player& player = *call->player;
  if (record.soundId == 0) return;
  const Character* c = Mp3Character(ownerMovie, record.soundId);
  const uint8_t* trailer = CharacterTrailer(c);
  // For the trailer the character in the movie comes first and the record's copy is the fallback;
  // for the ID3v2 tag below it is the other way round.
  if (trailer == nullptr) trailer = record.id3v1;
  const uint8_t* tag = nullptr;
  size_t tagLength = 0;
  if (CharacterHasId3v2(c)) {
    tag = c->sound.data;
    tagLength = c->sound.dataLength;
  }
  if (record.Id3v2Complete() && Id3TagLength(record.id3v2, record.id3v2Length) > 0) {
    tag = record.id3v2;
    tagLength = record.id3v2Length;
  }
  // Without a tag the result is left untouched, and no empty object is made.
  if (trailer == nullptr && tag == nullptr) return;
  ScriptObject* out = NewScriptObject(player, 8);
  if (out == nullptr) return;
  player.SetObjectClassByName(out, "Object", false);
  call->result.SetObject(player, out);
  if (trailer != nullptr) {
    // The trailer goes in first, so that ID3v2 values, which are not cut to 30 bytes, replace
    // fields of the same name.
    const Id3v1Fields f = ReadId3v1(trailer);
    out->PutStringByName(player, "songname", f.songname.c_str());
    out->PutStringByName(player, "artist", f.artist.c_str());
    out->PutStringByName(player, "album", f.album.c_str());
    out->PutStringByName(player, "year", f.year.c_str());
    out->PutStringByName(player, "comment", f.comment.c_str());
    if (!f.track.empty()) out->PutStringByName(player, "track", f.track.c_str());
    out->PutStringByName(player, "genre", f.genre.c_str());
  }
  if (tag == nullptr) return;
  // Frames that are stored under a second name as well: TIT2 sets both "TIT2" and "songname".
  static const struct {
    const char* frame;
    const char* field;
  } kAliases[] = {{"TALB", "album"},   {"TCON", "genre"}, {"TPE1", "artist"}, {"TIT2", "songname"},
                  {"TYER", "year"},    {"TRCK", "track"}, {"COMM", "comment"}};
  Id3Reader reader;
  // The reader keeps a pointer to tag, which stays owned by the record or the character. When the
  // header cannot be used, the trailer's fields remain the result.
  if (reader.ParseHeader(tag, tagLength, true) <= 0) return;
  ScriptObject* comments = nullptr;
  char id[5];
  std::string text;
  while (reader.NextFrame(id, &text)) {
    if (std::strcmp(id, "COMM") == 0) {
      // The array is made at the first comment, so an object without comments has no COMM member.
      // If that fails the comment is skipped and the next one tries again.
      if (comments == nullptr) {
        comments = NewArrayObject(player, 1);
        if (comments == nullptr) continue;
        ScriptValue array;
        array.SetObject(player, comments);
        out->PutByName(player, "COMM", array, 0);
      }
      // The current length is the next free index: the first comment goes to "0", the second to
      // "1".
      const int32_t index = comments->GetLength(player);
      comments->PutStringByName(player, std::to_string(index).c_str(), text.c_str());
    } else {
      out->PutStringByName(player, Ascii(reinterpret_cast<const uint8_t*>(id)).c_str(), text.c_str());
    }
    for (const auto& alias : kAliases) {
      // COMM passes here for every comment, so "comment" ends up with the last one while the array
      // keeps them all.
      if (std::strcmp(id, alias.frame) == 0) out->PutStringByName(player, alias.field, text.c_str());
    }
  }
}

}  // namespace vxm
