// The web-console users of an export file into "hestoril.db" (export 114).
#include <string>

#include "acadmnst/webusers.h"
#include "acadmnst/acadmnst.h"
#include "acadmnst/widetext.h"
#include "acpolset/acpolset.h"
#include "shared/dbcipher.h"
#include "internal/internal.h"
#include "polsett/exports/exports.h"
#include "shared/dbscope.h"
#include "shared/exportguard.h"
#include "shared/exportentry.h"

using polsett::SectionCall;

namespace {

// The buffers the users of older releases were read into: a longer text
// cannot have come from them.
constexpr size_t kMaxNameBytes = 1024;
constexpr size_t kMaxPlainPasswordBytes = 520;
constexpr DWORD kPendingAdded = 32;
constexpr DWORD kPendingUpdated = 64;

constexpr char kUpdateUser[] =
    "update WebConUsers set Password = %Q, UserType = %d, UserStatus = %d, PendingTask = %lu, "
    "EmailId = %Q, TempPassword = %Q, IsTempPwdAuthenticated = %d, IsAdminEmailIdSet = %d where "
    "Username = %Q;";
constexpr char kInsertUser[] =
    "insert into WebConUsers(Username, UserGUID, Password, UserType, UserStatus, PendingTask, "
    "EmailId, TempPassword, IsTempPwdAuthenticated, IsAdminEmailIdSet) values (%Q, %Q, %Q, %d, "
    "%d, %lu, %Q, %Q, %d, %d);";

// One user of the file, as it will be written.
struct FileUser {
  std::u16string wstrName;
  std::string strNameText;  // Username as the file stores it
  std::string strGuid;
  std::string strPassword;  // the stored form: the cipher text's blob text
  int nType = 0;
  int nStatus = 0;
  std::string strEmail;
  std::string strTempPassword;
  int nTempPasswordAuthenticated = 0;
  int nAdminEmailSet = 0;
};

bool FailUser(SectionCall& call, const char* pszWhy) {
  call.Log(DBLOG_ERROR, "%s", pszWhy);
  call.SetError(ERR_MIRELUND_INVALID_PARAM);
  return false;
}

// The stored form of a plain-text password of an older file.
bool EncryptPlainPassword(SectionCall& call, const char* pszStored, std::string& strPassword) {
  std::u16string wstrPlain;
  if (!WideFromBoundedBlobText(pszStored, kMaxPlainPasswordBytes, wstrPlain))
    return FailUser(call, "Password of the file is longer than 520 bytes.");
  wstrPlain.resize(wstrPlain.find(u'\0') == std::u16string::npos ? wstrPlain.size()
                                                                  : wstrPlain.find(u'\0'));
  std::u16string wstrCipher;
  const bool bEncrypted = EncryptDataW(wstrPlain.c_str(), wstrCipher);
  WipeText(wstrPlain);
  if (!bEncrypted) return FailUser(call, "EncryptDataW() Failed.");
  strPassword = EncodeWideText(wstrCipher);
  return true;
}

// True when the user list can read the stored password back: its blob
// text holds a cipher text of this server's key.
bool Decipherable(const std::string& strStored) {
  try {
    std::u16string wstrPlain;
    const bool bDeciphered = DecryptDataW(WideFromBlobText(strStored.c_str()).c_str(), wstrPlain);
    WipeText(wstrPlain);
    return bDeciphered;
  } catch (const CppSQLite3Exception&) {
    return false;  // not even a blob text
  }
}

// A password the user list cannot decipher would make the whole list
// unreadable from then on: every enciphered password of the file is tested
// before the first user is written, and one that fails refuses the file
// (code 1).
bool AllPasswordsDecipher(SectionCall& call, CppSQLite3Table& rows) {
  for (int nRow = 0; nRow < rows.numRows(); ++nRow) {
    rows.setRow(nRow);
    if (!Decipherable(rows.getStringField("Password")))
      return FailUser(call, "Password of the file is not a cipher text of this server.");
  }
  return true;
}

// The row's user; false (code 1) for one that cannot have come from a
// server.
bool ReadFileUser(SectionCall& call, CppSQLite3Table& rows, bool bEmailColumns,
                  bool bPasswordsPlain, FileUser& user) {
  user.strNameText = rows.getStringField("Username");
  if (!WideFromBoundedBlobText(user.strNameText.c_str(), kMaxNameBytes, user.wstrName))
    return FailUser(call, "User name of the file is longer than 1024 bytes.");
  user.strGuid = rows.getStringField("UserGUID");
  user.nType = rows.getIntField("UserType");
  user.nStatus = rows.getIntField("UserStatus");
  if (bEmailColumns) {
    user.strEmail = rows.getStringField("EmailId");
    user.strTempPassword = rows.getStringField("TempPassword");
    user.nTempPasswordAuthenticated = rows.getIntField("IsTempPwdAuthenticated");
    user.nAdminEmailSet = rows.getIntField("IsAdminEmailIdSet");
  }
  if (!bPasswordsPlain) {
    user.strPassword = rows.getStringField("Password");
    return true;
  }
  return EncryptPlainPassword(call, rows.getStringField("Password"), user.strPassword);
}

// The statement that writes one user, and its text without values.
struct UserStatement {
  std::string strSql;
  const char* pszTemplate = nullptr;  // null: the user is not written
};

// An update of the stored user of the same name, or an insert. None for a
// stored user of UserType 0, which a file never changes.
UserStatement StatementFor(SectionCall& call, CppSQLite3DB& admin, const FileUser& user) {
  STORED_USER_NAME stored;
  if (FindStoredUserName(&admin, user.wstrName, stored) != UserMatch::Found) {
    return {mirelund_sql::FormatSql(
                kInsertUser, {user.strNameText, user.strGuid, user.strPassword, user.nType,
                              user.nStatus, kPendingAdded, user.strEmail, user.strTempPassword,
                              user.nTempPasswordAuthenticated, user.nAdminEmailSet}),
            kInsertUser};
  }
  const std::string strType = mirelund_sql::FormatSql(
      "select UserType from WebConUsers where Username = %Q;", {stored.strBlobText});
  if (admin.runScalar(strType.c_str()) == 0) {
    call.LogWide(DBLOG_WARN, "User (%S) is an administrator of this server; not changed.",
                 stored.wstrName);
    return {};
  }
  return {mirelund_sql::FormatSql(
              kUpdateUser, {user.strPassword, user.nType, user.nStatus, kPendingUpdated,
                            user.strEmail, user.strTempPassword, user.nTempPasswordAuthenticated,
                            user.nAdminEmailSet, stored.strBlobText}),
          kUpdateUser};
}

// One user in a transaction of its own. Only the statement's text is
// logged: its values hold the password.
void WriteUser(SectionCall& call, CppSQLite3DB& admin, const UserStatement& statement) {
  dbscope::CSqliteTransaction transaction(&admin);
  call.Log(DBLOG_DEBUG, "import Query: %s", statement.pszTemplate);
  admin.runStatement(statement.strSql.c_str());
  transaction.Commit();
}

// Every user of the file in file order; false (code set) at the first that
// cannot be written. Database errors throw; pszStatement names the
// statement (without values) that was running.
bool ImportUsers(SectionCall& call, CppSQLite3DB& admin, bool bPasswordsPlain,
                 const char*& pszStatement) {
  pszStatement = "select * from WebConUsers where UserType != 0;";
  CppSQLite3Table rows = call.Load("select * from WebConUsers where UserType != %d;", {0});
  if (rows.numRows() == 0) {
    call.Log(DBLOG_INFO, "TABLE_NAME_WEB_CONSOLE_USERS table is empty.");
    return true;
  }
  const bool bEmailColumns = IsColumnExists(&call.Db(), "WebConUsers", "EmailId");
  if (bEmailColumns) call.Log(DBLOG_DEBUG, "WEBCON_USERS_COL_EMAIL_ID column is exist.");
  if (!bPasswordsPlain && !AllPasswordsDecipher(call, rows)) return false;
  for (int nRow = 0; nRow < rows.numRows(); ++nRow) {
    rows.setRow(nRow);
    FileUser user;
    if (!ReadFileUser(call, rows, bEmailColumns, bPasswordsPlain, user)) return false;
    pszStatement = "select Username from WebConUsers order by UserType asc;";
    const UserStatement statement = StatementFor(call, admin, user);
    if (statement.pszTemplate == nullptr) continue;
    pszStatement = statement.pszTemplate;
    WriteUser(call, admin, statement);
  }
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
