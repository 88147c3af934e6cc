// The shell: assembled from the builder's registrations and the
// ShellContext, it runs the event loop, opens the configured windows and
// answers the page scripts' messages.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "backend.hpp"
#include "shell_context.hpp"

namespace toolkit {

class App;

// An extension of the shell, initialised in registration order before any
// window exists.
class Extension {
 public:
  virtual ~Extension() = default;
  [[nodiscard]] virtual std::string_view name() const = 0;
  virtual Result<void> initialize(App& /*app*/) { return {}; }
  // Statements run in every page before the page's own scripts.
  [[nodiscard]] virtual std::string pageScript() const { return {}; }
  virtual void onReady(App& /*app*/) {}
  virtual void onExit(App& /*app*/) {}
};

class App {
 public:
  App(ShellContext context, std::unique_ptr<Backend> backend,
      std::vector<std::unique_ptr<Extension>> extensions);

  [[nodiscard]] const ShellContext& context() const { return context_; }
  [[nodiscard]] Backend& backend() { return *backend_; }
  [[nodiscard]] Window* findWindow(std::string_view label) { return backend_->findWindow(label); }
  // Ends the process at once (a second instance that handed over).
  [[noreturn]] static void exitNow(int code);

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

 private:
  Result<void> createWindow(const WindowSettings& settings);
  [[nodiscard]] std::string pageScriptFor(const WindowSettings& settings) const;
  void onMessage(const std::string& label, std::string_view message, std::string_view pageUrl,
                 std::unique_ptr<MessageReply> reply);

  ShellContext context_;
  std::unique_ptr<Backend> backend_;
  std::vector<std::unique_ptr<Extension>> extensions_;
  std::unique_ptr<AssetServer> assetServer_;
  std::shared_ptr<EventLoopProxy> proxy_;
  std::unique_ptr<TrayIcon> trayIcon_;
  std::string origin_;
  std::function<void(std::string_view)> onInterfaceRendered_;
};

// The app origin's scheme and host on this platform.
inline constexpr const char* kAppScheme = "larkmoor";
inline constexpr const char* kAppHost = "localhost";

// The shell's page scripts, kept as JavaScript sources in toolkit/js and
// embedded when the executable is built.
namespace page_scripts {
std::string_view windowIdentity();
std::string_view renderReport();
}  // namespace page_scripts

// Collects the registrations and runs the shell.
class ShellBuilder {
 public:
  ShellBuilder& extension(std::unique_ptr<Extension> extension) {
    extensions_.push_back(std::move(extension));
    return *this;
  }
  ShellBuilder& onInterfaceRendered(std::function<void(std::string_view label)> callback) {
    onInterfaceRendered_ = std::move(callback);
    return *this;
  }
  // Assembles the shell from the context and runs it; returns the exit code
  // (0 normally, 101 after a fatal failure, reported on standard error).
  int run(ShellContext context, const BackendOptions& options);

 private:
  std::vector<std::unique_ptr<Extension>> extensions_;
  std::function<void(std::string_view)> onInterfaceRendered_;
};

}  // namespace toolkit
