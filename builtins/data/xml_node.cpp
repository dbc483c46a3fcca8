/*
 * Builds and edits a tree of markup nodes and keeps three views of each node's children in step:
 * the children_ array, the first/last/next/previous links and, once a script has asked for it, a
 * childNodes array. The children_ array is the master copy; edits change it first, then the links
 * are updated and the script array is refilled from it. Script objects, attribute objects and
 * childNodes arrays are made on demand, and a node's script object points back to it through its
 * native data. Serialising, cloning and namespace lookup read children_, attributes_ and the
 * parent links directly, so they work on nodes no script has touched.
 */
#include "builtins/data/xml_node.h"

#include <cstring>
#include <utility>
#include <vector>

#include "builtins/data/xml_strings.h"
#include "core/script/conversions.h"
#include "player/interpreter/global_object.h"
#include "core/script/prop_entry.h"
#include "core/script/script_heap.h"
#include "core/script/script_object.h"
#include "core/script/script_string.h"
#include "net/xml_tokenizer.h"
#include "player/player_core.h"

namespace vxm {

namespace {

// Declaration nodes of version-5 trees stand outside the sibling chains.
bool Linkable(PlayerCore& player, const XmlNode* node) {
  // In any other version every node is linkable, whatever its type. A node that is not still takes
  // a slot in children_ and counts in count_, so walks by index meet it while walks along
  // firstChild and nextSibling pass it by.
  return !(player.GetCurrentVersion() == 5 &&
           (node->nodeType() == kXmlDeclarationNode || node->nodeType() == kXmlDoctypeNode));
}

// A property counts as a namespace declaration when its name and "xmlns"
// agree up to the end of the shorter one; "xmlns:p" binds p, others the
// default prefix.
bool IsNamespaceDeclaration(std::u16string_view name, std::u16string_view* prefix) {
  static constexpr std::u16string_view kXmlns = u"xmlns";
  const size_t n = name.size() < kXmlns.size() ? name.size() : kXmlns.size();
  // For "xmlns:p", five characters are compared and the size 7 with ':' at index 5 gives the
  // prefix "p". "xmlns" and "xmlnsfoo" also match but give the empty prefix, because neither has a
  // ':' at index 5.
  if (name.substr(0, n) != kXmlns.substr(0, n)) return false;
  *prefix = name.size() > 6 && name[5] == ':' ? name.substr(6) : std::u16string_view();
  return true;
}

}  // namespace

XmlNode* XmlNode::Make(PlayerCore& player, uint32_t type) {
  return new (player.collector()) XmlNode(type, false);
}

XmlNode::~XmlNode() {
  // Counted references matter only outside a sweep: what they point to may
  // die in the same sweep.
  if (!GcOf(this)->collecting()) {
    for (ScriptObject* counted : {attributes_, childNodes_, scriptObject_}) {
      if (counted != nullptr) counted->Release();
    }
  }
  attributes_ = childNodes_ = scriptObject_ = nullptr;
}

// The object passed to the barrier is this, so call Store on the node that owns the field, as in
// c->Store(&c->next_, ...), even when another node is doing the edit. StoreString follows the same
// rule.
void XmlNode::Store(XmlNode** field, XmlNode* value) { GcStoreWord(GcOf(this), this, field, value); }

void XmlNode::StoreString(ScriptString** field, ScriptString* value) { GcStoreWord(GcOf(this), this, field, value); }

// The prefix, local name and namespace are all worked out from nodeName_, so a new name must drop
// them or Prefix and NamespaceUri would go on answering for the old one.
void XmlNode::SetName(ScriptString* name) {
  StoreString(&nodeName_, name);
  ClearNamespaceCaches();
}

void XmlNode::SetValue(ScriptString* value) { StoreString(&nodeValue_, value); }

void XmlNode::ClearNamespaceCaches() {
  StoreString(&prefix_, nullptr);
  StoreString(&localName_, nullptr);
  StoreString(&namespaceUri_, nullptr);
  prefixRead_ = namespaceRead_ = false;
}

ScriptObject* XmlNode::GetScriptObject(PlayerCore& player) {
  // Later calls return the object bound by the first one, so scripts see one identity per node.
  if (scriptObject_ != nullptr) return scriptObject_;
  if (player.GetCurrentVersion() != 5 && (nodeType_ == kXmlDeclarationNode || nodeType_ == kXmlDoctypeNode)) {
    return nullptr;
  }
  ScriptObject* object = NewScriptObject(player, 0);
  if (object == nullptr) return nullptr;
  player.SetObjectClassByName(object, "XMLNode", false);
  // Binding fills scriptObject_ and the native data, so the object already leads back to this node
  // when its properties are added.
  Bind(player, object);
  AddXmlNodeProperties(player, object);
  return object;
}

void XmlNode::Bind(PlayerCore& player, ScriptObject* object) {
  (void)player;
  object->SetNativeData(reinterpret_cast<uintptr_t>(this));
  object->setClassCode(isDocument_ ? kClassXmlDocument : kClassXmlNodeAlt);
  // scriptObject_ is a counted slot, matched by the Release in the destructor, so it is set
  // through ReleaseRefSlot and not through Store.
  ScriptObject::ReleaseRefSlot(this, &scriptObject_, object);
}

ScriptObject* XmlNode::GetAttributes(PlayerCore& player) {
  if (attributes_ == nullptr) {
    ScriptObject* object = NewScriptObject(player, 0);
    if (object == nullptr) return nullptr;
    ScriptObject::ReleaseRefSlot(this, &attributes_, object);
  }
  return attributes_;
}

void XmlNode::CopyAttributesFrom(PlayerCore& player, ScriptObject* source) {
  // The copy is filled completely before the slot changes, so source may be this node's own
  // attributes object. A null source leaves the node with an empty attributes object, and a failed
  // allocation leaves the old one in place.
  ScriptObject* copy = NewScriptObject(player, source != nullptr ? source->count() : 0);
  if (copy == nullptr) return;
  if (source != nullptr) {
    PropIterator it;
    it.Init(source, false);
    while (PropEntry* e = it.Next()) {
      copy->PutProperty(player, ScriptValue::Name(e->NameString()), e->value.LookThrough(), 0);
    }
  }
  ScriptObject::ReleaseRefSlot(this, &attributes_, copy);
}

void XmlNode::SetAttributesFromToken(PlayerCore& player, const XmlTokenW& token) {
  // A tag without attributes leaves attributes_ null, which Serialize, Clone and FindDeclaration
  // take as nothing to visit.
  if (token.attributes.empty()) return;
  ScriptObject* attributes = GetAttributes(player);
  if (attributes == nullptr) return;
  // In the token's list order: from the last attribute of the tag to the
  // first, so a repeated name keeps the value of its first occurrence.
  for (auto it = token.attributes.rbegin(); it != token.attributes.rend(); ++it) {
    // InternWide receives only a pointer, so the name is copied into a buffer that ends in a zero
    // unit.
    std::vector<uint16_t> units(it->first.begin(), it->first.end());
    units.push_back(0);
    ScriptValue name = player.InternWide(units.data());
    ScriptString* value = NewXmlString(player, it->second.data(), it->second.size());
    // An attribute whose name or value could not be made is left out and the others are still
    // stored.
    if (value == nullptr || name.IsUndefined()) continue;
    ScriptValue v;
    v.SetString(value);
    attributes->PutProperty(player, name, v, 0);
  }
}

ScriptObject* XmlNode::GetChildNodes(PlayerCore& player) {
  if (childNodes_ == nullptr) {
    ScriptObject* array = NewArrayObject(player, count_);
    if (array == nullptr) return nullptr;
    // The array has to be in its slot before the refresh, which does nothing while childNodes_ is
    // null.
    ScriptObject::ReleaseRefSlot(this, &childNodes_, array);
    RefreshChildNodes(player);
  }
  return childNodes_;
}

void XmlNode::RefreshChildNodes(PlayerCore& player) {
  // Edits to a node whose childNodes was never read stop here and pay nothing for the script view.
  if (childNodes_ == nullptr) return;
  // The same array object is emptied and refilled, so a script that kept a reference to it sees
  // the edited list.
  childNodes_->SetLength(player, 0, false);
  for (uint32_t i = 0; i < count_; ++i) {
    XmlNode* c = children_[i];
    ScriptValue v = ScriptValue::Undefined();
    // Declaration and doctype nodes appear as undefined, which keeps script indices equal to those
    // of children_. The type is tested here because in version 5 GetScriptObject would return an
    // object for them.
    if (c->nodeType_ != kXmlDeclarationNode && c->nodeType_ != kXmlDoctypeNode) {
      ScriptObject* object = c->GetScriptObject(player);
      if (object != nullptr) v = ScriptValue::Tagged(object, kTagObject);
    }
    childNodes_->AppendElement(player, v, 0);
  }
}

// The capacity must be at least count_, since that many pointers are copied over. On failure the
// old array, count_ and capacity_ stay as they were.
bool XmlNode::GrowChildren(uint32_t capacity) {
  GarbageCollector* gc = GcOf(this);
  auto* grown = static_cast<XmlNode**>(GcAllocArray(gc, capacity, sizeof(XmlNode*), kGcZero | kGcTraced));
  if (grown == nullptr) return false;
  if (count_ > 0) std::memcpy(grown, children_, count_ * sizeof(XmlNode*));
  GcStoreWord(gc, this, &children_, grown);
  capacity_ = capacity;
  return true;
}

// Climbs from node through the parent links, so the cost is the depth of node and not the size of
// this subtree. A null node gives false.
bool XmlNode::IsSelfOrAncestorOf(const XmlNode* node) const {
  for (const XmlNode* n = node; n != nullptr; n = n->parent_) {
    if (n == this) return true;
  }
  return false;
}

// Rebuilds the links of all direct children from the order in children_. With children A, D, B
// where D is not linkable, A and B become neighbours and D keeps null links; if none is linkable,
// firstChild_ and lastChild_ both end up null.
void XmlNode::RelinkChildren(PlayerCore& player) {
  XmlNode* previous = nullptr;
  Store(&firstChild_, nullptr);
  for (uint32_t i = 0; i < count_; ++i) {
    XmlNode* c = children_[i];
    c->Store(&c->previous_, nullptr);
    c->Store(&c->next_, nullptr);
    if (!Linkable(player, c)) continue;
    if (previous == nullptr) {
      Store(&firstChild_, c);
    } else {
      previous->Store(&previous->next_, c);
      c->Store(&c->previous_, previous);
    }
    previous = c;
  }
  Store(&lastChild_, previous);
}

bool XmlNode::AppendParsed(PlayerCore& player, XmlNode* child) {
  // Capacity goes from 0 to 8, then 12, then 18. Growing by half each time keeps the total copying
  // linear in the number of children.
  if (count_ == capacity_ && !GrowChildren(capacity_ < 4 ? 8 : capacity_ + capacity_ / 2)) return false;
  // The slot lies inside the array, itself a collected block, so the array and not the node is
  // named as the holder.
  GcStoreWord(GcOf(children_), children_, &children_[count_], child);
  ++count_;
  child->Store(&child->parent_, this);
  if (!Linkable(player, child)) return true;
  // Only the tail is touched, so an append costs the same however many siblings there are; a full
  // relink here would make parsing a wide element quadratic.
  child->Store(&child->previous_, lastChild_);
  child->Store(&child->next_, nullptr);
  if (lastChild_ != nullptr) {
    lastChild_->Store(&lastChild_->next_, child);
  } else {
    Store(&firstChild_, child);
  }
  Store(&lastChild_, child);
  return true;
}

void XmlNode::TakeFromParent(PlayerCore& player) {
  if (parent_ != nullptr) parent_->RemoveChild(player, this);
}

void XmlNode::AppendChild(PlayerCore& player, XmlNode* child) {
  // Appending an ancestor, or the node itself, would close a loop in the parent links and the
  // upward walks would never end. A child that is already here stays at its present position and
  // does not move to the end.
  if (child == nullptr || child->IsSelfOrAncestorOf(this) || child->parent_ == this) return;
  child->TakeFromParent(player);
  AppendParsed(player, child);
  RefreshChildNodes(player);
}

void XmlNode::InsertBefore(PlayerCore& player, XmlNode* newChild, XmlNode* refChild) {
  if (newChild == nullptr || refChild == nullptr || refChild->parent_ != this || newChild->parent_ == this ||
      newChild->IsSelfOrAncestorOf(this)) {
    return;
  }
  // This edits another node's array, since newChild is known not to be a child of this one, so
  // refChild keeps its place here.
  newChild->TakeFromParent(player);
  if (count_ == capacity_ && !GrowChildren(capacity_ < 4 ? 8 : capacity_ + capacity_ / 2)) return;
  uint32_t at = 0;
  while (at < count_ && children_[at] != refChild) ++at;
  // Opens a gap at refChild's index: with A, B, C and refChild B, at is 1 and two pointers move,
  // giving A, new, B, C.
  std::memmove(children_ + at + 1, children_ + at, (count_ - at) * sizeof(XmlNode*));
  GcStoreWord(GcOf(children_), children_, &children_[at], newChild);
  ++count_;
  newChild->Store(&newChild->parent_, this);
  RelinkChildren(player);
  RefreshChildNodes(player);
}

void XmlNode::RemoveChild(PlayerCore& player, XmlNode* child) {
  if (child == nullptr || child->parent_ != this) return;
  uint32_t at = 0;
  while (at < count_ && children_[at] != child) ++at;
  if (at == count_) return;
  std::memmove(children_ + at, children_ + at + 1, (count_ - at - 1) * sizeof(XmlNode*));
  // After the move the last slot still repeats its neighbour: removing B from A, B, C leaves A, C,
  // C. Clearing it stops the array from holding on to a node that is no longer a child.
  children_[--count_] = nullptr;
  // An empty node gives up its array, and capacity_ must drop to 0 with it so that the next append
  // allocates again.
  if (count_ == 0) {
    GcStoreWord(GcOf(this), this, &children_, static_cast<XmlNode**>(nullptr));
    capacity_ = 0;
  }
  child->Store(&child->parent_, nullptr);
  child->Store(&child->previous_, nullptr);
  child->Store(&child->next_, nullptr);
  RelinkChildren(player);
  RefreshChildNodes(player);
}

// Clears every child's links in one pass and refreshes once, where calling RemoveChild in a loop
// would relink the rest each time. Only direct children are cut loose; their own subtrees stay
// whole.
void XmlNode::DetachChildren(PlayerCore& player) {
  for (uint32_t i = 0; i < count_; ++i) {
    XmlNode* c = children_[i];
    c->Store(&c->parent_, nullptr);
    c->Store(&c->previous_, nullptr);
    c->Store(&c->next_, nullptr);
  }
  GcStoreWord(GcOf(this), this, &children_, static_cast<XmlNode**>(nullptr));
  count_ = capacity_ = 0;
  Store(&firstChild_, nullptr);
  Store(&lastChild_, nullptr);
  RefreshChildNodes(player);
}

XmlNode* XmlNode::Clone(PlayerCore& player, bool deep) const {
  auto copyOne = [&player](const XmlNode* source) -> XmlNode* {
    XmlNode* copy = XmlNode::Make(player, source->nodeType_);
    if (copy == nullptr) return nullptr;
    // An element's copy takes the name and any other type takes the value. The strings are shared
    // with the source, while the attributes get an object of their own.
    if (source->nodeType_ == kXmlElementNode) {
      copy->SetName(source->nodeName_);
    } else {
      copy->SetValue(source->nodeValue_);
    }
    if (source->attributes_ != nullptr) copy->CopyAttributesFrom(player, source->attributes_);
    return copy;
  };
  XmlNode* root = copyOne(this);
  if (root == nullptr || !deep) return root;
  // Each pair is a node whose children still have to be copied into its copy.
  std::vector<std::pair<const XmlNode*, XmlNode*>> work{{this, root}};
  while (!work.empty()) {
    // The pair is taken by value because it is popped at once and the vector may reallocate when
    // children are pushed. The order in which pairs are handled does not matter, as one pass of
    // the loop appends all children of a node in order.
    auto [source, copy] = work.back();
    work.pop_back();
    for (uint32_t i = 0; i < source->count_; ++i) {
      XmlNode* c = copyOne(source->children_[i]);
      if (c == nullptr) continue;
      if (!copy->AppendParsed(player, c)) break;
      if (source->children_[i]->count_ > 0) work.emplace_back(source->children_[i], c);
    }
  }
  return root;
}

void XmlNode::Serialize(PlayerCore& player, std::u16string* out) const {
  auto appendEscaped = [&](ScriptString* s) {
    const std::u16string_view u = XmlUnits(s);
    AppendXmlEscaped(out, u.data(), u.size());
  };
  auto appendName = [&](ScriptString* s) { out->append(XmlUnits(s)); };
  // An element's opening part; true when it has children (its end tag follows them).
  auto open = [&](const XmlNode* n) {
    if (n->nodeType_ != kXmlElementNode) {
      if (n->nodeValue_ != nullptr) appendEscaped(n->nodeValue_);
      return false;
    }
    // A nameless element writes no tags of its own but its children are still written, so a
    // document node without a name yields just their markup.
    const bool named = n->nodeName_ != nullptr && n->nodeName_->length() > 0;
    if (named) {
      out->push_back('<');
      appendName(n->nodeName_);
    }
    if (n->attributes_ != nullptr) {
      PropIterator it;
      // Iterates as FindDeclaration does, most recent first. Parsed attributes were put in from
      // last to first, so they come out in the order of the tag.
      it.Init(n->attributes_, true);
      while (PropEntry* e = it.Next()) {
        out->push_back(' ');
        appendName(e->NameString());
        out->append(u"=\"");
        appendEscaped(ValueToScriptString(player, e->value.LookThrough()));
        out->push_back('"');
      }
    }
    if (n->count_ > 0) {
      if (named) out->push_back('>');
      return true;
    }
    if (named) out->append(u" />");
    return false;
  };
  auto close = [&](const XmlNode* n) {
    if (n->nodeName_ == nullptr || n->nodeName_->length() == 0) return;
    out->append(u"</");
    appendName(n->nodeName_);
    out->push_back('>');
  };
  if (!open(this)) return;
  std::vector<std::pair<const XmlNode*, uint32_t>> stack{{this, 0}};
  while (!stack.empty()) {
    // These are references into the stack, so next++ is remembered for the next round. The push
    // below may move the stack's storage, so node and next must not be used after it.
    auto& [node, next] = stack.back();
    if (next == node->count_) {
      close(node);
      stack.pop_back();
      continue;
    }
    const XmlNode* c = node->children_[next++];
    if (open(c)) stack.emplace_back(c, 0);
  }
}

namespace {

// Visits the namespace declarations from the node to the root, each node's
// most recent attribute first, until visit answers true; that answer's
// string (or null when none does).
template <class Visit>
ScriptString* FindDeclaration(const XmlNode* node, Visit visit) {
  for (const XmlNode* n = node; n != nullptr; n = n->parent()) {
    if (n->attributes() == nullptr) continue;
    PropIterator it;
    it.Init(n->attributes(), true);
    while (PropEntry* e = it.Next()) {
      std::u16string_view bound;
      if (!IsNamespaceDeclaration(XmlUnits(e->NameString()), &bound)) continue;
      if (ScriptString* found = visit(bound, e->value.LookThrough())) return found;
    }
  }
  return nullptr;
}

}  // namespace

ScriptString* XmlNode::FindNamespaceForPrefix(PlayerCore& player, const char16_t* prefix, size_t length) const {
  const std::u16string_view wanted(prefix, length);
  return FindDeclaration(this, [&](std::u16string_view bound, ScriptValue value) -> ScriptString* {
    // The search includes the node's own attributes, and the nearest matching declaration wins
    // over those of its ancestors.
    return bound == wanted ? ValueToScriptString(player, value) : nullptr;
  });
}

ScriptString* XmlNode::FindPrefixForNamespace(PlayerCore& player, ScriptString* uri) const {
  const std::u16string_view wanted = XmlUnits(uri);
  return FindDeclaration(this, [&](std::u16string_view bound, ScriptValue value) -> ScriptString* {
    // A default declaration yields an empty string, which callers can tell apart from the null
    // that means no declaration matched.
    return XmlUnits(ValueToScriptString(player, value)) == wanted ? NewXmlString(player, bound) : nullptr;
  });
}

ScriptString* XmlNode::Prefix(PlayerCore& player) {
  if (nodeName_ == nullptr) return nullptr;
  if (!prefixRead_) {
    const std::u16string_view name = XmlUnits(nodeName_);
    // Only the first ':' splits: "a:b:c" gives the prefix "a" and the local name "b:c". Without
    // one the prefix is empty and localName_ is the very string in nodeName_.
    const size_t colon = name.find(u':');
    StoreString(&prefix_, colon == name.npos ? player.emptyString() : NewXmlString(player, name.data(), colon));
    StoreString(&localName_, colon == name.npos ? nodeName_
                                                : NewXmlString(player, name.data() + colon + 1, name.size() - colon - 1));
    // Set only when both strings exist, so a failed allocation is tried again on the next call.
    prefixRead_ = prefix_ != nullptr && localName_ != nullptr;
  }
  return prefix_;
}

ScriptString* XmlNode::LocalName(PlayerCore& player) {
  // Prefix is called for its side effect of filling localName_ as well.
  return Prefix(player) != nullptr ? localName_ : nullptr;
}

ScriptString* XmlNode::NamespaceUri(PlayerCore& player) {
  if (nodeName_ == nullptr) return nullptr;
  if (!namespaceRead_) {
    ScriptString* prefix = Prefix(player);
    if (prefix == nullptr) return nullptr;
    const std::u16string_view p = XmlUnits(prefix);
    ScriptString* uri = FindNamespaceForPrefix(player, p.data(), p.size());
    // A prefix with no declaration is recorded as an empty string, so the walk to the root is not
    // repeated for it. Null is left for a missing name or a failed allocation.
    StoreString(&namespaceUri_, uri != nullptr ? uri : player.emptyString());
    namespaceRead_ = true;
  }
  return namespaceUri_;
}

XmlNode* XmlNodeOfValue(PlayerCore& player, ScriptValue value) {
  (void)player;
  ScriptValue v = value.LookThrough();
  if (!v.IsObject()) return nullptr;
  ScriptObject* object = v.Object();
  // The class code must be checked before the cast, because only these two codes mark objects
  // whose native data Bind set to a node.
  if (object->classCode() != kClassXmlDocument && object->classCode() != kClassXmlNodeAlt) return nullptr;
  return reinterpret_cast<XmlNode*>(object->rare().nativeData);
}

XmlDocument* XmlDocumentOfValue(PlayerCore& player, ScriptValue value) {
  XmlNode* node = XmlNodeOfValue(player, value);
  // The isDocument test is what makes the downcast valid. The node check comes first, as a
  // non-null node proves that the value holds an object whose class code can be read.
  if (node == nullptr || !node->isDocument() || value.LookThrough().Object()->classCode() != kClassXmlDocument) {
    return nullptr;
  }
  return static_cast<XmlDocument*>(node);
}

}  // namespace vxm
