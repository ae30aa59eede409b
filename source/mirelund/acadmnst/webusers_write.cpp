// Writing module 6: one web-console user by sub-type, or the whole list.
// Values are bound, never written into the statement text, so the logged
// statements carry no password; blob texts are bound as text so rows
// compare equal with those other writers of the file store as literals.
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "acadmnst/admin_store.h"
#include "acadmnst/columns.h"
#include "acadmnst/tables.h"
#include "acadmnst/webusers.h"
#include "acadmnst/widetext.h"
#include "shared/guidres.h"
#include "internal/internal.h"
#include "shared/dblog.h"
#include "shared/fieldrows_sqlite.h"

namespace {

// Shared by the single-user insert and the whole-list write; the list write prepares it once and
// rebinds it for each user.
const char kInsertUser[] =
    "insert into WebConUsers values (@p1, @p2, @p3, @p4, @p5, @p6, @p7, @p8, @p9, @p10, @p11, "
    "@p12);";

// What an update writes: with the pending-task selector the task, else the
// lock state.
const char* const kUpdateWithTask[] = {
    "Username", "Password", "UserType", "UserStatus", "PendingTask", "EmailId", "TempPassword",
    "IsTempPwdAuthenticated", "IsAdminEmailIdSet"};
// The lock variant leaves PendingTask untouched and writes LockTime and LoginAttempts instead, so
// an update without the pending-task selector keeps whatever task the row already holds.
const char* const kUpdateWithLock[] = {
    "Username", "Password", "UserType", "UserStatus", "EmailId", "TempPassword",
    "IsTempPwdAuthenticated", "IsAdminEmailIdSet", "LockTime", "LoginAttempts"};

struct USER_UPDATE {
  // Filled in the order of the names, so the column at index i binds to @p(i+1) in both
  // statements.
  std::vector<FieldColumn> vtColumns;
  std::string strByName;  // the statement addressing the row by Username
  std::string strByGuid;  // ... by UserGUID
};

// The user row a single-user write addresses: by the stored blob text of
// its name, or by its GUID.
struct USER_ADDRESS {
  bool bByName = false;
  std::string strKey;
};

// Builds both update statements from a list of column names. For each name it copies the matching
// column description from the table's column list and appends "name = @p(i+1)". The key parameter
// is numbered one past the last value: the nine names of kUpdateWithTask give @p1..@p9 for the
// values and @p10 for the Username or UserGUID key.
template <size_t N>
USER_UPDATE MakeUpdate(const char* const (&apszNames)[N]) {
  const FieldTable& all = *ColumnsOfTable(TABLE_ID_WEBCON_USERS);
  USER_UPDATE update;
  std::string strSet = "update WebConUsers set ";
  for (size_t i = 0; i < N; ++i) {
    for (size_t c = 0; c < all.nCount; ++c)
      if (std::strcmp(all.pColumns[c].pszColumn, apszNames[i]) == 0)
        update.vtColumns.push_back(all.pColumns[c]);
    strSet += std::string(i == 0 ? "" : ", ") + apszNames[i] + " = @p" + std::to_string(i + 1);
  }
  const std::string strKeyParam = " = @p" + std::to_string(N + 1) + ";";
  update.strByName = strSet + " where Username" + strKeyParam;
  update.strByGuid = strSet + " where UserGUID" + strKeyParam;
  return update;
}

// Both variants are built once, on first use, as function-local statics and shared by every later
// update.
const USER_UPDATE& UpdateOf(bool bPendingTask) {
  static const USER_UPDATE withTask = MakeUpdate(kUpdateWithTask);
  static const USER_UPDATE withLock = MakeUpdate(kUpdateWithLock);
  return bPendingTask ? withTask : withLock;
}

// Only the value 1 selects the pending-task variant; any other value updates the lock state
// instead, and an insert then starts with PendingTask 0.
bool SelectsPendingTask(const HESTORIL_FILTER* pFilter) { return pFilter->PendingTask == 1; }

std::u16string UserName(const WEBCON_USER_INFO& user) {
  return WideFieldText(user.Username, WIDE_CHARS(user.Username));
}

// An empty filter name selects addressing by GUID, with the filter's GUID text as the key.
// Otherwise the name must be found by FindStoredUserName, and the key becomes that row's stored
// blob text. The later statement then compares equal with the row as stored rather than with the
// caller's spelling.
bool ResolveAddress(CppSQLite3DB* pDB, const HESTORIL_FILTER* pFilter, USER_ADDRESS& address,
                    DWORD* pdwError) {
  const std::u16string wstrName = WideFieldText(pFilter->Username, WIDE_CHARS(pFilter->Username));
  if (wstrName.empty()) {
    address.strKey = FieldText(pFilter->UserGUID, sizeof(pFilter->UserGUID));
    return true;
  }
  STORED_USER_NAME stored;
  if (FindStoredUserName(pDB, wstrName, stored) != UserMatch::Found) {
    DBLOG(DBLOG_ERROR, "GetUserNameFromDB Failed.");
    *pdwError = HESTORIL_ERR_NO_ROW;
    return false;
  }
  address.bByName = true;
  // Swapping moves the stored text into the key without a copy; stored is not used afterwards.
  address.strKey.swap(stored.strBlobText);
  return true;
}

// True when a stored user other than pSelf's row has the name, ignoring
// ASCII case: a second such user would make a later write by name reach
// the wrong one.
bool NameTakenByOther(CppSQLite3DB* pDB, const std::u16string& wstrName,
                      const USER_ADDRESS* pSelf) {
  // Loads every stored name and GUID and compares each name, in its UTF-16 form, with wstrName,
  // ignoring ASCII case. For a matching row the self check compares pSelf's key with the row's
  // Username when pSelf addresses by name, else with its UserGUID; an insert passes null, so any
  // match counts. Example: renaming the user with GUID g to "BOB" while row h holds "bob" finds h,
  // whose GUID differs from g, so the rename is refused.
  CppSQLite3Table tbl = pDB->loadTable("select Username, UserGUID from WebConUsers;");
  for (int nRow = 0; nRow < tbl.numRows(); ++nRow) {
    tbl.setRow(nRow);
    if (!EqualIgnoringAsciiCase(WideFromBlobText(tbl.getStringField(0)), wstrName)) continue;
    const char* pszKey = tbl.getStringField(pSelf != nullptr && pSelf->bByName ? 0 : 1);
    if (pSelf == nullptr || pSelf->strKey != pszKey) return true;
  }
  return false;
}

// Returns true, with HESTORIL_ERR_NOT_UNIQUE set, when the name is taken; false means the write
// may go on, and pdwError is left alone.
bool RefuseTakenName(CppSQLite3DB* pDB, const std::u16string& wstrName,
                     const USER_ADDRESS* pSelf, DWORD* pdwError) {
  if (!NameTakenByOther(pDB, wstrName, pSelf)) return false;
  DBLOGW(DBLOG_ERROR, u"User name (%s) already exists.", wstrName.c_str());
  *pdwError = HESTORIL_ERR_NOT_UNIQUE;
  return true;
}

// Only the statement text is logged, and it holds placeholders, not values; the result of
// runStatement is logged as the row count.
void RunUserStatement(CppSQLite3Statement& stmt, const char* pszSql) {
  DBLOG(DBLOG_DEBUG, "WebconUsers query : %s", pszSql);
  DBLOG(DBLOG_DEBUG, "No. of rows updated: %d", stmt.runStatement());
}

// Blob columns are bound as text; a bind failure is reported as HESTORIL_ERR_FAILED.
bool BindUser(const FieldTable& columns, CppSQLite3Statement& stmt, const WEBCON_USER_INFO& user,
              DWORD* pdwError) {
  if (BindSQLiteFields(columns, stmt, &user, BlobBinding::AsText)) return true;
  *pdwError = HESTORIL_ERR_FAILED;
  return false;
}

bool InsertUser(CppSQLite3DB* pDB, const HESTORIL_FILTER* pFilter, const WEBCON_USER_INFO& user,
                DWORD* pdwError) {
  // Checked first, so a taken name fails before a GUID is generated.
  if (RefuseTakenName(pDB, UserName(user), nullptr, pdwError)) return false;
  WEBCON_USER_INFO row = user;
  // Every insert gets a fresh GUID, which always overwrites the caller's UserGUID in the copy.
  char szGuid[sizeof(row.UserGUID)] = {};
  if (!GenerateGUID(szGuid)) {
    DBLOG(DBLOG_ERROR, "GenerateGUID failed.");
    // Returns false without setting pdwError, leaving the code the caller set (HESTORIL_ERR_FAILED
    // when called through SetAdminSetting).
    return false;
  }
  std::memcpy(row.UserGUID, szGuid, sizeof(row.UserGUID));
  // Without the pending-task selector the new row starts with PendingTask 0.
  if (!SelectsPendingTask(pFilter)) row.PendingTask = 0;
  CppSQLite3Statement stmt = pDB->prepareStatement(kInsertUser);
  if (!BindUser(*ColumnsOfTable(TABLE_ID_WEBCON_USERS), stmt, row, pdwError)) return false;
  RunUserStatement(stmt, kInsertUser);
  return true;
}

bool UpdateUser(CppSQLite3DB* pDB, const HESTORIL_FILTER* pFilter, const WEBCON_USER_INFO& user,
                DWORD* pdwError) {
  USER_ADDRESS address;
  // The row is resolved before the uniqueness check so that the check can exclude the row itself;
  // an update that keeps its own name passes.
  if (!ResolveAddress(pDB, pFilter, address, pdwError)) return false;
  if (RefuseTakenName(pDB, UserName(user), &address, pdwError)) return false;
  const USER_UPDATE& update = UpdateOf(SelectsPendingTask(pFilter));
  // The where clause follows how the row was addressed.
  const std::string& strSql = address.bByName ? update.strByName : update.strByGuid;
  CppSQLite3Statement stmt = pDB->prepareStatement(strSql.c_str());
  // Only the update's own columns are bound, in the order MakeUpdate built them.
  const FieldTable columns{update.vtColumns.data(), update.vtColumns.size()};
  if (!BindUser(columns, stmt, user, pdwError)) return false;
  // The key goes into the parameter after the last value: @p10 for the nine task columns or @p11
  // for the ten lock columns.
  const std::string strKeyParam = "@p" + std::to_string(columns.nCount + 1);
  stmt.bind(stmt.bindParameterIndex(strKeyParam.c_str()), address.strKey.c_str());
  RunUserStatement(stmt, strSql.c_str());
  return true;
}

// Addressed as an update is, but the name is not checked; a key that matches no row deletes
// nothing and still returns true.
bool DeleteUser(CppSQLite3DB* pDB, const HESTORIL_FILTER* pFilter, DWORD* pdwError) {
  USER_ADDRESS address;
  if (!ResolveAddress(pDB, pFilter, address, pdwError)) return false;
  const char* pszSql = address.bByName ? "delete from WebConUsers where Username = @p1;"
                                       : "delete from WebConUsers where UserGUID = @p1;";
  CppSQLite3Statement stmt = pDB->prepareStatement(pszSql);
  stmt.bind(1, address.strKey.c_str());
  RunUserStatement(stmt, pszSql);
  return true;
}

// Compares each name with every earlier one, ignoring ASCII case, so the work grows with the
// square of the list; "Ann" followed by "ANN" fails at the second.
bool HasDuplicateNames(const std::vector<WEBCON_USER_INFO>& vtUsers) {
  std::vector<std::u16string> vtNames;
  for (const WEBCON_USER_INFO& user : vtUsers) {
    std::u16string wstrName = UserName(user);
    for (const std::u16string& wstrSeen : vtNames) {
      if (!EqualIgnoringAsciiCase(wstrSeen, wstrName)) continue;
      DBLOGW(DBLOG_ERROR, u"User name (%s) given twice.", wstrName.c_str());
      return true;
    }
    vtNames.push_back(std::move(wstrName));
  }
  return false;
}

// Duplicates are refused before the table is cleared, so a rejected list leaves the stored users
// as they were. Otherwise the table is emptied and each user is inserted with PendingTask 0
// through one prepared statement. A bind failure part-way returns false with the earlier inserts
// made inside SetAdminSetting's transaction, which is then not committed.
bool SetUserList(CppSQLite3DB* pDB, const std::vector<WEBCON_USER_INFO>& vtUsers,
                 DWORD* pdwError) {
  if (HasDuplicateNames(vtUsers)) {
    *pdwError = HESTORIL_ERR_NOT_UNIQUE;
    return false;
  }
  if (!ClearAdminSettTable(pDB, nullptr, "WebConUsers")) {
    DBLOGW(DBLOG_ERROR, u"DeleteAllRecordsFromTable failed.");
    return false;
  }
  const FieldTable& columns = *ColumnsOfTable(TABLE_ID_WEBCON_USERS);
  CppSQLite3Statement stmt = pDB->prepareStatement(kInsertUser);
  for (size_t i = 0; i < vtUsers.size(); ++i) {
    // Copied so that PendingTask can be zeroed; the list write never stores pending tasks.
    WEBCON_USER_INFO row = vtUsers[i];
    row.PendingTask = 0;
    const std::u16string wstrName = UserName(row);
    DBLOG(DBLOG_DEBUG, "Set Query for user: %S", wstrName.c_str());
    if (!BindUser(columns, stmt, row, pdwError)) {
      DBLOGW(DBLOG_ERROR, u"EncryptDataW() Failed for user: %s, uiLoop : (%d).", wstrName.c_str(),
             static_cast<int>(i));
      return false;
    }
    RunUserStatement(stmt, kInsertUser);
  }
  return true;
}

}  // namespace

