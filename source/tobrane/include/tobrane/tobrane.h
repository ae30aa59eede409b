/* Version information library: the installed product version kept in
 * "ver.cnf" beside the library, and the versioned names derived from it.
 *
 * Every export returns a one-byte bool. A forms take and give text in the
 * ANSI code page (UTF-8 here), W forms UTF-16. Capacities are counted in
 * characters and include the terminator. The exports are bound by ordinal;
 * the ordinals live in tobrane.def. */
#ifndef TOBRANE_TOBRANE_H
#define TOBRANE_TOBRANE_H

#include <platform/win32.h>

#ifndef ORV_EXPORT
#define ORV_EXPORT __attribute__((visibility("default")))
#endif
#ifndef WINAPI
#define WINAPI
#endif

static_assert(sizeof(bool) == 1, "the exports return one-byte booleans");

/* Name kinds of GetStringByVersionA/W and GetVersionByStringA/W. */
enum : WORD {
  VERSION_NAME_EVENT = 1,
  VERSION_NAME_MUTEX = 2,
  VERSION_NAME_WINDOW = 3,
  VERSION_NAME_REG_APP_PATH = 4,
  VERSION_NAME_REG_KEY = 5,
  VERSION_NAME_SERVICE = 6,
  VERSION_NAME_FILE = 7,
  VERSION_NAME_FOLDER = 8,
  VERSION_NAME_WEB = 9,
  VERSION_NAME_USER = 10
};

/* Error word of the version-file exports (0: success, or a failure that has
 * no code of its own: argument, path or conversion failure). */
enum {
  VERSIONCNF_ERROR_NOT_FOUND = 100,
  VERSIONCNF_ERROR_CRC = 101,
  VERSIONCNF_ERROR_READ = 104,
  VERSIONCNF_ERROR_WRITE = 105
};

#pragma pack(push, 1)
/* The product information block as the file holds it. */
typedef struct PRODUCT_INFO_W {
  DWORD dwFirstNumber;
  WCHAR wszFirstText[260];
  WCHAR wszSecondText[260];
  DWORD dwSecondNumber;
} PRODUCT_INFO_W;

/* The same block with its texts in the ANSI code page. */
typedef struct PRODUCT_INFO_A {
  DWORD dwFirstNumber;
  char szFirstText[260];
  char szSecondText[260];
  DWORD dwSecondNumber;
} PRODUCT_INFO_A;
#pragma pack(pop)

static_assert(sizeof(PRODUCT_INFO_W) == 1048, "PRODUCT_INFO_W is 1048 bytes");
static_assert(sizeof(PRODUCT_INFO_A) == 528, "PRODUCT_INFO_A is 528 bytes");

