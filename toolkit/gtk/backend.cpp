// The GTK 3 + WebKitGTK 4.1 backend.
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

#include "backend.hpp"

namespace toolkit {
namespace gtk {
namespace {

// The script message handler name registered on each window's content manager. It is also the
// detail of the reply signal connected in the ShellWindow constructor.
constexpr const char* kMessageChannel = "larkmoor";

}  // namespace

// Rejects an image whose byte count is not width × height × 4, or whose width is zero. For
// example, a 16×16 icon needs exactly 1024 bytes. The pixels are read as 8-bit RGBA rows of width
// × 4 bytes.
GObjectPtr<GdkPixbuf> pixbufFrom(const IconImage& icon) {
  if (icon.rgba.size() != static_cast<std::size_t>(icon.width) * icon.height * 4 ||
      icon.width == 0) {
    return nullptr;
  }
  GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GObjectPtr<GdkPixbuf> pixbuf(
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                static_cast<int>(icon.height), static_cast<int>(icon.width * 4)));
  // The pixbuf keeps its own reference to the bytes, so this one can be dropped here.
  g_bytes_unref(bytes);
  return pixbuf;
}

namespace {

class Proxy final : public EventLoopProxy {
 public:
  // Queues the task to run once on the default main context at default priority. Returning
  // G_SOURCE_REMOVE after the single run makes GLib call the destroy notify, which deletes the
  // boxed function.
  void post(std::function<void()> task) override {
    // Owned by the idle source, which deletes it when it is removed.
    auto* boxed = new std::function<void()>(std::move(task));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  }
};

// The notification-area icon. The indicator service takes icons by file, so
// the image is written to a private temporary folder that lives as long as
// the icon.
class Tray final : public TrayIcon {
 public:
  // Makes a fresh temporary folder, writes the icon there as "<iconName>.png", then creates the
  // indicator with that folder as its icon path and the bare icon name. If pixbufFrom rejects the
  // image, no file is written and the indicator is still created with that name.
  static Result<std::unique_ptr<TrayIcon>> create(const TrayIconOptions& options) {
    auto tray = std::unique_ptr<Tray>(new Tray());
    GError* rawError = nullptr;
    // g_dir_make_tmp replaces the XXXXXX with unique characters. Wrapping rawError at once frees
    // it on every return path.
    GCharPtr dir(g_dir_make_tmp("larkmoor-tray-XXXXXX", &rawError));
    GErrorPtr error(rawError);
    if (!dir) return Error{std::string("tray icon folder: ") + error->message};
    // Set before anything else can fail, so when an error is returned the half-built Tray is
    // destroyed and its destructor removes the folder.
    tray->dir_ = dir.get();
    const std::string iconName = "tray-icon-" + options.id;
    if (auto pixbuf = pixbufFrom(options.icon)) {
      const std::string file = tray->dir_ + "/" + iconName + ".png";
      if (gdk_pixbuf_save(pixbuf.get(), file.c_str(), "png", &rawError, nullptr) == FALSE) {
        GErrorPtr saveError(rawError);
        return Error{std::string("tray icon image: ") + saveError->message};
      }
    }
    tray->indicator_.reset(app_indicator_new_with_path(options.id.c_str(), iconName.c_str(),
                                                       APP_INDICATOR_CATEGORY_APPLICATION_STATUS,
                                                       tray->dir_.c_str()));
    if (!tray->indicator_) return Error{"the notification-area icon could not be created"};
    if (options.title) app_indicator_set_title(tray->indicator_.get(), options.title->c_str());
    app_indicator_set_status(tray->indicator_.get(), APP_INDICATOR_STATUS_ACTIVE);
    return std::unique_ptr<TrayIcon>(std::move(tray));
  }

  // The indicator is released before its icon folder is deleted; failures while removing the
  // folder are ignored.
  ~Tray() override {
    indicator_.reset();
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }

