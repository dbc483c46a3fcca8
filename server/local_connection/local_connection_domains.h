// The domains local connections name their movies by: "localhost" for a
// movie from a file, else the host of its URL, whole (exact) or without
// its first label (the superdomain).
#pragma once

#include <string>

namespace vxm {

struct SecurityContext;

// Empty when the context is null or knows no URL.
std::string LocalConnectionDomain(const SecurityContext* context, bool exact);
// The context's movie URL starts with "https:"; true without a context.
bool IsHttpsContext(const SecurityContext* context);
// The superdomain of a host text ("http://" + host judged as a URL).
std::string SuperdomainOfHost(const std::string& host);

}  // namespace vxm
