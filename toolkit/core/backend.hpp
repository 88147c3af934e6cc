// The platform backend: everything the shell asks of the windowing system and
// the web view. One implementation per platform (toolkit/gtk, later
// toolkit/win32) is chosen when the executable is built; the core never sees
// a platform type.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "asset_server.hpp"
#include "config.hpp"
#include "result.hpp"

namespace toolkit {

// Answers one message of the page. Exactly one of the two is called, once;
// a reply dropped without an answer rejects the page's promise.
class MessageReply {
 public:
  virtual ~MessageReply() = default;
  virtual void resolve(std::string json) = 0;
  virtual void reject(std::string text) = 0;
};

struct WebViewOptions {
  std::string label;
  std::string url;     // the first page, absolute
  std::string scheme;  // the app origin's scheme, answered by `serve`
  std::string origin;  // the app origin, e.g. "larkmoor://localhost"
  // Installed before any script of a page runs, in the top frame of every
  // document the web view loads.
  std::string pageScript;
  std::function<HttpResponse(std::string_view url)> serve;
  // A message posted by the page scripts, with the URL of the page that sent it.
  std::function<void(std::string_view message, std::string_view pageUrl,
                     std::unique_ptr<MessageReply> reply)>
      onMessage;
  std::optional<std::string> userAgent;
  bool zoomHotkeysEnabled = false;
  bool devtools = false;
  bool javascriptDisabled = false;
  bool incognito = false;
};

struct WindowOptions {
  std::string label;
  std::string title;
  double width = 800;  // logical pixels, content area
  double height = 600;
  std::optional<double> x;
  std::optional<double> y;
  bool center = false;
  bool resizable = true;
  bool decorations = true;
  bool visible = true;
  bool focus = true;
  bool maximized = false;
  bool fullscreen = false;
  bool alwaysOnTop = false;
  bool alwaysOnBottom = false;
  bool skipTaskbar = false;
  IconImage icon;
};

class Window {
 public:
  virtual ~Window() = default;
  [[nodiscard]] virtual const std::string& label() const = 0;
  virtual void show() = 0;
  virtual void focus() = 0;  // keyboard focus and to the front
  virtual void close() = 0;
};

struct TrayIconOptions {
  std::string id;
  IconImage icon;
  bool iconAsTemplate = false;
  bool showMenuOnLeftClick = true;
  std::optional<std::string> title;
  std::optional<std::string> tooltip;
};

class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
};

// Posts work into the event loop from any thread.
class EventLoopProxy {
 public:
  virtual ~EventLoopProxy() = default;
  virtual void post(std::function<void()> task) = 0;
};

struct BackendOptions {
  // Allow a WebDriver session to control the web view (end-to-end tests).
  bool automation = false;
  std::string applicationName;
  std::string applicationVersion;
};

class Backend {
 public:
  virtual ~Backend() = default;
  [[nodiscard]] virtual std::shared_ptr<EventLoopProxy> proxy() = 0;
  virtual Result<std::unique_ptr<TrayIcon>> createTrayIcon(const TrayIconOptions& options) = 0;
  // The window lives until it is closed; the backend owns it. The returned
  // pointer stays valid until the window is destroyed.
  virtual Result<Window*> createWindow(const WindowOptions& window, WebViewOptions webView) = 0;
  [[nodiscard]] virtual Window* findWindow(std::string_view label) = 0;
  // Page-script statements that define `transport.post(text)`, which sends a
  // message to WebViewOptions::onMessage and returns a promise of the answer.
  [[nodiscard]] virtual std::string_view transportScript() const = 0;
  // Runs the event loop on the calling thread. `onReady` runs once, when the
  // loop is running; the loop ends when the last window has closed.
  virtual void run(std::function<void()> onReady) = 0;
};

// Creates the event loop of this platform on the calling thread.
Result<std::unique_ptr<Backend>> createBackend(const BackendOptions& options);

// Sets a variable of the process environment.
void setProcessEnvironment(const char* name, const std::string& value);

// Runs `task` on a new named thread with the given stack size and waits for
// it. Fails when the thread cannot be created.
Result<void> runOnDedicatedThread(std::size_t stackSize, const char* name,
                                  const std::function<void()>& task);

}  // namespace toolkit
