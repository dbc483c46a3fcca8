/*
 * Builds, owns and searches lists of per-font cutoff records. The import walks the static built-in
 * rows, turns each into a heap table with copied records and hands it to the list, which from then
 * on deletes it. Tables free their records and lists their tables, so deleting a list releases the
 * whole tree. Objects are allocated with MemAlloc, and running out of memory shows as null or
 * false, not as an exception.
 */
#include "text/antialias/font_aa_table.h"

#include <cstring>
#include <new>

#include "core/memory/mem_alloc.h"
#include "text/antialias/font_aa_table_builtin.h"
#include "text/player_text_calls.h"

namespace vxm {

AaFontTable::AaFontTable(const char* name, uint32_t style) : name(name), style(style) { records.Init(); }

AaFontTable::~AaFontTable() {
  ClearRecords();
  records.Free();
}

// Because this is noexcept, a null result makes the new expression yield null without running the
// constructor; the null test in ImportBuiltinFontTables relies on that.
void* AaFontTable::operator new(size_t size) noexcept { return MemAlloc(size); }
void AaFontTable::operator delete(void* pointer) { MemFree(pointer); }

bool AaFontTable::AddRecord(const AaTableRecord& record) {
  void* memory = MemAlloc(sizeof(AaTableRecord));
  if (memory == nullptr) return false;
  auto* copy = new (memory) AaTableRecord(record);
  if (records.Append(copy) < 0) {
    MemFree(copy);
    return false;
  }
  return true;
}

void AaFontTable::ClearRecords() {
  // A record holds only plain numbers and needs no destructor call, so releasing its memory is
  // enough.
  for (int32_t i = 0; i < records.Count(); ++i) MemFree(records.At(i));
  records.Free();
  records.Init();
}

bool AaFontTable::NameIs(const char* text) const {
  if (text == nullptr || name.Data() == nullptr) return false;
  return std::strcmp(name.Data(), text) == 0;
}

AaFontTableList::~AaFontTableList() {
  Clear();
  tables.Free();
}

void* AaFontTableList::operator new(size_t size) noexcept { return MemAlloc(size); }
void AaFontTableList::operator delete(void* pointer) { MemFree(pointer); }

bool AaFontTableList::Append(AaFontTable* table) {
  if (table == nullptr) return false;
  if (tables.Append(table) < 0) {
    delete table;
    return false;
  }
  return true;
}

void AaFontTableList::Clear() {
  for (int32_t i = 0; i < tables.Count(); ++i) delete At(i);
  tables.Free();
  tables.Init();
}

AaFontTable* FindFontTable(const AaFontTableList* list, const char* name, uint32_t style) {
  if (list == nullptr || name == nullptr) return nullptr;
  AaFontTable* lastBoldItalic = nullptr;
  for (int32_t i = 0; i < list->Count(); ++i) {
    AaFontTable* t = list->At(i);
    if (t == nullptr || !t->NameIs(name)) continue;
    if (t->style == style) return t;
    if (t->style == kAaStyleBoldItalic) lastBoldItalic = t;
  }
  // With only styles 0 and 3 of a name in the list, style 1 gets the style 3 table; with only
  // style 3, style 0 gets null.
  return style != kAaStyleNormal ? lastBoldItalic : nullptr;
}

void ImportBuiltinFontTables(AaFontTableList* list) {
  // Requiring an empty list keeps a second call from adding the built-in tables twice.
  if (list == nullptr || list->Count() != 0) return;
  for (const BuiltinAaRow* row = BuiltinAaRows(); row->name != nullptr; ++row) {
    auto* table = new AaFontTable(row->name, row->style);
    if (table == nullptr) continue;
    for (const BuiltinAaRecord* r = row->records; r->sizePoints > 0; ++r) {
      AaTableRecord record;
      record.size = r->sizePoints * kAaPointsToPixels;
      record.colorType = r->colorType;
      record.insideCutoff = r->insideCutoff;
      record.outsideCutoff = r->outsideCutoff;
      record.rampExponent = 1.0f;
      table->AddRecord(record);
    }
    list->Append(table);
  }
}

void text_impl::FreeAaFontTableList(void* list) { delete static_cast<AaFontTableList*>(list); }

}  // namespace vxm
