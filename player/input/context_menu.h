// The right-click menu: the built-in items shown and enabled by the movie's
// state, and a movie's own ContextMenu (its built-in switches and up to 15
// custom items with their onSelect handlers).
#pragma once

#include <cstdint>

#include "core/memory/gc_root.h"
#include "core/script/script_value.h"

namespace vxm {

class Player;

// Positions of the built-in items.
enum MenuItemIndex : int {
  kMenuEditOn, kMenuZoomIn, kMenuZoomOut, kMenu100, kMenuShowAll, kMenuSep0, kMenuHigh, kMenuMed, kMenuLow,
  kMenuSep1, kMenuPlay, kMenuLoop, kMenuSep2, kMenuRewind, kMenuForward, kMenuBack, kMenuNotLoaded,
  kMenuSep3, kMenuSettings, kMenuSep3a, kMenuPrint, kMenuSep5, kMenuAbout, kMenuItemCount
};

struct MenuItem {
  const char* caption;
  bool shown;
  bool enabled;
  uint32_t extra;
};

// The fixed captions in item order.
extern const char* const kMenuCaptions[kMenuItemCount];

// A movie's custom item, kept by the player's open menu. Its script values
// are scanned: the record is a root range of its own.
struct ContextMenuItem : GcRoot {
  explicit ContextMenuItem(GarbageCollector* gc) : GcRoot(gc) {}
  ~ContextMenuItem() override;
  char* caption = nullptr;
  char* secondText = nullptr;
  ScriptValue onSelect = ScriptValue::Undefined();
  ScriptValue clip = ScriptValue::Undefined();
  ScriptValue item = ScriptValue::Undefined();
  bool visible = true;
  bool enabled = false;
  bool separatorBefore = false;
  ContextMenuItem* next = nullptr;
};

constexpr int kMaxCustomMenuItems = 15;
constexpr int kMaxMenuCaptionUnits = 100;

// True when the caption is a leading part of a reserved caption, or begins
// with "Print." or "Settings.".
bool IsReservedMenuCaption(const char* caption);

// A menu caption (UTF-16, 0-terminated) as a script string without its '&'
// marks, for the running movie's version (else level 0's); false (and
// undefined) for a null caption or without memory.
bool MenuCaptionToScriptString(Player& player, ScriptValue* out, const uint16_t* caption);

}  // namespace vxm
