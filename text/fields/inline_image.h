// InlineImage: one image of an HTML text field (an img tag), shown by a
// movie clip placed as a child of the field's display object. It holds a
// library symbol or an image or movie file loaded from a URL; the lines
// beside it are shortened so that text flows around it. InlineImageTag is
// what the HTML import read from the tag.
#pragma once

#include <cstdint>

#include "core/memory/gc_object.h"
#include "core/script/script_value.h"
#include "player/movie/empty_clip_character.h"

namespace vxm {

class DisplayObject;

// The attributes of an img tag.
struct InlineImageTag {
  const char* source = nullptr;  // src (required)
  int32_t width = 0;             // pixels; 0 = not given
  int32_t height = 0;
  const char* altText = nullptr;
  ScriptValue name = ScriptValue::Undefined();  // the interned id, undefined without one
  bool alignRight = false;
  int32_t hspace = 8;  // pixels
  int32_t vspace = 8;
};

// Margins beside an image when the tag gives none (pixels).
constexpr int32_t kImageDefaultSpace = 8;
// Inline image clips are placed with their field movie's empty clip character.
constexpr uint16_t kImageClipCharacterId = kEmptyClipCharacterId;
// A mask clip stands at its image's depth plus this.
constexpr int32_t kImageMaskDepthOffset = 10000;

struct InlineImage : GcObject {
  InlineImage() = default;
  ~InlineImage() override;  // frees the four texts
  InlineImage(const InlineImage&) = delete;
  InlineImage& operator=(const InlineImage&) = delete;

  // The source names a file to load (an image or movie extension in either
  // case) rather than a library symbol.
  static bool IsFileSource(const char* source);

  int32_t position = 0;      // character index of the placeholder space
  char* source = nullptr;    // MemAlloc, owned
  uint8_t isFile = 0;
  uint8_t loaded = 0;        // the loaded clip has reported its size
  int32_t width = 0;         // pixels; 0 until known
  int32_t height = 0;
  char* altText = nullptr;   // owned
  char* url = nullptr;       // owned; the link of the run the tag stood in, "" when none
  char* target = nullptr;    // owned
  uint8_t alignRight = 0;
  int32_t hspace = kImageDefaultSpace;
  int32_t vspace = kImageDefaultSpace;
  int32_t top = 0;           // layout units from the top of the first line
  uint32_t active = 0;       // still shortens the lines being wrapped
  int32_t left = 0;          // pixels from the field's left edge
  int32_t rightOffset = 0;   // pixels from the field's right edge
  DisplayObject* clip = nullptr;
  DisplayObject* maskClip = nullptr;
  uint8_t first = 0;         // stood before any text of its import
  InlineImage* next = nullptr;
  ScriptValue name = ScriptValue::Undefined();
};

}  // namespace vxm
