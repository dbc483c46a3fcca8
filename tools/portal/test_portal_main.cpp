// A desktop portal for tests: serves org.freedesktop.portal.FileChooser on
// the session bus of DBUS_SESSION_BUS_ADDRESS, writes each call to a log
// and answers every request the same way.
//
//   vxm-test-portal --log FILE [--version N] [--cancel | --vanish | --silent] [URI...]
//
// The log starts with "ready" once the portal owns its name; each call is
// "call METHOD", "parent WINDOW", "title TEXT", one "option NAME VALUE" line an option (by
// name, in GVariant text), "end" and "handle PATH" (where it answers). The
// answer is the URIs chosen (an empty list without any), a cancel, or none
// at all: --vanish leaves the bus after taking the request, --silent stays
// without answering.
#include <gio/gio.h>
#include <glib-unix.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The argument types here must agree with the format string OnCall unpacks and with the object
// path it returns; both methods share one signature, so one handler serves them.
constexpr const char kInterfaceXml[] =
    "<node><interface name='org.freedesktop.portal.FileChooser'>"
    "<method name='OpenFile'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='a{sv}' direction='in'/><arg type='o' direction='out'/></method>"
    "<method name='SaveFile'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='a{sv}' direction='in'/><arg type='o' direction='out'/></method>"
    "<property name='version' type='u' access='read'/>"
    "</interface></node>";

// One instance lives in main and reaches the callbacks as their user data, so it must outlast the
// main loop. If several answer flags are set, silent wins over vanish, and vanish over cancel.
struct Portal {
  std::string logPath;
  guint32 version = 3;
  bool cancel = false;
  bool vanish = false;
  bool silent = false;
  std::vector<std::string> uris;
  GMainLoop* loop = nullptr;
};

// Opens and closes the file for each record, so a reader polling the log sees it as soon as it is
// written. A log that cannot be opened is ignored.
void Log(const Portal& portal, const std::string& text) {
  std::FILE* f = std::fopen(portal.logPath.c_str(), "a");
  if (f == nullptr) return;
  std::fputs(text.c_str(), f);
  std::fclose(f);
}

// Builds the request object's path from the caller's unique bus name: sender ":1.42" with token
// "t" ends in "request/1_42/t". The colon and the dots have to go because an object path does not
// allow them.
std::string RequestPath(const char* sender, const char* token) {
  std::string name = sender != nullptr ? sender : "";
  if (!name.empty() && name[0] == ':') name.erase(0, 1);
  for (char& c : name) {
    if (c == '.') c = '_';
  }
  return std::string("/org/freedesktop/portal/desktop/request/") + name + "/" + token;
}

void OnCall(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*, const gchar* method,
            GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  auto* portal = static_cast<Portal*>(data);
  const gchar* parent = nullptr;
  const gchar* title = nullptr;
  GVariant* options = nullptr;
  // The two strings are borrowed from the parameters and must not be freed; the options come with
  // a reference of their own, released after the loop.
  g_variant_get(parameters, "(&s&s@a{sv})", &parent, &title, &options);
  // The options by name, so that the log does not depend on their order.
  std::vector<std::string> lines;
  GVariantIter iter;
  g_variant_iter_init(&iter, options);
  const gchar* key = nullptr;
  GVariant* value = nullptr;
  // Stands in when the caller sends no handle_token, or one that is not a string.
  std::string token = "t";
  // Each step hands out a new reference to the value, which the loop body drops, while the key is
  // borrowed. Leaving the loop early would leak the current value.
  while (g_variant_iter_next(&iter, "{&sv}", &key, &value)) {
    gchar* text = g_variant_print(value, TRUE);
    lines.push_back(std::string("option ") + key + " " + text + "\n");
    if (std::strcmp(key, "handle_token") == 0 && g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) {
      token = g_variant_get_string(value, nullptr);
    }
    g_free(text);
    g_variant_unref(value);
  }
  g_variant_unref(options);
  std::sort(lines.begin(), lines.end());
  std::string record = std::string("call ") + method + "\nparent " + parent + "\ntitle " + title + "\n";
  for (const std::string& line : lines) record += line;
  const std::string handle = RequestPath(sender, token.c_str());
  // Logged before the reply, so a test that has received its handle finds the full record in the
  // file.
  Log(*portal, record + "end\nhandle " + handle + "\n");
  // The reply goes out before the Response signal, so the caller knows the handle when the signal
  // arrives.
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", handle.c_str()));
  if (portal->silent) return;
  if (portal->vanish) {
    // The reply may still be queued; without the flush the process could leave the bus before the
    // caller gets its handle.
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    g_main_loop_quit(portal->loop);
    return;
  }
  GVariantBuilder results;
  g_variant_builder_init(&results, G_VARIANT_TYPE("a{sv}"));
  if (!portal->cancel) {
    std::vector<const char*> list;
    for (const std::string& uri : portal->uris) list.push_back(uri.c_str());
    // The length of -1 below means a null-terminated array. With no URIs the list holds just this
    // null and gives an empty array.
    list.push_back(nullptr);
    g_variant_builder_add(&results, "{sv}", "uris", g_variant_new_strv(list.data(), -1));
  }
  // Code 0 reports a choice and 1 a cancel, which carries an empty dictionary. Building the
  // message consumes the results builder, so it needs no clearing.
  g_dbus_connection_emit_signal(bus, sender, handle.c_str(), "org.freedesktop.portal.Request", "Response",
                                g_variant_new("(ua{sv})", portal->cancel ? 1u : 0u, &results), nullptr);
}

