// The caret of a focused field in a player whose window is active: a
// one-pixel line at the caret's column from the line's top, in the text's
// colour; never in a read-only field; clamped to the right edge when the
// caret lies beyond it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "player/movie/character.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/player_globals.h"
#include "render/pixels/pixel_surface.h"
#include "text/fields/edit_text.h"
#include "tools/headless/headless_player.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/movie_builder.h"
#include "tools/lib/text_tags.h"

namespace vxm::tools {
namespace {

constexpr int kStageW = 120, kStageH = 40;

// The player's caret blink state, where the player keeps one.
template <class P>
void ShowCaret(P& player) {
  if constexpr (requires { player.caretBlink; }) player.caretBlink = 1;
  else (void)player;
}

class ActivePlayer : public HeadlessPlayer {
 public:
  explicit ActivePlayer(std::FILE* out) : HeadlessPlayer(ProcessPlayerGlobals(), out) {}
  bool HasFocus() override { return true; }
};

struct CaretCase {
  const char* what;
  uint16_t flags;
  const char* text;
  bool caret;
  bool atRightEdge;
};

// Column x of the darkest vertical run in the text area's rows, -1 when none.
int CaretColumn(PixelSurface* s, int top, int bottom, int* height) {
  int best = -1, bestRun = 0;
  for (int x = 0; x < s->width; ++x) {
    int run = 0;
    for (int y = top; y < bottom; ++y) {
      const uint32_t p = reinterpret_cast<uint32_t*>(s->bits + size_t(y) * s->rowBytes)[x];
      run += (p & 0xFFFFFF) == 0;
    }
    if (run > bestRun) best = x, bestRun = run;
  }
  *height = bestRun;
  return best;
}

TEST(EditTextCaretTest, FocusedEditableFieldsShowTheCaret) {
  const CaretCase cases[] = {
      {"empty input field", 0x0000, nullptr, true, false},
      {"read-only field", 0x0008, nullptr, false, false},
      {"caret past the right edge of a long line", 0x0000, "WWWWWWWWWWWWWWWWWWWWWWWW", true, true},
  };
  for (const CaretCase& c : cases) {
    std::FILE* sink = std::tmpfile();
    auto* player = new ActivePlayer(sink);
    ASSERT_TRUE(player->Init());
    MovieBuilder b(8);
    b.FrameRect(RectRecord{0, kStageW * 20, 0, kStageH * 20, -1});
    b.tags().Tag(EncodeBackgroundColor(Rgba{255, 255, 255, 255}));
    TextField f;
    f.id = 2;
    f.bounds = {0, 2000, 0, 500, -1};  // 100 x 25 pixels; the text area from (2, 2) to (98, 23)
    f.flags = c.flags;
    if (c.text != nullptr) f.initialText = std::optional<std::string>(std::string(c.text));
    b.tags().Tag(EncodeTextField(f));
    Placement p;
    p.characterId = 2;
    p.depth = 1;
    b.tags().Tag(EncodePlacement(p));
    b.tags().FrameEnd();
    const Bytes movie = b.Build();
    ASSERT_TRUE(player->PlayRootMovieBytes(movie.data(), movie.size()));
    player->DoFrame(true);
    DisplayObject* object = nullptr;
    for (DisplayObject* o = player->displayList().root; o != nullptr && object == nullptr;) {
      if (o->character != nullptr && o->character->kind == kCharTextField) object = o;
      o = o->firstChild != nullptr ? o->firstChild : o->next;
    }
    ASSERT_NE(object, nullptr) << c.what;
    auto* field = static_cast<EditText*>(object->extras().editText);
    ASSERT_NE(field, nullptr);
    field->selectionBegin = field->selectionEnd = field->length;
    player->input.textFocus = object;
    ShowCaret(*player);
    player->displayList().InvalidateWholeSurface();
    player->RenderTo(nullptr);
    int height = 0;
    const int x = CaretColumn(player->offscreenSurface(), 2, 23, &height);
    if (!c.caret) {
      EXPECT_LT(height, 5) << c.what;
    } else if (c.text == nullptr) {
      EXPECT_EQ(x, 2) << c.what;  // the left edge of the text area
      EXPECT_GE(height, 10) << c.what;
    } else {
      EXPECT_EQ(x, field->bounds.xmax - 1) << c.what;  // clamped to the right edge, inside the clip
      EXPECT_GE(height, 10) << c.what;
    }
    delete player;
    std::fclose(sink);
  }
}

}  // namespace
}  // namespace vxm::tools
