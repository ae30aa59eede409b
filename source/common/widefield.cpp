/*
 * Finds and copies UTF-16 field text bytewise, never through WCHAR loads.
 */
#include "common/widefield.h"

#include <cstring>

size_t WideFieldLength(const void* pvField, size_t cchField) {
  const unsigned char* p = static_cast<const unsigned char*>(pvField);
  for (size_t i = 0; i < cchField; ++i) {
    // Both bytes must be zero; one zero byte belongs to an ordinary character.
    if (p[2 * i] == 0 && p[2 * i + 1] == 0) return i;
  }
  return cchField;
}

std::u16string WideFieldText(const void* pvField, size_t cchField) {
  std::u16string wstrText(WideFieldLength(pvField, cchField), u'\0');
  if (!wstrText.empty()) std::memcpy(&wstrText[0], pvField, wstrText.size() * 2);
  return wstrText;
}
