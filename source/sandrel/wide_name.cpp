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

// Scanned from the end: the base name is short, the folders before it
// need not be.
const char* SourceBaseName(const char* pszSourcePath) {
  const char* p = pszSourcePath + std::strlen(pszSourcePath);
  while (p != pszSourcePath && !plat::IsPathSep(p[-1])) --p;
  return p;
}

}  // namespace sandrel
