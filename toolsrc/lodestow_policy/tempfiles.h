// The temporary files the tool makes in an export folder. Each is written
// under a short name of its own beside its final file and renamed into
// place once whole, so its name fits beside a final name of any legal
// length. One run goes on at a time (the single-instance mutex), so every
// temporary file found when a run starts was left by a run that died.
#ifndef LODESTOW_TEMPFILES_H
#define LODESTOW_TEMPFILES_H

#include <string>

#include "lodestow_policy/toollog.h"

// Every temporary name starts with this.
#define LODESTOW_TEMP_PREFIX ".lodestow-"

// "<folder>/.lodestow-<pid>-<n><suffix>" for the folder of wstrFinalPath,
// a new name for each call within the process.
std::u16string TemporaryPathBeside(const std::u16string& wstrFinalPath, const char* pszSuffix);

// The name of this run's temporary archive in the export folder (ending
// in a separator).
std::string TemporaryArchivePath(const std::string& strFolder);

// Removes what dead runs left in the export folder and its "Policy"
// folder: temporary files and archives ("Export.zip" being made), with a
// log line for each.
void RemoveDeadRunFiles(CToolLog& log, const std::string& strFolder);

#endif
