// Trace lines of this library: every line names the module "pellicor.dll",
// the export it belongs to and the source file "pellicor". Shared helpers
// take the export's name from their caller so that a line always names the
// export the server called.
#ifndef PELLICOR_TRACE_H
#define PELLICOR_TRACE_H

#include <sandrel/sandrel.h>

namespace pellicor {

inline constexpr const char* kTraceModule = "pellicor.dll";
inline constexpr const char* kTraceSource = "pellicor";

}  // namespace pellicor

// Narrow format (UTF-8 text; %S takes UTF-16 text).
#define PEL_LOG(level, function, ...)                                                              \
  WriteToLogExA((level), ::pellicor::kTraceModule, (function), ::pellicor::kTraceSource, __LINE__, \
                __VA_ARGS__)

// UTF-16 format (%s takes UTF-16 text).
#define PEL_LOGW(level, function, ...)                                                             \
  WriteToLogExW((level), ::pellicor::kTraceModule, (function), ::pellicor::kTraceSource, __LINE__, \
                __VA_ARGS__)

#define PEL_ERROR ORV_LOG_ERROR
#define PEL_INFO ORV_LOG_INFO
#define PEL_WARN ORV_LOG_WARN
#define PEL_DEBUG ORV_LOG_DEBUG

#endif
