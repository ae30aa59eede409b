// The export tool's run: single instance, the export-folder dialogue on the
// console, the export steps in their fixed order, the archive, and the exit
// status a script can test.
#ifndef LODESTOW_DRIVER_H
#define LODESTOW_DRIVER_H

// Exit statuses of the program (the README lists them).
enum ExportExit : int {
  EXPORT_EXIT_DONE = 0,         // every step done, "Export.zip" made
  EXPORT_EXIT_FAILED = 1,       // the dialogue or an export step failed
  EXPORT_EXIT_USAGE = 1,        // an argument the tool does not know
  EXPORT_EXIT_RUNNING = 2,      // another run is going on
  EXPORT_EXIT_NO_SERVER = 3,    // the server's root folder is not known
  EXPORT_EXIT_INCOMPLETE = 4,   // the run ended, but the users or the archive failed
};

// Runs the whole export on standard input and output; the arguments are
// main's (--help, --version).
int RunExportTool(int argc, const char* const* argv);

#endif
