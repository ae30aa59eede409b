/*
 * Builds look-up index statements from a fixed list of table, index suffix and columns:
 * LookupIndexSql gives one table's statement, MissingLookupIndexes picks those the schema lacks,
 * and AddMissingLookupIndexes runs them.
 */
#include "internal/lookup_indexes.h"

#include <cstring>

#include "wrappers/CppSQLite3.h"

namespace {

struct LookupIndex {
  const char* pszTable;
  const char* pszName;  // of the index, after the table's name
  const char* pszColumns;
};

// The columns in the order of the look-ups' where clauses.
constexpr LookupIndex kIndexes[] = {
    {"DcGlobalDevices", "Device", "DevTypeId, VendorId, ProductId, SerialNo"},
    {"DcEnumDevices", "Device", "DevTypeId, VendorId, ProductId, SerialNo"},
};

// An exact, case-sensitive name match; a table not in kIndexes gives null, which makes
// LookupIndexSql return an empty string.
const LookupIndex* FindIndex(const char* pszTable) {
  for (const LookupIndex& index : kIndexes)
    if (std::strcmp(index.pszTable, pszTable) == 0) return &index;
  return nullptr;
}

// For example DcGlobalDevices with Device gives DcGlobalDevices_Device, the same name
// MissingLookupIndexes looks for among the schema names.
std::string IndexName(const LookupIndex& index) {
  return std::string(index.pszTable) + "_" + index.pszName;
}

}  // namespace

std::string LookupIndexSql(const POLSCHEMA_TABLE& table) {
  const LookupIndex* pIndex = FindIndex(table.pszTableName);
  if (pIndex == nullptr) return {};
  return "create index IF NOT EXISTS " + IndexName(*pIndex) + " on " + pIndex->pszTable + " (" +
         pIndex->pszColumns + ");";
}

std::vector<std::string> MissingLookupIndexes(const SchemaNames& names) {
  std::vector<std::string> vtStatements;
  for (const LookupIndex& index : kIndexes) {
    const POLSCHEMA_TABLE* pTable = FindPolSchemaTable(index.pszTable);
    // A statement is made only for a table known to the table list and present in the file whose
    // index is absent.
    if (pTable != nullptr && names.count(index.pszTable) != 0 &&
        names.count(IndexName(index)) == 0)
      vtStatements.push_back(LookupIndexSql(*pTable));
  }
  return vtStatements;
}

// A statement that throws stops the ones after it.
void AddMissingLookupIndexes(CppSQLite3DB* pDB) {
  for (const std::string& strIndex : MissingLookupIndexes(ReadSchemaNames(pDB)))
    pDB->runStatement(strIndex.c_str());
}
