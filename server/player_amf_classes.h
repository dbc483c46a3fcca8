// PlayerAmfClasses: the AMF0 serializer's class services answered by a
// player — its global object's classes and its running domain's registry,
// with registered constructors run through the interpreter.
#pragma once

#include "server/amf_class_services.h"

namespace vxm {

class Player;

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
