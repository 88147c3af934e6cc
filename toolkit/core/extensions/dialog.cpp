/*
 * Turns the JSON arguments of the dialog commands into file or message dialog options, shows the
 * dialog through the app's backend, and answers the page when the dialog closes. invoke picks the
 * command and calls fileDialogOptionsFrom or messageDialogOptionsFrom. When those fail it rejects
 * at once with their error text; otherwise it hands the options and a callback to the backend, and
 * the callback holds a copy of the responder so it can resolve later. Every argument error shares
 * the text built by invalidArgs, and MemberReader collects optional members while keeping only the
 * first misfit. fileDialogAnswer shapes the chosen paths into the page's answer.
 */
#include "dialog.hpp"

#include <optional>
#include <string>
#include <utility>

namespace toolkit {

namespace page_scripts {
std::string_view dialog();
}  // namespace page_scripts

namespace {

using nlohmann::json;

// "invalid args `<key>` for command `<command>`: <reason>", the form of every
// argument error of the shell's commands.
Error invalidArgs(std::string_view key, std::string_view command, std::string_view reason) {
  // Example: invalidArgs("message", "ask", "expected a text, found number") gives "invalid args
  // `message` for command `ask`: expected a text, found number".
  return Error{"invalid args `" + std::string(key) + "` for command `" + std::string(command) +
               "`: " + std::string(reason)};
}

// The value of a required top-level argument.
Result<const json*> requiredArg(const json* args, std::string_view key, std::string_view command) {
  // A nullptr means the call carried raw bytes, so no key can be read from it.
  if (args == nullptr) {
    return invalidArgs(key, command,
                       "command " + std::string(command) + " expected a value for key " +
                           std::string(key) + " but the IPC call used a bytes payload");
  }
  // Arguments that are not an object are reported as a missing key, the same as an object without
  // the key; for example, an array gives "missing required key".
  const auto it = args->is_object() ? args->find(key) : args->end();
  if (!args->is_object() || it == args->end()) {
    return invalidArgs(
        key, command,
        "command " + std::string(command) + " missing required key " + std::string(key));
  }
  // Points into `args`, so it is valid only while `args` lives. A JSON null counts as present
  // here, and callers check the type themselves.
  return &*it;
}

// Reads optional members of one object, reporting the first misfit as an
// argument error of `key` for `command`.
class MemberReader {
 public:
  // Keeps a reference to `object` and views of `key` and `command`, so all three must outlive the
  // reader.
  MemberReader(const json& object, std::string_view key, std::string_view command)
      : object_(object), key_(key), command_(command) {}

  // The member, or nullptr when it is absent or null.
  [[nodiscard]] const json* find(const char* name) const {
    // A non-object makes every member count as absent, so reading it never records an error.
    if (!object_.is_object()) return nullptr;
    const auto it = object_.find(name);
    return it == object_.end() || it->is_null() ? nullptr : &*it;
  }

  // Leaves `out` untouched when the member is absent or null, so the caller's default stays. A
  // wrong type also leaves it untouched and records an error.
  void text(const char* name, std::optional<std::string>& out) {
    if (const json* v = find(name)) {
      if (v->is_string()) {
        out = v->get<std::string>();
      } else {
        fail(std::string("`") + name + "` must be a text, found " + v->type_name());
      }
    }
  }

  void flag(const char* name, bool& out) {
    if (const json* v = find(name)) {
      if (v->is_boolean()) {
        out = v->get<bool>();
      } else {
        fail(std::string("`") + name + "` must be a boolean, found " + v->type_name());
      }
    }
  }

  void fail(const std::string& reason) {
    // Only the first misfit is kept, and reading goes on after it. For example, `title` 5 and
    // `recursive` "yes" report only the `title` error, because title is read first.
    if (!error_) error_ = invalidArgs(key_, command_, reason);
  }

  [[nodiscard]] const std::optional<Error>& error() const { return error_; }

