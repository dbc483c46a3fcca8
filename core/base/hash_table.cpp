/*
 * Maps word keys to word values through chains of nodes hung from a bucket array, with a second
 * table type keyed by text. Insert, Find and Remove pick a chain with Hash and walk it with
 * Equals, and removed pairs pass through Dispose, so a subclass changes key handling by overriding
 * these three. A bucket count of zero marks a table without storage and is tested before it can
 * serve as a modulus.
 */
#include "core/base/hash_table.h"

#include <cstring>

#include "core/base/cstring_utils.h"
#include "core/memory/mem_alloc.h"

namespace vxm {

HashTable::HashTable(uint32_t bucket_count, uint8_t user_byte) : user_byte_(user_byte) {
  if (bucket_count == 0) return;
  buckets_ = static_cast<Node**>(MemAlloc(sizeof(Node*) * bucket_count));
  if (buckets_ == nullptr) return;
  std::memset(buckets_, 0, sizeof(Node*) * bucket_count);
  bucket_count_ = bucket_count;
}

HashTable::~HashTable() {
  Clear();
  MemFree(buckets_);
}

void* HashTable::operator new(size_t size) noexcept { return MemAlloc(size); }

void HashTable::operator delete(void* pointer) { MemFree(pointer); }

int HashTable::Insert(uintptr_t key, uintptr_t value) {
  if (bucket_count_ == 0) return 0;
  Node** bucket = BucketOf(key);
  Node* node = *bucket;
  while (node != nullptr && !Equals(node->key, key)) node = node->next;
  if (node != nullptr) {
    // Disposing the stored key when it is the key passed in would free the new key.
    if (node->key != key) Dispose(node->key, node->value);
    // The new key is stored even though it equals the old one, because Dispose may just have freed
    // the old text.
    node->key = key;
    node->value = value;
  } else {
    node = static_cast<Node*>(MemAlloc(sizeof(Node)));
    if (node == nullptr) return 0;
    node->key = key;
    node->value = value;
    node->next = *bucket;
    *bucket = node;
    ++count_;
  }
  // With 8 buckets the fourth pair triggers doubling to 16. A failed Grow is ignored, since the
  // pair is already linked and longer chains still work.
  if (count_ >= bucket_count_ / 2) Grow();
  return 1;
}

int HashTable::Find(uintptr_t key, uintptr_t* value) const {
  if (bucket_count_ == 0) return 0;
  for (const Node* node = *BucketOf(key); node != nullptr; node = node->next) {
    if (Equals(node->key, key)) {
      *value = node->value;
      return 1;
    }
  }
  return 0;
}

uintptr_t HashTable::Lookup(uintptr_t key) const {
  uintptr_t value = 0;
  return Find(key, &value) ? value : 0;
}

int HashTable::Remove(uintptr_t key) {
  if (bucket_count_ == 0) return 0;
  // link addresses the pointer that leads to the node, so the chain head and later nodes are
  // unlinked by the same store.
  for (Node** link = BucketOf(key); *link != nullptr; link = &(*link)->next) {
    Node* node = *link;
    if (Equals(node->key, key)) {
      *link = node->next;
      Dispose(node->key, node->value);
      MemFree(node);
      --count_;
      return 1;
    }
  }
  return 0;
}

void HashTable::Clear() {
  for (uint32_t i = 0; i < bucket_count_; ++i) {
    while (Node* node = buckets_[i]) {
      buckets_[i] = node->next;
      Dispose(node->key, node->value);
      MemFree(node);
    }
  }
  count_ = 0;
}

void HashTable::ForEach(void (*function)(uintptr_t value, void* context), void* context) const {
  if (count_ == 0) return;
  for (uint32_t i = 0; i < bucket_count_; ++i) {
    // next is read after the callback returns, so the callback must not remove the current pair or
    // make the table grow.
    for (const Node* node = buckets_[i]; node != nullptr; node = node->next) function(node->value, context);
  }
}

void HashTable::Grow() {
  if (bucket_count_ == 0 || bucket_count_ > (UINT32_MAX / 2) / sizeof(Node*)) return;
  const uint32_t new_count = bucket_count_ * 2;
  Node** fresh = static_cast<Node**>(MemAlloc(sizeof(Node*) * new_count));
  if (fresh == nullptr) return;
  std::memset(fresh, 0, sizeof(Node*) * new_count);
  for (uint32_t i = 0; i < bucket_count_; ++i) {
    Node* node = buckets_[i];
    while (node != nullptr) {
      Node* next = node->next;
      // The modulus has changed, so each node is placed anew: with the base Hash, key 9 moves from
      // bucket 1 of 8 to bucket 9 of 16. Nodes are relinked, not copied.
      Node** bucket = &fresh[Hash(node->key) % new_count];
      node->next = *bucket;
      *bucket = node;
      node = next;
    }
  }
  MemFree(buckets_);
  buckets_ = fresh;
  bucket_count_ = new_count;
}

// "ab" and "AB" both give 0x41, then 0x410 ^ 0x42 = 0x452. Case is folded for case-sensitive
// tables too; there Equals has to separate keys that share a hash.
uint32_t StringHash(const char* text) {
  uint32_t h = 0;
  if (text == nullptr) return 0;
  for (; *text != 0; ++text) {
    uint32_t c = static_cast<uint8_t>(*text);
    if (c >= 'a' && c <= 'z') c -= 0x20;
    h = ((h << 4) | (h >> 28)) ^ c;
  }
  return h;
}

uint32_t StringHashTable::Hash(uintptr_t key) const { return StringHash(reinterpret_cast<const char*>(key)); }

bool StringHashTable::Equals(uintptr_t stored_key, uintptr_t key) const {
  return StrEqualMaybeNoCase(reinterpret_cast<const char*>(stored_key), reinterpret_cast<const char*>(key),
                             (flags_ & kCaseSensitive) != 0);
}

void StringHashTable::Dispose(uintptr_t key, uintptr_t /*value*/) {
  if (flags_ & kOwnsKeys) MemFree(reinterpret_cast<void*>(key));
}

}  // namespace vxm
