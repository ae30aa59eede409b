// The web-console users carried between two servers in an export file
// (exports 113 and 114): the second server is this one with its users
// replaced after the export. Files of older releases are made by hand.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "acadmnst/acadmnst.h"
#include "acadmnst/widetext.h"
#include "shared/dbcipher.h"
#include "log_env.h"
#include "path_swap.h"
#include "store_fixture.h"

namespace admin_store_test {
namespace {

// One stored or file row of WebConUsers.
struct UserRow {
  std::u16string wstrName;
  std::u16string wstrPassword;  // plain; stored encrypted unless bPlain
  int nType = 1;
  bool bPlain = false;
  std::string strGuid = "file-guid";
};

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? "''" : std::string(1, c);
  return out + "'";
}

// The password as "hestoril.db" stores it: the cipher text's blob text.
std::string StoredPassword(const std::u16string& wstrPlain) {
  std::u16string wstrCipher;
  EXPECT_TRUE(EncryptDataW(wstrPlain.c_str(), wstrCipher));
  return EncodeWideText(wstrCipher);
}

std::u16string PlainPassword(const std::string& strStored) {
  std::u16string wstrPlain;
  EXPECT_TRUE(DecryptDataW(WideFromBlobText(strStored.c_str()).c_str(), wstrPlain));
  return wstrPlain;
}

std::string InsertUser(const UserRow& user, bool bEmailColumns = true) {
  const std::string strPassword =
      user.bPlain ? EncodeWideText(user.wstrPassword) : StoredPassword(user.wstrPassword);
  const std::string strValues = Quoted(EncodeWideText(user.wstrName)) + ", " + Quoted(user.strGuid) +
                                ", " + Quoted(strPassword) + ", " + std::to_string(user.nType) +
                                ", 1, 0";
  if (!bEmailColumns) return "insert into WebConUsers values (" + strValues + ");";
  return "insert into WebConUsers values (" + strValues +
         ", 'who@example.com', 'tmp-cipher', 1, 1, 7, 3);";
}

constexpr char kOldLayout[] =
    "create table WebConUsers (Username blob PRIMARY KEY, UserGUID varchar NOT NULL, Password "
    "blob NOT NULL, UserType integer NOT NULL, UserStatus integer NOT NULL, PendingTask integer "
    "NOT NULL);";

// Every column of WebConUsers in its SQL literal form, the password as it
// is stored.
constexpr char kQuotedUserColumns[] =
    "quote(Username), quote(UserGUID), Password, quote(UserType), quote(UserStatus), "
    "quote(PendingTask), quote(EmailId), quote(TempPassword), quote(IsTempPwdAuthenticated), "
    "quote(IsAdminEmailIdSet), quote(LockTime), quote(LoginAttempts)";

// A text back from its SQL literal.
std::string Unquoted(const std::string& strLiteral) {
  std::string out;
  for (size_t i = 1; i + 1 < strLiteral.size(); ++i) {
    out += strLiteral[i];
    if (strLiteral[i] == '\'' && strLiteral[i + 1] == '\'') ++i;
  }
  return out;
}

// Counts the statements that the connections opened from its making to its
// end start on "hestoril.db" and that begin with one of the prefixes given.
class AdminStatements {
 public:
  explicit AdminStatements(std::vector<std::string> vtPrefixes) {
    Prefixes() = std::move(vtPrefixes);
    Counts().assign(Prefixes().size(), 0);
    sqlite3_auto_extension(reinterpret_cast<void (*)(void)>(&Trace));
  }
  ~AdminStatements() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)(void)>(&Trace)); }
  AdminStatements(const AdminStatements&) = delete;
  AdminStatements& operator=(const AdminStatements&) = delete;

  // Started statements by prefix, in the order given.
  std::vector<int> Started() const { return Counts(); }

 private:
  static std::vector<std::string>& Prefixes() {
    static std::vector<std::string> vtPrefixes;
    return vtPrefixes;
  }
  static std::vector<int>& Counts() {
    static std::vector<int> vtCounts;
    return vtCounts;
  }
  static int OnStatement(unsigned, void*, void* pStmt, void* pSql) {
    const char* pszFile =
        sqlite3_db_filename(sqlite3_db_handle(static_cast<sqlite3_stmt*>(pStmt)), "main");
    const std::string strFile = pszFile != nullptr ? pszFile : "";
    if (strFile.size() < 11 || strFile.compare(strFile.size() - 11, 11, "hestoril.db") != 0)
      return 0;
    const std::string strSql = static_cast<const char*>(pSql);
    for (size_t i = 0; i < Prefixes().size(); ++i)
      if (strSql.rfind(Prefixes()[i], 0) == 0) ++Counts()[i];
    return 0;
  }
  static int Trace(sqlite3* pDB, const char**, const sqlite3_api_routines*) {
    sqlite3_trace_v2(pDB, SQLITE_TRACE_STMT, &OnStatement, nullptr);
    return SQLITE_OK;
  }
};

