/*
 * Implements Windows file calls over POSIX: wide paths are turned into UTF-8 with forward slashes
 * by NativePath, then passed to the matching system call. Each failure goes through Fail or
 * FailPath, which store a Windows error as the last error. FailPath also tells a missing file from
 * a missing folder. A few helpers work on FILE streams and flush, measure or write past their
 * buffers.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/misc.h"
#include "platform/security.h"
#include "platform/text.h"

namespace {

bool Fail(int err) {
  SetLastError(plat::Win32ErrorFromErrno(err));
  return false;
}

// ENOENT for a path whose folder is missing is "path not found".
DWORD MissingError(const std::string& path) {
  // For "/a/b/c" with /a/b missing, or not a folder, the result is path not found. A bare "c" or
  // "/c" always gives file not found.
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return ERROR_FILE_NOT_FOUND;
  struct stat st;
  const std::string parent = path.substr(0, slash);
  if (stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
  return ERROR_FILE_NOT_FOUND;
}

// ENOTDIR also goes through MissingError, so a path component that is not a folder reads as a
// missing path.
bool FailPath(int err, const std::string& path) {
  if (err == ENOENT || err == ENOTDIR) {
    SetLastError(MissingError(path));
    return false;
  }
  return Fail(err);
}

// Points at the last unit that plat::IsPathSep accepts, or null when there is none or s is null.
template <typename Char>
const Char* LastSep(const Char* s) {
  if (!s) return nullptr;
  const Char* found = nullptr;
  for (; *s; ++s) {
    if (plat::IsPathSep(*s)) found = s;
  }
  return found;
}

// Every backslash becomes a slash, so "a\b" names "a/b".
std::string Slashes(std::string s) {
  for (char& c : s) {
    if (c == '\\') c = '/';
  }
  return s;
}

}  // namespace

namespace plat {

const char16_t* FindLastPathSep(const char16_t* s) { return LastSep(s); }
const char* FindLastPathSep(const char* s) { return LastSep(s); }

std::string NativePath(std::u16string_view path) { return Slashes(ToUtf8(path)); }
std::string NativePath(std::string_view path) { return Slashes(std::string(path)); }

// Gives -1, with the last error set, on a null stream or a failed fstat.
INT64 FileLength(FILE* f) {
  struct stat st;
  if (!f || fstat(fileno(f), &st) != 0) {
    Fail(f ? errno : EINVAL);
    return -1;
  }
  // Bytes still in the stream's buffer count too.
  const long pos = ftell(f);
  // Written bytes still in the buffer put the position past the size on disk. With 100 bytes
  // stored and 20 buffered at the end, 120 is returned.
  if (pos >= 0 && pos > st.st_size) return pos;
  return static_cast<INT64>(st.st_size);
}

// fflush must come first: fsync reaches only what the kernel already holds.
bool FlushToDisk(FILE* f) {
  if (!f) return Fail(EINVAL);
  if (fflush(f) != 0 || fsync(fileno(f)) != 0) return Fail(errno);
  return true;
}

// written must not be null: it is set before any check and, on failure, holds the bytes already
// taken.
bool WriteUnbuffered(FILE* f, const void* data, size_t bytes, size_t* written) {
  *written = 0;
  if (!f || (!data && bytes > 0)) return Fail(EINVAL);
  const int fd = fileno(f);
  const char* p = static_cast<const char*>(data);
  while (*written < bytes) {
    const ssize_t n = write(fd, p + *written, bytes - *written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(errno);
    }
    *written += static_cast<size_t>(n);
  }
  return true;
}

// Any errno not listed gives ERROR_GEN_FAILURE.
DWORD Win32ErrorFromErrno(int err) {
  switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES: case EPERM: case EISDIR: case EROFS: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EMFILE: case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC: case EDQUOT: return ERROR_DISK_FULL;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EBUSY: case ETXTBSY: return ERROR_BUSY;
    case EAGAIN: return ERROR_SHARING_VIOLATION;
    case ETIMEDOUT: return ERROR_TIMEOUT;
    case ENOSYS: case EOPNOTSUPP: return ERROR_NOT_SUPPORTED;
    default: return ERROR_GEN_FAILURE;
  }
}

}  // namespace plat

extern "C" {

BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES sa) {
  if (!path || !*path) return Fail(ENOENT);
  const std::string p = plat::NativePath(path);
  // When GrantsWorldAccess is false the folder is made 0755, less the umask.
  const bool world = sa && plat::GrantsWorldAccess(sa->lpSecurityDescriptor);
  if (mkdir(p.c_str(), world ? 0777 : 0755) != 0) return FailPath(errno, p);
  if (world) chmod(p.c_str(), 0777);  // the umask must not take the grant away
  return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR path) {
  if (!path) return Fail(EINVAL);
  const std::string p = plat::NativePath(path);
  if (rmdir(p.c_str()) != 0) return FailPath(errno, p);
  return TRUE;
}

// Reports only the directory flag and read-only, meaning the owner write bit is clear.
// FILE_ATTRIBUTE_NORMAL is returned when neither applies.
DWORD GetFileAttributesW(LPCWSTR path) {
  if (!path || !*path) {
    Fail(ENOENT);
    return INVALID_FILE_ATTRIBUTES;
  }
  const std::string p = plat::NativePath(path);
  struct stat st;
  if (stat(p.c_str(), &st) != 0) {
    FailPath(errno, p);
    return INVALID_FILE_ATTRIBUTES;
  }
  DWORD attributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : 0;
  if (!(st.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
  return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

// A missing path also leaves its error as the last error.
BOOL PathFileExistsW(LPCWSTR path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

BOOL DeleteFileW(LPCWSTR path) {
  if (!path) return Fail(EINVAL);
  const std::string p = plat::NativePath(path);
  if (unlink(p.c_str()) != 0) return FailPath(errno, p);
  return TRUE;
}

BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) {
  if (!from || !to) return Fail(EINVAL);
  const std::string a = plat::NativePath(from), b = plat::NativePath(to);
  if (flags & MOVEFILE_REPLACE_EXISTING) {
    // Errors are reported against the source path.
    if (rename(a.c_str(), b.c_str()) != 0) return FailPath(errno, a);
    return TRUE;
  }
  if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) == 0) return TRUE;
  if (errno != EINVAL && errno != ENOSYS) return FailPath(errno, a);
  // The file system can't refuse atomically: check, then rename.
  struct stat st;
  // lstat counts a dangling link at the target as taken; the result is ERROR_ALREADY_EXISTS.
  if (lstat(b.c_str(), &st) == 0) return Fail(EEXIST);
  if (rename(a.c_str(), b.c_str()) != 0) return FailPath(errno, a);
  return TRUE;
}

BOOL MoveFileW(LPCWSTR from, LPCWSTR to) { return MoveFileExW(from, to, 0); }

DWORD GetTempPathW(DWORD size, LPWSTR buffer) {
  const char* dir = std::getenv("TMPDIR");
  std::u16string text = plat::ToU16(dir && *dir ? dir : "/tmp");
  if (text.back() != u'/') text += u'/';
  // A result that does not fit returns the size needed, terminator included. For "/tmp/", a size
  // of 5 returns 6, while a size of 6 copies it and returns 5.
  if (!buffer || text.size() + 1 > size) return static_cast<DWORD>(text.size() + 1);
  std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  return static_cast<DWORD>(text.size());
}

}  // extern "C"

FILE* _wfopen(const char16_t* path, const char16_t* mode) {
  if (!path || !mode) {
    Fail(EINVAL);
    return nullptr;
  }
  std::string m;
  // Only r, w, a, + and x are kept, and the scan stops at a comma. So "rb,ccs=UTF-8" becomes "r"
  // and then "re".
  for (const char16_t* c = mode; *c && *c != u','; ++c) {
    if (*c == u'r' || *c == u'w' || *c == u'a' || *c == u'+' || *c == u'x') m += static_cast<char>(*c);
  }
  m += 'e';  // not inherited by child programs
  const std::string p = plat::NativePath(path);
  FILE* f = fopen(p.c_str(), m.c_str());
  if (!f && errno == EEXIST) SetLastError(ERROR_FILE_EXISTS);  // "x": the name is taken
  else if (!f) FailPath(errno, p);
  return f;
}
