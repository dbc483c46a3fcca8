/*
 * Keeps a linked list per player of script functions that the host calls by name.
 * RegisterHostCallback takes ownership of the callback whatever it returns, so after false the
 * caller's pointer is dead. A registered entry is found by FindHostCallback and run by Invoke,
 * until it is replaced or DestroyHostCallbacks ends the list.
 */
#include "player/host_callback.h"

#include <cstring>

#include "core/base/cstring_utils.h"
#include "core/memory/mem_alloc.h"
#include "core/script/conversions.h"
#include "player/player.h"
#include "player/security/movie_security.h"

namespace vxm {

HostCallback::HostCallback(Player* owner, const char* callbackName, const SecurityContext* context, ScriptValue fn,
                           ScriptValue self)
    : GcRoot(owner->collector()),
      player(owner),
      name(StrDup(callbackName != nullptr ? callbackName : "")),
      security(context),
      function(fn),
      thisObject(self) {}

HostCallback::~HostCallback() { MemFree(name); }

char* HostCallback::Invoke(const char* request) {
  ScriptValue argument;
  argument.SetStringCopy(*player, request != nullptr ? request : "", player->GetCurrentVersion());
  ScriptValue result = ScriptValue::Undefined();
  if (function.IsObject()) {
    player->CallFunction(function.Object(), thisObject.IsObject() ? thisObject.Object() : nullptr, &argument, 1,
                         &result);
    // Queued actions run before the result is turned into text, so the string form of an object
    // can reflect what they changed.
    player->RunPendingActions();
  }
  return ValueToCString(*player, result);
}

bool RegisterHostCallback(Player& player, HostCallback* callback) {
  ExternalInterfaceState* state = player.GetExternalInterfaceState();
  // A null name means its copy failed; it must not enter the list, where strcmp reads every name.
  if (state == nullptr || callback == nullptr || callback->name == nullptr) {
    delete callback;
    return false;
  }
  // Walking the links rather than the entries lets one assignment replace the head or a middle
  // entry alike.
  for (HostCallback** link = &state->callbacks; *link != nullptr; link = &(*link)->next) {
    HostCallback* old = *link;
    if (std::strcmp(old->name, callback->name) != 0) continue;
    if (!CanAccessContext(player, callback->security, old->security, true)) {
      delete callback;
      return false;
    }
    callback->next = old->next;
    *link = callback;
    delete old;
    return true;
  }
  callback->next = state->callbacks;
  state->callbacks = callback;
  return true;
}

HostCallback* FindHostCallback(Player& player, const char* name) {
  ExternalInterfaceState* state = player.GetExternalInterfaceState();
  for (HostCallback* c = state != nullptr ? state->callbacks : nullptr; c != nullptr; c = c->next) {
    if (name != nullptr && std::strcmp(c->name, name) == 0) return c;
  }
  return nullptr;
}

void DestroyHostCallbacks(Player& player) {
  ExternalInterfaceState* state = player.GetExternalInterfaceState();
  if (state == nullptr) return;
  HostCallback* c = state->callbacks;
  // The list is emptied first, so a lookup during the deletes meets no freed entry.
  state->callbacks = nullptr;
  while (c != nullptr) {
    HostCallback* next = c->next;
    delete c;
    c = next;
  }
}

}  // namespace vxm
