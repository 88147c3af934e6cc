// Where the system web view runtime lives. Only a fixed-runtime installation
// points the web engine at a folder below the app's resource directory.
#pragma once

#include <optional>
#include <string>

#include "config.hpp"

namespace toolkit {

inline constexpr const char* kWebviewRuntimeFolderVariable = "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER";

// The value to give kWebviewRuntimeFolderVariable before any web view exists,
// or nothing when the variable is to be left as the user's environment has
// it (every mode but the fixed runtime, or no resource directory).
std::optional<std::string> webviewRuntimeFolder(const WebviewRuntimeInstallation& installation,
                                                const std::optional<std::string>& resourceDir);

}  // namespace toolkit
