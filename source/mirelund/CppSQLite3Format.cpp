/*
 * Holds one sqlite3_vmprintf text at a time; each format frees the previous one, so its pointer
 * lasts until the next format, clear or destruction.
 */
#include "CppSQLite3.h"

#include <cstdarg>

CppSQLite3FormatBuffer::CppSQLite3FormatBuffer() : m_pszText(nullptr) {}

CppSQLite3FormatBuffer::~CppSQLite3FormatBuffer() { clear(); }

const char* CppSQLite3FormatBuffer::format(const char* pszFormat, ...) {
  clear();
  va_list va;
  va_start(va, pszFormat);
  m_pszText = sqlite3_vmprintf(pszFormat, va);
  va_end(va);
  return m_pszText;
}

void CppSQLite3FormatBuffer::clear() {
  sqlite3_free(m_pszText);
  m_pszText = nullptr;
}
