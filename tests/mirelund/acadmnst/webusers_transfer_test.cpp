// The web-console users carried between two servers in an export file
// (exports 113 and 114): the second server is this one with its users
// replaced after the export. Files of older releases are made by hand.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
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
         ", 'who@example.com', 'temp-cipher', 1, 1, 7, 3);";
}

constexpr char kOldLayout[] =
    "create table WebConUsers (Username blob PRIMARY KEY, UserGUID varchar NOT NULL, Password "
    "blob NOT NULL, UserType integer NOT NULL, UserStatus integer NOT NULL, PendingTask integer "
    "NOT NULL);";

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
    Exec("delete from WebConUsers;");
    for (const UserRow& user : users) Exec(InsertUser(user));
  }

  // Export 113 into path_; the file's path.
  fs::path Export() {
    DWORD dwError = 99;
    EXPECT_TRUE(DBExportWebConUser(path_, MAX_PATH, &dwError));
    EXPECT_EQ(dwError, 0u);
    return fs::path(plat::ToUtf8(path_));
  }

  // A file of an older release: its version, its layout, its users.
  static fs::path MakeFile(const char* pszVersion, bool bEmailColumns,
                           const std::vector<UserRow>& users) {
    const fs::path path = ServerEnvironment::Root() / "temp" / "userex-made.tmp";
    fs::remove(path);
    CppSQLite3DB db;
    db.open(path.c_str());
    db.runStatement(
        "create table ORVExportDB (ExportType integer PRIMARY KEY NOT NULL,ORVVersion varchar "
        "NOT NULL );");
    db.runStatement(("insert into ORVExportDB values (5, " + Quoted(pszVersion) + ");").c_str());
    db.runStatement(bEmailColumns ? FindAdminSettTable(TABLE_ID_WEBCON_USERS)->pszCreateSql
                                  : kOldLayout);
    for (const UserRow& user : users) db.runStatement(InsertUser(user, bEmailColumns).c_str());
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

  WCHAR path_[MAX_PATH] = {};
};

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
  EXPECT_EQ(strLog.find("temp-cipher"), std::string::npos);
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

// A user that cannot have come from a server fails with 1; the users before
// it stay, nothing of it is cut and stored.
TEST_F(WebUsersTransfer, ThirdUserFailingKeepsTheFirstTwo) {
  struct Case {
    const char* pszName;
    UserRow third;
  };
  const Case cases[] = {
      {"name over 1024 bytes", {std::u16string(513, u'n'), u"Pw-3", 1, true}},
      {"plain password over 520 bytes", {u"Third", std::u16string(261, u'p'), 1, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    Store({});
    const fs::path file =
        MakeFile("6.4", true, {{u"First", u"Pw-1", 1, true}, {u"Second", u"Pw-2", 2, true}, c.third});
    EXPECT_EQ(Import(file, false), 1u);
    const Rows rows = StoredUsers();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], "First");
    EXPECT_EQ(rows[1][0], "Second");
  }
  // At the limits the users are taken.
  Store({});
  const fs::path file = MakeFile(
      "6.4", true, {{std::u16string(512, u'n'), u"Pw-1", 1, true}, {u"Long", std::u16string(260, u'p'), 1, true}});
  EXPECT_EQ(Import(file, true), 0u);
  EXPECT_EQ(StoredUsers().size(), 2u);
}

// A password the user list cannot decipher would leave the list unreadable:
// such a file is refused before any user is written.
TEST_F(WebUsersTransfer, PasswordsThatDoNotDecipherRefuseTheFile) {
  struct Case {
    const char* pszName;
    std::string strPassword;  // the stored form of the third user's
  };
  const Case cases[] = {
      {"plain text in a 7.0 file", EncodeWideText(u"plain-pw")},
      {"not a blob text", "zz not a blob text"},
      {"a cipher text cut short", StoredPassword(u"Pw-3").substr(0, 8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    Store({{u"Kept", u"Pw-0", 1}});
    const Rows before = StoredUsers();
    const fs::path file = MakeFile("7.0", true, {{u"First", u"Pw-1", 1}, {u"Second", u"Pw-2", 2},
                                                 {u"Third", u"Pw-3", 1}});
    {
      CppSQLite3DB db;
      db.open(file.c_str());
      db.runStatement(("update WebConUsers set Password = " + Quoted(c.strPassword) +
                       " where Username = " + Quoted(EncodeWideText(u"Third")) + ";")
                          .c_str());
    }
    EXPECT_EQ(Import(file, false), 1u);
    EXPECT_EQ(StoredUsers(), before);
  }
  // The same file with its cipher texts is taken whole.
  Store({});
  EXPECT_EQ(Import(MakeFile("7.0", true, {{u"First", u"Pw-1", 1}, {u"Third", u"Pw-3", 1}}), true),
            0u);
  EXPECT_EQ(StoredUsers().size(), 2u);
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

// The import looks at the file it opened and reads that one: a FIFO put
// over the path right after that look neither blocks it nor changes what
// it reads.
TEST_F(WebUsersTransfer, FifoPutOverThePathAfterTheCheckIsNeverRead) {
  Store({{u"Operator", u"Op-Secret-1", 1}});
  const fs::path path = ServerEnvironment::Root() / "temp" / "swapped.db";
  fs::copy_file(Export(), path);
  const fs::path fifo = ServerEnvironment::Root() / "temp" / "swap.fifo";
  ASSERT_TRUE(orvtest::MakeFifo(fifo));
  Store({});
  DWORD dwError = 99;
  bool bDone = false;
  {
    orvtest::ScopedSwapAfterLook swap(path, fifo);
    EXPECT_TRUE(orvtest::ReturnsWithin(
        std::chrono::seconds(20),
        [&] { bDone = DBImportWebConUser(plat::ToU16(path.string()).c_str(), &dwError); }, fifo))
        << "the import opened the FIFO put over its file and waits for a writer";
    EXPECT_TRUE(swap.Swapped());
  }
  EXPECT_TRUE(bDone);
  EXPECT_EQ(dwError, 0u);
  const Rows rows = StoredUsers();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], "Operator");
  EXPECT_EQ(rows[0][2], "Op-Secret-1");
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
