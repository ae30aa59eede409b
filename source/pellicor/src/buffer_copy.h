// Copies into the caller's buffers. The caller's size is the limit: a text
// that doesn't fit with its terminator is refused and the buffer is left
// empty, so a caller never reads a cut or unterminated text.
#ifndef PELLICOR_BUFFER_COPY_H
#define PELLICOR_BUFFER_COPY_H

#include <cstddef>
#include <string_view>

namespace pellicor {

// cchCapacity counts UTF-16 units, terminator included.
bool CopyToBuffer(char16_t* pwszOut, std::size_t cchCapacity, std::u16string_view text);

// cbCapacity counts bytes, terminator included.
bool CopyToBuffer(char* pszOut, std::size_t cbCapacity, std::string_view text);

// Capacity in UTF-16 units of a buffer whose size the caller gives in bytes
// (a negative size holds nothing).
std::size_t WideCapacityOfBytes(long long cbSize);

}  // namespace pellicor

#endif
