// XmlNode and XmlDocument: the native tree behind the XMLNode and XML
// classes. Nodes are collected records; every pointer store goes through the
// write barrier and the script objects, attribute objects and childNodes
// arrays they hold are counted references. Parsing, serialising and deep
// cloning walk the tree with explicit stacks, so a document nested a
// hundred thousand deep costs heap, never machine stack, and all three stay
// linear in the size of the tree.
#pragma once

#include <cstdint>
#include <string>

#include "core/memory/gc_object.h"
#include "core/script/script_value.h"
#include "net/xml_tokenizer.h"

namespace vxm {

class PlayerCore;
class ScriptObject;
class ScriptString;


enum XmlNodeType : uint32_t {
  kXmlElementNode = 1,
  kXmlTextNode = 3,
  kXmlDeclarationNode = 4,  // only in trees parsed for version-5 movies
  kXmlDoctypeNode = 5,
};

// The parse status codes beyond the tokenizer's (-2 .. -8).
enum XmlParseStatus : int32_t {
  kXmlParsed = 0,
  kXmlUnclosedElement = -9,
  kXmlUnmatchedEndTag = -10,
};

class XmlNode : public GcObject {
 public:
  // A new node on the player's heap; null when memory runs out.
  static XmlNode* Make(PlayerCore& player, uint32_t type);
  ~XmlNode() override;

  uint32_t nodeType() const { return nodeType_; }
  bool isDocument() const { return isDocument_; }
  ScriptString* nodeName() const { return nodeName_; }
  ScriptString* nodeValue() const { return nodeValue_; }
  XmlNode* parent() const { return parent_; }
  XmlNode* firstChild() const { return firstChild_; }
  XmlNode* lastChild() const { return lastChild_; }
  XmlNode* nextSibling() const { return next_; }
  XmlNode* previousSibling() const { return previous_; }
  uint32_t childCount() const { return count_; }
  XmlNode* child(uint32_t i) const { return i < count_ ? children_[i] : nullptr; }

  // The name also clears the prefix, localName and namespaceURI caches.
  void SetName(ScriptString* name);
  void SetValue(ScriptString* value);

  // The script object standing for the node, made on first use (null for
  // declaration nodes outside version-5 movies, or without memory).
  ScriptObject* GetScriptObject(PlayerCore& player);
  ScriptObject* scriptObject() const { return scriptObject_; }
  // Binds an existing object (class code 11, or 10 for a document).
  void Bind(PlayerCore& player, ScriptObject* object);
  // The attributes object, made empty on first use (null without memory).
  ScriptObject* GetAttributes(PlayerCore& player);
  ScriptObject* attributes() const { return attributes_; }
  // Replaces the attributes object by a copy of object's properties.
  void CopyAttributesFrom(PlayerCore& player, ScriptObject* object);
  // The childNodes array, made on first use.
  ScriptObject* GetChildNodes(PlayerCore& player);

  // Tree edits. Making a node its own descendant is refused.
  void AppendChild(PlayerCore& player, XmlNode* child);
  void InsertBefore(PlayerCore& player, XmlNode* newChild, XmlNode* refChild);
  void RemoveChild(PlayerCore& player, XmlNode* child);
  void DetachChildren(PlayerCore& player);
  bool IsSelfOrAncestorOf(const XmlNode* node) const;

  // A copy (a document copies as a plain node); null without memory.
  XmlNode* Clone(PlayerCore& player, bool deep) const;

  // The node's markup appended to out.
  void Serialize(PlayerCore& player, std::u16string* out) const;

  // The namespace bound to a prefix ("" the default one) on the way to the
  // root, or null; the prefix bound to a namespace ("" for a default
  // declaration), or null.
  ScriptString* FindNamespaceForPrefix(PlayerCore& player, const char16_t* prefix, size_t length) const;
  ScriptString* FindPrefixForNamespace(PlayerCore& player, ScriptString* uri) const;

  // The parts of nodeName around its first ':' (null without a name), and
  // the namespace of its prefix; each kept once read.
  ScriptString* Prefix(PlayerCore& player);
  ScriptString* LocalName(PlayerCore& player);
  ScriptString* NamespaceUri(PlayerCore& player);

