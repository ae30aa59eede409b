// The text of one log line:
//   "DD-MM hh:mm:ss.mmm:TTTTTTTT      module TAG     message [source function:line]\r\n"
// day-month and the time, the thread id in eight upper-case hexadecimal
// digits, the module right-aligned in 12 characters (longer names whole),
// the seven-character level tag, the message, then the source file's base
// name, the function and the line.
#ifndef SANDREL_LOG_LINE_H
#define SANDREL_LOG_LINE_H

#include <platform/win32.h>

#include <cstdarg>
#include <string>
#include <string_view>

#include "line_buffer.h"

namespace sandrel {

typedef LineBuffer<char16_t> WideLine;
// The narrow message, formatted before it is widened into the line.
typedef std::string NarrowText;

// "[DEBUG]" when bit 8 is set, else "[INFO] " for bit 2, else "[ERROR]" for
// bit 1, else "[WARN] " (bit 4 or no known bit).
std::u16string_view LevelTag(DWORD dwLevel);

// The header up to and with the blank before the message.
bool AppendLineHeader(WideLine& line, const SYSTEMTIME& st, DWORD dwThreadId,
                      std::u16string_view module, DWORD dwLevel);
// " [" source " " function ":" line "]\r\n".
bool AppendLineTrailer(WideLine& line, std::u16string_view source, std::u16string_view function,
                       unsigned int uLine);

// The caller's message, formatted with MSVC printf rules into a string kept
// from line to line (the line's own scratch; `scratch` for the narrow form,
// whose UTF-8 text is then converted into the line).
bool AppendMessageW(WideLine& line, const WCHAR* pszFormat, va_list args);
bool AppendMessageA(WideLine& line, NarrowText& scratch, const char* pszFormat, va_list args);

}  // namespace sandrel

#endif
