// The command line of the player: one movie path or URL after the program
// name, with the quote rules of the platform the movies come from.
#pragma once

namespace vxm {

// The tail after the program name of a full command line: a leading quoted
// name runs to the next quote (or the end), else the name runs to the first
// character at or below a space; then the characters 0x01-0x20 are skipped.
const char* SkipProgramName(const char* commandLine);
// The same for the UTF-8 form of the wide command line: after a leading
// quote, up to and past the next quote; else up to the first space; then
// spaces only. An unclosed quote leaves an empty tail.
const char* SkipWideProgramName(const char* commandLine);
// The tail that the arguments after the program name make, joined by single
// spaces, as new MemAlloc text ("" without arguments); null when memory runs out.
char* JoinCommandTail(int argc, const char* const* argv);
// The movie path of a tail, as new MemAlloc text: a tail that begins with a
// double quote loses that quote and its last character, whatever it is.
// Null for a null or empty tail.
char* MoviePathFromTail(const char* tail);

}  // namespace vxm
