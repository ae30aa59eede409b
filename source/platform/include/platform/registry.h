// Stand-in for the outside `registry` library: reads values of the machine's
// registry from a file-backed store.
//
// The store is an INI file (profile.h rules) named by the environment
// variable ORV_REGISTRY_FILE, else the build's default (/etc/orv/registry.ini). Each key
// is a section named "<root>|<key path>" with '|' between levels, for example
// [HKEY_LOCAL_MACHINE|SOFTWARE|Microsoft|Windows|CurrentVersion|App Paths|gantrel704.exe]
// and each value a line "<value name>=<text>" ("@" names the unnamed
// value). Key paths and value names are matched ignoring case; values are
// text. Tests and installers set values with plat::SetRegValueW.
//
// GetRegValueW is also reachable by name through the built-in module
// "registry.dll" (LoadLibraryW + GetProcAddress, modules.h).
#ifndef ORV_PLATFORM_REGISTRY_H
#define ORV_PLATFORM_REGISTRY_H

#include <string>

#include "platform/types.h"

#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)0x80000000u)
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)0x80000001u)
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)0x80000002u)
#define HKEY_USERS ((HKEY)(ULONG_PTR)0x80000003u)

extern "C" {

// Copies the text value with its terminator into buffer (size in bytes).
// Returns non-zero on success; 0 when the root is not a predefined key, an
// argument is null, the value is missing, or it doesn't fit.
PLATFORM_API BYTE GetRegValueW(HKEY root, LPCWSTR keyPath, LPCWSTR valueName, LPVOID buffer,
                               DWORD bufferBytes);

}  // extern "C"

typedef BYTE (*PFN_GetRegValueW)(HKEY, LPCWSTR, LPCWSTR, LPVOID, DWORD);

namespace plat {

// The store file in use (ORV_REGISTRY_FILE or the default).
PLATFORM_API std::string RegistryFile();
// Writes a text value (value null deletes it); false on failure.
PLATFORM_API bool SetRegValueW(HKEY root, LPCWSTR keyPath, LPCWSTR valueName, LPCWSTR value);

}  // namespace plat

#endif
