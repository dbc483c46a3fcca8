// Table 253: the XMLNode and XML classes (and the LoadVars constructor), and
// the accessor properties of nodes and documents.
#include "builtins/language/native_dispatchers.h"
#include "builtins/language/native_properties.h"
#include "builtins/data/xml_node.h"
#include "builtins/data/xml_strings.h"
#include "core/base/float_to_int.h"
#include "core/script/conversions.h"
#include "player/interpreter/native_call.h"
#include "core/script/prop_entry.h"
#include "core/script/script_object.h"
#include "core/script/script_string.h"
#include "player/player.h"

namespace vxm {

namespace {

// XmlNatives sorts these into three groups: the constructors, the methods that need a document
// (createElement, createTextNode, parseXML), and the rest, which work on any node. A new
// document-only method has to be added to its case list there, or it will be sent to NodeMethod.
enum XmlMethod {
  kNodeConstructor = 0,
  kCloneNode = 1,
  kRemoveNode = 2,
  kInsertBefore = 3,
  kAppendChild = 4,
  kHasChildNodes = 5,
  kToString = 6,
  kGetNamespaceForPrefix = 7,
  kGetPrefixForNamespace = 8,
  kXmlConstructor = 9,
  kCreateElement = 10,
  kCreateTextNode = 11,
  kParseXml = 12,
  kLoadVarsConstructor = 13,
};

// Accessor ids: property k has getter 2k and setter 2k + 1.
enum NodeProperty {
  // The order must match kNodePropertyNames, because a name's place in that table determines its
  // accessor ids: nodeName is number 7, so its getter is 14 and its setter 15.
  kAttributes, kChildNodes, kFirstChild, kLastChild, kNextSibling, kPreviousSibling, kParentNode,
  kNodeName, kNodeType, kNodeValue, kPrefix, kLocalName, kNamespaceUri,
};
const char* const kNodePropertyNames[] = {
    "attributes", "childNodes", "firstChild", "lastChild", "nextSibling", "previousSibling", "parentNode",
    "nodeName", "nodeType", "nodeValue", "prefix", "localName", "namespaceURI", "",
};

// Must stay in the order of kDocumentPropertyNames, which XmlDocumentProperty indexes with these
// values. kXmlDecl has to remain the last one, as it serves as the upper bound for that index.
enum DocumentProperty { kContentType, kDocTypeDecl, kIgnoreWhite, kLoaded, kStatus, kXmlDecl };
const char* const kDocumentPropertyNames[] = {
    "contentType", "docTypeDecl", "ignoreWhite", "loaded", "status", "xmlDecl", "",
};

constexpr const char* kDefaultContentType = "application/x-www-form-urlencoded";

// Writes an explicit null for a missing string, so that a script sees null for, say, the nodeName
// of an unnamed node.
void SetStringOrNull(NativeCall* call, ScriptString* s) {
  if (s != nullptr) {
    call->result.SetString(s);
  } else {
    call->result.word = kNullWord;
  }
}

// Turns a node into its script object. A null node, such as the nextSibling of a last child, and a
// node whose object cannot be obtained both give null.
void SetNodeResult(NativeCall* call, XmlNode* node) {
  ScriptObject* object = node != nullptr ? node->GetScriptObject(*call->player) : nullptr;
  if (object != nullptr) {
    call->result.SetObject(*call->player, object);
  } else {
    call->result.word = kNullWord;
  }
}

// An argument passed explicitly as undefined counts as not given.
bool Present(NativeCall* call, int i) { return call->argc > i && !call->argv[i].LookThrough().IsUndefined(); }

// Does no range check of its own: the caller must have made sure, usually through Present, that
// argument i exists.
ScriptString* ArgumentString(NativeCall* call, int i) {
  return ValueToScriptString(*call->player, call->argv[i].LookThrough());
}

// Creates the node behind a constructor's this.
void ConstructNode(NativeCall* call) {
  Player& player = *call->player;
  ScriptObject* self = call->thisValue.LookThrough().IsObject() ? call->thisValue.LookThrough().Object() : nullptr;
  // Without new, or with either argument missing or undefined, no node is created and the object
  // stays a plain one that XmlNatives ignores.
  if (!call->isConstruct || self == nullptr || !Present(call, 0) || !Present(call, 1)) return;
  XmlNode* node = XmlNode::Make(player, uint32_t(ValueToInt32(player, call->argv[0])));
  ScriptString* value = ArgumentString(call, 1);
  if (node == nullptr) return;
  // The second argument is the name for an element and the value for any other node type.
  if (node->nodeType() == kXmlElementNode) {
    node->SetName(value);
  } else {
    node->SetValue(value);
  }
  node->Bind(player, self);
  AddXmlNodeProperties(player, self);
}

void ConstructDocument(NativeCall* call) {
  ScriptObject* self = call->thisValue.LookThrough().IsObject() ? call->thisValue.LookThrough().Object() : nullptr;
  if (!call->isConstruct || self == nullptr) return;
  // An absent or undefined argument is passed as null and gives an empty document. Only a failure
  // to create the document counts as failed construction; malformed text still yields an object,
  // with the error in its status.
  if (!MakeXmlDocument(*call->player, self, Present(call, 0) ? ArgumentString(call, 0) : nullptr)) {
    call->thisValue = ScriptValue::Undefined();
  }
}

void NodeMethod(NativeCall* call, XmlNode* node) {
  Player& player = *call->player;
  switch (call->methodIndex) {
    case kCloneNode: {
      const bool deep = call->argc > 0 && ToBoolean(player, call->argv[0].LookThrough());
      XmlNode* copy = node->Clone(player, deep);
      // If cloning fails the result is left unset, rather than becoming null as SetNodeResult
      // would make it.
      if (copy != nullptr) SetNodeResult(call, copy);
      break;
    }
    case kRemoveNode:
      // Removal goes through the parent, which holds the child list; for a node without a parent
      // the call does nothing.
      if (node->parent() != nullptr) node->parent()->RemoveChild(player, node);
      break;
    case kInsertBefore: {
      if (call->argc < 2) break;
      XmlNode* newChild = XmlNodeOfValue(player, call->argv[0]);
      if (newChild == nullptr) break;
      const ScriptValue ref = call->argv[1].LookThrough();
      // A null reference makes the call do nothing, while any other value that is not a node,
      // undefined for example, leads to appending at the end.
      if (ref.IsNull()) break;
      XmlNode* refChild = XmlNodeOfValue(player, ref);
      if (refChild == nullptr) {
        node->AppendChild(player, newChild);
      } else {
        node->InsertBefore(player, newChild, refChild);
      }
      break;
    }
    case kAppendChild:
      if (call->argc > 0) node->AppendChild(player, XmlNodeOfValue(player, call->argv[0]));
      break;
    case kHasChildNodes:
      call->result.SetBool(node->childCount() > 0);
      break;
    case kToString: {
      std::u16string out;
      out.reserve(128);
      // A document is also a node, so it is tested for first: SerializeDocument puts the
      // declaration and doctype in front, which a plain node does not have.
      XmlDocument* document = XmlDocumentOfValue(player, call->thisValue);
      if (document != nullptr) {
        document->SerializeDocument(player, &out);
      } else {
        node->Serialize(player, &out);
      }
      ScriptString* s = NewXmlString(player, out);
      if (s != nullptr) call->result.SetString(s);
      break;
    }
    case kGetNamespaceForPrefix: {
      // Null is set before the checks, so a missing argument, an unknown prefix and a namespace
      // that is an empty string all answer null.
      call->result.word = kNullWord;
      if (!Present(call, 0)) break;
      const std::u16string_view prefix = XmlUnits(ArgumentString(call, 0));
      ScriptString* uri = node->FindNamespaceForPrefix(player, prefix.data(), prefix.size());
      if (uri != nullptr && uri->length() > 0) call->result.SetString(uri);
      break;
    }
    case kGetPrefixForNamespace:
      call->result.word = kNullWord;
      if (!Present(call, 0)) break;
      // In contrast to the namespace lookup above, an empty prefix is returned as an empty string;
      // only a null result turns into null.
      SetStringOrNull(call, node->FindPrefixForNamespace(player, ArgumentString(call, 0)));
      break;
    default:
      break;
  }
}

void DocumentMethod(NativeCall* call, XmlDocument* document) {
  Player& player = *call->player;
  // An absent or undefined argument leaves the document untouched, so parseXML without text keeps
  // the existing tree.
  if (!Present(call, 0)) return;
  ScriptString* text = ArgumentString(call, 0);
  if (text == nullptr) return;
  if (call->methodIndex == kParseXml) {
    document->Parse(player, text);
    return;
  }
  // The new node is returned without a parent; it joins the tree only when the script appends or
  // inserts it.
  XmlNode* node = XmlNode::Make(player, call->methodIndex == kCreateElement ? kXmlElementNode : kXmlTextNode);
  if (node == nullptr) return;
  if (call->methodIndex == kCreateElement) {
    node->SetName(text);
  } else {
    node->SetValue(text);
  }
  SetNodeResult(call, node);
}

// The own value of a property of the object's prototype, when not undefined.
bool PrototypeOwnValue(Player& player, ScriptObject* object, const char* name, ScriptValue* out) {
  ScriptObject* prototype = object != nullptr ? object->GetPrototype(player) : nullptr;
  // Only the immediate prototype's own entry is looked at, not the rest of the chain, and out is
  // written only when the function returns true.
  PropEntry* own = prototype != nullptr ? prototype->FindSlotForVersion(player, player.InternNarrow(name, 8)) : nullptr;
  if (own == nullptr || own->value.LookThrough().IsUndefined()) return false;
  *out = own->value.LookThrough();
  return true;
}

// A write to a document property of an object that is no document (a
// prototype, say) keeps the value in that object's own entry, where
// documents inheriting from it find it.
void StoreOwnValue(Player& player, NativeCall* call, const char* name) {
  ScriptValue self = call->thisValue.LookThrough();
  if (!self.IsObject() || call->argc < 1) return;
  ScriptObject* object = self.Object();
  PropEntry* own = object->FindSlotForVersion(player, player.InternNarrow(name, 8));
  // Only an entry that already exists is updated; an object without one for this property is left
  // as it is.
  if (own != nullptr) object->StoreEntryValue(player, own, call->argv[0].LookThrough());
}

void XmlDocumentProperty(NativeCall* call) {
  Player& player = *call->player;
  // The low bit of the index tells setter from getter and the rest is the property: index 5 is
  // property 2, ignoreWhite, being set.
  const int property = call->methodIndex / 2;
  const bool set = (call->methodIndex & 1) != 0;
  XmlDocument* document = XmlDocumentOfValue(player, call->thisValue);
  if (document == nullptr) {
    // The property number is checked before it indexes the name table. Reads from an object that
    // is no document leave the result unset.
    if (set && property >= 0 && property <= kXmlDecl) StoreOwnValue(player, call, kDocumentPropertyNames[property]);
    return;
  }
  if (set) {
    if (call->argc < 1) return;
    const ScriptValue v = call->argv[0].LookThrough();
    // Writing undefined is ignored for every document property, so it cannot be used to clear one.
    if (v.IsUndefined()) return;
    switch (property) {
      case kContentType:
        document->SetContentType(ValueToScriptString(player, v));
        // From here on the document's own content type is returned and the prototype's value is no
        // longer consulted, as long as the string is not null.
        document->contentTypeInherited = false;
        break;
      case kDocTypeDecl:
        document->SetDocTypeDecl(ValueToScriptString(player, v));
        break;
      case kIgnoreWhite:
        // Either choice replaces the mode that defers to the prototype, so a later change on the
        // prototype no longer affects this document.
        document->ignoreWhiteMode = ToBoolean(player, v) ? XmlDocument::kIgnoreWhite : XmlDocument::kKeepWhite;
        break;
      case kLoaded:
        document->loaded = ToBoolean(player, v) ? 1 : 0;
        break;
      case kStatus:
        // The status can be any number a script writes; it is reduced to its low 32 bits, and the
        // next parse overwrites it.
        document->status = TruncateToLow32(ValueToNumber(player, v));
        break;
      case kXmlDecl:
        document->SetXmlDecl(ValueToScriptString(player, v));
        break;
      default:
        break;
    }
    return;
  }
  switch (property) {
    case kContentType: {
      ScriptValue inherited;
      // The content type is searched in three steps: the document's own value, then, from version
      // 6 on, the own value of its prototype, and last the built-in default.
      if (!document->contentTypeInherited && document->contentType() != nullptr) {
        call->result.SetString(document->contentType());
      } else if (player.GetCurrentVersion() >= 6 &&
                 PrototypeOwnValue(player, document->scriptObject(), "contentType", &inherited)) {
        ScriptString* s = ValueToScriptString(player, inherited);
        if (s != nullptr) call->result.SetString(s);
      } else {
        call->result.SetStringCopy(player, kDefaultContentType, 8);
      }
      break;
    }
    case kDocTypeDecl:
      if (document->docTypeDecl() != nullptr) call->result.SetString(document->docTypeDecl());
      break;
    case kIgnoreWhite:
      // Asks the document instead of reading the stored mode, so the script sees the same answer
      // that Parse would use, prototype fallback included.
      call->result.SetBool(document->IgnoreWhite(player));
      break;
    case kLoaded:
      // loaded has three states. A negative value means it was never set, and the result then
      // stays unset instead of becoming false.
      if (document->loaded >= 0) call->result.SetBool(document->loaded != 0);
      break;
    case kStatus:
      call->result.SetNumber(player, document->status);
      break;
    case kXmlDecl:
      if (document->xmlDecl() != nullptr) call->result.SetString(document->xmlDecl());
      break;
    default:
      break;
  }
}

void XmlNodeProperty(NativeCall* call) {
  Player& player = *call->player;
  XmlNode* node = XmlNodeOfValue(player, call->thisValue);
  if (node == nullptr) return;
  const int property = call->methodIndex / 2;
  if ((call->methodIndex & 1) != 0) {
    if (call->argc < 1) return;
    const ScriptValue v = call->argv[0].LookThrough();
    // Only attributes, nodeName and nodeValue can be written; writes to the other properties are
    // dropped silently. An object assigned to attributes has its entries copied into the node, and
    // a value that is not an object is ignored.
    if (property == kAttributes) {
      if (v.IsObject()) node->CopyAttributesFrom(player, v.Object());
    } else if (property == kNodeName && !v.IsUndefined()) {
      node->SetName(ValueToScriptString(player, v));
    } else if (property == kNodeValue && !v.IsUndefined()) {
      node->SetValue(ValueToScriptString(player, v));
    }
    return;
  }
  switch (property) {
    case kAttributes:
    // When no object can be obtained for these two the result is left unset, whereas the link
    // properties below answer null.
    case kChildNodes: {
      ScriptObject* object = property == kAttributes ? node->GetAttributes(player) : node->GetChildNodes(player);
      if (object != nullptr) call->result.SetObject(player, object);
      break;
    }
    case kFirstChild: SetNodeResult(call, node->firstChild()); break;
    case kLastChild: SetNodeResult(call, node->lastChild()); break;
    case kNextSibling: SetNodeResult(call, node->nextSibling()); break;
    case kPreviousSibling: SetNodeResult(call, node->previousSibling()); break;
    case kParentNode: SetNodeResult(call, node->parent()); break;
    case kNodeName: SetStringOrNull(call, node->nodeName()); break;
    case kNodeType: call->result.SetNumber(player, double(node->nodeType())); break;
    case kNodeValue: SetStringOrNull(call, node->nodeValue()); break;
    case kPrefix: SetStringOrNull(call, node->Prefix(player)); break;
    case kLocalName: SetStringOrNull(call, node->LocalName(player)); break;
    case kNamespaceUri: SetStringOrNull(call, node->NamespaceUri(player)); break;
    default: break;
  }
}

}  // namespace

// Creates a document, ties it to an existing script object and parses any initial text. It returns
// false only when the document cannot be created; parse errors show up in its status.
bool MakeXmlDocument(PlayerCore& player, ScriptObject* object, ScriptString* text) {
  XmlDocument* document = XmlDocument::Make(player);
  if (document == nullptr) return false;
  // Binding has to come before Parse: IgnoreWhite finds the prototype through the bound script
  // object, and RegisterId stores elements by id on the document's object.
  document->Bind(player, object);
  AddXmlDocumentProperties(player, object);
  if (text != nullptr && text->length() > 0) document->Parse(player, text);
  return true;
}

void AddXmlNodeProperties(PlayerCore& player, ScriptObject* object) {
  // The accessors start at index 0, which is what lets XmlNodeProperty recover the property by
  // halving the index.
  AddNativePropertiesWith(player, ScriptValue::Tagged(object, kTagObject), kNodePropertyNames, &XmlNodeProperty, 0);
}

void AddXmlDocumentProperties(PlayerCore& player, ScriptObject* object) {
  AddNativePropertiesWith(player, ScriptValue::Tagged(object, kTagObject), kDocumentPropertyNames,
                          &XmlDocumentProperty, 0);
}

void XmlNatives(NativeCall* call) {
  Player& player = *call->player;
  switch (call->methodIndex) {
    case kNodeConstructor:
      ConstructNode(call);
      return;
    case kXmlConstructor:
      ConstructDocument(call);
      return;
    case kLoadVarsConstructor: {
      const ScriptValue self = call->thisValue.LookThrough();
      // The LoadVars constructor only marks the object with its class code; no node or document is
      // created. Called without new it does nothing.
      if (call->isConstruct && self.IsObject()) self.Object()->setClassCode(kClassLoadVars);
      return;
    }
    case kCreateElement:
    case kCreateTextNode:
    case kParseXml: {
      XmlDocument* document = XmlDocumentOfValue(player, call->thisValue);
      // A plain node as this is ignored here, because these methods need a document.
      if (document != nullptr) DocumentMethod(call, document);
      return;
    }
    // Takes the remaining node methods for nodes and documents alike. An unknown index also
    // arrives here, and NodeMethod ignores it.
    default: {
      XmlNode* node = XmlNodeOfValue(player, call->thisValue);
      if (node != nullptr) NodeMethod(call, node);
      return;
    }
  }
}

}  // namespace vxm
