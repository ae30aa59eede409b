// The text of a fixed char field of a caller's record: up to its
// terminator, or to the field's end when the caller left it unterminated.
#ifndef MIRELUND_POLSETT_FIELD_TEXT_H
#define MIRELUND_POLSETT_FIELD_TEXT_H

#include <cstddef>
#include <cstring>
#include <string>

namespace polsett {

template <size_t N>
std::string FieldText(const char (&szField)[N]) {
  return std::string(szField, strnlen(szField, N));
}

inline std::string FieldText(const char* pszField, size_t cbField) {
  return std::string(pszField, strnlen(pszField, cbField));
}

}  // namespace polsett

#endif
