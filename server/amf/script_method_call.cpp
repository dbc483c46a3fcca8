/*
 * Finds a function member by name, runs it on the interpreter's stack and brings the stack back to
 * its earlier depth. CallSystemOnStatus uses the same path with a single argument, and
 * ScriptValueText gives callers the text of a value as a std::string.
 */
#include "server/amf/script_method_call.h"

#include "core/memory/mem_alloc.h"
#include "core/script/conversions.h"
#include "core/script/member_lookup.h"
#include "core/script/prop_entry.h"
#include "core/script/script_object.h"
#include "core/script/value_stack.h"
#include "player/interpreter/action_interpreter.h"
#include "player/interpreter/function_call.h"
#include "player/interpreter/interpreter_state.h"
#include "player/player.h"

namespace vxm {

bool CallScriptMethod(Player& player, ScriptObject* target, const char* name, const ScriptValue* args, int count,
                      ScriptValue* result) {
  if (target == nullptr || name == nullptr) return false;
  ScriptValue function = ScriptValue::Undefined();
  if (GetMemberByCName(player, target, name, &function, 0, nullptr) == 0 || !function.IsObject() ||
      !function.Object()->IsFunction()) {
    return false;
  }
  InterpreterState* state = GetInterpreterState(player);
  if (state == nullptr || state->stack() == nullptr) return false;
  ValueStack& stack = *state->stack();
  const uint32_t depth = stack.count();
  // The function stays reachable while it runs, even if it removes itself.
  if (!stack.Push(function)) return false;
  // The first argument ends on top.
  for (int i = count - 1; i >= 0; --i) {
    if (!stack.Push(args[i])) {
      stack.Truncate(depth);
      return false;
    }
  }
  // The function itself raises the count by one. From a depth of 5, a count above 6 after the call
  // means that a result lies on top of the function.
  if (CallFunctionAndRun(player, target, nullptr, player.InternCString(name), count, function.Object()) &&
      stack.count() > depth + 1) {
    ScriptValue value = stack.Pop();
    // The popped value is owned here: it passes to *result, whose old value is cleared first, or
    // is released when no result is wanted.
    if (result != nullptr) {
      result->Clear();
      *result = value;
    } else {
      value.ReleaseRef();
    }
  }
  stack.Truncate(depth);
  if (player.scriptNesting == 0) ActionInterpreter::DoActions(player, false);
  // Reached whenever the function was found and pushed, even if the run reported failure; *result
  // is then left unchanged.
  return true;
}

std::string ScriptValueText(Player& player, ScriptValue value) {
  // The returned buffer belongs to this function, which frees it after the copy. A null text
  // becomes an empty string.
  char* text = ValueToCString(player, value);
  std::string out = text != nullptr ? text : "";
  MemFree(text);
  return out;
}

bool CallSystemOnStatus(Player& player, ScriptValue info) {
  ScriptObject* global = player.GetGlobalObject(true);
  if (global == nullptr) return false;
  PropEntry* system = global->GetPropertyByName(player, "System");
  ScriptObject* target = system != nullptr && system->value.IsObject() ? system->value.Object() : global;
  return CallScriptMethod(player, target, "onStatus", &info, 1, nullptr);
}

}  // namespace vxm