GVariant* OnGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**,
                        gpointer data) {
  auto* portal = static_cast<Portal*>(data);
  return std::strcmp(name, "version") == 0 ? g_variant_new_uint32(portal->version) : nullptr;
}

void OnNameAcquired(GDBusConnection*, const gchar*, gpointer data) { Log(*static_cast<Portal*>(data), "ready\n"); }

// Also runs when another process already owns the name, so a second portal on the same bus ends
// rather than waits.
void OnNameLost(GDBusConnection*, const gchar*, gpointer data) { g_main_loop_quit(static_cast<Portal*>(data)->loop); }

gboolean OnTerminate(gpointer data) {
  g_main_loop_quit(static_cast<Portal*>(data)->loop);
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  Portal portal;
  for (int i = 1; i < argc; ++i) {
    // An option that needs a value but comes last fails this test and falls through to the URIs.
    if (std::strcmp(argv[i], "--log") == 0 && i + 1 < argc) {
      portal.logPath = argv[++i];
    } else if (std::strcmp(argv[i], "--version") == 0 && i + 1 < argc) {
      portal.version = guint32(std::strtoul(argv[++i], nullptr, 10));
    } else if (std::strcmp(argv[i], "--cancel") == 0) {
      portal.cancel = true;
    } else if (std::strcmp(argv[i], "--vanish") == 0) {
      portal.vanish = true;
    } else if (std::strcmp(argv[i], "--silent") == 0) {
      portal.silent = true;
    } else {
      portal.uris.push_back(argv[i]);
    }
  }
  if (portal.logPath.empty()) {
    std::fputs("usage: vxm-test-portal --log FILE [--version N] [--cancel | --vanish | --silent] [URI...]\n", stderr);
    return 2;
  }
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) return 1;
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterfaceXml, nullptr);
  static const GDBusInterfaceVTable vtable = {OnCall, OnGetProperty, nullptr, {}};
  portal.loop = g_main_loop_new(nullptr, FALSE);
  // The object is registered before the name is requested, so a client that sees the name finds
  // the interface in place.
  const guint object = g_dbus_connection_register_object(bus, "/org/freedesktop/portal/desktop", node->interfaces[0],
                                                         &vtable, &portal, nullptr, nullptr);
  const guint name = g_bus_own_name_on_connection(bus, "org.freedesktop.portal.Desktop", G_BUS_NAME_OWNER_FLAGS_NONE,
                                                  OnNameAcquired, OnNameLost, &portal, nullptr);
  g_unix_signal_add(SIGTERM, OnTerminate, &portal);
  g_main_loop_run(portal.loop);
  // The name is released before the object goes, and the flush sends the release out before the
  // connection is dropped.
  g_bus_unown_name(name);
  g_dbus_connection_unregister_object(bus, object);
  g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  g_object_unref(bus);
  g_dbus_node_info_unref(node);
  g_main_loop_unref(portal.loop);
  return 0;
}
