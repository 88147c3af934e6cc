// Well-known folders on Linux: the XDG base and user directories, and the
// app's own folders named by its identifier below them.
#include <unistd.h>

#include <array>
#include <filesystem>

#include "backend.hpp"

namespace toolkit::gtk {
namespace {

// GLib gives null when the user's folder settings name no such folder; that becomes an empty
// optional rather than a string built from a null pointer.
std::optional<std::string> special(GUserDirectory kind) {
  const char* dir = g_get_user_special_dir(kind);
  return dir != nullptr ? std::optional<std::string>(dir) : std::nullopt;
}

// readlink fills the buffer without a terminating zero and returns the byte count, so the string
// is built from that count and one byte is kept spare; a count of zero or less (failure) gives no
// folder. The parent of the link target is returned, so /opt/tool/bin/tool gives /opt/tool/bin.
std::optional<std::string> executableDir() {
  std::array<char, 4096> buffer{};
  const auto n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return std::nullopt;
  return std::filesystem::path(std::string(buffer.data(), static_cast<std::size_t>(n)))
      .parent_path()
      .string();
}

}  // namespace

// Maps each kind name to one folder and gives an empty optional for any other name. Several names
// share a folder: "data" and "localData", "executable" and "resource". The app kinds append "/"
// and the identifier, so with a config folder of ~/.config and identifier "viewer", "appConfig"
// gives ~/.config/viewer and "appLog" gives ~/.local/share/viewer/logs when the data folder is
// ~/.local/share.
std::optional<std::string> GtkShellBackend::baseDirectory(std::string_view kind) const {
  const std::string id = options_.identifier;
  auto below = [&](const char* base) { return std::string(base) + "/" + id; };
  if (kind == "home") return g_get_home_dir();
  if (kind == "config") return g_get_user_config_dir();
  if (kind == "data" || kind == "localData") return g_get_user_data_dir();
  if (kind == "cache") return g_get_user_cache_dir();
  if (kind == "runtime") return g_get_user_runtime_dir();
  if (kind == "temp") return g_get_tmp_dir();
  if (kind == "document") return special(G_USER_DIRECTORY_DOCUMENTS);
  if (kind == "download") return special(G_USER_DIRECTORY_DOWNLOAD);
  if (kind == "picture") return special(G_USER_DIRECTORY_PICTURES);
  if (kind == "video") return special(G_USER_DIRECTORY_VIDEOS);
  if (kind == "audio") return special(G_USER_DIRECTORY_MUSIC);
  if (kind == "desktop") return special(G_USER_DIRECTORY_DESKTOP);
  if (kind == "public") return special(G_USER_DIRECTORY_PUBLIC_SHARE);
  if (kind == "template") return special(G_USER_DIRECTORY_TEMPLATES);
  if (kind == "executable" || kind == "resource") return executableDir();
  if (kind == "font") return std::string(g_get_user_data_dir()) + "/fonts";
  if (kind == "appConfig") return below(g_get_user_config_dir());
  if (kind == "appData" || kind == "appLocalData") return below(g_get_user_data_dir());
  if (kind == "appCache") return below(g_get_user_cache_dir());
  if (kind == "appLog") return below(g_get_user_data_dir()) + "/logs";
  return std::nullopt;
}

}  // namespace toolkit::gtk
