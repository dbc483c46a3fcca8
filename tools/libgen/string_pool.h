// The constant pool of the library block: every pushed string once, in the
// order first used.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/lib/action_assembler.h"

namespace vxm::tools {

class StringPool {
 public:
  // The push item of a string (a pool reference).
  PushItem Item(const std::string& text) {
    auto found = index_.find(text);
    if (found != index_.end()) return PushItem::Constant(found->second);
    auto index = static_cast<uint16_t>(strings_.size());
    strings_.push_back(text);
    index_.emplace(text, index);
    return PushItem::Constant(index);
  }
  const std::vector<std::string>& strings() const { return strings_; }

 private:
  std::vector<std::string> strings_;
  std::map<std::string, uint16_t> index_;
};

}  // namespace vxm::tools
