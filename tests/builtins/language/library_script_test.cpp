// The library as movies meet it: names hidden by version, and the classes
// and methods that the library writes in script.
#include <string>

#include "library_fixture.h"

namespace vxm::test {
namespace {

class LibraryScriptTest : public LibraryTest {
 protected:
  // Replaces the player with a fresh one whose level 0 is a movie of the given version, so the
  // next Global() is asked for under that version and nothing carries over from the player before.
  void Restart(int version) {
    delete player_;
    player_ = new Player(&globals_);
    ASSERT_TRUE(player_->Init());
    UseMovieVersion(version);
  }
  // Whether a movie of the running version sees object.name.
  bool Sees(const std::string& object, const char* name) {
    // At() finds the object whatever its version marks, so the result depends on the visibility of
    // the last name alone. A path that does not exist also gives false, the same answer as a
    // hidden name.
    ScriptObject* o = At(object);
    ScriptValue out = ScriptValue::Undefined();
    if (o == nullptr) return false;
    // Movies below version 7 compare names without case.
    ScriptValue key = p().InternNarrow(name, p().rulesVersion());
    return (p().rulesVersion() >= 7 ? GetMemberCaseSensitive(p(), o, key, &out, 0, nullptr)
                                       : GetMember(p(), o, key, &out, 0, nullptr)) == 1;
  }
};

TEST_F(LibraryScriptTest, PrefixedNamesAreHiddenFromOlderMovies) {
  struct Case {
    const char* object;
    const char* name;
    int firstVersion;
  };
  // firstVersion is the lowest version that sees the name: "watch" with 6 must be missing at 5 and
  // present at 6, 7 and 8. The rows with 5 are seen in each round, which also shows that their
  // path is right.
  const Case cases[] = {
      {"Object.prototype", "valueOf", 5},
      {"Object.prototype", "toString", 5},
      {"Object.prototype", "watch", 6},
      {"Object.prototype", "addProperty", 6},
      {"Object.prototype", "isPropertyEnumerable", 6},
      {"", "Function", 6},
      {"System", "exactSettings", 6},
      {"MovieClip.prototype", "getNextHighestDepth", 7},
      {"TextField", "StyleSheet", 7},
      {"", "vexil", 8},
      {"Key", "isAccessible", 8},
  };
  for (int version = 5; version <= 8; ++version) {
    SCOPED_TRACE(version);
    Restart(version);
    ASSERT_NE(Global(), nullptr);
    p().runningVersion = version;  // as while a script of that version runs
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.object) + "." + c.name);
      EXPECT_EQ(Sees(c.object, c.name), version >= c.firstVersion);
    }
    // Undoes the setting above, so the next round's restart begins with no script version in
    // force.
    p().runningVersion = 0;
  }
}

// The variable name "w" is pushed first and waits at the bottom of the stack while the member
// chain is read above it; WriteVariable then takes both. Reading a hidden member gives undefined
// and does not stop the script, so TypeName still has a value to name.
constexpr const char* kTypeOfWatch = R"(
  Push "w", "Object"
  ReadVariable
  Push "prototype"
  ReadMember
  Push "watch"
  ReadMember
  TypeName
  WriteVariable
)";

TEST_F(LibraryScriptTest, AVersion5MovieCannotSeeWatchAVersion6MovieCan) {
  Restart(5);
  ASSERT_TRUE(Run(kTypeOfWatch));
  EXPECT_EQ(Variable("w"), "undefined");
  Restart(6);
  ASSERT_TRUE(Run(kTypeOfWatch));
  EXPECT_EQ(Variable("w"), "function");
}

