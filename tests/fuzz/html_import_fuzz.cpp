// fuzz-links: vxm_builtins vxm_tools
// Field HTML from outside: the input's first byte picks the movie version,
// the line mode and condenseWhite; the rest is set as the htmlText of a
// placed HTML field, exported, and the export set again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/memory/garbage_collector.h"
#include "core/memory/mem_alloc.h"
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
    const int version = 5 + data[0] % 4;
    tools::MovieBuilder b(version);
    b.tags().Tag(tools::EncodeFontWithLayout(fuzz::BoxFont()));
    tools::TextField record;
    record.id = 2;
    record.bounds = {0, 2000, 0, 1000, -1};
    record.flags = uint16_t(0x0200 | 0x0040 | (data[0] & 0x10 ? 0x0020 : 0) | (data[0] & 0x20 ? 0x0100 : 0));
    record.fontId = 1;
    b.tags().Tag(tools::EncodeTextField(record));
    DisplayObject* o = fuzz::PlayAtLevelZero(player, gc, b, 2);
    if (EditText* field = o != nullptr ? EditTextOf(o) : nullptr) {
      field->condenseWhite = (data[0] & 0x40) != 0;
      const std::string html(reinterpret_cast<const char*>(data + 1), size - 1);
      field->SetText(html.c_str(), true);
      char* exported = field->ExportHtml(0, field->length);
      if (exported != nullptr) field->SetText(exported, true);
      MemFree(exported);
      char* value = field->GetValueText();
      MemFree(value);
      field->GetMaxScroll();
    }
  }
  delete player;
  gc->Collect();
  return 0;
}
