#include "platform/file_kind.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/files.h"
#include "platform/misc.h"

namespace plat {

bool IsRegularFile(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    SetLastError(Win32ErrorFromErrno(errno));
    return false;
  }
  if (S_ISREG(st.st_mode)) return true;
  SetLastError(ERROR_INVALID_FUNCTION);
  return false;
}

}  // namespace plat
