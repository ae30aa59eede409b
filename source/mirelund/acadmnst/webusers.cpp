// Finding a web-console user by name, and reading module 6.
#include "acadmnst/webusers.h"

#include <cstring>
#include <vector>

#include "acadmnst/admin_store.h"
#include "acadmnst/columns.h"
#include "acadmnst/tables.h"
#include "acadmnst/widetext.h"
#include "shared/dblog.h"
#include "shared/fieldrows_sqlite.h"
#include "shared/sqlformat.h"
#include "shared/exportentry.h"

namespace {

// The twelve columns of a user, shared by every read in this file; each query appends its own
// where or order clause to this text.
const char kUserSelect[] =
    "select Username, UserGUID, Password, UserType, UserStatus, PendingTask, EmailId, "
    "TempPassword, IsTempPwdAuthenticated, IsAdminEmailIdSet, LockTime, LoginAttempts from "
    "WebConUsers";

// The lines a list read logs for each user it copies.
const char* const kCopyLines[] = {
    "Copying user name...",        "Copying user guid...",
    "Copying password...",         "Copying user type...",
    "Copying user status...",      "Copying user pending task...",
    "Copying user EmailId...",     "Copying user Temp Password...",
    "Copying bIsTempPwdAuthenticated...", "Copying bIsAdminEmailIdSet...",
    "Pushing user info on vector...",
};

// The filter's UserGUID as text, read within the field's byte size.
std::string FilterGuid(const HESTORIL_FILTER* pFilter) {
  return FieldText(pFilter->UserGUID, sizeof(pFilter->UserGUID));
}

// The query of one user by name, through the stored form of the name;
// nullptr with the error set when there is none.
const char* NamedUserQuery(CppSQLite3DB* pDB, const std::u16string& wstrName,
                           mirelund_sql::SqlText& sql, DWORD* pdwError) {
  // The name is matched here rather than in SQL, so the query can compare Username with the exact
  // stored text of the row that matched.
  STORED_USER_NAME stored;
  switch (FindStoredUserName(pDB, wstrName, stored)) {
    case UserMatch::NoUsers:
      DBLOG(DBLOG_ERROR, "No record Found, so returning.");
      *pdwError = HESTORIL_ERR_NO_ROW;
      return nullptr;
    // An empty table and an unknown name give different codes here, unlike GetUserNameFromDB,
    // which reports both as no row.
    case UserMatch::NoMatch:
      DBLOG(DBLOG_ERROR, "No record for the user name, so returning.");
      *pdwError = HESTORIL_ERR_USER_NOT_FOUND;
      return nullptr;
    case UserMatch::Found:
      break;
  }
  // The row's own blob text goes into the query, quoted by %Q. For example, a filter "ADMIN"
  // matches the stored "admin", and the query then asks for Username='admin'.
  return sql.Format("%s where Username=%Q;", kUserSelect, stored.strBlobText.c_str());
}

}  // namespace

UserMatch FindStoredUserName(CppSQLite3DB* pDB, const std::u16string& wstrWanted,
                             STORED_USER_NAME& stored) {
  // Every name is read in UserType order, so the first equal name wins. For example, "Admin" of
  // type 0 is returned before "admin" of type 3.
  CppSQLite3Table tbl = pDB->loadTable("select Username from WebConUsers order by UserType asc;");
  if (tbl.numRows() == 0) return UserMatch::NoUsers;
  for (int nRow = 0; nRow < tbl.numRows(); ++nRow) {
    tbl.setRow(nRow);
    const char* pszStored = tbl.getStringField(0);
    std::u16string wstrStored = WideFromBlobText(pszStored);
    // Only ASCII letters are folded, so names that differ in any other character do not match.
    if (!EqualIgnoringAsciiCase(wstrStored, wstrWanted)) continue;
    DBLOG(DBLOG_DEBUG, "Username Matched (%S) => (From DB: %S)", wstrWanted.c_str(),
          wstrStored.c_str());
    // Both forms are kept: the column's text for SQL and the decoded name for callers. The swap
    // moves the decoded name instead of copying it.
    stored.strBlobText = pszStored;
    stored.wstrName.swap(wstrStored);
    return UserMatch::Found;
  }
  return UserMatch::NoMatch;
}

