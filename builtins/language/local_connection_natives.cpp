// Table 2200: LocalConnection's connect, send, close and domain. The
// mailbox shared with the user's other players carries the messages.
#include <string>

#include "builtins/language/native_dispatchers.h"
#include "core/base/cstring_utils.h"
#include "core/memory/mem_alloc.h"
#include "core/script/conversions.h"
#include "core/script/script_object.h"
#include "player/interpreter/native_call.h"
#include "player/player.h"
#include "player/security/movie_security.h"
#include "player/security/security_registry.h"
#include "server/local_connection/local_connection_domains.h"
#include "server/local_connection/local_connection_mailbox.h"
#include "server/local_connection/local_connection_message.h"

namespace vxm {

namespace {

// Lets movies exchange method calls through named mailboxes. LocalConnectionNatives resolves the
// this object and the player's mailbox, then hands both to the native for the method index.
// Connect and send qualify a plain name with the object's domain in the same way, so that a sender
// and a receiver of one domain arrive at the same full name. Send also gathers a description of
// the sender, which is serialized with the remaining arguments and queued.
enum LocalConnectionMethod : int32_t { kConnect = 0, kSend = 1, kClose = 2, kDomain = 3 };

// Method names a message may not call.
const char* const kReservedMethods[] = {"connect", "send", "close", "domain", "allowDomain", "allowInsecureDomain",
                                        "onStatus"};

// The comparison ignores case, so "ONSTATUS" is refused just as "onStatus" is.
bool IsReservedMethod(const std::string& name) {
  for (const char* reserved : kReservedMethods) {
    if (StrEqualNoCase(name.c_str(), reserved)) return true;
  }
  return false;
}

// The text of a string (or interned name) argument; false for other values.
bool StringArgument(Player& player, ScriptValue value, std::string* out) {
  // Values of other types are not converted: a number given as a connection name makes the call
  // fail.
  if (!value.IsStringOrName()) return false;
  char* text = ValueToCString(player, value);
  *out = text != nullptr ? text : "";
  // Released only after *out has taken its own copy of the characters.
  MemFree(text);
  return true;
}

// The domain with the exact flag off; it serves as the prefix of plain connection names.
std::string Superdomain(ScriptObject* object) { return LocalConnectionDomain(object->GetSecurityOwner(), false); }

void ConnectNative(NativeCall* call, ScriptObject* object, LocalConnectionMailbox& mailbox) {
  // Set first, so that each early return below reports failure.
  call->result.SetBool(false);
  std::string name;
  if (call->argc < 1 || !StringArgument(*call->player, call->argv[0], &name) || name.empty()) return;
  // The colon separates domain from name in a full name, so a script may not supply one here and
  // register under a domain of its choosing.
  if (name.find(':') != std::string::npos) return;
  // A name with a leading underscore stays as it is and belongs to no domain. For the domain
  // example.com, "chat" becomes "example.com:chat", while "_chat" is registered unchanged. The
  // empty check above makes reading name[0] meaningful.
  if (name[0] != '_') {
    const std::string domain = Superdomain(object);
    if (domain.empty()) return;
    name = domain + ":" + name;
  }
  call->result.SetBool(mailbox.RegisterName(object, name));
  LocalConnectionMailbox::MarkConnected(object);
}

// Addresses and queues one message. True means that the mailbox accepted the message, not that a
// receiver has run it.
void SendNative(NativeCall* call, ScriptObject* object, LocalConnectionMailbox& mailbox) {
  Player& player = *call->player;
  call->result.SetBool(false);
  if (call->argc < 2) return;
  std::string target;
  std::string method;
  if (!StringArgument(player, call->argv[0], &target) || !StringArgument(player, call->argv[1], &method)) return;
  if (IsReservedMethod(method)) return;
  const std::string superdomain = Superdomain(object);
  if (target.empty() || method.empty() || superdomain.empty()) return;
  // Unlike connect, send accepts a name that already holds a colon, which is how a script reaches
  // a connection of another domain.
  if (target.find(':') == std::string::npos && target[0] != '_') target = superdomain + ":" + target;
  // Has to follow the step above: the version is looked up under the full name.
  const int version = mailbox.NameVersion(target);
  SecurityContext* effective = object->GetSecurityOwner();
  SecurityContext* own = object->securityContext();
  LocalConnectionSender sender;
  // Receivers of version 2 or later get the sender's exact domain, older ones the same superdomain
  // that prefixes plain names.
  sender.domain = version >= 2 ? LocalConnectionDomain(effective, true) : superdomain;
  // An object without a context of its own counts as using exact domains; DomainNative applies the
  // same rule.
  sender.exactDomains = own == nullptr || own->exactDomains;
  sender.https = IsHttpsContext(effective);
  sender.method = method;
  if (effective != nullptr) {
    sender.hasContext = true;
    sender.sandboxType = effective->sandboxType;
    sender.version = effective->version;
    const SecurityContextRecord* record = RecordOf(effective);
    // The null test is needed because a std::string may not be assigned from a null pointer.
    if (record != nullptr && record->url.path.Data() != nullptr) sender.path = record->url.path.Data();
  }
  std::vector<uint8_t> message;
  // The first two arguments are the target and the method, so the payload starts at argv[2]. The
  // argc check at the top keeps the count from going negative; with exactly two arguments it is 0.
  if (!WriteLocalConnectionMessage(player, target, version, sender, call->argv + 2, call->argc - 2, &message)) return;
  call->result.SetBool(mailbox.QueueMessage(object, message.data(), message.size()));
}

void DomainNative(NativeCall* call, ScriptObject* object) {
  Player& player = *call->player;
  SecurityContext* own = object->securityContext();
  const bool exact = own == nullptr || own->exactDomains;
  const std::string domain = LocalConnectionDomain(object->GetSecurityOwner(), exact);
  // Before version 6 an empty domain leaves the result unset; later versions get an empty string.
  if (domain.empty() && player.GetCurrentVersion() < 6) return;
  call->result.SetStringCopy(player, domain.c_str(), player.GetCurrentVersion());
}

}  // namespace

void LocalConnectionNatives(NativeCall* call) {
  const ScriptValue self = call->thisValue.LookThrough();
  if (!self.IsObject()) return;
  ScriptObject* object = self.Object();
  // Rejected before the switch, whose default case would otherwise answer an unknown index with
  // the domain.
  if (call->methodIndex > kDomain) {
    call->result.SetBool(false);
    return;
  }
  LocalConnectionMailbox* mailbox = LocalConnectionMailbox::Of(*call->player);
  if (mailbox == nullptr) return;
  switch (call->methodIndex) {
    case kConnect:
      ConnectNative(call, object, *mailbox);
      return;
    case kSend:
      SendNative(call, object, *mailbox);
      return;
    case kClose:
      call->result.SetBool(mailbox->Close(object));
      return;
    default:
      DomainNative(call, object);
      return;
  }
}

}  // namespace vxm
