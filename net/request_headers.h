// Request headers that scripts add to their loads: the reserved-name test and
// the per-object header list the request's header block is built from.
#pragma once

#include "core/base/string_buffer.h"

namespace vxm {

// False for an empty name, a byte <= 32, >= 127 or ':', and for the 47
// names the player controls ('_' counts as '-', case ignored).
bool IsAllowedHeaderName(const char* name);
// A value without bytes below 32, 127 or above (and not empty).
bool IsAllowedHeaderValue(const char* value);

struct RequestHeader {
  char* name = nullptr;  // MemAlloc texts
  char* value = nullptr;
  RequestHeader* next = nullptr;
};

class RequestHeaderList {
 public:
  RequestHeaderList() = default;
  ~RequestHeaderList() { Clear(); }
  RequestHeaderList(const RequestHeaderList&) = delete;
  RequestHeaderList& operator=(const RequestHeaderList&) = delete;

  // Ignored for a refused name or value; an existing name (case ignored)
  // gets the new value, a new one goes to the front.
  void Add(const char* name, const char* value);
  const RequestHeader* first() const { return head_; }
  void Clear();
  // The header block of a request: the content type (refused, giving false,
  // when it holds a control byte such as CR or LF), then "\r\n" name ": "
  // value for each header.
  bool BuildHeaderBlock(const char* contentType, StringBuffer* out) const;

 private:
  RequestHeader* head_ = nullptr;
};

}  // namespace vxm
