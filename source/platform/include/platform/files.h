// Files, folders and module paths.
//
// Paths are native ('/'), but every function here that takes a path also
// accepts '\' as a separator (it is turned into '/'), so text such as
// folder + "\" + "ver.cnf" works. Paths are UTF-16 here and UTF-8 on disk.
//
// GetModuleFileNameW reports the real path of a loaded module, unless the
// environment variable ORV_MODULE_DIR names a folder: then the module's file
// name is reported in that folder (so each test run can give the libraries
// their "beside the library" files, such as "ver.cnf" and "orvlogcfg.ini",
// in a folder of its own).
#ifndef ORV_PLATFORM_FILES_H
#define ORV_PLATFORM_FILES_H

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/types.h"

#define GET_MODULE_HANDLE_EX_FLAG_PIN 0x1u
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x2u
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x4u

#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u

#define MOVEFILE_REPLACE_EXISTING 0x1u

extern "C" {

// FROM_ADDRESS: lpModuleName is an address inside the module wanted (the
// usual way for a library to find itself: pass one of its own functions).
// Otherwise lpModuleName is a loaded module's name or path, or null for the
// program. The handle needs no FreeLibrary.
PLATFORM_API BOOL GetModuleHandleExW(DWORD flags, LPCWSTR lpModuleName, HMODULE* phModule);
PLATFORM_API HMODULE GetModuleHandleW(LPCWSTR lpModuleName);
// The module's full path (see ORV_MODULE_DIR above); module null means the
// program. A path that doesn't fit is cut to size-1 units and terminated,
// the result is size and the last error ERROR_INSUFFICIENT_BUFFER.
PLATFORM_API DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);

// ERROR_ALREADY_EXISTS when it exists, ERROR_PATH_NOT_FOUND when the parent
// is missing. Security attributes: a World grant gives mode 0777, else 0755
// less the umask.
PLATFORM_API BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES sa);
PLATFORM_API BOOL RemoveDirectoryW(LPCWSTR path);
PLATFORM_API DWORD GetFileAttributesW(LPCWSTR path);
PLATFORM_API BOOL PathFileExistsW(LPCWSTR path);
PLATFORM_API BOOL DeleteFileW(LPCWSTR path);
PLATFORM_API BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags);
PLATFORM_API BOOL MoveFileW(LPCWSTR from, LPCWSTR to);
// Copies the bytes of a file (the new file gets the old one's permission
// bits, less the umask). failIfExists: an existing target fails with
// ERROR_FILE_EXISTS; otherwise it is overwritten. A copy onto the source
// itself fails with ERROR_SHARING_VIOLATION, and a copy that fails half
// way removes what it wrote.
PLATFORM_API BOOL CopyFileW(LPCWSTR existing, LPCWSTR newFile, BOOL failIfExists);
// $TMPDIR or /tmp, ending in '/'. Result as Windows: the length without the
// terminator, or the size needed (with it) when the buffer is too small.
PLATFORM_API DWORD GetTempPathW(DWORD size, LPWSTR buffer);

}  // extern "C"

// fopen on a UTF-16 path and mode (the 'b', 't' and ",ccs=" parts of a mode
// are ignored: files are bytes). The letter 'x' ("wbx") creates the file
// exclusively: an existing name fails with ERROR_FILE_EXISTS. Sets
// GetLastError from the failure.
PLATFORM_API FILE* _wfopen(const char16_t* path, const char16_t* mode);
// The C runtime's access test on a UTF-16 path: mode 0 existence, 2 write,
// 4 read, 6 read and write. 0 when granted; -1 with errno otherwise (EINVAL
// for another mode).
PLATFORM_API int _waccess(const char16_t* path, int mode);

namespace plat {

inline constexpr char kPathSep = '/';
inline constexpr char16_t kPathSepW = u'/';

// '/' and '\' both separate folders.
inline bool IsPathSep(char16_t c) { return c == u'/' || c == u'\\'; }
inline bool IsPathSep(char c) { return c == '/' || c == '\\'; }
// The last separator of s, or null.
PLATFORM_API const char16_t* FindLastPathSep(const char16_t* s);
PLATFORM_API const char* FindLastPathSep(const char* s);

// A UTF-16 path as the native UTF-8 path ('\' becomes '/').
PLATFORM_API std::string NativePath(std::u16string_view path);
PLATFORM_API std::string NativePath(std::string_view path);

// Size of an open file in bytes, -1 on failure (last error set).
PLATFORM_API INT64 FileLength(FILE* f);
// Flushes the stream and forces the file's data to disk (before a rename
// over another file, for example). False on failure (last error set).
PLATFORM_API bool FlushToDisk(FILE* f);
// Writes all `bytes` of `data` straight to the file of an unbuffered stream
// (one system call unless the kernel takes less; short and interrupted
// writes go on). `*written` gets what reached the file even on failure.
// False on failure (last error set).
PLATFORM_API bool WriteUnbuffered(FILE* f, const void* data, size_t bytes, size_t* written);

// An exclusive lock on one file, shared by every process and thread that
// takes it for the same path (flock on the file itself), held until
// destruction. Writers replace files by renaming a new one over them, so a
// waiter that wakes on a file the name no longer names locks the new one
// instead: the holder always holds the file the path names now.
class PLATFORM_API FileWriteLock {
 public:
  // createIfMissing: a missing file is created empty (mode 0666 less the
  // umask) so that it can be locked; created() then tells.
  FileWriteLock(const std::string& path, bool createIfMissing);
  ~FileWriteLock();
  FileWriteLock(const FileWriteLock&) = delete;
  FileWriteLock& operator=(const FileWriteLock&) = delete;

  // False when the file could not be opened or locked (last error set).
  bool held() const { return fd_ >= 0; }
  bool created() const { return created_; }

 private:
  int fd_ = -1;
  bool created_ = false;
};

// Replaces the file at path with `bytes`: written to path + ".tmp", forced
// to disk, then renamed over the file, so a reader never sees half a file.
// The temporary name is fixed: call this only while holding the path's
// FileWriteLock; a writer killed half way then leaves that one file, which
// the next write takes over. An existing file's mode, owner and group pass
// to the new one, and when they can't be kept (the owner, for a caller that
// may not give files away) nothing changes and the call fails with
// ERROR_ACCESS_DENIED. A new file gets mode 0666 less the umask. False on
// failure (last error set); the old file is then untouched.
PLATFORM_API bool ReplaceFileBytes(const std::string& path, std::string_view bytes);

// Creates an empty file that only its owner may read and write (0600,
// whatever the umask), unless the name exists already: for files that will
// hold secrets, which must never be readable by others, not even for a
// moment. True when the file exists afterwards; an existing file is left as
// it is.
PLATFORM_API bool CreateOwnerOnlyFile(const std::string& path);

// The same for a name that must be new: false when anything of that name
// exists (last error ERROR_ALREADY_EXISTS) or the file cannot be made, so the
// caller that gets true is the only one to have made it.
PLATFORM_API bool CreateNewOwnerOnlyFile(const std::string& path);

// Win32 error code for an errno value (ENOENT -> ERROR_FILE_NOT_FOUND, ...).
PLATFORM_API DWORD Win32ErrorFromErrno(int err);

}  // namespace plat

#endif
