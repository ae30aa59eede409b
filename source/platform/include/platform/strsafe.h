// The bounded string copies of the Windows safe-string functions, for
// UTF-16 text (and the narrow formatter). Unlike lstrcpynW they report a text that did not fit: the
// destination then holds what fits, terminated, and the result is
// STRSAFE_E_INSUFFICIENT_BUFFER, which callers treat as a failure.
#ifndef ORV_PLATFORM_STRSAFE_H
#define ORV_PLATFORM_STRSAFE_H

#include <cstddef>

#include "platform/types.h"

#define STRSAFE_MAX_CCH 2147483647
#define STRSAFE_E_INSUFFICIENT_BUFFER ((HRESULT)0x8007007Au)
#define STRSAFE_E_INVALID_PARAMETER ((HRESULT)0x80070057u)

extern "C" {

// Copies src into dst of cchDest characters (terminator included). S_OK;
// STRSAFE_E_INSUFFICIENT_BUFFER when src was cut; STRSAFE_E_INVALID_PARAMETER
// for a null pointer or a size of 0 or above STRSAFE_MAX_CCH (dst untouched).
PLATFORM_API HRESULT StringCchCopyW(LPWSTR dst, size_t cchDest, LPCWSTR src);

// Appends src to the text in dst of cchDest characters, with the results of
// StringCchCopyW; a dst without a terminator within cchDest is
// STRSAFE_E_INVALID_PARAMETER and stays as it was.
PLATFORM_API HRESULT StringCchCatW(LPWSTR dst, size_t cchDest, LPCWSTR src);

// Formats into dst of cchDest characters as swprintf does (platform/format.h),
// with the results of StringCchCopyW: what fits of a longer text, and
// STRSAFE_E_INSUFFICIENT_BUFFER.
PLATFORM_API HRESULT StringCchPrintfW(LPWSTR dst, size_t cchDest, LPCWSTR fmt, ...);

// The same for narrow text, as sprintf does (platform/format.h); cchDest
// counts bytes.
PLATFORM_API HRESULT StringCchPrintfA(LPSTR dst, size_t cchDest, LPCSTR fmt, ...);

}  // extern "C"

#endif
