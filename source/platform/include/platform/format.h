// printf-style formatting with the rules of the Microsoft C runtime, for
// narrow (UTF-8) and UTF-16 formats.
//
// Rules that differ from glibc:
//  - In a narrow format %s and %c take narrow text, %S and %C UTF-16 text;
//    in a UTF-16 format %s and %c take UTF-16 text and %S and %C narrow text.
//    %hs/%hc always mean narrow, %ls/%lc/%ws always UTF-16. Text crossing
//    widths is converted (UTF-8 <-> UTF-16).
//  - The size prefix l is 32 bits (long is 32-bit on Windows): %ld, %lu,
//    %lx read a DWORD/LONG. ll, I64 and L (on integers) read 64 bits; I32
//    reads 32 bits; I, z, t and j read a pointer-sized value; h and hh
//    narrow the value to 16 and 8 bits.
//  - %p prints the pointer as 16 upper-case hexadecimal digits.
//  - A null string prints "(null)".
//  - %n writes nothing (as with MSVC's default) and prints nothing.
// Supported: %d %i %u %o %x %X %c %C %s %S %p %e %E %f %F %g %G %a %A %%,
// flags - + blank # 0, width and precision (both may be *), precision of a
// string counting output units. An unknown conversion is copied literally.
#ifndef ORV_PLATFORM_FORMAT_H
#define ORV_PLATFORM_FORMAT_H

#include <cstdarg>
#include <string>

#include "platform/types.h"

namespace plat {

// Appends the formatted text to out, with the rules of FormatV. A caller
// that keeps out from call to call (clearing it, keeping its capacity)
// formats without any allocation once out has grown to its usual size.
// Like every form here it may throw std::bad_alloc (or std::length_error
// for an absurd width) when the text can't be held.
PLATFORM_API void FormatAppendV(std::string& out, const char* fmt, va_list args);
PLATFORM_API void FormatAppendV(std::u16string& out, const char16_t* fmt, va_list args);

PLATFORM_API std::string FormatV(const char* fmt, va_list args);
PLATFORM_API std::u16string FormatV(const char16_t* fmt, va_list args);
PLATFORM_API std::string Format(const char* fmt, ...);
PLATFORM_API std::u16string Format(const char16_t* fmt, ...);

}  // namespace plat

// C runtime wrappers over the same engine.
//  _vsc(w)printf: the length the text needs, without the terminator.
//  _vsn(w)printf / _sn(w)printf: write at most count units; the text and its
//    terminator fit: return the length; the text alone fits exactly: no
//    terminator, return the length; otherwise: count units, no terminator,
//    return -1.
//  (v)s(w)printf_s: the text and terminator must fit in sizeInUnits, else the
//    buffer becomes empty and the result is -1.
//  _(v)sn(w)printf_s: as the _s forms, but with count _TRUNCATE the text is
//    cut to fit, terminated, and the result is -1 when it was cut.
//  swprintf(buf, count, ...): the ISO form: -1 when the text with its
//    terminator doesn't fit (then the buffer holds a cut, terminated text).
PLATFORM_API int _vscprintf(const char* fmt, va_list args);
PLATFORM_API int _scprintf(const char* fmt, ...);
PLATFORM_API int _vsnprintf(char* buf, size_t count, const char* fmt, va_list args);
PLATFORM_API int _snprintf(char* buf, size_t count, const char* fmt, ...);
PLATFORM_API int vsprintf_s(char* buf, size_t sizeInBytes, const char* fmt, va_list args);
PLATFORM_API int sprintf_s(char* buf, size_t sizeInBytes, const char* fmt, ...);
PLATFORM_API int _vsnprintf_s(char* buf, size_t sizeInBytes, size_t count, const char* fmt,
                              va_list args);
PLATFORM_API int _snprintf_s(char* buf, size_t sizeInBytes, size_t count, const char* fmt, ...);

PLATFORM_API int _vscwprintf(const char16_t* fmt, va_list args);
PLATFORM_API int _scwprintf(const char16_t* fmt, ...);
PLATFORM_API int _vsnwprintf(char16_t* buf, size_t count, const char16_t* fmt, va_list args);
PLATFORM_API int _snwprintf(char16_t* buf, size_t count, const char16_t* fmt, ...);
PLATFORM_API int vswprintf_s(char16_t* buf, size_t sizeInWords, const char16_t* fmt,
                             va_list args);
PLATFORM_API int swprintf_s(char16_t* buf, size_t sizeInWords, const char16_t* fmt, ...);
PLATFORM_API int _vsnwprintf_s(char16_t* buf, size_t sizeInWords, size_t count,
                               const char16_t* fmt, va_list args);
PLATFORM_API int _snwprintf_s(char16_t* buf, size_t sizeInWords, size_t count,
                              const char16_t* fmt, ...);
PLATFORM_API int vswprintf(char16_t* buf, size_t count, const char16_t* fmt, va_list args);
PLATFORM_API int swprintf(char16_t* buf, size_t count, const char16_t* fmt, ...);

#endif
