// UTF-16 text helpers and the code-page conversions. The ANSI code page of
// this system is UTF-8, so CP_ACP and CP_UTF8 convert alike.
#ifndef ORV_PLATFORM_TEXT_H
#define ORV_PLATFORM_TEXT_H

#include <string>
#include <string_view>

#include "platform/types.h"

#define CP_ACP 0u
#define CP_OEMCP 1u
#define CP_THREAD_ACP 3u
#define CP_UTF8 65001u

#define MB_PRECOMPOSED 0x00000001u  // accepted and ignored
#define MB_ERR_INVALID_CHARS 0x00000008u
#define WC_ERR_INVALID_CHARS 0x00000080u

extern "C" {

// Windows semantics: cbMultiByte / cchWideChar of -1 means "up to and with
// the terminator" (the count then includes it); a destination capacity of 0
// asks for the size needed. Returns the units written (or needed), 0 on
// failure with GetLastError: ERROR_INSUFFICIENT_BUFFER, ERROR_INVALID_PARAMETER,
// ERROR_INVALID_FLAGS, or ERROR_NO_UNICODE_TRANSLATION when invalid input
// meets MB_ERR_INVALID_CHARS / WC_ERR_INVALID_CHARS. Without those flags an
// invalid sequence becomes U+FFFD. Code pages: CP_ACP, CP_THREAD_ACP, CP_UTF8.
PLATFORM_API int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int cbMultiByte,
                                     LPWSTR dst, int cchWideChar);
// lpDefaultChar must be null and *lpUsedDefaultChar is set to FALSE (UTF-8
// represents everything).
PLATFORM_API int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int cchWideChar,
                                     LPSTR dst, int cbMultiByte, LPCSTR lpDefaultChar,
                                     LPBOOL lpUsedDefaultChar);

// Win32 string functions on UTF-16. lstrcpynW copies at most n-1 units and
// always terminates (n > 0).
PLATFORM_API int lstrlenW(LPCWSTR s);
PLATFORM_API LPWSTR lstrcpynW(LPWSTR dst, LPCWSTR src, int n);
PLATFORM_API int lstrcmpiW(LPCWSTR a, LPCWSTR b);
// Removes every leading and trailing unit of psz that is in pszTrimChars,
// in place. TRUE when something was removed; FALSE when nothing was or for
// a null pointer.
PLATFORM_API BOOL StrTrimW(LPWSTR psz, LPCWSTR pszTrimChars);

}  // extern "C"

// C runtime string functions for char16_t text (overloads beside the
// wchar_t ones of the C library). Case-insensitive comparison folds ASCII
// and Latin-1 letters. The *_s forms return 0 or an errno value (EINVAL,
// ERANGE) and leave an empty string in dst on failure, as MSVC's do;
// wcsncpy_s with count _TRUNCATE copies what fits and returns STRUNCATE.
PLATFORM_API size_t wcslen(const char16_t* s);
PLATFORM_API size_t wcsnlen(const char16_t* s, size_t max);
PLATFORM_API int _wcsicmp(const char16_t* a, const char16_t* b);
PLATFORM_API int _wcsnicmp(const char16_t* a, const char16_t* b, size_t n);
PLATFORM_API const char16_t* wcschr(const char16_t* s, char16_t c);
PLATFORM_API char16_t* wcschr(char16_t* s, char16_t c);
PLATFORM_API const char16_t* wcsrchr(const char16_t* s, char16_t c);
PLATFORM_API char16_t* wcsrchr(char16_t* s, char16_t c);
PLATFORM_API const char16_t* wcsstr(const char16_t* s, const char16_t* sub);
PLATFORM_API char16_t* wcsstr(char16_t* s, const char16_t* sub);
PLATFORM_API int wcscpy_s(char16_t* dst, size_t dstSize, const char16_t* src);
PLATFORM_API int wcsncpy_s(char16_t* dst, size_t dstSize, const char16_t* src, size_t count);
PLATFORM_API int wcscat_s(char16_t* dst, size_t dstSize, const char16_t* src);
// Decimal (and for wcstoul, base-detected) number parsing as the CRT does it:
// leading blanks, optional sign, stops at the first non-digit. A number out
// of range gives the limit on its side (INT_MIN/INT_MAX, LLONG_MIN/LLONG_MAX,
// ULONG_MAX) and errno ERANGE.
PLATFORM_API int _wtoi(const char16_t* s);
PLATFORM_API long long _wtoi64(const char16_t* s);
PLATFORM_API unsigned long wcstoul(const char16_t* s, char16_t** end, int base);
// Narrow counterparts that glibc lacks.
PLATFORM_API int _stricmp(const char* a, const char* b);
PLATFORM_API int strcpy_s(char* dst, size_t dstSize, const char* src);
PLATFORM_API int strncpy_s(char* dst, size_t dstSize, const char* src, size_t count);

namespace plat {

// Lenient conversions: invalid sequences become U+FFFD.
PLATFORM_API std::u16string ToU16(std::string_view utf8);
PLATFORM_API std::string ToUtf8(std::u16string_view utf16);
// Strict conversions: false on an invalid sequence (out is then empty).
PLATFORM_API bool TryToU16(std::string_view utf8, std::u16string& out);
PLATFORM_API bool TryToUtf8(std::u16string_view utf16, std::string& out);

// Case folding for ASCII and Latin-1 letters; other units are unchanged.
PLATFORM_API char16_t ToUpper(char16_t c);
PLATFORM_API char16_t ToLower(char16_t c);
// Case-insensitive comparison (<0, 0, >0) over the folding above.
PLATFORM_API int CompareNoCase(std::u16string_view a, std::u16string_view b);

}  // namespace plat

#endif
