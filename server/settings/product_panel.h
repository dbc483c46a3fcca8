// What the settings panel asks of a product download it shows: each step
// of the panel's script, passed on as the download's panel calls.
#pragma once

#include <cstdint>

namespace vxm {

struct ScriptValue;

class ProductPanel {
 public:
  virtual ~ProductPanel() = default;
  // One call of the panel (message and its value); 1 when the download is
  // over and may go.
  virtual int HandlePanelCall(int32_t message, ScriptValue* value) = 0;
};

}  // namespace vxm
