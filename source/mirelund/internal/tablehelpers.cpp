// Table helpers shared by the whole library: existence checks, the next free
// value of a 16-bit id column on either back end, the device-list sort
// column, a delete builder and the update builders.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "internal/internal.h"
#include "shared/dblog.h"
#include "shared/exportentry.h"
#include "shared/sqlformat.h"

namespace {

// The largest id any id column may hold.
const int kMaxIdValue = USHRT_MAX - 1;

// Reads the values of an id column in ascending order.
typedef std::function<std::vector<int>()> ValueLoader;

// The smallest free value from 1 to 65534: 1 for an empty column, the
// maximum + 1 while that still fits, else the first gap. Fails with error 12
// when every value is taken.
bool NextFreeValue(int nCount, const std::function<int()>& maxOf, const ValueLoader& loadValues,
                   DWORD* pdwNext, DWORD* pdwError) {
  // An id column with no non-null values starts at 1; the max query and the full scan are skipped
  // in that case.
  if (nCount <= 0) {
    *pdwNext = 1;
    return true;
  }
  // maxOf and loadValues are only evaluated when needed, so a column whose maximum leaves room
  // costs just two queries. For example, values {3, 40} give 41 even though 1 and 2 are free.
  const int nMax = maxOf();
  if (nMax <= kMaxIdValue) {
    *pdwNext = static_cast<DWORD>(nMax + 1);
    return true;
  }
  // The gap scan relies on ascending order. Values below the candidate (0, negatives, duplicates)
  // are skipped. For {1, 2, 2, 4}, the candidate goes from 1 to 2 to 3, then 4 breaks the loop,
  // giving 3.
  int nCandidate = 1;
  for (int nValue : loadValues()) {
    if (nValue < nCandidate) continue;
    if (nValue != nCandidate) break;
    ++nCandidate;
  }
  // The candidate reaches USHRT_MAX only when every value from 1 up to kMaxIdValue is present in
  // order. pdwNext is left untouched on this path.
  if (nCandidate >= USHRT_MAX) {
    DBLOG(DBLOG_ERROR, "iDevIdToCheck == USHRT_MAX.");
    *pdwError = ERR_MIRELUND_NO_FREE_ID;
    return false;
  }
  *pdwNext = static_cast<DWORD>(nCandidate);
  return true;
}

// The values of an id column in ascending order, on either back end.
std::vector<int> ColumnValues(CppSQLite3DB* pDB, const char* pszSql) {
  // SQLite fields are read as integers directly, so the row order of the statement is kept as is.
  CppSQLite3Table table = pDB->loadTable(pszSql);
  std::vector<int> values;
  for (int i = 0; i < table.numRows(); ++i) {
    table.setRow(i);
    values.push_back(table.getIntField(0));
  }
  return values;
}

std::vector<int> ColumnValues(CppMySqlDB* pHandle, const char* pszSql) {
  CppMySqlTable table = pHandle->runQuery(pszSql);
  std::vector<int> values;
  for (int i = 0; i < table.numRows(); ++i) {
    table.setRow(i);
    const char* pszValue = table.fieldText(0);
    // A NULL field becomes 0, which the gap scan in NextFreeValue skips because it is below the
    // first candidate.
    values.push_back(pszValue ? std::atoi(pszValue) : 0);
  }
  return values;
}

const char* ErrorText(CppSQLite3Exception& e) { return e.message(); }
const char* ErrorText(const mysqlpp::Exception& e) { return e.what(); }

// NextFreeValue on the column of a SQLite file or a MySQL connection;
// Exception is what that back end throws (error 5 when it does).
template <class Exception, class Database>
bool NextFreeValueIn(Database* pDB, const char* pszTable, const char* pszColumn, DWORD* pdwNext,
                     DWORD* pdwError) {
  try {
    mirelund_sql::SqlText sql;
    // count(column) counts only non-null values, so a column holding only NULLs is treated as
    // empty and yields 1.
    const int nCount = pDB->runScalar(sql.Format("select count(%s) from %s;", pszColumn, pszTable));
    // The lambdas capture by reference and each formats its own statement text. They run only
    // inside NextFreeValue, while pDB and the names are still valid.
    auto maxOf = [&] {
      mirelund_sql::SqlText q;
      return pDB->runScalar(q.Format("select max(%s) from %s;", pszColumn, pszTable));
    };
    auto loadValues = [&] {
      mirelund_sql::SqlText q;
      return ColumnValues(
          pDB, q.Format("select %s from %s order by %s ASC;", pszColumn, pszTable, pszColumn));
    };
    // On a full column, NextFreeValue has already set the error, so returning here keeps it from
    // being overwritten by the success code below.
    if (!NextFreeValue(nCount, maxOf, loadValues, pdwNext, pdwError)) return false;
  } catch (Exception& e) {
    DBLOG(DBLOG_ERROR, "(Error => %s).", ErrorText(e));
    *pdwError = ERR_MIRELUND_CREATE_TABLE;
    return false;
  }
  *pdwError = ERR_MIRELUND_SUCCESS;
  DBLOG(DBLOG_INFO, "Exit.");
  return true;
}

// A number about a table from a statement with one %s for its name; -1 with
// error 4 when the statement fails (above all: no such table).
int TableScalar(CppSQLite3DB* pDB, DWORD* pdwError, const char* pszFormat,
                const char* pszTable) {
  try {
    mirelund_sql::SqlText sql;
    // Whatever the statement throws, including a missing column or a malformed format, is reported
    // as the missing-table error.
    const int nValue = pDB->runScalar(sql.Format(pszFormat, pszTable));
    *pdwError = ERR_MIRELUND_SUCCESS;
    return nValue;
  } catch (CppSQLite3Exception& e) {
    DBLOG(DBLOG_ERROR, "CppSQLite3Exception: %s)", e.message());
    *pdwError = ERR_MIRELUND_NO_TABLE;
    return -1;
  }
}

int TableScalar(CppMySqlDB* pHandle, DWORD* pdwError, const char* pszFormat,
                const char* pszTable) {
  try {
    mirelund_sql::SqlText sql;
    const int nValue = pHandle->runScalar(sql.Format(pszFormat, pszTable));
    *pdwError = ERR_MIRELUND_SUCCESS;
    return nValue;
  } catch (mysqlpp::Exception& e) {
    DBLOG(DBLOG_ERROR, "Exception: %s)", e.what());
    *pdwError = ERR_MIRELUND_NO_TABLE;
    return -1;
  }
}

const char kCountRows[] = "select count(*) from %s;";
const char kAnyRow[] = "select exists (select 1 from %s);";

}  // namespace

