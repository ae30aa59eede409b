// Narrow texts of the server's records are in the system's 8-bit code page,
// UTF-8, but nothing stops a stored field from holding other bytes or a
// character cut in half. A JSON file must be valid UTF-8, so every text
// reaches it through this conversion.
#ifndef LODESTOW_UTF8TEXT_H
#define LODESTOW_UTF8TEXT_H

#include <string>
#include <string_view>

// The text with every ill-formed sequence replaced by U+FFFD, one for each
// maximal part of it that could begin a character (the Unicode practice);
// well-formed characters, ASCII included, stay as they are.
std::string ValidUtf8(std::string_view text);

// True when the text is well-formed UTF-8 (no surrogates, no overlong
// forms, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view text);

#endif
