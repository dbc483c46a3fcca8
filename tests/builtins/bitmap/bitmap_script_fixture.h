// Scripts on BitmapData objects: the assembly of new expressions of the
// bitmap and geometry classes and a run that returns what the script logged.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/builtins/clip/clip_test_movie.h"
#include "tests/builtins/language/library_fixture.h"
#include "tests/tools/script_lines.h"

namespace vxm::test {

// A script and what it should log.
struct LoggedCase {
  const char* what;
  std::string code;
  const char* logged;
};

class BitmapScriptTest : public LibraryTest {
 protected:
  // Each case's script in a new clip test movie logs what it should.
  void Check(const std::vector<LoggedCase>& cases) {
    for (const LoggedCase& c : cases) EXPECT_EQ(Logged(c.code), c.logged) << c.what;
  }
  // new PACKAGE.CLASS(args...), PACKAGE a dotted path.
  static std::string NewAt(const std::string& package, const std::string& name,
                           std::initializer_list<std::string> args) {
    return script::Args(args) + script::Get(package) + "Push " + script::Quote(name) + "\nConstructMember\n";
  }
  static std::string NewBitmap(std::initializer_list<std::string> args) {
    return NewAt("vexil.display", "BitmapData", args);
  }
  static std::string NewRect(int x, int y, int w, int h) {
    return NewAt("vexil.geom", "Rectangle", {N(x), N(y), N(w), N(h)});
  }
  static std::string NewPoint(int x, int y) { return NewAt("vexil.geom", "Point", {N(x), N(y)}); }
  // A number literal: an integer when it is one of 32 bits, else a double.
  static std::string N(double v) {
    if (v == static_cast<double>(static_cast<int64_t>(v)) && v >= -2147483648.0 && v <= 2147483647.0)
      return script::Raw(std::to_string(static_cast<int64_t>(v)));
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    std::string s = text;
    if (s.find_first_of(".eE") == std::string::npos) s += ".0";
    return script::Raw(s);
  }
  std::string Text(ScriptValue v) {
    char* text = ValueToCString(p(), v);
    std::string s = text != nullptr ? text : "<null>";
    MemFree(text);
    return s;
  }
  // Plays the clip test movie of that version, runs code and gives the log.
  std::string Logged(const std::string& code, int version = 8) {
    RestartPlaying(ClipTestMovie(version));
    EXPECT_TRUE(Run(script::Set("log", script::Lit("")) + code));
    return Variable("log");
  }
};

}  // namespace vxm::test
