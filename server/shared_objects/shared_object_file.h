// The shared-object file: one tagged record (code 2, long form) holding the
// signature "RVSO", the format version, the object's header word, name and
// data version, then name / AMF0 value / sync byte triples; a second record
// (code 3) names the long relative path of objects stored under the
// long-path scheme. Readers never trust a length they have not checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vxm {

class AmfClassServices;
struct PropEntry;
class ScriptObject;
class ScriptRuntime;

constexpr uint16_t kSharedObjectFormatVersion = 4;
// Larger files are not read at all: twice the largest storage limit.
constexpr size_t kMaxSharedObjectFileBytes = 2 * 10240000;

struct SharedObjectFileInfo {
  uint32_t headerWord = 0;
  uint32_t dataVersion = 0;
  std::string name;              // without a leading '/'
  std::string longRelativePath;  // written as the second record when not empty
  bool remote = false;           // sync bytes kept; a local object writes 0
};

// A member that holds a function.
bool HoldsFunction(const PropEntry* entry);
// A member that is saved and synchronised: visible and no function, or a
// hidden undefined one (deleted while a server has not heard of it).
bool IsSharedPair(const PropEntry* entry);

// The image of the data object's properties in table order: hidden ones only
// when undefined (deletion markers), functions never. *empty is set when no
// pair was written. False when the image could not be built. The classes
// (may be null) give objects read their class and typed objects their name.
bool WriteSharedObjectImage(ScriptRuntime& rt, AmfClassServices* classes, const SharedObjectFileInfo& info,
                            ScriptObject* data, std::vector<uint8_t>* out, bool* empty);

enum SharedObjectReadResult {
  kSharedObjectRead = 0,       // the pairs were stored in data
  kSharedObjectNotAFile,       // too short, another tag, signature or version: nothing read
  kSharedObjectOtherName,      // a valid file of another object: nothing read
};
// Reads an image into data (properties stored with their sync state: 1 when
// the stored byte says changed or sent, else 0). *changedPairs tells whether a
// stored byte said changed. A file cut short or corrupt inside the pairs
// keeps the pairs read before the damage.
SharedObjectReadResult ReadSharedObjectImage(ScriptRuntime& rt, AmfClassServices* classes, const uint8_t* bytes,
                                             size_t count,
                                             const char* expectedName, ScriptObject* data,
                                             SharedObjectFileInfo* info, bool* changedPairs);

}  // namespace vxm
