// The glyph caches of advanced anti-aliasing: a fixed hash table of entries
// keyed by a few 32-bit words, with a byte budget, an entry limit and
// least-recently-used eviction. One cache holds distance fields, the other
// reference-counted glyph images. Not thread-safe: callers hold the context
// lock of the player globals.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm {

// The handle every distance-field operation takes first: the bytes "1FDA".
constexpr uint32_t kDistanceFieldEngine = 0x41444631;

uint32_t OpenEngine();
void CloseEngine(uint32_t handle);

// What a cache holds: fields are freed on release, images lose a reference.
constexpr uint32_t kCacheKindFields = 0;
constexpr uint32_t kCacheKindImages = 1;

// Most key words a cache takes (the painter's keys use 3).
constexpr uint32_t kMaxCacheKeyWords = 16;
// Most bucket bits; more would only waste memory on an empty table.
constexpr uint32_t kMaxCacheBucketBits = 20;

struct GlyphCacheParams {
  uint32_t budget;
  uint32_t entryLimit;
  uint32_t kind;
  uint32_t bucketBits;
  uint32_t keyWords;
};

// The two caches of the anti-aliasing settings.
constexpr GlyphCacheParams kFieldCacheParams{3145728, 0x1000000, kCacheKindFields, 16, 3};
constexpr GlyphCacheParams kImageCacheParams{10480000, 0x1000000, kCacheKindImages, 16, 3};

struct GlyphCacheNode;

// Header of one allocation that is followed by the bucket array.
struct GlyphCache {
  uint32_t budget;
  uint32_t used;  // node size plus data size of every entry
  uint32_t entryLimit;
  uint32_t entryCount;
  uint32_t kind;
  uint32_t bucketBits;
  uint32_t keyWords;
  uint32_t bucketCount;
  uint32_t mask;
  uint32_t nodeSize;  // 4 key words + 20, as counted against the budget
  GlyphCacheNode** buckets;
  GlyphCacheNode* mostRecent;
  GlyphCacheNode* leastRecent;
};

// A rendered glyph: one coverage byte per pixel (format 0) or a 32-bit word
// per pixel (any other format), with a few extra words for its placement.
struct GlyphImage {
  uint16_t format;
  uint16_t width;
  uint16_t height;
  uint16_t extraWordCount;
  uint32_t* extraWords;  // null when there are none
  uint8_t* pixels;
  uint32_t refCount;  // 0 when made
};

// Bytes an image counts against a budget: pixels, extra words and 20.
uint32_t GlyphImageSize(const GlyphImage* image);

// Null when the kind is not 0 or 1, when budget, entry limit or key words
// are 0 (or beyond the limits above), or when memory fails.
GlyphCache* CreateCache(uint32_t handle, const GlyphCacheParams& params);
// Releases every entry by kind and frees the cache; null is ignored.
void DestroyCache(uint32_t handle, GlyphCache* cache);
// Releases every entry; the cache stays usable.
void ClearCache(uint32_t handle, GlyphCache* cache);

// The data stored under key (cache->keyWords words), *found 1, or null and
// *found 0. touch moves a hit to the most-recent end.
void* Lookup(uint32_t handle, GlyphCache* cache, const uint32_t* key, int touch, int* found);
// 0 when stored (the cache owns data from then on), 1 on failure (the caller
// keeps data). Evicts least recent entries to stay within limit and budget.
int Insert(uint32_t handle, GlyphCache* cache, const uint32_t* key, void* data);
// Removes and releases the entry under key, if any.
void Remove(uint32_t handle, GlyphCache* cache, const uint32_t* key);

// A zeroed image with n extra words, or null (no memory, or a zero-sized
// image beyond what a budget could ever hold).
GlyphImage* NewGlyphImage(uint32_t handle, uint16_t format, uint16_t width, uint16_t height, uint16_t extraWords);
// Drops one reference; frees the image when the last one goes (or when it
// held none). Null is ignored.
void ReleaseGlyphImage(uint32_t handle, GlyphImage* image);
void AddGlyphImageRef(GlyphImage* image);

// Frees a block from the untraced allocator; null is ignored.
void FreeData(uint32_t handle, void* block);
// A distance field's byte-size word, 0 for null.
uint32_t FieldSize(uint32_t handle, const void* field);

// Bob Jenkins' lookup2 hash of n 32-bit words.
uint32_t HashKeyWords(const uint32_t* words, uint32_t n);

}  // namespace vxm