 protected:
  XmlNode(uint32_t type, bool document) : nodeType_(type), isDocument_(document) {}
  // Appends a node that has no parent (no checks); false without memory.
  bool AppendParsed(PlayerCore& player, XmlNode* child);
  void SetAttributesFromToken(PlayerCore& player, const XmlTokenW& token);
  void RefreshChildNodes(PlayerCore& player);
  void ClearNamespaceCaches();
  void Store(XmlNode** field, XmlNode* value);
  void StoreString(ScriptString** field, ScriptString* value);

 private:
  friend class XmlDocument;
  bool GrowChildren(uint32_t capacity);
  void RelinkChildren(PlayerCore& player);
  void TakeFromParent(PlayerCore& player);

  XmlNode* next_ = nullptr;
  XmlNode* previous_ = nullptr;
  XmlNode* parent_ = nullptr;
  XmlNode* firstChild_ = nullptr;
  XmlNode* lastChild_ = nullptr;
  uint32_t nodeType_;
  bool isDocument_;
  bool prefixRead_ = false;
  bool namespaceRead_ = false;
  ScriptObject* attributes_ = nullptr;   // counted
  ScriptString* nodeName_ = nullptr;
  ScriptString* nodeValue_ = nullptr;
  ScriptString* prefix_ = nullptr;
  ScriptString* localName_ = nullptr;
  ScriptString* namespaceUri_ = nullptr;
  ScriptObject* childNodes_ = nullptr;   // counted
  ScriptObject* scriptObject_ = nullptr;  // counted
  XmlNode** children_ = nullptr;          // collected array
  uint32_t count_ = 0;
  uint32_t capacity_ = 0;
};

class XmlDocument : public XmlNode {
 public:
  static XmlDocument* Make(PlayerCore& player);

  // Replaces the document's tree by the one parsed from text; the status
  // says how far it got (the partial tree stays).
  void Parse(PlayerCore& player, ScriptString* text);
  // xmlDecl, docTypeDecl, then the document node's markup.
  void SerializeDocument(PlayerCore& player, std::u16string* out) const;
  // What the ignoreWhite property reads.
  bool IgnoreWhite(PlayerCore& player) const;

  enum IgnoreWhiteMode : int32_t { kIgnoreWhite = 0, kKeepWhite = 1, kIgnoreWhiteInherited = 2 };
  int32_t ignoreWhiteMode = kIgnoreWhiteInherited;
  bool contentTypeInherited = true;
  int8_t loaded = -1;  // -1 never set (reads undefined)
  int32_t status = kXmlParsed;
  ScriptString* contentType() const { return contentType_; }
  ScriptString* xmlDecl() const { return xmlDecl_; }
  ScriptString* docTypeDecl() const { return docTypeDecl_; }
  void SetContentType(ScriptString* s) { StoreString(&contentType_, s); }
  void SetXmlDecl(ScriptString* s) { StoreString(&xmlDecl_, s); }
  void SetDocTypeDecl(ScriptString* s) { StoreString(&docTypeDecl_, s); }

 private:
  XmlDocument() : XmlNode(kXmlElementNode, true) {}
  void RegisterId(PlayerCore& player, XmlNode* element);

  ScriptString* contentType_ = nullptr;
  ScriptString* xmlDecl_ = nullptr;
  ScriptString* docTypeDecl_ = nullptr;
};

// The node a value's object stands for (class code 10 or 11), or null; the
// document only for class code 10.
XmlNode* XmlNodeOfValue(PlayerCore& player, ScriptValue value);
XmlDocument* XmlDocumentOfValue(PlayerCore& player, ScriptValue value);

// Makes object an XML document (class code 10, the document accessors)
// and parses text into it when text is not empty; false without memory.
bool MakeXmlDocument(PlayerCore& player, ScriptObject* object, ScriptString* text);

// The accessor properties of nodes and documents, installed on the object's
// prototype once.
void AddXmlNodeProperties(PlayerCore& player, ScriptObject* object);
void AddXmlDocumentProperties(PlayerCore& player, ScriptObject* object);

}  // namespace vxm
