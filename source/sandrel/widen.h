// ANSI-code-page (UTF-8) text to UTF-16 into a caller's buffer. Log names
// and messages are nearly always ASCII, which is widened in blocks without
// a temporary; anything else goes through the system conversion.
#ifndef SANDREL_WIDEN_H
#define SANDREL_WIDEN_H

#include <platform/win32.h>

#include <cstddef>

namespace sandrel {

// Converts `bytes` bytes of src into dst (room for at least `bytes` units,
// which UTF-8 never exceeds). Returns the units written, 0 on failure.
size_t WidenInto(const char* src, size_t bytes, char16_t* dst);

}  // namespace sandrel

#endif
