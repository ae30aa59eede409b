// The web-console users of an export file into "hestoril.db" (export 114).
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "acadmnst/acadmnst.h"
#include "acadmnst/webusers_fileusers.h"
#include "acadmnst/widetext.h"
#include "acpolset/acpolset.h"
#include "internal/internal.h"
#include "polsett/exports/exports.h"
#include "shared/dblog.h"
#include "shared/dbscope.h"
#include "shared/exportentry.h"
#include "shared/exportguard.h"
#include "shared/sqlformat.h"

using polsett::SectionCall;

namespace {

constexpr int kPendingAdded = 32;
constexpr int kPendingUpdated = 64;

// Prepared once for the whole file. Only these texts are logged: the
// values hold the password.
constexpr char kStoredNames[] = "select Username, UserType from WebConUsers order by UserType asc;";
constexpr char kUpdateUser[] =
    "update WebConUsers set Password = ?, UserType = ?, UserStatus = ?, PendingTask = ?, "
    "EmailId = ?, TempPassword = ?, IsTempPwdAuthenticated = ?, IsAdminEmailIdSet = ? where "
    "Username = ?;";
constexpr char kInsertUser[] =
    "insert into WebConUsers(Username, UserGUID, Password, UserType, UserStatus, PendingTask, "
    "EmailId, TempPassword, IsTempPwdAuthenticated, IsAdminEmailIdSet) values (?, ?, ?, ?, ?, "
    "?, ?, ?, ?, ?);";

// The stored users by name, read once for the whole import. A file user is
// the stored user of the same name without regard to ASCII case, the first
// in UserType order, as FindStoredUserName finds it; the users the import
// adds are found as well. (The store keeps its names apart without regard
// to case, so one name has one user.)
class StoredUsers {
 public:
  struct User {
    std::string strBlobText;  // the stored Username, as SQL compares it
    std::u16string wstrName;
    bool bAdministrator;  // UserType 0: never changed by a file
  };

  explicit StoredUsers(CppSQLite3DB& admin) {
    for (CppSQLite3Query rows = admin.runQuery(kStoredNames); !rows.atEnd(); rows.nextRow()) {
      const char* pszStored = rows.fieldText(0);
      std::string strStored = pszStored != nullptr ? pszStored : "";
      std::u16string wstrName = WideFromBlobText(strStored.c_str());
      Add({std::move(strStored), std::move(wstrName), rows.getInt64Field(1) == 0});
    }
  }

  const User* Find(const std::u16string& wstrWanted) const {
    const auto found = m_byName.find(Folded(wstrWanted));
    if (found == m_byName.end()) return nullptr;
    const User& user = m_users[found->second];
    DBLOG(DBLOG_DEBUG, "Username Matched (%S) => (From DB: %S)", wstrWanted.c_str(),
          user.wstrName.c_str());
    return &user;
  }

  // Keeps the first user of a name.
  void Add(User user) {
    if (m_byName.emplace(Folded(user.wstrName), m_users.size()).second)
      m_users.push_back(std::move(user));
  }

 private:
  static std::u16string Folded(std::u16string wstrName) {
    UpperAsciiLetters(wstrName);
    return wstrName;
  }

  std::vector<User> m_users;
  std::unordered_map<std::u16string, size_t> m_byName;
};

// Runs a prepared statement with its values in order, ready for the next.
void RunBound(CppSQLite3Statement& statement, const mirelund_sql::SqlValues& values) {
  for (size_t i = 0; i < values.size(); ++i) {
    const int nParam = static_cast<int>(i) + 1;
    if (values[i].IsText())
      statement.bind(nParam, values[i].Text());
    else
      statement.bind(nParam, static_cast<int64_t>(values[i].RawBits()));
  }
  statement.runStatement();
  statement.reset();
}

void UpdateUser(CppSQLite3Statement& update, const FILE_WEBCON_USER& user,
                const std::string& strStoredName) {
  RunBound(update, {user.strPassword, user.nType, user.nStatus, kPendingUpdated, user.strEmail,
                    user.strTempPassword, user.nTempPasswordAuthenticated, user.nAdminEmailSet,
                    strStoredName});
}

void InsertUser(CppSQLite3Statement& insert, const FILE_WEBCON_USER& user) {
  RunBound(insert, {user.strNameText, user.strGuid, user.strPassword, user.nType, user.nStatus,
                    kPendingAdded, user.strEmail, user.strTempPassword,
                    user.nTempPasswordAuthenticated, user.nAdminEmailSet});
}

// Every user of the file in file order, in one transaction that holds the
// write lock from its start, so a file is imported whole or not at all: a
// known user is updated (an administrator of this server, UserType 0, is
// left as it is), a new one inserted. Database errors throw; pszStatement
// names the statement (without values) that was running.
void WriteUsers(SectionCall& call, CppSQLite3DB& admin,
                const std::vector<FILE_WEBCON_USER>& vtUsers, const char*& pszStatement) {
  dbscope::CSqliteTransaction transaction(&admin, dbscope::kImmediateTransaction);
  pszStatement = kStoredNames;
  StoredUsers stored(admin);
  CppSQLite3Statement update = admin.prepareStatement(kUpdateUser);
  CppSQLite3Statement insert = admin.prepareStatement(kInsertUser);
  for (const FILE_WEBCON_USER& user : vtUsers) {
    const StoredUsers::User* pStored = stored.Find(user.wstrName);
    if (pStored != nullptr && pStored->bAdministrator) {
      call.LogWide(DBLOG_WARN, "User (%S) is an administrator of this server; not changed.",
                   pStored->wstrName);
      continue;
    }
    pszStatement = pStored != nullptr ? kUpdateUser : kInsertUser;
    call.Log(DBLOG_DEBUG, "import Query: %s", pszStatement);
    if (pStored != nullptr) {
      UpdateUser(update, user, pStored->strBlobText);
    } else {
      InsertUser(insert, user);
      stored.Add({user.strNameText, user.wstrName, false});
    }
  }
  transaction.Commit();
}

// Every user of the file is read and checked before the first is written;
// false (code set) for a file that is not imported.
bool ImportUsers(SectionCall& call, CppSQLite3DB& admin, bool bPasswordsPlain,
                 const char*& pszStatement) {
  pszStatement = "select * from WebConUsers where UserType is not 0;";
  std::vector<FILE_WEBCON_USER> vtUsers;
  if (!ReadFileWebConUsers(call, bPasswordsPlain, vtUsers)) return false;
  if (!vtUsers.empty()) WriteUsers(call, admin, vtUsers, pszStatement);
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
