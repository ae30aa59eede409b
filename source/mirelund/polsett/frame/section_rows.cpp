/*
 * Implements the shared row steps: load and check a policy's main row, decide between update and
 * insert, test list tables for existence in three ways, and clear or create a list table before
 * its rows are inserted. Every step goes through the SectionCall, which loads results, runs
 * statements, logs, and holds the error code. A statement that fails throws, and the caller's
 * RunReader / RunWriter turns that into the section's failure. So a false result here only covers
 * checks this file makes itself: the row count, a field that cannot be read or appended, and a
 * failed table creation.
 */
#include "polsett/frame/section_rows.h"

#include "grppol/grppol.h"
#include "internal/internal.h"

namespace polsett {

// The row tested is whichever one ReadRows last selected with setRow. A list with no pszSkipNull
// keeps every row, without looking at any column.
bool SkipsRow(const CppSQLite3Table& tbl, const ListTable& list) {
  return list.pszSkipNull != nullptr && tbl.fieldIsNull(list.pszSkipNull);
}

bool LoadMainRow(SectionCall& call, const MainTable& table, WORD wPolicyId, CppSQLite3Table& tbl) {
  tbl = call.Load(table.pszSelect, {wPolicyId});
  // Both a missing row and duplicate rows fail. For example, two rows for one policy log "Invalid
  // row count (2)." and set code 1, so a reader never picks one of several rows at random.
  if (tbl.numRows() != 1) {
    call.Log(DBLOG_ERROR, "Invalid row count (%d).", tbl.numRows());
    call.SetError(ERR_MIRELUND_INVALID_PARAM);
    return false;
  }
  return true;
}

bool ReadMainRow(SectionCall& call, const MainTable& table, WORD wPolicyId,
                 std::initializer_list<Fields> parts) {
  CppSQLite3Table tbl;
  if (!LoadMainRow(call, table, wPolicyId, tbl)) return false;
  // Every part is read from the same single row, in order. The first part that fails stops the
  // loop, and the records of earlier parts stay filled.
  for (const Fields& part : parts) {
    if (!SQLiteFieldReader(call, table.pszName, tbl, part.set).Read(part.pRecord)) return false;
  }
  return true;
}

bool HasMainRow(SectionCall& call, const MainTable& table, WORD wPolicyId) {
  return call.Load(table.pszPresence, {wPolicyId}).numRows() > 0;
}

bool MainRowValues(SectionCall& call, bool bExists, WORD wPolicyId,
                   std::initializer_list<Fields> parts, mirelund_sql::SqlValues& values) {
  // The policy id is placed first for the insert and last for the update, to match the
  // placeholders of the MainTable statements. With parts giving a and b, the insert gets {id, a,
  // b} and the update gets {a, b, id}.
  if (!bExists) values.emplace_back(wPolicyId);
  for (const Fields& part : parts) {
    if (!AppendValues(call, part, values)) return false;
  }
  if (bExists) values.emplace_back(wPolicyId);
  return true;
}

bool WriteMainRow(SectionCall& call, const MainTable& table, WORD wPolicyId,
                  std::initializer_list<Fields> parts) {
  // Presence has to be known before the values are built, because it fixes where the policy id
  // goes.
  const bool bExists = HasMainRow(call, table, wPolicyId);
  mirelund_sql::SqlValues values;
  if (!MainRowValues(call, bExists, wPolicyId, parts, values)) return false;
  // Run's result is not checked. A failing statement throws past this return.
  call.Run(bExists ? table.pszUpdate : table.pszInsert, values);
  return true;
}

bool ReaderFindsTable(SectionCall& call, TableTest eTest, const char* pszTable) {
  switch (eTest) {
    case TableTest::HasTable:
      return call.Db().hasTable(pszTable);
    case TableTest::CatalogueCount:
      // The table name is put into the catalogue query, and a count of zero means the table is not
      // defined.
      return call.Scalar("select count(*) from sqlite_master where type='table' and name='%s'",
                         {pszTable}) > 0;
    case TableTest::RowCount:
      // This needs at least one row. Both -1 (the table is missing) and 0 (defined but empty)
      // count as not found for a reader.
      return TableRowPresence(&call.Db(), call.ErrorCode(), pszTable) > 0;
  }
  // Reached only for an eTest value outside the three enumerators.
  return false;
}

bool WriterFindsTable(SectionCall& call, TableTest eTest, const char* pszTable) {
  // For a writer, RowCount becomes "is defined". An existing but empty table is then cleared and
  // reused rather than sent to CreateList.
  if (eTest == TableTest::RowCount) return TableIsDefined(call, pszTable);
  return ReaderFindsTable(call, eTest, pszTable);
}

bool TableIsDefined(SectionCall& call, const char* pszTable) {
  return TableRowPresence(&call.Db(), call.ErrorCode(), pszTable) != -1;
}

bool ClearOrCreateList(SectionCall& call, const ListTable& list, WORD wPolicyId) {
  if (WriterFindsTable(call, list.eTest, list.pszName)) {
    // Dependent rows in another table are removed before this list's own rows, while the policy's
    // rows of this table still exist.
    if (list.pszDeleteFirst != nullptr) call.Run(list.pszDeleteFirst, {wPolicyId});
    // Only this policy's rows are deleted, so the lists of other policies in the same table are
    // kept.
    call.Run("delete from %s where PolicyId =%d;", {list.pszName, wPolicyId});
    return true;
  }
  // A missing table has nothing to delete. Creating it leaves it empty for InsertList.
  return CreateList(call, list);
}

bool CreateList(SectionCall& call, const ListTable& list) {
  if (!list.bQuietCreate)
    call.Log(DBLOG_INFO, "%s table does not exist. So creating it.", list.pszName);
  // When a list names no creator of its own, CreatePolicySettingTable is used.
  const TableCreator pfnCreate = list.pfnCreate != nullptr
                                     ? list.pfnCreate
                                     : static_cast<TableCreator>(CreatePolicySettingTable);
  // The creator writes its failure code through the call's error pointer. So a false return
  // carries the creator's code, not one set here.
  if (!pfnCreate(&call.Db(), list.dwTableId, call.ErrorCode())) {
    call.Log(DBLOG_ERROR, "%s",
             list.pszCreateFailed != nullptr ? list.pszCreateFailed
                                             : "CreatePolicySettingTable failed.");
    return false;
  }
  return true;
}

}  // namespace polsett
