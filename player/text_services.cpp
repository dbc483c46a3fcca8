/*
 * Lets the player call text functions through one table, whether or not a text library is present.
 * Until InstallTextServices puts in another table, callers get a default whose entries do nothing
 * or return an empty result. The entries are matched by position, so their order must follow the
 * members of TextServices.
 */
#include "player/text_services.h"

#include "player/input/text_focus_state.h"

namespace vxm {

namespace {

// A program without the text library: no field is ever made, so the field
// calls never see one.
constexpr TextServices kNoText = {
    [](DisplayObject*) -> void* { return nullptr; },
    [](void*) {},
    [](void*) { return SRect(); },
    [](void*, RasterContext*, const RenderState&, FillRecord*, LayerStack*, bool) { return false; },
    [](void*) {},
    [](void*) {},
    [](void*) {},
    [](PlayerGlobals*) {},
    [](DisplayObject*, int32_t, int32_t) {},
    [](void*) { return false; },
    [](void*) { return false; },
    [](void*) { return false; },
    [](void*) { return false; },
    [](void*, int32_t* count) -> uint16_t* {
      *count = 0;
      // The count is cleared as well, so a caller that loops by it never reads through the null
      // pointer.
      return nullptr;
    },
    [](void*) -> const char* { return nullptr; },
    [](void*) -> char* { return nullptr; },
    [](void*, const KeyEvent&) { return false; },
    [](void*, int32_t, int32_t, int32_t) {},
    [](void*, int32_t, int32_t, const char**) -> const char* { return nullptr; },
    [](void*, int32_t, int32_t, bool) {},
    [](void*) {},
    [](void*, int32_t, int32_t) {},
    [](void*, int32_t, int32_t, bool) {},
    [](void*) {},
    [](void*, int32_t) { return false; },
    [](void*) { return false; },
    [](void*, bool) {},
    [](void*, uint8_t) {},
    [](void*) -> uint32_t { return 0; },
    [](DisplayObject*, const RenderState&, const SMatrix*, bool, uint32_t*) -> StaticGlyphRenderer* {
      // The uint32_t output is left unwritten; test the pointer before reading it.
      return nullptr;
    },
    [](PlayerCore*) {},
    [](DisplayObject*) {},
    [](TextFocusState* state, PlayerCore*) { state->Clear(); },
};
const TextServices* installed = &kNoText;

}  // namespace

const TextServices& InstalledTextServices() { return *installed; }

// Only the pointer is kept, so the table must outlive its use. Null brings back the default, which
// keeps installed from ever being null.
void InstallTextServices(const TextServices* services) { installed = services != nullptr ? services : &kNoText; }

}  // namespace vxm
