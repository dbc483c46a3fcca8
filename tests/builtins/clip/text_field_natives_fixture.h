// A library player whose level 0 is a movie with the box font ("Box", tag 48
// with layout: lower-case letters, space, '-' and '.' half an em, 'W' a whole
// em) and optionally an edit-text field placed as "field". Scripts are
// written as short statement helpers; values read back carry their type.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/script/script_string.h"
#include "tests/builtins/language/natives_fixture.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "tests/text/fields/text_field_fixture.h"
#include "text/fields/edit_text.h"
#include "tools/lib/control_tags.h"
#include "tools/lib/text_tags.h"

namespace vxm::test {

class TextFieldNativesTest : public NativesTest {
 protected:
  // Level 0 becomes a movie of the version with the box font (exported as
  // "BoxExport" too) and, when given, the field placed at depth 1 as "field".
  void LoadMovie(int version, const std::optional<tools::TextField>& field = std::nullopt,
                 const FontSpec& spec = DefaultFont()) {
    RestartPlayer();
    bytes_.clear();
    tools::MovieBuilder b(version);
    b.tags().Tag(tools::EncodeFontWithLayout(BoxFontRecord(spec)));
    b.tags().Tag(tools::EncodeExports({{1, "BoxExport"}}));
    if (field) {
      b.tags().Tag(tools::EncodeTextField(*field));
      tools::Placement p;
      p.characterId = field->id;
      p.depth = 1;
      p.name = std::string("field");
      b.tags().Tag(tools::EncodePlacement(p));
    }
    b.tags().FrameEnd();
    bytes_.push_back(b.Build());
    ASSERT_TRUE(p().PlayRootMovieBytes(bytes_.back().data(), bytes_.back().size()));
    p().currentContext = &root()->security;
    Global();
  }

  // The field of the display object named name on level 0 (null when none).
  EditText* FieldNamed(const char* name) {
    for (DisplayObject* o = root()->displayObject->firstChild; o != nullptr; o = o->next) {
      if (o->name.IsNameString() && o->name.String() != nullptr) {
        char* text = o->name.String()->ToNarrowCopy();
        const bool same = text != nullptr && std::string(text) == name;
        MemFree(text);
        if (same) return EditTextOf(o);
      }
    }
    return nullptr;
  }
  EditText* Field() { return FieldNamed("field"); }

  // object.name (kept in the variable "got")
  std::string Get(const std::string& object, const std::string& name) {
    Run("Push \"got\", \"" + object + "\"\nReadVariable\nPush \"" + name + "\"\nReadMember\nWriteVariable");
    return Shown("got");
  }
  // "object.name = literal" (an assembly Push item, or a variable with "$").
  void Set(const std::string& object, const std::string& name, const std::string& literal) {
    Run("Push \"" + object + "\"\nReadVariable\nPush \"" + name + "\"\n" + PushItem(literal) + "\nWriteMember");
  }
  // "r = object.method(args...)" with Push items (or "$variable").
  std::string Call(const std::string& object, const std::string& method, const std::vector<std::string>& args) {
    std::string text = "Push \"r\"\n";
    for (auto it = args.rbegin(); it != args.rend(); ++it) text += PushItem(*it) + "\n";
    text += "Push " + std::to_string(args.size()) + ", \"" + object + "\"\nReadVariable\nPush \"" + method +
            "\"\nCallMember\nWriteVariable";
    Run(text);
    return Shown("r");
  }
  // "variable = new Class(args...)"
  void New(const std::string& variable, const std::string& className, const std::vector<std::string>& args) {
    std::string text = "Push \"" + variable + "\"\n";
    for (auto it = args.rbegin(); it != args.rend(); ++it) text += PushItem(*it) + "\n";
    text += "Push " + std::to_string(args.size()) + ", \"" + className + "\"\nConstructNamed\nWriteVariable";
    Run(text);
  }

  // A level-0 variable with its type: "n:12", "s:text", "b:true", "null",
  // "undefined", "o:..." ("<none>" when it is not there).
  std::string Shown(const char* variable) {
    PropEntry* e = Own(root()->scriptObject, variable);
    if (e == nullptr) return "<none>";
    ScriptValue v = e->value.LookThrough();
    if (v.IsUndefined()) return "undefined";
    if (v.IsNull()) return "null";
    char* text = ValueToCString(p(), v);
    std::string s = text != nullptr ? text : "";
    MemFree(text);
    if (v.IsStringOrName()) return "s:" + s;
    if (v.IsNumber()) return "n:" + s;
    if (v.TypeCode() == kTypeBool) return "b:" + s;
    return "o:" + s;
  }

 private:
  static std::string PushItem(const std::string& literal) {
    if (!literal.empty() && literal[0] == '$') return "Push \"" + literal.substr(1) + "\"\nReadVariable";
    return "Push " + literal;
  }
  std::vector<tools::Bytes> bytes_;
};

}  // namespace vxm::test
