// The text conversions between UTF-16 and UTF-8 that the database library
// and the export tool share. Neither writes a trace; each reports failure by
// its result only.
#ifndef COMMON_TEXTCONV_H
#define COMMON_TEXTCONV_H

#include <platform/types.h>

#include <string>

// The UTF-8 form of a zero-terminated UTF-16 text assigned to strOut. A null
// text or a failed conversion gives false and leaves strOut as it was.
bool ConvertWideCharToUTF8(const WCHAR* pcwszText, std::string& strOut);

// UTF-8 text with its terminator into a caller buffer of nCapacity
// characters, zeroed first. A null buffer or a capacity of 0 or less gives
// false; on any other failure (a text that does not fit included) the whole
// buffer is left zero, so a cut text never reaches the caller.
bool ConvertUTF8ToWideChar(std::string strText, int nCapacity, WCHAR* pwszBuffer);

#endif
