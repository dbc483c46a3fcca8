// Sprite: a movie clip's timeline; a sprite whose movie is itself is also a
// movie (the root of a level or of a movie loaded into a clip) and carries
// the movie record with the dictionary.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/script/script_value.h"
#include "player/movie/movie.h"
#include "player/movie/sprite_load.h"
#include "player/timeline/timeline_thread.h"

namespace vxm {

class SoundObjectLink;

class Sprite : public TimelineThread, public Movie {
 public:
  explicit Sprite(PlayerCore* player);
  ~Sprite() override;

  // A root movie made from a whole file (plain or compressed) given at once
  // or in pieces; false when the bytes are refused (bad header, no memory).
  bool PushMovieBytes(const uint8_t* bytes, size_t n);
  // The thread's lookups: this movie, then the second movie.
  using TimelineThread::FindExport;
  using TimelineThread::FindFontByName;

  bool IsRootMovie() const { return movie == this; }
  // Whether all of the movie's bytes have come (false while it holds none).
  bool IsLoadComplete() const;
  bool IsLevelZero() const;

  // The stored version; before the header, one derived from the parent movie.
  int MovieVersion() const;
  // The version of the root movie of this sprite, answered at once but for
  // a placed movie whose header has not come (MovieVersion derives it).
  int CachedVersion() const {
    if (movie != this && movie != nullptr) return movie->CachedVersion();
    if (version != 0) return version;
    return displayObject != nullptr ? MovieVersion() : kDefaultMovieVersion;
  }
  // The version of a movie whose header has not come and that lies inside
  // no other movie.
  static constexpr int kDefaultMovieVersion = 8;
  // Whether this movie or any movie that contains it is of version 8 or later.
  bool InVersion8Tree() const;
  WeakHandle* GetWeakHandle();

  void Unload();
  void ReleaseMovieData();

  // Script commands on clips (clip_duplication.cpp). A copy of `source`
  // under `parent` at the depth (what was there is removed first), with the
  // source's placement, clip actions, drawing and scale-9 grid; null when
  // nothing was placed.
  static DisplayObject* DuplicateClip(TimelineThread* parent, TimelineThread* source, ScriptValue name,
                                      int32_t depth, ScriptObject* initObject);
  // keep false: removes what is at the clip's depth; keep true: puts an
  // empty clip with the clip's placement, name and clip actions there.
  static void ReplaceWithEmptyClip(TimelineThread* parent, TimelineThread* clip, bool keep);
  // Counts one more holder of this sprite's movie data; the first call makes
  // the count (shared by every sprite that takes the pointer over). The new
  // count, or 0 when none could be made.
  int32_t AddDataRef();

  int32_t* dataShareCount = nullptr;
  // The next sprite of the player's level list or detached-movies list.
  Sprite* nextLevel = nullptr;
  bool notDisplayed = false;  // a detached movie
  // The link to the Sound object whose hidden level this is (links live as
  // long as the player; player/loading/sound_loads.h).
  SoundObjectLink* soundLink = nullptr;
  bool soundLevelReleased = false;  // unloaded, destroyed by the next frame
  // What a load made the sprite for (kLoadInto* bits).
  uint32_t loadMode = 0;
  static constexpr uint32_t kLoadIntoTarget = 0x1;  // receives a load aimed at a clip
  static constexpr uint32_t kLoadIntoHolder = 0x2;  // collects data for an object

  // Loading content (player/loading/clip_loading.cpp): every chunk of a load, the
  // stream's announced total, the bytes of a movie or of data, the steps
  // after new movie bytes, the end of the stream and a data-access answer.
  void OnLoadData(const uint8_t* data, size_t n);
  void SetExpectedLength(int64_t total);
  void SetBytesTotal(int64_t total);
  void PushLoadData(const uint8_t* data, size_t n);
  void ProcessLoadedData();
  void OnLoadComplete();
  void OnVariablesLoaded(bool success);
  // The loaded data bytes as UTF-8 text (MemAlloc), or null.
  char* DecodeLoadedText(bool urlEncoded);
  ScriptValue GetLoadTarget() const { return load.target; }
  void SetLoadTarget(ScriptValue target);
  // A new load into this sprite: the state of an earlier one is dropped.
  void BeginLoad(uint32_t requestFlags);
  // A generated movie around loaded media pushed into the sprite
  // (player/timeline/media_movies.cpp): type 0 MP3 event sound, 1 JPEG, 2 PNG, 3 GIF.
  // False when no movie could be made.
  bool WrapMediaAsMovie(const uint8_t* data, size_t length, int type);
  // One chunk of a streaming MP3 load: its frames become stream-sound
  // blocks of a movie that grows while it plays (player/timeline/streaming_mp3.cpp).
  void WrapStreamingMp3(const uint8_t* data, size_t length);
  void FreeMp3Ring();
  SpriteLoad load;

  // Advanced anti-aliasing words of a root movie (read by text/antialias/aa_settings.h):
  // the anti-alias override (999 default, 0 off, 1 on), the quadtree level of
  // glyph distance fields (3, 4 or 7) and the movie's own cutoff tables (an
  // AaFontTableList, made on first use, freed on unload).
  uint32_t aaOverride = 999;
  uint32_t aaMaxLevel = 4;
  void* aaFontTables = nullptr;

  // Imports.
  void OnImportAssets(bool isImport2);
  bool ImportsReady(int depth = 0);
  void ResolveImports(Sprite* source);
  void OnImportAccessDecided(bool allowed, Sprite* source);
  void CompleteImports(Sprite* source, bool allowed);

 private:
  void ScanLoadedFrames();
  // The data path of a streaming-sound movie: appends generated movie
  // bytes, reads the header once and counts the complete frames.
  void AppendStreamedMovie(const uint8_t* data, size_t n);
  // Once enough bytes are in: the flags of a MovieAttributes first tag.
  void ReadAttributesAhead();
  static constexpr int32_t kAttributesLookAhead = 35;
};

}  // namespace vxm
