// The cutoff tables of advanced anti-aliasing: per font name and style, a
// list of records that give, for a pixel size and a text colour kind, the
// distances at which glyph coverage reaches full and zero. The process keeps
// the built-in tables; each movie may add its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/string_buffer.h"
#include "player/input/edit_text_hooks.h"
#include "player/ptr_vector.h"

namespace vxm {

enum AaFontStyle : uint32_t { kAaStyleNormal = 0, kAaStyleBold = 1, kAaStyleItalic = 2, kAaStyleBoldItalic = 3 };
enum AaColorType : uint32_t { kAaDarkText = 0, kAaLightText = 1 };

// Seven words; the adjusted cutoffs are filled only in working copies.
struct AaTableRecord {
  float size = 16.0f;  // pixels
  uint32_t colorType = kAaDarkText;
  float insideCutoff = 0.5f;
  float outsideCutoff = -0.56f;
  float rampExponent = 1.0f;
  float adjustedInside = 0.0f;
  float adjustedOutside = 0.0f;

  bool operator==(const AaTableRecord& o) const {
    return size == o.size && colorType == o.colorType && insideCutoff == o.insideCutoff &&
           outsideCutoff == o.outsideCutoff && rampExponent == o.rampExponent && adjustedInside == o.adjustedInside &&
           adjustedOutside == o.adjustedOutside;
  }
};

class AaFontTable {
 public:
  AaFontTable(const char* name, uint32_t style);
  virtual ~AaFontTable();
  AaFontTable(const AaFontTable&) = delete;
  AaFontTable& operator=(const AaFontTable&) = delete;
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* pointer);

  // Appends a copy; false without memory (the record is left out).
  bool AddRecord(const AaTableRecord& record);
  // Frees every record; the name and style stay.
  void ClearRecords();
  int32_t RecordCount() const { return records.Count(); }
  const AaTableRecord* Record(int32_t i) const { return static_cast<const AaTableRecord*>(records.At(i)); }
  // The stored name equals `text` byte for byte.
  bool NameIs(const char* text) const;

  StringBuffer name;
  PtrVector records;  // AaTableRecord*, in the order added
  uint32_t style;
};

// A list of tables in the order added (the built-in list and each movie's).
class AaFontTableList {
 public:
  AaFontTableList() { tables.Init(); }
  virtual ~AaFontTableList();
  AaFontTableList(const AaFontTableList&) = delete;
  AaFontTableList& operator=(const AaFontTableList&) = delete;
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* pointer);

  // Takes the table over; false (the table deleted) without memory.
  bool Append(AaFontTable* table);
  void Clear();
  int32_t Count() const { return tables.Count(); }
  AaFontTable* At(int32_t i) const { return static_cast<AaFontTable*>(tables.At(i)); }

  PtrVector tables;
};

// The first table of that name and style; for a style other than 0 without
// an exact match, the last table of that name with style 3; else null.
AaFontTable* FindFontTable(const AaFontTableList* list, const char* name, uint32_t style);

// Fills an empty list with the built-in tables (sizes converted from points
// to pixels); a list that holds tables is left alone.
void ImportBuiltinFontTables(AaFontTableList* list);

// FreeAaFontTableList (player/input/edit_text_hooks.h) deletes a list made
// for a movie (null ignored).

}  // namespace vxm
