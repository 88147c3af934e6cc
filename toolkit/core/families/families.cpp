// The built-in command families. Answers are JSON; positions are
// {"x", "y"} and sizes {"width", "height"} in physical pixels; a monitor is
// {"name", "size", "position", "workArea": {"position", "size"},
// "scaleFactor"} (name null when the system gives none).
#include <functional>
#include <map>
#include <nlohmann/json.hpp>

#include "../app.hpp"
#include "path_family.hpp"

namespace toolkit {
namespace {

using nlohmann::json;

json toJson(const PhysicalPosition& p) { return {{"x", p.x}, {"y", p.y}}; }
json toJson(const PhysicalSize& s) { return {{"width", s.width}, {"height", s.height}}; }
json toJson(const MonitorInfo& m) {
  return {
      {"name", m.name ? json(*m.name) : json(nullptr)},
      {"size", toJson(m.size)},
      {"position", toJson(m.position)},
      {"workArea", {{"position", toJson(m.workAreaPosition)}, {"size", toJson(m.workAreaSize)}}},
      {"scaleFactor", m.scaleFactor}};
}
// An absent monitor becomes null.
json toJson(const std::optional<MonitorInfo>& m) { return m ? toJson(*m) : json(nullptr); }

// A window query's answer: positions, sizes and monitors in their JSON
// forms, plain values as they are.
template <typename T>
json toJsonValue(const T& value) {
  // A type with a toJson overload goes through it; any other type uses json's own conversion.
  if constexpr (requires { toJson(value); }) {
    return toJson(value);
  } else {
    return json(value);
  }
}

// A text argument, or nothing when it is absent or not a text.
std::optional<std::string> textArg(const Invocation& call, const char* name) {
  // Absent arguments, non-object arguments, a missing key and a non-text value all give nothing,
  // and callers cannot tell these cases apart.
  const json* args = call.args();
  if (args == nullptr || !args->is_object() || !args->contains(name) ||
      !(*args)[name].is_string()) {
    return std::nullopt;
  }
  return (*args)[name].get<std::string>();
}

// The window a command acts on: the one named by the `label` argument, or
// the caller's own.
Window* targetWindow(App& app, const Invocation& call) {
  // Example: label "settings" selects that window; a missing or non-text label falls back to the
  // caller's window. The result is nullptr when no window has the label.
  return app.findWindow(textArg(call, "label").value_or(call.windowLabel));
}

// A family whose commands are routed but not implemented by this shell: a
// granted command is answered "not found".
class RouteOnlyFamily final : public Plugin {
 public:
  // Keeps its own copy of the name, so the view returned by name() lives as long as the family.
  explicit RouteOnlyFamily(std::string name) : name_(std::move(name)) {}
  [[nodiscard]] std::string_view name() const override { return name_; }

 private:
  std::string name_;
};

class WindowFamily final : public Plugin {
 public:
  [[nodiscard]] std::string_view name() const override { return "window"; }