 private:
  Tray() = default;
  GObjectPtr<AppIndicator> indicator_;
  std::string dir_;
};

// Answers one script message exactly once. resolve and reject release the reply, and later calls
// do nothing. A Reply destroyed without an answer rejects, so the page always gets a response.
class Reply final : public MessageReply {
 public:
  // Takes its own references on the reply and the JavaScript context, so the answer may be given
  // after the signal handler has returned.
  Reply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))) {}
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  ~Reply() override {
    if (reply_ != nullptr) reject("the call was dropped without an answer");
  }

  void resolve(std::string json) override {
    if (reply_ == nullptr) return;
    // The JSON text is parsed in the page's own JavaScript context; text that does not parse
    // becomes a rejection instead.
    GObjectPtr<JSCValue> value(jsc_value_new_from_json(context_.get(), json.c_str()));
    if (!value) {
      reject("the answer is not valid JSON");
      return;
    }
    webkit_script_message_reply_return_value(reply_, value.get());
    release();
  }

  void reject(std::string text) override {
    if (reply_ == nullptr) return;
    webkit_script_message_reply_return_error_message(reply_, text.c_str());
    release();
  }

 private:
  void release() {
    webkit_script_message_reply_unref(reply_);
    reply_ = nullptr;
  }
  WebKitScriptMessageReply* reply_;
  GObjectPtr<JSCContext> context_;
};

}  // namespace

std::shared_ptr<EventLoopProxy> makeProxy() { return std::make_shared<Proxy>(); }

Result<std::unique_ptr<TrayIcon>> GtkShellBackend::createTrayIcon(const TrayIconOptions& options) {
  return Tray::create(options);
}

// Gives nullptr for a null window or for any Window that is not a ShellWindow.
GtkWindow* gtkWindowOf(Window* window) {
  auto* shellWindow = dynamic_cast<ShellWindow*>(window);
  return shellWindow == nullptr ? nullptr : shellWindow->gtkWindow();
}

