// Exports that make versioned names from the installed version, and the
// parser that reads a version back out of such a name.
#include <platform/win32.h>

#include "name_parser.h"
#include "name_rules.h"
#include "tobrane/tobrane.h"
#include "version_file.h"

using namespace tobrane;

namespace {

// Reads the version pair (not the patch pair) from the file at pwszPath
// (null: the default file), then writes the name of `kind` for pBase.
template <class Ch>
bool FormatNameByVersion(unsigned kind, const Ch* pBase, Ch* pOut, DWORD cchOut, const WCHAR* pwszPath) {
  // abPair[0] becomes the major and abPair[1] the minor of the VersionPair built below.
  BYTE abPair[2] = {};
  int iError = 0;
  // The file's error code goes into the local iError and is dropped, so a caller of these name
  // exports sees only false, whether the file is missing, unreadable or fails its checks; a null
  // pwszPath reads the default file beside this module.
  if (!ReadVersionPair(abPair, pwszPath, &iError, PairKind::Version)) return false;
  std::basic_string<Ch> name;
  // The kind picks the shape of the name: with the pair 7 and 4, base "Svc" becomes "Svc 7.4" for
  // the spaced kinds, and base "gantrel.exe" becomes "gantrel704.exe" for kinds 4 and 7, with the
  // minor padded to two digits.
  if (!ComposeVersionedName(kind, pBase, VersionPair{abPair[0], abPair[1]}, name)) return false;
  // The copy is bounded by cchOut: "Svc 7.4" has 7 characters and needs a capacity of at least 8;
  // with a capacity of 5 the caller gets "Svc " plus a terminator, and the result is false.
  return CopyBounded(name, pOut, cchOut);
}

// Names from the default "ver.cnf".
template <class Ch>
bool NameFromDefaultFile(unsigned kind, const Ch* pBase, Ch* pOut, DWORD cchOut) {
  // Null pointers and a zero capacity are refused before the version file is opened, so such calls
  // do not touch the disk.
  if (!pBase || !pOut || cchOut == 0) return false;
  // A null path makes ReadVersionCnf use the default file in this module's directory.
  return FormatNameByVersion(kind, pBase, pOut, cchOut, nullptr);
}

// Names from the given folder and file. An unknown kind is refused, after
// the path checks, with the output left untouched.
template <class Ch>
bool NameFromGivenFile(unsigned kind, const Ch* pBase, Ch* pOut, DWORD cchOut, const Ch* pFolder, const Ch* pFile) {
  if (!pBase || !pOut || cchOut == 0) return false;
  std::u16string path;
  // A null folder means this module's directory and a null file means "ver.cnf"; the call fails
  // when the joined path is too long or names no existing file, and the narrow overload converts
  // both parts to UTF-16 first.
  if (!GivenVersionFilePath(pFolder, pFile, path)) return false;
  // GetStringByVersionA and GetStringByVersionW pass any WORD through, so kinds outside 1 to 10
  // are stopped here, before the file is read.
  if (!IsKnownNameKind(kind)) return false;
  return FormatNameByVersion(kind, pBase, pOut, cchOut, path.c_str());
}

// Reads the version back from the name alone, with no file; pbVersion gets two bytes, major then
// minor, only when the parse succeeds, so a failed parse leaves its contents as they were.
template <class Ch>
bool VersionFromName(unsigned kind, const Ch* pName, BYTE* pbVersion) {
  if (!pName || !pbVersion) return false;
  VersionPair version{};
  // For example, "Svc 7.4" under a spaced kind gives 7 and 4, "User704" under kind 10 gives 704 /
  // 100 = 7 and 704 % 100 = 4, and "Web7" under kind 9 gives 7 and 0, because two digits or fewer
  // mean a major only.
  if (!ParseVersionedName(kind, pName, version)) return false;
  pbVersion[0] = version.bMajor;
  pbVersion[1] = version.bMinor;
  return true;
}

}  // namespace

