// The XML and XMLNode classes as movies use them: parsing with its status
// codes, walking, editing, cloning, namespaces, serialising, and the
// document properties, run as frame scripts of real movies.
#include <string>

#include "builtins/data/xml_node.h"
#include "tests/builtins/language/library_fixture.h"
#include "tests/tools/script_lines.h"

namespace vxm::test {
namespace {

using namespace script;

// The helpers Set, Get, Call, Do and New return pieces of script code as text, so a test builds a
// program by joining strings. Run executes it in the movie, and Variable reads one result back as
// text. That is why numbers, null and undefined are all compared as strings here.
class XmlClassesTest : public LibraryTest {
 protected:
  // A new player whose level 0 is a movie of that version.
  void UseVersion(int version) {
    // Staying at the same version keeps the running player, and with it the variables and
    // prototype changes of earlier calls. The deep document test relies on this: it stores a
    // variable first and then calls WithDocument. A change of version restarts the player and
    // loses them.
    if (version == version_) return;
    ASSERT_TRUE(RestartPlayer());
    UseMovieVersion(version);
    version_ = version;
  }
  // A variable of level 0 set to a text too long for the script's constants.
  void SetText(const char* name, const std::string& text) {
    // The value is put straight into level 0's script object, so a script reads it by its plain
    // name, as Get("text") does. The deep test passes 700,001 characters this way.
    ScriptValue v;
    v.SetStringCopy(p(), text.c_str(), 8);
    root()->scriptObject->PutProperty(p(), p().InternNarrow(name, 8), v, 0);
  }
  // The first call at version 8 matches this and runs on the player the fixture set up, without a
  // restart.
  int version_ = 8;
  // Runs code after `x = new XML(text)` and gives back variable r.
  std::string WithDocument(const std::string& text, const std::string& code, int version = 8) {
    UseVersion(version);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and can't be used in a
    // function that gives back a string. The code passed in has to set r itself: nothing clears it
    // first, so a stale value of an earlier call could be compared instead.
    EXPECT_TRUE(Run(Set("x", New("XML", {Lit(text)})) + code));
    return Variable("r");
  }
};

TEST_F(XmlClassesTest, ParseStatusNamesTheFirstMalformedConstruct) {
  struct Case {
    const char* text;
    int status;
  };
  // Two pairs of rows are easy to confuse. "<a><b></a>" gives -9 because b is still open when a
  // closes, while "<a></b>" gives -10 because the end tag matches no open element. An unquoted
  // attribute value gives -6, but a '<' within a quoted one gives -8. Plain text without any
  // element is well formed.
  const Case cases[] = {
      {"<a><b/>text</a>", 0},
      {"<a><b></a>", -9},
      {"<a></b>", -10},
      {"</a>", -10},
      {"<a>", -9},
      {"just text", 0},
      {"<a><![CDATA[x</a>", -2},
      {"<?xml version='1.0'", -3},
      {"<!DOCTYPE a", -4},
      {"<a><!-- x</a>", -5},
      {"<a b=1/>", -6},
      {"<a b='x<y'/>", -8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(WithDocument(c.text, Set("r", Get("x.status"))), std::to_string(c.status));
  }
}

TEST_F(XmlClassesTest, TreesWalkAndSerialiseAsParsed) {
  struct Case {
    const char* text;
    const char* path;
    const char* value;
  };
  // A repeated attribute keeps its first value, so x stays 1. Entities are decoded in attributes
  // and text but not in CDATA, which also forms a node of its own: "&#65;&amp;" becomes one text
  // node and the section a second one that still reads "&lt;". An undeclared prefix gives an empty
  // namespace. The prefix of an element without one is empty too, but that of a text node is null.
  const Case cases[] = {
      {"<a><b/>text</a>", "x.firstChild.nodeName", "a"},
      {"<a><b/>text</a>", "x.firstChild.childNodes.length", "2"},
      {"<a><b/>text</a>", "x.firstChild.lastChild.nodeValue", "text"},
      {"<a><b/>text</a>", "x.firstChild.lastChild.nodeType", "3"},
      {"<a><b/>text</a>", "x.firstChild.firstChild.nextSibling.previousSibling.nodeName", "b"},
      {"<a><b/>text</a>", "x.firstChild.firstChild.parentNode.nodeName", "a"},
      {"<a><b/>text</a>", "x.firstChild.firstChild.firstChild", "null"},
      {"<a x='1' x='2'/>", "x.firstChild.attributes.x", "1"},
      {"<a t='&lt;&amp;'>&#65;&amp;<![CDATA[&lt;]]></a>", "x.firstChild.attributes.t", "<&"},
      {"<a>&#65;&amp;<![CDATA[&lt;]]></a>", "x.firstChild.childNodes.length", "2"},
      {"<a>&#65;&amp;<![CDATA[&lt;]]></a>", "x.firstChild.lastChild.nodeValue", "&lt;"},
      {"<?xml version='1.0'?><!DOCTYPE a><a/>", "x.xmlDecl", "<?xml version='1.0'?>"},
      {"<?xml version='1.0'?><!DOCTYPE a><a/>", "x.docTypeDecl", "<!DOCTYPE a>"},
      {"<a/>", "x.xmlDecl", "undefined"},
      {"<p:q xmlns:p='urn:x'><p:r/></p:q>", "x.firstChild.firstChild.namespaceURI", "urn:x"},
      {"<p:q><p:r/></p:q>", "x.firstChild.firstChild.namespaceURI", ""},
      {"<p:q/>", "x.firstChild.prefix", "p"},
      {"<p:q/>", "x.firstChild.localName", "q"},
      {"<q/>", "x.firstChild.prefix", ""},
      {"text", "x.firstChild.prefix", "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + c.path);
    EXPECT_EQ(WithDocument(c.text, Set("r", Get(c.path))), c.value);
  }
}

TEST_F(XmlClassesTest, ToStringRoundTripsDocuments) {
  struct Case {
    const char* text;
    const char* markup;
  };
  // Serialising normalises the markup: empty elements get a space before the slash, attributes get
  // double quotes, comments vanish and CDATA turns into escaped text. The declarations are kept
  // character for character, single quotes included. "<a>" fails to parse with -9, yet the partial
  // tree still serialises.
  const Case cases[] = {
      {"<a><b/>text</a>", "<a><b />text</a>"},
      {"<?xml version='1.0'?><!DOCTYPE a><a/>", "<?xml version='1.0'?><!DOCTYPE a><a />"},
      {"<a b='1' c=\"&quot;\">&lt;&amp;</a>", "<a b=\"1\" c=\"&quot;\">&lt;&amp;</a>"},
      {"<a><!-- gone --><![CDATA[<x>]]></a>", "<a>&lt;x&gt;</a>"},
      {"<a>", "<a />"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(WithDocument(c.text, Set("r", Call(Get("x"), "toString"))), c.markup);
    // What was written parses back to the same markup.
    EXPECT_EQ(WithDocument(c.markup, Set("r", Call(Get("x"), "toString"))), c.markup);
  }
}

TEST_F(XmlClassesTest, IgnoreWhiteComesFromTheDocumentOrItsPrototype) {
  // x is created from an empty text and parsed again here, because ignoreWhite acts during parsing
  // and so must be set before parseXML. The sample has three children when blanks count (blank, b,
  // blank) and one when they don't.
  const std::string count = Do(Call(Get("x"), "parseXML", {Lit("<a> <b/> </a>")})) +
                            Set("r", Get("x.firstChild.childNodes.length"));
  EXPECT_EQ(WithDocument("", count), "3");
  EXPECT_EQ(WithDocument("", SetMember(Get("x"), "ignoreWhite", Raw("true")) + count), "1");
  // The prototype change comes after the two cases without it, since no restart undoes it between
  // calls at one version. The last case still needs it in place to show that the document's own
  // false wins over the prototype's true.
  EXPECT_EQ(WithDocument("", SetMember(Get("XML.prototype"), "ignoreWhite", Raw("true")) + count), "1");
  EXPECT_EQ(WithDocument("", SetMember(Get("XML.prototype"), "ignoreWhite", Raw("true")) +
                                 SetMember(Get("x"), "ignoreWhite", Raw("false")) + count),
            "3");
}

// In version 8 an id leads to its element through idMap only. In version 7 there is no idMap and
// the id becomes a property of the document itself, so id 'k' is read as x.k.
TEST_F(XmlClassesTest, IdAttributesFillTheIdMapFromVersion8) {
  EXPECT_EQ(WithDocument("<a id='k'><b id='m'/></a>", Set("r", Get("x.idMap.m.nodeName"))), "b");
  EXPECT_EQ(WithDocument("<a id='k'/>", Set("r", Get("x.k"))), "undefined");
  EXPECT_EQ(WithDocument("<a id='k'/>", Set("r", Get("x.idMap")), 7), "undefined");
  EXPECT_EQ(WithDocument("<a id='k'/>", Set("r", Get("x.k.nodeName")), 7), "a");
}

TEST_F(XmlClassesTest, EditsKeepOrderAndRefuseCycles) {
  // Builds x > a > (b, c) from nodes created by the document. Each case runs this again on a new
  // document, so no edit sees the result of another. The text node holds "<c>" and is therefore
  // written as "&lt;c&gt;".
  const std::string make = Set("a", Call(Get("x"), "createElement", {Lit("a")})) +
                           Set("b", Call(Get("x"), "createElement", {Lit("b")})) +
                           Set("c", Call(Get("x"), "createTextNode", {Lit("<c>")})) +
                           Do(Call(Get("x"), "appendChild", {Get("a")})) +
                           Do(Call(Get("a"), "appendChild", {Get("b")})) +
                           Do(Call(Get("a"), "appendChild", {Get("c")}));
  struct Case {
    std::string edit;
    const char* markup;
  };
  // A node that is already a child of the target stays where it is, for appendChild and
  // insertBefore alike, but a child of another parent moves: b.appendChild(c) takes c out of a.
  // The reference argument of insertBefore distinguishes null, which inserts nothing, from
  // undefined, which appends at the end.
  const Case cases[] = {
      {"", "<a><b />&lt;c&gt;</a>"},
      {Do(Call(Get("a"), "appendChild", {Get("c")})), "<a><b />&lt;c&gt;</a>"},  // already last
      {Do(Call(Get("a"), "appendChild", {Get("b")})), "<a><b />&lt;c&gt;</a>"},  // already a child: not moved
      {Do(Call(Get("b"), "appendChild", {Get("a")})), "<a><b />&lt;c&gt;</a>"},  // a cycle
      {Do(Call(Get("a"), "appendChild", {Get("a")})), "<a><b />&lt;c&gt;</a>"},
      {Do(Call(Get("a"), "insertBefore", {Get("c"), Get("b")})), "<a><b />&lt;c&gt;</a>"},
      {Do(Call(Get("x"), "insertBefore", {Call(Get("x"), "createElement", {Lit("z")}), Get("a")})),
       "<z /><a><b />&lt;c&gt;</a>"},
      {Do(Call(Get("a"), "insertBefore", {Call(Get("x"), "createElement", {Lit("z")}), Raw("null")})),
       "<a><b />&lt;c&gt;</a>"},
      {Do(Call(Get("a"), "insertBefore", {Call(Get("x"), "createElement", {Lit("z")}), Raw("undefined")})),
       "<a><b />&lt;c&gt;<z /></a>"},
      {Do(Call(Get("b"), "removeNode")), "<a>&lt;c&gt;</a>"},
      {Do(Call(Get("b"), "appendChild", {Get("c")})), "<a><b>&lt;c&gt;</b></a>"},
      {Do(Call(Get("b"), "removeNode")) + Do(Call(Get("c"), "removeNode")), "<a />"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    EXPECT_EQ(WithDocument("", make + c.edit + Set("r", Call(Get("x"), "toString"))), c.markup);
  }
  // Links and childNodes follow the edits.
  EXPECT_EQ(WithDocument("", make + Do(Call(Get("b"), "removeNode")) +
                                 Set("r", Get("a.firstChild.nodeValue") + Get("a.childNodes.length") + "Add\n" +
                                              Get("c.previousSibling") + "Add\n" + Get("b.parentNode") + "Add\n")),
            "<c>1nullnull");
}

TEST_F(XmlClassesTest, CloneCopiesShallowOrDeep) {
  const std::string doc = "<a k='v'><b><c/></b>t</a>";
  EXPECT_EQ(WithDocument(doc, Set("r", Call(Call(Get("x.firstChild"), "cloneNode", {Raw("true")}), "toString"))),
            "<a k=\"v\"><b><c /></b>t</a>");
  // Without an argument the clone is shallow: the attributes come along, the children don't.
  EXPECT_EQ(WithDocument(doc, Set("r", Call(Call(Get("x.firstChild"), "cloneNode"), "toString"))), "<a k=\"v\" />");
  // The copy is detached and of its own: changing it leaves the original.
  EXPECT_EQ(WithDocument(doc, Set("y", Call(Get("x.firstChild"), "cloneNode", {Raw("true")})) +
                                  SetMember(Get("y.attributes"), "k", Lit("w")) +
                                  Set("r", Get("y.parentNode") + Get("x.firstChild.attributes.k") + "Add\n")),
            "nullv");
}

TEST_F(XmlClassesTest, NamespaceLookupsWalkToTheRoot) {
  // The declarations sit on different levels: the default namespace and p on r, q on s, none on t.
  // Lookups from t thus have to climb one level for q and two for the others.
  const std::string doc = "<r xmlns='urn:d' xmlns:p='urn:p'><s xmlns:q='urn:q'><t/></s></r>";
  struct Case {
    std::string call;
    const char* value;
  };
  // An empty text asks for the default namespace, while a call without an argument gives null. In
  // the other direction the default namespace has the prefix "", which must stay distinct from the
  // null of an unknown one.
  const Case cases[] = {
      {Call(Get("t"), "getNamespaceForPrefix", {Lit("p")}), "urn:p"},
      {Call(Get("t"), "getNamespaceForPrefix", {Lit("q")}), "urn:q"},
      {Call(Get("t"), "getNamespaceForPrefix", {Lit("")}), "urn:d"},
      {Call(Get("t"), "getNamespaceForPrefix", {Lit("z")}), "null"},
      {Call(Get("t"), "getNamespaceForPrefix"), "null"},
      {Call(Get("t"), "getPrefixForNamespace", {Lit("urn:q")}), "q"},
      {Call(Get("t"), "getPrefixForNamespace", {Lit("urn:d")}), ""},
      {Call(Get("t"), "getPrefixForNamespace", {Lit("urn:none")}), "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(WithDocument(doc, Set("t", Get("x.firstChild.firstChild.firstChild")) + Set("r", c.call)), c.value);
  }
}

TEST_F(XmlClassesTest, DocumentPropertiesConvertWhatScriptsStore) {
  struct Case {
    std::string code;
    const char* value;
  };
  // The status is cut towards zero, so -2.9 becomes -2 where rounding down would give -3, and
  // values that are not numbers become 0. The row with the default contentType has to stay ahead
  // of the one that changes XML.prototype, because that change lasts for the rows after it. A
  // stored xmlDecl is written as text in front of the tree: 5 gives "5<a />".
  const Case cases[] = {
      {SetMember(Get("x"), "status", Raw("2.9")) + Set("r", Get("x.status")), "2"},
      {SetMember(Get("x"), "status", Raw("-2.9")) + Set("r", Get("x.status")), "-2"},
      {SetMember(Get("x"), "status", Raw("undefined")) + Set("r", Get("x.status")), "0"},
      {SetMember(Get("x"), "status", Lit("x")) + Set("r", Get("x.status")), "0"},
      {Set("r", Get("x.loaded")), "undefined"},
      {SetMember(Get("x"), "loaded", Raw("1")) + Set("r", Get("x.loaded")), "true"},
      {Set("r", Get("x.contentType")), "application/x-www-form-urlencoded"},
      {SetMember(Get("XML.prototype"), "contentType", Lit("text/xml")) + Set("r", Get("x.contentType")), "text/xml"},
      {SetMember(Get("x"), "contentType", Lit("a/b")) + Set("r", Get("x.contentType")), "a/b"},
      {SetMember(Get("x"), "xmlDecl", Raw("5")) + Set("r", Call(Get("x"), "toString")), "5<a />"},
      {SetMember(Get("x.firstChild"), "nodeName", Lit("p:b")) + Set("r", Get("x.firstChild.prefix")), "p"},
      {Set("r", Call(Get("x"), "hasChildNodes")), "true"},
      {Set("r", Call(Get("x.firstChild"), "hasChildNodes")), "false"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(WithDocument("<a/>", c.code), c.value);
  }
}

TEST_F(XmlClassesTest, NodeConstructorNeedsATypeAndAValue) {
  // Type 1 makes an element named by the second argument, type 3 a text node with that value.
  // Without the second argument, as in the third check, the new object is not set up as a node and
  // nodeType reads undefined.
  EXPECT_EQ(WithDocument("", Set("n", New("XMLNode", {Raw("1"), Lit("e")})) + Set("r", Call(Get("n"), "toString"))),
            "<e />");
  EXPECT_EQ(WithDocument("", Set("n", New("XMLNode", {Raw("3"), Lit("<t>")})) + Set("r", Call(Get("n"), "toString"))),
            "&lt;t&gt;");
  EXPECT_EQ(WithDocument("", Set("n", New("XMLNode", {Raw("1")})) + Set("r", Get("n.nodeType"))), "undefined");
  // Methods of nodes do nothing for other objects.
  EXPECT_EQ(WithDocument("<a/>", Set("o", New("Object")) +
                                      Set("r", Call(Get("XMLNode.prototype.toString"), "call", {Get("o")}))),
            "undefined");
  // Here the receiver x is a real document and the argument is the plain object; the check before
  // has them the other way round. Neither may change the tree.
  EXPECT_EQ(WithDocument("<a/>", Set("o", New("Object")) +
                                      Do(Call(Get("XMLNode.prototype.appendChild"), "call", {Get("x"), Get("o")})) +
                                      Set("r", Call(Get("x"), "toString"))),
            "<a />");
}

TEST_F(XmlClassesTest, DeepAndWideDocumentsParseSerialiseAndCloneWithoutRecursion) {
  std::string deep, close;
  // One hundred thousand nested elements: code that called itself once per level would need as
  // many stack frames in the parser, the serialiser, the clone and the collector.
  for (int i = 0; i < 100000; ++i) {
    deep += "<n>";
    close += "</n>";
  }
  // The "x" in the middle keeps the innermost element from being empty. An empty one would be
  // written as "<n />", and the output could no longer be compared with the input character by
  // character.
  const std::string doc = deep + "x" + close;
  SetText("text", doc);
  EXPECT_EQ(WithDocument("", Do(Call(Get("x"), "parseXML", {Get("text")})) + Set("r", Get("x.status"))), "0");
  // This runs in the same player, so x is still the tree parsed above. Serialising the clone
  // checks that all levels were copied.
  EXPECT_TRUE(Run(Set("s", Call(Get("x"), "toString")) + Set("c", Call(Get("x.firstChild"), "cloneNode", {Raw("true")})) +
                  Set("r", Call(Get("c"), "toString"))));
  EXPECT_EQ(Variable("s"), doc);
  EXPECT_EQ(Variable("r"), doc);
  // Full collections mark the deep tree without recursion and keep it whole;
  // once dropped, the next ones free it.
  p().collector()->Collect();
  // The second collection starts from the state the first one left, so the tree must survive that
  // as well.
  p().collector()->Collect();
  EXPECT_TRUE(Run(Set("r", Call(Get("x"), "toString"))));
  EXPECT_EQ(Variable("r"), doc);
  // x and c each hold a whole tree, so both must be cleared before the collections below can free
  // them; s and r hold the long texts.
  EXPECT_TRUE(Run(Set("x", Raw("null")) + Set("c", Raw("null")) + Set("s", Raw("null")) + Set("r", Raw("null"))));
  p().collector()->Collect();
  p().collector()->Collect();
  // Unclosed to the end: the partial tree stays and the status says so.
  SetText("text", deep);
  EXPECT_EQ(WithDocument("", Do(Call(Get("x"), "parseXML", {Get("text")})) + Set("r", Get("x.status"))), "-9");
}

TEST_F(XmlClassesTest, Version5TreesKeepDeclarationNodesOutOfTheSiblingChains) {
  const std::string doc = "<?xml version='1.0'?><!DOCTYPE a><a/>";
  for (int version : {5, 6}) {
    SCOPED_TRACE(version);
    // In version 5 childNodes counts the XML declaration, the document type and the element, which
    // makes 3. The sibling links still know only the element: firstChild is a, and lastChild has
    // no previous sibling. Code that walks the links and code that walks the array therefore see
    // different nodes.
    const bool v5 = version == 5;
    EXPECT_EQ(WithDocument(doc, Set("r", Get("x.childNodes.length")), version), v5 ? "3" : "1");
    EXPECT_EQ(WithDocument(doc, Set("r", Get("x.firstChild.nodeName")), version), "a");
    EXPECT_EQ(WithDocument(doc, Set("r", Get("x.lastChild.previousSibling")), version), "null");
    // Both declarations must come out exactly once, also in version 5, where they are in
    // childNodes too.
    EXPECT_EQ(WithDocument(doc, Set("r", Call(Get("x"), "toString")), version),
              "<?xml version='1.0'?><!DOCTYPE a><a />");
  }
}

TEST_F(XmlClassesTest, TokenDumpWritesOneObjectPerToken) {
  // XSnative returns the function to test, which fills o with one object per token under the keys
  // 0, 1 and so on, and returns the status. The text has a closed tag, the text "x" and a lone
  // '<'. That last one causes the -6, and the two tokens before it must still be in o.
  const std::string dump = Set("o", New("Object")) + Set("f", CallFunction("XSnative", {Raw("300"), Raw("0")})) +
                           Set("r", CallFunction("f", {Lit("<a b='1' c='2'/>x<"), Get("o"), Raw("false")}));
  ASSERT_TRUE(Run(dump + Set("t", Get("o.0.type")) + Set("v", Get("o.1.value")) + Set("e", Get("o.0.empty")) +
                  Set("c", Get("o.0.attrs.c"))));
  EXPECT_EQ(Variable("r"), "-6");
  EXPECT_EQ(Variable("t"), "1");
  EXPECT_EQ(Variable("v"), "x");
  EXPECT_EQ(Variable("e"), "true");
  EXPECT_EQ(Variable("c"), "2");
}

}  // namespace
}  // namespace vxm::test
