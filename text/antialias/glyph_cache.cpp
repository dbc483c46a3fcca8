// The glyph caches: chained buckets, a doubly linked recency list whose
// oldest end is evicted first, and a byte budget counted as node size plus
// data size per entry.
#include "text/antialias/glyph_cache.h"

#include <cstring>

#include "core/memory/mem_alloc.h"
#include "text/antialias/distance_field.h"

namespace vxm {

// One cached entry, linked into two lists at once: its hash bucket's chain and the recency list.
// backLink holds the address of either the bucket slot or the previous node's next field, so a
// node can leave its chain without rehashing the key or walking the bucket.
struct GlyphCacheNode {
  GlyphCacheNode* next;       // in the bucket chain
  GlyphCacheNode** backLink;  // the word that points at this node
  GlyphCacheNode* older;      // recency list
  GlyphCacheNode* newer;
  void* data;
  uint32_t key[1];  // keyWords words
};

namespace {

// Pixel bytes an image may take: room for a 4096 x 4096 image of words.
constexpr uint64_t kMaxGlyphImagePixelBytes = 64ull << 20;
// Bytes a node and an image header count against a budget.
constexpr uint32_t kCountedHeaderBytes = 20;

// The struct declares one key word, but the allocation runs on past it to hold them all. This is
// the real allocation size; budgets count the fixed nodeSize instead, which does not depend on
// pointer width.
size_t NodeBytes(uint32_t keyWords) {
  return offsetof(GlyphCacheNode, key) + sizeof(uint32_t) * keyWords;
}

// Insert adds this size and Evict subtracts it again, so the data's size must not change while it
// is cached.
uint32_t DataSize(const GlyphCache* cache, const void* data) {
  return cache->kind == kCacheKindFields ? FieldSize(kDistanceFieldEngine, data)
                                         : GlyphImageSize(static_cast<const GlyphImage*>(data));
}

void ReleaseData(uint32_t handle, const GlyphCache* cache, void* data) {
  if (cache->kind == kCacheKindFields) {
    FreeData(handle, data);
  } else {
    ReleaseGlyphImage(handle, static_cast<GlyphImage*>(data));
  }
}

// A missing neighbour means the node is at that end of the list, so the cache's own end pointer
// moves instead.
void UnlinkRecency(GlyphCache* cache, GlyphCacheNode* node) {
  if (node->older != nullptr) {
    node->older->newer = node->newer;
  } else {
    cache->leastRecent = node->newer;
  }
  if (node->newer != nullptr) {
    node->newer->older = node->older;
  } else {
    cache->mostRecent = node->older;
  }
  node->older = node->newer = nullptr;
}

// Overwrites both recency links, so a node already in the list must go through UnlinkRecency
// first.
void LinkMostRecent(GlyphCache* cache, GlyphCacheNode* node) {
  node->older = cache->mostRecent;
  node->newer = nullptr;
  if (cache->mostRecent != nullptr) {
    cache->mostRecent->newer = node;
  } else {
    cache->leastRecent = node;
  }
  cache->mostRecent = node;
}

void Evict(uint32_t handle, GlyphCache* cache, GlyphCacheNode* node) {
  UnlinkRecency(cache, node);
  *node->backLink = node->next;
  if (node->next != nullptr) node->next->backLink = node->backLink;
  // The size is read from the data itself, so this has to come before ReleaseData, which may free
  // it.
  cache->used -= cache->nodeSize + DataSize(cache, node->data);
  cache->entryCount -= 1;
  ReleaseData(handle, cache, node->data);
  MemFree(node);
}

GlyphCacheNode* FindNode(const GlyphCache* cache, const uint32_t* key) {
  const uint32_t bucket = HashKeyWords(key, cache->keyWords) & cache->mask;
  for (GlyphCacheNode* node = cache->buckets[bucket]; node != nullptr; node = node->next) {
    // Different keys can share a bucket, so the whole key is compared, not just its hash.
    if (std::memcmp(node->key, key, sizeof(uint32_t) * cache->keyWords) == 0) return node;
  }
  return nullptr;
}

// Each step uses the results of the ones before it, so the order and shift counts determine the
// hash. Unsigned arithmetic wraps by design.
inline void Mix(uint32_t& a, uint32_t& b, uint32_t& c) {
  a -= b; a -= c; a ^= c >> 13;
  b -= c; b -= a; b ^= a << 8;
  c -= a; c -= b; c ^= b >> 13;
  a -= b; a -= c; a ^= c >> 12;
  b -= c; b -= a; b ^= a << 16;
  c -= a; c -= b; c ^= b >> 5;
  a -= b; a -= c; a ^= c >> 3;
  b -= c; b -= a; b ^= a << 10;
  c -= a; c -= b; c ^= b >> 15;
}

}  // namespace

uint32_t OpenEngine() { return kDistanceFieldEngine; }

void CloseEngine(uint32_t /*handle*/) {}

uint32_t HashKeyWords(const uint32_t* words, uint32_t n) {
  uint32_t a = 0x9e3779b9u, b = 0x9e3779b9u, c = 0x12311998u;
  uint32_t left = n;
  while (left >= 3) {
    a += words[0];
    b += words[1];
    c += words[2];
    Mix(a, b, c);
    words += 3;
    left -= 3;
  }
  // The word count enters c, and leftover words go only into a and b. With n = 5, one round takes
  // words 0 to 2, then word 4 goes to b and word 3 to a.
  c += n;
  if (left == 2) b += words[1];
  if (left >= 1) a += words[0];
  Mix(a, b, c);
  return c;
}

uint32_t GlyphImageSize(const GlyphImage* image) {
  if (image == nullptr) return 0;
  const uint32_t bytesPerPixel = image->format == 0 ? 1 : 4;
  // A 10 x 12 image of format 0 with 2 extra words counts 120 + 8 + 20 = 148 bytes.
  return uint32_t{image->width} * image->height * bytesPerPixel + 4u * image->extraWordCount + kCountedHeaderBytes;
}

GlyphCache* CreateCache(uint32_t /*handle*/, const GlyphCacheParams& params) {
  if (params.kind > kCacheKindImages || params.budget == 0 || params.entryLimit == 0 || params.keyWords == 0 ||
      params.keyWords > kMaxCacheKeyWords || params.bucketBits > kMaxCacheBucketBits) {
    return nullptr;
  }
  const uint32_t bucketCount = 1u << params.bucketBits;
  const size_t bytes = sizeof(GlyphCache) + sizeof(GlyphCacheNode*) * bucketCount;
  auto* cache = static_cast<GlyphCache*>(MemAlloc(bytes));
  if (cache == nullptr) return nullptr;
  cache->budget = params.budget;
  cache->used = 0;
  cache->entryLimit = params.entryLimit;
  cache->entryCount = 0;
  cache->kind = params.kind;
  cache->bucketBits = params.bucketBits;
  cache->keyWords = params.keyWords;
  cache->bucketCount = bucketCount;
  // The bucket count is a power of two, so masking a hash gives a valid index: 16 bits make 65536
  // buckets and mask 0xFFFF.
  cache->mask = bucketCount - 1;
  cache->nodeSize = 4 * params.keyWords + kCountedHeaderBytes;
  // The buckets lie directly behind the header in the same block, so freeing the cache frees them
  // too.
  cache->buckets = reinterpret_cast<GlyphCacheNode**>(cache + 1);
  std::memset(cache->buckets, 0, sizeof(GlyphCacheNode*) * bucketCount);
  cache->mostRecent = cache->leastRecent = nullptr;
  return cache;
}

void ClearCache(uint32_t handle, GlyphCache* cache) {
  if (cache == nullptr) return;
  while (cache->leastRecent != nullptr) Evict(handle, cache, cache->leastRecent);
  cache->used = 0;
  cache->entryCount = 0;
}

void DestroyCache(uint32_t handle, GlyphCache* cache) {
  if (cache == nullptr) return;
  ClearCache(handle, cache);
  MemFree(cache);
}

// The cache still owns the returned data, and no image reference is added here. A caller that
// keeps an image past a later Insert, Remove or clear must take its own reference.
void* Lookup(uint32_t /*handle*/, GlyphCache* cache, const uint32_t* key, int touch, int* found) {
  if (found != nullptr) *found = 0;
  if (cache == nullptr || key == nullptr) return nullptr;
  GlyphCacheNode* node = FindNode(cache, key);
  if (node == nullptr) return nullptr;
  if (touch != 0 && cache->mostRecent != node) {
    UnlinkRecency(cache, node);
    LinkMostRecent(cache, node);
  }
  if (found != nullptr) *found = 1;
  return node->data;
}

// Every failure returns before anything is linked, which is why the caller still owns data then.
// An existing key is not replaced: the new node goes to the end of the chain, so lookups keep
// finding the older entry until it is evicted.
int Insert(uint32_t handle, GlyphCache* cache, const uint32_t* key, void* data) {
  if (cache == nullptr || key == nullptr || data == nullptr) return 1;
  const uint32_t size = DataSize(cache, data);
  if (size > cache->budget) return 1;
  auto* node = static_cast<GlyphCacheNode*>(MemAlloc(NodeBytes(cache->keyWords)));
  if (node == nullptr) return 1;
  // Both tests use the totals from before the new entry is counted.
  const bool belowLimit = cache->entryCount < cache->entryLimit;
  const bool fits = uint64_t{cache->used} + size <= cache->budget;

  // Following the address of each link treats an empty bucket and the end of a chain alike, and
  // the final address becomes the node's backLink.
  GlyphCacheNode** link = &cache->buckets[HashKeyWords(key, cache->keyWords) & cache->mask];
  while (*link != nullptr) link = &(*link)->next;
  node->next = nullptr;
  node->backLink = link;
  *link = node;
  std::memcpy(node->key, key, sizeof(uint32_t) * cache->keyWords);
  node->data = data;
  LinkMostRecent(cache, node);
  cache->used += cache->nodeSize + size;
  cache->entryCount += 1;

  if (!belowLimit && cache->leastRecent != node) Evict(handle, cache, cache->leastRecent);
  if (fits) return 0;
  // The entry just stored stays even when its node tips the budget: the
  // caller goes on using its data right after storing it.
  while (cache->used > cache->budget && cache->leastRecent != node) Evict(handle, cache, cache->leastRecent);
  return 0;
}

void Remove(uint32_t handle, GlyphCache* cache, const uint32_t* key) {
  if (cache == nullptr || key == nullptr) return;
  GlyphCacheNode* node = FindNode(cache, key);
  if (node != nullptr) Evict(handle, cache, node);
}

// Header, extra words and pixels share one block, in that order, so a single MemFree releases the
// image.
GlyphImage* NewGlyphImage(uint32_t /*handle*/, uint16_t format, uint16_t width, uint16_t height,
                          uint16_t extraWords) {
  // Computed in 64 bits because 65535 x 65535 x 4 overflows 32. The limit also keeps the 32-bit
  // sum in GlyphImageSize from wrapping.
  const uint64_t pixelBytes = uint64_t{width} * height * (format == 0 ? 1 : 4);
  if (pixelBytes > kMaxGlyphImagePixelBytes) return nullptr;
  const size_t header = (sizeof(GlyphImage) + 3) & ~size_t{3};
  const size_t bytes = header + 4u * extraWords + pixelBytes;
  auto* image = static_cast<GlyphImage*>(MemAlloc(bytes));
  if (image == nullptr) return nullptr;
  std::memset(image, 0, bytes);
  auto* base = reinterpret_cast<uint8_t*>(image);
  image->format = format;
  image->width = width;
  image->height = height;
  image->extraWordCount = extraWords;
  image->extraWords = extraWords != 0 ? reinterpret_cast<uint32_t*>(base + header) : nullptr;
  image->pixels = base + header + 4u * extraWords;
  image->refCount = 0;
  return image;
}

void AddGlyphImageRef(GlyphImage* image) {
  if (image != nullptr) image->refCount += 1;
}

// Counts of 0 and 1 both free the image. BuildSpanImage takes one reference for the cache and one
// for the span, so evicting an image still in use drops the count from 2 to 1, and the span's
// release frees it.
void ReleaseGlyphImage(uint32_t /*handle*/, GlyphImage* image) {
  if (image == nullptr) return;
  if (image->refCount > 1) {
    image->refCount -= 1;
    return;
  }
  MemFree(image);
}

void FreeData(uint32_t /*handle*/, void* block) { MemFree(block); }

// Reads the size stored in the field's own data, so that word must be set before the field is
// inserted.
uint32_t FieldSize(uint32_t /*handle*/, const void* field) {
  if (field == nullptr) return 0;
  return ReadFieldWord(static_cast<const uint8_t*>(field), kFieldSizeAt);
}

}  // namespace vxm
