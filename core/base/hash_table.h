// HashTable: the general map of untraced one-word keys to one-word values, by
// separate chaining over a bucket array that doubles when half full. Hashing,
// equality and the release of a removed pair are virtual, so subclasses can
// key by strings, own their keys or hold records of their own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm {

class HashTable {
 public:
  // Allocates zeroed buckets; when that fails the bucket count is 0 and every
  // later operation fails or does nothing.
  HashTable(uint32_t bucket_count, uint8_t user_byte);
  // Clears with the base class's Dispose (a subclass that disposes clears first).
  virtual ~HashTable();
  HashTable(const HashTable&) = delete;
  HashTable& operator=(const HashTable&) = delete;

  static void* operator new(size_t size) noexcept;  // null when memory runs out
  static void operator delete(void* pointer);

  virtual uint32_t Hash(uintptr_t key) const { return static_cast<uint32_t>(key); }
  virtual bool Equals(uintptr_t stored_key, uintptr_t key) const { return stored_key == key; }
  virtual void Dispose(uintptr_t /*key*/, uintptr_t /*value*/) {}

  // 1 on success, 0 without buckets or memory. An equal key is replaced: its old
  // pair is disposed first, unless the stored key is the very word passed in.
  int Insert(uintptr_t key, uintptr_t value);
  int Find(uintptr_t key, uintptr_t* value) const;
  uintptr_t Lookup(uintptr_t key) const;  // 0 when absent
  int Remove(uintptr_t key);
  void Clear();
  void ForEach(void (*function)(uintptr_t value, void* context), void* context) const;
  void Grow();

  uint32_t Count() const { return count_; }
  uint32_t BucketCount() const { return bucket_count_; }
  uint8_t UserByte() const { return user_byte_; }

 private:
  struct Node {
    Node* next;
    uintptr_t key;
    uintptr_t value;
  };
  Node** BucketOf(uintptr_t key) const { return &buckets_[Hash(key) % bucket_count_]; }

  Node** buckets_ = nullptr;
  uint32_t count_ = 0;
  uint32_t bucket_count_ = 0;
  uint8_t user_byte_ = 0;
};

// Hash of a narrow text that ignores ASCII case: h = rotl(h, 4) ^ upper(byte).
uint32_t StringHash(const char* text);

// Keys are narrow C strings (as words). Flags: bit 0 case-sensitive, bit 1 the
// table owns its keys and frees them with MemFree; values are never freed.
class StringHashTable : public HashTable {
 public:
  static constexpr uint8_t kCaseSensitive = 1;
  static constexpr uint8_t kOwnsKeys = 2;

  StringHashTable(uint32_t bucket_count, uint8_t user_byte) : HashTable(bucket_count, user_byte) {}
  ~StringHashTable() override { Clear(); }

  uint8_t Flags() const { return flags_; }
  void SetFlags(uint8_t flags) { flags_ = flags; }

  uint32_t Hash(uintptr_t key) const override;
  bool Equals(uintptr_t stored_key, uintptr_t key) const override;
  void Dispose(uintptr_t key, uintptr_t value) override;

  int Insert(const char* key, uintptr_t value) { return HashTable::Insert(Word(key), value); }
  int Find(const char* key, uintptr_t* value) const { return HashTable::Find(Word(key), value); }
  uintptr_t Lookup(const char* key) const { return HashTable::Lookup(Word(key)); }
  int Remove(const char* key) { return HashTable::Remove(Word(key)); }

 private:
  static uintptr_t Word(const char* key) { return reinterpret_cast<uintptr_t>(key); }
  uint8_t flags_ = 0;
};

}  // namespace vxm
