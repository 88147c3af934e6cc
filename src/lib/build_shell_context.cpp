/*
 * Assembles the shell context from the generated records, returning the first failure among
 * configuration, identity and permissions before any field is filled in.
 */
#include "config/gen/generated.hpp"
#include "shell.hpp"

namespace larkmoor {

toolkit::Result<toolkit::ShellContext> buildShellContext() {
  auto config = generated::shellConfig();
  if (!config) return config.error();
  auto identity = generated::appIdentity();
  if (!identity) return identity.error();
  auto permissions = generated::uiPermissionSet();
  if (!permissions) return permissions.error();
  toolkit::ShellContext context;
  context.config = std::move(*config);
  context.identity = std::move(*identity);
  context.assets = &generated::assetBundle();
  context.defaultWindowIcon = generated::windowIcon();
  context.trayIcon = generated::windowIcon();
  // Read from the context, because config's value has already been moved into it.
  context.applicationPattern = context.config.security.applicationPattern;
  context.permissions = std::move(*permissions);
  return context;
}

}  // namespace larkmoor
