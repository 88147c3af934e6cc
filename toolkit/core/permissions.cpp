/*
 * Decides whether a page may call a command. PermissionGuard::check first looks for a matching
 * deny entry, then collects the allow entries that match. Both passes use
 * AllowedCommandEntry::matches on labels and origin.
 */
#include "permissions.hpp"

#include <algorithm>

namespace toolkit {

bool AllowedCommandEntry::matches(std::string_view window, std::string_view webview,
                                  const CallOrigin& origin) const {
  const auto byLabel = [](std::string_view label) {
    return [label](const GlobPattern& p) { return p.matches(label); };
  };
  // A label matches if any window pattern or any webview pattern matches, so an entry with neither
  // list never matches.
  const bool labelMatches = std::any_of(windows.begin(), windows.end(), byLabel(window)) ||
                            std::any_of(webviews.begin(), webviews.end(), byLabel(webview));
  if (!labelMatches) return false;
  if (originKind == CallOrigin::Kind::Local) return origin.kind == CallOrigin::Kind::Local;
  // A remote entry without a remoteUrl pattern never matches.
  return origin.kind == CallOrigin::Kind::Remote && remoteUrl && remoteUrl->matches(origin.url);
}

std::optional<std::vector<AllowedCommandEntry>> PermissionGuard::check(
    std::string_view command, std::string_view window, std::string_view webview,
    const CallOrigin& origin) const {
  std::lock_guard lock(mutex_);
  if (auto denied = set_.denied.find(command); denied != set_.denied.end()) {
    for (const auto& entry : denied->second) {
      // One matching deny entry refuses the call, whatever the allow entries say.
      if (entry.matches(window, webview, origin)) return std::nullopt;
    }
  }
  auto allowed = set_.allowed.find(command);
  if (allowed == set_.allowed.end()) return std::nullopt;
  std::vector<AllowedCommandEntry> matching;
  for (const auto& entry : allowed->second) {
    if (entry.matches(window, webview, origin)) matching.push_back(entry);
  }
  if (matching.empty()) return std::nullopt;
  return matching;
}

const Scope* PermissionGuard::globalScope(std::string_view area) const {
  std::lock_guard lock(mutex_);
  auto it = set_.globalScopes.find(area);
  // The transparent comparator lets the string_view be looked up without building a string.
  return it == set_.globalScopes.end() ? nullptr : &it->second;
}

}  // namespace toolkit