ShellWindow::ShellWindow(GtkShellBackend& backend, const WindowOptions& window,
                         WebViewOptions webView, WebKitWebContext* context, bool automation)
    : backend_(backend),
      label_(window.label),
      options_(std::move(webView)),
      alwaysOnTop_(window.alwaysOnTop),
      maximizable_(window.maximizable),
      minimizable_(window.minimizable),
      closable_(window.closable) {
  // All window options are applied before the window is shown at the end of the constructor.
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  auto* gwin = GTK_WINDOW(window_);
  gtk_window_set_title(gwin, window.title.c_str());
  gtk_window_set_default_size(gwin, static_cast<int>(window.width),
                              static_cast<int>(window.height));
  gtk_window_set_decorated(gwin, window.decorations ? TRUE : FALSE);
  gtk_window_set_resizable(gwin, window.resizable ? TRUE : FALSE);
  gtk_window_set_skip_taskbar_hint(gwin, window.skipTaskbar ? TRUE : FALSE);
  gtk_window_set_keep_above(gwin, window.alwaysOnTop ? TRUE : FALSE);
  gtk_window_set_keep_below(gwin, window.alwaysOnBottom ? TRUE : FALSE);
  gtk_window_set_position(gwin, window.center ? GTK_WIN_POS_CENTER : GTK_WIN_POS_NONE);
  // A position is applied only when both x and y are given; one coordinate alone is ignored.
  if (window.x && window.y) {
    gtk_window_move(gwin, static_cast<int>(*window.x), static_cast<int>(*window.y));
  }
  if (auto icon = pixbufFrom(window.icon)) gtk_window_set_icon(gwin, icon.get());
  if (window.maximized) gtk_window_maximize(gwin);
  if (window.fullscreen) gtk_window_fullscreen(gwin);
  gtk_window_set_focus_on_map(gwin, window.focus ? TRUE : FALSE);
  gtk_window_set_deletable(gwin, window.closable ? TRUE : FALSE);

  // The content manager must exist before the web view, because it is handed to the view as a
  // construction property. The page script runs at document start in the top frame only.
  contentManager_.reset(webkit_user_content_manager_new());
  if (!options_.pageScript.empty()) {
    WebKitUserScript* script =
        webkit_user_script_new(options_.pageScript.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(contentManager_.get(), script);
    webkit_user_script_unref(script);
  }
  // The handler is registered with reply support in the default script world.
  webkit_user_content_manager_register_script_message_handler_with_reply(contentManager_.get(),
                                                                         kMessageChannel, nullptr);
  const std::string signal = std::string("script-message-with-reply-received::") + kMessageChannel;
  // `this` is the signal data; the destructor disconnects every handler with this data before
  // destroying the window.
  g_signal_connect(contentManager_.get(), signal.c_str(), G_CALLBACK(onMessage), this);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_javascript(settings, options_.javascriptDisabled ? FALSE : TRUE);
  webkit_settings_set_enable_developer_extras(settings, options_.devtools ? TRUE : FALSE);
  if (options_.userAgent) webkit_settings_set_user_agent(settings, options_.userAgent->c_str());
  // The settings object is unreferenced right after construction, because the view keeps its own
  // reference.
  view_ = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", contentManager_.get(),
      "settings", settings, "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  g_signal_connect(window_, "destroy", G_CALLBACK(onDestroy), this);
  g_signal_connect(view_, "button-press-event", G_CALLBACK(onButtonPress), this);

  // A hidden window is still realized, so its native window exists before it is first shown.
  if (window.visible) {
    gtk_widget_show_all(window_);
    if (window.focus) {
      gtk_window_present(gwin);
      gtk_widget_grab_focus(GTK_WIDGET(view_));
    }
  } else {
    gtk_widget_realize(window_);
  }
}

ShellWindow::~ShellWindow() {
  if (window_ != nullptr) {
    g_signal_handlers_disconnect_by_data(window_, this);
    g_signal_handlers_disconnect_by_data(view_, this);
    g_signal_handlers_disconnect_by_data(contentManager_.get(), this);
    gtk_widget_hide(window_);
    gtk_widget_destroy(window_);
  }
}

// Every message is wrapped in a Reply at once. A non-string message, or a window without
// onMessage, is rejected immediately. Otherwise the reply passes to onMessage along with the
// view's current URI, or "" when there is none. Returning TRUE tells WebKit the reply will be
// given.
gboolean ShellWindow::onMessage(WebKitUserContentManager* /*manager*/, JSCValue* value,
                                WebKitScriptMessageReply* reply, gpointer data) {
  auto* self = static_cast<ShellWindow*>(data);
  auto answer = std::make_unique<Reply>(reply, jsc_value_get_context(value));
  if (!jsc_value_is_string(value) || !self->options_.onMessage) {
    answer->reject("malformed message");
    return TRUE;
  }
  GCharPtr text(jsc_value_to_string(value));
  const char* uri = webkit_web_view_get_uri(self->view_);
  self->options_.onMessage(text.get(), uri != nullptr ? uri : "", std::move(answer));
  return TRUE;
}

// Clears window_ first, so the ShellWindow destructor run by windowDestroyed does not destroy the
// widget a second time.
void ShellWindow::onDestroy(GtkWidget* /*widget*/, gpointer data) {
  auto* self = static_cast<ShellWindow*>(data);
  self->window_ = nullptr;  // GTK is destroying it already
  self->backend_.windowDestroyed(self);
}

}  // namespace gtk

// The inspector variable is removed and the program name is set before GTK is initialised. When no
// display opens, the error quotes DISPLAY when it is set, e.g. failed to open display ":0".
Result<std::unique_ptr<Backend>> createBackend(const BackendOptions& options) {
  // WebKit opens a TCP listener for remote inspection when this variable is
  // set; only an automation run may have it.
  if (!options.automation) g_unsetenv("WEBKIT_INSPECTOR_SERVER");
  g_set_prgname(options.applicationName.c_str());
  g_set_application_name(options.applicationName.c_str());
  if (gtk_init_check(nullptr, nullptr) == FALSE) {
    const char* display = g_getenv("DISPLAY");
    return Error{std::string("failed to open display") +
                 (display != nullptr ? std::string(" \"") + display + "\"" : std::string())};
  }
  // The web context is created only after GTK has initialised successfully.
  gtk::GObjectPtr<WebKitWebContext> context(webkit_web_context_new());
  return std::unique_ptr<Backend>(
      std::make_unique<gtk::GtkShellBackend>(options, std::move(context)));
}

}  // namespace toolkit
