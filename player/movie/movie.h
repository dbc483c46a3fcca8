// Movie: the movie record of a root sprite — version, header, the movie
// buffer, the character dictionary, the export and font-name tables and the
// import state. A root Sprite (one whose movie is itself) carries it.
#pragma once

#include <cstdint>

#include "core/base/geometry.h"
#include "player/movie/character.h"
#include "player/ptr_vector.h"
#include "core/script/security_context.h"
#include "player/display/shape_bitmap_lookup.h"

namespace vxm {

class HashTable;
class JpegDecoder;
class NameMap;
class MovieStream;
struct BitmapSurface;
class StringHashTable;
class Sprite;

// {sprite, count}: a handle that outlives its sprite. The sprite clears the
// pointer when it dies and drops one count; the last count frees the block.
struct WeakHandle {
  Sprite* sprite;
  int32_t count;
  void AddRef() { ++count; }
  void Release();  // frees the block when the count was 1
};

class Movie : public ShapeBitmapLookup {
 public:
  static constexpr int kBuckets = 128;
  static constexpr int32_t kAllFramesLoaded = 16000;
  // Import chains and export searches go no deeper than this.
  static constexpr int kMaxImportDepth = 32;
  // Bitmaps the player makes are at most this many pixels per side.
  static constexpr int32_t kMaxBitmapSide = 2880;

  Movie();
  virtual ~Movie();
  Movie(const Movie&) = delete;
  Movie& operator=(const Movie&) = delete;

  Character* FindCharacter(uint16_t id) const;
  // The record exactly as stored (placeholders not followed).
  Character* FindRecord(uint16_t id) const;
  Character* DefineCharacter(uint16_t id);
  void FreeCharacter(uint16_t id);
  void FreeAllCharacters();
  void PurgeBitmaps();
  // Decodes a bitmap character's pixels unless it has them; a bitmap that
  // cannot be decoded stays empty and is tried again on the next call.
  void DecodeBitmap(Character* c);
  // The bitmap of an id, decoded on first use (ShapeBitmapLookup).
  BitmapSurface* FindBitmap(uint16_t id) override;
  // JpegTablesDef: the first readable tables are kept; false otherwise.
  bool TakeJpegTables(const uint8_t* data, int32_t length);
  void FreeJpegTables();

  // Entered names are copied; the table keeps the later of two equal names.
  bool AddExport(const char* name, Character* character);
  Character* FindExport(const char* name) const;
  bool RegisterFontName(const char* name, int style, Character* font);
  Character* FindFontByName(const char* name, int style) const;

  bool GetFrameSizePixels(int32_t* width, int32_t* height) const;
  PtrVector* GetOwnedObjectList();

  void SetLoaderObject(void* object) { loaderObject_ = object; }
  void* GetLoaderObject() const { return loaderObject_; }
  void SetLoadInitFlag() { loadInit_ = true; }
  void ClearLoadInitFlag() { loadInit_ = false; }
  bool GetLoadInitFlag() const { return loadInit_; }

  // Number of bytes from the start of a tag stream up to and including the
  // header of its End tag, within `length` bytes; 0 for a corrupt stream.
  static int32_t MeasureTagStream(const uint8_t* data, int32_t length, int version);

  // Header and buffer.
  uint8_t fileHeader[8] = {};
  int version = 0;
  bool version7 = false;
  MovieStream* stream = nullptr;  // owns the (inflated) movie buffer
  const uint8_t* buffer = nullptr;
  int32_t bytesLoaded = 0;
  int64_t expectedLength = -1;
  int32_t firstTagPosition = 0;  // frame 1's first tag
  int32_t scanPosition = 0;
  int32_t framesLoaded = -1;
  bool headerRead = false;
  bool loadFailed = false;
  SRect frameRect{0, 1440, 0, 1440};
  uint32_t frameRate = 0;
  uint32_t frameInterval = 1;
  uint16_t movieFrameCount = 0;
  uint32_t fileAttributes = 0;
  bool attributesProcessed = false;
  uint32_t loadFlags = 0;  // 0x800 streaming-sound movie

  // Dictionary and tables.
  Character* buckets[kBuckets] = {};
  StringHashTable* exports = nullptr;
  HashTable* importedMovies = nullptr;  // key = value = a source movie
  StringHashTable* fontNames = nullptr;
  JpegDecoder* jpegTables = nullptr;  // shared tables of JpegBitmapDef images
  PtrVector* ownedObjects = nullptr;
  WeakHandle* weakHandle = nullptr;
  Sprite* secondMovie = nullptr;

  // Imports.
  int32_t importSource = -1;
  const uint8_t* pendingImport = nullptr;
  bool exportsOnly = false;
  bool waitingForAccess = false;

  char* url = nullptr;  // the movie's URL (MemAlloc)
  // The response headers of the stream that delivered the movie (MemAlloc,
  // null when none came); the first stream to bring them sets them.
  char* responseHeaders = nullptr;
  void SetOwnedNameRecord(const char* headers);
  // Constant pools read from this movie's data, by offset (collected; the
  // sprite that carries the movie keeps it reachable).
  NameMap* constantPoolCache = nullptr;

  // The security context of the movie's scripts.
  SecurityContext security;

 private:
  friend class Sprite;
  Character* FindExportFrom(const char* name, int depth, const Movie** visited, int visitedCount) const;
  static bool ResolveExportByName(uintptr_t source, const char* name, int depth, const Movie** visited,
                                  int visitedCount, Character** found);

  // PNG, GIF or self-contained JPEG bytes into an empty surface.
  bool DecodeImageData(const uint8_t* data, int32_t length, BitmapSurface* surface);

  void* loaderObject_ = nullptr;
  bool loadInit_ = false;
};

}  // namespace vxm
