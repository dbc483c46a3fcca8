/*
 * Answers the serializer's class requests from a player, which is held by reference and must
 * outlive this object. Naming and finding classes are plain calls on the player, while
 * construction goes through the interpreter and its shared stack. XML text goes to a maker
 * function that is one setting for the whole process.
 */
#include "server/amf/player_amf_classes.h"

#include "player/interpreter/action_interpreter.h"
#include "player/interpreter/function_call.h"
#include "player/interpreter/interpreter_state.h"
#include "core/script/value_stack.h"
#include "player/player.h"

namespace vxm {

void PlayerAmfClasses::SetObjectClass(ScriptObject* object, const char* className) {
  player_.SetObjectClassByName(object, className, false);
}

ScriptObject* PlayerAmfClasses::FindRegisteredClass(const char* symbol) {
  return player_.FindRegisteredClass(symbol);
}

void PlayerAmfClasses::ConstructObject(ScriptObject* constructor, ScriptObject* object) {
  InterpreterState* state = GetInterpreterState(player_);
  if (state == nullptr) return;
  ValueStack& stack = *state->stack();
  // Depth to return to: if it was 5 and the constructor leaves a result, the count of 6 is cut
  // back to 5.
  uint32_t before = stack.count();
  int prepared = CallFunction(player_, object, nullptr, ScriptValue::Undefined(), 0, true, constructor, 0, false);
  if (prepared == 1) ActionInterpreter::DoActions(player_, true);
  // The call's result is not wanted; an aborted call left nothing.
  if (stack.count() > before) stack.Truncate(before);
}

namespace {
XmlDocumentMaker g_xmlDocumentMaker = nullptr;
}  // namespace

void InstallXmlDocumentMaker(XmlDocumentMaker maker) { g_xmlDocumentMaker = maker; }

void PlayerAmfClasses::ParseXml(ScriptObject* object, ScriptString* text) {
  if (g_xmlDocumentMaker != nullptr) g_xmlDocumentMaker(player_, object, text);
}

}  // namespace vxm
