// The lines a failed step adds for the user under its own error line: what
// the tool tried and where the details are written.
#ifndef LODESTOW_FAILURETEXT_H
#define LODESTOW_FAILURETEXT_H

#include <string>

// After a step that reads the server's database: the MySQL server the
// database library was set up to use (from its settings in "hestoril.db")
// and the two log files that hold the library's error and the tool's trace.
std::string DatabaseFailureText();

// "See the database library's log ... and the tool's log ...": where the
// lines of a failed run are.
std::string LogFilesText();

#endif
