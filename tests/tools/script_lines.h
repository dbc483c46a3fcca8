// Writes the assembly text of small frame scripts: expressions as the code
// that pushes their value, and statements that store into variables or
// members. Tests read more like the scripts a movie author writes.
#pragma once

#include <initializer_list>
#include <string>

namespace vxm::test::script {

inline std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

// Expressions (code that leaves one value on the stack).
inline std::string Lit(const std::string& text) { return "Push " + Quote(text) + "\n"; }
inline std::string Raw(const std::string& item) { return "Push " + item + "\n"; }  // 12, true, null, undefined
// A dotted path: the first part a variable, the rest members.
inline std::string Get(const std::string& path) {
  size_t dot = path.find('.');
  std::string code = "Push " + Quote(path.substr(0, dot)) + "\nReadVariable\n";
  while (dot != std::string::npos) {
    size_t next = path.find('.', dot + 1);
    code += "Push " + Quote(path.substr(dot + 1, next == std::string::npos ? next : next - dot - 1)) +
            "\nReadMember\n";
    dot = next;
  }
  return code;
}
inline std::string Args(std::initializer_list<std::string> args) {
  std::string code;
  for (auto it = args.end(); it != args.begin();) code += *--it;  // the last argument first
  return code + "Push " + std::to_string(args.size()) + "\n";
}
inline std::string Call(const std::string& object, const std::string& method,
                        std::initializer_list<std::string> args = {}) {
  return Args(args) + object + "Push " + Quote(method) + "\nCallMember\n";
}
inline std::string CallFunction(const std::string& name, std::initializer_list<std::string> args = {}) {
  return Args(args) + "Push " + Quote(name) + "\nCallNamed\n";
}
inline std::string New(const std::string& className, std::initializer_list<std::string> args = {}) {
  return Args(args) + "Push " + Quote(className) + "\nConstructNamed\n";
}

// The values' text joined: the code of each, added to the one before.
inline std::string Concat(std::initializer_list<std::string> parts) {
  std::string code;
  bool first = true;
  for (const std::string& part : parts) {
    code += part + (first ? "" : "Add\n");
    first = false;
  }
  return code;
}
// A function literal of the parameters (comma-separated) and body.
inline std::string Function(const std::string& params, const std::string& body) {
  return "function (" + params + ")\n" + body + "end\n";
}

// Statements.
inline std::string Set(const std::string& variable, const std::string& value) {
  return "Push " + Quote(variable) + "\n" + value + "WriteVariable\n";
}
inline std::string SetMember(const std::string& object, const std::string& member, const std::string& value) {
  return object + "Push " + Quote(member) + "\n" + value + "WriteMember\n";
}
inline std::string Do(const std::string& expression) { return expression + "Drop\n"; }
inline std::string Trace(const std::string& value) { return value + "Trace\n"; }
// log += text of value + ";"
inline std::string Log(const std::string& value) {
  return "Push \"log\", \"log\"\nReadVariable\n" + value + "Add\nPush \";\"\nAdd\nWriteVariable\n";
}

}  // namespace vxm::test::script
