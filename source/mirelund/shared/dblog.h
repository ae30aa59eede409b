// Trace lines of the database library, written through the event log
// library with this library's module name, the calling function, its source
// unit and line. The unit is the folder a source file lives in (grppol,
// polsett, clientdb, ...): the build names it for every file of the library,
// so a log line leads straight to the unit that wrote it.
#ifndef MIRELUND_DBLOG_H
#define MIRELUND_DBLOG_H

#include <sandrel/sandrel.h>

namespace mirelund_log {

// The part of a source path after its last separator.
constexpr const char* FileName(const char* pszPath) {
  const char* pszName = pszPath;
  for (const char* p = pszPath; *p != '\0'; ++p)
    if (*p == '/' || *p == '\\') pszName = p + 1;
  return pszName;
}

// The place a line is logged for: a function, its source unit and line.
// A helper that logs on an export's behalf takes the export's place, so its
// lines read as the export's own.
struct Site {
  const char* pszFunction;
  const char* pszFile;
  unsigned int uLine;
};

}  // namespace mirelund_log

#ifdef MIRELUND_UNIT
#define DBLOG_SOURCE MIRELUND_UNIT
#else
#define DBLOG_SOURCE mirelund_log::FileName(__FILE__)
#endif

#define DBLOG(level, ...)                                                             \
  WriteToLogExA((level), "mirelund.dll", __func__, DBLOG_SOURCE, __LINE__, __VA_ARGS__)
#define DBLOGW(level, ...)                                                            \
  WriteToLogExW((level), "mirelund.dll", __func__, DBLOG_SOURCE, __LINE__, __VA_ARGS__)

// The calling function's place, to hand to a helper that logs for it.
#define DBLOG_HERE mirelund_log::Site{__func__, DBLOG_SOURCE, __LINE__}
// As DBLOG, under the function, file and line of site.
#define DBLOG_AS(site, level, ...)                                                       \
  WriteToLogExA((level), "mirelund.dll", (site).pszFunction, (site).pszFile, (site).uLine, \
                __VA_ARGS__)
#define DBLOGW_AS(site, level, ...)                                                      \
  WriteToLogExW((level), "mirelund.dll", (site).pszFunction, (site).pszFile, (site).uLine, \
                __VA_ARGS__)

#define DBLOG_ERROR ORV_LOG_ERROR
#define DBLOG_INFO ORV_LOG_INFO
#define DBLOG_WARN ORV_LOG_WARN
#define DBLOG_DEBUG ORV_LOG_DEBUG

#endif
