// Window moves and queries. Positions and sizes are physical pixels: GTK's
// logical pixels times the window's scale factor.
#include <cmath>

#include "backend.hpp"

namespace toolkit::gtk {
namespace {

// Rounds to the nearest pixel, halves away from zero: a logical 101 at scale 1.5 gives 151.5,
// returned as 152.
int physical(int logical, double scale) { return static_cast<int>(std::lround(logical * scale)); }

// Each rectangle GDK reports is in logical pixels and is converted with this monitor's own integer
// scale, so a monitor whose logical x is 1920 at scale 2 reports x 3840. The name stays empty when
// GDK has no model string.
MonitorInfo monitorInfo(GdkMonitor* monitor) {
  MonitorInfo info;
  const double scale = gdk_monitor_get_scale_factor(monitor);
  if (const char* model = gdk_monitor_get_model(monitor)) info.name = model;
  GdkRectangle geometry;
  gdk_monitor_get_geometry(monitor, &geometry);
  info.position = {physical(geometry.x, scale), physical(geometry.y, scale)};
  info.size = {physical(geometry.width, scale), physical(geometry.height, scale)};
  GdkRectangle work;
  gdk_monitor_get_workarea(monitor, &work);
  info.workAreaPosition = {physical(work.x, scale), physical(work.y, scale)};
  info.workAreaSize = {physical(work.width, scale), physical(work.height, scale)};
  info.scaleFactor = scale;
  return info;
}

// Gives null when the default display has no seat; callers then treat the window as having no
// pointer.
GdkDevice* pointerDevice() {
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  return seat == nullptr ? nullptr : gdk_seat_get_pointer(seat);
}

}  // namespace

// Keeps the device and time of the latest press so startDragging, called later from a bridge
// message, can tie the move to a real press.
gboolean ShellWindow::onButtonPress(GtkWidget* /*widget*/, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<ShellWindow*>(data);
  self->lastPress_ =
      Press{gdk_event_get_device(reinterpret_cast<GdkEvent*>(event)),
            static_cast<int>(event->button), event->x_root, event->y_root, event->time};
  return FALSE;  // the page gets the press as usual
}

Result<void> ShellWindow::startDragging() {
  GdkWindow* gdkWindow = gtk_widget_get_window(window_);
  // A recorded press device is preferred; the seat's pointer covers the case where no press has
  // been seen yet.
  GdkDevice* device = lastPress_.device != nullptr ? lastPress_.device : pointerDevice();
  if (gdkWindow == nullptr || device == nullptr) return Error{"the window has no pointer"};
  // A bridge message carries no input event: the move may only start while
  // the press that caused it is still held, or a quick click would leave a
  // move running that follows the pointer with no button down.
  GdkModifierType mask = static_cast<GdkModifierType>(0);
  // Fills mask with the button and modifier state of that device as seen over this window.
  gdk_window_get_device_position(gdkWindow, device, nullptr, nullptr, &mask);
  if ((mask & GDK_BUTTON1_MASK) == 0) return Error{"the primary button is not held"};
  int x = 0;
  int y = 0;
  // The move is started at the pointer's current position with button 1 and the recorded press
  // time.
  gdk_device_get_position(device, nullptr, &x, &y);
  gtk_window_begin_move_drag(GTK_WINDOW(window_), 1, x, y, lastPress_.time);
  return {};
}

void ShellWindow::toggleMaximize() {
  // Does nothing when the window may not be maximized or cannot be resized; otherwise flips
  // between the two states.
  if (!maximizable_ || !gtk_window_get_resizable(GTK_WINDOW(window_))) return;
  if (gtk_window_is_maximized(GTK_WINDOW(window_))) {
    gtk_window_unmaximize(GTK_WINDOW(window_));
  } else {
    gtk_window_maximize(GTK_WINDOW(window_));
  }
}

// Passes no cancellable and no callback, so the script's result and any error are discarded.
void ShellWindow::evaluateScript(const std::string& script) {
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

std::string ShellWindow::title() const {
  const char* title = gtk_window_get_title(GTK_WINDOW(window_));
  // A window with no title yields an empty string.
  return title != nullptr ? title : "";
}

// GTK's widget scale is an integer, so this returns whole factors such as 1.0 or 2.0.
double ShellWindow::scaleFactor() const { return gtk_widget_get_scale_factor(window_); }

PhysicalPosition ShellWindow::innerPosition() const {
  int x = 0;
  int y = 0;
  // Before the widget has a GdkWindow the origin stays at 0,0; otherwise it is the client area's
  // top-left corner in screen coordinates.
  if (GdkWindow* w = gtk_widget_get_window(window_)) gdk_window_get_origin(w, &x, &y);
  return {physical(x, scaleFactor()), physical(y, scaleFactor())};
}

PhysicalPosition ShellWindow::outerPosition() const {
  GdkRectangle frame{};
  // The frame extents include the window manager's decorations, which is what separates this from
  // innerPosition; without a GdkWindow the result is 0,0.
  if (GdkWindow* w = gtk_widget_get_window(window_)) gdk_window_get_frame_extents(w, &frame);
  return {physical(frame.x, scaleFactor()), physical(frame.y, scaleFactor())};
}

PhysicalSize ShellWindow::innerSize() const {
  return {physical(gtk_widget_get_allocated_width(window_), scaleFactor()),
          physical(gtk_widget_get_allocated_height(window_), scaleFactor())};
}

PhysicalSize ShellWindow::outerSize() const {
  GdkRectangle frame{};
  // Zero width and height while the widget has no GdkWindow.
  if (GdkWindow* w = gtk_widget_get_window(window_)) gdk_window_get_frame_extents(w, &frame);
  return {physical(frame.width, scaleFactor()), physical(frame.height, scaleFactor())};
}

namespace {
bool hasState(GtkWidget* widget, GdkWindowState state) {
  GdkWindow* w = gtk_widget_get_window(widget);
  // An unrealized widget has no GdkWindow and so reports no state at all.
  return w != nullptr && (gdk_window_get_state(w) & state) != 0;
}
}  // namespace

// Fullscreen and minimized are read from the GdkWindow state, while maximized and focused come
// from GTK's own window flags.
bool ShellWindow::isFullscreen() const { return hasState(window_, GDK_WINDOW_STATE_FULLSCREEN); }
bool ShellWindow::isMinimized() const { return hasState(window_, GDK_WINDOW_STATE_ICONIFIED); }
bool ShellWindow::isMaximized() const { return gtk_window_is_maximized(GTK_WINDOW(window_)); }
bool ShellWindow::isFocused() const { return gtk_window_is_active(GTK_WINDOW(window_)); }
bool ShellWindow::isDecorated() const { return gtk_window_get_decorated(GTK_WINDOW(window_)); }
bool ShellWindow::isResizable() const { return gtk_window_get_resizable(GTK_WINDOW(window_)); }
// These three flags are kept on the object, not queried from GTK.
bool ShellWindow::isMaximizable() const { return maximizable_; }
bool ShellWindow::isMinimizable() const { return minimizable_; }
bool ShellWindow::isClosable() const { return closable_; }
bool ShellWindow::isVisible() const { return gtk_widget_get_visible(window_); }
bool ShellWindow::isEnabled() const { return gtk_widget_get_sensitive(window_); }
bool ShellWindow::isAlwaysOnTop() const { return alwaysOnTop_; }

std::string ShellWindow::theme() const {
  GtkSettings* settings = gtk_widget_get_settings(window_);
  gboolean preferDark = FALSE;
  gchar* themeName = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &preferDark, "gtk-theme-name",
               &themeName, nullptr);
  GCharPtr name(themeName);
  // Dark when the settings prefer a dark theme or the theme name ends in "-dark" or ":dark":
  // "Adwaita-dark" gives dark, "Adwaita" with no preference gives light.
  const bool dark = preferDark != FALSE || (name && g_str_has_suffix(name.get(), "-dark")) ||
                    (name && g_str_has_suffix(name.get(), ":dark"));
  return dark ? "dark" : "light";
}

std::optional<MonitorInfo> ShellWindow::currentMonitor() const {
  // No GdkWindow means no monitor can be found for it.
  GdkWindow* w = gtk_widget_get_window(window_);
  if (w == nullptr) return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(w), w);
  if (monitor == nullptr) return std::nullopt;
  return monitorInfo(monitor);
}

