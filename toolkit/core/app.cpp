/*
 * Implements the shell's start-up, run and call routing. The constructor moves the permissions
 * into a PermissionGuard and builds the asset server for the app origin; assemble rejects a
 * missing invoke key, creates the tray icon and initialises extensions in order, and run opens the
 * configured windows inside the backend's loop. Each window's page script carries the per-run key,
 * and its messages reach onMessage, which checks the key and builds an Invocation for route. route
 * sends bare names to the program's handler and "plugin:" names, after the permission check, to a
 * family or extension.
 */
#include "app.hpp"

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "webview_runtime.hpp"

namespace toolkit {
namespace {

using nlohmann::json;

constexpr std::string_view kPluginPrefix = "plugin:";

// The search resumes after the inserted value, so a value that itself contains the token is not
// expanded again and the loop cannot run forever.
void replaceAll(std::string& text, std::string_view token, std::string_view value) {
  for (auto pos = text.find(token); pos != std::string::npos;
       pos = text.find(token, pos + value.size())) {
    text.replace(pos, token.size(), value);
  }
}

// Turns 32 random bytes into 64 lowercase hex digits, high nibble first (0xA7 gives "a7"); an
// empty key means no random source, which assemble reports.
std::string makeInvokeKey() {
  std::array<std::uint8_t, 32> bytes{};
  if (!secureRandomBytes(bytes)) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  for (auto b : bytes) {
    key += kHex[b >> 4];
    key += kHex[b & 15];
  }
  return key;
}

// A page counts as local only when its URL parses and its origin equals the app origin; an
// unparsable URL is remote.
CallOrigin originOf(std::string_view pageUrl, const std::string& appOrigin) {
  auto url = Url::parse(pageUrl);
  if (url && url->origin() == appOrigin) return {CallOrigin::Kind::Local, std::string(pageUrl)};
  return {CallOrigin::Kind::Remote, std::string(pageUrl)};
}

}  // namespace

// Every position up to the longer length is compared, padding the shorter with zero, and a length
// mismatch sets diff at the start, so "a" and "a" followed by a zero byte still differ.
bool constantTimeEquals(std::string_view a, std::string_view b) {
  unsigned char diff = a.size() == b.size() ? 0 : 1;
  const std::size_t n = std::max(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    const auto y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    diff |= static_cast<unsigned char>(x ^ y);
  }
  return diff == 0;
}

// The invoke key is made here, but its failure surfaces only in assemble; origin_ is set before
// the body runs, where the asset server needs it.
App::App(ShellContext context, std::unique_ptr<Backend> backend,
         std::vector<std::unique_ptr<Extension>> extensions, CommandHandler handler)
    : context_(std::move(context)),
      backend_(std::move(backend)),
      extensions_(std::move(extensions)),
      handler_(std::move(handler)),
      origin_(std::string(kAppScheme) + "://" + kAppHost),
      invokeKey_(makeInvokeKey()) {
  // The permissions are moved out of context_, so context().permissions is not to be relied on
  // afterwards.
  permissions_ = std::make_unique<PermissionGuard>(std::move(context_.permissions));
  assetServer_ = std::make_unique<AssetServer>(*context_.assets, origin_);
}

App::~App() = default;

void App::exitEarly(int code) {
  // Only extensions whose initialize succeeded get onExit, newest first; std::_Exit skips
  // destructors and atexit handlers, so the standard streams are flushed by hand before it.
  for (std::size_t i = initializedExtensions_; i-- > 0;) extensions_[i]->onExit(*this);
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(code);
}

Result<void> App::assemble() {
  if (invokeKey_.empty()) return Error{"no secure random source for the invoke key"};
  proxy_ = backend_->proxy();
  families_ = builtinFamilies();

  // The web view runtime folder is only ever set for a fixed-runtime
  // installation; otherwise the user's environment stays as it is.
  if (auto folder = webviewRuntimeFolder(context_.config.packaging.webviewRuntime, std::nullopt)) {
    setProcessEnvironment(kWebviewRuntimeFolderVariable, *folder);
  }

  if (const auto& tray = context_.config.tray) {
    TrayIconOptions options;
    options.id = tray->identifier.value_or("main");
    options.icon = context_.trayIcon;
    options.iconAsTemplate = tray->iconAsTemplate;
    options.showMenuOnLeftClick = tray->showMenuOnLeftClick;
    options.title = tray->title;
    options.tooltip = tray->tooltip;
    auto icon = backend_->createTrayIcon(options);
    if (!icon) return icon.error();
    trayIcon_ = std::move(*icon);
  }

  // Initialisation stops at the first failure, whose message is prefixed with the extension's
  // name; initializedExtensions_ counts only the successes, for exitEarly.
  for (auto& extension : extensions_) {
    if (auto ok = extension->initialize(*this); !ok) {
      return Error{std::string(extension->name()) + ": " + ok.error().message};
    }
    ++initializedExtensions_;
  }
  return {};
}

Result<int> App::run() {
  std::optional<Error> setupFailure;
  // Inside the loop's start callback the first window that fails stops the remaining windows and
  // onReady, and its error is kept for after backend_->run returns.
  backend_->run([this, &setupFailure] {
    for (const auto& window : context_.config.windows) {
      if (!window.create) continue;
      if (auto ok = createWindow(window); !ok) {
        setupFailure = ok.error();
        return;
      }
    }
    for (auto& extension : extensions_) extension->onReady(*this);
  });
  if (setupFailure) return Error{"Failed to setup app: " + setupFailure->message};
  // Extensions exit in registration order, and the tray icon is dropped after them.
  for (auto& extension : extensions_) extension->onExit(*this);
  trayIcon_.reset();
  return 0;
}

// __SHELL__ is filled by replaceAll with the JSON of the labels, key and origin once every part is
// joined, so the token inside an extension's script is replaced too.
std::string App::pageScriptFor(const WindowSettings& settings) const {
  // One script with a private scope: the transport, the key and the shell's
  // internal state are never reachable from the page's own scripts.
  std::string script = "(() => {\n\"use strict\";\nconst shell = __SHELL__;\n";
  for (auto part :
       {backend_->transportScript(), page_scripts::windowIdentity(), page_scripts::events(),
        page_scripts::bridge(), page_scripts::dragRegion(), page_scripts::renderReport()}) {
    script += part;
    script += "\n";
  }
  for (const auto& extension : extensions_) {
    script += extension->pageScript();
    script += "\n";
  }
  script += "})();\n";
  json shell = {{"windowLabel", settings.label},
                {"webviewLabel", settings.label},
                {"key", invokeKey_},
                {"origin", origin_}};
  replaceAll(script, "__SHELL__", shell.dump());
  return script;
}

Result<void> App::createWindow(const WindowSettings& settings) {
  WindowOptions window;
  window.label = settings.label;
  window.title = settings.title;
  window.width = settings.width;
  window.height = settings.height;
  window.x = settings.x;
  window.y = settings.y;
  window.center = settings.center;
  window.resizable = settings.resizable;
  window.maximizable = settings.maximizable;
  window.minimizable = settings.minimizable;
  window.closable = settings.closable;
  window.decorations = settings.decorations;
  window.visible = settings.visible;
  window.focus = settings.focus;
  window.maximized = settings.maximized;
  window.fullscreen = settings.fullscreen;
  window.alwaysOnTop = settings.alwaysOnTop;
  window.alwaysOnBottom = settings.alwaysOnBottom;
  window.skipTaskbar = settings.skipTaskbar;
  window.icon = context_.defaultWindowIcon;

  WebViewOptions webView;
  webView.label = settings.label;
  webView.scheme = kAppScheme;
  webView.url = startUrlFor(settings.url, origin_);
  webView.pageScript = pageScriptFor(settings);
  webView.serve = [server = assetServer_.get()](std::string_view url) {
    return server->serve(url);
  };
  // The window label is copied into the closure so each message is routed under the window that
  // received it.
  webView.onMessage = [this, label = settings.label](std::string_view message,
                                                     std::string_view pageUrl,
                                                     std::unique_ptr<MessageReply> reply) {
    onMessage(label, message, pageUrl, std::move(reply));
  };
  webView.userAgent = settings.userAgent;
  webView.zoomHotkeysEnabled = settings.zoomHotkeysEnabled;
  webView.devtools = settings.devtools.value_or(false);
  webView.javascriptDisabled = settings.javascriptDisabled;
  webView.incognito = settings.incognito;

  auto created = backend_->createWindow(window, std::move(webView));
  if (!created) return created.error();
  return {};
}

void App::onMessage(const std::string& label, std::string_view message, std::string_view pageUrl,
                    std::unique_ptr<MessageReply> reply) {
  // Parsing without exceptions yields a discarded value on bad JSON, which is not an object and so
  // is rejected here.
  auto parsed = json::parse(message, nullptr, false);
  if (!parsed.is_object() || !parsed.contains("kind") || !parsed["kind"].is_string()) {
    reply->reject("malformed message");
    return;
  }
  const auto kind = parsed["kind"].get<std::string>();
  // A render report needs no key; it only triggers the callback and is answered with null.
  if (kind == "rendered") {
    if (onInterfaceRendered_) onInterfaceRendered_(label);
    reply->resolve(encodeAnswer(nullptr));
    return;
  }
  if (kind != "invoke") {
    reply->reject("unknown message kind");
    return;
  }
  // Only the shell's own page scripts know the key: a call without it is
  // never run.
  const auto* key = parsed.contains("key") && parsed["key"].is_string()
                        ? parsed["key"].get_ptr<const std::string*>()
                        : nullptr;
  if (key == nullptr || !constantTimeEquals(*key, invokeKey_)) {
    reply->reject("invalid invoke key");
    return;
  }
  if (!parsed.contains("command") || !parsed["command"].is_string()) {
    reply->reject("malformed call: no command name");
    return;
  }
  Invocation call{parsed["command"].get<std::string>(), json::object(), {}, label, label, {}, {},
                  Responder(std::move(reply))};
  // A base64 body under "bytes" wins over "json"; a non-string or undecodable value rejects the
  // call.
  if (const auto& payload = parsed.value("payload", json::object()); payload.contains("bytes")) {
    auto bytes = payload["bytes"].is_string() ? base64Decode(payload["bytes"].get<std::string>())
                                              : std::nullopt;
    if (!bytes) {
      call.responder.reject("malformed call: invalid raw payload");
      return;
    }
    call.body = std::move(*bytes);
  } else if (payload.contains("json")) {
    call.body = payload["json"];
  }
  if (const auto& headers = parsed.value("headers", json::object()); headers.is_object()) {
    for (const auto& [name, value] : headers.items()) {
      if (value.is_string()) call.headers.emplace(name, value.get<std::string>());
    }
  }
  // The shell's script reports the URL of the document it runs in; the web
  // view's current URI can already name a navigation that has not replaced
  // the document yet.
  const auto url = parsed.value("url", json());
  route(std::move(call),
        originOf(url.is_string() ? url.get<std::string>() : std::string(pageUrl), origin_));
}

void App::route(Invocation call, const CallOrigin& origin) {
  // The responder and name are copied first, since the handler or plugin gets a mutable call and
  // the error paths below still need both.
  const Responder responder = call.responder;
  const std::string name = call.command;
  try {
    // Bare command names go straight to the program's handler with no ACL check; no handler, or
    // one returning false, means not found.
    if (!name.starts_with(kPluginPrefix)) {
      if (!(handler_ && handler_(*this, call))) responder.reject("Command " + name + " not found");
      return;
    }
    auto allowed = permissions_->check(name, call.windowLabel, call.webviewLabel, origin);
    if (!allowed) {
      responder.reject("Command " + name + " not allowed by ACL");
      return;
    }
    call.acl = std::move(*allowed);
    const std::string_view rest = std::string_view(name).substr(kPluginPrefix.size());
    // E.g. "plugin:fs|read" leaves "fs|read", so the plugin is "fs" and the command "read";
    // without a bar the plugin is null and the null check short-circuits before bar + 1 is used.
    const auto bar = rest.find('|');
    Plugin* plugin = bar == std::string_view::npos ? nullptr : pluginNamed(rest.substr(0, bar));
    if (plugin != nullptr) {
      if (const Scope* scope = permissions_->globalScope(plugin->name())) {
        call.globalScopes.push_back(scope);
      }
    }
    if (plugin == nullptr || !plugin->invoke(*this, rest.substr(bar + 1), call)) {
      responder.reject("Command " + name + " not found");
    }
  } catch (const std::exception& e) {
    responder.reject(e.what());
  } catch (...) {
    responder.reject("Command " + name + " failed");
  }
}

Plugin* App::pluginNamed(std::string_view name) {
  // Families are searched before extensions, so a family shadows an extension of the same name.
  for (auto& family : families_) {
    if (family->name() == name) return family.get();
  }
  for (auto& extension : extensions_) {
    if (extension->name() == name) return extension.get();
  }
  return nullptr;
}

void App::emitEvent(const std::string& event, const json& payload,
                    const std::optional<std::string>& targetLabel) {
  for (const auto& listener : listeners_) {
    if (listener.event != event) continue;
    // With a target, a listener matches when its window has that label or it listens on that
    // label; without one, each listener of the event matches.
    if (targetLabel && listener.windowLabel != *targetLabel &&
        (!listener.target || *listener.target != *targetLabel)) {
      continue;
    }
    // Listeners whose window is gone are skipped; the replace error handler keeps invalid UTF-8 in
    // the payload from throwing during dump.
    if (Window* window = findWindow(listener.windowLabel)) {
      json delivery = {{"handler", listener.handler},
                       {"event", event},
                       {"id", listener.id},
                       {"payload", payload}};
      window->evaluateScript("window.NativeBridge?.deliverEvent?.(" +
                             delivery.dump(-1, ' ', false, json::error_handler_t::replace) + ");");
    }
  }
}

}  // namespace toolkit
