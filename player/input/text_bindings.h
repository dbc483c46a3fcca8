// TextBindings: the text fields bound to each variable name. The table maps
// the name (copied) to the first field; the fields of one name chain through
// their next-binding link.
#pragma once

#include "core/base/hash_table.h"

namespace vxm {

class Player;
class ScriptString;

// The part of a text field that the bindings table links.
struct BoundTextField {
  virtual ~BoundTextField() = default;
  // The text of the field's variable changed: the text field sets it (as
  // HTML for HTML fields) and redraws.
  virtual void ShowVariableText(Player& player, ScriptString* text) {
    (void)player;
    (void)text;
  }
  // Scrolling through the variable (its `scroll` and `maxscroll`): the
  // first visible line and the largest first line, both counted from 0;
  // setting scrolls to the line and redraws. A field that cannot scroll
  // stays at line 0.
  virtual int32_t ScrollLine() const { return 0; }
  virtual int32_t MaxScrollLine() const { return 0; }
  virtual void SetScrollLine(Player& player, int32_t line) {
    (void)player;
    (void)line;
  }
  BoundTextField* nextBinding = nullptr;
};

class TextBindings {
 public:
  TextBindings();
  TextBindings(const TextBindings&) = delete;
  TextBindings& operator=(const TextBindings&) = delete;

  // The field becomes the head of the name's chain; false without memory.
  bool Add(const char* name, BoundTextField* field);
  // Unlinks the field; the name goes when no field is left.
  void Remove(const char* name, BoundTextField* field);
  // The first field bound to the name, or null.
  BoundTextField* First(const char* name) const;
  void Clear() { table_.Clear(); }
  uint32_t Count() const { return table_.Count(); }

 private:
  bool SetHead(const char* name, BoundTextField* field);
  StringHashTable table_;
};

}  // namespace vxm