#ifdef __cplusplus
extern "C" {
#endif

/* Versioned names from the default "ver.cnf" (ordinals 1-12). */
ORV_EXPORT bool WINAPI GetEventNameByVersionA(const char* pszBase, char* pszOut, DWORD dwCapacity);
ORV_EXPORT bool WINAPI GetEventNameByVersionW(const WCHAR* pwszBase, WCHAR* pwszOut, DWORD dwCapacity);
ORV_EXPORT bool WINAPI GetMutexNameByVersionA(const char* pszBase, char* pszOut, DWORD dwCapacity);
ORV_EXPORT bool WINAPI GetMutexNameByVersionW(const WCHAR* pwszBase, WCHAR* pwszOut, DWORD dwCapacity);
ORV_EXPORT bool WINAPI GetWindowNameByVersionA(const char* pszBase, char* pszOut, DWORD dwCapacity);
ORV_EXPORT bool WINAPI GetWindowNameByVersionW(const WCHAR* pwszBase, WCHAR* pwszOut, DWORD dwCapacity);
ORV_EXPORT bool WINAPI GetRegAppPathByVersionA(const char* pszBase, char* pszOut, DWORD dwCapacity);
ORV_EXPORT bool WINAPI GetRegAppPathByVersionW(const WCHAR* pwszBase, WCHAR* pwszOut, DWORD dwCapacity);
ORV_EXPORT bool WINAPI GetRegKeyNameByVersionA(const char* pszBase, char* pszOut, DWORD dwCapacity);
ORV_EXPORT bool WINAPI GetRegKeyNameByVersionW(const WCHAR* pwszBase, WCHAR* pwszOut, DWORD dwCapacity);
ORV_EXPORT bool WINAPI GetServiceNameByVersionA(const char* pszBase, char* pszOut, DWORD dwCapacity);
ORV_EXPORT bool WINAPI GetServiceNameByVersionW(const WCHAR* pwszBase, WCHAR* pwszOut, DWORD dwCapacity);

/* Product information of the default "ver.cnf" (ordinals 13-16). */
ORV_EXPORT bool WINAPI GetProductInfoA(PRODUCT_INFO_A* pInfo, int* piError);
ORV_EXPORT bool WINAPI GetProductInfoW(PRODUCT_INFO_W* pInfo, int* piError);
ORV_EXPORT bool WINAPI SetProductInfoA(const PRODUCT_INFO_A* pInfo, int* piError);
ORV_EXPORT bool WINAPI SetProductInfoW(const PRODUCT_INFO_W* pInfo, int* piError);

/* Version pair (major, minor). A null folder means the library's folder, a
 * null file name "ver.cnf" (ordinals 19-24). */
ORV_EXPORT bool WINAPI GetVersionNumericA(BYTE* pbVersion, const char* pszFolder, const char* pszFile, int* piError);
ORV_EXPORT bool WINAPI GetVersionNumericW(BYTE* pbVersion, const WCHAR* pwszFolder, const WCHAR* pwszFile, int* piError);
ORV_EXPORT bool WINAPI GetVersionStringA(char* pszOut, DWORD dwCapacity, int* piError);
ORV_EXPORT bool WINAPI GetVersionStringW(WCHAR* pwszOut, DWORD dwCapacity, int* piError);
ORV_EXPORT bool WINAPI SetVersionA(const BYTE* pbVersion, const char* pszFolder, const char* pszFile, int* piError);
ORV_EXPORT bool WINAPI SetVersionW(const BYTE* pbVersion, const WCHAR* pwszFolder, const WCHAR* pwszFile, int* piError);

/* Patch version pair (ordinals 25-30). */
ORV_EXPORT bool WINAPI GetPatchVersionNumericA(BYTE* pbVersion, const char* pszFolder, const char* pszFile, int* piError);
ORV_EXPORT bool WINAPI GetPatchVersionNumericW(BYTE* pbVersion, const WCHAR* pwszFolder, const WCHAR* pwszFile, int* piError);
ORV_EXPORT bool WINAPI GetPatchVersionStringA(char* pszOut, DWORD dwCapacity, int* piError);
ORV_EXPORT bool WINAPI GetPatchVersionStringW(WCHAR* pwszOut, DWORD dwCapacity, int* piError);
ORV_EXPORT bool WINAPI SetPatchVersionA(const BYTE* pbVersion, const char* pszFolder, const char* pszFile, int* piError);
ORV_EXPORT bool WINAPI SetPatchVersionW(const BYTE* pbVersion, const WCHAR* pwszFolder, const WCHAR* pwszFile, int* piError);

/* Version major, minor, patch major, patch minor (ordinals 31-32). */
ORV_EXPORT bool WINAPI GetProductVersionA(BYTE* pbVersion4, const char* pszFolder, const char* pszFile, int* piError);
ORV_EXPORT bool WINAPI GetProductVersionW(BYTE* pbVersion4, const WCHAR* pwszFolder, const WCHAR* pwszFile, int* piError);

/* Versioned names from a given version file (ordinals 33-42). */
ORV_EXPORT bool WINAPI GetFileNameByVersionA(const char* pszBase, char* pszOut, DWORD dwCapacity,
                                             const char* pszFolder, const char* pszFile);
ORV_EXPORT bool WINAPI GetFileNameByVersionW(const WCHAR* pwszBase, WCHAR* pwszOut, DWORD dwCapacity,
                                             const WCHAR* pwszFolder, const WCHAR* pwszFile);
ORV_EXPORT bool WINAPI GetWebNameByVersionA(const char* pszBase, char* pszOut, DWORD dwCapacity,
                                            const char* pszFolder, const char* pszFile);
ORV_EXPORT bool WINAPI GetWebNameByVersionW(const WCHAR* pwszBase, WCHAR* pwszOut, DWORD dwCapacity,
                                            const WCHAR* pwszFolder, const WCHAR* pwszFile);
ORV_EXPORT bool WINAPI GetFolderNameByVersionA(const char* pszBase, char* pszOut, DWORD dwCapacity,
                                               const char* pszFolder, const char* pszFile);
ORV_EXPORT bool WINAPI GetFolderNameByVersionW(const WCHAR* pwszBase, WCHAR* pwszOut, DWORD dwCapacity,
                                               const WCHAR* pwszFolder, const WCHAR* pwszFile);
ORV_EXPORT bool WINAPI GetUserNameByVersionA(const char* pszBase, char* pszOut, DWORD dwCapacity,
                                             const char* pszFolder, const char* pszFile);
ORV_EXPORT bool WINAPI GetUserNameByVersionW(const WCHAR* pwszBase, WCHAR* pwszOut, DWORD dwCapacity,
                                             const WCHAR* pwszFolder, const WCHAR* pwszFile);
ORV_EXPORT bool WINAPI GetStringByVersionA(WORD wKind, const char* pszBase, char* pszOut, DWORD dwCapacity,
                                           const char* pszFolder, const char* pszFile);
ORV_EXPORT bool WINAPI GetStringByVersionW(WORD wKind, const WCHAR* pwszBase, WCHAR* pwszOut, DWORD dwCapacity,
                                           const WCHAR* pwszFolder, const WCHAR* pwszFile);

/* Parses a versioned name of the given kind back into (major, minor); reads
 * no file (ordinals 43-44). */
ORV_EXPORT bool WINAPI GetVersionByStringA(WORD wKind, const char* pszName, BYTE* pbVersion);
ORV_EXPORT bool WINAPI GetVersionByStringW(WORD wKind, const WCHAR* pwszName, BYTE* pbVersion);

#ifdef __cplusplus
}
#endif

#endif
