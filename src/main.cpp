#include "lib/shell.hpp"

int main() { larkmoor::runShell(); }
