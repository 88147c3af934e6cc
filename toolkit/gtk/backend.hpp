// The GTK 3 + WebKitGTK 4.1 backend's window and backend classes. Their
// methods are defined by area: backend.cpp (loop, windows, app origin,
// automation), window.cpp (window queries and moves), dialogs.cpp,
// opener.cpp, single_instance.cpp.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../core/backend.hpp"
#include "gobject_ptr.hpp"

namespace toolkit::gtk {

// Declared ahead because every ShellWindow keeps a reference to the backend that created it.
class GtkShellBackend;

// Creates the proxy that posts tasks onto the GLib main loop; the backend makes one at
// construction.
std::shared_ptr<EventLoopProxy> makeProxy();

namespace page_scripts {
// The script text the backend returns from transportScript().
std::string_view transport();
}  // namespace page_scripts

// One toplevel GTK window holding one web view. The backend owns it in windows_. When GTK destroys
// the window, onDestroy asks the backend to remove it and delete this object.
class ShellWindow final : public Window {
 public:
  ShellWindow(GtkShellBackend& backend, const WindowOptions& window, WebViewOptions webView,
              WebKitWebContext* context, bool automation);
  ShellWindow(const ShellWindow&) = delete;
  ShellWindow& operator=(const ShellWindow&) = delete;
  ~ShellWindow() override;

  [[nodiscard]] const std::string& label() const override { return label_; }
  // show, focus and close act on window_ directly. close asks GTK to close the window as its close
  // button would.
  void show() override { gtk_widget_show(window_); }
  void focus() override { gtk_window_present(GTK_WINDOW(window_)); }
  void close() override { gtk_window_close(GTK_WINDOW(window_)); }

  Result<void> startDragging() override;
  void toggleMaximize() override;
  void evaluateScript(const std::string& script) override;
  [[nodiscard]] std::string title() const override;
  [[nodiscard]] double scaleFactor() const override;
  [[nodiscard]] PhysicalPosition innerPosition() const override;
  [[nodiscard]] PhysicalPosition outerPosition() const override;
  [[nodiscard]] PhysicalSize innerSize() const override;
  [[nodiscard]] PhysicalSize outerSize() const override;
  [[nodiscard]] bool isFullscreen() const override;
  [[nodiscard]] bool isMinimized() const override;
  [[nodiscard]] bool isMaximized() const override;
  [[nodiscard]] bool isFocused() const override;
  [[nodiscard]] bool isDecorated() const override;
  [[nodiscard]] bool isResizable() const override;
  [[nodiscard]] bool isMaximizable() const override;
  [[nodiscard]] bool isMinimizable() const override;
  [[nodiscard]] bool isClosable() const override;
  [[nodiscard]] bool isVisible() const override;
  [[nodiscard]] bool isEnabled() const override;
  [[nodiscard]] bool isAlwaysOnTop() const override;
  [[nodiscard]] std::string theme() const override;
  [[nodiscard]] std::optional<MonitorInfo> currentMonitor() const override;
  [[nodiscard]] PhysicalPosition webviewPosition() const override;
  [[nodiscard]] PhysicalSize webviewSize() const override;
  void toggleDevtools() override;

  // The GTK window behind this object, used by gtkWindowOf to parent dialogs.
  [[nodiscard]] GtkWindow* gtkWindow() const { return GTK_WINDOW(window_); }
  [[nodiscard]] WebKitWebView* webView() const { return view_; }
  [[nodiscard]] const WebViewOptions& webViewOptions() const { return options_; }
  // Navigates to the configured URL. createWindow calls it only after the window is stored, so
  // custom-scheme requests from the first load can find this window.
  void load() { webkit_web_view_load_uri(view_, options_.url.c_str()); }

 private:
  // Static trampolines for GLib signals; each receives this ShellWindow as its data pointer.
  static gboolean onMessage(WebKitUserContentManager* manager, JSCValue* value,
                            WebKitScriptMessageReply* reply, gpointer self);
  static void onDestroy(GtkWidget* widget, gpointer self);
  static gboolean onButtonPress(GtkWidget* widget, GdkEventButton* event, gpointer self);

