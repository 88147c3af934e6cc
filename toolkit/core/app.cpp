#include "app.hpp"

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "webview_runtime.hpp"

namespace toolkit {
namespace {

void replaceAll(std::string& text, std::string_view token, std::string_view value) {
  for (auto pos = text.find(token); pos != std::string::npos;
       pos = text.find(token, pos + value.size())) {
    text.replace(pos, token.size(), value);
  }
}

std::string fatalLine(std::string_view prefix, const Error& error) {
  return std::string(prefix) + error.message;
}

}  // namespace

App::App(ShellContext context, std::unique_ptr<Backend> backend,
         std::vector<std::unique_ptr<Extension>> extensions)
    : context_(std::move(context)),
      backend_(std::move(backend)),
      extensions_(std::move(extensions)),
      origin_(std::string(kAppScheme) + "://" + kAppHost) {
  assetServer_ = std::make_unique<AssetServer>(*context_.assets, origin_);
}

void App::exitNow(int code) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(code);
}

Result<void> App::assemble() {
  proxy_ = backend_->proxy();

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

  for (auto& extension : extensions_) {
    if (auto ok = extension->initialize(*this); !ok) {
      return Error{std::string(extension->name()) + ": " + ok.error().message};
    }
  }
  return {};
}

Result<int> App::run() {
  std::optional<Error> setupFailure;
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
  for (auto& extension : extensions_) extension->onExit(*this);
  trayIcon_.reset();
  return 0;
}

std::string App::pageScriptFor(const WindowSettings& settings) const {
  // One script with a private scope: the transport and the shell's internal
  // state are never reachable from the page's own scripts.
  std::string script = "(() => {\n\"use strict\";\nconst shell = __SHELL__;\n";
  script += backend_->transportScript();
  script += "\n";
  script += page_scripts::windowIdentity();
  script += "\n";
  script += page_scripts::renderReport();
  script += "\n";
  for (const auto& extension : extensions_) {
    script += extension->pageScript();
    script += "\n";
  }
  script += "})();\n";
  nlohmann::json shell = {{"windowLabel", settings.label}, {"webviewLabel", settings.label}};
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
  webView.origin = origin_;
  webView.url = startUrlFor(settings.url, origin_);
  webView.pageScript = pageScriptFor(settings);
  webView.serve = [server = assetServer_.get()](std::string_view url) { return server->serve(url); };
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
  (void)pageUrl;
  auto parsed = nlohmann::json::parse(message, nullptr, false);
  if (!parsed.is_object() || !parsed.contains("kind") || !parsed["kind"].is_string()) {
    reply->reject("malformed message");
    return;
  }
  const auto kind = parsed["kind"].get<std::string>();
  if (kind == "rendered") {
    if (onInterfaceRendered_) onInterfaceRendered_(label);
    reply->resolve("null");
    return;
  }
  reply->reject("unknown message kind");
}

int ShellBuilder::run(ShellContext context, const BackendOptions& options) {
  auto backend = createBackend(options);
  if (!backend) {
    std::fprintf(stderr, "%s\n",
                 fatalLine("error while running application: ", backend.error()).c_str());
    return 101;
  }
  App app(std::move(context), std::move(*backend), std::move(extensions_));
  app.setOnInterfaceRendered(std::move(onInterfaceRendered_));
  if (auto ok = app.assemble(); !ok) {
    std::fprintf(stderr, "%s\n", fatalLine("error while running application: ", ok.error()).c_str());
    return 101;
  }
  auto code = app.run();
  if (!code) {
    std::fprintf(stderr, "%s\n", code.error().message.c_str());
    return 101;
  }
  return *code;
}

}  // namespace toolkit
