// What kind of thing a path names, asked before a reader opens it.
#ifndef ORV_PLATFORM_FILE_KIND_H
#define ORV_PLATFORM_FILE_KIND_H

#include <string>

#include "platform/types.h"

namespace plat {

// True when the path (symbolic links followed) names a regular file.
// Opening a FIFO or a device to read can block for good or never end, so a
// reader of files it did not make asks first. False with the last error set
// when the path cannot be looked at, and with ERROR_INVALID_FUNCTION when it
// names anything else (a FIFO, a folder, a device, a socket).
PLATFORM_API bool IsRegularFile(const std::string& path);

}  // namespace plat

#endif
