// A narrow (ANSI code page) name converted to UTF-16, held on the stack
// when short, as a log call needs its module, function and source names.
#ifndef SANDREL_WIDE_NAME_H
#define SANDREL_WIDE_NAME_H

#include <platform/win32.h>

#include <memory>
#include <string_view>

namespace sandrel {

class WideName {
 public:
  WideName() = default;
  WideName(const WideName&) = delete;
  WideName& operator=(const WideName&) = delete;

  // False when the buffer can't be allocated or the text can't be converted.
  bool Assign(const char* pszName);
  std::u16string_view View() const { return std::u16string_view(m_pText, m_len); }

 private:
  static constexpr size_t kInlineUnits = 64;

  char16_t m_inline[kInlineUnits];
  std::unique_ptr<char16_t[]> m_heap;
  const char16_t* m_pText = m_inline;
  size_t m_len = 0;
};

// The part of a source path after its last separator ('\' or '/'), or the
// whole path when it has none.
const char* SourceBaseName(const char* pszSourcePath);

}  // namespace sandrel

#endif
