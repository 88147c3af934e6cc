// The compiled shell configuration and package identity. Both records are
// generated from config/shell.json when the executable is built and are only
// read afterwards.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "semver.hpp"
#include "url.hpp"

namespace toolkit {

// The first page of a window: a path inside the app's own assets, an external
// URL, or a URL on a custom scheme.
struct WindowUrl {
  enum class Kind { App, External, CustomScheme };
  Kind kind = Kind::App;
  std::string value;
};

// The first URL of a window's web view: "index.html" is the bare origin,
// any other app path is resolved against it.
std::string startUrlFor(const WindowUrl& url, std::string_view origin);

struct WindowSettings {
  std::string label;
  bool create = true;
  WindowUrl url;
  std::optional<std::string> userAgent;
  bool dragDropEnabled = true;
  bool center = false;
  std::optional<double> x;
  std::optional<double> y;
  double width = 800;
  double height = 600;
  std::optional<double> minWidth;
  std::optional<double> minHeight;
  std::optional<double> maxWidth;
  std::optional<double> maxHeight;
  std::optional<bool> preventOverflow;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  std::string title;
  bool fullscreen = false;
  bool focus = true;
  bool transparent = false;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  bool alwaysOnBottom = false;
  bool alwaysOnTop = false;
  bool visibleOnAllWorkspaces = false;
  bool contentProtected = false;
  bool skipTaskbar = false;
  std::optional<std::string> windowClassname;
  std::optional<std::string> theme;
  std::optional<std::string> additionalBrowserArgs;
  bool shadow = true;
  std::optional<std::string> windowEffects;
  bool incognito = false;
  std::optional<std::string> parent;
  std::optional<std::string> proxyUrl;
  bool zoomHotkeysEnabled = false;
  bool browserExtensionsEnabled = false;
  bool useHttpsScheme = false;
  std::optional<bool> devtools;
  std::optional<std::string> backgroundColor;
  std::optional<std::string> backgroundThrottling;
  bool javascriptDisabled = false;
};

struct SecuritySettings {
  std::optional<std::string> contentSecurityPolicy;
  std::optional<std::string> developmentContentSecurityPolicy;
  bool prototypeFreezing = false;
  bool cspRewritingDisabled = false;
  bool fileAccessProtocolEnabled = false;
  std::vector<std::string> fileAccessScope;
  enum class ApplicationPattern { Plain, Isolation };
  ApplicationPattern applicationPattern = ApplicationPattern::Plain;
  std::vector<std::string> capabilities;
  std::optional<std::map<std::string, std::string>> extraResponseHeaders;
};

struct TrayIconSettings {
  std::optional<std::string> identifier;
  std::string iconPath;
  bool iconAsTemplate = false;
  bool menuOnLeftClick = true;
  bool showMenuOnLeftClick = true;
  std::optional<std::string> title;
  std::optional<std::string> tooltip;
};

struct BuildSettings {
  Url developmentServer;
  std::string interfaceBuildOutput;
  std::optional<std::string> commandBeforeDevelopment;
  std::optional<std::string> commandBeforeBuild;
  std::optional<std::string> commandBeforePackaging;
  std::optional<std::string> runner;
  std::optional<std::vector<std::string>> features;
  bool removeUnusedCommands = false;
};

// How the installer provides the system web view runtime. Only the fixed
// runtime mode makes the shell point the web engine at a folder of its own.
struct WebviewRuntimeInstallation {
  enum class Mode { BootstrapperDownload, BootstrapperEmbed, OfflineInstaller, FixedRuntime, Skip };
  Mode mode = Mode::BootstrapperDownload;
  bool silent = true;
  std::string fixedRuntimePath;  // relative to the resource directory; FixedRuntime only
};

struct PackagingSettings {
  bool active = true;
  std::vector<std::string> iconList;
  WebviewRuntimeInstallation webviewRuntime;
};

struct ShellConfig {
  std::string productName;
  std::string version;
  std::string identifier;
  std::optional<std::string> executableNameOverride;
  std::vector<WindowSettings> windows;
  SecuritySettings security;
  std::optional<TrayIconSettings> tray;
  bool globalPageApi = false;
  BuildSettings build;
  PackagingSettings packaging;
  std::map<std::string, std::string> extensions;  // extension name -> JSON text
};

struct AppIdentity {
  std::string name;
  SemVer version;
  std::string authors;
  std::string description;
  std::string packageName;
};

// An image as raw pixels: rows top to bottom, 8-bit RGBA, not premultiplied.
struct IconImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::span<const std::uint8_t> rgba;
};

}  // namespace toolkit