class WebUsersTransfer : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    fs::create_directories(ServerEnvironment::Root() / "temp");
    DWORD dwError = 0;
    CppSQLite3DB db;
    db.open(DbPath().c_str());
    ASSERT_TRUE(CreateAdminSettTable(&db, TABLE_ID_WEBCON_USERS, &dwError));
  }

  static void Store(const std::vector<UserRow>& users) {
    std::string strSql = "BEGIN TRANSACTION; delete from WebConUsers;";
    for (const UserRow& user : users) strSql += InsertUser(user);
    Exec(strSql + "COMMIT TRANSACTION;");
  }

  // Export 113 into path_; the file's path.
  fs::path Export() {
    DWORD dwError = 99;
    EXPECT_TRUE(DBExportWebConUser(path_, MAX_PATH, &dwError));
    EXPECT_EQ(dwError, 0u);
    return fs::path(plat::ToUtf8(path_));
  }

  // A file of an older release: its version, its layout, its users. Not
  // bConstrained: a hand-made file, its columns without NOT NULL.
  static fs::path MakeFile(const char* pszVersion, bool bEmailColumns,
                           const std::vector<UserRow>& users, bool bConstrained = true) {
    const fs::path path = ServerEnvironment::Root() / "temp" / "userex-made.tmp";
    fs::remove(path);
    CppSQLite3DB db;
    db.open(path.c_str());
    db.runStatement(
        "create table ORVExportDB (ExportType integer PRIMARY KEY NOT NULL,ORVVersion varchar "
        "NOT NULL );");
    db.runStatement(("insert into ORVExportDB values (5, " + Quoted(pszVersion) + ");").c_str());
    std::string strLayout =
        bEmailColumns ? FindAdminSettTable(TABLE_ID_WEBCON_USERS)->pszCreateSql : kOldLayout;
    for (size_t nAt; !bConstrained && (nAt = strLayout.find(" NOT NULL")) != std::string::npos;)
      strLayout.erase(nAt, 9);
    db.runStatement(strLayout.c_str());
    db.runStatement("BEGIN TRANSACTION;");
    for (const UserRow& user : users) db.runStatement(InsertUser(user, bEmailColumns).c_str());
    db.runStatement("COMMIT TRANSACTION;");
    return path;
  }

  static DWORD Import(const fs::path& path, bool bExpected) {
    DWORD dwError = 99;
    EXPECT_EQ(DBImportWebConUser(plat::ToU16(path.string()).c_str(), &dwError), bExpected);
    return dwError;
  }

  // Name, GUID, plain password, type, pending task, lock time, e-mail of
  // each stored user, by name.
  static Rows StoredUsers() {
    Rows rows = Select(
        "select Username, UserGUID, Password, UserType, PendingTask, LockTime, EmailId, "
        "IsTempPwdAuthenticated from WebConUsers;");
    for (Row& row : rows) {
      row[0] = plat::ToUtf8(StoredWide(row[0]));
      row[2] = plat::ToUtf8(PlainPassword(row[2]));
    }
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  // Runs an SQL "set" clause on the file's row of one user.
  static void AlterUser(const fs::path& file, const std::u16string& wstrName,
                        const std::string& strSet) {
    CppSQLite3DB db;
    db.open(file.c_str());
    db.runStatement(("update WebConUsers set " + strSet + " where Username = " +
                     Quoted(EncodeWideText(wstrName)) + ";")
                        .c_str());
  }

  // The texts of every stored user as the user list (export 60, module 6)
  // reads them back, and as its rows hold them: GUID, plain password,
  // e-mail, temporary password; sorted. The two differ where the list cuts
  // a text to its field.
  static Rows ListedTexts() {
    Read list(HESTORIL_MODULE_ID_WEBCON_USERS);
    EXPECT_TRUE(list.ok) << "the user list does not read, error " << list.error;
    Rows rows;
    if (!list.ok) return rows;
    for (const WEBCON_USER_INFO& user : list.As<std::vector<WEBCON_USER_INFO>>()) {
      rows.push_back({std::string(user.UserGUID, strnlen(user.UserGUID, sizeof(user.UserGUID))),
                      plat::ToUtf8(GET_WIDE(user.Password)),
                      std::string(user.EmailId, strnlen(user.EmailId, sizeof(user.EmailId))),
                      plat::ToUtf8(GET_WIDE(user.TempPassword))});
    }
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  static Rows StoredTexts() {
    Rows rows = Select("select UserGUID, Password, EmailId, TempPassword from WebConUsers;");
    for (Row& row : rows) row[1] = plat::ToUtf8(PlainPassword(row[1]));
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  // Every stored user, every column in its SQL literal form (so a value's
  // type shows) but the password, given as its plain text; sorted.
  static Rows LiveRows() {
    Rows rows = Select(std::string("select ") + kQuotedUserColumns + " from WebConUsers;");
    for (Row& row : rows) row[2] = plat::ToUtf8(PlainPassword(row[2]));
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  WCHAR path_[MAX_PATH] = {};
};

// What an import that succeeded must have made of the live rows before
// it, row by row, under the import's conversions: each file user whose
// UserType is not 0, in file order, updates the stored user of the same
// name in any ASCII case (its password, type, status, e-mail columns;
// PendingTask 64; name, GUID and lock state kept) unless that one is of
// UserType 0, or is inserted (Username and GUID as the file has them,
// PendingTask 32, no lock state). Texts are taken as text, NULL as an
// empty text; a file without EmailId gives empty texts and zero flags;
// a plain password (files before 7.0) arrives enciphered.
Rows ImportedRows(const fs::path& file, bool bPlain, Rows live) {
  CppSQLite3DB db;
  db.open(file.c_str());
  const bool bEmail = db.runScalar("select count(*) from pragma_table_info('WebConUsers') where "
                                   "name = 'EmailId';") != 0;
  const std::string strEmail =
      bEmail ? "quote(coalesce(cast(EmailId as text), '')), quote(coalesce(cast(TempPassword as "
               "text), '')), quote(IsTempPwdAuthenticated), quote(IsAdminEmailIdSet)"
             : "quote(''), quote(''), '0', '0'";
  CppSQLite3Table rows = db.loadTable(
      ("select cast(Username as text), quote(coalesce(cast(UserGUID as text), '')), Password, "
       "quote(UserType), quote(UserStatus), " + strEmail +
       " from WebConUsers where UserType is not 0;")
          .c_str());
  for (int r = 0; r < rows.numRows(); ++r) {
    rows.setRow(r);
    const std::string strName = rows.getStringField(0);
    const std::string strPassword = rows.getStringField(2);
    Row values = {Quoted(strName), rows.fieldText(1),
                  plat::ToUtf8(bPlain ? DecodeWideText(strPassword.c_str())
                                      : PlainPassword(strPassword)),
                  rows.fieldText(3), rows.fieldText(4), "32", rows.fieldText(5),
                  rows.fieldText(6), rows.fieldText(7), rows.fieldText(8), "0", "0"};
    const std::u16string wstrName = WideFromBlobText(strName.c_str());
    auto stored = std::find_if(live.begin(), live.end(), [&](const Row& row) {
      return EqualIgnoringAsciiCase(WideFromBlobText(Unquoted(row[0]).c_str()), wstrName);
    });
    if (stored == live.end()) {
      live.push_back(values);
    } else if ((*stored)[3] != "0") {
      for (size_t c : {2, 3, 4, 6, 7, 8, 9}) (*stored)[c] = values[c];
      (*stored)[5] = "64";
    }
  }
  std::sort(live.begin(), live.end());
  return live;
}

TEST_F(WebUsersTransfer, UsersMoveToAnotherServer) {
  Store({{u"Root", u"Root-Secret-0", 0}, {u"Operator", u"Op-Secret-1", 1},
         {u"Viewer", u"View-Secret-2", 2}, {u"root2", u"Root2-Secret-3", 1}});
  const fs::path file = Export();
  {
    CppSQLite3DB db;
    db.open(file.c_str());
    EXPECT_EQ(db.runScalar("select ExportType from ORVExportDB;"), 5);
    EXPECT_EQ(db.runScalar("select count(*) from WebConUsers where UserType = 0;"), 0);
    EXPECT_EQ(db.runScalar("select count(*) from WebConUsers;"), 3);
  }

  // The other server: its own administrator, and a case variant of one of
  // the file's users with a lock state of its own.
  Store({{u"ROOT2", u"Local-Admin-Pw", 0, false, "local-admin"},
         {u"OPERATOR", u"Old-Pw", 2, false, "local-op"}});
  Exec("update WebConUsers set LockTime = 99 where UserGUID = 'local-op';");
  const size_t nLogBefore = log_test::LogEnvironment::Text().size();
  EXPECT_EQ(Import(file, true), 0u);

  EXPECT_EQ(StoredUsers(),
            (Rows{{"OPERATOR", "local-op", "Op-Secret-1", "1", "64", "99", "who@example.com", "1"},
                  {"ROOT2", "local-admin", "Local-Admin-Pw", "0", "0", "7", "who@example.com",
                   "1"},
                  {"Viewer", "file-guid", "View-Secret-2", "2", "32", "0", "who@example.com",
                   "1"}}));
  const std::string strLog = log_test::LogEnvironment::Text().substr(nLogBefore);
  EXPECT_NE(strLog.find("not changed"), std::string::npos);
  // Neither the texts nor their stored forms reach the log.
  for (const char16_t* wstrSecret : {u"Op-Secret-1", u"View-Secret-2", u"Root2-Secret-3"}) {
    EXPECT_EQ(strLog.find(plat::ToUtf8(wstrSecret)), std::string::npos);
    EXPECT_EQ(strLog.find(EncodeWideText(wstrSecret)), std::string::npos);
  }
  EXPECT_EQ(strLog.find("tmp-cipher"), std::string::npos);
  for (const Row& row : Select("select Password from WebConUsers;"))
    EXPECT_EQ(strLog.find(row[0]), std::string::npos);
}

// The file holds every user's enciphered password: only its owner may read
// it, whatever the umask of the process.
TEST_F(WebUsersTransfer, ExportFileIsOwnerOnly) {
  Store({{u"Operator", u"Op-Secret-1", 1}});
  const mode_t before = umask(022);
  const fs::path file = Export();
  umask(before);
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

// Files from before "7.0" hold plain passwords, which are stored encrypted;
// from "7.0" on (also "10.0") the password is taken as it is.
TEST_F(WebUsersTransfer, PasswordsOfOlderFilesAreEncrypted) {
  struct Case {
    const char* pszVersion;
    bool bEmailColumns;
    bool bPlainInFile;
  };
  const Case cases[] = {
      {"6.4", true, true}, {"6.4", false, true}, {"", true, true},
      {"7.0", true, false}, {"10.0", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pszVersion) + (c.bEmailColumns ? "" : " without EmailId"));
    Store({});
    const fs::path file =
        MakeFile(c.pszVersion, c.bEmailColumns, {{u"Old", u"Plain-Pw", 1, c.bPlainInFile}});
    if (std::string(c.pszVersion) == "10.0") {
      // Newer than the product: refused, nothing stored.
      EXPECT_EQ(Import(file, false), 16u);
      EXPECT_TRUE(Select("select * from WebConUsers;").empty());
      continue;
    }
    EXPECT_EQ(Import(file, true), 0u);
    const Rows rows = StoredUsers();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][2], "Plain-Pw");
    EXPECT_EQ(rows[0][6], c.bEmailColumns ? "who@example.com" : "");
    EXPECT_EQ(rows[0][7], c.bEmailColumns ? "1" : "0");
  }
}

// Hostile and odd files, made by hand (no NOT NULL), each the same five
// users with values of the third changed. A file holding a user that
// cannot have come from a server is refused whole (1) before its first user
// is written, so the valid users before the third are not kept either:
// values that do not decipher would leave the user list unreadable, a
// UserType that is no integer of the known types would make an
// administrator, integers past their one-byte fields would be read back as
// other values, and so would texts longer than the fields the user list
// reads them into (a password cut to 99 characters no longer logs in).
// Every file that is taken leaves exactly the rows its users make
// (ImportedRows), and the user list reads each of their texts back whole.
TEST_F(WebUsersTransfer, HostileFiles) {
  struct Case {
    const char* pszVersion;  // "6.4": plain passwords; "6.4-": and without EmailId
    std::string strSet;      // SQL set clause on the third user's row
    bool bRefused;
  };
  const std::string strCipher = Quoted(StoredPassword(u"Pw-3"));
  const auto text = [](size_t nChars, char16_t wc) {
    return Quoted(EncodeWideText(std::u16string(nChars, wc)));
  };
  // A password of nChars characters, the last of them a pair of UTF-16
  // units (four UTF-8 bytes), as a server stores it.
  const auto cipherEndingInPair = [](size_t nChars) {
    return Quoted(StoredPassword(std::u16string(nChars - 1, u'p') + u"\U0001F511"));
  };
  const Case cases[] = {
      {"7.0", "Password = " + Quoted(EncodeWideText(u"plain-pw")), true},
      {"7.0", "Password = " + Quoted("zz not a blob text"), true},
      {"7.0", "Password = " + Quoted(StoredPassword(u"Pw-3").substr(0, 8)), true},
      {"7.0", "Password = NULL", true},
      {"7.0", "Password = x'00'", true},
      {"7.0", "Password = cast(" + strCipher + " as blob)", true},
      {"7.0", "Password = -1", true},
      {"7.0", "Password = 2.5", true},
      {"6.4", "Password = NULL", true},
      {"6.4", "Password = x'00'", true},
      {"6.4", "Password = -1", true},
      {"6.4", "Password = 'a' || char(1) || 'b'", true},
      {"6.4", "Password = " + text(261, u'p'), true},
      {"7.0", "Username = " + text(513, u'n'), true},
      {"6.4", "Username = " + text(513, u'n'), true},
      {"7.0", "Username = NULL", true},
      {"7.0", "UserType = 'abc'", true},
      {"7.0", "UserType = x'01'", true},
      {"7.0", "UserType = zeroblob(100000)", true},
      {"7.0", "UserType = printf('%.*c', 100000, 'x')", true},
      {"7.0", "UserType = '1; delete from WebConUsers;'", true},
      {"7.0", "UserType = NULL", true},
      {"7.0", "UserType = 1.5", true},
      {"7.0", "UserType = 5", true},
      {"7.0", "UserType = -1", true},
      {"7.0", "UserType = 256", true},
      {"7.0", "UserType = 9223372036854775807", true},
      {"7.0", "UserStatus = 9223372036854775807", true},
      {"7.0", "UserStatus = 256", true},
      {"7.0", "UserStatus = -1", true},
      {"7.0", "UserStatus = 'abc'", true},
      {"7.0", "UserStatus = NULL", true},
      {"6.4-", "UserStatus = 4294967296", true},
      {"7.0", "IsTempPwdAuthenticated = 9223372036854775807", true},
      {"7.0", "IsTempPwdAuthenticated = 'yes'", true},
      {"7.0", "IsAdminEmailIdSet = -1", true},
      {"7.0", "IsAdminEmailIdSet = 2147483648", true},
      // Texts one past the fields of the user record (WEBCON_USER_INFO).
      {"7.0", "UserGUID = printf('%.*c', 40, 'g')", true},
      {"7.0", "EmailId = printf('%.*c', 350, 'e')", true},
      {"7.0", "TempPassword = '12345678901'", true},
      {"7.0", "TempPassword = '123456789' || char(128273)", true},  // 11 units in 13 bytes
      {"7.0", "Password = " + Quoted(StoredPassword(std::u16string(100, u'p'))), true},
      {"7.0", "Password = " + cipherEndingInPair(99), true},  // 100 units
      {"6.4", "Password = " + text(100, u'p'), true},
      {"6.4", "Password = " + text(260, u'p'), true},
      // Taken: values at their limits, numbers and blobs in text columns
      // (as their texts), and the types a server gives.
      {"7.0", "", false},
      {"6.4", "", false},
      {"6.4-", "", false},
      {"6.4", "Username = " + text(512, u'n'), false},
      {"6.4", "Password = " + text(99, u'p'), false},
      {"7.0", "Password = " + cipherEndingInPair(98), false},  // 99 units in 101 bytes
      {"7.0",
       "UserGUID = printf('%.*c', 39, 'g'), EmailId = printf('%.*c', 349, 'e'), TempPassword = "
       "'12345678' || char(128273)",
       false},
      {"7.0", "Password = 'x'", false},  // a server's empty password
      {"7.0", "UserType = 4, UserStatus = 255, IsTempPwdAuthenticated = 255", false},
      {"7.0", "UserType = '2', UserStatus = 0, IsAdminEmailIdSet = 0", false},
      {"7.0", "UserType = 0", false},
      {"7.0", "EmailId = 12345, TempPassword = x'41424300', UserGUID = 42", false},
      {"7.0", "EmailId = NULL, TempPassword = NULL, UserGUID = NULL", false},
      {"7.0", "PendingTask = 'x', LockTime = NULL, LoginAttempts = x'00'", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pszVersion) + ": " + c.strSet.substr(0, 80));
    const bool bPlain = c.pszVersion[0] == '6';
    // The stored administrator and a user the file updates, with a lock
    // state of its own.
    Store({{u"Root", u"Root-Pw", 0}, {u"Kept", u"Pw-0", 1}});
    Exec("update WebConUsers set LockTime = 99, PendingTask = 5 where UserType = 1;");
    const Rows before = LiveRows();
    const fs::path file = MakeFile(bPlain ? "6.4" : "7.0", std::string(c.pszVersion) != "6.4-",
                                   {{u"First", u"Pw-1", 1, bPlain}, {u"Second", u"Pw-2", 2, bPlain},
                                    {u"Third", u"Pw-3", 3, bPlain}, {u"KEPT", u"Pw-4", 4, bPlain},
                                    {u"root", u"Pw-5", 1, bPlain}},
                                   false);
    if (!c.strSet.empty()) AlterUser(file, u"Third", c.strSet);
    DWORD dwError = 99;
    const size_t nLogBefore = log_test::LogEnvironment::Text().size();
    const bool bImported = DBImportWebConUser(plat::ToU16(file.string()).c_str(), &dwError);
    EXPECT_EQ(bImported, !c.bRefused);
    try {
      if (!bImported) {
        EXPECT_EQ(dwError, 1u);
        EXPECT_EQ(LiveRows(), before);
        // The line names the user by its place in the file, and the column.
        const std::string strColumn = c.strSet.substr(0, c.strSet.find(' '));
        EXPECT_NE(log_test::LogEnvironment::Text().substr(nLogBefore).find(
                      "User 3 of the file: " + strColumn),
                  std::string::npos);
        continue;
      }
      EXPECT_EQ(dwError, 0u);
      EXPECT_EQ(LiveRows(), ImportedRows(file, bPlain, before));
      EXPECT_EQ(ListedTexts(), StoredTexts());
    } catch (const CppSQLite3Exception& e) {
      ADD_FAILURE() << "the rows do not read back: " << e.message();
    }
  }
}

