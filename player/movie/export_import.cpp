// Import tags: the source movie is found or loaded into a level, the
// importer's timelines wait (with their queued actions held back) until it
// is complete and access is decided, then placeholders resolve to the
// source's exported characters.
#include "core/base/cstring_utils.h"
#include "core/base/hash_table.h"
#include "core/memory/mem_alloc.h"
#include "core/script/script_object.h"
#include "player/display/display_list.h"
#include "player/player_core.h"
#include "player/movie/sprite.h"
#include "player/movie/tag_codes.h"

namespace vxm {

// Queue i goes to held list i, so ReleaseHeldActions can put every record back in the queue it
// came from. The last argument is true only for queue 0 while a script is running.
static void HoldActions(Sprite* movie, bool scriptRunning) {
  ActionQueue** held = movie->GetHeldActionLists();
  if (held == nullptr || movie->displayList == nullptr) return;
  for (int i = 0; i < kQueueCount; ++i) {
    movie->displayList->queues[i]->MoveRecordsForTarget(movie, held[i], scriptRunning && i == 0);
  }
}

static void ReleaseHeldActions(Sprite* movie) {
  if (movie->heldActions == nullptr || movie->displayList == nullptr) return;
  for (int i = 0; i < kQueueCount; ++i) {
    movie->heldActions[i]->MoveRecordsForTarget(movie, movie->displayList->queues[i], false);
  }
}

void Sprite::OnImportAssets(bool isImport2) {
  const char* urlText = reader.ReadStringChecked();
  if (urlText == nullptr || reader.error() || player == nullptr) return;
  char* urlCopy = StrDup(urlText);
  if (urlCopy == nullptr) return;
  if (!player->IsUrlRequestAllowed(this, urlCopy)) {
    MemFree(urlCopy);
    return;
  }
  // Keeps only the place of the URL string in the tag. CompleteImports turns it into an offset in
  // buffer and parses the ids and names from there.
  pendingImport = reinterpret_cast<const uint8_t*>(urlText);
  int sourceLevel = -1;
  Sprite* source = player->FindLoadedMovieByUrl(urlCopy, &sourceLevel);
  if (source != nullptr) {
    importSource = sourceLevel;
    bool complete = source->expectedLength >= 0 && source->bytesLoaded >= source->expectedLength;
    // A movie importing from itself skips ImportsReady, because importSource was set on it just
    // above and the movie would be waiting for itself.
    if (complete && (source == this || source->ImportsReady(1))) ResolveImports(source);
  } else {
    bool load = true;
    if (isImport2) load = reader.ReadU8() != 0;
    if (load) importSource = player->LoadImportLibrary(urlCopy, this);
  }
  // ResolveImports may already have finished and set importSource back to -1. Holding actions then
  // would strand them, since the release happens in CompleteImports.
  if (importSource != -1) HoldActions(this, player->scriptNesting > 0);
  MemFree(urlCopy);
}

// This is more than a query: once the source is complete, it also starts the resolving. The depth
// argument counts the links followed from importer to source.
bool Sprite::ImportsReady(int depth) {
  if (importSource == -1) return true;
  // An access request is already pending, so resolving again would send a second one.
  if (waitingForAccess || player == nullptr) return false;
  Sprite* source = player->ImportSourceMovie(importSource);
  if (source == nullptr) return false;
  bool complete = source->expectedLength >= 0 && source->bytesLoaded >= source->expectedLength;
  if (!complete) return false;
  if (source != this) {
    // A cycle of imports (A imports B imports A) never becomes ready.
    if (depth >= kMaxImportDepth || !source->ImportsReady(depth + 1)) return false;
  }
  // The source's definitions (its exports among them) run before the names resolve.
  if (source->exportsOnly && source != this) {
    while (source->currentFrame < source->frameCount && source->DoTag() == kTagDone) {
    }
  }
  ResolveImports(source);
  // True if the import finished inside the call, false while the access decision is still open.
  return importSource == -1;
}

// From version 6 the importer waits for an access decision. Below 6 the source must be below 6
// too: a version 5 importer with a version 7 source gets nothing.
void Sprite::ResolveImports(Sprite* source) {
  if (source == nullptr || player == nullptr) {
    CompleteImports(nullptr, false);
    return;
  }
  if (CachedVersion() >= 6) {
    // Set before the call, so an answer given inside CheckImportAccess can clear it. Set
    // afterwards, it would stay true and ImportsReady would keep returning false.
    waitingForAccess = true;
    player->CheckImportAccess(this, source);
    return;
  }
  CompleteImports(source, source->CachedVersion() < 6);
}

void Sprite::OnImportAccessDecided(bool allowed, Sprite* source) {
  waitingForAccess = false;
  CompleteImports(allowed ? source : nullptr, allowed);
}

// Refused or not, every path releases the held actions and clears importSource and pendingImport,
// so a failed import does not keep the timeline waiting.
void Sprite::CompleteImports(Sprite* source, bool allowed) {
  ReleaseHeldActions(this);
  if (!allowed || source == nullptr || pendingImport == nullptr || buffer == nullptr) {
    importSource = -1;
    pendingImport = nullptr;
    return;
  }
  int v = CachedVersion();
  MovieReader tag;
  int32_t start = static_cast<int32_t>(pendingImport - buffer);
  tag.SetBuffer(buffer, bytesLoaded, start, v, MovieReader::kNoEndLimit);
  tag.SkipStringChecked();
  if (v >= 8) tag.Skip(2);
  uint16_t count = tag.ReadU16Checked();
  // Looked up before the insert at the end, which would make the source look already met.
  bool firstMeeting = importedMovies != nullptr && importedMovies->Lookup(reinterpret_cast<uintptr_t>(source)) == 0;
  for (uint32_t i = 0; i < count && !tag.error(); ++i) {
    uint16_t id = tag.ReadU16Checked();
    const char* name = tag.ReadStringChecked();
    if (tag.error() || name == nullptr) break;
    Character* existing = FindCharacter(id);
    // The id and name are consumed before any skip, so the next pair is read from the right place.
    // A real definition keeps its id, while an earlier import placeholder is pointed at the new
    // export.
    if (existing != nullptr && existing->kind != kCharImport) continue;
    Character* exported = source->Movie::FindExport(name);
    if (exported == nullptr || exported->movie == nullptr) continue;
    Character* placeholder = DefineCharacter(id);
    if (placeholder == nullptr) continue;
    placeholder->kind = kCharImport;
    placeholder->imported = exported;
    // Exporting the placeholder under the same name lets a third movie import it from this one.
    if (v >= 6) AddExport(name, placeholder);
  }
  if (v >= 6 && firstMeeting && displayList != nullptr) {
    // The source's init actions are queued once per importing movie.
    MovieReader scan;
    scan.SetBuffer(source->buffer, source->bytesLoaded, source->firstTagPosition, source->CachedVersion(),
                   MovieReader::kNoEndLimit);
    for (;;) {
      int code = scan.ReadTagHeader(source->bytesLoaded);
      if (code == MovieReader::kOverrun) {
        player->FlagCorruptMovie();
        break;
      }
      if (code <= 0) break;
      if (code == kTagInitActions) {
        scan.Skip(2);
        // The length is taken after the two-byte skip, so a 50-byte tag body queues 48 bytes. The
        // target is this movie, not the source that holds the bytes.
        displayList->queues[kQueueInitialize]->Add(player, scan.Current(), static_cast<uint32_t>(scan.position()),
                                                   this, -1, nullptr, scan.tagEnd() - scan.position());
      }
      scan.SkipToTagEnd();
    }
    if (importedMovies != nullptr) {
      importedMovies->Insert(reinterpret_cast<uintptr_t>(source), reinterpret_cast<uintptr_t>(source));
    }
  }
  importSource = -1;
  pendingImport = nullptr;
}

}  // namespace vxm