// Returns the row count rather than a flag: 0 means the table exists but is empty, and -1 means
// the query failed.
int IsTableExists(CppSQLite3DB* pDB, DWORD* pdwError, const char* pszTable) {
  return TableScalar(pDB, pdwError, kCountRows, pszTable);
}

int IsTableExists(CppMySqlDB* pHandle, DWORD* pdwError, const char* pszTable) {
  return TableScalar(pHandle, pdwError, kCountRows, pszTable);
}

// Returns 1 when the table has at least one row and 0 when it has none; it stops at the first row
// instead of counting them all.
int TableRowPresence(CppSQLite3DB* pDB, DWORD* pdwError, const char* pszTable) {
  return TableScalar(pDB, pdwError, kAnyRow, pszTable);
}

int TableRowPresence(CppMySqlDB* pHandle, DWORD* pdwError, const char* pszTable) {
  return TableScalar(pHandle, pdwError, kAnyRow, pszTable);
}

// Presence is shown by the query compiling and running; the count itself is discarded. A missing
// table also yields false.
bool IsColumnExists(CppSQLite3DB* pDB, const char* pszTable, const char* pszColumn) {
  DBLOG(DBLOG_INFO, "entry.for coumn(%s) table(%s)", pszColumn, pszTable);
  try {
    mirelund_sql::SqlText sql;
    pDB->runScalar(sql.Format("select count(%s) from %s;", pszColumn, pszTable));
    return true;
  } catch (CppSQLite3Exception& e) {
    DBLOG(DBLOG_ERROR, "CppSQLite3Exception: %s)", e.message());
    DBLOG(DBLOG_ERROR, "Column not exist (%s: %s).", pszTable, pszColumn);
    return false;
  }
}

