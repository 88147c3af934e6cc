/*
 * Runs the assembled application and turns every failure into exit code 101. A backend that failed
 * to start, a failed `assemble()` or a failed `run()` each print their message to standard error.
 * Otherwise the application's own exit code is returned.
 */
#include <cstdio>

#include "app.hpp"

namespace toolkit {

int ShellBuilder::run(ShellContext context, Result<std::unique_ptr<Backend>> backend) {
  if (!backend) {
    std::fprintf(stderr, "error while running application: %s\n", backend.error().message.c_str());
    return 101;
  }
  App app(std::move(context), std::move(*backend), std::move(extensions_), std::move(handler_));
  app.setOnInterfaceRendered(std::move(onInterfaceRendered_));
  if (auto ok = app.assemble(); !ok) {
    std::fprintf(stderr, "error while running application: %s\n", ok.error().message.c_str());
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
