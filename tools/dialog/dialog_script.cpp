#include "tools/dialog/dialog_script.h"

namespace vxm::tools::dialog {

Code Text(const std::string& text) { return "Push \"" + text + "\"\n"; }
Code Number(int value) { return "Push " + std::to_string(value) + "\n"; }
Code Get(const std::string& name) { return Text(name) + "ReadVariable\n"; }
Code Set(const std::string& name, const Code& value) { return Text(name) + value + "WriteVariable\n"; }
Code Local(const std::string& name, const Code& value) { return Text(name) + value + "DeclareLocalValue\n"; }
Code Member(const Code& object, const std::string& name) { return object + Text(name) + "ReadMember\n"; }
Code SetMember(const Code& object, const std::string& name, const Code& value) {
  return object + Text(name) + value + "WriteMember\n";
}

namespace {

Code Arguments(const std::vector<Code>& args) {
  Code out;
  for (auto a = args.rbegin(); a != args.rend(); ++a) out += *a;
  return out + Number(int(args.size()));
}

}  // namespace

Code Call(const std::string& name, const std::vector<Code>& args) {
  return Arguments(args) + Text(name) + "CallNamed\n";
}
Code CallMethod(const Code& object, const std::string& method, const std::vector<Code>& args) {
  return Arguments(args) + object + Text(method) + "CallMember\n";
}
Code Statement(const Code& expression) { return expression + "Drop\n"; }
Code Equal(const Code& a, const Code& b) { return a + b + "Equals\n"; }
Code Not(const Code& a) { return a + "LogicalNot\n"; }

Code If(const Code& condition, const Code& then, const Code& otherwise) {
  const std::string skip = NewLabel("Else"), done = NewLabel("EndIf");
  if (otherwise.empty()) return Not(condition) + "JumpIf " + skip + "\n" + then + skip + ":\n";
  return Not(condition) + "JumpIf " + skip + "\n" + then + "Jump " + done + "\n" + skip + ":\n" + otherwise + done +
         ":\n";
}

Code Return(const Code& value) { return value + "Return\n"; }

Code Function(const std::string& name, const std::vector<std::string>& params, const Code& body) {
  std::string header = "function " + name + "(";
  for (size_t i = 0; i < params.size(); ++i) header += (i > 0 ? ", " : "") + params[i];
  return header + ")\n" + body + "end\n";
}

std::string NewLabel(const char* stem) {
  static int count = 0;
  return stem + std::to_string(++count);
}

}  // namespace vxm::tools::dialog
