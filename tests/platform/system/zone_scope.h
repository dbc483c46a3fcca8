// Sets TZ for one test and puts the old value back.
#pragma once

#include "tests/platform/system/environment_scope.h"

namespace vxm::test {

class ZoneScope : public EnvironmentScope {
 public:
  explicit ZoneScope(const char* zone) : EnvironmentScope("TZ", zone) {}
};

}  // namespace vxm::test
