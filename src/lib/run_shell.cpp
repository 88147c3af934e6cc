/*
 * Builds and runs the shell. It registers the command handler, the single-instance, dialog and
 * opener extensions and a first-render hook. It then assembles the generated context on a thread
 * with an 8 MiB stack and starts the backend with that context. Start-up failures print to stderr
 * and exit with 101; otherwise the process exits with the code that run returns.
 */
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "commands.hpp"
#include "on_second_launch.hpp"
#include "shell.hpp"
#include "toolkit/core/app.hpp"
#include "toolkit/core/extensions/dialog.hpp"
#include "toolkit/core/extensions/opener.hpp"
#include "toolkit/core/extensions/single_instance.hpp"

namespace larkmoor {
namespace {

constexpr std::size_t kContextThreadStack = 0x800000;  // 8 MiB

// LARKMOOR_READY_FILE names a file that receives one line when the interface
// has first rendered; scripts and benchmarks wait for it instead of guessing.
void reportRendered(std::chrono::steady_clock::time_point started) {
  const char* path = std::getenv("LARKMOOR_READY_FILE");
  // An unset or empty variable means no report is written.
  if (path == nullptr || *path == '\0') return;
  const auto ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started);
  // The stream is opened afresh, which truncates the file, so it holds one line such as "rendered
  // 812.5".
  std::ofstream(path) << "rendered " << ms.count() << "\n";
}

bool automationRequested() {
  const char* value = std::getenv("LARKMOOR_AUTOMATION");
  // Only the exact text "1" turns automation on; "true" or "01" leave it off.
  return value != nullptr && std::string(value) == "1";
}

}  // namespace

void runShell(int argc, char** argv) {
  const auto started = std::chrono::steady_clock::now();
  toolkit::ShellBuilder builder;
  builder.commandHandler(dispatchCommand);
  builder.extension(std::make_unique<toolkit::SingleInstanceExtension>(
      std::vector<std::string>(argv, argv + argc), onSecondLaunch));
  builder.extension(toolkit::dialogExtension());
  builder.extension(toolkit::openerExtension(/*interceptLinks=*/true));
  builder.onInterfaceRendered([started, done = false](std::string_view) mutable {
    // exchange returns the earlier flag, so only the first render reports, and each later call
    // finds done already true.
    if (std::exchange(done, true)) return;
    reportRendered(started);
  });

  std::optional<toolkit::Result<toolkit::ShellContext>> built;
  auto thread = toolkit::runOnDedicatedThread(kContextThreadStack, "gen-context",
                                              [&built] { built.emplace(buildShellContext()); });
  if (!thread) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n",
                 thread.error().message.c_str());
    std::exit(101);
  }
  // built stays empty if the thread body never ran, and this is reported as "no result".
  if (!built || !*built) {
    std::fprintf(stderr, "the creation of the generated context panicked: %s\n",
                 built ? (*built).error().message.c_str() : "no result");
    std::exit(101);
  }

  toolkit::ShellContext context = std::move(**built);
  toolkit::BackendOptions options;
  options.automation = automationRequested();
  options.applicationName = context.config.productName;
  options.applicationVersion = context.config.version;
  options.identifier = context.config.identifier;
  const int code = builder.run(std::move(context), toolkit::createBackend(options));
  std::exit(code);
}

}  // namespace larkmoor
