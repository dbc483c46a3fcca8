// AmfClassServices: what the AMF0 reader and writer need of the player's
// classes — the "Object" class for the objects read, and the class registry
// of the running security domain for typed objects. A serializer without
// services reads bare objects and writes no typed objects.
#pragma once

namespace vxm {

class ScriptObject;
class ScriptString;

class AmfClassServices {
 public:
  virtual ~AmfClassServices() = default;
  // Gives object the class of that name on the global object (its
  // `constructor` and `__proto__`); nothing when the class is missing.
  virtual void SetObjectClass(ScriptObject* object, const char* className) = 0;
  // The constructor registered under symbol in the running domain, or null.
  virtual ScriptObject* FindRegisteredClass(const char* symbol) = 0;
  // Calls constructor on object as a constructor without arguments, runs
  // what the call queued, and drops its result.
  virtual void ConstructObject(ScriptObject* constructor, ScriptObject* object) = 0;
  // Builds object's XML tree from text as the XML class does for its source
  // (the node behind it, its document accessors); nothing without the class.
  virtual void ParseXml(ScriptObject* object, ScriptString* text) = 0;
};

}  // namespace vxm
