/*
 * Builds a window's first URL: non-app values pass through, and app paths "/a.html" or "a.html"
 * both become origin + "/a.html".
 */
#include "config.hpp"

namespace toolkit {

std::string startUrlFor(const WindowUrl& url, std::string_view origin) {
  if (url.kind != WindowUrl::Kind::App) return url.value;
  std::string base = std::string(origin) + "/";
  if (url.value == "index.html") return base;
  return base + (url.value.starts_with('/') ? url.value.substr(1) : url.value);
}

}  // namespace toolkit
