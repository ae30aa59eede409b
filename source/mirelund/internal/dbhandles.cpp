/*
 * Implements the two scoped handles: each Open records its result in m_bOpen, and only a handle
 * still marked open is closed, so an early Close or Release followed by destruction closes once.
 */
#include "internal/dbhandles.h"

#include "internal/internal.h"

namespace dbscope {

CSqliteFile::~CSqliteFile() {
  if (m_bOpen) CloseDatabase(&m_db);
}

bool CSqliteFile::Open(int nType, DWORD* pdwError) {
  // A failed open leaves m_bOpen false, so the destructor then closes nothing.
  m_bOpen = OpenDatabase(&m_db, nType, pdwError);
  return m_bOpen;
}

void CSqliteFile::Close() {
  if (!m_bOpen) return;
  m_bOpen = false;
  CloseDatabase(&m_db);
}

CMySqlHandle::~CMySqlHandle() { Release(); }

bool CMySqlHandle::Open(DWORD* pdwError) {
  m_bOpen = OpenMySQLDatabase(&m_db, pdwError);
  return m_bOpen;
}

void CMySqlHandle::Release() {
  if (!m_bOpen) return;
  m_bOpen = false;
  CloseMySQLDatabase(&m_db);
}

}  // namespace dbscope
