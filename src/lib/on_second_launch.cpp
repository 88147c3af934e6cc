/*
 * On a repeated start, shows and focuses window main if it exists.
 */
#include "on_second_launch.hpp"

namespace larkmoor {

void onSecondLaunch(toolkit::App& app, const std::vector<std::string>& /*args*/,
                    const std::string& /*cwd*/) {
  toolkit::Window* window = app.findWindow("main");
  if (window == nullptr) return;
  window->show();
  window->focus();
}

}  // namespace larkmoor
