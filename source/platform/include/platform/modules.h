// Loading modules and finding their functions and string resources.
//
// A module is one of:
//  - a shared library (dlopen). A name without a folder is looked for in the
//    program's folder, then in the folder of this platform library, then by
//    the dynamic loader. A name "x.dll" that is not found is tried again as
//    "libx.so" in the same place (our deliverables are built as lib<name>.so).
//  - a data file (LOAD_LIBRARY_AS_DATAFILE) holding a string table (below);
//  - a built-in module: "advapi32.dll" (the functions of security.h) and
//    "registry.dll" (GetRegValueW), matched ignoring case and folder.
//
// GetProcAddress takes a name, or an ordinal (a value up to 0xFFFF cast to
// LPCSTR, as MAKEINTRESOURCEA makes): ordinals are looked up in the module's
// exported ordinal table (orv_ordinals.h).
//
// String-table data file: UTF-8 text. The first line is exactly
// "ORV-STRINGTABLE 1". Each further line is "<decimal id> <text>" (one blank
// or tab separates them); in the text \n, \t and \\ stand for a line feed, a
// tab and a backslash. Blank lines and lines starting with '#' are skipped.
// Ids are 0..65535 and appear once. Any other line makes the load fail with
// ERROR_BAD_EXE_FORMAT.
#ifndef ORV_PLATFORM_MODULES_H
#define ORV_PLATFORM_MODULES_H

#include "platform/types.h"

#define DONT_RESOLVE_DLL_REFERENCES 0x00000001u
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002u
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008u
#define LOAD_LIBRARY_AS_IMAGE_RESOURCE 0x00000020u
#define LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE 0x00000040u

extern "C" {

// Paths accept '\' as a separator. Failure: NULL with ERROR_MOD_NOT_FOUND,
// ERROR_FILE_NOT_FOUND or ERROR_BAD_EXE_FORMAT. Each successful load needs
// one FreeLibrary.
PLATFORM_API HMODULE LoadLibraryW(LPCWSTR name);
// flags: any of the three data-file flags loads a string-table data file;
// other flags are ignored. hFile must be null.
PLATFORM_API HMODULE LoadLibraryExW(LPCWSTR name, HANDLE hFile, DWORD flags);
PLATFORM_API BOOL FreeLibrary(HMODULE module);
// NULL with ERROR_PROC_NOT_FOUND when missing (data files have none).
PLATFORM_API FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
// Copies string `id` of a data-file module into buffer (capacity in
// characters, cut to fit and terminated); returns the characters copied, 0
// when the id is missing (ERROR_RESOURCE_NAME_NOT_FOUND). A capacity of 0
// stores a read-only pointer to the text (not terminated) into *buffer and
// returns its length.
PLATFORM_API int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int capacity);

}  // extern "C"

namespace plat {

// Owns a module handle and frees it.
class UniqueModule {
 public:
  UniqueModule() = default;
  explicit UniqueModule(HMODULE m) : m_(m) {}
  ~UniqueModule() { reset(); }
  UniqueModule(UniqueModule&& o) noexcept : m_(o.release()) {}
  UniqueModule& operator=(UniqueModule&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  UniqueModule(const UniqueModule&) = delete;
  UniqueModule& operator=(const UniqueModule&) = delete;

  HMODULE get() const { return m_; }
  explicit operator bool() const { return m_ != nullptr; }
  HMODULE release() {
    HMODULE m = m_;
    m_ = nullptr;
    return m;
  }
  void reset(HMODULE m = nullptr) {
    if (m_) FreeLibrary(m_);
    m_ = m;
  }

 private:
  HMODULE m_ = nullptr;
};

}  // namespace plat

#endif
