// PlayerAmfClasses: the AMF0 serializer's class services answered by a
// player — its global object's classes and its running domain's registry,
// with registered constructors run through the interpreter.
#pragma once

#include "server/amf/amf_class_services.h"

namespace vxm {

class Player;
class PlayerCore;
class ScriptObject;
class ScriptString;

// Fills an object with the XML document parsed from text. The XML class
// lives above this layer; the natives install it (null until then, when
// XML values read back as plain objects).
using XmlDocumentMaker = bool (*)(PlayerCore& player, ScriptObject* object, ScriptString* text);
void InstallXmlDocumentMaker(XmlDocumentMaker maker);

class PlayerAmfClasses : public AmfClassServices {
 public:
  explicit PlayerAmfClasses(Player& player) : player_(player) {}

  void SetObjectClass(ScriptObject* object, const char* className) override;
  ScriptObject* FindRegisteredClass(const char* symbol) override;
  void ConstructObject(ScriptObject* constructor, ScriptObject* object) override;
  void ParseXml(ScriptObject* object, ScriptString* text) override;

 private:
  Player& player_;
};

}  // namespace vxm
