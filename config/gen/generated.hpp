// Records generated from config/ and icons/ when the executable is built.
#pragma once

#include "toolkit/core/asset_bundle.hpp"
#include "toolkit/core/config.hpp"
#include "toolkit/core/permissions.hpp"
#include "toolkit/core/result.hpp"

namespace larkmoor::generated {

// The shell configuration; fails only if the development server address
// does not parse as a URL.
toolkit::Result<toolkit::ShellConfig> shellConfig();

// The package identity; fails only if the version text does not parse.
toolkit::Result<toolkit::AppIdentity> appIdentity();

// The 32 by 32 window icon decoded from icons/icon.ico (RGBA, 4096 bytes).
toolkit::IconImage windowIcon();

// The resolved grants; fails only if a window pattern does not compile.
toolkit::Result<toolkit::UiPermissionSet> uiPermissionSet();

// The interface's build output.
const toolkit::AssetBundle& assetBundle();

}  // namespace larkmoor::generated
