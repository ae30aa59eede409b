/*
 * Converts UTF-8 test text to UTF-16 and writes it into fixed wide fields.
 */
#include "xml_render_util.h"

#include <cstring>

#include "internal/textconv.h"

namespace polsett_test {

std::u16string U16(const std::string& strUtf8) {
  std::u16string wstrText;
  EXPECT_TRUE(ConvertUTF8ToWString(strUtf8, wstrText)) << strUtf8;
  return wstrText;
}

void SetWide(void* pvField, size_t cchField, const std::string& strUtf8) {
  const std::u16string wstrText = U16(strUtf8);
  // cchField counts char16_t units; the text must leave one unit for the terminating zero, or the
  // assertion returns before the field is touched.
  ASSERT_LT(wstrText.size(), cchField) << strUtf8;
  memset(pvField, 0, cchField * sizeof(char16_t));
  memcpy(pvField, wstrText.data(), wstrText.size() * sizeof(char16_t));
}

}  // namespace polsett_test
