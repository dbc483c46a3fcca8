// The message that travels through the local-connection slot: AMF0 values
// one after the other, with no header or count. First the full target name
// and the sender's domain; for receivers of version 2 and above the
// sender's exact-domain and https flags; from version 3 its sandbox type,
// movie version and, for local-with-file movies, its path; then the
// method name and the call's arguments from the last to the first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/script/script_value.h"
#include "server/amf/amf_serializer.h"
#include "server/amf/player_amf_classes.h"

namespace vxm {

class Player;

// What a sender says of itself. Nothing of it can be checked: a peer
// process writes what it likes.
struct LocalConnectionSender {
  int layout = 3;  // 1, 2 or 3: which values the message carries
  std::string domain;
  bool exactDomains = true;
  bool https = true;
  bool hasContext = false;  // layout 3: sandbox type and version follow
  int sandboxType = 0;
  int version = 0;
  std::string path;  // sandbox type 1 only
  std::string method;
};

// Encodes the message for a target of that version (0: not registered).
// args are the call's arguments first to last. False when a value cannot
// be written.
bool WriteLocalConnectionMessage(Player& player, const std::string& target, int targetVersion,
                                 const LocalConnectionSender& sender, const ScriptValue* args, int count,
                                 std::vector<uint8_t>* out);

// Reads the values of one message in order, never past its bytes.
class LocalConnectionMessageReader {
 public:
  LocalConnectionMessageReader(Player& player, const uint8_t* bytes, size_t count);
  ~LocalConnectionMessageReader();

  // The next value into *slot (a counted value, released first); false at
  // the end or on bytes that do not read.
  bool Next(ScriptValue* slot);
  // The next value when it is a string (*isString tells), as UTF-8 text.
  bool NextText(std::string* text, bool* isString);
  bool AtEnd();
  // Reads everything up to the method name (its layout told by the types).
  bool ReadSender(LocalConnectionSender* sender);

 private:
  Player& player_;
  PlayerAmfClasses classes_;
  AmfSerializer reader_;
  size_t count_;
};

// The text of value 1 when it is a string, else empty.
std::string ReadLocalConnectionTarget(Player& player, const uint8_t* bytes, size_t count);

}  // namespace vxm
