// The database library's event log in the tool's own process. The library
// writes its lines (the database's own error texts among them) only into a
// file its process has named, so the tool names one beside its own log:
// the setting ORV_LODESTOW_LIBRARY_LOG_FILE, or "lodestow-library.log" in
// the folder of the tool's log. The level mask that every process of the
// machine shares is handed back as it is: a run of the tool changes no
// server process's verbosity.
#ifndef LODESTOW_LIBRARYLOG_H
#define LODESTOW_LIBRARYLOG_H

#include <string>

#include "lodestow_policy/toollog.h"

#define ORV_LODESTOW_LIBRARY_LOG_ENV "ORV_LODESTOW_LIBRARY_LOG_FILE"

// The file the library's lines go to (native path).
std::string LibraryLogPath();

// Opens it (created readable by its owner only when it is new); false,
// logged, when it cannot be opened: the library's lines are then lost.
bool OpenLibraryLog(CToolLog& log);

#endif