PhysicalPosition ShellWindow::webviewPosition() const {
  GtkAllocation allocation;
  // The allocation is placed relative to the view's parent, not the screen.
  gtk_widget_get_allocation(GTK_WIDGET(view_), &allocation);
  return {physical(allocation.x, scaleFactor()), physical(allocation.y, scaleFactor())};
}

PhysicalSize ShellWindow::webviewSize() const {
  GtkAllocation allocation;
  gtk_widget_get_allocation(GTK_WIDGET(view_), &allocation);
  return {physical(allocation.width, scaleFactor()), physical(allocation.height, scaleFactor())};
}

void ShellWindow::toggleDevtools() {
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  // Does nothing unless developer extras are enabled in the view's settings.
  if (webkit_settings_get_enable_developer_extras(settings) == FALSE) return;
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(view_);
  // An inspector that has its own web view counts as open and is closed; otherwise it is shown.
  if (webkit_web_inspector_get_web_view(inspector) != nullptr) {
    webkit_web_inspector_close(inspector);
  } else {
    webkit_web_inspector_show(inspector);
  }
}

std::optional<MonitorInfo> GtkShellBackend::primaryMonitor() const {
  GdkMonitor* monitor = gdk_display_get_primary_monitor(gdk_display_get_default());
  // Falls back to the first monitor when the display names no primary one; with no monitors at all
  // the result is empty.
  if (monitor == nullptr) monitor = gdk_display_get_monitor(gdk_display_get_default(), 0);
  if (monitor == nullptr) return std::nullopt;
  return monitorInfo(monitor);
}

