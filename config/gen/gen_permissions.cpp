// Build-time generator: resolves the grants of config/permissions.json
// against its permission catalogue into the allowed-command map of the
// UiPermissionSet, and writes it as C++ (see generated.hpp).
//
//   gen_permissions <permissions.json> <out.cpp>
#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "gen_common.hpp"

using nlohmann::json;

namespace {

struct Area {
  std::string name;  // "core:window", "dialog"
  std::vector<std::string> commands;
  std::vector<std::string> defaults;
  std::map<std::string, json> scopes;  // permission -> {"allow": [...], "deny": [...]}

  // The name that command names use: "core:window" -> "window".
  [[nodiscard]] std::string family() const {
    auto colon = name.rfind(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
  }
};

struct Resolved {
  std::set<std::string> allowed;
  std::map<std::string, json> globalScopes;  // family -> {"allow", "deny"}
};

std::string permissionName(std::string command) {
  std::replace(command.begin(), command.end(), '_', '-');
  return command;
}

class Catalogue {
 public:
  explicit Catalogue(const json& areas) {
    for (const auto& [name, area] : areas.items()) {
      Area a{name,
             area.at("commands").get<std::vector<std::string>>(),
             area.at("default").get<std::vector<std::string>>(),
             {}};
      if (area.contains("scopes")) {
        for (const auto& [permission, scope] : area["scopes"].items()) {
          a.scopes[permission] = scope;
        }
      }
      areas_.emplace(name, std::move(a));
    }
  }

  void resolve(const std::string& identifier, Resolved& out, int depth = 0) const {
    if (depth > 8) throw std::runtime_error("permission sets nest too deeply at " + identifier);
    const auto colon = identifier.rfind(':');
    if (colon == std::string::npos)
      throw std::runtime_error("not an area permission: " + identifier);
    const std::string areaName = identifier.substr(0, colon);
    const std::string name = identifier.substr(colon + 1);
    auto it = areas_.find(areaName);
    if (it == areas_.end()) throw std::runtime_error("unknown area in " + identifier);
    const Area& area = it->second;
    if (name == "default") {
      for (const auto& item : area.defaults) {
        resolve(item.find(':') != std::string::npos ? item : areaName + ":" += item, out,
                depth + 1);
      }
      return;
    }
    if (auto scope = area.scopes.find(name); scope != area.scopes.end()) {
      auto& target = out.globalScopes[area.family()];
      if (target.is_null()) target = {{"allow", json::array()}, {"deny", json::array()}};
      for (const auto& v : scope->second.value("allow", json::array()))
        target["allow"].push_back(v);
      for (const auto& v : scope->second.value("deny", json::array())) target["deny"].push_back(v);
      return;
    }
    if (name.starts_with("allow-")) {
      for (const auto& command : area.commands) {
        if ("allow-" + permissionName(command) == name) {
          out.allowed.insert("plugin:" + area.family() + "|" + command);
          return;
        }
      }
    }
    throw std::runtime_error("unknown permission " + identifier);
  }

 private:
  std::map<std::string, Area> areas_;
};

using gen::quote;

std::string patternList(const json& list) {
  std::string out = "{";
  for (const auto& item : list) out += quote(item.get<std::string>()) + ", ";
  return out + "}";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: gen_permissions <permissions.json> <out.cpp>\n";
    return 2;
  }
  try {
    const json data = json::parse(gen::readFile(argv[1]));
    const Catalogue catalogue(data.at("areas"));

    std::ostringstream grants;
    std::map<std::string, std::vector<std::size_t>> allowed;  // command -> grant indexes
    std::map<std::string, json> globalScopes;
    std::size_t index = 0;
    for (const auto& grant : data.at("grants")) {
      Resolved resolved;
      for (const auto& permission : grant.at("permissions")) {
        catalogue.resolve(permission.get<std::string>(), resolved);
      }
      for (const auto& command : resolved.allowed) allowed[command].push_back(index);
      for (const auto& [family, scope] : resolved.globalScopes) {
        auto& target = globalScopes[family];
        if (target.is_null()) target = {{"allow", json::array()}, {"deny", json::array()}};
        for (const auto& v : scope["allow"]) target["allow"].push_back(v);
        for (const auto& v : scope["deny"]) target["deny"].push_back(v);
      }
      const auto origin = grant.at("origin").get<std::string>();
      if (origin != "local" && !origin.starts_with("remote:")) {
        throw std::runtime_error("grant origin must be \"local\" or \"remote:<url pattern>\"");
      }
      grants << "  grants.push_back(grant(" << patternList(grant.at("windows")) << ", "
             << patternList(grant.at("webviews")) << ", "
             << quote(origin == "local" ? "" : origin.substr(7)) << "));\n";
      ++index;
    }

    std::ostringstream o;
    o << "// Generated from config/permissions.json. Do not edit.\n"
      << "#include \"config/gen/generated.hpp\"\n\n"
      << "#include <nlohmann/json.hpp>\n\n"
      << "namespace larkmoor::generated {\n\n"
      << "toolkit::Result<toolkit::UiPermissionSet> uiPermissionSet() {\n"
      << "  std::optional<toolkit::Error> failure;\n"
      << "  auto compile = [&](std::initializer_list<const char*> patterns) {\n"
      << "    std::vector<toolkit::GlobPattern> out;\n"
      << "    for (const char* p : patterns) {\n"
      << "      auto compiled = toolkit::GlobPattern::compile(p);\n"
      << "      if (!compiled) failure = toolkit::Error{std::string(\"pattern \") + p + \": \" +\n"
      << "                                              compiled.error().message};\n"
      << "      else out.push_back(*compiled);\n"
      << "    }\n"
      << "    return out;\n"
      << "  };\n"
      << "  auto grant = [&](std::initializer_list<const char*> windows,\n"
      << "                   std::initializer_list<const char*> webviews, const char* remote) {\n"
      << "    toolkit::AllowedCommandEntry entry;\n"
      << "    entry.windows = compile(windows);\n"
      << "    entry.webviews = compile(webviews);\n"
      << "    if (*remote != '\\0') {\n"
      << "      entry.originKind = toolkit::CallOrigin::Kind::Remote;\n"
      << "      auto url = compile({remote});\n"
      << "      if (!url.empty()) entry.remoteUrl = url.front();\n"
      << "    }\n"
      << "    return entry;\n"
      << "  };\n"
      << "  std::vector<toolkit::AllowedCommandEntry> grants;\n"
      << grants.str() << "  toolkit::UiPermissionSet set;\n";
    for (const auto& [command, indexes] : allowed) {
      o << "  set.allowed[" << quote(command) << "] = {";
      for (auto i : indexes) o << "grants[" << i << "], ";
      o << "};\n";
    }
    for (const auto& [family, scope] : globalScopes) {
      o << "  {\n    const auto scope = nlohmann::json::parse(" << quote(scope.dump()) << ");\n"
        << "    set.globalScopes[" << quote(family) << "] = toolkit::Scope{\n"
        << "        scope[\"allow\"].get<std::vector<nlohmann::json>>(),\n"
        << "        scope[\"deny\"].get<std::vector<nlohmann::json>>()};\n  }\n";
    }
    o << "  if (failure) return *failure;\n  return set;\n}\n\n}  // namespace "
         "larkmoor::generated\n";
    gen::writeFile(argv[2], o.str());
    std::cerr << "gen_permissions: " << allowed.size() << " commands granted\n";
  } catch (const std::exception& e) {
    std::cerr << "gen_permissions: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
