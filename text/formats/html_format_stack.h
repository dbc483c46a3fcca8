// The formats saved by the HTML import for each open tag: a stack of
// entries {tag name, run format, paragraph format, display}, top first.
// Its depth is bounded so that markup from outside cannot exhaust memory.
#pragma once

#include <cstdint>

#include "text/formats/text_format_native.h"
#include "text/formats/text_format_record.h"

namespace vxm {

// Besides a style's display values (kDisplayBlock, kDisplayInline,
// kDisplayNone): an unknown tag without a style.
constexpr int32_t kDisplayIgnored = 3;

class FormatStack {
 public:
  // Open tags beyond this many are ignored by the import.
  static constexpr int32_t kMaxDepth = 512;

  FormatStack() = default;
  ~FormatStack() { Clear(); }
  FormatStack(const FormatStack&) = delete;
  FormatStack& operator=(const FormatStack&) = delete;

  // A new top entry with copies of the name (may be null), the run and the
  // paragraph; display 0. False when full or without memory.
  bool Push(const char* tagName, const TextFormatRecord& run, const ParagraphFormat& paragraph);
  // Restores the top entry's formats into run and paragraph and frees it;
  // false when the stack is empty.
  bool Pop(RunFormatRecord* run, ParagraphFormat* paragraph);
  // The top entry's name equals name ignoring ASCII case.
  bool TopIs(const char* name) const;
  int32_t TopDisplay() const { return top_ != nullptr ? top_->display : kDisplayBlock; }
  void SetTopDisplay(int32_t display) {
    if (top_ != nullptr) top_->display = display;
  }
  bool Empty() const { return top_ == nullptr; }
  int32_t Depth() const { return depth_; }
  void Clear();

 private:
  struct Entry {
    Entry* next = nullptr;
    char* tagName = nullptr;
    RunFormatRecord savedRun;
    ParagraphFormat savedParagraph;
    int32_t display = kDisplayBlock;
  };
  Entry* top_ = nullptr;
  int32_t depth_ = 0;
};

}  // namespace vxm
