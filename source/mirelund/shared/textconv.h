// Text conversions between UTF-16 (the library's interface), UTF-8 (what the
// databases store) and the ANSI code page, the temporary-name generator of
// the export files, and XML escaping. ConvertWideCharToUTF8 and
// ConvertUTF8ToWideChar come from common/textconv.h, shared with the export
// tool. None of them writes a trace; each
// reports failure by its result only.
#ifndef MIRELUND_TEXTCONV_H
#define MIRELUND_TEXTCONV_H

#include <common/textconv.h>
#include <platform/types.h>

#include <string>

// ANSI code page text into a caller buffer of nCapacity bytes; false when the
// text with its terminator does not fit.
bool ConvertToMultiByte(const WCHAR* pcwszText, char* pszBuffer, int nCapacity);
// ANSI code page text into a caller buffer of nCapacity characters.
bool ConvertToWideChar(const char* pcszText, WCHAR* pwszBuffer, int nCapacity);

// True when every character of the text lies in the Basic Multilingual
// Plane (the text holds no UTF-16 surrogate unit): MySQL's "utf8", which the
// library asks for, can store nothing else.
bool FitsMySqlUtf8(const std::u16string& wstrText);

bool ConvertWStringToUTF8(std::u16string wstrText, std::string& strOut);
bool ConvertUTF8ToWString(std::string strText, std::u16string& wstrOut);

// The UTF-16 units ConvertUTF8ToWString makes of the zero-terminated text,
// counted without making them; false when it would fail.
bool Utf16Length(const char* pcszText, size_t& cchText);

// A new file <folder>\<prefix><FILETIME>.tmp, created empty so that no other
// caller can be handed the same name, and owner-only (0600 whatever the
// umask) because it may come to hold secrets; the caller owns and removes
// the file.
// nCapacity counts characters of pwszOut.
bool GetTempFileName(const WCHAR* pcwszFolder, const WCHAR* pcwszPrefix, WCHAR* pwszOut,
                     WORD nCapacity);

// Text for an XML document: the characters with entities as entities, and
// every character XML 1.0 does not allow (controls, U+FFFE, U+FFFF, lone
// surrogates, bytes that are no UTF-8) as U+FFFD.
std::string EscapeXmlString(const std::string& strText);
std::u16string EscapeXmlStringW(const std::u16string& wstrText);

#endif
