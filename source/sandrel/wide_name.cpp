#include "wide_name.h"

#include "widen.h"

#include <cstring>
#include <new>

namespace sandrel {

bool WideName::Assign(const char* pszName) {
  size_t bytes = std::strlen(pszName);
  m_len = 0;
  m_pText = m_inline;
  if (bytes == 0) return true;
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

// The later of the last backslash and the last slash.
const char* SourceBaseName(const char* pszSourcePath) {
  const char* pBackslash = std::strrchr(pszSourcePath, '\\');
  const char* pSlash = std::strrchr(pszSourcePath, '/');
  const char* pSep = pSlash == nullptr || (pBackslash != nullptr && pBackslash > pSlash)
                         ? pBackslash
                         : pSlash;
  return pSep != nullptr ? pSep + 1 : pszSourcePath;
}

}  // namespace sandrel
