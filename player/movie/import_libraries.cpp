// Import libraries: a movie that an import tag names is loaded into a
// hidden level of its own (a detached movie numbered by the player's
// import-library counter), found again by its resolved URL, asked for only
// when the request filter lets the importing movie ask, and read only when
// the data-access decision lets the importer read the library's origin.
#include <cstdio>
#include <strings.h>

#include "core/script/script_object.h"
#include "player/security/access_request.h"
#include "player/security/movie_security.h"
#include "net/request_filter.h"
#include "player/security/security_registry.h"
#include "player/loading/url_stream.h"
#include "net/url_string.h"
#include "player/player.h"
#include "player/movie/sprite.h"

namespace vxm {

namespace {

SecurityContext* OwnerContextOf(Sprite* s) {
  return s != nullptr && s->scriptObject != nullptr ? s->scriptObject->GetSecurityOwner() : nullptr;
}

const char* UrlOfRecord(const SecurityContext* context) {
  const SecurityContextRecord* record = RecordOf(context);
  return record != nullptr && record->url.text.Data() != nullptr ? record->url.text.Data() : "";
}

// Loads that collect data for objects share the detached list; they are
// no movies to import from.
bool IsLibraryCandidate(const Sprite* s) { return s->url != nullptr && !s->load.temporary; }

}  // namespace

bool Player::IsUrlRequestAllowed(Sprite* movie, const char* url) {
  SecurityContext* context = OwnerContextOf(movie);
  // A movie bound to no record is not judged (as in the request queue).
  if (url == nullptr || RecordOf(context) == nullptr) return url != nullptr;
  UrlString resolved;
  ResolveLoadUrl(&resolved, url);
  const UrlFilterAnswer answer =
      vxm::IsUrlRequestAllowed(url, resolved, context->sandboxType, false, kRequestImportLibrary);
  if (answer.warn) {
    if (SecurityRegistry* registry = securityRegistry()) {
      registry->WarnLocalSecurity(UrlOfRecord(context), resolved.SecurityHost().Data(), false, context->version, 0);
    }
  }
  return answer.allowed;
}

Sprite* Player::FindLoadedMovieByUrl(const char* url, int* levelNumber) {
  if (url == nullptr) return nullptr;
  UrlString resolved;
  ResolveUrl(&resolved, url);
  const char* wanted = resolved.text.Data() != nullptr ? resolved.text.Data() : url;
  for (Sprite* first : {firstLevel(), firstDetachedMovie()}) {
    for (Sprite* s = first; s != nullptr; s = s->nextLevel) {
      if (!IsLibraryCandidate(s) || strcasecmp(s->url, wanted) != 0) continue;
      if (levelNumber != nullptr) *levelNumber = s->depth;
      return s;
    }
  }
  return nullptr;
}

int Player::LoadImportLibrary(const char* url, Sprite* importer) {
  if (url == nullptr || url[0] == 0) return -1;
  const int32_t level = importLibraryCounter_;
  if (importLibraryCounter_ < kFirstHighLevel - 1) ++importLibraryCounter_;  // the last number is reused
  char window[24];
  std::snprintf(window, sizeof window, "_level%d", level);
  SecurityContext* context = OwnerContextOf(importer);
  LoadContext load;
  if (RecordOf(context) != nullptr) {
    load.context = context;
    load.kind = kLoadMovie;
    load.requesterUrl = UrlOfRecord(context);
  }
  UrlLoadExtras extras;
  extras.loadContext = &load;
  // Nothing to wait for when no load could begin.
  if (GetUrl(url, window, nullptr, 0, nullptr, kRequestImportLibrary, context, extras) == 0) return -1;
  return level;
}

Sprite* Player::ImportLibraryTarget(int32_t level) {
  Sprite* s = FindLevel(firstDetachedMovie(), level);
  if (s != nullptr && !s->load.temporary) return s;
  s = NewDetachedMovie(level);
  if (s != nullptr) s->exportsOnly = true;
  return s;
}

void Player::CheckImportAccess(Sprite* importer, Sprite* source) {
  SecurityContext* from = OwnerContextOf(importer);
  SecurityContext* to = OwnerContextOf(source);
  if (RecordOf(from) == nullptr || RecordOf(to) == nullptr) {
    PlayerCore::CheckImportAccess(importer, source);  // unbound movies: the same deciding domain
    return;
  }
  WeakHandle* importerHandle = importer->GetWeakHandle();
  WeakHandle* sourceHandle = source->GetWeakHandle();
  if (importerHandle == nullptr || sourceHandle == nullptr) {
    importer->OnImportAccessDecided(false, source);
    return;
  }
  importerHandle->AddRef();
  sourceHandle->AddRef();
  const bool exact = RecordOf(from)->UsesExactDomain() || RecordOf(to)->UsesExactDomain();
  auto* request = new AccessRequest(
      this, from,
      [importerHandle, sourceHandle](AccessRequest&, bool allowed) {
        // A sprite that died meanwhile is skipped.
        if (importerHandle->sprite != nullptr) {
          importerHandle->sprite->OnImportAccessDecided(allowed && sourceHandle->sprite != nullptr,
                                                         sourceHandle->sprite);
        }
      },
      UrlOfRecord(from), UrlOfRecord(to), exact ? kAccessExact : kAccessSuperdomain, true, false);
  request->releaseOwned = [importerHandle, sourceHandle] {
    importerHandle->Release();
    sourceHandle->Release();
  };
  CheckDataAccess(request, policyLoader());
}

}  // namespace vxm
