// Event log library: the trace writer every other library of the server
// logs through. Lines are appended as UTF-16LE text to the file that the
// process names with SetEventLoggerOptions; a level mask shared by every
// process and the include/exclude lists of "orvlogcfg.ini" (beside the
// library) decide which lines are written.
//
// The exports are bound by ordinal:
//   1 SetEventLoggerOptions   2 WriteToLogExA
//   3 WriteToLogExW           4 ResetLogLevelAndLogSize
#ifndef SANDREL_SANDREL_H
#define SANDREL_SANDREL_H

#include <platform/types.h>

// Level bits. A line carries one or more; the shared mask holds any mix.
#define ORV_LOG_ERROR 0x1u
#define ORV_LOG_INFO 0x2u
#define ORV_LOG_WARN 0x4u
#define ORV_LOG_DEBUG 0x8u

// The level mask every process shares (platform/sync.h MapSharedDword), and
// its value when the first process maps it (error and information). A
// process that opens its log without wanting to change the other processes'
// verbosity hands SetEventLoggerOptions the mask it reads there.
#define ORV_LOG_LEVEL_MASK_NAME ".ORV_Log"
#define ORV_LOG_LEVEL_MASK_INITIAL 3u

// Opens (appends to) the process's log file, stores the level mask for every
// process, the rotation limit (0 is refused here) and the backup path.
// False for a null or over-long path, a limit of 0 or a file that can't be
// opened; the earlier file and options are then kept.
ORV_EXPORT bool SetEventLoggerOptions(const WCHAR* pcwszLogFile, const WCHAR* pcwszBackupFile,
                                      DWORD dwLogLevel, DWORD dwMaxLogSize);

// Writes one line with a narrow printf format (UTF-8 text, MSVC rules).
// pszModule is the caller's file name ("pellicor.dll"), also the key of the
// include/exclude lists; of pszSourceFile only the part after the last
// backslash is written. False only for a null pointer or a failed name
// conversion: a suppressed or dropped line still gives true.
ORV_EXPORT bool WriteToLogExA(DWORD dwLevel, const char* pszModule, const char* pszFunction,
                              const char* pszSourceFile, unsigned int uLine,
                              const char* pszFormat, ...);

// As WriteToLogExA with a UTF-16 printf format (MSVC rules: %s is wide).
ORV_EXPORT bool WriteToLogExW(DWORD dwLevel, const char* pszModule, const char* pszFunction,
                              const char* pszSourceFile, unsigned int uLine,
                              const WCHAR* pcwszFormat, ...);

// Stores the level mask for every process; the second argument is not
// used. Always true.
ORV_EXPORT bool ResetLogLevelAndLogSize(DWORD dwLogLevel, DWORD dwUnused);

#endif
