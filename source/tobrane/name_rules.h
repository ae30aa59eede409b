// The rules that turn a base name and a version pair into the versioned
// name of a system object, and the bounded copy into a caller's buffer.
#ifndef TOBRANE_NAME_RULES_H
#define TOBRANE_NAME_RULES_H

#include <cstdint>
#include <string>

namespace tobrane {

struct VersionPair {
  std::uint8_t bMajor;
  std::uint8_t bMinor;
};

// True for the name kinds 1 (event) to 10 (user).
bool IsKnownNameKind(unsigned kind);

// The versioned name of `kind` for `pBase`; false (and an empty text) for an
// unknown kind.
template <class Ch>
bool ComposeVersionedName(unsigned kind, const Ch* pBase, VersionPair version, std::basic_string<Ch>& name);

// Copies `text` with its terminator into a buffer of `cchCapacity`
// characters. When it does not fit, the buffer gets as much as fits plus a
// terminator and the result is false. A capacity of 0 writes nothing.
template <class Ch>
bool CopyBounded(const std::basic_string<Ch>& text, Ch* pOut, std::size_t cchCapacity);

}  // namespace tobrane

#endif
