// lodestow_schema DBFILE: the settings tables an installed server's
// "rizuvu.db" holds from its installer (every per-policy and global table of
// the schema, created when missing, and the device categories and types the
// device catalogue refers to). The library itself creates only the
// policy and group tables when it opens a new file. A program of its own:
// it takes the statements from the library's core, which must not share a
// process with the shared library the seeding program loads.
#include <sqlite3.h>

#include <cstdio>

#include "internal/schema_tables.h"

namespace {

const char kDeviceTypes[] =
    "insert or ignore into DcGlobalDevCat values (1, 'Storage');"
    "insert or ignore into DcGlobalDevTypes values (1, 'USB Storage', 7, 1), (3, 'CD/DVD', 7, 1), "
    "(5, 'bluetooth', 7, 1), (14, 'Mobile phone', 7, 1);";

bool Run(sqlite3* pDb, const char* pszName, const char* pszSql) {
  char* pszError = nullptr;
  const bool bOk = sqlite3_exec(pDb, pszSql, nullptr, nullptr, &pszError) == SQLITE_OK;
  if (!bOk)
    std::fprintf(stderr, "lodestow_schema: %s: %s\n", pszName,
                 pszError != nullptr ? pszError : "failed");
  sqlite3_free(pszError);
  return bOk;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: lodestow_schema DBFILE\n");
    return 2;
  }
  sqlite3* pDb = nullptr;
  if (sqlite3_open(argv[1], &pDb) != SQLITE_OK) {
    std::fprintf(stderr, "lodestow_schema: %s cannot be opened\n", argv[1]);
    sqlite3_close(pDb);
    return 1;
  }
  bool bOk = true;
  for (uint32_t dwId = 0; dwId <= POLSCHEMA_MAX_TABLE_ID && bOk; ++dwId) {
    const POLSCHEMA_TABLE* pTable = GetPolSchemaTable(dwId);
    if (pTable != nullptr && pTable->pszCreateSql != nullptr)
      bOk = Run(pDb, pTable->pszTableName, pTable->pszCreateSql);
  }
  bOk = bOk && Run(pDb, "device types", kDeviceTypes);
  sqlite3_close(pDb);
  return bOk ? 0 : 1;
}
