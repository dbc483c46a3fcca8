// A compiler of a small subset of script source into an action block, the
// way movie compilers write one, in three shapes: functions by the older
// definition with parameters by name, by the newer definition with
// parameters and locals in registers (names that nested functions read stay
// by name), or by the older definition with every string pushed inline and
// no constant pool. The first two start the block with one constant pool of
// every string it uses. For benchmarks and tests: programs written once run
// here and in a general script engine alike.
//
// The subset: var, function declarations and expressions, if/else, while,
// for, for-in (var or name), with, return, break, continue; assignment
// (= += -= *=) to names and members, ++/-- on names and members, && || ?:,
// the arithmetic, bit, comparison and equality operators, typeof,
// instanceof, new of a name or a member, calls of names, members and
// super(...) / super.m(...), this, object and array literals, numbers,
// strings, true, false, null, undefined. Two calls compile to instructions:
// trace(x) and inherit(Sub, Base) (the class link of a two-level chain).
#pragma once

#include <string>
#include <string_view>

#include "tools/lib/movie_bytes.h"

namespace vxm::tools {

enum class ScriptShape {
  kNamedParameters,  // DefineFunction, names by name, a constant pool
  kRegisters,        // DefineFunctionEx, uncaptured locals in registers, a constant pool
  kInlineStrings,    // DefineFunction, every string pushed inline
};

// The block (ended) of the program; false with *error set (line and what)
// on source outside the subset.
bool CompileScript(std::string_view source, ScriptShape shape, Bytes* block, std::string* error);

}  // namespace vxm::tools
