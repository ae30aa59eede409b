// A pooled MySQL connection for the length of one call: taken by Open,
// given back to the pool when the object ends, on every path.
#ifndef MIRELUND_POOLEDMYSQL_H
#define MIRELUND_POOLEDMYSQL_H

#include <platform/types.h>

#include "CppMySql.h"
#include "internal.h"

class CPooledMySql {
 public:
  CPooledMySql() = default;
  CPooledMySql(const CPooledMySql&) = delete;
  CPooledMySql& operator=(const CPooledMySql&) = delete;
  // A failed open has already given the connection back.
  ~CPooledMySql() {
    if (m_bOpen) CloseMySQLDatabase(&m_db);
  }

  bool Open(DWORD* pdwError) {
    m_bOpen = OpenMySQLDatabase(&m_db, pdwError);
    return m_bOpen;
  }
  CppMySqlDB& db() { return m_db; }

 private:
  CppMySqlDB m_db;
  bool m_bOpen = false;
};

#endif
