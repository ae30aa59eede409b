// The archive step: the files a run exported packed into "Export.zip" in
// the export folder by the installed 7-Zip console program, then removed.
#ifndef LODESTOW_ARCHIVE_H
#define LODESTOW_ARCHIVE_H

#include <platform/win32.h>

#include <string>
#include <vector>

// The installation setting naming the archiver (an absolute path).
#define ORV_LODESTOW_7ZIP_ENV "ORV_LODESTOW_7ZIP"
#include <orv_defaults.h>  // ORV_LODESTOW_7ZIP_DEFAULT, the build's default

// Runs the program (vtArgs[0], an absolute path) with these arguments, no
// shell, its output and input kept off the console, in pszFolder (null: the
// current folder); waits for its end. The program is killed when the
// calling process ends first, so a killed run leaves nothing running. False when it cannot be started;
// otherwise *pnExitStatus gets its exit status (-1 when a signal ended it).
bool RunProcessAndWait(const std::vector<std::string>& vtArgs, int* pnExitStatus,
                       const char* pszFolder = nullptr);

// Deletes every file of the folder and, depth first, every sub-folder with
// its content (a symbolic link is removed, never followed). 0 for a null
// path, else 1; a failure to delete is logged and the walk goes on.
int DeleteFilesFromFolder(const WCHAR* pwszFolder);

// Packs the files of vtWritten (paths relative to the folder, "Group.dat",
// "Policy/<name>.dat", which this run wrote) into "Export.zip" of the
// folder, which it replaces only once the archiver has succeeded; then
// deletes those files (and "Policy" once it is empty). On any failure no
// archive is left half-made and every exported file stays. An empty list
// packs nothing and fails.
bool CompressExportedFiles(const WCHAR* pwszExportDir, const std::vector<std::string>& vtWritten);

#endif