std::vector<MonitorInfo> GtkShellBackend::availableMonitors() const {
  std::vector<MonitorInfo> monitors;
  GdkDisplay* display = gdk_display_get_default();
  // Each monitor is converted with its own scale by monitorInfo.
  monitors.reserve(static_cast<std::size_t>(gdk_display_get_n_monitors(display)));
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    monitors.push_back(monitorInfo(gdk_display_get_monitor(display, i)));
  }
  return monitors;
}

std::optional<MonitorInfo> GtkShellBackend::monitorFromPoint(double x, double y) const {
  // The point is physical; each monitor is tested in its own scale.
  for (const auto& monitor : availableMonitors()) {
    // The ranges are half-open, so a point on a shared edge belongs to one monitor only: with one
    // monitor spanning x 0 to 3840 and the next starting at 3840, x = 3840 falls in the second.
    // The first match in GDK's order wins.
    if (x >= monitor.position.x && y >= monitor.position.y &&
        x < monitor.position.x + monitor.size.width &&
        y < monitor.position.y + monitor.size.height) {
      return monitor;
    }
  }
  return std::nullopt;
}

PhysicalPosition GtkShellBackend::cursorPosition() const {
  GdkDevice* device = pointerDevice();
  // Without a pointer the result is 0,0.
  if (device == nullptr) return {};
  GdkScreen* screen = nullptr;
  int x = 0;
  int y = 0;
  gdk_device_get_position(device, &screen, &x, &y);
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(gdk_display_get_default(), x, y);
  // The scale is that of the monitor under the logical point, or 1 when there is none, so logical
  // (1000, 500) on a scale-2 monitor gives (2000, 1000).
  const double scale = monitor != nullptr ? gdk_monitor_get_scale_factor(monitor) : 1;
  return {physical(x, scale), physical(y, scale)};
}

}  // namespace toolkit::gtk