bool GetNewDeviceId(CppSQLite3DB* pDB, WORD* pwDeviceId, const char* pszTable,
                    const char* pszColumn, DWORD* pdwError) {
  // When the entry guard rejects the call, it returns false before any query runs.
  if (!exportentry::Open(DBLOG_HERE, pdwError, {pDB, pwDeviceId, pszTable, pszColumn},
                         exportentry::kOpening.Entry(exportentry::kNoEntry)
                             .Missing("pwDeviceId, pcszTableName, pcszColumnName == NULL.")))
    return false;
  DWORD dwNext = 0;
  if (!NextFreeValueIn<CppSQLite3Exception>(pDB, pszTable, pszColumn, &dwNext, pdwError)) {
    return false;
  }
  *pwDeviceId = static_cast<WORD>(dwNext);
  return true;
}

bool GetNextValueForColumn(CppSQLite3DB* pDB, DWORD* pdwNextValue, const char* pszTable,
                           const char* pszColumn, DWORD* pdwError) {
  if (!exportentry::Open(DBLOG_HERE, pdwError, {pDB, pdwNextValue, pszTable, pszColumn},
                         exportentry::kOpening.Entry(exportentry::kNoEntry)
                             .Missing("pdwNextValue, pcszTableName, pcszColumnName == NULL.")))
    return false;
  // The result is written straight into the caller's DWORD; on failure, whether it was written
  // depends on NextFreeValue's path.
  return NextFreeValueIn<CppSQLite3Exception>(pDB, pszTable, pszColumn, pdwNextValue, pdwError);
}

bool GetNextValueForColumn(CppMySqlDB* pHandle, WORD* pwNextValue, const char* pszTable,
                           const char* pszColumn, DWORD* pdwError) {
  // This variant passes no pointers to the guard and checks for null arguments itself, reporting
  // the invalid-parameter error.
  if (!exportentry::Open(DBLOG_HERE, pdwError, {},
                         exportentry::kOpening.Entry(exportentry::kNoEntry)))
    return false;
  if (pHandle == nullptr || pwNextValue == nullptr || pszTable == nullptr ||
      pszColumn == nullptr) {
    DBLOG(DBLOG_ERROR, "pwNextValue, pcszTableName, pcszColumnName == NULL.");
    *pdwError = ERR_MIRELUND_INVALID_PARAM;
    return false;
  }
  DWORD dwNext = 0;
  if (!NextFreeValueIn<mysqlpp::Exception>(pHandle, pszTable, pszColumn, &dwNext, pdwError)) {
    return false;
  }
  *pwNextValue = static_cast<WORD>(dwNext);
  return true;
}

bool GetDeviceColumn(char* pszSortOrder, BYTE bOrder) {
  static const char* const kColumns[] = {"DeviceName", "DevTypeName", "ComputerName",
                                         "SerialNo", "ModelName"};
  if (pszSortOrder == nullptr) {
    DBLOG(DBLOG_ERROR, "NULL == pszSortOrder.");
    return false;
  }
  // The buffer is cleared for MAX_PATH bytes before the order is checked, so the caller must
  // supply at least that much. An unknown order leaves an empty string.
  std::memset(pszSortOrder, 0, MAX_PATH);
  if (bOrder < 1 || bOrder > 5) {
    DBLOG(DBLOG_ERROR, "DC column name is unknown, so returning FALSE.");
    return false;
  }
  // Orders run from 1 to 5, mapped onto the array shifted by one: 1 gives DeviceName and 5 gives
  // ModelName.
  std::strcpy(pszSortOrder, kColumns[bOrder - 1]);
  return true;
}

