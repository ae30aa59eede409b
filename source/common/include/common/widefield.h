// UTF-16 text fields of the byte-packed records (WCHAR Name[N]): a field can
// sit at an odd address, so it is read bytewise, never through a WCHAR
// pointer. Shared by the database library and the export tool.
#ifndef COMMON_WIDEFIELD_H
#define COMMON_WIDEFIELD_H

#include <cstddef>
#include <string>

// The length of a zero-terminated UTF-16 field of cchField characters
// (cchField when it holds no terminator).
size_t WideFieldLength(const void* pvField, size_t cchField);
// The text of such a field.
std::u16string WideFieldText(const void* pvField, size_t cchField);
// The text of a field given as its array, its size taken from the type.
template <size_t N>
std::u16string WideFieldText(const char16_t (&awszField)[N]) {
  return WideFieldText(awszField, N);
}

#endif
