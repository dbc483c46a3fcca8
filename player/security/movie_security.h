// Movies and their security contexts: a movie keeps its own SecurityContext
// object (what its script objects and queued actions point to); binding it
// to the registry's record for the movie's URL and version makes it stand
// for that record (same deciding domain record, sandbox type and version).
#pragma once

#include <vector>

namespace vxm {

class Player;
class ScriptObject;
class Movie;
struct SecurityContext;
struct SecurityContextRecord;
struct SecurityDomain;

// The registry record behind a context (itself for a record), or null for
// a context bound to none.
SecurityContextRecord* RecordOf(const SecurityContext* context);

// Copies the record's deciding state into the context and points it at the
// record. A null record leaves the context as it is.
void BindContext(SecurityContext* context, SecurityContextRecord* record);

// Binds the movie's context to the registry's record for the movie's URL
// and version (localRequest: kLocalFileAccess, or kLocalNetworkAccess for a
// local movie that asks for the network). Null (the movie's context left
// unbound) when the movie has no URL or version yet, or when the registry
// refuses to share the URL's context (a local movie already known with the
// other local sandbox).
SecurityContextRecord* BindMovieSecurity(Player& player, Movie* movie, int localRequest);

// The context for content loaded from url before its own movie has been
// seen: the settings site's system context, an existing context of the URL,
// or a new provisional one (version 5 when 0).
SecurityContextRecord* ContextForLoadedContent(Player& player, const char* url, int version);

// May script of the requester touch objects of the target? Bound contexts
// are decided by the registry; unbound ones only reach themselves and
// contexts with the same deciding record.
bool CanAccessContext(Player& player, const SecurityContext* requester, const SecurityContext* target,
                      bool trustProvisional);

// The global objects of every domain record that has one, in the registry's
// order (listeners are broadcast to in every domain).
void CollectGlobalObjects(Player& player, std::vector<ScriptObject*>* out);

}  // namespace vxm