extern "C" {

// Each A and W pair from here to GetServiceNameByVersionW differs only in character type; all of
// them read the default "ver.cnf" with a fixed kind.
ORV_EXPORT bool WINAPI GetEventNameByVersionA(const char* pszBase, char* pszOut, DWORD dwCapacity) {
  return NameFromDefaultFile(VERSION_NAME_EVENT, pszBase, pszOut, dwCapacity);
}
ORV_EXPORT bool WINAPI GetEventNameByVersionW(const WCHAR* pwszBase, WCHAR* pwszOut, DWORD dwCapacity) {
  return NameFromDefaultFile(VERSION_NAME_EVENT, pwszBase, pwszOut, dwCapacity);
}
ORV_EXPORT bool WINAPI GetMutexNameByVersionA(const char* pszBase, char* pszOut, DWORD dwCapacity) {
  return NameFromDefaultFile(VERSION_NAME_MUTEX, pszBase, pszOut, dwCapacity);
}
ORV_EXPORT bool WINAPI GetMutexNameByVersionW(const WCHAR* pwszBase, WCHAR* pwszOut, DWORD dwCapacity) {
  return NameFromDefaultFile(VERSION_NAME_MUTEX, pwszBase, pwszOut, dwCapacity);
}
ORV_EXPORT bool WINAPI GetWindowNameByVersionA(const char* pszBase, char* pszOut, DWORD dwCapacity) {
  return NameFromDefaultFile(VERSION_NAME_WINDOW, pszBase, pszOut, dwCapacity);
}
ORV_EXPORT bool WINAPI GetWindowNameByVersionW(const WCHAR* pwszBase, WCHAR* pwszOut, DWORD dwCapacity) {
  return NameFromDefaultFile(VERSION_NAME_WINDOW, pwszBase, pwszOut, dwCapacity);
}
ORV_EXPORT bool WINAPI GetRegAppPathByVersionA(const char* pszBase, char* pszOut, DWORD dwCapacity) {
  return NameFromDefaultFile(VERSION_NAME_REG_APP_PATH, pszBase, pszOut, dwCapacity);
}
ORV_EXPORT bool WINAPI GetRegAppPathByVersionW(const WCHAR* pwszBase, WCHAR* pwszOut, DWORD dwCapacity) {
  return NameFromDefaultFile(VERSION_NAME_REG_APP_PATH, pwszBase, pwszOut, dwCapacity);
}
ORV_EXPORT bool WINAPI GetRegKeyNameByVersionA(const char* pszBase, char* pszOut, DWORD dwCapacity) {
  return NameFromDefaultFile(VERSION_NAME_REG_KEY, pszBase, pszOut, dwCapacity);
}
ORV_EXPORT bool WINAPI GetRegKeyNameByVersionW(const WCHAR* pwszBase, WCHAR* pwszOut, DWORD dwCapacity) {
  return NameFromDefaultFile(VERSION_NAME_REG_KEY, pwszBase, pwszOut, dwCapacity);
}
ORV_EXPORT bool WINAPI GetServiceNameByVersionA(const char* pszBase, char* pszOut, DWORD dwCapacity) {
  return NameFromDefaultFile(VERSION_NAME_SERVICE, pszBase, pszOut, dwCapacity);
}
ORV_EXPORT bool WINAPI GetServiceNameByVersionW(const WCHAR* pwszBase, WCHAR* pwszOut, DWORD dwCapacity) {
  return NameFromDefaultFile(VERSION_NAME_SERVICE, pwszBase, pwszOut, dwCapacity);
}

// These exports take the version file from the folder and file arguments, either of which may be
// null; a missing file makes them fail before the kind is checked.
ORV_EXPORT bool WINAPI GetFileNameByVersionA(const char* pszBase, char* pszOut, DWORD dwCapacity,
                                             const char* pszFolder, const char* pszFile) {
  return NameFromGivenFile(VERSION_NAME_FILE, pszBase, pszOut, dwCapacity, pszFolder, pszFile);
}
ORV_EXPORT bool WINAPI GetFileNameByVersionW(const WCHAR* pwszBase, WCHAR* pwszOut, DWORD dwCapacity,
                                             const WCHAR* pwszFolder, const WCHAR* pwszFile) {
  return NameFromGivenFile(VERSION_NAME_FILE, pwszBase, pwszOut, dwCapacity, pwszFolder, pwszFile);
}
ORV_EXPORT bool WINAPI GetWebNameByVersionA(const char* pszBase, char* pszOut, DWORD dwCapacity,
                                            const char* pszFolder, const char* pszFile) {
  return NameFromGivenFile(VERSION_NAME_WEB, pszBase, pszOut, dwCapacity, pszFolder, pszFile);
}
ORV_EXPORT bool WINAPI GetWebNameByVersionW(const WCHAR* pwszBase, WCHAR* pwszOut, DWORD dwCapacity,
                                            const WCHAR* pwszFolder, const WCHAR* pwszFile) {
  return NameFromGivenFile(VERSION_NAME_WEB, pwszBase, pwszOut, dwCapacity, pwszFolder, pwszFile);
}
ORV_EXPORT bool WINAPI GetFolderNameByVersionA(const char* pszBase, char* pszOut, DWORD dwCapacity,
                                               const char* pszFolder, const char* pszFile) {
  return NameFromGivenFile(VERSION_NAME_FOLDER, pszBase, pszOut, dwCapacity, pszFolder, pszFile);
}
ORV_EXPORT bool WINAPI GetFolderNameByVersionW(const WCHAR* pwszBase, WCHAR* pwszOut, DWORD dwCapacity,
                                               const WCHAR* pwszFolder, const WCHAR* pwszFile) {
  return NameFromGivenFile(VERSION_NAME_FOLDER, pwszBase, pwszOut, dwCapacity, pwszFolder, pwszFile);
}
ORV_EXPORT bool WINAPI GetUserNameByVersionA(const char* pszBase, char* pszOut, DWORD dwCapacity,
                                             const char* pszFolder, const char* pszFile) {
  return NameFromGivenFile(VERSION_NAME_USER, pszBase, pszOut, dwCapacity, pszFolder, pszFile);
}
ORV_EXPORT bool WINAPI GetUserNameByVersionW(const WCHAR* pwszBase, WCHAR* pwszOut, DWORD dwCapacity,
                                             const WCHAR* pwszFolder, const WCHAR* pwszFile) {
  return NameFromGivenFile(VERSION_NAME_USER, pwszBase, pwszOut, dwCapacity, pwszFolder, pwszFile);
}
// The caller chooses the kind as a WORD; a value outside 1 to 10 returns false and leaves the
// output buffer untouched.
ORV_EXPORT bool WINAPI GetStringByVersionA(WORD wKind, const char* pszBase, char* pszOut, DWORD dwCapacity,
                                           const char* pszFolder, const char* pszFile) {
  return NameFromGivenFile(wKind, pszBase, pszOut, dwCapacity, pszFolder, pszFile);
}
ORV_EXPORT bool WINAPI GetStringByVersionW(WORD wKind, const WCHAR* pwszBase, WCHAR* pwszOut, DWORD dwCapacity,
                                           const WCHAR* pwszFolder, const WCHAR* pwszFile) {
  return NameFromGivenFile(wKind, pwszBase, pwszOut, dwCapacity, pwszFolder, pwszFile);
}

// No file is read here: the kind only selects the parsing rule, and a name of 260 characters or
// more is refused.
ORV_EXPORT bool WINAPI GetVersionByStringA(WORD wKind, const char* pszName, BYTE* pbVersion) {
  return VersionFromName(wKind, pszName, pbVersion);
}
ORV_EXPORT bool WINAPI GetVersionByStringW(WORD wKind, const WCHAR* pwszName, BYTE* pbVersion) {
  return VersionFromName(wKind, pwszName, pbVersion);
}

}  // extern "C"
