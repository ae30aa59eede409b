// The tool's command line: it takes no operands, only the two options every
// command-line program answers.
#ifndef LODESTOW_OPTIONS_H
#define LODESTOW_OPTIONS_H

#include <string>

enum class ToolAction {
  Export,   // no argument: the export dialogue
  Help,     // --help or -h
  Version,  // --version
  Refused,  // anything else
};

struct ToolCommand {
  ToolAction action = ToolAction::Export;
  std::string strRefused;  // the first argument not understood
};

ToolCommand ParseCommandLine(int argc, const char* const* argv);

// What --help prints (also after a refused argument, on standard error).
std::string UsageText();
// What --version prints.
std::string VersionText();

#endif
