// Remote shared objects: the link to a NetConnection, the batches of
// changes sent to the server, and the events the server sends back.
#include <cmath>
#include <limits>

#include "core/base/cstring_utils.h"
#include "core/script/prop_entry.h"
#include "core/script/script_object.h"
#include "core/script/security_scope.h"
#include "core/script/shared_object_tracking.h"
#include "media/sound/stream_message.h"
#include "platform/system/clock.h"
#include "player/player.h"
#include "server/amf/amf_serializer.h"
#include "server/amf/message_values.h"
#include "server/connection/net_connection.h"
#include "server/amf/player_amf_classes.h"
#include "server/amf/script_method_call.h"
#include "server/shared_objects/shared_object.h"
#include "server/shared_objects/shared_object_file.h"
#include "server/shared_objects/shared_object_message.h"

namespace vxm {
namespace {

// Methods of a shared object that a server's send event may not call.
const char* const kServerForbidden[] = {"connect", "send",  "flush",     "close",        "getSize",
                                        "setFps",  "onSync", "onStatus", "data",         "deleteAll",
                                        "getDiskUsage", nullptr};

uint32_t MessageClock() { return timeGetTime() & Player::kClockMask; }

// A property deleted by script stays as a hidden, undefined slot until the server confirms the
// removal. SendChanges can therefore still find it and send a remove request; the success event
// then deletes it for good.
bool IsDeletionMarker(const PropEntry* e) { return e->HasAttr(kAttrDontEnum) && e->value.IsUndefined(); }

// The change list given to onSync: records {code, name?, oldValue?}.
class ChangeList {
 public:
  // If the array cannot be made, list_ is not an object: Add does nothing and the count stays 0.
  explicit ChangeList(Player& player) : player_(player) { list_.AssignNewArray(player); }
  ~ChangeList() { list_.Clear(); }
  ChangeList(const ChangeList&) = delete;
  ChangeList& operator=(const ChangeList&) = delete;

  void Add(const char* code, const ScriptValue* name, const ScriptValue* oldValue) {
    if (!list_.IsObject()) return;
    ScriptValue record = ScriptValue::Undefined();
    if (!record.AssignNewObject(player_)) return;
    ScriptObject* r = record.Object();
    if (name != nullptr) r->PutByName(player_, "name", *name, 0);
    r->PutStringByName(player_, "code", code);
    if (oldValue != nullptr) r->PutByName(player_, "oldValue", *oldValue, 0);
    // The index moves on only when a record was really made, so the array has no gaps.
    list_.Object()->SetElementByIndex(player_, count_++, record);
    record.Clear();
  }
  int32_t count() const { return count_; }
  ScriptValue& value() { return list_; }

 private:
  Player& player_;
  ScriptValue list_ = ScriptValue::Undefined();
  int32_t count_ = 0;
};

}  // namespace

bool SharedObject::SendMessage(const uint8_t* bytes, uint32_t count) {
  // False without a live connection, which lets SendChanges keep its changes for a later batch.
  if (connection == nullptr || connection->connection() == nullptr) return false;
  return connection->connection()->commands().SendMessage(kMsgSharedObject, bytes, count, MessageClock());
}

// Sends one event in a message of its own. The name is a parameter because ConnectTo adds its
// query text to it; only the low 16 bits of the flags go into the header. A write error drops the
// message without telling the caller.
void SharedObject::SendEvents(uint8_t event, const ScriptValue* values, int count, const std::string& headerName) {
  AmfSerializer writer(player, false);
  PlayerAmfClasses classes(player);
  writer.SetClassServices(&classes);
  ByteStream& s = writer.stream();
  SharedObjectMessageHeader header{headerName, version, flags & 0xFFFFu, headerWord};
  if (!WriteSharedObjectHeader(s, header)) return;
  const uint32_t at = BeginSharedObjectEvent(s, event);
  WriteMessageValues(writer, values, count);
  EndSharedObjectEvent(s, at);
  if (s.error == 0) SendMessage(s.buffer, s.cursor);
}

// Links the object to a connection and asks the server for its use. The link is set before
// SendEvents, because SendMessage needs it to reach the connection. True means that the request
// was attempted, not that the server granted it; the answer arrives later in OnSyncEvents.
bool SharedObject::ConnectTo(NetConnection* peer, const std::string* parameter) {
  if (peer == nullptr || !IsRemote()) return false;
  const std::string connectionUri = CompleteServerUri(ExtractRtmpUrl(peer->url().c_str()), creatorUrl);
  // An object with no address yet takes any connection. Otherwise the completed address must
  // match, ignoring case.
  if (!uri.empty() && !StrEqualNoCase(uri.c_str(), connectionUri.c_str())) {
    NotifyStatus("SharedObject.UriMismatch", "error");
    return false;
  }
  connection = peer;
  peer->HoldSharedObject(scriptObject());
  // Holds back SendChanges until the server answers, so local changes do not go out ahead of the
  // use request's reply.
  awaitingReply = true;
  awaitingUse = true;
  // With the name "chat" and the parameter "k=1" the header names "chat?k=1"; the object's own
  // name stays "chat".
  SendEvents(kSoEventUse, nullptr, 0, parameter != nullptr ? name + "?" + *parameter : name);
  return true;
}

void SharedObject::SendCall(const ScriptValue* values, int count) {
  if (connection == nullptr || count < 1) return;
  SecurityScope scope(player, context);
  SendEvents(kSoEventSend, values, count, name);
}

// Turns a rate into milliseconds between batches: 20 gives 50. NaN or a negative rate goes back to
// the frame interval, and 0 stops the unforced batches altogether. Pending changes are then
// offered at once, whatever the new interval.
void SharedObject::SetFps(double fps) {
  if (std::isnan(fps) || fps < 0) {
    sendInterval = double(player.FrameInterval());
  } else if (fps == 0) {
    sendInterval = std::numeric_limits<double>::infinity();
  } else {
    sendInterval = 1000.0 / fps;
  }
  SendChanges(true);
}

// Sends the changed slots as one message, an event for each. Slots move from kSlotChanged to
// kSlotSent only after the message was accepted, and awaitingReply then allows no second batch
// until OnSyncEvents sees an answer. Force skips the interval but not the wait for a reply.
void SharedObject::SendChanges(bool force) {
  if (!needsSync || connection == nullptr || awaitingReply) return;
  if (!force) {
    if (std::isinf(sendInterval)) return;
    const uint32_t now = player.ClockNow() & Player::kClockMask;
    // The difference is masked like the clock itself, so the elapsed time stays right when the
    // clock wraps round to zero.
    if (double((now - lastSend) & Player::kClockMask) < sendInterval) return;
    // Set even if no slot turns out to need sending. A forced call leaves it alone, so the
    // interval keeps running from the last unforced attempt.
    lastSend = now;
  }
  ScriptObject* d = data();
  if (d == nullptr) return;
  SecurityScope scope(player, context);
  AmfSerializer writer(player, false);
  PlayerAmfClasses classes(player);
  writer.SetClassServices(&classes);
  ByteStream& s = writer.stream();
  if (!WriteSharedObjectHeader(s, SharedObjectMessageHeader{name, version, flags & 0xFFFFu, headerWord})) return;
  std::vector<PropEntry*> sent;
  PropIterator it;
  it.Init(d, false);
  while (PropEntry* e = it.Next()) {
    if (!IsSharedPair(e) || e->GetSyncByte() != kSlotChanged) continue;
    ScriptValue value = e->value.LookThrough();
    // Null is sent as a removal too, not as a change to null.
    const bool removal = value.IsUndefined() || value.IsNull();
    const uint32_t at = BeginSharedObjectEvent(s, removal ? kSoEventRemoveRequest : kSoEventChangeRequest);
    s.WriteString(ScriptValueText(player, e->GetName()).c_str(), ByteStream::kShortString);
    // Each event stands alone: no reference reaches into another.
    if (!removal) writer.TransferValue(&value, true);
    EndSharedObjectEvent(s, at);
    // Only remembered here: marking the slot as sent now would lose the change if the message
    // failed.
    sent.push_back(e);
  }
  needsSync = false;
  // The flag was set but no slot is in the changed state, so no bare header is sent and no reply
  // is awaited.
  if (sent.empty()) return;
  if (s.error == 0 && SendMessage(s.buffer, s.cursor)) {
    for (PropEntry* e : sent) e->SetSyncByte(player.collector(), d, kSlotSent);
    awaitingReply = true;
  } else {
    needsSync = true;  // nothing left: it goes out with the next batch
  }
}

// Changes that were sent but never confirmed go back to kSlotChanged, since their answer can no
// longer come. They go out again once the object is connected anew. Slots already in step keep
// their state.
void SharedObject::DropConnection() {
  connection = nullptr;
  ScriptObject* d = data();
  if (d == nullptr) return;
  PropIterator it;
  it.Init(d, false);
  while (PropEntry* e = it.Next()) {
    if (!IsSharedPair(e)) continue;
    const uint8_t state = e->GetSyncByte();
    if (state != kSlotSent && state != kSlotChangedAgain) continue;
    e->SetSyncByte(player.collector(), d, kSlotChanged);
    needsSync = true;
  }
}

// Applies one message's events in order, collecting what changed, and calls the script's onSync
// once at the end. The slot states decide how an event is reported: a slot in kSlotSent or
// kSlotChangedAgain has a request under way, so an event for it also counts as the answer to the
// last batch.
void SharedObject::OnSyncEvents(const SharedObjectMessageHeader& header,
                                const std::vector<SharedObjectEventSpan>& events) {
  ScriptObject* so = scriptObject();
  if (so == nullptr) return;
  SecurityScope scope(player, context);
  // The next message we send carries these two values back in its header.
  headerWord = header.headerWord;
  version = header.version;
  ChangeList changes(player);
  bool forceSync = false;
  bool answered = false;
  GarbageCollector* gc = player.collector();
  for (const SharedObjectEventSpan& event : events) {
    // Tested for each event, so those that follow the use success in the same message are already
    // handled.
    if (awaitingUse && event.type != kSoEventUseSuccess) continue;
    // Fetched anew for each event, because a clear event runs CreateData and a send event runs
    // script.
    ScriptObject* d = data();
    switch (event.type) {
      case kSoEventChange: {
        if (d == nullptr) break;
        AmfSerializer reader(event.body, event.length, player, false);
        PlayerAmfClasses classes(player);
        reader.SetClassServices(&classes);
        ScriptValue key = ScriptValue::Undefined();
        ScriptValue value = ScriptValue::Undefined();
        const int marker = reader.TransferNamedValue(&key, &value, true);
        if (marker >= 0 && reader.stream().error == 0 && !key.IsUndefined()) {
          PropEntry* e = d->FindSlotForVersion(player, key);
          if (e != nullptr) {
            const uint8_t state = e->GetSyncByte();
            ScriptValue old = ScriptValue::Undefined();
            // Copied before PutProperty overwrites the slot, so onSync can still be given the old
            // value.
            old.Assign(e->value.LookThrough());
            // A slot that is not in step holds a local change that the server's value now
            // replaces; script hears of it as "reject".
            changes.Add(state != kSlotInStep ? "reject" : "change", &key, &old);
            if (state == kSlotSent || state == kSlotChangedAgain) answered = true;
            // The old child no longer belongs to this data object, so its parent entry goes; the
            // new value is linked below.
            if (old.IsObject()) RemoveParentEntry(old.Object(), d);
            old.Clear();
          } else {
            changes.Add("change", &key, nullptr);
          }
          if (PropEntry* stored = d->PutProperty(player, key, value, 0)) {
            stored->SetSyncByte(gc, d, kSlotInStep);
            // A slot that was waiting as a deletion marker has a value again and must show up in
            // enumeration.
            if (stored->HasAttr(kAttrDontEnum)) stored->SetAttributes(gc, d, stored->GetAttributes() & ~kAttrDontEnum);
          }
          if (value.IsObject()) LinkChild(player, d, value.Object());
          needsSave = true;
        }
        key.Clear();
        value.Clear();
        break;
      }
      case kSoEventSuccess: {
        forceSync = true;
        answered = true;
        needsSave = true;
        if (d == nullptr) break;
        uint32_t cursor = 0;
        std::string text;
        while (ReadEventText(event, &cursor, &text)) {
          ScriptValue key = player.InternCString(text.c_str());
          PropEntry* e = d->FindSlotForVersion(player, key);
          if (e == nullptr) continue;
          const uint8_t state = e->GetSyncByte();
          if (state == kSlotSent) {
            changes.Add("success", &key, nullptr);
            // The server has confirmed the removal, so the hidden slot itself can go.
            if (IsDeletionMarker(e)) {
              d->DeleteProperty(player, key);
            } else {
              e->SetSyncByte(gc, d, kSlotInStep);
            }
          } else if (state == kSlotChangedAgain) {
            // The confirmation is for the value sent earlier, and the slot has changed since. It
            // returns to kSlotChanged so that the newer value goes out with the next batch.
            e->SetSyncByte(gc, d, kSlotChanged);
            needsSync = true;
          }
        }
        break;
      }
      case kSoEventSend:
        DispatchDataMessage(player, so, event.body, event.length, kServerForbidden);
        break;
      case kSoEventStatus: {
        uint32_t cursor = 0;
        std::string code, level;
        if (ReadEventText(event, &cursor, &code) && ReadEventText(event, &cursor, &level)) {
          NotifyStatus(code.c_str(), level.c_str());
          answered = true;
        }
        break;
      }
      case kSoEventClear:
        // The "clear" record carries neither a name nor an old value, as it concerns the whole
        // object.
        if (CreateData()) changes.Add("clear", nullptr, nullptr);
        forceSync = true;
        needsSave = true;
        answered = true;
        break;
      case kSoEventDelete: {
        uint32_t cursor = 0;
        std::string text;
        if (d == nullptr || !ReadEventText(event, &cursor, &text)) break;
        ScriptValue key = player.InternCString(text.c_str());
        PropEntry* e = d->FindSlotForVersion(player, key);
        // A slot marked against deletion stays and is not reported.
        if (e != nullptr && !e->HasDontDelete()) {
          changes.Add("delete", &key, nullptr);
          const uint8_t state = e->GetSyncByte();
          if (state == kSlotSent || state == kSlotChangedAgain) answered = true;
          ScriptValue old = e->value.LookThrough();
          if (old.IsObject()) RemoveParentEntry(old.Object(), d);
          d->DeleteProperty(player, key);
        }
        needsSave = true;
        break;
      }
      case kSoEventUseSuccess:
        awaitingUse = false;
        forceSync = true;
        answered = true;
        break;
      default:
        break;  // skipped by its length
    }
  }
  // A success, clear or use success calls onSync even with an empty list.
  if (changes.count() > 0 || forceSync) {
    CallScriptMethod(player, so, "onSync", &changes.value(), 1, nullptr);
    if ((flags & kSharedObjectPersistsLocally) != 0) needsSave = true;
  }
  // Cleared after onSync, so if a reply was awaited, a SendChanges made from the handler still
  // returns early and its edits wait for the next batch.
  if (answered) awaitingReply = false;
}

void SharedObjectRegistry::DeliverSyncMessage(NetConnection* peer, const uint8_t* bytes, size_t count) {
  SharedObjectMessageHeader header;
  std::vector<SharedObjectEventSpan> events;
  bool damaged = false;
  if (peer == nullptr || !ParseSharedObjectMessage(bytes, count, &header, &events, &damaged)) return;
  // "/score" in the header finds the object named "score".
  const std::string named = !header.name.empty() && header.name[0] == '/' ? header.name.substr(1) : header.name;
  constexpr uint32_t kMatched = kSharedObjectPersistsOnServer | kSharedObjectSecure;
  for (SharedObject* o : objects_) {
    if (o->connection != peer || !o->IsRemote() || o->name != named) continue;
    // Objects of one name may differ in server persistence or security, so both bits must agree;
    // the other flags are ignored.
    if ((o->flags & kMatched) != (header.flags & kMatched)) continue;
    o->OnSyncEvents(header, events);
    // Leaves at once, because onSync may have created objects and changed the list being walked.
    return;
  }
}

void SharedObjectRegistry::ConnectionLost(NetConnection* peer) {
  for (SharedObject* o : objects_)
    if (o->connection == peer) o->DropConnection();
}

void SharedObjectRegistry::ServiceRemote() {
  for (SharedObject* o : objects_) {
    if (!o->IsRemote() || o->connection == nullptr) continue;
    // Unforced, so each object keeps to its own sendInterval.
    o->SendChanges(false);
  }
}

SharedObject* SharedObjectRegistry::FindRemote(const std::string& identityPath, const std::string& uri,
                                               uint32_t flags) const {
  constexpr uint32_t kMatched = kSharedObjectPersistsOnServer | kSharedObjectSecure;
  for (SharedObject* o : objects_) {
    // The address is compared without regard to case, the identity path exactly.
    if (!o->IsRemote() || o->identityPath != identityPath || !StrEqualNoCase(o->uri.c_str(), uri.c_str())) continue;
    if ((o->flags & kMatched) == (flags & kMatched)) return o;
  }
  return nullptr;
}

}  // namespace vxm
