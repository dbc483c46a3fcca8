/*
 * Appends the names of the installed font families to a script array, as UTF-8 from version 6 and
 * in the system code page below it.
 */
#include "text/layout/device_font_names.h"

#include <string>
#include <vector>

#include "core/base/code_pages.h"
#include "core/memory/mem_alloc.h"
#include "core/script/script_object.h"
#include "core/script/script_string.h"
#include "platform/fonts/device_font.h"

namespace vxm {

void EnumDeviceFontNames(ScriptRuntime& rt, ScriptObject* array, int version) {
  if (array == nullptr) return;
  std::vector<std::string> families;
  ListDeviceFontFamilies(&families);
  for (const std::string& family : families) {
    // On Windows a leading '@' marks the vertical-writing variant of a face.
    if (family.empty() || family[0] == '@') continue;
    ScriptString* name = nullptr;
    if (version >= 6) {
      name = NewStringFromNarrow(rt, family.c_str(), version);
    } else {
      char* narrow = Utf8ToMultiByte(family.c_str());
      // If the conversion yields nothing, name stays null and the family is left out of the array.
      if (narrow != nullptr && narrow[0] != 0) name = NewStringFromNarrow(rt, narrow, version);
      MemFree(narrow);
    }
    if (name != nullptr) array->AppendElement(rt, ScriptValue::Tagged(name, kTagString), 0);
  }
}

bool IsClearTypeOn() { return IsSubpixelSmoothingOn(); }

}  // namespace vxm
