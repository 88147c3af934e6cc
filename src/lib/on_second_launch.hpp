// What the program does when it is started a second time.
#pragma once

#include <string>
#include <vector>

#include "toolkit/core/app.hpp"

namespace larkmoor {

// Runs in the first instance, on the main thread, when a second start has
// handed over its arguments (program path first) and current directory:
// shows window `main`, gives it the keyboard focus and brings it to the
// front. The arguments and the directory are not used.
void onSecondLaunch(toolkit::App& app, const std::vector<std::string>& args,
                    const std::string& cwd);

}  // namespace larkmoor
