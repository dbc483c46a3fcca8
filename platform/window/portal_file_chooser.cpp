/*
 * Asks the desktop portal for a file dialog over D-Bus and blocks the calling thread until it is
 * answered. A run opens its own bus connection and main context, checks the portal's version and
 * owner, subscribes to the answer signal, and only then makes the call that shows the dialog. The
 * signal callbacks write into one local record, which the waiting loop polls between context
 * iterations. Since callbacks and loop share a thread, that record needs no lock.
 */
#include "platform/window/portal_file_chooser.h"

#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>

namespace vxm {
namespace {

constexpr const char kPortalName[] = "org.freedesktop.portal.Desktop";
constexpr const char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr const char kChooserInterface[] = "org.freedesktop.portal.FileChooser";
constexpr const char kRequestInterface[] = "org.freedesktop.portal.Request";
// Calls that only start the dialog (the portal may first be started by the bus).
constexpr int kCallTimeoutMs = 10000;
// The chooser's "directory" option came with this version.
constexpr guint32 kFolderVersion = 3;

// Keeps request tokens distinct within the process; atomic, so that choosers run from several
// threads can't draw the same number.
std::atomic<unsigned> requestCounter{0};

// The session bus: the environment's address, else the user's bus socket;
// never a bus started for the purpose.
std::string SessionBusAddress() {
  const char* address = getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && address[0] != '\0') return address;
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || runtime[0] == '\0') return std::string();
  const std::string socket = std::string(runtime) + "/bus";
  struct stat info;
  // A path that is missing or isn't a socket gives the empty address, which the caller reports as
  // kUnavailable without trying to connect.
  if (stat(socket.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return std::string();
  // D-Bus addresses reserve some characters, so they must be escaped: a space in the path becomes
  // %20.
  gchar* escaped = g_dbus_address_escape_value(socket.c_str());
  std::string out = std::string("unix:path=") + escaped;
  g_free(escaped);
  return out;
}

// "a(us)" of a filter's patterns ("*.jpg;*.png"): glob patterns (kind 0).
GVariant* PatternList(const std::string& patterns) {
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("a(us)"));
  bool any = false;
  size_t start = 0;
  // With <= the text after the last semicolon gets its pass too: "*.jpg;*.png" has 11 characters,
  // so start goes 0, 6, 12 and the loop ends. A trailing semicolon only yields an empty piece,
  // which is skipped.
  while (start <= patterns.size()) {
    size_t end = patterns.find(';', start);
    if (end == std::string::npos) end = patterns.size();
    std::string one = patterns.substr(start, end - start);
    while (!one.empty() && one.front() == ' ') one.erase(one.begin());
    while (!one.empty() && one.back() == ' ') one.pop_back();
    if (!one.empty() && g_utf8_validate(one.c_str(), -1, nullptr)) {
      g_variant_builder_add(&list, "(us)", 0u, one.c_str());
      any = true;
    }
    start = end + 1;
  }
  // A filter without one usable pattern would match nothing, so it matches everything instead.
  if (!any) g_variant_builder_add(&list, "(us)", 0u, "*");
  return g_variant_builder_end(&list);
}

// Text a portal takes as a string: valid UTF-8 (else left empty).
const char* Utf8OrEmpty(const std::string& text) {
  return g_utf8_validate(text.c_str(), -1, nullptr) ? text.c_str() : "";
}

// Builds the option dictionary for the call. The token must be the one given to RequestPath,
// because the portal forms the answer's object path from it. The result is a floating reference
// that the enclosing g_variant_new takes over, so the caller doesn't free it.
GVariant* Options(const FileChooserRequest& request, const std::string& token) {
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  g_variant_builder_add(&options, "{sv}", "modal", g_variant_new_boolean(TRUE));
  if (request.kind == kChooseOpenFile) {
    g_variant_builder_add(&options, "{sv}", "multiple", g_variant_new_boolean(request.multiple));
  }
  if (request.kind == kChooseFolder) {
    g_variant_builder_add(&options, "{sv}", "directory", g_variant_new_boolean(TRUE));
  } else if (!request.filters.empty()) {
    GVariantBuilder filters;
    g_variant_builder_init(&filters, G_VARIANT_TYPE("a(sa(us))"));
    for (const FileChooserFilter& filter : request.filters) {
      // The @ in the format inserts a finished GVariant and takes over its floating reference, so
      // the pattern list isn't released here.
      g_variant_builder_add_value(&filters, g_variant_new("(s@a(us))", Utf8OrEmpty(filter.description),
                                                          PatternList(filter.patterns)));
    }
    g_variant_builder_add(&options, "{sv}", "filters", g_variant_builder_end(&filters));
  }
  if (request.kind == kChooseSaveFile && !request.name.empty()) {
    g_variant_builder_add(&options, "{sv}", "current_name", g_variant_new_string(Utf8OrEmpty(request.name)));
  }
  // A folder is a path of bytes ending in a NUL.
  if (!request.folder.empty()) {
    // A byte string, unlike a D-Bus string, needn't be UTF-8, so folder names in other encodings
    // pass unchanged.
    g_variant_builder_add(&options, "{sv}", "current_folder", g_variant_new_bytestring(request.folder.c_str()));
  }
  return g_variant_builder_end(&options);
}

// The object path where the portal answers a request of this connection.
std::string RequestPath(GDBusConnection* bus, const std::string& token) {
  // The sender part is the unique name without its colon and with dots as underscores: ":1.42" and
  // token "vexil77_1" give /org/freedesktop/portal/desktop/request/1_42/vexil77_1.
  std::string sender = g_dbus_connection_get_unique_name(bus) != nullptr ? g_dbus_connection_get_unique_name(bus) : "";
  if (!sender.empty() && sender[0] == ':') sender.erase(0, 1);
  for (char& c : sender) {
    if (c == '.') c = '_';
  }
  return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

// What the signal callbacks report to AskPortal. Nothing counts as chosen unless response is 0, so
// it starts at another value.
struct PendingAnswer {
  bool answered = false;
  bool portalGone = false;
  guint32 response = 2;
  std::vector<std::string> paths;
};

void OnResponse(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                gpointer data) {
  auto* answer = static_cast<PendingAnswer*>(data);
  // The first well-formed answer wins; later signals and those of another shape leave the record
  // untouched.
  if (answer->answered || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return;
  GVariant* results = nullptr;
  // The response code goes straight into the record, while @ yields a new reference to the
  // dictionary, hence the unref at the end.
  g_variant_get(parameters, "(u@a{sv})", &answer->response, &results);
  answer->answered = true;
  // Gives null when the entry is absent or of another type. The paths then stay empty, which
  // AskPortal treats as a cancel even when the response is 0.
  GVariant* uris = g_variant_lookup_value(results, "uris", G_VARIANT_TYPE_STRING_ARRAY);
  if (uris != nullptr) {
    gsize count = 0;
    // Only the array is allocated; its strings belong to uris. That is why g_free suffices for the
    // list and uris must outlive the loop.
    const gchar** list = g_variant_get_strv(uris, &count);
    for (gsize i = 0; i < count; ++i) {
      // Only local files are paths; anything else is left out.
      gchar* path = g_filename_from_uri(list[i], nullptr, nullptr);
      if (path != nullptr && path[0] == '/') answer->paths.push_back(path);
      g_free(path);
    }
    g_free(list);
    g_variant_unref(uris);
  }
  g_variant_unref(results);
}

void OnOwnerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                    gpointer data) {
  auto* answer = static_cast<PendingAnswer*>(data);
  const gchar* name = nullptr;
  const gchar* newOwner = nullptr;
  // The signal carries the name, its old owner and its new one. The & borrows the strings from the
  // message, so none is freed.
  g_variant_get(parameters, "(&s&s&s)", &name, nullptr, &newOwner);
  // An empty new owner means that the name is now unowned.
  if (name != nullptr && g_strcmp0(name, kPortalName) == 0 && (newOwner == nullptr || newOwner[0] == '\0')) {
    answer->portalGone = true;
  }
}

// A call on the bus; its reply or null.
GVariant* Call(GDBusConnection* bus, const char* destination, const char* path, const char* interface,
               const char* method, GVariant* parameters, const char* replyType) {
  // Takes over floating parameters. The error details are dropped, so a timeout, a refused call
  // and a reply of the wrong type all come back as null; any other reply is the caller's to unref.
  return g_dbus_connection_call_sync(bus, destination, path, interface, method, parameters,
                                     replyType != nullptr ? G_VARIANT_TYPE(replyType) : nullptr,
                                     G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr);
}

// The chooser's interface version; 0 when no portal serves it.
guint32 ChooserVersion(GDBusConnection* bus) {
  GVariant* reply = Call(bus, kPortalName, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", kChooserInterface, "version"), "(v)");
  if (reply == nullptr) return 0;
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  // The property arrives boxed in a variant; a value of another type reads as version 0, the same
  // as no chooser.
  const guint32 version = g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32) ? g_variant_get_uint32(value) : 0;
  g_variant_unref(value);
  g_variant_unref(reply);
  return version;
}

// The unique name that owns the portal now; empty when none.
std::string PortalOwner(GDBusConnection* bus) {
  // Asks the bus itself, not the portal. The bus answers with an error when the name has no owner,
  // which ends here as an empty string.
  GVariant* reply = Call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
                         g_variant_new("(s)", kPortalName), "(s)");
  if (reply == nullptr) return std::string();
  const gchar* owner = nullptr;
  g_variant_get(reply, "(&s)", &owner);
  std::string out = owner != nullptr ? owner : "";
  g_variant_unref(reply);
  return out;
}

PortalChoice AskPortal(GDBusConnection* bus, GMainContext* context, const FileChooserRequest& request,
                       std::vector<std::string>* paths) {
  // This comes before the owner lookup because a call to the well-known name can make the bus
  // start the portal, while GetNameOwner starts nothing.
  const guint32 version = ChooserVersion(bus);
  if (version == 0 || (request.kind == kChooseFolder && version < kFolderVersion)) return PortalChoice::kUnavailable;
  // The answer is taken only from the portal's own unique name: nobody else
  // on the bus can send it.
  const std::string owner = PortalOwner(bus);
  if (owner.empty()) return PortalChoice::kUnavailable;
  // Process 77 making its first request gets "vexil77_1".
  const std::string token = "vexil" + std::to_string(getpid()) + "_" + std::to_string(++requestCounter);
  std::string handle = RequestPath(bus, token);
  PendingAnswer answer;
  // Subscribed before the dialog is requested: a quick answer could otherwise arrive while nobody
  // listens, and the loop below would wait for it in vain.
  guint response = g_dbus_connection_signal_subscribe(bus, owner.c_str(), kRequestInterface, "Response",
                                                      handle.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE, OnResponse,
                                                      &answer, nullptr);
  // The name as first-argument filter limits this to ownership changes of the portal, sent by the
  // bus itself.
  const guint gone = g_dbus_connection_signal_subscribe(bus, "org.freedesktop.DBus", "org.freedesktop.DBus",
                                                        "NameOwnerChanged", "/org/freedesktop/DBus", kPortalName,
                                                        G_DBUS_SIGNAL_FLAGS_NONE, OnOwnerChanged, &answer, nullptr);
  const char* method = request.kind == kChooseSaveFile ? "SaveFile" : "OpenFile";
  GVariant* parameters =
      g_variant_new("(ss@a{sv})", Utf8OrEmpty(request.owner), Utf8OrEmpty(request.title), Options(request, token));
  // Addressed to the unique name rather than the well-known one, so the process that shows the
  // dialog is the one whose signal is subscribed to.
  GVariant* reply = Call(bus, owner.c_str(), kPortalPath, kChooserInterface, method, parameters, "(o)");
  PortalChoice result = PortalChoice::kCancelled;
  if (reply == nullptr) {
    result = PortalChoice::kUnavailable;
  } else {
    const gchar* path = nullptr;
    g_variant_get(reply, "(&o)", &path);
    // An older portal answers at a path of its own choosing.
    if (path != nullptr && handle != path) {
      // The variable must go on holding the live subscription, since the cleanup below ends
      // whichever one it names.
      g_dbus_connection_signal_unsubscribe(bus, response);
      handle = path;
      response = g_dbus_connection_signal_subscribe(bus, owner.c_str(), kRequestInterface, "Response", handle.c_str(),
                                                    nullptr, G_DBUS_SIGNAL_FLAGS_NONE, OnResponse, &answer, nullptr);
    }
    g_variant_unref(reply);
    // The dialog is the user's: it waits for them, or for the portal to go.
    while (!answer.answered && !answer.portalGone && !g_dbus_connection_is_closed(bus)) {
      // Blocks until something is ready and runs OnResponse and OnOwnerChanged from inside this
      // call, so the conditions are tested again after each round.
      g_main_context_iteration(context, TRUE);
    }
    if (answer.answered && answer.response == 0 && !answer.paths.empty()) {
      *paths = answer.paths;
      // Keeps the promise of a single path even if the portal returns several.
      if (!request.multiple && paths->size() > 1) paths->resize(1);
      result = PortalChoice::kChosen;
    }
  }
  // Both callbacks hold a pointer to the local answer, so the subscriptions must end before it
  // goes out of scope.
  g_dbus_connection_signal_unsubscribe(bus, response);
  g_dbus_connection_signal_unsubscribe(bus, gone);
  return result;
}

}  // namespace

PortalChoice RunPortalFileChooser(const FileChooserRequest& request, std::vector<std::string>* paths) {
  // Cleared first, so the list is empty for every result but kChosen.
  paths->clear();
  const std::string address = SessionBusAddress();
  if (address.empty()) return PortalChoice::kUnavailable;
  // A private connection and main context: the answer's signal is handled
  // here, on this thread, while the dialog is shown.
  GMainContext* context = g_main_context_new();
  // Must precede the connection and the subscriptions: GDBus delivers a signal to the context that
  // was the thread's default when it was subscribed to.
  g_main_context_push_thread_default(context);
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                           G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  PortalChoice result = PortalChoice::kUnavailable;
  if (bus != nullptr) {
    // A lost bus should end the wait, not the process; the loop in AskPortal checks for the closed
    // connection itself.
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    result = AskPortal(bus, context, request, paths);
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
  }
  // Whatever the closing left to run.
  while (g_main_context_iteration(context, FALSE)) {
  }
  // Restores the thread's former default context; this has to match the push above and come before
  // the last reference is dropped.
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  return result;
}

}  // namespace vxm
