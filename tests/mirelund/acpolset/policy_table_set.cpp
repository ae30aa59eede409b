/*
 * Lists the export's policy table set as names flagged when they hold a policy's list rows, in the
 * order acpolset::PolicyTableCopies gives, and makes each table of acpolset::PolicyTableCreation
 * in a file through one SectionCall on one connection.
 */
#include "policy_table_set.h"

#include "acpolset/tableset.h"
#include "polsett/frame/section_call.h"
#include "shared/dblog.h"
#include "wrappers/CppSQLite3.h"

namespace policy_table_set {

std::vector<Table> Tables() {
  std::vector<Table> vtTables;
  for (const acpolset::ExportTable& table : acpolset::PolicyTableCopies())
    vtTables.push_back({acpolset::TableName(table.maker), table.eRows == acpolset::Rows::PolicyList});
  return vtTables;
}

bool MakeTables(const std::string& strFile) {
  CppSQLite3DB db;
  db.open(strFile.c_str());
  DWORD dwError = 0;
  polsett::SectionCall call(DBLOG_HERE, &db, &dwError);
  for (const acpolset::TableMaker& maker : acpolset::PolicyTableCreation())
    if (!acpolset::MakeTable(call, maker)) return false;
  return true;
}

}  // namespace policy_table_set
