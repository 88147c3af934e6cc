/*
 * Passes the command line to runShell, which ends the process itself.
 */
#include "lib/shell.hpp"

int main(int argc, char** argv) { larkmoor::runShell(argc, argv); }
