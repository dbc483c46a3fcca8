/*
 * Keeps one movie's characters in chained buckets and finds them by id, export name or font name.
 * The two name tables only point at records the buckets hold, so FreeAllCharacters clears them
 * before it lets the records go. Searches also lead into other movies: a placeholder record points
 * to the character it stands for, and an export search walks the imported movies and then
 * secondMovie. Both stop at kMaxImportDepth, because such links can form a circle.
 */
#include "player/movie/movie.h"

#include <cstring>

#include "core/base/cstring_utils.h"
#include "core/base/hash_table.h"
#include "core/memory/mem_alloc.h"
#include "player/movie/movie_reader.h"
#include "player/movie/movie_stream.h"
#include "player/movie/sprite.h"
#include "render/image/jpeg_decoder.h"
#include "render/pixels/bitmap_surface.h"

namespace vxm {

void WeakHandle::Release() {
  if (--count <= 0) MemFree(this);
}

Movie::Movie() {
  exports = new StringHashTable(15, 0);
  if (exports != nullptr) exports->SetFlags(StringHashTable::kOwnsKeys);
  importedMovies = new HashTable(127, 0);
  fontNames = new StringHashTable(15, 0);
  if (fontNames != nullptr) fontNames->SetFlags(StringHashTable::kOwnsKeys);
}

// Replaces whatever was stored, and null clears it. The old copy is freed before the new one is
// made, so headers must not point into responseHeaders.
void Movie::SetOwnedNameRecord(const char* headers) {
  MemFree(responseHeaders);
  responseHeaders = headers != nullptr ? StrDup(headers) : nullptr;
}

Movie::~Movie() {
  FreeAllCharacters();
  FreeJpegTables();
  delete exports;
  delete importedMovies;
  delete fontNames;
  if (ownedObjects != nullptr) {
    ownedObjects->Free();
    MemFree(ownedObjects);
  }
  delete stream;
  MemFree(url);
  MemFree(responseHeaders);
}

Character* Movie::FindRecord(uint16_t id) const {
  for (Character* c = buckets[id & (kBuckets - 1)]; c != nullptr; c = c->next) {
    if (c->id == id) return c;
  }
  return nullptr;
}

Character* Movie::FindCharacter(uint16_t id) const {
  Character* c = FindRecord(id);
  // A chain of placeholders resolves to the real character; a cycle of
  // placeholders resolves to nothing.
  for (int steps = 0; c != nullptr && c->kind == kCharImport; ++steps) {
    // 32 placeholders in a row are followed; a 33rd gives null, so an overlong straight chain
    // fails the same way as a cycle.
    if (steps >= kMaxImportDepth) return nullptr;
    c = c->imported;
  }
  return c;
}

Character* Movie::DefineCharacter(uint16_t id) {
  // An id already taken, even by a placeholder, is refused with null, so the first definition
  // stands.
  if (FindRecord(id) != nullptr) return nullptr;
  Character* c = new Character(static_cast<Sprite*>(this), id, kCharShape, 0);
  if (c == nullptr) return nullptr;
  Character** head = &buckets[id & (kBuckets - 1)];
  c->next = *head;
  *head = c;
  return c;
}

// Frees a record now, or with its last display object.
static void ReleaseRecord(Character* c) {
  c->next = nullptr;
  if (c->users > 0) {
    c->freePending = true;
  } else {
    delete c;
  }
}

void Movie::FreeCharacter(uint16_t id) {
  Character** link = &buckets[id & (kBuckets - 1)];
  while (*link != nullptr) {
    Character* c = *link;
    if (c->id == id) {
      *link = c->next;
      // A later character may have taken over the same export name. Its entry must stay, so the
      // name is removed only while it still leads to c.
      if (exports != nullptr && c->exportName != nullptr &&
          exports->Lookup(c->exportName) == reinterpret_cast<uintptr_t>(c)) {
        exports->Remove(c->exportName);
      }
      ReleaseRecord(c);
    } else {
      link = &c->next;
    }
  }
}

void Movie::FreeAllCharacters() {
  if (exports != nullptr) exports->Clear();
  if (fontNames != nullptr) fontNames->Clear();
  for (Character*& head : buckets) {
    while (head != nullptr) {
      Character* c = head;
      head = c->next;
      ReleaseRecord(c);
    }
  }
}

void Movie::PurgeBitmaps() {
  for (Character* head : buckets) {
    for (Character* c = head; c != nullptr; c = c->next) {
      // Only the pixels of unused bitmaps go; the record stays in the dictionary, so the bitmap
      // can be decoded again.
      if (c->kind == kCharBitmap && c->users == 0 && c->bitmap != nullptr) c->bitmap->Free();
    }
  }
}

bool Movie::AddExport(const char* name, Character* character) {
  if (exports == nullptr || name == nullptr || character == nullptr) return false;
  size_t n = std::strlen(name) + 1;
  // Two copies, because the character keeps one as exportName and the table owns the other as its
  // key. Both are made before the old exportName is freed, so name may be that very string, and a
  // failed allocation changes nothing.
  char* own = static_cast<char*>(MemAlloc(n));
  char* key = static_cast<char*>(MemAlloc(n));
  if (own == nullptr || key == nullptr) {
    MemFree(own);
    MemFree(key);
    return false;
  }
  std::memcpy(own, name, n);
  std::memcpy(key, name, n);
  MemFree(character->exportName);
  character->exportName = own;
  exports->Remove(key);
  return exports->Insert(key, reinterpret_cast<uintptr_t>(character)) >= 0;
}

struct ExportSearch {
  const char* name;
  int depth;
  const Movie** visited;
  int visitedCount;
  Character* found;
};

bool Movie::ResolveExportByName(uintptr_t source, const char* name, int depth, const Movie** visited,
                                int visitedCount, Character** found) {
  if (*found != nullptr) return true;
  const Movie* movie = reinterpret_cast<const Sprite*>(source);
  *found = movie->FindExportFrom(name, depth, visited, visitedCount);
  return *found != nullptr;
}

Character* Movie::FindExportFrom(const char* name, int depth, const Movie** visited, int visitedCount) const {
  if (depth >= kMaxImportDepth) return nullptr;
  for (int i = 0; i < visitedCount; ++i) {
    if (visited[i] == this) return nullptr;
  }
  // Depth and visitedCount grow together, so this index is at most 31 and fits the 33 entries
  // FindExport provides. The array holds the path from the starting movie to this one; entries
  // past it are overwritten when the next imported movie is tried.
  visited[visitedCount++] = this;
  if (exports != nullptr) {
    uintptr_t value = 0;
    if (exports->Find(name, &value) > 0 && value != 0) return reinterpret_cast<Character*>(value);
  }
  const Sprite* self = static_cast<const Sprite*>(this);
  // The movie's own exports win over imported ones. Below version 6 the imports are not searched,
  // but secondMovie still is.
  if (self->CachedVersion() >= 6 && importedMovies != nullptr && importedMovies->Count() > 0) {
    ExportSearch search{name, depth + 1, visited, visitedCount, nullptr};
    importedMovies->ForEach(
        [](uintptr_t value, void* context) {
          auto* s = static_cast<ExportSearch*>(context);
          ResolveExportByName(value, s->name, s->depth, s->visited, s->visitedCount, &s->found);
        },
        &search);
    if (search.found != nullptr) return search.found;
  }
  if (secondMovie != nullptr) return secondMovie->FindExportFrom(name, depth + 1, visited, visitedCount);
  return nullptr;
}

Character* Movie::FindExport(const char* name) const {
  if (name == nullptr) return nullptr;
  const Movie* visited[kMaxImportDepth + 1];
  return FindExportFrom(name, 0, visited, 0);
}

// One character of value 32 + (style & 0x43), then the name; MemAlloc copy.
static char* FontKey(const char* name, int style) {
  size_t n = std::strlen(name);
  char* key = static_cast<char*>(MemAlloc(n + 2));
  if (key == nullptr) return nullptr;
  // Other style bits are dropped: styles 0 and 4 both give 32, style 3 gives 35. The byte is never
  // zero, so it cannot end the key early.
  key[0] = static_cast<char>(32 + (style & 0x43));
  std::memcpy(key + 1, name, n + 1);
  return key;
}

bool Movie::RegisterFontName(const char* name, int style, Character* font) {
  if (fontNames == nullptr || name == nullptr) return false;
  char* key = FontKey(name, style);
  if (key == nullptr) return false;
  uintptr_t existing = 0;
  // The first font under a key stays, the opposite of AddExport.
  if (fontNames->Find(key, &existing) > 0) {
    MemFree(key);
    return false;
  }
  return fontNames->Insert(key, reinterpret_cast<uintptr_t>(font)) >= 0;
}

Character* Movie::FindFontByName(const char* name, int style) const {
  if (fontNames == nullptr || name == nullptr) return nullptr;
  char* key = FontKey(name, style);
  if (key == nullptr) return nullptr;
  Character* font = reinterpret_cast<Character*>(fontNames->Lookup(key));
  MemFree(key);
  return font;
}

bool Movie::GetFrameSizePixels(int32_t* width, int32_t* height) const {
  // Before the header is read frameRect holds only its default, so the outputs are left untouched.
  if (!headerRead || loadFailed) return false;
  *width = static_cast<int32_t>(frameRect.Width() / 20);
  *height = static_cast<int32_t>(frameRect.Height() / 20);
  return true;
}

PtrVector* Movie::GetOwnedObjectList() {
  if (ownedObjects == nullptr) {
    ownedObjects = static_cast<PtrVector*>(MemAlloc(sizeof(PtrVector)));
    if (ownedObjects != nullptr) ownedObjects->Init();
  }
  return ownedObjects;
}

int32_t Movie::MeasureTagStream(const uint8_t* data, int32_t length, int version) {
  MovieReader reader;
  reader.SetBuffer(data, length, 0, version, MovieReader::kNoEndLimit);
  for (;;) {
    int code = reader.ReadTagHeader(length);
    if (code < 0) return 0;
    // The position is now just past the End header. Bytes 40 00 00 00 give tag 1 with no body and
    // then End, so the result is 4.
    if (code == 0) return reader.position();
    reader.SkipToTagEnd();
  }
}

}  // namespace vxm
