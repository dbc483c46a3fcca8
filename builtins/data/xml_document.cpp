// Parsing a document from script text and writing it back.
#include <vector>

#include "builtins/data/xml_node.h"
#include "builtins/data/xml_strings.h"
#include "core/script/conversions.h"
#include "player/actions/use_codepage.h"
#include "core/script/prop_entry.h"
#include "core/script/script_heap.h"
#include "core/script/script_object.h"
#include "core/script/script_string.h"
#include "net/xml_tokenizer.h"
#include "player/player_core.h"

namespace vxm {

namespace {

// A missing or empty node name matches nothing, not even an empty end tag. The document node,
// whose name Parse clears, can therefore never be closed by a tag.
bool SameName(ScriptString* a, std::u16string_view b) {
  return a != nullptr && a->length() > 0 && XmlUnits(a) == b;
}

}  // namespace

XmlDocument* XmlDocument::Make(PlayerCore& player) { return new (player.collector()) XmlDocument(); }

// A mode set on the document itself wins. Otherwise the prototype's own ignoreWhite entry is read
// at each call, so setting it on the prototype affects documents that already exist; a missing or
// undefined entry means white space is kept.
bool XmlDocument::IgnoreWhite(PlayerCore& player) const {
  if (ignoreWhiteMode == kIgnoreWhite) return true;
  if (ignoreWhiteMode == kKeepWhite) return false;
  ScriptObject* self = scriptObject();
  ScriptObject* prototype = self != nullptr ? self->GetPrototype(player) : nullptr;
  PropEntry* own = prototype != nullptr
                       ? prototype->FindSlotForVersion(player, player.InternNarrow("ignoreWhite", 8))
                       : nullptr;
  return own != nullptr && !own->value.LookThrough().IsUndefined() && ToBoolean(player, own->value.LookThrough());
}

// Makes an element reachable from the document by its id attribute. For id "x", version 8 and
// later store it as idMap.x on the document object, earlier versions directly as property x. A
// missing or empty id registers nothing.
void XmlDocument::RegisterId(PlayerCore& player, XmlNode* element) {
  ScriptObject* attributes = element->attributes();
  if (attributes == nullptr) return;
  PropEntry* id = attributes->FindSlotForVersion(player, player.InternNarrow("id", 8));
  if (id == nullptr) return;
  ScriptString* text = ValueToScriptString(player, id->value.LookThrough());
  if (text == nullptr || text->length() == 0) return;
  ScriptObject* documentObject = GetScriptObject(player);
  ScriptObject* elementObject = element->GetScriptObject(player);
  if (documentObject == nullptr || elementObject == nullptr) return;
  ScriptObject* holder = documentObject;
  if (player.GetCurrentVersion() >= 8) {
    ScriptValue mapName = player.InternNarrow("idMap", 8);
    PropEntry* map = documentObject->FindSlotForVersion(player, mapName);
    // An idMap that is already an object is reused, entries from earlier parses included; one
    // holding any other type of value is replaced by a new object.
    if (map != nullptr && map->value.LookThrough().IsObject()) {
      holder = map->value.LookThrough().Object();
    } else {
      holder = NewScriptObject(player, 0);
      if (holder == nullptr) return;
      documentObject->PutProperty(player, mapName, ScriptValue::Tagged(holder, kTagObject), 0);
    }
  }
  holder->PutProperty(player, player.InternStringValue(text), ScriptValue::Tagged(elementObject, kTagObject), 0);
}

// Resets this node to an empty, parentless element and rebuilds the tree beneath it. current is
// the innermost open element, starting at the document itself, and status records how the parse
// ended. Nodes built before an error stay in the tree.
void XmlDocument::Parse(PlayerCore& player, ScriptString* text) {
  const int version = player.GetCurrentVersion();
  SetName(nullptr);
  SetValue(nullptr);
  SetXmlDecl(nullptr);
  SetDocTypeDecl(nullptr);
  // The document must be the root while parsing: the end-tag handling climbs through parent() and
  // relies on the climb ending at this node.
  if (parent() != nullptr) parent()->RemoveChild(player, this);
  DetachChildren(player);
  if (attributes() != nullptr) ScriptObject::ReleaseRefSlot(this, &attributes_, nullptr);
  nodeType_ = kXmlElementNode;

  const uint16_t* units = text != nullptr ? text->Chars() : nullptr;
  XmlTokenizerRules rules{version, IsUseCodepage(player), IgnoreWhite(player), false};
  XmlTokenizerW tokenizer(units, units != nullptr ? text->length() : 0, rules);
  XmlTokenW token;
  XmlNode* current = this;
  int code;
  status = kXmlParsed;
  // Parsed nodes appear in script only through the childNodes arrays, which
  // are brought up to date once at the end.
  while ((code = tokenizer.NextToken(&token)) == kXmlTokenRead) {
    XmlNode* node = nullptr;
    switch (token.kind) {
      case kXmlDeclaration: {
        // Several declarations are joined into one string in the order they appear, while a later
        // doctype replaces an earlier one.
        std::u16string joined(XmlUnits(xmlDecl()));
        joined += token.text;
        SetXmlDecl(NewXmlString(player, joined));
        // Version 5 also puts an empty-valued node into the tree for a declaration or doctype. In
        // other versions node stays null on purpose, which the check after the switch must not
        // take for a failed allocation.
        if (version == 5) node = XmlNode::Make(player, kXmlDeclarationNode);
        if (node != nullptr) node->SetValue(player.emptyString());
        break;
      }
      case kXmlDoctype:
        SetDocTypeDecl(NewXmlString(player, token.text));
        if (version == 5) node = XmlNode::Make(player, kXmlDoctypeNode);
        if (node != nullptr) node->SetValue(player.emptyString());
        break;
      case kXmlElement:
        // End tags arrive as element tokens whose text starts with a slash.
        if (!token.text.empty() && token.text[0] == '/') {
          const std::u16string_view name = std::u16string_view(token.text).substr(1);
          if (current != this && SameName(current->nodeName(), name)) {
            current = current->parent();
            continue;
          }
          XmlNode* parent = current->parent();
          // A wrong end tag ends the parse. In <a><b></a> the open element is b and its parent a
          // matches, so b counts as unclosed; in <a></b> neither matches, so the end tag itself is
          // unmatched.
          status = parent != nullptr && SameName(parent->nodeName(), name) ? kXmlUnclosedElement : kXmlUnmatchedEndTag;
          // The early return needs its own refresh, or the nodes parsed so far would not show up
          // in childNodes.
          RefreshChildNodes(player);
          return;
        }
        node = XmlNode::Make(player, kXmlElementNode);
        if (node == nullptr) break;
        node->SetName(NewXmlString(player, token.text));
        node->SetAttributesFromToken(player, token);
        break;
      default:  // text and CDATA
        node = XmlNode::Make(player, kXmlTextNode);
        if (node != nullptr) node->SetValue(NewXmlString(player, token.text));
        break;
    }
    if (node == nullptr) {
      if (token.kind == kXmlElement || token.kind == kXmlText || token.kind == kXmlCdata || version == 5) {
        status = kXmlOutOfMemory;
      }
      continue;
    }
    if (!current->AppendParsed(player, node)) {
      status = kXmlOutOfMemory;
      // Parsing goes on after a failure, but an element that could not be appended never becomes
      // current, so its content lands in the enclosing element.
      continue;
    }
    if (token.kind == kXmlElement) {
      if (!token.selfClosing) current = node;
      RegisterId(player, node);
    }
  }
  // A tokenizer error overrides whatever status was set before. Elements left open at the end of
  // the input are reported only when nothing else went wrong.
  if (code != kXmlEndOfInput) {
    status = code;
  } else if (status == kXmlParsed && current != this) {
    status = kXmlUnclosedElement;
  }
  RefreshChildNodes(player);
}

// The declaration and doctype are kept as strings outside the tree, so they are written first,
// ahead of the nodes.
void XmlDocument::SerializeDocument(PlayerCore& player, std::u16string* out) const {
  out->append(XmlUnits(xmlDecl()));
  out->append(XmlUnits(docTypeDecl()));
  Serialize(player, out);
}

}  // namespace vxm
