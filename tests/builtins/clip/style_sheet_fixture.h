// Script runs against a new TextField.StyleSheet held in the variable "s".
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/builtins/language/natives_fixture.h"

namespace vxm::test {

class StyleSheetFixture : public NativesTest {
 protected:
  // s = new TextField.StyleSheet(), then the script.
  bool RunWithSheet(const std::string& script) {
    return Run(R"(
      Push "s", 0, "TextField"
      ReadVariable
      Push "StyleSheet"
      ConstructMember
      WriteVariable
    )" + script);
  }
  // For each (variable, member): variable = object.member.
  static std::string CopyMembers(const std::string& object,
                                 const std::vector<std::pair<std::string, std::string>>& copies) {
    std::string script;
    for (const auto& [variable, member] : copies) {
      script += "Push \"" + variable + "\", \"" + object + "\"\nReadVariable\nPush \"" + member +
                "\"\nReadMember\nWriteVariable\n";
    }
    return script;
  }
};

}  // namespace vxm::test
