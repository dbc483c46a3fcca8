/*
 * Takes in a movie's bytes piece by piece, reads its header once, counts the frames that have come
 * and clears it all again. PushMovieBytes drives the loading: stream collects the bytes, the first
 * whole header sets up the thread's reader, and then ScanLoadedFrames and ReadAttributesAhead look
 * ahead with local readers, so playback keeps its own position. buffer points into stream's data
 * and characters point into buffer, which is why Unload drops the characters before the stream.
 * The constructor and the destructor both run Unload, so it has to work on a sprite that holds
 * nothing.
 */
#include "player/movie/sprite.h"

#include "core/base/hash_table.h"
#include "core/memory/mem_alloc.h"
#include "player/timeline/action_queue.h"
#include "player/timeline/clip_events.h"
#include "player/loading/clip_loader_record.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/input/edit_text_hooks.h"
#include "player/movie/movie_header.h"
#include "player/movie/movie_stream.h"
#include "player/player_core.h"
#include "player/movie/tag_codes.h"

namespace vxm {

Sprite::Sprite(PlayerCore* owner) : TimelineThread(owner) {
  // Comes before Unload, whose ReleaseMovieData returns at once for a sprite that is not its own
  // movie.
  movie = this;
  Unload();
  AttachScriptObject();
  if (displayList != nullptr) displayList->RegisterSprite(this);
}

Sprite::~Sprite() {
  DeleteClipLoaderRecord(static_cast<ClipLoaderRecord*>(GetLoaderObject()));
  SetLoaderObject(nullptr);
  if (displayList != nullptr) displayList->UnregisterSprite(this);
  Unload();
  // Sprites that share movie data share this one block: a count of 2 drops to 1 and the block
  // stays, a count of 1 drops to 0 and it is freed.
  if (dataShareCount != nullptr && --*dataShareCount <= 0) MemFree(dataShareCount);
  dataShareCount = nullptr;
  if (weakHandle != nullptr) {
    // The handle can outlive the sprite through other references, whose holders then find null
    // here.
    weakHandle->sprite = nullptr;
    weakHandle->Release();
    weakHandle = nullptr;
  }
  if (player != nullptr) player->UnlinkLevel(this);
  load.sniff.Free();
  load.data.Free();
  FreeMp3Ring();
}

bool Sprite::IsLevelZero() const { return player != nullptr && player->levelZero() == this; }

// A parent of version 7 gives 7, a parent of version 5 gives 0, and without a parent the answer is
// the default 8.
int Sprite::MovieVersion() const {
  if (version != 0) return version;
  if (displayObject == nullptr || displayObject->parent == nullptr) return kDefaultMovieVersion;
  TimelineThread* parentTimeline = displayObject->parent->timeline;
  int parentVersion = parentTimeline != nullptr ? parentTimeline->GetVersion() : kDefaultMovieVersion;
  return parentVersion >= 6 ? parentVersion : 0;
}

bool Sprite::InVersion8Tree() const {
  if (CachedVersion() >= 8) return true;
  for (DisplayObject* o = displayObject != nullptr ? displayObject->parent : nullptr; o != nullptr; o = o->parent) {
    if (o->timeline != nullptr && o->timeline->GetVersion() >= 8) return true;
  }
  return false;
}

WeakHandle* Sprite::GetWeakHandle() {
  if (weakHandle == nullptr) {
    weakHandle = static_cast<WeakHandle*>(MemAlloc(sizeof(WeakHandle)));
    if (weakHandle != nullptr) *weakHandle = WeakHandle{this, 1};
  }
  return weakHandle;
}

void Sprite::ScanLoadedFrames() {
  if (stream != nullptr && stream->complete()) {
    framesLoaded = kAllFramesLoaded;
    return;
  }
  MovieReader scan;
  const int32_t endLimit = expectedLength >= 0 && expectedLength < INT32_MAX ? static_cast<int32_t>(expectedLength)
                                                                             : MovieReader::kNoEndLimit;
  scan.SetBuffer(buffer, bytesLoaded, scanPosition, version, endLimit);
  int32_t frames = framesLoaded < 0 ? 0 : framesLoaded;
  for (;;) {
    int code = scan.ReadTagHeader(bytesLoaded);
    if (code == MovieReader::kOverrun && player != nullptr) player->FlagCorruptMovie();
    // A negative code stops the scan before scanPosition moves, so the next call reads the same
    // tag header again and a frame is neither missed nor counted twice.
    if (code < 0) break;
    if (code == kTagFrameEnd) {
      ++frames;
      DispatchClipEvent(kClipEventData);
    }
    scan.SkipToTagEnd();
    scanPosition = scan.position();
    if (code == kTagEnd) {
      frames = kAllFramesLoaded;
      break;
    }
  }
  framesLoaded = frames;
}

// True means the bytes were taken, not that the header is in: after a short first piece headerRead
// is still false. Once a push fails, later ones are refused until Unload clears loadFailed.
bool Sprite::PushMovieBytes(const uint8_t* bytes, size_t n) {
  if (loadFailed) return false;
  if (n == 0) return true;
  if (stream == nullptr) {
    stream = new MovieStream();
    if (stream == nullptr) return false;
  }
  if (stream->Push(bytes, n) != MovieStream::kOk || stream->error() != MovieStream::kOk) {
    loadFailed = true;
    loadError = -1;
    return false;
  }
  if (!stream->headerRead()) return true;
  if (version == 0) {
    version = stream->header().version;
    version7 = version >= 7;
    expectedLength = stream->expectedLength();
    security.version = version;
  }
  buffer = stream->data();
  bytesLoaded = static_cast<int32_t>(stream->loaded());
  if (!headerRead) {
    MovieReader header;
    header.SetBuffer(buffer, bytesLoaded, kFileHeaderSize, version, MovieReader::kNoEndLimit);
    MovieHeader h;
    ReadMovieHeader(&header, &h);
    // The frame rectangle varies in length, so the header can still be cut off here. Nothing of it
    // is stored then, and the next push parses it again from the start.
    if (header.pastData() || h.firstTagPosition > bytesLoaded) return true;
    frameRect = h.frameRect;
    frameRate = h.frameRate;
    frameInterval = h.frameInterval;
    movieFrameCount = h.frameCount;
    firstTagPosition = h.firstTagPosition;
    scanPosition = firstTagPosition;
    headerRead = true;
    SetStream(buffer, bytesLoaded, firstTagPosition, version);
    frameCount = movieFrameCount;
  } else {
    reader.SetSize(bytesLoaded);
    available = bytesLoaded;
  }
  ScanLoadedFrames();
  ReadAttributesAhead();
  return true;
}

void Sprite::ReadAttributesAhead() {
  if (attributesProcessed || buffer == nullptr) return;
  bool all = stream != nullptr && stream->complete();
  if (bytesLoaded < kAttributesLookAhead && !all) return;
  MovieReader ahead;
  ahead.SetBuffer(buffer, bytesLoaded, kFileHeaderSize, version, MovieReader::kNoEndLimit);
  SRect rect;
  ahead.ReadRect(&rect);
  // Ten bytes cover the 4 of rate and frame count, a 2-byte tag header and the 4 flag bytes read
  // below.
  if (!ahead.pastData() && bytesLoaded - ahead.position() >= 10) {
    ahead.Skip(4);  // rate and frame count
    int32_t tagStart = ahead.position();
    // Peeks at the code because ReadTagHeader reports an incomplete tag without saying which one
    // it is. The code sits above six length bits: bytes 0x44 0x11 make 0x1144, which is code 69
    // with length 4.
    int pendingCode = bytesLoaded - tagStart >= 2 ? (buffer[tagStart] | buffer[tagStart + 1] << 8) >> 6 : -1;
    int code = ahead.ReadTagHeader(bytesLoaded);
    if (code == MovieReader::kIncomplete && pendingCode == kTagMovieAttributes && !all) return;
    if (code == kTagMovieAttributes && ahead.tagLength() >= 4) {
      ahead.SetEndLimit(ahead.tagEnd());
      fileAttributes = ahead.ReadU32Checked();
    }
  }
  // Also reached when the first tag is a different one; fileAttributes then stays 0 and no later
  // push looks again.
  attributesProcessed = true;
}

void Sprite::ReleaseMovieData() {
  if (!IsRootMovie()) return;
  if (displayObject != nullptr && displayList != nullptr && displayObject->parent != nullptr) {
    DisplayObject* o = displayObject;
    bool saved = displayList->removingWithoutUnload;
    displayList->removingWithoutUnload = true;
    displayList->RemoveObject(o);
    // Puts the earlier value back instead of false, so a removal already running under the flag
    // keeps it.
    displayList->removingWithoutUnload = saved;
    displayObject = nullptr;
  }
  FreeAllCharacters();
  if (importedMovies != nullptr) importedMovies->Clear();
  FreeJpegTables();
  reader.SetPosition(firstFramePosition);
  currentFrame = -1;
  label = nullptr;
}

int32_t Sprite::AddDataRef() {
  if (dataShareCount == nullptr) {
    dataShareCount = static_cast<int32_t*>(MemAlloc(sizeof(int32_t)));
    if (dataShareCount == nullptr) return 0;
    *dataShareCount = 0;
  }
  return ++*dataShareCount;
}

void Sprite::Unload() {
  StopStreamSound();  // its feeder reads the buffer freed below
  ReleaseMovieData();
  if (IsRootMovie() && stream != nullptr) {
    if (player != nullptr && player->scriptNesting > 0) {
      player->DeferFree(stream);  // action blocks of a running script point into it
    } else {
      // Actions of this movie still queued (a frame gone to but not yet run)
      // point into the buffer that goes now.
      if (displayList != nullptr) {
        for (ActionQueue* queue : displayList->queues) {
          if (queue != nullptr) queue->CancelForTarget(this, false);
        }
      }
      delete stream;
    }
    stream = nullptr;
    buffer = nullptr;
  }
  // The pools were read from the movie that goes: the next movie's blocks
  // may lie at the same places.
  GcStore(static_cast<TimelineThread*>(this), &constantPoolCache, static_cast<NameMap*>(nullptr));
  Reset();
  flags &= ~kTlEndReached;
  // Version 0 and a false headerRead make the next PushMovieBytes take its values from the new
  // movie's header.
  headerRead = false;
  attributesProcessed = false;
  fileAttributes = 0;
  version = 0;
  expectedLength = -1;
  framesLoaded = -1;
  scanPosition = 0;
  bytesLoaded = 0;
  loadFailed = false;
  if (ownedObjects != nullptr) {
    ownedObjects->Free();
    MemFree(ownedObjects);
    ownedObjects = nullptr;
  }
  aaOverride = 999;
  aaMaxLevel = 4;
  FreeAaFontTableList(aaFontTables);
  aaFontTables = nullptr;
}

}  // namespace vxm
