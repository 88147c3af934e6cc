// The shell: assembled from the builder's registrations and the
// ShellContext, it runs the event loop, opens the configured windows and
// routes every call of a page.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "backend.hpp"
#include "invoke.hpp"
#include "permissions.hpp"
#include "shell_context.hpp"

namespace toolkit {

class App;

// A named set of commands that pages reach as "plugin:<name>|<command>":
// a built-in family or an extension.
class Plugin {
 public:
  virtual ~Plugin() = default;
  [[nodiscard]] virtual std::string_view name() const = 0;
  // Answers the command through call.responder and returns true, or returns
  // false when the plugin has no such command. May answer later.
  virtual bool invoke(App& /*app*/, std::string_view /*command*/, Invocation& /*call*/) {
    return false;
  }
};

// An extension of the shell, initialised in registration order before any
// window exists.
class Extension : public Plugin {
 public:
  virtual Result<void> initialize(App& /*app*/) { return {}; }
  // Statements run in every page before the page's own scripts, in the
  // shell's private scope (see toolkit/js).
  [[nodiscard]] virtual std::string pageScript() const { return {}; }
  virtual void onReady(App& /*app*/) {}
  virtual void onExit(App& /*app*/) {}
};

// The program's command handler: takes a call of a bare command name and
// returns whether it took it.
using CommandHandler = std::function<bool(App& app, Invocation& call)>;

class App {
 public:
  App(ShellContext context, std::unique_ptr<Backend> backend,
      std::vector<std::unique_ptr<Extension>> extensions, CommandHandler handler);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  [[nodiscard]] const ShellContext& context() const { return context_; }
  [[nodiscard]] Backend& backend() { return *backend_; }
  [[nodiscard]] Window* findWindow(std::string_view label) { return backend_->findWindow(label); }
  [[nodiscard]] const PermissionGuard& permissions() const { return *permissions_; }
  [[nodiscard]] std::shared_ptr<EventLoopProxy> proxy() const { return proxy_; }

  // Ends the process at once with `code`, after the exit of the extensions
  // initialised so far (a second instance that handed over).
  [[noreturn]] void exitEarly(int code);

  void setOnInterfaceRendered(std::function<void(std::string_view label)> callback) {
    onInterfaceRendered_ = std::move(callback);
  }

  // Steps of the start-up that follow the event loop's creation.
  Result<void> assemble();
  // Runs the loop; returns the process's exit code once the last window has
  // closed. Fatal failures are returned as errors.
  Result<int> run();

  // The app origin, e.g. "larkmoor://localhost".
  [[nodiscard]] const std::string& origin() const { return origin_; }

  // Routes one message of a window's page scripts (public for tests).
  void onMessage(const std::string& label, std::string_view message, std::string_view pageUrl,
                 std::unique_ptr<MessageReply> reply);

  // The per-run key that the shell's own page scripts carry.
  [[nodiscard]] const std::string& invokeKey() const { return invokeKey_; }

  // Delivers an event to the page listeners it targets (the event family).
  void emitEvent(const std::string& event, const nlohmann::json& payload,
                 const std::optional<std::string>& targetLabel);

 private:
  friend class EventFamily;
  Result<void> createWindow(const WindowSettings& settings);
  [[nodiscard]] std::string pageScriptFor(const WindowSettings& settings) const;
  void route(Invocation call, const CallOrigin& origin);
  Plugin* pluginNamed(std::string_view name);

  ShellContext context_;
  std::unique_ptr<Backend> backend_;
  std::vector<std::unique_ptr<Extension>> extensions_;
  std::vector<std::unique_ptr<Plugin>> families_;
  CommandHandler handler_;
  std::unique_ptr<PermissionGuard> permissions_;
  std::unique_ptr<AssetServer> assetServer_;
  std::shared_ptr<EventLoopProxy> proxy_;
  std::unique_ptr<TrayIcon> trayIcon_;
  std::string origin_;
  std::string invokeKey_;
  std::size_t initializedExtensions_ = 0;
  std::function<void(std::string_view)> onInterfaceRendered_;

  struct Listener {
    std::uint64_t id;
    std::string event;
    std::string windowLabel;            // the window whose page listens
    std::optional<std::string> target;  // the label it listens on, if any
    std::uint64_t handler;              // the page's callback id
  };
  std::vector<Listener> listeners_;
  std::uint64_t nextListenerId_ = 1;
};

// The app origin's scheme and host on this platform.
inline constexpr const char* kAppScheme = "larkmoor";
inline constexpr const char* kAppHost = "localhost";

// The built-in command families, made available to pages at start-up.
std::vector<std::unique_ptr<Plugin>> builtinFamilies();

// Compares two texts in time independent of where they differ.
bool constantTimeEquals(std::string_view a, std::string_view b);

// The shell's page scripts, kept as JavaScript sources in toolkit/js and
// embedded when the executable is built.
namespace page_scripts {
std::string_view windowIdentity();
std::string_view bridge();
std::string_view events();
std::string_view dragRegion();
std::string_view renderReport();
}  // namespace page_scripts

// Collects the registrations and runs the shell.
class ShellBuilder {
 public:
  ShellBuilder& extension(std::unique_ptr<Extension> extension) {
    extensions_.push_back(std::move(extension));
    return *this;
  }
  ShellBuilder& commandHandler(CommandHandler handler) {
    handler_ = std::move(handler);
    return *this;
  }
  ShellBuilder& onInterfaceRendered(std::function<void(std::string_view label)> callback) {
    onInterfaceRendered_ = std::move(callback);
    return *this;
  }
  // Assembles the shell from the context and the platform's event loop (see
  // createBackend) and runs it; returns the exit code (0 normally, 101 after
  // a fatal failure, reported on standard error).
  int run(ShellContext context, Result<std::unique_ptr<Backend>> backend);

 private:
  std::vector<std::unique_ptr<Extension>> extensions_;
  CommandHandler handler_;
  std::function<void(std::string_view)> onInterfaceRendered_;
};

}  // namespace toolkit
