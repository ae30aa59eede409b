// The tool's console: what the user is told goes to standard output, every
// warning and error to standard error, each written at once so the two
// streams keep their order on a terminal and in a shared log.
#ifndef LODESTOW_CONSOLE_H
#define LODESTOW_CONSOLE_H

#include <string>

void Print(const std::string& text);
void PrintError(const std::string& text);

// True when standard output is a terminal, where a line may be redrawn.
bool OutputIsTerminal();

#endif