  bool invoke(App& app, std::string_view command, Invocation& call) override {
    const Responder& answer = call.responder;
    Backend& backend = app.backend();
    if (command == "get_all_windows") {
      json labels = json::array();
      // Configured windows in configuration order, counting only those that exist now. For
      // example, with "main" and "about" configured and "about" closed, the answer is ["main"].
      for (const auto& w : app.context().config.windows) {
        if (app.findWindow(w.label) != nullptr) labels.push_back(w.label);
      }
      answer.resolve(labels);
      return true;
    }
    if (command == "primary_monitor") return answer.resolve(toJson(backend.primaryMonitor())), true;
    if (command == "available_monitors") {
      json list = json::array();
      for (const auto& m : backend.availableMonitors()) list.push_back(toJson(m));
      answer.resolve(list);
      return true;
    }
    if (command == "monitor_from_point") {
      const json* args = call.args();
      // value() with a null default turns a missing key into null, which fails the number check.
      if (args == nullptr || !args->is_object() || !args->value("x", json()).is_number() ||
          !args->value("y", json()).is_number()) {
        answer.reject("monitor_from_point expects the numbers `x` and `y`");
        return true;
      }
      answer.resolve(
          toJson(backend.monitorFromPoint((*args)["x"].get<double>(), (*args)["y"].get<double>())));
      return true;
    }
    if (command == "cursor_position") return answer.resolve(toJson(backend.cursorPosition())), true;

    // Commands that act on one window: the table is the one list of them.
    using Query = std::function<Result<json>(Window&)>;
    // Wraps a pointer to a Window getter: (w.*query)() calls it, and toJsonValue shapes the
    // result, so every table entry has the one Query type.
    auto value = [](auto query) {
      return Query([query](Window& w) -> Result<json> { return json(toJsonValue((w.*query)())); });
    };
    // Static, so the table is built on the first call only. Its lambdas hold no state, and every
    // call shares it.
    static const std::map<std::string_view, Query> kWindowCommands = {
        {"start_dragging",
         [](Window& w) -> Result<json> {
           if (auto ok = w.startDragging(); !ok) return ok.error();
           return json(nullptr);
         }},
        {"internal_toggle_maximize",
         [](Window& w) -> Result<json> {
           w.toggleMaximize();
           return json(nullptr);
         }},
        {"scale_factor", value(&Window::scaleFactor)},
        {"inner_position", value(&Window::innerPosition)},
        {"outer_position", value(&Window::outerPosition)},
        {"inner_size", value(&Window::innerSize)},
        {"outer_size", value(&Window::outerSize)},
        {"title", value(&Window::title)},
        {"theme", value(&Window::theme)},
        {"current_monitor", value(&Window::currentMonitor)},
        {"is_fullscreen", value(&Window::isFullscreen)},
        {"is_minimized", value(&Window::isMinimized)},
        {"is_maximized", value(&Window::isMaximized)},
        {"is_focused", value(&Window::isFocused)},
        {"is_decorated", value(&Window::isDecorated)},
        {"is_resizable", value(&Window::isResizable)},
        {"is_maximizable", value(&Window::isMaximizable)},
        {"is_minimizable", value(&Window::isMinimizable)},
        {"is_closable", value(&Window::isClosable)},
        {"is_visible", value(&Window::isVisible)},
        {"is_enabled", value(&Window::isEnabled)},
        {"is_always_on_top", value(&Window::isAlwaysOnTop)},
    };
    const auto found = kWindowCommands.find(command);
    // An unknown command returns false before any window lookup, so it is never answered "window
    // not found".
    if (found == kWindowCommands.end()) return false;
    Window* window = targetWindow(app, call);
    if (window == nullptr) {
      answer.reject("window not found");
      return true;
    }
    // Of the table's entries, only start_dragging returns an error of its own.
    auto result = found->second(*window);
    if (result) {
      answer.resolve(*result);
    } else {
      answer.reject(result.error().message);
    }
    return true;
  }
};

class WebviewFamily final : public Plugin {
 public:
  [[nodiscard]] std::string_view name() const override { return "webview"; }

  bool invoke(App& app, std::string_view command, Invocation& call) override {
    const Responder& answer = call.responder;
    if (command == "get_all_webviews") {
      json list = json::array();
      for (const auto& w : app.context().config.windows) {
        if (app.findWindow(w.label) != nullptr) {
          // Each existing configured window is listed as one webview carrying the window's own
          // label.
          list.push_back({{"label", w.label}, {"windowLabel", w.label}});
        }
      }
      answer.resolve(list);
      return true;
    }
    if (command != "webview_position" && command != "webview_size" &&
        command != "internal_toggle_devtools") {
      return false;
    }
    Window* window = targetWindow(app, call);
    if (window == nullptr) {
      answer.reject("webview not found");
      return true;
    }
    if (command == "webview_position") {
      answer.resolve(toJson(window->webviewPosition()));
    } else if (command == "webview_size") {
      answer.resolve(toJson(window->webviewSize()));
    } else {
      window->toggleDevtools();
      answer.resolve(nullptr);
    }
    return true;
  }
};

class AppFamily final : public Plugin {
 public:
  [[nodiscard]] std::string_view name() const override { return "app"; }

  bool invoke(App& app, std::string_view command, Invocation& call) override {
    const auto& config = app.context().config;
    if (command == "version") return call.responder.resolve(config.version), true;
    if (command == "name") return call.responder.resolve(config.productName), true;
    if (command == "identifier") return call.responder.resolve(config.identifier), true;
    if (command == "toolkit_version") return call.responder.resolve(kToolkitVersion), true;
    return false;
  }

 private:
  static constexpr const char* kToolkitVersion = "0.1.0";
};

}  // namespace

// Page listeners of shell events: the page registers a callback id with
// "listen"; "emit" and "emit_to" deliver through the page's event plumbing.
class EventFamily final : public Plugin {
 public:
  [[nodiscard]] std::string_view name() const override { return "event"; }

  bool invoke(App& app, std::string_view command, Invocation& call) override {
    const json* args = call.args();
    if (command != "listen" && command != "unlisten" && command != "emit" && command != "emit_to") {
      return false;
    }
    // All four commands need an object of arguments.
    if (args == nullptr || !args->is_object()) {
      call.responder.reject("invalid args for command " + std::string(command));
      return true;
    }
    const auto event = args->value("event", json());
    // Example: "app:ready" passes; "my event" (with a space) and "" are refused.
    if (!event.is_string() || !validEventName(event.get<std::string>())) {
      call.responder.reject(
          "invalid args `event` for command `" + std::string(command) +
          "`: event names may hold only letters, digits, \"-\", \"/\", \":\" and \"_\"");
      return true;
    }
    const std::string name = event.get<std::string>();
    if (command == "listen") {
      const auto handler = args->value("handler", json());
      if (!handler.is_number_unsigned()) {
        call.responder.reject("invalid args `handler` for command `listen`");
        return true;
      }
      // The id comes from the app's counter, which is then incremented. A malformed target becomes
      // no target here, where emit_to rejects it.
      App::Listener listener{app.nextListenerId_++, name, call.windowLabel,
                             targetLabel(args->value("target", json())),
                             handler.get<std::uint64_t>()};
      app.listeners_.push_back(listener);
      call.responder.resolve(listener.id);
      return true;
    }
    if (command == "unlisten") {
      const auto id = args->value("eventId", json());
      // Removes a listener only when the event, the id and the calling window all match, so one
      // window cannot remove another's. A non-numeric eventId matches nothing, and the call
      // resolves null even when nothing was removed.
      std::erase_if(app.listeners_, [&](const App::Listener& l) {
        return l.event == name && id.is_number_unsigned() && l.id == id.get<std::uint64_t>() &&
               l.windowLabel == call.windowLabel;
      });
      call.responder.resolve(nullptr);
      return true;
    }
    // A missing payload is sent as null.
    const auto payload = args->value("payload", json());
    if (command == "emit") {
      app.emitEvent(name, payload, std::nullopt);
    } else {
      auto target = targetLabel(args->value("target", json()));
      if (!target) {
        call.responder.reject("invalid args `target` for command `emit_to`");
        return true;
      }
      app.emitEvent(name, payload, target);
    }
    call.responder.resolve(nullptr);
    return true;
  }

 private:
  static bool validEventName(const std::string& name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
      return std::isalnum(c) != 0 || c == '-' || c == '/' || c == ':' || c == '_';
    });
  }
  // A target is a label text or an object with a `label`.
  static std::optional<std::string> targetLabel(const json& target) {
    // Example: "main" and {"label":"main"} both give "main"; 5 gives nothing.
    if (target.is_string()) return target.get<std::string>();
    if (target.is_object() && target.value("label", json()).is_string()) {
      return target["label"].get<std::string>();
    }
    return std::nullopt;
  }
};

std::vector<std::unique_ptr<Plugin>> builtinFamilies() {
  std::vector<std::unique_ptr<Plugin>> families;
  families.push_back(makePathFamily());
  families.push_back(std::make_unique<EventFamily>());
  families.push_back(std::make_unique<WindowFamily>());
  families.push_back(std::make_unique<WebviewFamily>());
  families.push_back(std::make_unique<AppFamily>());
  // Names routed to families that hold no command of their own.
  for (const char* name : {"resources", "image", "menu", "tray"}) {
    families.push_back(std::make_unique<RouteOnlyFamily>(name));
  }
  return families;
}

}  // namespace toolkit