  GtkShellBackend& backend_;
  std::string label_;
  WebViewOptions options_;
  GtkWidget* window_ = nullptr;    // owned by GTK's list of toplevels
  WebKitWebView* view_ = nullptr;  // owned by window_
  // Owned reference to the content manager. It outlives window_ until this object is deleted, and
  // the destructor disconnects its message handler.
  GObjectPtr<WebKitUserContentManager> contentManager_;
  // These four flags are copied from the window options at construction.
  bool alwaysOnTop_ = false;
  bool maximizable_ = true;
  bool minimizable_ = true;
  bool closable_ = true;
  // The last button press on the web view: dragging needs its device, root
  // position and time.
  struct Press {
    GdkDevice* device = nullptr;
    int button = 0;
    double rootX = 0;
    double rootY = 0;
    guint32 time = 0;
  };
  // Zero-initialised until the first button press on the web view is recorded.
  Press lastPress_;
};

// Owns the web context, every open window and the GLib main loop. run() starts the loop and calls
// onReady once it is running. Windows are created through createWindow, and the loop quits when
// the last window is destroyed.
class GtkShellBackend final : public Backend {
 public:
  GtkShellBackend(const BackendOptions& options, GObjectPtr<WebKitWebContext> context)
      : options_(options), context_(std::move(context)), proxy_(makeProxy()) {
    // WebKit automation is enabled, and the session hook connected, only when the backend options
    // ask for it.
    if (options_.automation) {
      webkit_web_context_set_automation_allowed(context_.get(), TRUE);
      g_signal_connect(context_.get(), "automation-started", G_CALLBACK(onAutomationStarted), this);
    }
  }
  GtkShellBackend(const GtkShellBackend&) = delete;
  GtkShellBackend& operator=(const GtkShellBackend&) = delete;

  ~GtkShellBackend() override {
    // Hide and release what is still open.
    while (!windows_.empty()) windows_.pop_back();
    // loop_ exists only after run() has been called.
    if (loop_ != nullptr) g_main_loop_unref(loop_);
  }

  std::shared_ptr<EventLoopProxy> proxy() override { return proxy_; }

  Result<std::unique_ptr<TrayIcon>> createTrayIcon(const TrayIconOptions& options) override;

  // A duplicate label fails before anything is created. Each distinct scheme is registered with
  // the context only once, via the schemes_ set, and marked secure and CORS-enabled. Later windows
  // using the same scheme share that registration, and onSchemeRequest routes each request to its
  // own window's serve.
  Result<Window*> createWindow(const WindowOptions& window, WebViewOptions webView) override {
    if (findWindow(window.label) != nullptr) {
      return Error{"a window with the label `" + window.label + "` already exists"};
    }
    if (webView.serve && schemes_.insert(webView.scheme).second) {
      webkit_web_context_register_uri_scheme(context_.get(), webView.scheme.c_str(),
                                             onSchemeRequest, this, nullptr);
      auto* security = webkit_web_context_get_security_manager(context_.get());
      webkit_security_manager_register_uri_scheme_as_secure(security, webView.scheme.c_str());
      webkit_security_manager_register_uri_scheme_as_cors_enabled(security, webView.scheme.c_str());
    }
    auto created = std::make_unique<ShellWindow>(*this, window, std::move(webView), context_.get(),
                                                 options_.automation);
    // The raw pointer is taken before ownership moves into windows_. It stays valid until the
    // window is destroyed.
    auto* raw = created.get();
    windows_.push_back(std::move(created));
    raw->load();
    return static_cast<Window*>(raw);
  }

  std::string_view transportScript() const override { return page_scripts::transport(); }

  // Linear search by label; gives nullptr when no window has it.
  Window* findWindow(std::string_view label) override {
    auto it = std::find_if(windows_.begin(), windows_.end(),
                           [&](const auto& w) { return w->label() == label; });
    return it == windows_.end() ? nullptr : it->get();
  }

  [[nodiscard]] std::optional<MonitorInfo> primaryMonitor() const override;
  [[nodiscard]] std::vector<MonitorInfo> availableMonitors() const override;
  [[nodiscard]] std::optional<MonitorInfo> monitorFromPoint(double x, double y) const override;
  [[nodiscard]] PhysicalPosition cursorPosition() const override;
  [[nodiscard]] std::optional<std::string> baseDirectory(std::string_view kind) const override;
  void showFileDialog(Window* parent, const FileDialogOptions& options,
                      std::function<void(std::optional<std::vector<std::string>>)> done) override;
  void showMessageDialog(Window* parent, const MessageDialogOptions& options,
                         std::function<void(bool)> done) override;
  Result<void> openWithSystem(const std::string& urlOrPath,
                              const std::optional<std::string>& with) override;
  Result<void> revealInFileManager(const std::string& path) override;
  [[nodiscard]] std::unique_ptr<SingleInstanceTransport> singleInstanceTransport() override;

  // Blocks until the loop quits. onReady runs from the first idle callback once the loop is
  // running, and readyDone_ is set only after it returns.
  void run(std::function<void()> onReady) override {
    loop_ = g_main_loop_new(nullptr, FALSE);
    onReady_ = std::move(onReady);
    g_idle_add(
        [](gpointer data) -> gboolean {
          auto* self = static_cast<GtkShellBackend*>(data);
          self->onReady_();
          self->readyDone_ = true;
          // If onReady opened no window, the loop stops at once and run() returns.
          if (self->windows_.empty()) g_main_loop_quit(self->loop_);
          return G_SOURCE_REMOVE;
        },
        this);
    g_main_loop_run(loop_);
  }

