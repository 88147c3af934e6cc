// The compiled configuration and the context built from it.
#include <gtest/gtest.h>

#include "lib/shell.hpp"
#include "toolkit/core/webview_runtime.hpp"

namespace {

using toolkit::WebviewRuntimeInstallation;

// These expectations mirror the records generated from config/, so a change there needs the same
// change here.
TEST(ShellContext, CarriesTheConfiguredIdentityAndVersion) {
  auto context = larkmoor::buildShellContext();
  ASSERT_TRUE(context) << context.error().message;
  const auto& config = context->config;
  EXPECT_EQ(config.productName, "larkmoor");
  EXPECT_EQ(config.version, "0.1.0");
  EXPECT_EQ(config.identifier, "com.larkmoor.app");
  EXPECT_FALSE(config.executableNameOverride);
  EXPECT_FALSE(config.globalPageApi);
  EXPECT_TRUE(config.extensions.empty());

  const auto& identity = context->identity;
  EXPECT_EQ(identity.name, "larkmoor");
  EXPECT_EQ(identity.packageName, "larkmoor");
  EXPECT_EQ(identity.authors, "you");
  EXPECT_FALSE(identity.description.empty());
  // The identity's parsed version must order after 0.0.9, carry no pre-release part and print back
  // as the configuration's version text.
  EXPECT_EQ(identity.version, *toolkit::SemVer::parse("0.1.0"));
  EXPECT_GT(identity.version, *toolkit::SemVer::parse("0.0.9"));
  EXPECT_FALSE(identity.version.isPreRelease());
  EXPECT_EQ(identity.version.toString(), config.version);
}

// Exactly one window is configured: main, with its size, title and flags as given in the
// configuration.
TEST(ShellContext, OpensOneFramelessWindowMain) {
  auto context = larkmoor::buildShellContext();
  ASSERT_TRUE(context);
  ASSERT_EQ(context->config.windows.size(), 1u);
  const auto& w = context->config.windows.front();
  EXPECT_EQ(w.label, "main");
  EXPECT_TRUE(w.create);
  EXPECT_EQ(w.url.kind, toolkit::WindowUrl::Kind::App);
  EXPECT_EQ(w.url.value, "index.html");
  // The app URL index.html maps to the origin root with a trailing slash, not to "/index.html".
  EXPECT_EQ(toolkit::startUrlFor(w.url, "larkmoor://localhost"), "larkmoor://localhost/");
  EXPECT_EQ(w.width, 900);
  EXPECT_EQ(w.height, 600);
  EXPECT_EQ(w.title, "larkmoor");
  EXPECT_FALSE(w.decorations);
  EXPECT_TRUE(w.resizable && w.maximizable && w.minimizable && w.closable);
  EXPECT_TRUE(w.visible && w.focus && w.shadow && w.dragDropEnabled);
  EXPECT_FALSE(w.center || w.fullscreen || w.maximized || w.transparent || w.alwaysOnTop ||
               w.alwaysOnBottom || w.skipTaskbar || w.incognito || w.javascriptDisabled);
  // Only width and height are given; position and size limits are all unset.
  EXPECT_FALSE(w.x || w.y || w.minWidth || w.maxWidth || w.minHeight || w.maxHeight);
  EXPECT_FALSE(w.zoomHotkeysEnabled);
  EXPECT_FALSE(w.useHttpsScheme);
  EXPECT_FALSE(w.devtools);
  EXPECT_FALSE(w.userAgent);
}

TEST(ShellContext, SecurityTrayBuildAndPackaging) {
  auto context = larkmoor::buildShellContext();
  ASSERT_TRUE(context);
  const auto& c = context->config;
  EXPECT_FALSE(c.security.contentSecurityPolicy);
  EXPECT_FALSE(c.security.prototypeFreezing);
  EXPECT_FALSE(c.security.fileAccessProtocolEnabled);
  EXPECT_TRUE(c.security.fileAccessScope.empty());
  // buildShellContext copies this pattern into the context's applicationPattern.
  EXPECT_EQ(c.security.applicationPattern, toolkit::SecuritySettings::ApplicationPattern::Plain);
  EXPECT_TRUE(c.security.capabilities.empty());
  EXPECT_FALSE(c.security.extraResponseHeaders);

  ASSERT_TRUE(c.tray);
  EXPECT_FALSE(c.tray->identifier);  // the shell names it "main"
  EXPECT_EQ(c.tray->iconPath, "./icons/icon.ico");
  EXPECT_TRUE(c.tray->showMenuOnLeftClick);
  EXPECT_FALSE(c.tray->iconAsTemplate || c.tray->title || c.tray->tooltip);

  // The development server address is the one shellConfig parsed, and its port is checked
  // separately.
  EXPECT_EQ(c.build.developmentServer.toString(), "http://localhost:1420/");
  EXPECT_EQ(c.build.developmentServer.port, 1420);
  EXPECT_EQ(c.build.interfaceBuildOutput, "../dist");
  EXPECT_EQ(c.packaging.iconList,
            (std::vector<std::string>{"./icons/icon.ico", "./icons/icon.png"}));
  EXPECT_EQ(c.packaging.webviewRuntime.mode,
            WebviewRuntimeInstallation::Mode::BootstrapperDownload);
}

// The context's window icon is the one windowIcon decodes, and the tray icon shares its pixel
// storage, which the pointer comparison checks.
TEST(ShellContext, IconIs32By32RgbaOfTheGridMark) {
  auto context = larkmoor::buildShellContext();
  ASSERT_TRUE(context);
  const auto& icon = context->defaultWindowIcon;
  ASSERT_EQ(icon.width, 32u);
  ASSERT_EQ(icon.height, 32u);
  ASSERT_EQ(icon.rgba.size(), 4096u);
  EXPECT_EQ(context->trayIcon.rgba.data(), icon.rgba.data());
  auto pixel = [&](int x, int y) {
    // Pixels are row-major at four bytes each, so (3, 9) starts at (9 * 32 + 3) * 4 = 1164.
    const auto* p = &icon.rgba[static_cast<std::size_t>(y * 32 + x) * 4];
    return std::array<int, 4>{p[0], p[1], p[2], p[3]};
  };
  // Cell centres at 32 px: column/row k spans 0.8 + 6.24k .. +5.44 px.
  EXPECT_EQ(pixel(3, 3), (std::array<int, 4>{0x92, 0x92, 0x92, 255}));    // grey, top left
  EXPECT_EQ(pixel(3, 9), (std::array<int, 4>{0x68, 0xA6, 0x6E, 255}));    // green, row 2
  EXPECT_EQ(pixel(22, 3), (std::array<int, 4>{0x4F, 0xBF, 0xB6, 255}));   // teal, row 1 col 4
  EXPECT_EQ(pixel(9, 3), (std::array<int, 4>{0x13, 0x13, 0x13, 38}));     // faint
  EXPECT_EQ(pixel(28, 28), (std::array<int, 4>{0x92, 0x92, 0x92, 255}));  // grey, bottom right
}

// Only FixedRuntime with a resource directory yields a folder, which joins that directory and the
// installation's relative path with '/'.
TEST(WebviewRuntimeFolder, IsSetOnlyForAFixedRuntimeWithAResourceDirectory) {
  using Mode = WebviewRuntimeInstallation::Mode;
  struct Case {
    Mode mode;
    std::optional<std::string> resourceDir;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {Mode::BootstrapperDownload, "/opt/larkmoor", std::nullopt},
      {Mode::BootstrapperEmbed, "/opt/larkmoor", std::nullopt},
      {Mode::OfflineInstaller, "/opt/larkmoor", std::nullopt},
      {Mode::Skip, "/opt/larkmoor", std::nullopt},
      {Mode::FixedRuntime, std::nullopt, std::nullopt},
      {Mode::FixedRuntime, "/opt/larkmoor", "/opt/larkmoor/runtime/webview"},
  };
  for (const auto& c : cases) {
    WebviewRuntimeInstallation installation{c.mode, true, "runtime/webview"};
    EXPECT_EQ(toolkit::webviewRuntimeFolder(installation, c.resourceDir), c.expected);
  }
}

}  // namespace
