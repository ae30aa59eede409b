// The web-console users of an export file into "hestoril.db" (export 114).
#include <initializer_list>
#include <string>
#include <string_view>

#include "acadmnst/acadmnst.h"
#include "acadmnst/webusers_fileusers.h"
#include "acadmnst/webusers_index.h"
#include "acpolset/acpolset.h"
#include "internal/internal.h"
#include "polsett/exports/exports.h"
#include "shared/dblog.h"
#include "shared/dbscope.h"
#include "shared/exportentry.h"
#include "shared/exportguard.h"

using polsett::SectionCall;

namespace {

// Prepared once for the whole file. Only these texts are logged: the
// values hold the password. An updated user's PendingTask is 64, a new
// one's 32.
constexpr char kUpdateUser[] =
    "update WebConUsers set Password = ?, UserType = ?, UserStatus = ?, PendingTask = 64, "
    "EmailId = ?, TempPassword = ?, IsTempPwdAuthenticated = ?, IsAdminEmailIdSet = ? where "
    "Username = ?;";
constexpr char kInsertUser[] =
    "insert into WebConUsers(Username, UserGUID, Password, UserType, UserStatus, PendingTask, "
    "EmailId, TempPassword, IsTempPwdAuthenticated, IsAdminEmailIdSet) values (?, ?, ?, ?, ?, "
    "32, ?, ?, ?, ?);";

// A value bound to a prepared statement: a text bound without a copy, so
// it must outlive the statement's run, or an integer.
struct Bound {
  Bound(std::string_view svText) : bText(true), svText(svText) {}
  Bound(int nValue) : nValue(nValue) {}
  bool bText = false;
  std::string_view svText;
  int nValue = 0;
};

// Runs a prepared statement with its values in order; it is reset after
// the run, ready for the next.
void RunBound(CppSQLite3Statement& statement, std::initializer_list<Bound> values) {
  int nParam = 0;
  for (const Bound& value : values) {
    if (value.bText)
      statement.bindStatic(++nParam, value.svText);
    else
      statement.bind(++nParam, value.nValue);
  }
  statement.runStatement();
}

void UpdateUser(CppSQLite3Statement& update, const FILE_WEBCON_USER& user,
                std::string_view svStoredName) {
  RunBound(update, {user.svPassword, user.nType, user.nStatus, user.svEmail, user.svTempPassword,
                    user.nTempPasswordAuthenticated, user.nAdminEmailSet, svStoredName});
}

void InsertUser(CppSQLite3Statement& insert, const FILE_WEBCON_USER& user) {
  RunBound(insert, {user.svNameText, user.svGuid, user.svPassword, user.nType, user.nStatus,
                    user.svEmail, user.svTempPassword, user.nTempPasswordAuthenticated,
                    user.nAdminEmailSet});
}

// Every user of the file in file order, in one transaction that holds the
// write lock from its start, so a file is imported whole or not at all: a
// known user is updated (an administrator of this server, UserType 0, is
// left as it is), a new one inserted. Database errors throw; pszStatement
// names the statement (without values) that was running.
void WriteUsers(SectionCall& call, CppSQLite3DB& admin, const CFileWebConUsers& users,
                const char*& pszStatement) {
  dbscope::CSqliteTransaction transaction(&admin, dbscope::kImmediateTransaction);
  pszStatement = CStoredUserIndex::kStoredNames;
  CStoredUserIndex stored(admin, users.size());
  CppSQLite3Statement update = admin.prepareStatement(kUpdateUser);
  CppSQLite3Statement insert = admin.prepareStatement(kInsertUser);
  for (const FILE_WEBCON_USER& user : users) {
    const CStoredUserIndex::User* pStored = stored.FindOrAdd(user.svNameText, user.wsvName);
    if (pStored != nullptr && pStored->bAdministrator) {
      call.LogWide(DBLOG_WARN, "User (%S) is an administrator of this server; not changed.",
                   std::u16string(pStored->name));
      continue;
    }
    pszStatement = pStored != nullptr ? kUpdateUser : kInsertUser;
    // Straight to the log, which drops a line of a level not logged before
    // formatting it: this is a line a user.
    DBLOG_AS(call.Site(), DBLOG_DEBUG, "import Query: %s", pszStatement);
    if (pStored != nullptr)
      UpdateUser(update, user, pStored->blobText);
    else
      InsertUser(insert, user);
  }
  transaction.Commit();
}

// Every user of the file is read and checked before the first is written;
// false (code set) for a file that is not imported.
bool ImportUsers(SectionCall& call, CppSQLite3DB& admin, bool bPasswordsPlain,
                 const char*& pszStatement) {
  CFileWebConUsers users;
  if (!ReadFileWebConUsers(call, bPasswordsPlain, users, pszStatement)) return false;
  if (!users.empty()) WriteUsers(call, admin, users, pszStatement);
  return true;
}

bool FailImport(SectionCall& call, const char* pszTemplate, const CppSQLite3Exception& e) {
  call.Log(DBLOG_ERROR, "CppSQLite3Exception: %s", e.message());
  call.Log(DBLOG_ERROR, "Query(%s)", pszTemplate);
  polsett::CloseExportFile(call.Db());
  call.SetError(ERR_MIRELUND_INVALID_PARAM);
  return false;
}

bool ImportUsers(const mirelund_log::Site& site, const WCHAR* pwszImportFile, DWORD* pdwError) {
  CppSQLite3DB file;
  SectionCall call(site, &file, pdwError);
  if (!exportentry::Open(call.Site(), pdwError, {pwszImportFile},
                         exportentry::kOpening.Missing("NULL parameters received.")))
    return false;
  std::string strPath;
  if (!polsett::ImportPathUtf8(call, pwszImportFile, strPath)) return false;
  polsett::ImportCheckRules rules;
  rules.dwExportType = acpolset::EXPORT_TYPE_WEBCON_USERS;
  rules.eVersions = polsett::VersionRules::Settings;
  polsett::ImportVersions versions;
  try {
    if (!polsett::CheckImportFile(call, strPath, rules, versions)) return false;
  } catch (const CppSQLite3Exception& e) {
    return FailImport(call, call.Statement().c_str(), e);
  }
  dbscope::CSqliteFile admin;
  if (!admin.Open(DB_TYPE_ADMIN_SETTINGS, pdwError)) {
    call.Log(DBLOG_ERROR, "OpenDatabase failed.");
    polsett::CloseExportFile(file);
    return false;
  }
  const char* pszStatement = "";
  try {
    const bool bImported =
        ImportUsers(call, *admin.get(), versions.bPasswordsPlain, pszStatement);
    polsett::CloseExportFile(file);
    if (!bImported) return false;
  } catch (const CppSQLite3Exception& e) {
    return FailImport(call, pszStatement, e);
  }
  return call.Succeed();
}

}  // namespace

bool WINAPI DBImportWebConUser(const WCHAR* pwszImportFile, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError,
                       [&] { return ImportUsers(site, pwszImportFile, pdwError); });
}