// Arguments are pushed last to first, then their count, then the class name. For the second item
// the constructor therefore gets "c", "handler", "s" and null, which makes "s" the separator flag
// and null the enabled flag.
TEST_F(LibraryScriptTest, AContextMenuItemDefaultsItsFlags) {
  ASSERT_TRUE(Run(R"(
    Push "a", "handler", "caption", 2, "ContextMenuItem"
    ConstructNamed
    DeclareLocalValue
    Push "sep", "a"
    ReadVariable
    Push "separatorBefore"
    ReadMember
    WriteVariable
    Push "enabled", "a"
    ReadVariable
    Push "enabled"
    ReadMember
    WriteVariable
    Push "visible", "a"
    ReadVariable
    Push "visible"
    ReadMember
    WriteVariable
    Push "b", null, "s", "handler", "c", 4, "ContextMenuItem"
    ConstructNamed
    DeclareLocalValue
    Push "enabledNull", "b"
    ReadVariable
    Push "enabled"
    ReadMember
    WriteVariable
    Push "sepGiven", "b"
    ReadVariable
    Push "separatorBefore"
    ReadMember
    WriteVariable
  )"));
  EXPECT_EQ(Variable("sep"), "false");
  EXPECT_EQ(Variable("enabled"), "true");
  EXPECT_EQ(Variable("visible"), "true");
  // An explicit null takes the default just as a missing argument does.
  EXPECT_EQ(Variable("enabledNull"), "true");
  // The flag is stored as given; converted to a boolean it would read back as "true".
  EXPECT_EQ(Variable("sepGiven"), "s");
}

// CallMember takes the arguments, their count, the object and the method name from the stack and
// leaves a result, which is either written to a variable or removed with Drop so that it does not
// shift the pushes that follow.
TEST_F(LibraryScriptTest, BroadcastersHoldAListenerOnceAndRemoveOnlyWhatTheyHold) {
  ASSERT_TRUE(Run(R"(
    Push "b", 0
    MakeObject
    DeclareLocalValue
    Push "l", 0
    MakeObject
    DeclareLocalValue
    Push "b"
    ReadVariable
    Push 1, "XsBroadcaster"
    ReadVariable
    Push "initialize"
    CallMember
    Drop
    Push "added", "l"
    ReadVariable
    Push 1, "b"
    ReadVariable
    Push "addListener"
    CallMember
    WriteVariable
    Push "l"
    ReadVariable
    Push 1, "b"
    ReadVariable
    Push "addListener"
    CallMember
    Drop
    Push "count", "b"
    ReadVariable
    Push "_listeners"
    ReadMember
    Push "length"
    ReadMember
    WriteVariable
    Push "missing", 0
    MakeObject
    Push 1, "b"
    ReadVariable
    Push "removeListener"
    CallMember
    WriteVariable
    Push "removed", "l"
    ReadVariable
    Push 1, "b"
    ReadVariable
    Push "removeListener"
    CallMember
    WriteVariable
    Push "after", "b"
    ReadVariable
    Push "_listeners"
    ReadMember
    Push "length"
    ReadMember
    WriteVariable
  )"));
  EXPECT_EQ(Variable("added"), "true");
  // The same object was added twice, so a count of 1 shows that the second add made no new entry.
  EXPECT_EQ(Variable("count"), "1");
  // The object passed here is empty, just like the listener held, so a match has to go by identity
  // and not by content.
  EXPECT_EQ(Variable("missing"), "false");
  EXPECT_EQ(Variable("removed"), "true");
  EXPECT_EQ(Variable("after"), "0");
  // The four names initialize gives are hidden (attributes 131).
  ScriptObject* b = Own(root()->scriptObject, "b")->value.Object();
  // The list is empty by now, but _listeners itself must still be there.
  for (const char* name : {"broadcastMessage", "addListener", "removeListener", "_listeners"}) {
    ASSERT_NE(Own(b, name), nullptr) << name;
    EXPECT_EQ(Own(b, name)->GetAttributes(), 131u) << name;
  }
}

TEST_F(LibraryScriptTest, ErrorsKeepTheirMessageAndTheSetUpMadeTheErrorFamily) {
  ASSERT_TRUE(Run(R"(
    Push "plain", 0, "Error"
    ConstructNamed
    WriteVariable
    Push "plainMessage", "plain"
    ReadVariable
    Push "message"
    ReadMember
    WriteVariable
    Push "t", "bad", 1, "TypeError"
    ConstructNamed
    WriteVariable
    Push "tMessage", "t"
    ReadVariable
    Push "message"
    ReadMember
    WriteVariable
    Push "tName", "t"
    ReadVariable
    Push "name"
    ReadMember
    WriteVariable
    Push "isError", "t"
    ReadVariable
    Push "Error"
    ReadVariable
    IsInstance
    WriteVariable
    Push "uri", "URIError"
    ReadVariable
    Push "prototype"
    ReadMember
    Push "message"
    ReadMember
    WriteVariable
  )"));
  // No argument was given, so this text comes from the prototype.
  EXPECT_EQ(Variable("plainMessage"), "Error");
  ScriptObject* plain = Own(root()->scriptObject, "plain")->value.Object();
  EXPECT_EQ(Own(plain, "message"), nullptr);  // inherited, not its own
  EXPECT_EQ(Variable("tMessage"), "bad");
  EXPECT_EQ(Variable("tName"), "TypeError");
  EXPECT_EQ(Variable("isError"), "true");
  // Read straight from the prototype, without making an error: each family member's default
  // message is its own name, as "Error" is for the base class.
  EXPECT_EQ(Variable("uri"), "URIError");
}

// The XML check asks about the prototype object itself, so no document has to be made. The Color
// part writes 9 over a target of 5 and then reads it back: the write is dropped silently and the
// block runs on.
TEST_F(LibraryScriptTest, ClassChainsOfTheLibraryHold) {
  ASSERT_TRUE(Run(R"(
    Push "blurIsFilter", 0, "vexil"
    ReadVariable
    Push "filters"
    ReadMember
    Push "BlurFilter"
    ConstructMember
    Push "vexil"
    ReadVariable
    Push "filters"
    ReadMember
    Push "BitmapFilter"
    ReadMember
    IsInstance
    WriteVariable
    Push "xmlIsNode", "XML"
    ReadVariable
    Push "prototype"
    ReadMember
    Push "XMLNode"
    ReadVariable
    IsInstance
    WriteVariable
    Push "c", 5, 1, "Color"
    ConstructNamed
    DeclareLocalValue
    Push "c"
    ReadVariable
    Push "target", 9
    WriteMember
    Push "target", "c"
    ReadVariable
    Push "target"
    ReadMember
    WriteVariable
  )"));
  EXPECT_EQ(Variable("blurIsFilter"), "true");
  EXPECT_EQ(Variable("xmlIsNode"), "true");
  EXPECT_EQ(Variable("target"), "5");  // Color makes its properties read-only
}

TEST_F(LibraryScriptTest, ASecondDomainRunsTheLibraryForItsOwnGlobalObject) {
  ScriptObject* first = Global();
  ASSERT_NE(first, nullptr);
  // Each domain reads its own global object (another domain's is out of reach).
  PropEntry* a = Own(first, "XsBroadcaster");
  int key = 0;
  SecurityContext other{7, &key, 8, false};
  p().currentContext = &other;
  // Global() answers for the current context, so this call builds a second global object and runs
  // the library again for it.
  ScriptObject* second = Global();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(Own(first, "XsBroadcaster"), nullptr);
  PropEntry* b = Own(second, "XsBroadcaster");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a->value.word, b->value.word);
  EXPECT_EQ(Own(second, "_global"), nullptr);
  // The local context is about to go out of scope, so the player must not keep pointing at it.
  p().currentContext = &root()->security;
}

}  // namespace
}  // namespace vxm::test

namespace vxm::test {
namespace {

// The two onData calls cover success and failure. Text is parsed and then reported with
// onLoad(true); undefined skips the parsing and reports onLoad(false).
TEST_F(LibraryScriptTest, LoaderOnDataParsesThenReportsTheLoad) {
  // parseXML and onLoad are replaced by script that records what happens.
  ASSERT_TRUE(Run(R"(
    Push "x", 0, "XML"
    ConstructNamed
    DeclareLocalValue
    Push "x"
    ReadVariable
    Push "parseXML"
    function (text)
      Push "parsed", "text"
      ReadVariable
      WriteVariable
    end
    WriteMember
    Push "x"
    ReadVariable
    Push "onLoad"
    function (ok)
      Push "loads", "loads"
      ReadVariable
      Push "ok"
      ReadVariable
      TextConcat
      WriteVariable
    end
    WriteMember
    Push "loads", ""
    WriteVariable
    Push "<a/>", 1, "x"
    ReadVariable
    Push "onData"
    CallMember
    Drop
    Push undefined, 1, "x"
    ReadVariable
    Push "onData"
    CallMember
    Drop
    Push "loaded", "x"
    ReadVariable
    Push "loaded"
    ReadMember
    WriteVariable
  )"));
  // Still the first text: had the second call reached parseXML, its undefined would have replaced
  // it.
  EXPECT_EQ(Variable("parsed"), "<a/>");
  // onLoad appends its argument, so this one string shows both the number of calls and their
  // order.
  EXPECT_EQ(Variable("loads"), "truefalse");
  // Set by the successful call and left as it was by the failed one.
  EXPECT_EQ(Variable("loaded"), "true");
}

// Arguments are pushed last to first, so the first call is name "Name" with value "Value". The
// second passes the number 5 as the value and adds nothing, because both parts of a pair must be
// text. The array is built the same way, which makes "a" its element 0.
TEST_F(LibraryScriptTest, RequestHeadersGoInPairsOfTexts) {
  ASSERT_TRUE(Run(R"(
    Push "v", 0, "LoadVars"
    ConstructNamed
    DeclareLocalValue
    Push "Value", "Name", 2, "v"
    ReadVariable
    Push "addRequestHeader"
    CallMember
    Drop
    Push 5, "Ignored", 2, "v"
    ReadVariable
    Push "addRequestHeader"
    CallMember
    Drop
    Push "c", "b", "a", 3
    MakeArray
    Push 1, "v"
    ReadVariable
    Push "addRequestHeader"
    CallMember
    Drop
    Push "count", "v"
    ReadVariable
    Push "_customHeaders"
    ReadMember
    Push "length"
    ReadMember
    WriteVariable
    Push "third", "v"
    ReadVariable
    Push "_customHeaders"
    ReadMember
    Push 2
    ReadMember
    WriteVariable
  )"));
  // The array of three texts adds only its first pair.
  EXPECT_EQ(Variable("count"), "4");
  // Index 2 follows straight after the pair "Name", "Value", so the refused pair left no gap: 2 +
  // 0 + 2 gives the count of 4.
  EXPECT_EQ(Variable("third"), "a");
  ScriptObject* v = Own(root()->scriptObject, "v")->value.Object();
  ASSERT_NE(Own(v, "_customHeaders"), nullptr);
  // The same hidden marking that the broadcaster's _listeners gets.
  EXPECT_EQ(Own(v, "_customHeaders")->GetAttributes(), 131u);
}

}  // namespace
}  // namespace vxm::test
