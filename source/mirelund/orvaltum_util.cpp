/*
 * Scope-bound wrappers for database work: a pooled MySQL handle and a private SQLite handle, each
 * opened through the shared open functions, and MySQL and SQLite transactions that roll back on
 * destruction unless Commit ran first. SQL formatting and row-to-field copies sit beside them.
 * Each class keeps an m_bOpen flag, so it closes or rolls back only what it actually opened or
 * began. A transaction holds only a raw pointer to its handle, so it has to end before that handle
 * does.
 */
#include "orvaltum_util.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "dblog.h"
#include "fieldconv.h"
#include "internal.h"

namespace orvaltum {

bool CPooledHandle::Open(DWORD* pdwError) {
  m_bOpen = OpenMySQLDatabase(&m_db, pdwError);
  if (!m_bOpen) DBLOG(DBLOG_ERROR, "OpenMySQLDatabase failed.");
  return m_bOpen;
}

void CPooledHandle::Release() {
  // The flag makes Release idempotent: the destructor calls it again after an explicit Release,
  // and a failed Open leaves nothing to close.
  if (!m_bOpen) return;
  m_bOpen = false;
  CloseMySQLDatabase(&m_db);
}

CMySqlTransaction::CMySqlTransaction(CppMySqlDB* pHandle) : m_pHandle(pHandle) {
  m_pHandle->runStatement("start transaction;");
  // Set only after the begin statement has returned; if that statement throws, the constructor
  // never completes, no destructor runs, and no rollback is sent.
  m_bOpen = true;
}

CMySqlTransaction::~CMySqlTransaction() {
  if (!m_bOpen) return;
  try {
    m_pHandle->runStatement("rollback; ");
  } catch (const std::exception& e) {
    DBLOG(DBLOG_ERROR, "rollback failed: %s", e.what());
  }
}

void CMySqlTransaction::Commit() {
  m_pHandle->runStatement("commit;");
  // Cleared only after the commit statement returns; if commit throws, the flag stays set and the
  // destructor still sends the rollback.
  m_bOpen = false;
}

CSqliteTransaction::CSqliteTransaction(CppSQLite3DB* pDB) : m_pDB(pDB) {
  m_pDB->runStatement("BEGIN IMMEDIATE TRANSACTION;");
  m_bOpen = true;
}

CSqliteTransaction::~CSqliteTransaction() {
  if (!m_bOpen) return;
  try {
    m_pDB->runStatement("ROLLBACK;");
  } catch (CppSQLite3Exception& e) {
    DBLOG(DBLOG_ERROR, "ROLLBACK failed: %s", e.message());
  }
}

void CSqliteTransaction::Commit() {
  m_pDB->runStatement("COMMIT TRANSACTION;");
  m_bOpen = false;
}

CRizuvuHandle::~CRizuvuHandle() {
  if (m_bOpen) CloseDatabase(&m_db);
}

bool CRizuvuHandle::Open(DWORD* pdwError) {
  m_bOpen = OpenDatabase(&m_db, DB_TYPE_RIZUVU, pdwError);
  if (!m_bOpen) DBLOG(DBLOG_ERROR, "OpenDatabase failed.");
  return m_bOpen;
}

std::string FormatSql(const char* pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  char* pszText = sqlite3_vmprintf(pszFormat, args);
  va_end(args);
  // sqlite3_vmprintf returns null only when it cannot allocate; the text is copied into the string
  // before sqlite3_free releases it.
  if (pszText == nullptr) throw std::bad_alloc();
  std::string strText(pszText);
  sqlite3_free(pszText);
  return strText;
}

void CopyGuid(char (&szField)[40], const char* pszText) {
  std::memset(szField, 0, sizeof(szField));
  if (pszText == nullptr) return;
  std::strncpy(szField, pszText, sizeof(szField) - 1);
}

std::string TextOf(CppMySqlTable& tbl, const char* pszColumn) {
  const char* pszText = tbl.fieldText(pszColumn);
  return pszText ? std::string(pszText) : std::string();
}

int64_t NumberOf(CppMySqlTable& tbl, const char* pszColumn) {
  return ParseInt64Text(tbl.fieldText(pszColumn));
}

uint64_t UnsignedOf(CppMySqlTable& tbl, const char* pszColumn) {
  const char* pszText = tbl.fieldText(pszColumn);
  // NULL gives 0; strtoull stops at the first non-digit, so "42abc" gives 42 and "abc" gives 0.
  if (pszText == nullptr) return 0;
  return static_cast<uint64_t>(std::strtoull(pszText, nullptr, 10));
}

std::string TextOf(CppSQLite3Table& tbl, const char* pszColumn) {
  const char* pszText = tbl.fieldText(pszColumn);
  return pszText ? std::string(pszText) : std::string();
}

}  // namespace orvaltum
