#include "wrappers/CppSQLite3.h"

#include <cstdarg>

CppSQLite3FormatBuffer::CppSQLite3FormatBuffer() : m_pszText(nullptr) {}

CppSQLite3FormatBuffer::~CppSQLite3FormatBuffer() { clear(); }

const char* CppSQLite3FormatBuffer::format(const char* pszFormat, ...) {
  clear();
  va_list va;
  va_start(va, pszFormat);
  m_pszText = sqlite3_vmprintf(pszFormat, va);
  va_end(va);
  // No text (out of memory, or longer than SQLite allows): a null statement
  // would run as nothing at all and be taken for done.
  if (m_pszText == nullptr) {
    throw CppSQLite3Exception(CPPSQLITE_ERROR, "Cannot format the statement text");
  }
  return m_pszText;
}

void CppSQLite3FormatBuffer::clear() {
  sqlite3_free(m_pszText);
  m_pszText = nullptr;
}
