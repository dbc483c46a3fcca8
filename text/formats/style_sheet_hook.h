// The tie between a text field and its TextField.StyleSheet object: the
// hook holds the sheet (a counted script value) and looks styles up in the
// sheet's "_styles" table by tag, ".class" or link-state selector.
#pragma once

#include "core/memory/gc_object.h"
#include "core/script/script_value.h"

namespace vxm {

class DisplayObject;
class GarbageCollector;
class ScriptObject;
class ScriptRuntime;
class TextFormatNative;

struct StyleSheetHook : public GcObject {
  StyleSheetHook() { sheet.SetUndefined(); }
  ~StyleSheetHook() override { sheet.Release(); }

  // On the collector; null when memory runs out.
  static StyleSheetHook* New(GarbageCollector* gc);

  // The record of the TextFormat object that "_styles" holds under the
  // selector, or null when the sheet, its table or the style is missing or
  // of another kind.
  virtual TextFormatNative* FindStyle(ScriptRuntime& rt, const char* selector) const;

  ScriptValue GetSheet() const { return sheet; }
  // Stores the value with a counted reference (through the write barrier).
  void SetSheet(ScriptValue value);
  // The sheet when it is a StyleSheet object, else null.
  ScriptObject* SheetObject() const;
  // The object the hook holds (of any kind), else null.
  ScriptObject* HeldObject() const { return sheet.IsObject() ? sheet.Object() : nullptr; }

  ScriptValue sheet;
};

// Re-imports every text field at or below object whose hook holds sheet
// (children before their parent) and marks it changed.
void RefreshStyleSheetUsers(DisplayObject* object, const ScriptObject* sheet);

}  // namespace vxm
