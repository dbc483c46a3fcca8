// The receive step of local connections: whether a message taken for one
// of this player's connection objects is delivered, asked of the object's
// allowDomain or allowInsecureDomain handler when it has one, else decided
// by the sandbox types and domains of both sides; then the call itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "server/local_connection/local_connection_message.h"

namespace vxm {

class Player;
class ScriptObject;

enum class LocalDelivery { kDeliver, kDrop, kDropAndWarn };

// What the receive step knows of the receiving object.
struct LocalConnectionReceiver {
  bool hasOwnContext = false;
  bool ownExact = false;     // its own context uses exact domains
  bool https = true;         // its movie URL is https (true without a context)
  int version = 0;           // of its effective context
  int sandboxType = 0;
  std::string exactDomain;   // its domain in both forms
  std::string superDomain;
};

// The question put to the receiver: the sender's domain as the handler
// sees it and the handler's name.
struct LocalDeliveryQuestion {
  std::string domain;
  bool useAsIs = false;
  bool insecure = false;
  const char* handler = "allowDomain";
};

LocalDeliveryQuestion AskLocalDelivery(const LocalConnectionSender& sender, const LocalConnectionReceiver& receiver);
// The handler answered.
LocalDelivery AnsweredLocalDelivery(bool answer, const LocalConnectionSender& sender, int receiverType);
// The receiver has no such handler.
LocalDelivery DefaultLocalDelivery(const LocalConnectionSender& sender, const LocalConnectionReceiver& receiver,
                                   const LocalDeliveryQuestion& question);

// Runs the receive step on a message copied out of the slot.
void DeliverLocalConnectionMessage(Player& player, ScriptObject* receiver, const uint8_t* bytes, size_t count);

}  // namespace vxm