// An import reads the stored users once and writes the whole file in one
// transaction that takes the write lock at its start: a look through every
// stored user and a transaction for each user of the file made an import
// grow with the square of its users (10,000 users: minutes).
TEST_F(WebUsersTransfer, ManyUsersAreReadOnceAndWrittenInOneTransaction) {
  std::vector<UserRow> stored, inFile;
  for (int i = 0; i < 300; ++i) {
    const std::u16string wstrNumber = plat::ToU16(std::to_string(i));
    stored.push_back({u"User" + wstrNumber, u"Old-Pw", 1, false, "guid-" + std::to_string(i)});
    inFile.push_back({(i % 2 == 0 ? u"USER" : u"New") + wstrNumber, u"New-Pw", 2});
  }
  Store(stored);
  const fs::path file = MakeFile("7.0", true, inFile);
  const AdminStatements statements({"BEGIN", "BEGIN IMMEDIATE", "select Username"});
  EXPECT_EQ(Import(file, true), 0u);
  EXPECT_EQ(statements.Started(), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(Select("select count(*), sum(PendingTask = 64), sum(PendingTask = 32) from "
                   "WebConUsers;")[0],
            (Row{"450", "150", "150"}));
}

TEST_F(WebUsersTransfer, ImportRefusals) {
  const fs::path missing = ServerEnvironment::Root() / "temp" / "no-such-userex.tmp";
  EXPECT_EQ(Import(missing, false), 4u);
  EXPECT_FALSE(fs::exists(missing));  // the reader never makes the file

  DWORD dwError = 99;
  EXPECT_FALSE(DBImportWebConUser(nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_FALSE(DBImportWebConUser(u"x", nullptr));

  // A file of another type, even with the users' table.
  const fs::path file = MakeFile("7.0", true, {{u"Other", u"Pw", 1}});
  {
    CppSQLite3DB db;
    db.open(file.c_str());
    db.runStatement("update ORVExportDB set ExportType = 1;");
  }
  EXPECT_EQ(Import(file, false), 1u);
  EXPECT_TRUE(Select("select * from WebConUsers;").empty());

  // A file without users leaves the store as it was.
  Store({{u"Kept", u"Pw", 1}});
  EXPECT_EQ(Import(MakeFile("7.0", true, {}), true), 0u);
  EXPECT_EQ(StoredUsers().size(), 1u);
}

// A FIFO put over the path right after the import looked at the file
// never blocks it: what SQLite then opens there is not the file looked at,
// so the import is refused with 1 and writes nothing.
TEST_F(WebUsersTransfer, FifoPutOverThePathAfterTheCheckIsRefusedWithoutWaiting) {
  Store({{u"Operator", u"Op-Secret-1", 1}});
  const fs::path path = ServerEnvironment::Root() / "temp" / "swapped.db";
  fs::copy_file(Export(), path);
  const fs::path fifo = ServerEnvironment::Root() / "temp" / "swap.fifo";
  ASSERT_TRUE(orvtest::MakeFifo(fifo));
  Store({{u"Local", u"Local-Pw", 1}});
  const Rows before = Select("select * from WebConUsers;");
  DWORD dwError = 99;
  bool bDone = true;
  {
    orvtest::ScopedSwapAfterLook swap(path, fifo);
    EXPECT_TRUE(orvtest::ReturnsWithin(
        std::chrono::seconds(20),
        [&] { bDone = DBImportWebConUser(plat::ToU16(path.string()).c_str(), &dwError); }, fifo))
        << "the import opened the FIFO put over its file and waits for a writer";
    EXPECT_TRUE(swap.Swapped());
  }
  EXPECT_FALSE(bDone);
  EXPECT_EQ(dwError, 1u);
  EXPECT_EQ(Select("select * from WebConUsers;"), before);
}

// A FIFO and the file put over the path in turn, over and over, while the
// import runs: each returns in time, imported or refused, and a refusal
// writes nothing.
TEST_F(WebUsersTransfer, FifoAndFileTakingTurnsNeverBlockAnImport) {
  Store({{u"Operator", u"Op-Secret-1", 1}, {u"Viewer", u"View-Secret-2", 2}});
  const fs::path file = Export();
  const fs::path path = ServerEnvironment::Root() / "temp" / "turns.db";
  const fs::path fifo = ServerEnvironment::Root() / "temp" / "turns.fifo";
  ASSERT_TRUE(orvtest::MakeFifo(fifo));
  constexpr int kTries = 40;
  int nImported = 0;
  orvtest::PathSwapper swapper(path, file, fifo);
  for (int nTry = 0; nTry < kTries; ++nTry) {
    Store({{u"Local", u"Local-Pw", 1}});
    const Rows before = Select("select * from WebConUsers;");
    DWORD dwError = 99;
    bool bDone = false;
    ASSERT_TRUE(orvtest::ReturnsWithin(
        std::chrono::seconds(20),
        [&] { bDone = DBImportWebConUser(plat::ToU16(path.string()).c_str(), &dwError); }, fifo))
        << "try " << nTry << ": the import opened the FIFO and waits for a writer";
    if (bDone) {
      EXPECT_EQ(dwError, 0u);
      EXPECT_EQ(StoredUsers().size(), 3u);
      ++nImported;
    } else {
      EXPECT_EQ(dwError, 1u);
      EXPECT_EQ(Select("select * from WebConUsers;"), before);
    }
  }
  EXPECT_GT(swapper.FifoSwaps(), 0);
  std::printf("users: %d of %d imported\n", nImported, kTries);
}

}  // namespace
}  // namespace admin_store_test
