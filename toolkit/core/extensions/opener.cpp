/*
 * Carries out the opener commands: it reads text arguments, checks the target against the
 * permission scopes with glob patterns, and asks the backend to open or reveal. invoke validates
 * in a fixed order (required target, optional `with`, then scope) and calls the backend only after
 * all three pass. optionalText and requiredText build the same argument error text as the other
 * commands, and pathsToReveal accepts either one path or a list. pageScript adds link interception
 * only when the extension was built with it.
 */
#include "opener.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "../glob.hpp"

namespace toolkit {

namespace page_scripts {
std::string_view opener();
}  // namespace page_scripts

namespace {

using nlohmann::json;

// Entries that are not objects, or whose member is missing or not a text, are skipped. Each
// pattern is compiled again on every check, and one that fails to compile matches nothing.
bool anyEntryMatches(const std::vector<json>& entries, std::string_view member,
                     std::string_view text) {
  for (const auto& entry : entries) {
    if (!entry.is_object()) continue;
    const auto it = entry.find(member);
    if (it == entry.end() || !it->is_string()) continue;
    auto pattern = GlobPattern::compile(it->get<std::string>());
    if (pattern && pattern->matches(text)) return true;
  }
  return false;
}

// A text argument: nothing when absent or null, an error when of another
// type.
Result<std::optional<std::string>> optionalText(const json* args, const char* key,
                                                std::string_view command) {
  const auto fail = [&](const std::string& reason) {
    return Error{"invalid args `" + std::string(key) + "` for command `" + std::string(command) +
                 "`: " + reason};
  };
  // A bytes payload is an error even for an optional key, while JSON arguments that are not an
  // object count as absent.
  if (args == nullptr) {
    return fail("command " + std::string(command) + " expected a value for key " + key +
                " but the IPC call used a bytes payload");
  }
  if (!args->is_object()) return std::optional<std::string>{};
  const auto it = args->find(key);
  if (it == args->end() || it->is_null()) return std::optional<std::string>{};
  // Example: `with` set to 3 gives "expected a text, found number".
  if (!it->is_string()) return fail(std::string("expected a text, found ") + it->type_name());
  return std::optional<std::string>{it->get<std::string>()};
}

Result<std::string> requiredText(const json* args, const char* key, std::string_view command) {
  auto value = optionalText(args, key, command);
  if (!value) return value.error();
  // An absent key and a null key both end up reported as missing.
  if (!*value) {
    return Error{"invalid args `" + std::string(key) + "` for command `" + std::string(command) +
                 "`: command " + std::string(command) + " missing required key " + key};
  }
  return std::move(**value);
}

// The `path` argument, or the list `paths`, of reveal_item_in_dir.
Result<std::vector<std::string>> pathsToReveal(const json* args) {
  constexpr std::string_view kCommand = "reveal_item_in_dir";
  auto single = optionalText(args, "path", kCommand);
  if (!single) return single.error();
  // When `path` is given, `paths` is not looked at.
  if (*single) return std::vector<std::string>{std::move(**single)};
  // `args` is not null here, because optionalText rejects a nullptr.
  const auto it = args->is_object() ? args->find("paths") : args->end();
  if (!args->is_object() || it == args->end() || it->is_null()) {
    return Error{
        "invalid args `path` for command `reveal_item_in_dir`: command "
        "reveal_item_in_dir missing required key path (or paths)"};
  }
  std::vector<std::string> paths;
  // A non-array, an empty array and a list holding any non-text all leave `paths` empty. The clear
  // means ["a", 3] discards "a" as well.
  if (it->is_array()) {
    for (const auto& p : *it) {
      if (!p.is_string()) {
        paths.clear();
        break;
      }
      paths.push_back(p.get<std::string>());
    }
  }
  if (paths.empty()) {
    return Error{
        "invalid args `paths` for command `reveal_item_in_dir`: expected a non-empty "
        "list of texts"};
  }
  return paths;
}

}  // namespace

bool scopeAllows(const std::vector<const Scope*>& scopes, std::string_view member,
                 std::string_view text) {
  // Starts false, so with no scopes, or only null ones, nothing is allowed.
  bool allowed = false;
  for (const Scope* scope : scopes) {
    if (scope == nullptr) continue;
    // A deny match returns at once, even after an earlier scope allowed the text. When one scope's
    // allow entry and another scope's deny entry both match, the answer is false whatever their
    // order.
    if (anyEntryMatches(scope->deny, member, text)) return false;
    allowed = allowed || anyEntryMatches(scope->allow, member, text);
  }
  return allowed;
}

bool OpenerExtension::invoke(App& app, std::string_view command, Invocation& call) {
  const Responder responder = call.responder;
  const json* args = call.args();

  if (command == "open_url" || command == "open_path") {
    const bool isUrl = command == "open_url";
    // The same member name serves as the argument key and as the scope entry member.
    auto target = requiredText(args, isUrl ? "url" : "path", command);
    // The comma operator rejects first and then returns true.
    if (!target) return responder.reject(target.error().message), true;
    auto with = optionalText(args, "with", command);
    if (!with) return responder.reject(with.error().message), true;
    if (!scopeAllows(call.globalScopes, isUrl ? "url" : "path", *target)) {
      responder.reject(
          std::string(isUrl ? "Not allowed to open url " : "Not allowed to open path ") + *target);
      return true;
    }
    if (auto opened = app.backend().openWithSystem(*target, *with); !opened) {
      responder.reject(opened.error().message);
      return true;
    }
    responder.resolve(nullptr);
    return true;
  }

  if (command == "reveal_item_in_dir") {
    auto paths = pathsToReveal(args);
    if (!paths) return responder.reject(paths.error().message), true;
    // Stops at the first failure; paths before it have already been revealed, and the page
    // receives only the error.
    for (const auto& path : *paths) {
      if (auto shown = app.backend().revealInFileManager(path); !shown) {
        responder.reject(shown.error().message);
        return true;
      }
    }
    responder.resolve(nullptr);
    return true;
  }
  return false;
}

std::string OpenerExtension::pageScript() const {
  // An empty script when links are not intercepted.
  return interceptLinks_ ? std::string(page_scripts::opener()) : std::string();
}

std::unique_ptr<Extension> openerExtension(bool interceptLinks) {
  return std::make_unique<OpenerExtension>(interceptLinks);
}

}  // namespace toolkit
