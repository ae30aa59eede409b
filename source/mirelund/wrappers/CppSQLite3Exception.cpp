/*
 * Builds SQLite-allocated error messages of the form "NAME[code]: text" and names the codes. The
 * text is held in memory from sqlite3_mprintf, freed with sqlite3_free in the destructor. Copies
 * and assignments duplicate it, so each exception owns its own text.
 */
#include "wrappers/CppSQLite3.h"

namespace {

// A null message stays null, so copying an exception whose text could not be allocated gives
// another one without text.
char* DuplicateMessage(const char* pszMessage) {
  return pszMessage ? sqlite3_mprintf("%s", pszMessage) : nullptr;
}

}  // namespace

// For example, code 5 with the text "database is locked" reads "SQLITE_BUSY[5]: database is
// locked"; a null text prints as empty.
CppSQLite3Exception::CppSQLite3Exception(int nCode, const char* pszText)
    : m_nCode(nCode),
      m_pszMessage(sqlite3_mprintf("%s[%d]: %s", codeAsText(nCode), nCode,
                                   pszText ? pszText : "")) {}

CppSQLite3Exception::CppSQLite3Exception(const CppSQLite3Exception& other)
    : m_nCode(other.m_nCode), m_pszMessage(DuplicateMessage(other.m_pszMessage)) {}

CppSQLite3Exception& CppSQLite3Exception::operator=(const CppSQLite3Exception& other) {
  if (this != &other) {
    char* pszCopy = DuplicateMessage(other.m_pszMessage);
    sqlite3_free(m_pszMessage);
    m_pszMessage = pszCopy;
    m_nCode = other.m_nCode;
  }
  return *this;
}

CppSQLite3Exception::~CppSQLite3Exception() { sqlite3_free(m_pszMessage); }

const char* CppSQLite3Exception::codeAsText(int nCode) {
  // Indexed by code for 0..25; the few codes beyond are named below.
  static const char* const kNames[] = {
      "SQLITE_OK",       "SQLITE_ERROR",    "SQLITE_INTERNAL", "SQLITE_PERM",
      "SQLITE_ABORT",    "SQLITE_BUSY",     "SQLITE_LOCKED",   "SQLITE_NOMEM",
      "SQLITE_READONLY", "SQLITE_INTERRUPT", "SQLITE_IOERR",   "SQLITE_CORRUPT",
      "SQLITE_NOTFOUND", "SQLITE_FULL",     "SQLITE_CANTOPEN", "SQLITE_PROTOCOL",
      "SQLITE_EMPTY",    "SQLITE_SCHEMA",   "SQLITE_TOOBIG",   "SQLITE_CONSTRAINT",
      "SQLITE_MISMATCH", "SQLITE_MISUSE",   "SQLITE_NOLFS",    "SQLITE_AUTH",
      "SQLITE_FORMAT",   "SQLITE_RANGE"};
  const int nNamed = static_cast<int>(sizeof(kNames) / sizeof(kNames[0]));
  // Codes 0 to 25 index the table directly. An extended code such as 261 (SQLITE_BUSY with 1<<8)
  // is not masked and falls to the switch's default.
  if (nCode >= 0 && nCode < nNamed) return kNames[nCode];
  switch (nCode) {
    case 100: return "SQLITE_ROW";
    case 101: return "SQLITE_DONE";
    case CPPSQLITE_ERROR: return "CPPSQLITE_ERROR";
    case CPPSQLITE_OTHER_FILE: return "CPPSQLITE_OTHER_FILE";
    default: return "UNKNOWN_ERROR";
  }
}
