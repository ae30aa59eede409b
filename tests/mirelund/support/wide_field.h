// Test data in the wide fields of the byte-packed records: a UTF-8 text
// copied into WCHAR Field[N] (the field may sit unaligned, so it is written
// bytewise).
#ifndef MIRELUND_TEST_WIDE_FIELD_H
#define MIRELUND_TEST_WIDE_FIELD_H

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "shared/textconv.h"

namespace mirelund_test {

inline std::u16string U16(const std::string& strUtf8) {
  std::u16string wstrText;
  EXPECT_TRUE(ConvertUTF8ToWString(strUtf8, wstrText)) << strUtf8;
  return wstrText;
}

inline void SetWide(void* pvField, size_t cchField, const std::string& strUtf8) {
  const std::u16string wstrText = U16(strUtf8);
  ASSERT_LT(wstrText.size(), cchField) << strUtf8;
  memset(pvField, 0, cchField * sizeof(char16_t));
  memcpy(pvField, wstrText.data(), wstrText.size() * sizeof(char16_t));
}

}  // namespace mirelund_test

#define SET_WIDE(field, text) \
  ::mirelund_test::SetWide((field), sizeof(field) / sizeof((field)[0]), (text))

#endif
