// Finding, reading and rewriting "ver.cnf".
#ifndef TOBRANE_VERSION_FILE_H
#define TOBRANE_VERSION_FILE_H

#include <functional>
#include <string>

#include "version_record.h"

namespace tobrane {

// Paths, terminator included, must fit in this many characters.
constexpr std::size_t kMaxVersionPath = MAX_PATH;

// The folder of the library's own file, without a trailing separator.
bool GetModuleDirectory(WCHAR* pwszOut, std::size_t cchOut);

// The library's folder, a backslash and "ver.cnf". The file need not exist.
bool DefaultVersionFilePath(std::u16string& path);

// The folder (null: the library's folder), a backslash and the file name
// (null: "ver.cnf"); false when it doesn't fit or the file doesn't exist.
bool GivenVersionFilePath(const WCHAR* pwszFolder, const WCHAR* pwszFile, std::u16string& path);
// The same with ANSI-code-page arguments, each converted to UTF-16 first.
bool GivenVersionFilePath(const char* pszFolder, const char* pszFile, std::u16string& path);

// Reads and decodes the record (null path: the default file). *piError gets
// 0, VERSIONCNF_ERROR_NOT_FOUND, _READ or _CRC.
bool ReadVersionCnf(VERSIONCNF_STRUCT* pRecord, const WCHAR* pwszPath, int* piError);

// Read, change with `edit` (false: stop), encode and write back, all under
// the file's write lock, so two setters in different processes keep both
// changes. Every field the edit leaves alone goes back as read. The file must
// exist and pass the checks of a read; the new contents, with a renewed CRC,
// are written to a temporary file in the same folder and renamed over the
// old one (keeping its mode and owner), so the file is never left half
// written. *piError as for a read, or VERSIONCNF_ERROR_WRITE.
bool UpdateVersionCnf(const WCHAR* pwszPath, int* piError,
                      const std::function<bool(VERSIONCNF_STRUCT&)>& edit);

// The version pair (bytes 1056-1057) or the patch pair (1058-1059).
bool ReadVersionPair(BYTE* pbPair, const WCHAR* pwszPath, int* piError, PairKind which);
bool SetVersionPair(const BYTE* pbPair, const WCHAR* pwszPath, int* piError, PairKind which);

}  // namespace tobrane

#endif
