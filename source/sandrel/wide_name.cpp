#include "wide_name.h"

#include "widen.h"

#include <cstring>
#include <new>

namespace sandrel {

bool WideName::Assign(const char* pszName) {
  m_pText = m_inline;
  m_len = 0;
  // The usual short ASCII name is widened while its end is sought, in one
  // pass over it with no call out of this file.
  size_t i = 0;
  for (; i < kInlineUnits; ++i) {
    unsigned char c = static_cast<unsigned char>(pszName[i]);
    if (c == 0) {
      m_len = i;
      return true;
    }
    if (c >= 0x80) break;
    m_inline[i] = c;
  }
  size_t bytes = i + std::strlen(pszName + i);
  char16_t* pOut = m_inline;
  // UTF-8 never needs more UTF-16 units than it has bytes.
  if (bytes > kInlineUnits) {
    m_heap.reset(new (std::nothrow) char16_t[bytes]);
    if (!m_heap) return false;
    pOut = m_heap.get();
  }
  size_t units = WidenInto(pszName, bytes, pOut);
  if (units == 0) return false;
  m_pText = pOut;
  m_len = units;
  return true;
}

// One pass, remembering where the text after the latest separator starts.
const char* SourceBaseName(const char* pszSourcePath) {
  const char* pBase = pszSourcePath;
  for (const char* p = pszSourcePath; *p != '\0'; ++p) {
    if (plat::IsPathSep(*p)) pBase = p + 1;
  }
  return pBase;
}

}  // namespace sandrel
