/*
 * Yields the fixed-runtime path joined below the resource directory, but only in fixed-runtime
 * mode with a known resource directory; every other case gives nothing.
 */
#include "webview_runtime.hpp"

#include <filesystem>

namespace toolkit {

std::optional<std::string> webviewRuntimeFolder(const WebviewRuntimeInstallation& installation,
                                                const std::optional<std::string>& resourceDir) {
  if (installation.mode != WebviewRuntimeInstallation::Mode::FixedRuntime) return std::nullopt;
  if (!resourceDir) return std::nullopt;
  return (std::filesystem::path(*resourceDir) / installation.fixedRuntimePath).string();
}

}  // namespace toolkit
