// The compiled grants that decide which commands a page may call.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "glob.hpp"

namespace toolkit {

// Where the calling page comes from.
struct CallOrigin {
  enum class Kind { Local, Remote };
  Kind kind = Kind::Local;
  std::string url;  // the page's URL (Remote)
};

struct AllowedCommandEntry {
  CallOrigin::Kind originKind = CallOrigin::Kind::Local;
  std::optional<GlobPattern> remoteUrl;  // Remote only
  std::vector<GlobPattern> windows;
  std::vector<GlobPattern> webviews;
  std::optional<std::uint64_t> scopeKey;

  [[nodiscard]] bool matches(std::string_view window, std::string_view webview,
                             const CallOrigin& origin) const;
};

struct Scope {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
};

using CommandMap = std::map<std::string, std::vector<AllowedCommandEntry>, std::less<>>;

// The permission catalogue the grants were resolved from.
struct Permission {
  std::string identifier;
  std::vector<std::string> allowCommands;
  std::vector<std::string> denyCommands;
  std::optional<Scope> scope;
};
struct PermissionSetDefinition {
  std::string identifier;
  std::vector<std::string> permissions;
};
struct AreaCatalogue {
  std::vector<std::string> defaultPermissions;
  std::map<std::string, Permission> permissions;
  std::map<std::string, PermissionSetDefinition> sets;
};

struct UiPermissionSet {
  CommandMap allowed;
  CommandMap denied;
  std::map<std::uint64_t, Scope> commandScopes;
  std::map<std::string, Scope, std::less<>> globalScopes;
  bool guardsProgramCommands = false;
  std::map<std::string, AreaCatalogue> catalogue;
};

// The check, behind one lock that is held for the check alone.
class PermissionGuard {
 public:
  explicit PermissionGuard(UiPermissionSet set) : set_(std::move(set)) {}

  // The allowed entries that match the call, or nothing when it is refused.
  [[nodiscard]] std::optional<std::vector<AllowedCommandEntry>> check(
      std::string_view command, std::string_view window, std::string_view webview,
      const CallOrigin& origin) const;

  [[nodiscard]] const Scope* globalScope(std::string_view area) const;

 private:
  mutable std::mutex mutex_;
  UiPermissionSet set_;
};

}  // namespace toolkit