  // Called from the window's destroy handler.
  void windowDestroyed(ShellWindow* window) {
    auto it = std::find_if(windows_.begin(), windows_.end(),
                           [&](const auto& w) { return w.get() == window; });
    if (it == windows_.end()) return;
    // The window is taken out of windows_ before it is deleted, so the list never holds a
    // half-destroyed entry while its destructor runs.
    auto owned = std::move(*it);
    windows_.erase(it);
    owned.reset();
    if (windows_.empty() && loop_ != nullptr) g_main_loop_quit(loop_);
  }

 private:
  // Finds the window that owns a given web view by a linear search; gives nullptr when none does.
  ShellWindow* windowOf(WebKitWebView* view) {
    for (auto& w : windows_) {
      if (w->webView() == view) return w.get();
    }
    return nullptr;
  }

  // Serves a custom-scheme request through the requesting window's serve callback, called
  // synchronously with the full URI. A request from an unknown view, or from a window without
  // serve, finishes with a permission-denied error.
  static void onSchemeRequest(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<GtkShellBackend*>(data);
    auto* window = self->windowOf(webkit_uri_scheme_request_get_web_view(request));
    if (window == nullptr || !window->webViewOptions().serve) {
      GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED,
                                          "request from an unknown web view"));
      webkit_uri_scheme_request_finish_error(request, error.get());
      return;
    }
    HttpResponse response =
        window->webViewOptions().serve(webkit_uri_scheme_request_get_uri(request));
    // The size is read before the body is moved onto the heap.
    const auto size = static_cast<gint64>(response.body.size());
    // Freed with the bytes, when the web view has read them.
    auto* body = new std::vector<std::uint8_t>(std::move(response.body));
    GBytes* bytes = g_bytes_new_with_free_func(
        body->data(), body->size(),
        [](gpointer owned) { delete static_cast<std::vector<std::uint8_t>*>(owned); }, body);
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);
    GObjectPtr<WebKitURISchemeResponse> answer(webkit_uri_scheme_response_new(stream.get(), size));
    webkit_uri_scheme_response_set_status(answer.get(), static_cast<guint>(response.status),
                                          nullptr);
    // Every header is forwarded as given. A Content-Type header, matched without regard to case,
    // also sets the response's content type, and a repeated one leaves the last value.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : response.headers) {
      soup_message_headers_append(headers, name.c_str(), value.c_str());
      if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
        webkit_uri_scheme_response_set_content_type(answer.get(), value.c_str());
      }
    }
    webkit_uri_scheme_response_set_http_headers(answer.get(), headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, answer.get());
  }

  // Tells the automation session the application name and, when the version parses as SemVer, its
  // major, minor and patch. "1.4.2-beta" gives 1, 4, 2, and an unparseable version leaves the
  // version unset.
  static void onAutomationStarted(WebKitWebContext* /*context*/, WebKitAutomationSession* session,
                                  gpointer data) {
    auto* self = static_cast<GtkShellBackend*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, self->options_.applicationName.c_str());
    auto version = SemVer::parse(self->options_.applicationVersion);
    if (version) {
      webkit_application_info_set_version(info, static_cast<guint64>(version->major),
                                          static_cast<guint64>(version->minor),
                                          static_cast<guint64>(version->patch));
    }
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(onAutomationCreateWebView), self);
  }

  // Runs a nested loop for up to 10 seconds until a window exists or onReady has finished. The 50
  // ms timer wakes each blocking iteration, so the deadline is checked even when nothing else
  // happens. Gives the first window's view, or nullptr when there is none.
  static WebKitWebView* onAutomationCreateWebView(WebKitAutomationSession* /*session*/,
                                                  gpointer data) {
    auto* self = static_cast<GtkShellBackend*>(data);
    // A session can ask before the loop has opened the configured window:
    // let the loop run (it opens the window first thing) for a while.
    const gint64 deadline = g_get_monotonic_time() + 10 * G_TIME_SPAN_SECOND;
    const guint tick = g_timeout_add(
        50, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    while (self->windows_.empty() && !self->readyDone_ && g_get_monotonic_time() < deadline) {
      g_main_context_iteration(nullptr, TRUE);
    }
    g_source_remove(tick);
    return self->windows_.empty() ? nullptr : self->windows_.front()->webView();
  }

  BackendOptions options_;
  GObjectPtr<WebKitWebContext> context_;
  std::shared_ptr<EventLoopProxy> proxy_;
  std::vector<std::unique_ptr<ShellWindow>> windows_;
  // Schemes already registered with context_, kept so each is registered only once.
  std::set<std::string> schemes_;
  GMainLoop* loop_ = nullptr;
  std::function<void()> onReady_;
  // Set once onReady has returned; it ends the wait in onAutomationCreateWebView.
  bool readyDone_ = false;
};

// The GTK window of a shell window (nullptr for none).
GtkWindow* gtkWindowOf(Window* window);

// A GdkPixbuf holding a copy of the image, or nullptr for an empty image.
GObjectPtr<GdkPixbuf> pixbufFrom(const IconImage& icon);

}  // namespace toolkit::gtk