// When IsOneUser is false, pRecord is a vector of users that replaces the whole table whatever
// dwSubType says. Otherwise it points to one user, and dwSubType picks the operation.
bool SetWebConUsers(CppSQLite3DB* pDB, const HESTORIL_FILTER* pFilter, const void* pRecord,
                    DWORD dwSubType, DWORD* pdwError) {
  if (!IsOneUser(pFilter))
    return SetUserList(pDB, *static_cast<const std::vector<WEBCON_USER_INFO>*>(pRecord), pdwError);
  const WEBCON_USER_INFO* pUser = static_cast<const WEBCON_USER_INFO*>(pRecord);
  switch (dwSubType) {
    case HESTORIL_USER_INSERT:
      return InsertUser(pDB, pFilter, *pUser, pdwError);
    case HESTORIL_USER_UPDATE:
      return UpdateUser(pDB, pFilter, *pUser, pdwError);
    case HESTORIL_USER_DELETE:
      return DeleteUser(pDB, pFilter, pdwError);
    case HESTORIL_USER_NOTHING:
      // Nothing to do counts as success.
      return true;
    default:
      DBLOG(DBLOG_ERROR, "Invalid operation (%lu) for a single user.",
            static_cast<unsigned long>(dwSubType));
      *pdwError = HESTORIL_ERR_SQLITE_MISUSE;
      return false;
  }
}
