// Path commands with the platform's own path rules (std::filesystem).
// `resolve_directory` takes a folder name ("home", "config", "data",
// "localData", "cache", "document", "download", "picture", "video", "audio",
// "desktop", "public", "template", "runtime", "temp", "resource",
// "executable", "appConfig", "appData", "appLocalData", "appCache", "appLog")
// and an optional relative `path` below it.
#include "path_family.hpp"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "../app.hpp"

namespace toolkit {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Lexically normal form without a trailing separator (except the root).
std::string normalized(const fs::path& path) {
  // lexically_normal keeps a trailing separator as an empty last element, so "a/b/" stays "a/b/".
  // The loop strips separators one at a time while a relative part remains, giving "a/b". A bare
  // root such as "/" has no relative part and is left alone.
  auto normal = path.lexically_normal();
  auto text = normal.string();
  while (text.size() > 1 && text.back() == fs::path::preferred_separator &&
         normal.has_relative_path()) {
    text.pop_back();
    normal = fs::path(text);
  }
  // An empty result, for example from an empty input path, is reported as ".".
  return text.empty() ? "." : text;
}

class PathFamily final : public Plugin {
 public:
  [[nodiscard]] std::string_view name() const override { return "path"; }

  // Returns false only for names outside this family. Every command it handles returns true, even
  // after a rejection, and answers through call.responder.
  bool invoke(App& app, std::string_view command, Invocation& call) override {
    static const std::string_view kCommands[] = {
        "resolve_directory", "resolve", "normalize", "join",
        "dirname",           "extname", "basename",  "is_absolute"};
    if (std::find(std::begin(kCommands), std::end(kCommands), command) == std::end(kCommands)) {
      return false;
    }
    const json* args = call.args();
    const json none = json::object();
    // A raw-byte body or non-object JSON falls back to an empty object, so every key lookup below
    // misses and the command is rejected for the missing argument.
    const json& a = args != nullptr && args->is_object() ? *args : none;
    auto fail = [&](const std::string& text) { call.responder.reject(text); };
    auto text = [&](const char* key) -> std::optional<std::string> {
      if (!a.contains(key) || !a[key].is_string()) return std::nullopt;
      return a[key].get<std::string>();
    };
    auto texts = [&](const char* key) -> std::optional<std::vector<std::string>> {
      if (!a.contains(key) || !a[key].is_array()) return std::nullopt;
      std::vector<std::string> out;
      for (const auto& item : a[key]) {
        if (!item.is_string()) return std::nullopt;
        out.push_back(item.get<std::string>());
      }
      return out;
    };
    const std::string cmd(command);
    auto missing = [&](const char* key) {
      fail("invalid args `" + std::string(key) + "` for command `" + cmd + "`");
    };

    if (command == "resolve_directory") {
      auto directory = text("directory");
      // The comma operator rejects first and then yields true, so the call still counts as
      // handled.
      if (!directory) return missing("directory"), true;
      auto base = app.backend().baseDirectory(*directory);
      if (!base) return fail("unknown or unavailable directory: " + *directory), true;
      fs::path result(*base);
      if (auto sub = text("path"); sub && !sub->empty()) {
        // Under /= an absolute sub-path would replace the base folder entirely, so it is refused
        // instead of joined.
        if (fs::path(*sub).is_absolute()) return fail("path must be relative"), true;
        result /= *sub;
      }
      call.responder.resolve(normalized(result));
      return true;
    }
    if (command == "resolve" || command == "join") {
      auto parts = texts("paths");
      if (!parts) return missing("paths"), true;
      fs::path result;
      if (command == "resolve") {
        std::error_code error;
        // This is the non-throwing overload; if it fails it yields an empty path, and the parts
        // are then joined as given.
        result = fs::current_path(error);
      }
      for (const auto& part : *parts) {
        // Empty strings are skipped. For resolve with ["a", "", "/b", "c"], the absolute "/b"
        // discards what came before and the answer is "/b/c".
        if (part.empty()) continue;
        result /= part;  // an absolute part starts over
      }
      call.responder.resolve(normalized(result));
      return true;
    }
    auto path = text("path");
    if (!path) return missing("path"), true;
    const fs::path p(*path);
    if (command == "normalize") {
      call.responder.resolve(path->empty() ? std::string(".") : normalized(p));
    } else if (command == "is_absolute") {
      call.responder.resolve(p.is_absolute());
    } else if (command == "dirname") {
      // Normalizing first drops a trailing separator, so "a/b/" yields "a" rather than "a/b". A
      // bare name such as "file" and a root such as "/" have no parent and are rejected.
      const fs::path trimmed(normalized(p));
      if (!trimmed.has_parent_path() || trimmed == trimmed.root_path()) {
        fail("Path does not have a parent");
      } else {
        call.responder.resolve(trimmed.parent_path().string());
      }
    } else if (command == "extname") {
      const auto ext = fs::path(normalized(p)).extension().string();
      // extension() includes the dot, so "a.tar.gz" gives ".gz" and the answer "gz". A lone "."
      // (as in "a.") and the empty extension of a dot-file such as ".profile" are rejected.
      if (ext.size() <= 1) {
        fail("Path does not have an extension");
      } else {
        call.responder.resolve(ext.substr(1));
      }
    } else {  // basename
      auto name = fs::path(normalized(p)).filename().string();
      // The check covers names that come back empty, such as a root, as well as "." and "..".
      if (name.empty() || name == "." || name == "..")
        return fail("Path does not have a file name"), true;
      // The suffix is cut only when the name is strictly longer than it. So "b.txt" with ext
      // ".txt" gives "b", but "b.txt" with ext "b.txt" stays whole.
      if (auto ext = text("ext");
          ext && !ext->empty() && name.size() > ext->size() && name.ends_with(*ext)) {
        name.resize(name.size() - ext->size());
      }
      call.responder.resolve(name);
    }
    return true;
  }
};

}  // namespace

// The family keeps no state between calls, so each instance behaves the same.
std::unique_ptr<Plugin> makePathFamily() { return std::make_unique<PathFamily>(); }

}  // namespace toolkit
