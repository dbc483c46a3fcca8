// The text form of action bytecode that the library's script functions are
// written in: one record per line, mnemonics are the action code names
// without "Op". Lines:
//   function NAME(a, b)   a source function (top level) or a nested
//                         definition; `function (a, b)` pushes an
//                         anonymous one. Closed by `end`.
//   Push ITEM, ...        "text" (\" \\ \n escapes), 12, -3, 1.5, true,
//                         false, null, undefined, r:N (register N)
//   NAME:                 a label;  Jump NAME / JumpIf NAME branch to it
//   StoreRegister N       copies the top of the stack into register N
//   OpenUrlFromStack N    the URL request with flag byte N
//   ReadVariable, WriteMember, CallMember, ...  any record without operands
// `;` starts a comment.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/lib/action_assembler.h"
#include "tools/libgen/string_pool.h"

namespace vxm::tools {

struct SourceLine {
  std::string file;
  int number = 0;
  std::string text;  // comment and outer spaces removed
};

struct SourceFunction {
  std::string name;
  std::vector<std::string> params;
  std::vector<SourceLine> body;  // between the header and its `end`
};

class ScriptSources {
 public:
  // Reads one file of source functions; false with *error set on a
  // malformed file.
  bool Load(const std::string& path, std::string* error);
  const SourceFunction* Find(const std::string& name) const;

 private:
  std::map<std::string, SourceFunction> functions_;
};

// The lines of a text that hold code, outer blanks and tabs removed, each
// with its line number (tests write scripts this way).
std::vector<SourceLine> SplitSourceText(const std::string& text, const std::string& file);

// Splits `function NAME(a, b)`; false when the line is no function header.
bool ParseFunctionHeader(const std::string& text, std::string* name, std::vector<std::string>* params);

// Assembles a body (labels are local to it); false with *error set.
bool AssembleBody(const std::vector<SourceLine>& body, ActionAssembler& out, StringPool& pool,
                  std::string* error);

}  // namespace vxm::tools
