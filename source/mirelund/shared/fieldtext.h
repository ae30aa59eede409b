// The text of a fixed char field of a caller's record: up to its
// terminator, or to the field's end when the caller left it unterminated.
#ifndef MIRELUND_SHARED_FIELDTEXT_H
#define MIRELUND_SHARED_FIELDTEXT_H

#include <cstddef>
#include <cstring>
#include <string>

inline std::string FieldText(const char* pszField, size_t cbField) {
  return std::string(pszField, strnlen(pszField, cbField));
}

template <size_t N>
std::string FieldText(const char (&szField)[N]) {
  return FieldText(szField, N);
}

#endif
