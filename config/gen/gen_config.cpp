// Build-time generator: turns config/shell.json and the 32 by 32 image of
// icons/icon.ico into C++ code (see generated.hpp).
//
//   gen_config <shell.json> <icon.ico> <out.cpp>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "gen_common.hpp"

using nlohmann::json;

namespace {

using gen::quote;

// Checks that an object holds exactly the expected keys: a misspelt setting
// must fail the build, not fall back to a default.
void expectKeys(const json& object, std::set<std::string> keys, const std::string& where) {
  if (!object.is_object()) throw std::runtime_error(where + ": expected an object");
  for (const auto& [key, _] : object.items()) {
    if (keys.erase(key) == 0) throw std::runtime_error(where + ": unknown key " += key);
  }
  if (!keys.empty()) throw std::runtime_error(where + ": missing key " + *keys.begin());
}

std::string optText(const json& v) {
  if (v.is_null()) return "std::nullopt";
  return "std::string(" + quote(v.get<std::string>()) + ")";
}

std::string optNumber(const json& v) {
  if (v.is_null()) return "std::nullopt";
  return std::to_string(v.get<double>());
}

std::string optBool(const json& v) {
  if (v.is_null()) return "std::nullopt";
  return v.get<bool>() ? "true" : "false";
}

std::string boolean(const json& v) { return v.get<bool>() ? "true" : "false"; }

std::string textList(const json& list) {
  std::string out = "{";
  for (const auto& item : list) out += quote(item.get<std::string>()) + ", ";
  return out + "}";
}

// The settings of a window, by the kind of C++ value they become.
const std::vector<std::string> kWindowOptionalTexts = {
    "userAgent", "windowClassname", "theme",           "additionalBrowserArgs", "windowEffects",
    "parent",    "proxyUrl",        "backgroundColor", "backgroundThrottling"};
const std::vector<std::string> kWindowOptionalNumbers = {"x",         "y",        "minWidth",
                                                         "minHeight", "maxWidth", "maxHeight"};
const std::vector<std::string> kWindowOptionalFlags = {"preventOverflow", "devtools"};
const std::vector<std::string> kWindowFlags = {"create",
                                               "dragDropEnabled",
                                               "center",
                                               "resizable",
                                               "maximizable",
                                               "minimizable",
                                               "closable",
                                               "fullscreen",
                                               "focus",
                                               "transparent",
                                               "maximized",
                                               "visible",
                                               "decorations",
                                               "alwaysOnBottom",
                                               "alwaysOnTop",
                                               "visibleOnAllWorkspaces",
                                               "contentProtected",
                                               "skipTaskbar",
                                               "shadow",
                                               "incognito",
                                               "zoomHotkeysEnabled",
                                               "browserExtensionsEnabled",
                                               "useHttpsScheme",
                                               "javascriptDisabled"};

std::string windowCode(const json& w) {
  std::set<std::string> keys = {"label", "url", "width", "height", "title"};
  for (const auto* group :
       {&kWindowOptionalTexts, &kWindowOptionalNumbers, &kWindowOptionalFlags, &kWindowFlags}) {
    keys.insert(group->begin(), group->end());
  }
  expectKeys(w, keys, "window");
  const auto& url = w["url"];
  expectKeys(url, {"kind", "path"}, "window url");
  const auto kind = url["kind"].get<std::string>();
  const std::string kindCode = kind == "app"        ? "App"
                               : kind == "external" ? "External"
                               : kind == "scheme"   ? "CustomScheme"
                                                    : throw std::runtime_error("url kind " + kind);
  std::ostringstream o;
  o << "  {\n    toolkit::WindowSettings w;\n";
  o << "    w.label = " << quote(w["label"]) << ";\n";
  o << "    w.url = {toolkit::WindowUrl::Kind::" << kindCode << ", " << quote(url["path"])
    << "};\n";
  o << "    w.width = " << w["width"].get<double>() << ";\n";
  o << "    w.height = " << w["height"].get<double>() << ";\n";
  o << "    w.title = " << quote(w["title"]) << ";\n";
  for (const auto& key : kWindowOptionalTexts)
    o << "    w." << key << " = " << optText(w[key]) << ";\n";
  for (const auto& key : kWindowOptionalNumbers)
    o << "    w." << key << " = " << optNumber(w[key]) << ";\n";
  for (const auto& key : kWindowOptionalFlags)
    o << "    w." << key << " = " << optBool(w[key]) << ";\n";
  for (const auto& key : kWindowFlags) o << "    w." << key << " = " << boolean(w[key]) << ";\n";
  o << "    c.windows.push_back(std::move(w));\n  }\n";
  return o.str();
}

std::string configCode(const json& cfg) {
  expectKeys(cfg,
             {"identity", "windows", "security", "tray", "platformSwitches", "build", "packaging",
              "extensions", "package"},
             "configuration");
  std::ostringstream o;
  o << "toolkit::Result<toolkit::ShellConfig> shellConfig() {\n  toolkit::ShellConfig c;\n";
  const auto& id = cfg["identity"];
  expectKeys(id, {"productName", "version", "identifier", "executableNameOverride"}, "identity");
  o << "  c.productName = " << quote(id["productName"]) << ";\n";
  o << "  c.version = " << quote(id["version"]) << ";\n";
  o << "  c.identifier = " << quote(id["identifier"]) << ";\n";
  o << "  c.executableNameOverride = " << optText(id["executableNameOverride"]) << ";\n";
  for (const auto& w : cfg["windows"]) o << windowCode(w);

  const auto& sec = cfg["security"];
  expectKeys(sec,
             {"contentSecurityPolicy", "developmentContentSecurityPolicy", "prototypeFreezing",
              "cspRewritingDisabled", "fileAccessProtocol", "applicationPattern", "capabilities",
              "extraResponseHeaders"},
             "security");
  expectKeys(sec["fileAccessProtocol"], {"enabled", "scope"}, "fileAccessProtocol");
  o << "  c.security.contentSecurityPolicy = " << optText(sec["contentSecurityPolicy"]) << ";\n";
  o << "  c.security.developmentContentSecurityPolicy = "
    << optText(sec["developmentContentSecurityPolicy"]) << ";\n";
  o << "  c.security.prototypeFreezing = " << boolean(sec["prototypeFreezing"]) << ";\n";
  o << "  c.security.cspRewritingDisabled = " << boolean(sec["cspRewritingDisabled"]) << ";\n";
  o << "  c.security.fileAccessProtocolEnabled = " << boolean(sec["fileAccessProtocol"]["enabled"])
    << ";\n";
  o << "  c.security.fileAccessScope = " << textList(sec["fileAccessProtocol"]["scope"]) << ";\n";
  const auto pattern = sec["applicationPattern"].get<std::string>();
  if (pattern != "plain" && pattern != "isolation") {
    throw std::runtime_error("applicationPattern " + pattern);
  }
  o << "  c.security.applicationPattern = toolkit::SecuritySettings::ApplicationPattern::"
    << (pattern == "plain" ? "Plain" : "Isolation") << ";\n";
  o << "  c.security.capabilities = " << textList(sec["capabilities"]) << ";\n";
  if (!sec["extraResponseHeaders"].is_null()) {
    o << "  c.security.extraResponseHeaders.emplace();\n";
    for (const auto& [name, value] : sec["extraResponseHeaders"].items()) {
      o << "  c.security.extraResponseHeaders->emplace(" << quote(name) << ", "
        << quote(value.get<std::string>()) << ");\n";
    }
  }

  if (const auto& tray = cfg["tray"]; !tray.is_null()) {
    expectKeys(tray,
               {"identifier", "iconPath", "iconAsTemplate", "menuOnLeftClick",
                "showMenuOnLeftClick", "title", "tooltip"},
               "tray");
    o << "  c.tray = toolkit::TrayIconSettings{};\n";
    o << "  c.tray->identifier = " << optText(tray["identifier"]) << ";\n";
    o << "  c.tray->iconPath = " << quote(tray["iconPath"]) << ";\n";
    o << "  c.tray->iconAsTemplate = " << boolean(tray["iconAsTemplate"]) << ";\n";
    o << "  c.tray->menuOnLeftClick = " << boolean(tray["menuOnLeftClick"]) << ";\n";
    o << "  c.tray->showMenuOnLeftClick = " << boolean(tray["showMenuOnLeftClick"]) << ";\n";
    o << "  c.tray->title = " << optText(tray["title"]) << ";\n";
    o << "  c.tray->tooltip = " << optText(tray["tooltip"]) << ";\n";
  }
  expectKeys(cfg["platformSwitches"], {"globalPageApi"}, "platformSwitches");
  o << "  c.globalPageApi = " << boolean(cfg["platformSwitches"]["globalPageApi"]) << ";\n";

  const auto& build = cfg["build"];
  expectKeys(build,
             {"developmentServer", "interfaceBuildOutput", "commandBeforeDevelopment",
              "commandBeforeBuild", "commandBeforePackaging", "runner", "features",
              "removeUnusedCommands"},
             "build");
  o << "  {\n    auto url = toolkit::Url::parse(" << quote(build["developmentServer"]) << ");\n"
    << "    if (!url) return toolkit::Error{\"development server address: \" + "
       "url.error().message};\n"
    << "    c.build.developmentServer = std::move(*url);\n  }\n";
  o << "  c.build.interfaceBuildOutput = " << quote(build["interfaceBuildOutput"]) << ";\n";
  o << "  c.build.commandBeforeDevelopment = " << optText(build["commandBeforeDevelopment"])
    << ";\n";
  o << "  c.build.commandBeforeBuild = " << optText(build["commandBeforeBuild"]) << ";\n";
  o << "  c.build.commandBeforePackaging = " << optText(build["commandBeforePackaging"]) << ";\n";
  o << "  c.build.runner = " << optText(build["runner"]) << ";\n";
  if (!build["features"].is_null()) {
    o << "  c.build.features = std::vector<std::string>" << textList(build["features"]) << ";\n";
  }
  o << "  c.build.removeUnusedCommands = " << boolean(build["removeUnusedCommands"]) << ";\n";

  const auto& pack = cfg["packaging"];
  expectKeys(pack, {"active", "iconList", "webviewRuntime"}, "packaging");
  expectKeys(pack["webviewRuntime"], {"mode", "silent", "fixedRuntimePath"}, "webviewRuntime");
  const auto mode = pack["webviewRuntime"]["mode"].get<std::string>();
  const std::string modeCode = mode == "bootstrapperDownload" ? "BootstrapperDownload"
                               : mode == "bootstrapperEmbed"  ? "BootstrapperEmbed"
                               : mode == "offlineInstaller"   ? "OfflineInstaller"
                               : mode == "fixedRuntime"       ? "FixedRuntime"
                               : mode == "skip"
                                   ? "Skip"
                                   : throw std::runtime_error("webview runtime mode " + mode);
  o << "  c.packaging.active = " << boolean(pack["active"]) << ";\n";
  o << "  c.packaging.iconList = " << textList(pack["iconList"]) << ";\n";
  o << "  c.packaging.webviewRuntime.mode = toolkit::WebviewRuntimeInstallation::Mode::" << modeCode
    << ";\n";
  o << "  c.packaging.webviewRuntime.silent = " << boolean(pack["webviewRuntime"]["silent"])
    << ";\n";
  if (!pack["webviewRuntime"]["fixedRuntimePath"].is_null()) {
    o << "  c.packaging.webviewRuntime.fixedRuntimePath = "
      << quote(pack["webviewRuntime"]["fixedRuntimePath"]) << ";\n";
  }
  for (const auto& [name, value] : cfg["extensions"].items()) {
    o << "  c.extensions.emplace(" << quote(name) << ", " << quote(value.dump()) << ");\n";
  }
  o << "  return c;\n}\n\n";

  const auto& pkg = cfg["package"];
  expectKeys(pkg, {"name", "authors", "description", "packageName"}, "package");
  o << "toolkit::Result<toolkit::AppIdentity> appIdentity() {\n"
    << "  auto version = toolkit::SemVer::parse(" << quote(id["version"]) << ");\n"
    << "  if (!version) return toolkit::Error{\"version: \" + version.error().message};\n"
    << "  return toolkit::AppIdentity{" << quote(pkg["name"]) << ", std::move(*version), "
    << quote(pkg["authors"]) << ", " << quote(pkg["description"]) << ", "
    << quote(pkg["packageName"]) << "};\n}\n\n";
  return o.str();
}

// The pixels of the icon file's 32 by 32 image, RGBA, rows top to bottom.
std::vector<std::uint8_t> windowIconPixels(const std::string& icoPath) {
  const std::string icoText = gen::readFile(icoPath);
  const std::vector<std::uint8_t> ico(icoText.begin(), icoText.end());
  auto u16 = [&](std::size_t at) { return ico.at(at) | (ico.at(at + 1) << 8); };
  auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(u16(at)) | (static_cast<std::uint32_t>(u16(at + 2)) << 16);
  };
  if (ico.size() < 6 || u16(0) != 0 || u16(2) != 1) throw std::runtime_error("not an icon file");
  const int count = u16(4);
  for (int i = 0; i < count; ++i) {
    const std::size_t entry = 6 + 16 * static_cast<std::size_t>(i);
    if (ico.at(entry) != 32 || ico.at(entry + 1) != 32) continue;
    const auto size = u32(entry + 8);
    const auto offset = u32(entry + 12);
    if (static_cast<std::size_t>(offset) + size > ico.size()) throw std::runtime_error("bad icon");
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    GError* error = nullptr;
    if (loader == nullptr ||
        gdk_pixbuf_loader_write(loader, ico.data() + offset, size, &error) == FALSE ||
        gdk_pixbuf_loader_close(loader, &error) == FALSE) {
      throw std::runtime_error("the 32x32 icon image is not a PNG");
    }
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (gdk_pixbuf_get_width(pixbuf) != 32 || gdk_pixbuf_get_height(pixbuf) != 32 ||
        gdk_pixbuf_get_n_channels(pixbuf) != 4 || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8) {
      throw std::runtime_error("the 32x32 icon image is not 8-bit RGBA");
    }
    std::vector<std::uint8_t> rgba;
    rgba.reserve(4096);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    for (int row = 0; row < 32; ++row) {
      const guchar* begin = pixels + static_cast<std::ptrdiff_t>(row) * stride;
      rgba.insert(rgba.end(), begin, begin + std::ptrdiff_t{32} * 4);
    }
    g_object_unref(loader);
    return rgba;
  }
  throw std::runtime_error("the icon file has no 32x32 image");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: gen_config <shell.json> <icon.ico> <out.cpp>\n";
    return 2;
  }
  try {
    const auto text = gen::readFile(argv[1]);
    const auto cfg = json::parse(text.begin(), text.end());
    std::ostringstream o;
    o << "// Generated from config/shell.json and icons/icon.ico. Do not edit.\n"
      << "#include \"config/gen/generated.hpp\"\n\n#include <array>\n\n"
      << "namespace larkmoor::generated {\n\n"
      << configCode(cfg);
    const auto pixels = windowIconPixels(argv[2]);
    o << "namespace {\nconstexpr std::array<std::uint8_t, " << pixels.size() << "> kWindowIcon{";
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      o << (i % 24 == 0 ? "\n    " : "") << static_cast<int>(pixels[i]) << ",";
    }
    o << "\n};\n}  // namespace\n\n"
      << "toolkit::IconImage windowIcon() { return {32, 32, kWindowIcon}; }\n\n"
      << "}  // namespace larkmoor::generated\n";
    gen::writeFile(argv[3], o.str());
  } catch (const std::exception& e) {
    std::cerr << "gen_config: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