bool GetUserNameFromDB(WCHAR* pwszStoredName, const WCHAR* pcwszWanted, CppSQLite3DB* pDB,
                       DWORD* pdwError) {
  if (!exportentry::Open(DBLOG_HERE, pdwError, {pwszStoredName, pcwszWanted, pDB},
                         exportentry::kOpening.Entry(DBLOG_DEBUG, "Called...")
                             .Joint()
                             .Missing("NULL parameters", exportentry::kKeepError)))
    return false;
  try {
    STORED_USER_NAME stored;
    const UserMatch eMatch = FindStoredUserName(pDB, pcwszWanted, stored);
    // Both NoUsers and NoMatch end as HESTORIL_ERR_NO_ROW; only the logged line tells them apart.
    if (eMatch != UserMatch::Found) {
      DBLOG(DBLOG_ERROR, eMatch == UserMatch::NoUsers ? "No record Found, so returning."
                                                     : "No record for updation, so returning.");
      *pdwError = HESTORIL_ERR_NO_ROW;
      return false;
    }
    // A cut name would address no row, so a name that does not fit fails.
    if (stored.wstrName.size() >= kStoredUserNameChars) {
      DBLOG(DBLOG_ERROR, "Stored user name too long (%zu characters).", stored.wstrName.size());
      *pdwError = HESTORIL_ERR_FAILED;
      return false;
    }
    CopyWideToField("Username", stored.wstrName, pwszStoredName, kStoredUserNameChars);
  } catch (CppSQLite3Exception& e) {
    // Any SQLite error from the name scan becomes the error code instead of leaving the function.
    return FailWithSQLiteError(e, pdwError);
  }
  *pdwError = HESTORIL_ERR_SUCCESS;
  DBLOG(DBLOG_DEBUG, "Success.");
  return true;
}

bool GetWebConUsers(CppSQLite3DB* pDB, void* pRecord, const HESTORIL_FILTER* pFilter,
                    DWORD* pdwError) {
  mirelund_sql::SqlText sql;
  READ_PLAN plan{nullptr, TABLE_ID_WEBCON_USERS, false, false};
  // A PendingTask filter of 1 overrides a one-user filter and always reads a list.
  if (pFilter != nullptr && pFilter->PendingTask == 1) {
    plan.pszQuery = sql.Format("%s where PendingTask != 0;", kUserSelect);
  } else if (IsOneUser(pFilter)) {
    plan.bSingleRow = true;
    const std::u16string wstrName = WideFieldText(pFilter->Username, WIDE_CHARS(pFilter->Username));
    // A one-user filter with no name selects the user by GUID instead.
    if (wstrName.empty()) {
      plan.pszQuery = sql.Format("%s where UserGUID=%Q;", kUserSelect, FilterGuid(pFilter).c_str());
    } else {
      plan.pszQuery = NamedUserQuery(pDB, wstrName, sql, pdwError);
      // NamedUserQuery has already set the error code.
      if (plan.pszQuery == nullptr) return false;
    }
  } else {
    plan.pszQuery = sql.Format("%s order by UserType asc;", kUserSelect);
  }
  DBLOG(DBLOG_DEBUG, "Get Query: %s", plan.pszQuery);
  // sql owns the formatted query text and lives until RunReadPlan returns.
  return RunReadPlan(pDB, &pRecord, plan, pdwError);
}

bool CopyWebConUsers(void* pRecord, bool bSingleRow, CppSQLite3Table& tbl) {
  // In the one-row case, pRecord is a single record; otherwise it is a vector of WEBCON_USER_INFO.
  const FieldTable& columns = *ColumnsOfTable(TABLE_ID_WEBCON_USERS);
  if (bSingleRow) {
    tbl.setRow(0);
    return ReadSQLiteRow(columns, tbl, pRecord);
  }
  std::vector<WEBCON_USER_INFO>& vtUsers = *static_cast<std::vector<WEBCON_USER_INFO>*>(pRecord);
  // Rows are appended after any entries the vector already holds, so only the new entries are
  // cleared below.
  const size_t nFirst = vtUsers.size();
  if (!AppendSQLiteRows(columns, tbl, vtUsers)) return false;
  // A list carries no lock state; only the one-user read shows it.
  for (size_t i = nFirst; i < vtUsers.size(); ++i) {
    vtUsers[i].LockTime = 0;
    vtUsers[i].LoginAttempts = 0;
    // The fixed copy lines are logged once for each appended user.
    for (const char* pszLine : kCopyLines) DBLOG(DBLOG_DEBUG, "%s", pszLine);
  }
  return true;
}
