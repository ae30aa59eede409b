/* Event log library: the trace writer every other library of the server
 * logs through. Lines are appended as UTF-16LE text to the file that the
 * process names with SetEventLoggerOptions; a level mask shared by every
 * process and the include/exclude lists of "orvlogcfg.ini" decide which
 * lines are written.
 *
 * The exports are bound by ordinal:
 *   1 SetEventLoggerOptions   2 WriteToLogExA
 *   3 WriteToLogExW           4 ResetLogLevelAndLogSize
 */
#ifndef SANDREL_SANDREL_H
#define SANDREL_SANDREL_H

#include <stdint.h>

#ifndef ORV_EXPORT
#define ORV_EXPORT __attribute__((visibility("default")))
#endif

/* Level bits. A line carries one or more; the shared mask holds any mix. */
#define ORV_LOG_ERROR 0x1u
#define ORV_LOG_INFO 0x2u
#define ORV_LOG_WARN 0x4u
#define ORV_LOG_DEBUG 0x8u

#ifdef __cplusplus
extern "C" {
#endif

/* Opens (appends to) the process's log file, stores the level mask for every
 * process and the rotation limit. False for a null path, a limit of 0 or a
 * file that can't be opened; the earlier file and options are then kept. */
ORV_EXPORT bool SetEventLoggerOptions(const char16_t* pcwszLogFile,
                                      const char16_t* pcwszBackupFile,
                                      uint32_t dwLogLevel,
                                      uint32_t dwMaxLogSize);

/* Writes one line with a narrow printf format (UTF-8 text). False only for a
 * null pointer or a failed name conversion; a suppressed or dropped line
 * still gives true. */
ORV_EXPORT bool WriteToLogExA(uint32_t dwLevel, const char* pszModule,
                              const char* pszFunction, const char* pszSourceFile,
                              unsigned int uLine, const char* pszFormat, ...);

/* As WriteToLogExA with a UTF-16 printf format (MSVC rules: %s is wide). */
ORV_EXPORT bool WriteToLogExW(uint32_t dwLevel, const char* pszModule,
                              const char* pszFunction, const char* pszSourceFile,
                              unsigned int uLine, const char16_t* pcwszFormat,
                              ...);

/* Stores the level mask for every process; the second argument is not
 * used. Always true. */
ORV_EXPORT bool ResetLogLevelAndLogSize(uint32_t dwLogLevel, uint32_t dwUnused);

#ifdef __cplusplus
}
#endif

#endif
