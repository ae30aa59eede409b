/*
 * Reads the tool's command line and holds its help and version texts. ParseCommandLine looks at
 * the first argument only: --help or -h, --version, or anything else refused. No argument leaves
 * the default Export action.
 */
#include "lodestow_policy/options.h"

#include <cstring>

ToolCommand ParseCommandLine(int argc, const char* const* argv) {
  ToolCommand command;
  // With fewer than two arguments or a null argv, the default ToolCommand is returned: Export with
  // an empty strRefused.
  if (argc < 2 || argv == nullptr) return command;
  // A null first argument is compared as "", so it matches no option and is refused with an empty
  // strRefused.
  const char* pszArg = argv[1] != nullptr ? argv[1] : "";
  if (std::strcmp(pszArg, "--help") == 0 || std::strcmp(pszArg, "-h") == 0) {
    command.action = ToolAction::Help;
  } else if (std::strcmp(pszArg, "--version") == 0) {
    command.action = ToolAction::Version;
  } else {
    command.action = ToolAction::Refused;
    command.strRefused = pszArg;
  }
  // A second argument is as unknown as a wrong first one.
  if (command.action != ToolAction::Refused && argc > 2) {
    command.action = ToolAction::Refused;
    command.strRefused = argv[2] != nullptr ? argv[2] : "";
  }
  return command;
}

// One string literal split across lines; the caller prints it unchanged.
std::string UsageText() {
  return "Usage: lodestow [--help | --version]\n"
         "\n"
         "Exports the groups, clients, policies, catalogues, notification settings and\n"
         "web-console users of the ORV 7.4 server on this machine into Export.zip, for\n"
         "import by ORV 8.3. The tool asks where to export; the default is the folder\n"
         "\"Export\" in the server's root folder, a relative folder is taken from the\n"
         "folder the tool was started in.\n"
         "\n"
         "Options:\n"
         "  -h, --help  print this text and exit\n"
         "  --version   print the version and exit\n"
         "\n"
         "Exit status: 0 exported, 1 failed (or an unknown option), 2 another run is\n"
         "going on, 3 the server's root folder is not known, 4 exported without the\n"
         "users or without Export.zip.\n"
         "\n"
         "Settings (environment): ORV_REGISTRY_FILE, ORV_LODESTOW_LOG_FILE,\n"
         "ORV_LODESTOW_LIBRARY_LOG_FILE, ORV_LODESTOW_7ZIP, ORV_MYSQL_CONNECT_TIMEOUT,\n"
         "ORV_MYSQL_READ_TIMEOUT, ORV_MYSQL_WRITE_TIMEOUT.\n";
}

std::string VersionText() { return "lodestow (ORV Migration export tool) 7.4, export for ORV 8.3\n"; }
