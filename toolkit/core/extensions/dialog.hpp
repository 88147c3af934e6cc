// The "dialog" extension: the system's file dialogs and message boxes for
// pages, as "plugin:dialog|open", "save", "message", "ask" and "confirm".
// Every command answers when the dialog closes; the event loop keeps running
// meanwhile. A dialog the user cancels answers null (or false), never an
// error.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../app.hpp"

namespace toolkit {

// Reads the `options` argument of "open" (save false) or "save" (save true):
// an object with the optional members `title` (text), `filters` (a list of
// {name, extensions}), `multiple`, `directory`, `recursive`,
// `canCreateDirectories` (booleans) and `defaultPath` (text). Null members
// count as absent; unknown members are ignored. `args` is nullptr for a raw
// bytes payload. Errors are the rejection texts of the command.
Result<FileDialogOptions> fileDialogOptionsFrom(const nlohmann::json* args,
                                                std::string_view command);

// Reads the arguments of "message", "ask" or "confirm": `message` (text,
// required), and the optional `title` (text), `kind` ("info", "warning" or
// "error"), `okLabel` and `cancelLabel` (texts; for "ask" they name the Yes
// and No buttons).
Result<MessageDialogOptions> messageDialogOptionsFrom(const nlohmann::json* args,
                                                      std::string_view command);

// The answer of "open" or "save" for the paths the dialog gave: null when
// cancelled, a list of paths for `multiple`, otherwise the one path.
nlohmann::json fileDialogAnswer(const FileDialogOptions& options,
                                const std::optional<std::vector<std::string>>& chosen);

class DialogExtension final : public Extension {
 public:
  [[nodiscard]] std::string_view name() const override { return "dialog"; }
  bool invoke(App& app, std::string_view command, Invocation& call) override;
  // Replaces the page's alert and confirm boxes with the native ones.
  [[nodiscard]] std::string pageScript() const override;
};

std::unique_ptr<Extension> dialogExtension();

}  // namespace toolkit
