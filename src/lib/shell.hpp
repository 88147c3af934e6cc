// The program's side of the shell.
#pragma once

#include "toolkit/core/result.hpp"
#include "toolkit/core/shell_context.hpp"

namespace larkmoor {

// Starts the shell and never returns: the process ends when the window
// closes (0) or after a fatal start-up failure (101). The command line
// (program path first) matters only to a second start, which hands it over.
[[noreturn]] void runShell(int argc, char** argv);

// Assembles the ShellContext from the records generated at build time.
toolkit::Result<toolkit::ShellContext> buildShellContext();

}  // namespace larkmoor
