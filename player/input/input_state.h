// The input state of a player: the pointer, the drag, the keys and the
// keyboard focus. The collected pointers come first; the player scans them
// as one root range.
#pragma once

#include <cstdint>

#include "core/base/geometry.h"
#include "player/input/key_event.h"

namespace vxm {

class DisplayObject;
struct ContextMenuItem;

// A keyboard-navigation focus record: the object and its stage bounds.
struct FocusRecord {
  DisplayObject* object = nullptr;
  SRect bounds;
  // Copies the record when there is one.
  void Assign(const FocusRecord* from) {
    if (from != nullptr) *this = *from;
  }
};

// One entry of the focus candidates: the object, its stage bounds and its
// order key.
struct FocusCandidate {
  DisplayObject* object = nullptr;
  SRect bounds;
  int32_t key = 0;
};

struct InputState {
  // --- collected pointers (the root range) ---
  DisplayObject* objectUnderPointer = nullptr;
  DisplayObject* textFocus = nullptr;
  DisplayObject* dragTarget = nullptr;
  DisplayObject* selectionFocus = nullptr;
  DisplayObject* keyboardFocusOwner = nullptr;
  DisplayObject* savedFocus = nullptr;
  FocusRecord navigationFocus;
  FocusRecord previousNavigationFocus;
  // The candidates of the last tab-order build (MemAlloc array; its own root).
  FocusCandidate* candidates = nullptr;
  void* rootEnd = nullptr;

  // --- pointer ---
  SPoint pointer;              // window pixels
  int32_t buttonState = -1;    // -1 outside, 0 up, 1 down
  bool buttonPressed = false;
  int32_t overText = 0;        // 0 nothing, 1 a link, 2 selectable text
  bool panning = false;
  SPoint panStart;
  SRect zoomRect;              // twips; empty when not zoomed
  // --- drag ---
  SPoint dragPoint;            // the last pointer point of the drag
  SRect dragConstraint;        // twips; empty: none
  // --- cursor ---
  bool cursorHidden = false;
  int32_t cursorKind = 1;
  // --- keys and focus ---
  KeyEvent lastKey;
  uint8_t keyIsDown = 1;
  uint8_t keyDownDispatch = 0;  // bit 0 keyDown events run; bit 1 a script moved the focus meanwhile
  bool navigationSuspended = false;
  bool focusRectShown = false;
  int32_t candidateCount = 0;
  int32_t candidateCapacity = 0;
  // --- right-click menu ---
  ContextMenuItem* menuItems = nullptr;  // the open menu's custom items
  char* linkUrl = nullptr;               // link-menu data (MemAlloc)
  char* linkTarget = nullptr;
};

}  // namespace vxm
