/*
 * Carries out the catalogue and selection steps declared beside it, each against the database, log
 * and error code of the given SectionCall. The helpers that take a list work through it in order
 * and stop at the first failing table. The later tables are then not touched, so the caller is
 * left with the failing table's log line and code.
 */
#include "polsett/frame/selection_steps.h"

#include "grppol/grppol.h"

namespace polsett {

namespace {

constexpr char kCreateFailed[] = "CreatePolicySettingTable failed.";

}  // namespace

// Tables are created in the order of the list, and an empty list gives true.
bool CreateCatalogueTables(SectionCall& call, std::initializer_list<DWORD> tableIds) {
  for (const DWORD dwTableId : tableIds) {
    if (!CreateGlobalTable(&call.Db(), dwTableId, call.ErrorCode())) {
      call.Log(DBLOG_ERROR, kCreateFailed);
      return false;
    }
  }
  return true;
}

bool ClearOrCreateSelection(SectionCall& call, const SelectionTable& table,
                            const mirelund_sql::SqlValue& owner) {
  // Only the owner's rows are deleted, so other owners' selections in the same table stay, and the
  // step gives true once the clear has been run.
  if (TableIsDefined(call, table.pszName)) {
    if (table.pszExistsNote != nullptr) call.Log(DBLOG_DEBUG, "%s", table.pszExistsNote);
    call.Run(table.pszClear, {owner});
    return true;
  }
  if (!CreatePolicySettingTable(&call.Db(), table.dwTableId, call.ErrorCode())) {
    call.Log(DBLOG_ERROR, kCreateFailed);
    return false;
  }
  return true;
}

bool ClearOrCreateSelections(SectionCall& call, std::initializer_list<SelectionTable> tables,
                             const mirelund_sql::SqlValue& owner) {
  for (const SelectionTable& table : tables) {
    if (!ClearOrCreateSelection(call, table, owner)) return false;
  }
  return true;
}

// An empty list gives true; only the first missing table is logged, since the loop returns there.
bool TablesPresent(SectionCall& call, std::initializer_list<TestedTable> tables) {
  for (const TestedTable& table : tables) {
    if (!TableIsDefined(call, table.pszName)) {
      call.Log(DBLOG_INFO, "%s", table.pszMissing);
      return false;
    }
  }
  return true;
}

mirelund_sql::SqlValues KeyAnd(const mirelund_sql::SqlValues& key,
                               std::initializer_list<mirelund_sql::SqlValue> more) {
  mirelund_sql::SqlValues values;
  // The key values come first, then the extra ones: a key {7} with more {3} gives {7, 3}, the
  // order the insert templates expect.
  values.reserve(key.size() + more.size());
  values.insert(values.end(), key.begin(), key.end());
  values.insert(values.end(), more.begin(), more.end());
  return values;
}

// True when the loaded table holds at least one row; the row's values are not looked at.
bool HasRow(SectionCall& call, const char* pszTemplate, const mirelund_sql::SqlValues& values) {
  return call.Load(pszTemplate, values).numRows() > 0;
}

}  // namespace polsett
