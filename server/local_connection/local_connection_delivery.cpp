/*
 * Decides whether a local connection message may reach a script object and, if so, calls the
 * method it names. DeliverLocalConnectionMessage reads the sender, describes the receiver, and has
 * AskLocalDelivery work out which handler to ask about which domain. If the object has that
 * handler, its answer goes through AnsweredLocalDelivery; otherwise DefaultLocalDelivery compares
 * sandbox types and domains. The same reader runs through it all: the sender comes first, then the
 * arguments that CallDelivered pushes.
 */
#include "server/local_connection/local_connection_delivery.h"

#include "core/base/cstring_utils.h"
#include "core/script/conversions.h"
#include "core/script/member_lookup.h"
#include "core/script/script_object.h"
#include "core/script/security_scope.h"
#include "core/script/value_stack.h"
#include "player/interpreter/action_interpreter.h"
#include "player/interpreter/function_call.h"
#include "player/interpreter/interpreter_state.h"
#include "player/player.h"
#include "player/security/movie_security.h"
#include "player/security/security_registry.h"
#include "server/local_connection/local_connection_domains.h"

namespace vxm {
namespace {

// An exact, case-sensitive match.
bool IsLocalSender(const LocalConnectionSender& sender) { return sender.domain == "localhost"; }

// A sandbox type as a peer wrote it; one this player does not know counts
// as remote, the type with the least reach.
int KnownType(int type) { return type >= 0 && type <= 3 ? type : 0; }

// True when the object has a function under that name.
bool HasMethod(Player& player, ScriptObject* object, const char* name) {
  ScriptValue member = ScriptValue::Undefined();
  // A member that exists but is not a function counts as no handler, so the default rules apply.
  if (GetMemberByCName(player, object, name, &member, 0, nullptr) != 1) return false;
  return member.IsObject() && member.Object()->IsFunction();
}

// Calls the handler with the domain; its result as a truth value.
bool AskHandler(Player& player, ScriptObject* object, const char* name, const std::string& domain) {
  InterpreterState* state = GetInterpreterState(player);
  if (state == nullptr || state->stack() == nullptr) return false;
  ValueStack& stack = *state->stack();
  // Whatever happens below, the stack is cut back to this depth, so the caller's values remain and
  // the call's leftovers go.
  const uint32_t depth = stack.count();
  ScriptValue argument = ScriptValue::Undefined();
  argument.SetStringCopy(player, domain.c_str(), player.GetCurrentVersion());
  const bool pushed = stack.Push(argument);
  argument.Clear();
  if (!pushed) return false;
  bool answer = false;
  // A failed call, or one that leaves nothing above depth, counts as a refusal.
  if (CallFunctionAndRun(player, object, nullptr, player.InternCString(name), 1, nullptr) && stack.count() > depth) {
    answer = ToBoolean(player, stack.Peek());
  }
  stack.Truncate(depth);
  // Runs just when no script is active around this call; a nested delivery skips it.
  if (player.scriptNesting == 0) ActionInterpreter::DoActions(player, false);
  return answer;
}

LocalConnectionReceiver DescribeReceiver(ScriptObject* object) {
  LocalConnectionReceiver receiver;
  // The two may differ: the object's own context can be null while GetSecurityOwner still finds
  // one. The own context decides how domains are compared, the effective one supplies version,
  // sandbox type and domains.
  const SecurityContext* own = object->securityContext();
  const SecurityContext* effective = object->GetSecurityOwner();
  receiver.hasOwnContext = own != nullptr;
  receiver.ownExact = own != nullptr && own->exactDomains;
  receiver.https = IsHttpsContext(effective);
  receiver.version = effective != nullptr ? effective->version : 0;
  // Without an effective context the receiver counts as type 0, remote, with version 0.
  receiver.sandboxType = effective != nullptr ? effective->sandboxType : 0;
  receiver.exactDomain = LocalConnectionDomain(effective, true);
  receiver.superDomain = LocalConnectionDomain(effective, false);
  return receiver;
}

void Warn(Player& player, const LocalConnectionSender& sender, ScriptObject* object, int receiverType) {
  SecurityRegistry* registry = player.securityRegistry();
  const SecurityContextRecord* record = RecordOf(object->GetSecurityOwner());
  if (registry == nullptr || record == nullptr) return;
  const char* url = record->url.text.Data() != nullptr ? record->url.text.Data() : "";
  // A warning arises for sender type 0 with receiver type 1, or the reverse, so the receiver's
  // type tells which side is local. Both calls pass the local movie first, then the remote host,
  // with the versions in the same order.
  if (receiverType != 0) {
    // The local movie receives from a remote one.
    registry->WarnLocalSecurity(url, sender.domain.c_str(), true, record->version, sender.version);
  } else {
    const char* host = record->url.SecurityHost().Data();
    registry->WarnLocalSecurity(sender.path.c_str(), host != nullptr ? host : "", false, sender.version,
                                record->version);
  }
}

void CallDelivered(Player& player, ScriptObject* object, const std::string& method,
                   LocalConnectionMessageReader& reader) {
  InterpreterState* state = GetInterpreterState(player);
  if (state == nullptr || state->stack() == nullptr) return;
  ValueStack& stack = *state->stack();
  const uint32_t depth = stack.count();
  // The arguments come last first: pushed as read, the first ends on top.
  // Each goes onto the traced stack at once, where the collector sees it.
  int count = 0;
  for (;;) {
    ScriptValue value = ScriptValue::Undefined();
    const bool read = reader.Next(&value);
    const bool pushed = read && stack.Push(value);
    // Cleared on every path, including the last failed read, before either result is acted on.
    value.Clear();
    if (!read) break;
    if (!pushed) {
      // If an argument cannot be pushed, the call is given up rather than made with too few.
      stack.Truncate(depth);
      return;
    }
    ++count;
  }
  CallFunctionAndRun(player, object, nullptr, player.InternCString(method.c_str()), count, nullptr);
  // Also discards the method's return value; nothing is sent back from here.
  stack.Truncate(depth);
  if (player.scriptNesting == 0) ActionInterpreter::DoActions(player, false);
}

}  // namespace

LocalDeliveryQuestion AskLocalDelivery(const LocalConnectionSender& sender, const LocalConnectionReceiver& receiver) {
  LocalDeliveryQuestion question;
  const bool local = IsLocalSender(sender);
  question.domain = sender.domain;
  // The domain is used unreduced when the sender (layout 2 or later) asks for exact domains, or
  // when the receiver has no own context or an exact one.
  question.useAsIs = (sender.layout >= 2 && sender.exactDomains) || !receiver.hasOwnContext || receiver.ownExact;
  // A layout 1 domain and "localhost" are left as sent.
  if (!question.useAsIs && sender.layout >= 2 && !local) question.domain = SuperdomainOfHost(sender.domain);
  // Marks a message from a sender without https to an https receiver. Receivers up to version 7
  // exempt "localhost": with version 7 such a sender is not insecure, with version 8 it is.
  question.insecure = question.useAsIs && receiver.https && !sender.https && (receiver.version > 7 || !local);
  // An insecure message can still be put to "allowDomain": that happens when useAsIs comes from
  // the sender's exact domains alone and the receiver's own context is not exact.
  question.handler = question.insecure && (!receiver.hasOwnContext || receiver.ownExact) ? "allowInsecureDomain"
                                                                                        : "allowDomain";
  return question;
}

LocalDelivery AnsweredLocalDelivery(bool answer, const LocalConnectionSender& sender, int receiverType) {
  // A refusal is final; the default rules are not tried after it.
  if (!answer) return LocalDelivery::kDrop;
  // Sandbox types are weighed from layout 3 on; for older layouts the handler's yes is enough.
  if (sender.layout < 3) return LocalDelivery::kDeliver;
  using D = LocalDelivery;
  // By sender type (rows) and receiver type (columns).
  static const D kTable[4][4] = {
      {D::kDeliver, D::kDropAndWarn, D::kDeliver, D::kDeliver},
      {D::kDropAndWarn, D::kDeliver, D::kDrop, D::kDeliver},
      {D::kDeliver, D::kDrop, D::kDeliver, D::kDeliver},
      {D::kDeliver, D::kDeliver, D::kDeliver, D::kDeliver},
  };
  // A yes does not override the table: sender 1 to receiver 2 is dropped silently, sender 0 to
  // receiver 1 is dropped with a warning. Type 3 on either side is delivered.
  return kTable[KnownType(sender.sandboxType)][KnownType(receiverType)];
}

LocalDelivery DefaultLocalDelivery(const LocalConnectionSender& sender, const LocalConnectionReceiver& receiver,
                                   const LocalDeliveryQuestion& question) {
  int senderType = KnownType(sender.sandboxType);
  if (sender.layout < 3) {
    // Comes before the insecure test, so an older-layout message from "localhost" is delivered
    // even to an https receiver when no handler exists.
    if (IsLocalSender(sender)) return LocalDelivery::kDeliver;
    // Any other older-layout sender is treated as remote, whatever type was read.
    senderType = 0;
  }
  const int receiverType = KnownType(receiver.sandboxType);
  if (question.insecure) return LocalDelivery::kDrop;
  if (question.useAsIs && sender.layout == 1) return LocalDelivery::kDrop;
  // Type 3 reaches every receiver type, but just after the insecure test above has passed.
  if (sender.layout == 3 && senderType == 3) return LocalDelivery::kDeliver;
  if (senderType != receiverType) return LocalDelivery::kDrop;
  // Equal non-zero types need no domain match; from here on both sides are remote.
  if (senderType != 0) return LocalDelivery::kDeliver;
  // The receiver's form follows the question's: exact against the domain as sent, otherwise the
  // superdomain. A layout 1 sender gets here with useAsIs false, so its unreduced domain must
  // equal the receiver's superdomain.
  const std::string& own = question.useAsIs ? receiver.exactDomain : receiver.superDomain;
  return StrEqualNoCase(own.c_str(), question.domain.c_str()) ? LocalDelivery::kDeliver : LocalDelivery::kDrop;
}

void DeliverLocalConnectionMessage(Player& player, ScriptObject* receiver, const uint8_t* bytes, size_t count) {
  // Set up first, so the handler and the delivered method both run in the receiver's security
  // scope.
  SecurityScope scope(player, receiver->GetSecurityOwner());
  LocalConnectionMessageReader reader(player, bytes, count);
  LocalConnectionSender sender;
  // An unreadable sender or an empty domain ends the delivery before any script runs.
  if (!reader.ReadSender(&sender) || sender.domain.empty()) return;
  // Taken before the handler runs; the decision uses this description even if the handler changes
  // the object.
  const LocalConnectionReceiver described = DescribeReceiver(receiver);
  const LocalDeliveryQuestion question = AskLocalDelivery(sender, described);
  LocalDelivery outcome;
  if (HasMethod(player, receiver, question.handler)) {
    const bool answer = AskHandler(player, receiver, question.handler, question.domain);
    outcome = AnsweredLocalDelivery(answer, sender, described.sandboxType);
  } else {
    outcome = DefaultLocalDelivery(sender, described, question);
  }
  if (outcome == LocalDelivery::kDropAndWarn) Warn(player, sender, receiver, described.sandboxType);
  // An empty method name is dropped here, after the handler has already been asked.
  if (outcome != LocalDelivery::kDeliver || sender.method.empty()) return;
  CallDelivered(player, receiver, sender.method, reader);
}

}  // namespace vxm