 private:
  const json& object_;
  std::string_view key_;
  std::string_view command_;
  std::optional<Error> error_;
};

// All or nothing: one malformed entry or extension discards the whole list. An empty array gives
// an empty list, which is accepted. Example: [{"name":"Images","extensions":["png","jpg"]}] gives
// one filter with two extensions.
std::optional<std::vector<FileDialogOptions::Filter>> filtersFrom(const json& value) {
  if (!value.is_array()) return std::nullopt;
  std::vector<FileDialogOptions::Filter> filters;
  for (const auto& entry : value) {
    if (!entry.is_object()) return std::nullopt;
    const auto name = entry.find("name");
    const auto extensions = entry.find("extensions");
    if (name == entry.end() || !name->is_string() || extensions == entry.end() ||
        !extensions->is_array()) {
      return std::nullopt;
    }
    FileDialogOptions::Filter filter{name->get<std::string>(), {}};
    for (const auto& extension : *extensions) {
      if (!extension.is_string()) return std::nullopt;
      filter.extensions.push_back(extension.get<std::string>());
    }
    filters.push_back(std::move(filter));
  }
  return filters;
}

}  // namespace

json fileDialogAnswer(const FileDialogOptions& options,
                      const std::optional<std::vector<std::string>>& chosen) {
  // An empty list of paths is answered like a cancel, with null.
  if (!chosen || chosen->empty()) return nullptr;
  // The save check makes a save dialog answer one path, whatever `multiple` holds.
  if (options.multiple && !options.save) return *chosen;
  // Only the first path is kept. For example, ["a","b"] without `multiple` answers "a".
  return chosen->front();
}

Result<FileDialogOptions> fileDialogOptionsFrom(const json* args, std::string_view command) {
  auto value = requiredArg(args, "options", command);
  if (!value) return value.error();
  const json& object = **value;
  if (!object.is_object()) {
    return invalidArgs("options", command,
                       std::string("expected an object, found ") + object.type_name());
  }

  FileDialogOptions options;
  // `save` comes from the command name, so "open" gives false.
  options.save = command == "save";
  MemberReader read(object, "options", command);
  read.text("title", options.title);
  read.text("defaultPath", options.defaultPath);
  read.flag("recursive", options.recursive);
  read.flag("canCreateDirectories", options.canCreateDirectories);
  // On save, `multiple` and `directory` are not read at all, so they are ignored even when they
  // have the wrong type.
  if (!options.save) {
    read.flag("multiple", options.multiple);
    read.flag("directory", options.directory);
  }
  // A null `filters` counts as absent. A bad list goes through fail, so a misfit recorded earlier
  // still wins.
  if (const json* filters = read.find("filters")) {
    if (auto parsed = filtersFrom(*filters)) {
      options.filters = std::move(*parsed);
    } else {
      read.fail(
          "`filters` must be a list of objects with a text `name` and a list of texts "
          "`extensions`");
    }
  }
  // Every member is read before this check, and the options are returned only when nothing misfit.
  if (read.error()) return *read.error();
  return options;
}

Result<MessageDialogOptions> messageDialogOptionsFrom(const json* args, std::string_view command) {
  auto value = requiredArg(args, "message", command);
  if (!value) return value.error();
  if (!(*value)->is_string()) {
    return invalidArgs("message", command,
                       std::string("expected a text, found ") + (*value)->type_name());
  }

  MessageDialogOptions options;
  options.message = (*value)->get<std::string>();
  // "ask" gets Yes/No, "confirm" gets OK/Cancel, and "message" and any other command get OK only.
  options.buttons = command == "ask"       ? MessageDialogOptions::Buttons::YesNo
                    : command == "confirm" ? MessageDialogOptions::Buttons::OkCancel
                                           : MessageDialogOptions::Buttons::Ok;
  // These are top-level arguments beside `message`, not members of a nested object. Unlike the
  // file options, the first bad one returns at once.
  for (const char* key : {"title", "kind", "okLabel", "cancelLabel"}) {
    // `args` is not null here, because requiredArg succeeded.
    MemberReader read(*args, key, command);
    std::optional<std::string> text;
    read.text(key, text);
    if (read.error()) return *read.error();
    if (!text) continue;
    if (key == std::string_view("title")) {
      options.title = std::move(text);
    } else if (key == std::string_view("okLabel")) {
      options.okLabel = std::move(text);
    } else if (key == std::string_view("cancelLabel")) {
      options.cancelLabel = std::move(text);
    } else if (*text == "info") {
      options.kind = MessageDialogOptions::Kind::Info;
    } else if (*text == "warning") {
      options.kind = MessageDialogOptions::Kind::Warning;
    } else if (*text == "error") {
      options.kind = MessageDialogOptions::Kind::Error;
    } else {
      // Example: kind "fatal" is rejected with "unknown kind \"fatal\", expected one of info,
      // warning, error".
      return invalidArgs("kind", command,
                         "unknown kind \"" + *text + "\", expected one of info, warning, error");
    }
  }
  return options;
}

bool DialogExtension::invoke(App& app, std::string_view command, Invocation& call) {
  // Copied by value so that the dialog callbacks still hold it after invoke returns.
  const Responder responder = call.responder;
  // nullptr when no window bears the caller's label; it is passed to the backend as it is.
  Window* parent = app.findWindow(call.windowLabel);

  if (command == "open" || command == "save") {
    auto options = fileDialogOptionsFrom(call.args(), command);
    if (!options) {
      responder.reject(options.error().message);
      return true;
    }
    app.backend().showFileDialog(
        parent, *options,
        [responder, options = *options](const std::optional<std::vector<std::string>>& chosen) {
          responder.resolve(fileDialogAnswer(options, chosen));
        });
    // Returns true while the dialog is still open; the answer comes later from the callback.
    return true;
  }

  if (command == "message" || command == "ask" || command == "confirm") {
    auto options = messageDialogOptionsFrom(call.args(), command);
    if (!options) {
      responder.reject(options.error().message);
      return true;
    }
    // "message" answers null whatever was pressed; "ask" and "confirm" answer the boolean.
    const bool answersChoice = command != "message";
    app.backend().showMessageDialog(parent, *options, [responder, answersChoice](bool confirmed) {
      responder.resolve(answersChoice ? json(confirmed) : json(nullptr));
    });
    return true;
  }
  // false: the command is not one of this extension's.
  return false;
}

std::string DialogExtension::pageScript() const { return std::string(page_scripts::dialog()); }

std::unique_ptr<Extension> dialogExtension() { return std::make_unique<DialogExtension>(); }

}  // namespace toolkit
