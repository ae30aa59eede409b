// Filling the policy and group records from result rows.
#ifndef MIRELUND_GRPPOL_ROWS_H
#define MIRELUND_GRPPOL_ROWS_H

#include <platform/win32.h>

#include "wrappers/CppMySql.h"
#include "wrappers/CppSQLite3.h"
#include "grppol/grppol.h"
#include "shared/sqlformat.h"

// Fills the record from the current row of a loaded SQLite `policy` table;
// always true. A malformed stored value throws CppSQLite3Exception.
bool GetDataFromTable(CppSQLite3Table& tbl, ACPOLICY* pPolicy);

// The same reader over the rows of a query on the `policy` table (all its
// columns) that is walked once: the columns are looked up when the reader
// is made, then each row is read by index. A query without one of the
// columns throws CppSQLite3Exception.
class CPolicyRowReader {
 public:
  explicit CPolicyRowReader(CppSQLite3Query& query);
  // Fills the record from the query's current row.
  void Read(ACPOLICY* pPolicy);

 private:
  static constexpr int kColumnCount = 8;  // the columns the record takes

  CppSQLite3Query& m_query;
  int m_anColumns[kColumnCount];
};

namespace grppol {

// The full group record from the current row of one of the group SELECTs
// (GroupID, ParentID, PolicyID, GroupName, GroupGUID, PolicyName,
// SubGroups, SyncStatus). The record must be zero-filled.
void FillGroupInfo(CppMySqlTable& tbl, ACGROUP_INFO* pGroup);
// The basic record from a row of MySQL `groups` (its own column names).
void FillGroupBasicInfo(CppMySqlTable& tbl, ACGROUP_BASIC_INFO* pGroup);

// The by-id, by-GUID, by-policy and by-id-list SELECTs of the full record
// (statement templates for FormatSql).
extern const char kSelectGroupById[];
extern const char kSelectGroupByGuid[];
extern const char kSelectGroupsByPolicy[];
extern const char kSelectGroupsByIdList[];

}  // namespace grppol

#endif
