// A script function the host may call by name (ExternalInterface
// addCallback): kept as a collector root so that its function and object
// stay alive while it is registered.
#pragma once

#include "core/memory/gc_root.h"
#include "core/script/script_value.h"

namespace vxm {

class Player;
struct SecurityContext;

struct HostCallback : GcRoot {
  HostCallback(Player* owner, const char* callbackName, const SecurityContext* context, ScriptValue fn,
               ScriptValue self);
  ~HostCallback() override;

  // Calls the function with the request text as its one argument and this
  // object as its this; the reply is the string form of its result, as new
  // MemAlloc text (null without memory).
  char* Invoke(const char* request);

  Player* player;
  char* name = nullptr;  // owned copy; null when it could not be made
  const SecurityContext* security;
  ScriptValue function;
  HostCallback* next = nullptr;
  ScriptValue thisObject;
};

// Registers a callback (the list is newest first, names compared exactly):
// a name held by a context that the new one may not access stays with it
// (the new callback is destroyed, false); otherwise the new one takes the
// name's place (the old one destroyed) or the head of the list.
bool RegisterHostCallback(Player& player, HostCallback* callback);
// The callback of a name, or null.
HostCallback* FindHostCallback(Player& player, const char* name);
// Destroys every callback of the player (its end).
void DestroyHostCallbacks(Player& player);

}  // namespace vxm
