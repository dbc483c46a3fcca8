// Small builders of assembly text for the settings dialog's scripts: each
// returns the code of one expression (it leaves one value on the stack) or
// one statement (it leaves none).
#pragma once

#include <string>
#include <vector>

namespace vxm::tools::dialog {

using Code = std::string;

Code Text(const std::string& text);  // a literal text
Code Number(int value);
Code Get(const std::string& name);  // a variable
Code Set(const std::string& name, const Code& value);
Code Local(const std::string& name, const Code& value);  // a new local of the function
Code Member(const Code& object, const std::string& name);
Code SetMember(const Code& object, const std::string& name, const Code& value);
// name(args...) and object.method(args...), as expressions.
Code Call(const std::string& name, const std::vector<Code>& args = {});
Code CallMethod(const Code& object, const std::string& method, const std::vector<Code>& args = {});
Code Statement(const Code& expression);  // drops the value
Code Equal(const Code& a, const Code& b);
Code Not(const Code& a);
Code If(const Code& condition, const Code& then, const Code& otherwise = "");
Code Return(const Code& value);
// A function of the timeline, defined where it stands.
Code Function(const std::string& name, const std::vector<std::string>& params, const Code& body);

// A label no other piece of any script uses.
std::string NewLabel(const char* stem);

}  // namespace vxm::tools::dialog