bool DeleteFromTable(CppSQLite3DB* pDB, const char* pszWhere, const char* pszTable) {
  if (pDB == nullptr || pszTable == nullptr) return false;
  try {
    mirelund_sql::SqlText sql;
    // pszWhere is appended verbatim after the table name, so it must carry its own "where"
    // keyword. A null or empty clause deletes every row.
    const char* pszSql = (pszWhere != nullptr && *pszWhere != '\0')
                             ? sql.Format("delete from %s %s;", pszTable, pszWhere)
                             : sql.Format("delete from %s;", pszTable);
    pDB->runStatement(pszSql);
    return true;
  } catch (...) {
    return false;
  }
}

namespace {

// The statement texts of the update builders are kept below 4 KiB.
const size_t kMaxStatementText = 4095;

// A null text becomes empty, and longer texts are cut to kMaxStatementText characters.
std::string Bounded(const char* pszText) {
  std::string strText = pszText ? pszText : "";
  if (strText.size() > kMaxStatementText) strText.resize(kMaxStatementText);
  return strText;
}

}  // namespace

bool ExecuteUpdateQuery(CppMySqlDB* pHandle, std::string strTable,
                        std::vector<UPDATE_COLUMN_VALUE> vtData, std::string strWhere) {
  if (vtData.empty()) {
    DBLOG(DBLOG_ERROR, "vtData is empty.");
    return false;
  }
  if (pHandle == nullptr) {
    DBLOG(DBLOG_ERROR, "Invalid parameter.");
    return false;
  }
  mirelund_sql::SqlText head;
  // Only the head is bounded; the column list and clause are appended after it.
  std::string strQuery = Bounded(head.Format("Update %s set ", strTable.c_str()));
  std::vector<BIND_PARAM> vecParams;
  // Each column gets a "?" placeholder, and its value is pushed in the same order so the bind
  // positions line up. For columns a and b this gives "Update T set a=?, b=?".
  for (size_t i = 0; i < vtData.size(); ++i) {
    if (i > 0) strQuery += ", ";
    strQuery += vtData[i].strColumn + "=?";
    vecParams.push_back(vtData[i].value);
  }
  // strWhere is appended as text, not bound, and needs its own "where" keyword.
  if (!strWhere.empty()) strQuery += " " + strWhere;
  strQuery += ";";
  DBLOG(DBLOG_INFO, "Query is: %s", strQuery.c_str());

  // Preparation must succeed before binding; either failing returns false, with one log line for
  // both cases.
  CppMySqlStatement statement(*pHandle);
  if (!PrepateStatement(&statement, strQuery.c_str()) ||
      !BindAndExecute(&statement, vecParams)) {
    DBLOG(DBLOG_ERROR, "BindAndExecute failed.");
    return false;
  }
  DBLOG(DBLOG_INFO, "Success...");
  return true;
}

bool prepareQueryForClientActionTable(std::string* pstrQuery, CLIENT_ACTION_UPDATE stValues) {
  if (pstrQuery == nullptr) {
    DBLOG(DBLOG_ERROR, "Invalid parameter.");
    return false;
  }
  // The output is cleared first, so a caller reusing the string never sees an earlier statement.
  pstrQuery->clear();
  mirelund_sql::SqlText sql;
  // A positive limit adds a strict upper bound on the time column. For status Status=2, key Id=7
  // and limit 1000, the result is "Update client_action_Info set Status = 2 where Id = 7 AND Time
  // < 1000;". Zero or a negative limit drops the bound.
  if (stValues.llTimeLimit > 0) {
    *pstrQuery = Bounded(
        sql.Format("Update client_action_Info set %s = %d where %s = %d AND %s < %lld;",
                   stValues.strStatusColumn.c_str(), stValues.nStatusValue,
                   stValues.strKeyColumn.c_str(), stValues.nKeyValue,
                   stValues.strTimeColumn.c_str(), static_cast<long long>(stValues.llTimeLimit)));
  } else {
    *pstrQuery = Bounded(sql.Format("Update client_action_Info set %s = %d where %s = %d;",
                                    stValues.strStatusColumn.c_str(), stValues.nStatusValue,
                                    stValues.strKeyColumn.c_str(), stValues.nKeyValue));
  }
  // The function only builds the text; executing it is left to the caller.
  DBLOG(DBLOG_INFO, "Success...");
  return true;
}
