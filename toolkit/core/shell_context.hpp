// The build-time record the shell is made from. Built once at start-up and
// only read afterwards.
#pragma once

#include <string>
#include <vector>

#include "asset_bundle.hpp"
#include "config.hpp"
#include "permissions.hpp"

namespace toolkit {

struct ShellContext {
  ShellConfig config;
  AppIdentity identity;
  const AssetBundle* assets = nullptr;  // constant data of the executable
  IconImage defaultWindowIcon;
  IconImage trayIcon;
  SecuritySettings::ApplicationPattern applicationPattern =
      SecuritySettings::ApplicationPattern::Plain;
  UiPermissionSet permissions;
  std::vector<std::string> extensionPageApiScripts;  // none are published
};

}  // namespace toolkit
