// The platform backend: everything the shell asks of the windowing system and
// the web view. One implementation per platform (toolkit/gtk, later
// toolkit/win32) is chosen when the executable is built; the core never sees
// a platform type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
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
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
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

struct PhysicalPosition {
  int x = 0;
  int y = 0;
};

struct PhysicalSize {
  int width = 0;
  int height = 0;
};

// A monitor; positions and sizes in physical (device) pixels.
struct MonitorInfo {
  std::optional<std::string> name;
  PhysicalSize size;
  PhysicalPosition position;
  PhysicalPosition workAreaPosition;
  PhysicalSize workAreaSize;
  double scaleFactor = 1.0;
};

class Window {
 public:
  virtual ~Window() = default;
  [[nodiscard]] virtual const std::string& label() const = 0;
  virtual void show() = 0;
  virtual void focus() = 0;  // keyboard focus and to the front
  virtual void close() = 0;

  // Moves the window with the pointer until the primary button is released.
  // Fails when the primary button is not held (a quick click has ended).
  virtual Result<void> startDragging() = 0;
  // Maximises the window, or restores it when it is maximised.
  virtual void toggleMaximize() = 0;
  // Runs a script in the window's page (the top frame).
  virtual void evaluateScript(const std::string& script) = 0;

  [[nodiscard]] virtual std::string title() const = 0;
  [[nodiscard]] virtual double scaleFactor() const = 0;
  [[nodiscard]] virtual PhysicalPosition innerPosition() const = 0;
  [[nodiscard]] virtual PhysicalPosition outerPosition() const = 0;
  [[nodiscard]] virtual PhysicalSize innerSize() const = 0;
  [[nodiscard]] virtual PhysicalSize outerSize() const = 0;
  [[nodiscard]] virtual bool isFullscreen() const = 0;
  [[nodiscard]] virtual bool isMinimized() const = 0;
  [[nodiscard]] virtual bool isMaximized() const = 0;
  [[nodiscard]] virtual bool isFocused() const = 0;
  [[nodiscard]] virtual bool isDecorated() const = 0;
  [[nodiscard]] virtual bool isResizable() const = 0;
  [[nodiscard]] virtual bool isMaximizable() const = 0;
  [[nodiscard]] virtual bool isMinimizable() const = 0;
  [[nodiscard]] virtual bool isClosable() const = 0;
  [[nodiscard]] virtual bool isVisible() const = 0;
  [[nodiscard]] virtual bool isEnabled() const = 0;
  [[nodiscard]] virtual bool isAlwaysOnTop() const = 0;
  // "light" or "dark".
  [[nodiscard]] virtual std::string theme() const = 0;
  [[nodiscard]] virtual std::optional<MonitorInfo> currentMonitor() const = 0;
  // The web view inside the window: position relative to the window's
  // content area, and size.
  [[nodiscard]] virtual PhysicalPosition webviewPosition() const = 0;
  [[nodiscard]] virtual PhysicalSize webviewSize() const = 0;
  virtual void toggleDevtools() = 0;
};

struct FileDialogOptions {
  std::optional<std::string> title;
  struct Filter {
    std::string name;
    std::vector<std::string> extensions;
  };
  std::vector<Filter> filters;
  bool multiple = false;
  bool directory = false;
  std::optional<std::string> defaultPath;
  bool recursive = false;
  bool canCreateDirectories = true;
  bool save = false;  // a save dialog instead of an open dialog
};

struct MessageDialogOptions {
  enum class Kind { Info, Warning, Error };
  enum class Buttons { Ok, OkCancel, YesNo };
  std::string message;
  std::optional<std::string> title;
  Kind kind = Kind::Info;
  Buttons buttons = Buttons::Ok;
  std::optional<std::string> okLabel;
  std::optional<std::string> cancelLabel;
};

// Second-launch hand-over between two processes of the same user.
class SingleInstanceTransport {
 public:
  virtual ~SingleInstanceTransport() = default;
  // Takes the named lock; false when another process holds it.
  virtual Result<bool> acquire(const std::string& lockName) = 0;
  // Serves the named endpoint; each message received runs `onMessage` on the
  // event loop's thread.
  virtual Result<void> listen(const std::string& endpointName,
                              std::function<void(std::vector<std::uint8_t>)> onMessage) = 0;
  // Sends one message to the named endpoint and waits until it has been
  // handled; false when nobody serves it.
  virtual Result<bool> send(const std::string& endpointName,
                            const std::vector<std::uint8_t>& message) = 0;
  // Releases the lock and closes the endpoint.
  virtual void release() = 0;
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
  std::string identifier;  // reverse-domain, names the app's own folders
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
  [[nodiscard]] virtual std::optional<MonitorInfo> primaryMonitor() const = 0;
  [[nodiscard]] virtual std::vector<MonitorInfo> availableMonitors() const = 0;
  [[nodiscard]] virtual std::optional<MonitorInfo> monitorFromPoint(double x, double y) const = 0;
  [[nodiscard]] virtual PhysicalPosition cursorPosition() const = 0;
  // A well-known folder of the user or the app ("home", "config",
  // "appData", "temp", ...), or nothing when the platform has none.
  [[nodiscard]] virtual std::optional<std::string> baseDirectory(std::string_view kind) const = 0;

  // Shows the system's file dialog without blocking the loop; `done` gets
  // the chosen paths, or nothing when the user cancelled.
  virtual void showFileDialog(
      Window* parent, const FileDialogOptions& options,
      std::function<void(std::optional<std::vector<std::string>>)> done) = 0;
  // Shows a message box without blocking the loop; `done` gets true when the
  // user confirmed (OK or Yes).
  virtual void showMessageDialog(Window* parent, const MessageDialogOptions& options,
                                 std::function<void(bool)> done) = 0;
  // Opens a URL or path with the system's default handler (or `with`), no shell.
  virtual Result<void> openWithSystem(const std::string& urlOrPath,
                                      const std::optional<std::string>& with) = 0;
  // Shows a file or folder selected in the system's file manager.
  virtual Result<void> revealInFileManager(const std::string& path) = 0;

  [[nodiscard]] virtual std::unique_ptr<SingleInstanceTransport> singleInstanceTransport() = 0;

  // Runs the event loop on the calling thread. `onReady` runs once, when the
  // loop is running; the loop ends when the last window has closed.
  virtual void run(std::function<void()> onReady) = 0;
};

// Creates the event loop of this platform on the calling thread.
Result<std::unique_ptr<Backend>> createBackend(const BackendOptions& options);

// Fills a buffer from the system's cryptographically secure random source.
Result<void> secureRandomBytes(std::span<std::uint8_t> out);

// Sets a variable of the process environment.
void setProcessEnvironment(const char* name, const std::string& value);

// Runs `task` on a new named thread with the given stack size and waits for
// it. Fails when the thread cannot be created.
Result<void> runOnDedicatedThread(std::size_t stackSize, const char* name,
                                  const std::function<void()>& task);

}  // namespace toolkit
