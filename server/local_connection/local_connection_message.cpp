/*
 * Encodes a local-connection call as a run of AMF0 values and reads it back. The writer picks the
 * layout from the target's version; the reader is given no version and tells the layouts apart by
 * whether the third or the fifth value is a string. The writer and ReadSender must therefore keep
 * the same order and types. After ReadSender the arguments are left for Next.
 */
#include "server/local_connection/local_connection_message.h"

#include "core/memory/mem_alloc.h"
#include "core/script/conversions.h"
#include "player/player.h"
#include "server/amf/amf0_types.h"

namespace vxm {
namespace {

std::string TextOf(Player& player, ScriptValue value) {
  char* text = ValueToCString(player, value);
  // The converted text is copied so that its buffer can be freed here; null becomes empty text.
  std::string out = text != nullptr ? text : "";
  MemFree(text);
  return out;
}

// Writes one value built by the caller and releases it.
bool WriteOwned(AmfSerializer& writer, ScriptValue value) {
  const bool ok = writer.TransferValue(&value, false) >= 0;
  value.Clear();
  return ok;
}

bool WriteText(Player& player, AmfSerializer& writer, const std::string& text) {
  ScriptValue value = ScriptValue::Undefined();
  value.SetStringCopy(player, text.c_str(), player.GetCurrentVersion());
  return WriteOwned(writer, value);
}

bool WriteNumber(Player& player, AmfSerializer& writer, double number) {
  ScriptValue value = ScriptValue::Undefined();
  value.SetNumber(player, number);
  return WriteOwned(writer, value);
}

bool WriteBool(AmfSerializer& writer, bool flag) {
  ScriptValue value = ScriptValue::Undefined();
  value.SetBool(flag);
  return WriteOwned(writer, value);
}

}  // namespace

bool WriteLocalConnectionMessage(Player& player, const std::string& target, int targetVersion,
                                 const LocalConnectionSender& sender, const ScriptValue* args, int count,
                                 std::vector<uint8_t>* out) {
  out->clear();
  PlayerAmfClasses classes(player);
  AmfSerializer writer(player, false);
  writer.SetClassServices(&classes);
  bool ok = WriteText(player, writer, target) && WriteText(player, writer, sender.domain);
  if (ok && targetVersion >= 2) ok = WriteBool(writer, sender.exactDomains) && WriteBool(writer, sender.https);
  // Version 2 gives target, domain, two flags and method. Version 3 without a context gives the
  // same, which the reader reports as layout 2; versions 0 and 1 skip both branches.
  if (ok && targetVersion >= 3 && sender.hasContext) {
    ok = WriteNumber(player, writer, sender.sandboxType) && WriteNumber(player, writer, sender.version);
    if (ok && sender.sandboxType == 1) ok = WriteText(player, writer, sender.path);
  }
  if (ok) ok = WriteText(player, writer, sender.method);
  for (int i = count - 1; ok && i >= 0; --i) {
    // This value belongs to the caller's array, so it is not cleared as WriteOwned does with its
    // own.
    ScriptValue value = args[i].LookThrough();
    ok = writer.TransferValue(&value, false) >= 0;
  }
  writer.ClearReferences();
  ByteStream& s = writer.stream();
  // out was emptied at the start and is filled only past this test, so a failed call leaves no
  // partial message.
  if (!ok || s.error || writer.limitHit()) return false;
  out->assign(s.buffer, s.buffer + s.cursor);
  return true;
}

LocalConnectionMessageReader::LocalConnectionMessageReader(Player& player, const uint8_t* bytes, size_t count)
    : player_(player), classes_(player), reader_(bytes, uint32_t(count), player, false), count_(count) {
  reader_.SetClassServices(&classes_);
}

LocalConnectionMessageReader::~LocalConnectionMessageReader() { reader_.ClearReferences(); }

bool LocalConnectionMessageReader::AtEnd() {
  const ByteStream& s = reader_.stream();
  return s.error != 0 || s.cursor >= count_;
}

bool LocalConnectionMessageReader::Next(ScriptValue* slot) {
  if (AtEnd()) return false;
  const int marker = reader_.TransferValue(slot, false);
  return marker >= 0 && reader_.stream().error == 0 && !reader_.limitHit();
}

bool LocalConnectionMessageReader::NextText(std::string* text, bool* isString) {
  ScriptValue value = ScriptValue::Undefined();
  // A value of another type is consumed all the same and gives empty text with a true result.
  const bool read = Next(&value);
  *isString = read && value.IsStringOrName();
  *text = *isString ? TextOf(player_, value) : std::string();
  value.Clear();
  return read;
}

bool LocalConnectionMessageReader::ReadSender(LocalConnectionSender* sender) {
  std::string target;
  bool isString = false;
  if (!NextText(&target, &isString) || !NextText(&sender->domain, &isString)) return false;
  ScriptValue third = ScriptValue::Undefined();
  if (!Next(&third)) return false;
  if (third.IsStringOrName()) {
    // Version 1: the method name comes third; such senders count as https.
    sender->layout = 1;
    sender->https = true;
    sender->method = TextOf(player_, third);
    third.Clear();
    return true;
  }
  // Compared with the true word, not converted, so any other value reads as false.
  sender->exactDomains = third.LookThrough().word == kTrueWord;
  third.Clear();
  ScriptValue fourth = ScriptValue::Undefined();
  if (!Next(&fourth)) return false;
  sender->https = fourth.LookThrough().word == kTrueWord;
  fourth.Clear();
  ScriptValue fifth = ScriptValue::Undefined();
  if (!Next(&fifth)) return false;
  // Layout 3 has its sandbox type, a number, in this place, so a string can only be the method
  // name of layout 2.
  if (fifth.IsStringOrName()) {
    sender->layout = 2;
    sender->method = TextOf(player_, fifth);
    fifth.Clear();
    return true;
  }
  sender->layout = 3;
  sender->hasContext = true;
  sender->sandboxType = ValueToInt32(player_, fifth);
  fifth.Clear();
  ScriptValue sixth = ScriptValue::Undefined();
  if (!Next(&sixth)) return false;
  sender->version = ValueToInt32(player_, sixth);
  sixth.Clear();
  // The path must be read exactly when the writer put it there, for type 1; otherwise it would be
  // taken for the method name.
  if (sender->sandboxType == 1 && !NextText(&sender->path, &isString)) return false;
  return NextText(&sender->method, &isString);
}

std::string ReadLocalConnectionTarget(Player& player, const uint8_t* bytes, size_t count) {
  // Only the first value is decoded, so the target can be found even when later values do not
  // read.
  LocalConnectionMessageReader reader(player, bytes, count);
  std::string text;
  bool isString = false;
  reader.NextText(&text, &isString);
  return text;
}

}  // namespace vxm
