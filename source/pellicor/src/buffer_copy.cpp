/*
 * Bounded copies of narrow and UTF-16 text into the caller's buffers, through one shared template,
 * plus the conversion of a byte size to a UTF-16 capacity that the byte-sized exports use.
 */
#include "buffer_copy.h"

#include <algorithm>

namespace pellicor {
namespace {

template <typename Char>
bool CopyBounded(Char* out, std::size_t capacity, std::basic_string_view<Char> text) {
  if (out == nullptr || capacity == 0) return false;
  // A text as long as the capacity is refused: 8 units into a capacity of 8 leave no room for the
  // terminator.
  if (text.size() >= capacity) {
    out[0] = Char{};
    return false;
  }
  std::copy(text.begin(), text.end(), out);
  out[text.size()] = Char{};
  return true;
}

}  // namespace

bool CopyToBuffer(char16_t* pwszOut, std::size_t cchCapacity, std::u16string_view text) {
  return CopyBounded(pwszOut, cchCapacity, text);
}

bool CopyToBuffer(char* pszOut, std::size_t cbCapacity, std::string_view text) {
  return CopyBounded(pszOut, cbCapacity, text);
}

std::size_t WideCapacityOfBytes(long long cbSize) {
  // Odd byte counts round down, so 9 bytes hold 4 units.
  return cbSize <= 0 ? 0 : static_cast<std::size_t>(cbSize) / sizeof(char16_t);
}

}  // namespace pellicor
