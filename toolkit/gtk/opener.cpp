// Opening URLs and files with the system's handlers, and showing files in
// the file manager. Nothing here goes through a shell: handlers are started
// by GIO from their desktop entries, and a named program is started with an
// argument vector.
#include <gio/gdesktopappinfo.h>

#include <string>
#include <vector>

#include "backend.hpp"

namespace toolkit::gtk {
namespace {

std::string messageOf(const GErrorPtr& error, const char* fallback) {
  return error ? std::string(error->message) : std::string(fallback);
}

GObjectPtr<GAppLaunchContext> launchContext() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return GObjectPtr<GAppLaunchContext>(g_app_launch_context_new());
  return GObjectPtr<GAppLaunchContext>(
      G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display)));
}

// A text with a URI scheme ("https:", "mailto:", ...) is a URI; anything
// else is a local path, made absolute against the current folder.
bool isUri(const std::string& text) {
  GCharPtr scheme(g_uri_parse_scheme(text.c_str()));
  return scheme != nullptr;
}

std::string absolutePath(const std::string& path) {
  GCharPtr absolute(g_canonicalize_filename(path.c_str(), nullptr));
  return absolute.get();
}

Result<std::string> fileUri(const std::string& path) {
  GErrorPtr error;
  GError* raw = nullptr;
  GCharPtr uri(g_filename_to_uri(absolutePath(path).c_str(), nullptr, &raw));
  error.reset(raw);
  if (!uri) return Error{messageOf(error, "not a local path")};
  return std::string(uri.get());
}

Result<void> launchDefault(const std::string& uri) {
  GError* raw = nullptr;
  const gboolean ok = g_app_info_launch_default_for_uri(uri.c_str(), launchContext().get(), &raw);
  GErrorPtr error(raw);
  if (!ok) return Error{"Failed to open " + uri + ": " + messageOf(error, "no handler")};
  return {};
}

// Opens `target` with the application `with`: a desktop entry id
// ("org.gnome.TextEditor" or "org.gnome.TextEditor.desktop"), or else a
// program on the search path (or an absolute program path), which gets the
// target as its one argument.
Result<void> launchWith(const std::string& with, const std::string& target,
                        const std::string& uri) {
  if (with.empty()) return Error{"no application given"};
  const std::string id = with.ends_with(".desktop") ? with : with + ".desktop";
  if (with.find('/') == std::string::npos) {
    if (GObjectPtr<GDesktopAppInfo> app{g_desktop_app_info_new(id.c_str())}) {
      GList uris{const_cast<char*>(uri.c_str()), nullptr, nullptr};
      GError* raw = nullptr;
      const gboolean ok =
          g_app_info_launch_uris(G_APP_INFO(app.get()), &uris, launchContext().get(), &raw);
      GErrorPtr error(raw);
      if (!ok)
        return Error{"Failed to open " + target + " with " + with + ": " + messageOf(error, "")};
      return {};
    }
  }
  GCharPtr program(g_find_program_in_path(with.c_str()));
  if (!program) return Error{"no application named " + with};
  // The target is a URI or an absolute path here, so it never reads as an
  // option of the program.
  if (target.starts_with("-")) return Error{"refusing to pass " + target + " to " + with};
  std::vector<char*> argv{program.get(), const_cast<char*>(target.c_str()), nullptr};
  GError* raw = nullptr;
  const gboolean ok = g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr,
                                    nullptr, nullptr, &raw);
  GErrorPtr error(raw);
  if (!ok) return Error{"Failed to open " + target + " with " + with + ": " + messageOf(error, "")};
  return {};
}

void onShowItemsDone(GObject* source, GAsyncResult* result, gpointer data) {
  GCharPtr folderUri(static_cast<gchar*>(data));
  GError* raw = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw);
  GErrorPtr error(raw);
  if (reply != nullptr) {
    g_variant_unref(reply);
    return;
  }
  // No file manager answers on the bus: open the containing folder instead.
  (void)launchDefault(folderUri.get());
}

}  // namespace

Result<void> GtkShellBackend::openWithSystem(const std::string& urlOrPath,
                                             const std::optional<std::string>& with) {
  const bool uriGiven = isUri(urlOrPath);
  std::string uri = urlOrPath;
  std::string target = urlOrPath;
  if (!uriGiven) {
    auto converted = fileUri(urlOrPath);
    if (!converted) return converted.error();
    uri = std::move(*converted);
    target = absolutePath(urlOrPath);
  }
  if (with) return launchWith(*with, target, uri);
  return launchDefault(uri);
}

Result<void> GtkShellBackend::revealInFileManager(const std::string& path) {
  if (!g_path_is_absolute(path.c_str())) return Error{"the path must be absolute: " + path};
  if (!g_file_test(path.c_str(), G_FILE_TEST_EXISTS))
    return Error{"the path does not exist: " + path};
  auto uri = fileUri(path);
  if (!uri) return uri.error();
  GCharPtr folder(g_path_get_dirname(absolutePath(path).c_str()));
  auto folderUri = fileUri(folder.get());
  if (!folderUri) return folderUri.error();

  GError* raw = nullptr;
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  GErrorPtr error(raw);
  if (!bus) return launchDefault(*folderUri);

  const gchar* uris[] = {uri->c_str(), nullptr};
  g_dbus_connection_call(bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems",
                         g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 10000,
                         nullptr, onShowItemsDone, g_strdup(folderUri->c_str()));
  return {};
}

}  // namespace toolkit::gtk
