// fuzz-links: vxm_builtins vxm_tools
// Edit-text records as movies hold them: the input's first byte picks the
// movie version, the rest is the record's tag body (id, rectangle, flags,
// font, colour, length, layout, variable name, initial text). The field is
// placed, given text, measured, wrapped and sized.
#include <cstddef>
#include <cstdint>

#include "core/memory/garbage_collector.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/player_core.h"
#include "player/movie/sprite.h"
#include "tests/fuzz/fuzz_box_font.h"
#include "tests/fuzz/fuzz_level_movie.h"
#include "text/fields/edit_text.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"
#include "tools/lib/text_tags.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vxm;
  if (size < 1) return 0;
  static GarbageCollector* gc = new GarbageCollector();
  auto* player = new PlayerCore(gc);
  if (player->InitCore()) {
    tools::MovieBuilder b(5 + data[0] % 4);
    b.tags().Tag(tools::EncodeFontWithLayout(fuzz::BoxFont()));
    b.tags().Tag(37, tools::Bytes(data + 1, data + size));
    const uint16_t id = size >= 3 ? uint16_t(data[1] | data[2] << 8) : 0;
    for (DisplayObject* o = fuzz::PlayAtLevelZero(player, gc, b, id); o != nullptr; o = o->next) {
      EditText* field = EditTextOf(o);
      if (field == nullptr) continue;
      field->UpdateMatrix();
      const uint16_t text[] = {'a', 'b', ' ', 'b', 'a', '\n', 'a', 'a', 'a', 'a', ' ', 'b', '\t', 'a', 0x3042};
      field->ReplaceAllText(text, int32_t(sizeof text / sizeof text[0]));
      field->GetBounds();
      field->GetMaxScroll();
      field->GetMaxHScroll();
      for (int32_t line = 0; line < field->lineCount; ++line) {
        field->GetColumnX(line, 2, nullptr, false, nullptr);
        field->ColumnAtX(line, 300, false);
      }
      field->GetFontLanguage();
      field->BreakAfter(1);
    }
  }
  delete player;
  gc->Collect();
  return 0;
}
