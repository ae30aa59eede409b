#include "lodestow_policy/console.h"

#include <unistd.h>

#include <cstdio>

void Print(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

void PrintError(const std::string& text) {
  // What the user saw last on standard output comes first.
  std::fflush(stdout);
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

bool OutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }
