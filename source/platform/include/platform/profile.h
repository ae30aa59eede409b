// INI ("profile") files with the behaviour of the Windows profile functions.
//
// Files are UTF-8 (with or without a BOM) or UTF-16LE with a BOM; a rewrite
// keeps the file's encoding, and a new file is UTF-8. Sections and keys are
// found ignoring case; blanks around section names, keys and values are
// ignored (in the file and in the arguments alike, for reads and writes),
// and a value enclosed in matching double or single quotes loses them. A line without '=' and a line starting with ';' hold no value. Paths
// accept '\' as a separator.
//
// Writes replace the whole file at once (a temporary file renamed over it,
// see plat::ReplaceFileBytes), so a reader never sees half a file; each
// write reads, changes and writes the file under a lock that every thread
// and process shares (plat::FileWriteLock), so concurrent writers keep each
// other's changes.
#ifndef ORV_PLATFORM_PROFILE_H
#define ORV_PLATFORM_PROFILE_H

#include "platform/types.h"

extern "C" {

// Copies the value (or the default, trailing blanks cut; null means "")
// into ret, size in characters. Returns the characters copied without the
// terminator; a value that doesn't fit is cut to size-1 and size-1 is
// returned. Section null: all section names, each terminated, and one more
// terminator; key null: the section's key names, likewise (cut lists return
// size-2). A missing file, section or key gives the default (last error
// ERROR_FILE_NOT_FOUND for a missing file).
PLATFORM_API DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue,
                                            LPWSTR ret, DWORD size, LPCWSTR file);
PLATFORM_API DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue,
                                            LPSTR ret, DWORD size, LPCSTR file);
// The value's leading decimal number (optional sign; "0x" reads hex); a
// present value without digits gives 0, a missing key the default.
PLATFORM_API UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue,
                                        LPCWSTR file);
// Sets key=value in section, making the file and the section when missing.
// value null deletes the key, key null deletes the section. A section, key
// or value holding a line break (or a key holding '=', a section ']') is
// refused with ERROR_INVALID_PARAMETER and nothing is written.
PLATFORM_API BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value,
                                             LPCWSTR file);

}  // extern "C"

#endif
