// The player's policy loader: decides the data-access requests that the
// same-domain shortcut does not, from cross-domain policy files. It finds
// the loaded files that cover a target, loads the missing ones (the host's
// "/crossdomain.xml", files named by System.security.loadPolicyFile, the
// master socket policy of a host and the policy of a socket's own port),
// keeps requests waiting while files load, applies the meta-policies and
// settles each request. Window thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/policy_file.h"

namespace vxm {

class AccessRequest;
class Player;
class PolicyStreamClient;
class SocketPolicyConnection;
struct SecurityContext;
struct SecurityDomain;

enum PolicyState : int32_t {
  kPolicyNew = 0,
  kPolicyLoading = 1,  // or waiting for the master's meta-policy
  kPolicyFailed = 2,
  kPolicyUnusable = 3,
  kPolicySuperseded = 4,
  kPolicyRecheck = 5,  // usable, its waiters are re-checked on the next frame
  kPolicyUsable = 6,
};

enum PolicyError : int32_t { kPolicyNoError = 0, kPolicyReplyTooLarge = 1, kPolicyReplyNotPolicy = 2 };

// One policy file the loader knows (loaded, loading or failed).
struct PolicyRecord {
  SecurityDomain* domain = nullptr;  // the record of the policy's host
  std::string scope;                 // the folder it covers; "xmlsocket://" + host for sockets
  std::string url;
  std::string finalUrl;              // after redirects; a socket policy's URL
  std::string contentType;
  bool master = false;
  bool explicitFile = false;  // named by loadPolicyFile
  bool socket = false;
  std::string host;     // socket policies
  std::string address;  // dotted quad once known ("" = not valid)
  int32_t port = 0;
  SocketPolicyConnection* connection = nullptr;
  int32_t error = kPolicyNoError;
  bool implicit = false;  // a socket policy not named by loadPolicyFile (times out)
  uint32_t startTime = 0;
  bool timedOut = false;
  int32_t state = kPolicyNew;
  bool noContentType = false;
  std::vector<AccessRequest*> waiting;
  std::vector<PolicyRecord*> chained;  // non-master HTTP policies waiting for this master
  std::unique_ptr<PolicyFile> file;
  uint32_t streamId = 0;  // the HTTP fetch while it runs
};

class PolicyLoader {
 public:
  static constexpr int32_t kMasterSocketPort = 843;
  static constexpr uint32_t kImplicitTimeoutMs = 3000;
  static constexpr size_t kMaxSocketReply = 20481;  // a reply reaching this size fails
  static constexpr int kMaxSocketConnections = 2;

  explicit PolicyLoader(Player* player);
  // Waiting requests are dropped without an answer; fetches and
  // connections still running end, reporting to nobody.
  ~PolicyLoader();
  PolicyLoader(const PolicyLoader&) = delete;
  PolicyLoader& operator=(const PolicyLoader&) = delete;

  // Settles the request now or makes it wait on one policy file.
  void CheckAccess(AccessRequest* request);
  // System.security.loadPolicyFile with the effective context.
  void LoadPolicyFile(const char* url, const SecurityContext* context);
  // Once per frame: starts new loads, times out silent socket masters and
  // re-checks the waiters of files that became usable.
  void Service();
  // The end of an HTTP policy load (headers: the raw response headers, null
  // when the response had none).
  void OnHttpPolicyLoaded(const std::string& requestedUrl, const std::string& finalUrl, bool ok,
                          const std::string& text, const char* headers);
  // The end of a socket policy connection.
  void OnSocketPolicyLoaded(PolicyRecord* policy, bool ok, const char* text);
  // Runs CheckAccess again on every request waiting on the policy, in order.
  void RecheckWaiting(PolicyRecord* policy);

  // The policies newest first, and how many HTTP fetches were started.
  std::vector<const PolicyRecord*> policies() const;
  int fetchCount() const { return fetches_; }
  int socketConnectionCount() const { return connections_; }
  bool noHeaders() const { return noHeaders_; }

  // Tests serve a host's master socket policy on a port of their own (the
  // policy still counts as coming from port 843), and may shorten the time
  // a silent implicit socket policy gets.
  void SetMasterSocketConnectPort(int32_t port) { masterConnectPort_ = port; }
  void SetImplicitTimeout(uint32_t ms) { implicitTimeoutMs_ = ms; }

  // Called by the connection (window thread).
  void OnSocketConnected(PolicyRecord* policy, const char* peerAddress);
  void ConnectionEnded(PolicyRecord* policy);

 private:
  bool ShuttingDown() const;
  PolicyRecord* Push(std::unique_ptr<PolicyRecord> policy);
  PolicyRecord* NewHttpPolicy(const std::string& url, SecurityDomain* domain, bool explicitFile);
  PolicyRecord* NewSocketPolicy(const std::string& host, const std::string& address, int32_t port,
                                SecurityDomain* domain, bool explicitFile);
  PolicyRecord* FindOrCreateSocketMaster(const std::string& host, const std::string& address,
                                         SecurityDomain* domain);
  bool NamedSocketPolicy(const std::string& host, int32_t port) const;
  void Wait(PolicyRecord* policy, AccessRequest* request);
  void StartLoad(PolicyRecord* policy);
  void CompleteHttp(PolicyRecord* policy);
  void ParseForSiteControl(PolicyRecord* policy, const std::string& text);
  bool Covers(const PolicyRecord& policy, const std::string& target, bool socketRequest,
              const std::string& socketHost) const;
  void DestroyFailedSocketPolicies(const std::string& host);

  Player* player_;
  std::vector<std::unique_ptr<PolicyRecord>> policies_;  // oldest first
  struct SocketPolicyUrl {
    std::string url;
    std::string host;
    int32_t port = 0;
  };
  std::vector<SocketPolicyUrl> socketUrls_;
  std::vector<std::unique_ptr<PolicyStreamClient>> clients_;
  int connections_ = 0;
  bool noHeaders_ = false;
  int fetches_ = 0;
  int32_t masterConnectPort_ = kMasterSocketPort;
  uint32_t implicitTimeoutMs_ = kImplicitTimeoutMs;
  int recheckDepth_ = 0;
};

}  // namespace vxm
