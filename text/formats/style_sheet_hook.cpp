/*
 * Connects text fields to the style sheet objects that scripts give them. A style lookup runs from
 * the hook's held value through the sheet's table to a TextFormatNative, which ApplyStyle lays
 * over the field's current run and paragraph formats. Setting a hook, or refreshing the users of a
 * sheet, imports the field's text again so that the styles take effect.
 */
#include "text/formats/style_sheet_hook.h"

#include <cstring>
#include <string>

#include "core/memory/garbage_collector.h"
#include "core/memory/mem_alloc.h"
#include "core/script/prop_entry.h"
#include "core/script/script_object.h"
#include "core/script/script_runtime.h"
#include "player/display/display_object.h"
#include "player/player_core.h"
#include "text/fields/edit_text.h"
#include "text/formats/html_format_stack.h"
#include "text/formats/text_format_native.h"

namespace vxm {

StyleSheetHook* StyleSheetHook::New(GarbageCollector* gc) { return new (gc) StyleSheetHook(); }

void StyleSheetHook::SetSheet(ScriptValue value) { sheet.AssignField(GarbageCollector::Of(this), this, value); }

ScriptObject* StyleSheetHook::SheetObject() const {
  if (!sheet.IsObject()) return nullptr;
  ScriptObject* object = sheet.Object();
  return object != nullptr && object->classCode() == kClassStyleSheet ? object : nullptr;
}

// Nothing is cached: each call walks the table anew, so script changes to it show at the next
// lookup.
TextFormatNative* StyleSheetHook::FindStyle(ScriptRuntime& rt, const char* selector) const {
  ScriptObject* object = SheetObject();
  if (object == nullptr || selector == nullptr) return nullptr;
  PropEntry* styles = object->GetPropertyByName(rt, "_styles");
  if (styles == nullptr || !styles->value.IsObject()) return nullptr;
  ScriptObject* table = styles->value.Object();
  PropEntry* style = table != nullptr ? table->GetPropertyByName(rt, selector) : nullptr;
  if (style == nullptr || !style->value.IsObject()) return nullptr;
  return TextFormatNativeOf(style->value.Object());
}

bool EditText::ApplyStyle(const char* name, bool isTag, FormatStack* stack) {
  if (styleSheet == nullptr || player == nullptr || name == nullptr) return false;
  // A class name gets a leading dot, so "note" is looked up as ".note" while the tag "p" stays
  // "p".
  const std::string selector = isTag ? std::string(name) : "." + std::string(name);
  const TextFormatNative* style = styleSheet->FindStyle(*player, selector.c_str());
  if (style == nullptr) return false;
  style->ApplyToRecord(&currentFormat, GetMovieVersion());
  style->ApplyToParagraph(&currentParagraph);
  if (stack != nullptr) stack->SetTopDisplay(style->display);
  return true;
}

// The hook is stored before the text is imported again; a null hook leaves the present text as it
// is.
void EditText::SetStyleSheet(StyleSheetHook* hook) {
  GcStore(this, &styleSheet, hook);
  ReapplyStyleSheet();
}

void EditText::ReapplyStyleSheet() {
  if (styleSheet == nullptr) return;
  char* source = styledSource;
  // The field gives up its pointer before SetText runs, and the buffer, kept or freshly exported,
  // is freed here once.
  styledSource = nullptr;
  if (source == nullptr) source = ExportHtml(0, length);
  if (source == nullptr) return;
  SetText(source, false);
  MemFree(source);
}

void RefreshStyleSheetUsers(DisplayObject* object, const ScriptObject* sheet) {
  if (object == nullptr || sheet == nullptr) return;
  // Post-order walk along the tree's own links (no recursion).
  DisplayObject* o = object;
  while (o->firstChild != nullptr) o = o->firstChild;
  while (true) {
    EditText* field = EditTextOf(o);
    if (field != nullptr && field->styleSheet != nullptr && field->styleSheet->HeldObject() == sheet) {
      field->ReapplyStyleSheet();
      o->Invalidate();
    }
    // Testing for the start before looking at next keeps the walk out of the start's own siblings.
    // With children B and C under A, and D under B, the order is D, B, C, A.
    if (o == object) return;
    if (o->next != nullptr) {
      o = o->next;
      while (o->firstChild != nullptr) o = o->firstChild;
    } else {
      o = o->parent;
      if (o == nullptr) return;
    }
  }
}

}  // namespace vxm
