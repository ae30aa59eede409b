// Opening of "rizuvu.db" and "hestoril.db" on a private server installation
// with real SQLite, and the SQLite forms of the table helpers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <platform/win32.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "installation_env.h"
#include "id_cases.h"
#include "internal/internal.h"
#include "internal/lookup_indexes.h"
#include "internal/schema_tables.h"
#include "outside_writer.h"

namespace mirelund_test {
namespace {

::testing::Environment* const g_server =
    ::testing::AddGlobalTestEnvironment(new ServerEnvironment());

// The exact statement text SQLite keeps in sqlite_master for the policy table. It is compared
// character for character, so any change to the library's create statement, even in spacing, fails
// the test.
const char kPolicyDdl[] =
    "CREATE TABLE policy (PolicyId integer PRIMARY KEY NOT NULL, ExFlags integer, PolicyName "
    "blob UNIQUE NOT NULL, OldPolicyName blob, GUID varchar NOT NULL, RpPolicyInfo blob NOT "
    "NULL, CpPolicyInfo blob NOT NULL, PolicyDescription blob )";
// The same for groups, whose PolicyId refers to policy.
const char kGroupsDdl[] =
    "CREATE TABLE groups (GroupId integer PRIMARY KEY NOT NULL, ParentGrpId integer, PolicyId "
    "integer NOT NULL, GroupName blob NOT NULL, GroupGUID varchar UNIQUE NOT NULL, FOREIGN KEY( "
    "PolicyId ) REFERENCES policy(PolicyId) )";

// Path of rizuvu.db in a configuration folder, by default the shared environment's folder.
std::string RizuvuPath(const fs::path& config = ServerEnvironment::Config()) {
  return (config / "rizuvu.db").string();
}

// A direct connection to a file, beside the library's own.
struct Inspector {
  explicit Inspector(const std::string& path) { db.open(path.c_str()); }
  // runScalar gives the first column of the first row, which suits count queries.
  int Count(const char* sql) { return db.runScalar(sql); }
  // Returns the first field of the first row. The "<no row>" and "<null>" markers keep a missing
  // row or a NULL field from being taken for stored text.
  std::string Text(const char* sql) {
    CppSQLite3Table t = db.loadTable(sql);
    if (t.numRows() == 0) return "<no row>";
    const char* p = t.fieldText(0);
    return p ? p : "<null>";
  }
  CppSQLite3DB db;
};

// Accepts only the 36-character form, with dashes at 8, 13, 18 and 23 and lower-case hex digits
// elsewhere; upper-case digits are rejected.
bool IsGuidText(const std::string& text) {
  if (text.size() != 36) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  return true;
}

// Each test starts and ends with an empty configuration folder and a dorwin.dll written with its
// strings, so a test that writes the file without them affects no other test.
class SqliteOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ServerEnvironment::ClearConfig();
    WriteText(ServerEnvironment::Root() / "dorwin.dll", DorwinStrings(true));
  }
  void TearDown() override {
    WriteText(ServerEnvironment::Root() / "dorwin.dll", DorwinStrings(true));
    ServerEnvironment::ClearConfig();
  }
};

// From an empty folder the open creates both tables with their exact statements, plus two policies
// and two groups; the later checks pin each column.
TEST_F(SqliteOpenTest, FreshFolderGetsTablesAndDefaultRows) {
  CppSQLite3DB db;
  DWORD dwError = 77;
  ASSERT_TRUE(OpenDatabase(&db, DB_TYPE_RIZUVU, &dwError));
  EXPECT_EQ(dwError, 0u);
  ASSERT_TRUE(CloseDatabase(&db));

  Inspector in(RizuvuPath());
  EXPECT_EQ(in.Text("select sql from sqlite_master where name='policy'"), kPolicyDdl);
  EXPECT_EQ(in.Text("select sql from sqlite_master where name='groups'"), kGroupsDdl);

  CppSQLite3Table policies = in.db.loadTable("select * from policy order by PolicyId;");
  ASSERT_EQ(policies.numRows(), 2);
  policies.setRow(0);
  EXPECT_EQ(policies.getIntField("PolicyId"), 0);
  EXPECT_EQ(policies.getIntField("ExFlags"), 0);
  EXPECT_EQ(DecodeName(policies.fieldText("PolicyName")), u"PreConfig");
  EXPECT_STREQ(policies.fieldText("OldPolicyName"), "x");
  // Both policy info blobs decode to 145 zero bytes, and the description of policy 0 decodes to
  // 520.
  EXPECT_EQ(Decode(policies.fieldText("RpPolicyInfo")), std::vector<uint8_t>(145, 0));
  EXPECT_EQ(Decode(policies.fieldText("CpPolicyInfo")), std::vector<uint8_t>(145, 0));
  EXPECT_EQ(Decode(policies.fieldText("PolicyDescription")), std::vector<uint8_t>(520, 0));
  const std::string guid0 = policies.fieldText("GUID");
  EXPECT_TRUE(IsGuidText(guid0)) << guid0;
  policies.setRow(1);
  EXPECT_EQ(DecodeName(policies.fieldText("PolicyName")), u"Default");
  EXPECT_EQ(DecodeName(policies.fieldText("PolicyDescription")), u"Default");
  EXPECT_STREQ(policies.fieldText("OldPolicyName"), "x");
  // Policy 1 carries the same GUID as policy 0.
  EXPECT_EQ(policies.fieldText("GUID"), guid0);

  CppSQLite3Table groups = in.db.loadTable("select * from groups order by GroupId;");
  ASSERT_EQ(groups.numRows(), 2);
  groups.setRow(0);
  // The root group has a NULL parent; the Default group's parent is stored as 0.
  EXPECT_TRUE(groups.fieldIsNull("ParentGrpId"));
  EXPECT_EQ(groups.getIntField("PolicyId"), 1);
  EXPECT_EQ(DecodeName(groups.fieldText("GroupName")), u"Root");
  const std::string groupGuid0 = groups.fieldText("GroupGUID");
  groups.setRow(1);
  EXPECT_STREQ(groups.fieldText("ParentGrpId"), "0");
  EXPECT_EQ(groups.getIntField("PolicyId"), 1);
  EXPECT_EQ(DecodeName(groups.fieldText("GroupName")), u"Default");
  const std::string groupGuid1 = groups.fieldText("GroupGUID");
  EXPECT_TRUE(IsGuidText(groupGuid0));
  EXPECT_TRUE(IsGuidText(groupGuid1));
  EXPECT_NE(groupGuid0, groupGuid1);
  // The two group GUIDs differ from each other and from the policy GUID, so each was made on its
  // own.
  EXPECT_NE(groupGuid0, guid0);

  // A second open finds the tables and adds nothing.
  ASSERT_TRUE(OpenDatabase(&db, DB_TYPE_RIZUVU, &dwError));
  CloseDatabase(&db);
  // The counts stay at 2: the second open added no rows.
  EXPECT_EQ(in.Count("select count(*) from policy"), 2);
  EXPECT_EQ(in.Count("select count(*) from groups"), 2);
}

// An open that finds the policy and groups tables and every index it adds
// only reads the schema: another connection's write does not hold it up.
// One that finds an index missing waits for the write lock and adds it.
TEST_F(SqliteOpenTest, OpenWaitsForTheWriteLockOnlyWithSomethingToAdd) {
  using namespace std::chrono_literals;
  const struct {
    const char* pszName;
    const char* pszTable;
    const char* pszIndex;
    bool bIndexMissing;
  } cases[] = {
      {"everything in place", "DcGlobalDevices", "DcGlobalDevices_Device", false},
      {"a device look-up index missing", "DcGlobalDevices", "DcGlobalDevices_Device", true},
      {"a policy list index missing", "ScanExclusion", "ScanExclusion_PolicyId", true},
  };
  // The first open makes every table and index, so each case then changes just one table.
  CppSQLite3DB db;
  DWORD dwError = 77;
  ASSERT_TRUE(OpenDatabase(&db, DB_TYPE_RIZUVU, &dwError)) << dwError;
  CloseDatabase(&db);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszName);
    {
      Inspector in(RizuvuPath());
      in.db.runStatement((std::string("drop table if exists ") + c.pszTable).c_str());
      // The table is made again from its schema entry's create statement alone, without its
      // indexes. In the case with nothing missing, the two helpers add the indexes back.
      in.db.runStatement(FindPolSchemaTable(c.pszTable)->pszCreateSql);
      if (!c.bIndexMissing) {
        AddMissingPolicyIdIndexes(&in.db);
        AddMissingLookupIndexes(&in.db);
      }
    }
    // Another connection holds the write lock, and a thread releases it after 2 s. An open that
    // must add an index cannot finish before then.
    mirelund_test::OutsideWriteLock other(RizuvuPath());
    ASSERT_TRUE(other.Held());
    // Long enough for an open that reads only the schema to end before it
    // on a loaded machine.
    std::thread release = other.ReleaseAfter(2s);
    const bool bOpened = OpenDatabase(&db, DB_TYPE_RIZUVU, &dwError);
    // The time is taken before the close, so it marks when the open returned.
    const auto opened = std::chrono::steady_clock::now();
    CloseDatabase(&db);
    release.join();
    EXPECT_TRUE(bOpened) << dwError;
    // Returning after the release shows the open waited for the lock; returning before it shows
    // that only the schema was read.
    if (c.bIndexMissing) {
      EXPECT_GT(opened, other.ReleasedAt()) << "the open did not wait for the write lock";
    } else {
      EXPECT_LT(opened, other.ReleasedAt()) << "the open waited for the write lock";
    }
    Inspector in(RizuvuPath());
    // Either way the index exists at the end.
    EXPECT_EQ(in.Count(("select count(*) from sqlite_master where type='index' and name='" +
                        std::string(c.pszIndex) + "'")
                           .c_str()),
              1);
  }
}

// Types 3 and 0 are neither of the two files and give 1. With a null connection, no rizuvu.db is
// made either.
TEST_F(SqliteOpenTest, TypesOtherThanTheTwoFilesAreRefused) {
  CppSQLite3DB db;
  DWORD dwError = 0;
  EXPECT_FALSE(OpenDatabase(&db, 3, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_FALSE(OpenDatabase(&db, 0, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_FALSE(OpenDatabase(nullptr, DB_TYPE_RIZUVU, &dwError));
  EXPECT_FALSE(fs::exists(ServerEnvironment::Config() / "rizuvu.db"));
}

// The settings file is made but gets neither policy table, and no rizuvu.db appears.
TEST_F(SqliteOpenTest, AdminSettingsFileGetsNoPolicyTables) {
  CppSQLite3DB db;
  DWORD dwError = 55;
  ASSERT_TRUE(OpenDatabase(&db, DB_TYPE_ADMIN_SETTINGS, &dwError));
  EXPECT_EQ(dwError, 55u);  // left as the caller set it
  EXPECT_FALSE(db.hasTable("policy"));
  EXPECT_FALSE(db.hasTable("groups"));
  CloseDatabase(&db);
  EXPECT_TRUE(fs::exists(ServerEnvironment::Config() / "hestoril.db"));
  EXPECT_FALSE(fs::exists(ServerEnvironment::Config() / "rizuvu.db"));
}

// The permission bits of the file, as OwnershipOf reports them.
unsigned ModeOf(const fs::path& file) { return orvtest::OwnershipOf(file).mode; }

// "hestoril.db" holds the MySQL password: a new file is readable by its
// owner only, whatever the umask, and so is SQLite's journal beside it. A
// file the installation made is left with its mode.
TEST_F(SqliteOpenTest, SettingsFileIsMadeOwnerOnlyWhateverTheUmask) {
  const fs::path file = ServerEnvironment::Config() / "hestoril.db";
  // With a umask of 0 nothing narrows the creation mode, so a mode of 0600 can come only from the
  // library's own setting.
  const mode_t umaskBefore = umask(0);
  CppSQLite3DB db;
  DWORD dwError = 0;
  const bool bOpened = OpenDatabase(&db, DB_TYPE_ADMIN_SETTINGS, &dwError);
  unsigned journalMode = 0;
  if (bOpened) {
    // The open write keeps the journal file on disk, so its mode is read before the commit.
    db.runStatement("create table t (x); begin; insert into t values (1);");
    journalMode = ModeOf(file.string() + "-journal");
    db.runStatement("commit;");
    CloseDatabase(&db);
  }
  // Restored before the asserts, so a failure does not leave a umask of 0 for later tests.
  umask(umaskBefore);
  ASSERT_TRUE(bOpened) << dwError;
  EXPECT_EQ(ModeOf(file), 0600u);
  EXPECT_EQ(journalMode, 0600u);

  // An existing file set to 0640 keeps that mode through an open.
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  ASSERT_TRUE(OpenDatabase(&db, DB_TYPE_ADMIN_SETTINGS, &dwError));
  CloseDatabase(&db);
  EXPECT_EQ(ModeOf(file), 0640u);
}

// Without the default name the default rows cannot be made: the open fails
// and leaves no half-made table, and a later open with the string in place
// makes everything.
TEST_F(SqliteOpenTest, FailedDefaultRowsRollBackAndTheNextOpenSucceeds) {
  // This dorwin.dll lacks its strings, so the default rows cannot be made.
  WriteText(ServerEnvironment::Root() / "dorwin.dll", DorwinStrings(false));
  CppSQLite3DB db;
  DWORD dwError = 0;
  EXPECT_FALSE(OpenDatabase(&db, DB_TYPE_RIZUVU, &dwError));
  EXPECT_NE(dwError, 0u);
  {
    Inspector in(RizuvuPath());
    // No table at all is left: the creates were undone along with the rows.
    EXPECT_EQ(in.Count("select count(*) from sqlite_master where type='table'"), 0);
  }
  WriteText(ServerEnvironment::Root() / "dorwin.dll", DorwinStrings(true));
  ASSERT_TRUE(OpenDatabase(&db, DB_TYPE_RIZUVU, &dwError));
  CloseDatabase(&db);
  Inspector in(RizuvuPath());
  EXPECT_EQ(in.Count("select count(*) from policy"), 2);
  EXPECT_EQ(in.Count("select count(*) from groups"), 2);
}

// The table helpers are called directly on an open file, outside OpenDatabase.
TEST_F(SqliteOpenTest, DefaultRowInsertersOnTheirOwn) {
  CppSQLite3DB db;
  db.open(RizuvuPath().c_str());
  DWORD dwError = 0;
  ASSERT_TRUE(CreateTableIfNotExists(&db, &dwError, TABLE_ID_POLICY));
  ASSERT_TRUE(CreateTableIfNotExists(&db, &dwError, TABLE_ID_GROUP));
  // 5 is not a table id and is refused with 1.
  EXPECT_FALSE(CreateTableIfNotExists(&db, &dwError, 5));
  EXPECT_EQ(dwError, 1u);

  // A table that already holds policy 1 gets no default policy.
  db.runStatement("insert into policy values (1, 0, 'n', 'x', 'g', 'x', 'x', 'x');");
  // The call succeeds without adding anything: the count stays at 1.
  ASSERT_TRUE(InsertDefaultPolicies(&db, &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(db.runScalar("select count(*) from policy;"), 1);

  // Without string 3039 the root group is written, the default group not.
  WriteText(ServerEnvironment::Root() / "dorwin.dll", DorwinStrings(false));
  // The call fails after writing the root group; the default group is not written.
  EXPECT_FALSE(InsertDefaultGroups(&db, &dwError));
  EXPECT_EQ(db.runScalar("select count(*) from groups where GroupId = 0;"), 1);
  EXPECT_EQ(db.runScalar("select count(*) from groups where GroupId = 1;"), 0);

  // Without the resource library nothing of the default policy goes in.
  db.runStatement("delete from policy;");
  // With dorwin.dll gone the policy rows cannot be made, and the call fails with a code.
  fs::remove(ServerEnvironment::Root() / "dorwin.dll");
  EXPECT_FALSE(InsertDefaultPolicies(&db, &dwError));
  EXPECT_NE(dwError, 0u);
}

TEST_F(SqliteOpenTest, CreateTableFailureGivesError5) {
  // A connection that was never opened makes the create fail with 5.
  CppSQLite3DB closed;
  DWORD dwError = 0;
  EXPECT_FALSE(CreateTableIfNotExists(&closed, &dwError, TABLE_ID_GROUP));
  EXPECT_EQ(dwError, 5u);
}

// Child half of the two-process test: runs only when the parent starts it.
// Threads of the process ask for the shared pair at once: it is opened
// once, and each gets it with its tables.
TEST(SqliteOpenChild, OpensTheSharedPair) {
  if (!ServerEnvironment::IsChild()) GTEST_SKIP() << "started by the parent only";
  // Four threads call the shared-pair open at once. The errors start at 99, so each call is seen
  // to write 0.
  std::vector<DWORD> errors(4, 99);
  std::vector<int> opened(errors.size(), 0);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < errors.size(); ++i)
    threads.emplace_back([&, i] { opened[i] = OpenDatabase(&errors[i]) ? 1 : 0; });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(opened, std::vector<int>(errors.size(), 1));
  EXPECT_EQ(errors, std::vector<DWORD>(errors.size(), 0));
  DWORD dwError = 99;
  // A fifth call on the already open pair succeeds with 0.
  ASSERT_TRUE(OpenDatabase(&dwError));  // already open
  EXPECT_EQ(dwError, 0u);
  // The global g_RizUvuDB sees the two default policies.
  EXPECT_EQ(g_RizUvuDB.runScalar("select count(*) from policy;"), 2);
}

// Processes starting together on a new folder: every one opens, and the
// file holds exactly the default rows.
TEST(SqliteOpenRace, ProcessesOnANewFolderEndWithTheDefaultRows) {
  // A new root in its own folder is made current before the children start.
  const fs::path root = ServerEnvironment::Base() / "race_root";
  ServerEnvironment::MakeRoot(root);
  ASSERT_TRUE(ServerEnvironment::UseRoot(root));
  // Each child reruns this program with ORV_TEST_CHILD_PROCESS=1 and only the child test selected,
  // with its output discarded. A zero status means it ran without failing.
  const std::string command = std::string("ORV_TEST_CHILD_PROCESS=1 '") +
                              fs::read_symlink("/proc/self/exe").string() +
                              "' --gtest_filter=SqliteOpenChild.* > /dev/null 2>&1";
  const int kProcesses = 6;
  std::vector<int> results(kProcesses, -1);
  std::vector<std::thread> launchers;
  // Six launcher threads start the children together so that their opens overlap.
  for (int i = 0; i < kProcesses; ++i)
    launchers.emplace_back([&, i] { results[i] = std::system(command.c_str()); });
  for (std::thread& t : launchers) t.join();
  // The shared root is restored before any check, so a failed check cannot leave the race root
  // current.
  ASSERT_TRUE(ServerEnvironment::UseRoot(ServerEnvironment::Root()));

  for (int i = 0; i < kProcesses; ++i) EXPECT_EQ(results[i], 0) << "process " << i;
  Inspector in(RizuvuPath(root / "config"));
  EXPECT_EQ(in.Count("select count(*) from policy"), 2);
  EXPECT_EQ(in.Count("select count(*) from groups"), 2);
  // Both default policies share one GUID, so rows from a second process would show up as more rows
  // or a second GUID.
  EXPECT_EQ(in.Count("select count(distinct GUID) from policy"), 1);
  // The settings file also ends up owner-only under the race.
  EXPECT_EQ(ModeOf(root / "config" / "hestoril.db"), 0600u);
}

// Child half of the long-path test: opens with the root its parent set up
// and expects the codes the parent names (0: the open succeeds).
TEST(SqliteLongPathChild, OpensOrRefuses) {
  // The parent passes the file type and both expected codes in the environment; without all three
  // the test skips.
  const char* pszType = std::getenv("ORV_TEST_CHILD_OPEN_TYPE");
  const char* pszExpected = std::getenv("ORV_TEST_CHILD_OPEN_ERROR");
  const char* pszPairExpected = std::getenv("ORV_TEST_CHILD_PAIR_ERROR");
  if (!pszType || !pszExpected || !pszPairExpected) GTEST_SKIP() << "started by the parent only";
  const DWORD dwExpected = static_cast<DWORD>(std::atoi(pszExpected));
  CppSQLite3DB db;
  DWORD dwError = 77;
  // The open must succeed exactly when the expected code is 0, and the code must match either way.
  EXPECT_EQ(OpenDatabase(&db, std::atoi(pszType), &dwError), dwExpected == 0);
  EXPECT_EQ(dwError, dwExpected);
  CloseDatabase(&db);
  const DWORD dwPairExpected = static_cast<DWORD>(std::atoi(pszPairExpected));
  dwError = 77;
  // The pair open is checked on its own, apart from the single file.
  EXPECT_EQ(OpenDatabase(&dwError), dwPairExpected == 0);
  EXPECT_EQ(dwError, dwPairExpected);
}

// A file path that does not fit 260 units is refused with error 3, never
// cut (a cut path names another file, which the open would create with
// default rows); a configuration folder that can't be had fails the same
// way. The root's length sets each case: the configuration folder adds 8
// units to it, "rizuvu.db" 9 more and "hestoril.db" 11.
struct LongPathCase {
  const char* name;
  size_t rootLength;
  int type;
  DWORD expected;      // of the open of that one file
  DWORD pairExpected;  // of the open of the shared pair
};

TEST(SqliteLongPath, PathsThatDoNotFitAreRefusedNotCut) {
  // Worked: root 242 gives a folder of 250 and a rizuvu.db path of 259, which fits. Root 243 gives
  // 260, which is refused. Root 242 gives a hestoril.db path of 261. Root 253 makes the folder
  // itself 261. The pair open gives 3 in every case, even where rizuvu.db alone fits.
  const LongPathCase cases[] = {
      {"rizuvu.db path of 259 units", 242, DB_TYPE_RIZUVU, 0, 3},
      {"rizuvu.db path of 260 units", 243, DB_TYPE_RIZUVU, 3, 3},
      {"hestoril.db path of 261 units", 242, DB_TYPE_ADMIN_SETTINGS, 3, 3},
      {"configuration folder of 261 units", 253, DB_TYPE_RIZUVU, 3, 3},
  };
  const std::string exe = fs::read_symlink("/proc/self/exe").string();
  int n = 0;
  for (const LongPathCase& c : cases) {
    // Each case gets its own stem, lp0 to lp3, padded with 'r' to the exact root length.
    const std::string stem = (ServerEnvironment::Base() / ("lp" + std::to_string(n++))).string();
    // The stem plus at least one padding character must fit in the wanted length.
    if (stem.size() + 1 >= c.rootLength) GTEST_SKIP() << "the test folder's path is too long";
    const fs::path root = stem + std::string(c.rootLength - stem.size(), 'r');
    ASSERT_EQ(root.string().size(), c.rootLength);
    ServerEnvironment::MakeRoot(root);
    ASSERT_TRUE(ServerEnvironment::UseRoot(root));
    const std::string command =
        "ORV_TEST_CHILD_PROCESS=1 ORV_TEST_CHILD_OPEN_TYPE=" + std::to_string(c.type) +
        " ORV_TEST_CHILD_OPEN_ERROR=" + std::to_string(c.expected) +
        " ORV_TEST_CHILD_PAIR_ERROR=" + std::to_string(c.pairExpected) + " '" + exe +
        "' --gtest_filter=SqliteLongPathChild.* > /dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << c.name;
    // A refused open made no file under another name.
    if (c.expected != 0) {
      EXPECT_TRUE(fs::is_empty(root / "config")) << c.name;
    }
  }
  // The shared root is made current again.
  ASSERT_TRUE(ServerEnvironment::UseRoot(ServerEnvironment::Root()));
}

// The table helpers on a scratch file.
class SqliteHelperTest : public ::testing::Test {
 protected:
  // The scratch file is removed first, so every test opens an empty database.
  void SetUp() override {
    path_ = (ServerEnvironment::Base() / "helpers.db").string();
    fs::remove(path_);
    db_.open(path_.c_str());
  }
  void TearDown() override {
    db_.close();
    fs::remove(path_);
  }
  // Creates the table with Id and Name. It inserts each value as Id, leaving Name NULL, in one
  // transaction through a reused prepared statement.
  void Fill(const char* table, const std::vector<int32_t>& values) {
    CppSQLite3FormatBuffer sql;
    db_.runStatement(sql.format("create table %s (Id integer, Name text);", table));
    db_.runStatement("BEGIN;");
    CppSQLite3Statement insert = db_.prepareStatement(
        sql.format("insert into %s (Id) values (?);", table));
    for (int32_t v : values) {
      insert.bind(1, static_cast<int>(v));
      insert.runStatement();
    }
    db_.runStatement("COMMIT;");
  }

  std::string path_;
  CppSQLite3DB db_;
};

TEST_F(SqliteHelperTest, NextFreeValueOfIdSequences) {
  int n = 0;
  for (const IdCase& c : IdCases()) {
    // One table per case, so rows from earlier cases don't mix in.
    const std::string table = "ids" + std::to_string(n++);
    Fill(table.c_str(), IdValues(c));
    DWORD dwNext = 0, dwError = 77;
    const bool ok = GetNextValueForColumn(&db_, &dwNext, table.c_str(), "Id", &dwError);
    ASSERT_EQ(ok, c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(dwNext, c.expected) << c.name;
      EXPECT_EQ(dwError, 0u) << c.name;
    } else {
      // A case with no next value fails with 12.
      EXPECT_EQ(dwError, 12u) << c.name;
    }
    WORD wNext = 0;
    dwError = 77;
    // The WORD form must agree, with its value being the expected one cut to 16 bits.
    ASSERT_EQ(GetNewDeviceId(&db_, &wNext, table.c_str(), "Id", &dwError), c.ok) << c.name;
    if (c.ok) EXPECT_EQ(wNext, static_cast<WORD>(c.expected)) << c.name;
    else EXPECT_EQ(dwError, 12u) << c.name;
  }
}

TEST_F(SqliteHelperTest, NextFreeValueArgumentsAndQueryFailures) {
  DWORD dwNext = 0, dwError = 0;
  WORD wNext = 0;
  // A missing table makes the query fail with 5 in both forms.
  EXPECT_FALSE(GetNextValueForColumn(&db_, &dwNext, "missing", "Id", &dwError));
  EXPECT_EQ(dwError, 5u);
  EXPECT_FALSE(GetNewDeviceId(&db_, &wNext, "missing", "Id", &dwError));
  EXPECT_EQ(dwError, 5u);
  // Null output, table or column pointers give 1; a null error pointer is refused.
  EXPECT_FALSE(GetNextValueForColumn(&db_, nullptr, "t", "Id", &dwError));
  EXPECT_EQ(dwError, 1u);
  dwError = 0;
  EXPECT_FALSE(GetNextValueForColumn(&db_, &dwNext, nullptr, "Id", &dwError));
  EXPECT_EQ(dwError, 1u);
  dwError = 0;
  EXPECT_FALSE(GetNewDeviceId(&db_, &wNext, "t", nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_FALSE(GetNewDeviceId(&db_, &wNext, "t", "Id", nullptr));
  EXPECT_FALSE(GetNextValueForColumn(&db_, &dwNext, "t", "Id", nullptr));
}

TEST_F(SqliteHelperTest, TableAndColumnExistence) {
  Fill("empty", {});
  Fill("three", {1, 2, 3});
  DWORD dwError = 77;
  // Returns the row count, which is 0 for an empty table, and -1 with code 4 for a missing one.
  EXPECT_EQ(IsTableExists(&db_, &dwError, "empty"), 0);
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(IsTableExists(&db_, &dwError, "three"), 3);
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(IsTableExists(&db_, &dwError, "missing"), -1);
  EXPECT_EQ(dwError, 4u);
  EXPECT_TRUE(IsColumnExists(&db_, "three", "Name"));
  EXPECT_FALSE(IsColumnExists(&db_, "three", "Nope"));
  // A column of a missing table reports as absent.
  EXPECT_FALSE(IsColumnExists(&db_, "missing", "Id"));
}

// Presence of rows without counting them: 1, 0, or -1 for a missing table.
TEST_F(SqliteHelperTest, TableRowPresence) {
  Fill("empty", {});
  Fill("three", {1, 2, 3});
  const struct {
    const char* table;
    int presence;
    DWORD error;
  } cases[] = {{"empty", 0, 0}, {"three", 1, 0}, {"missing", -1, 4}};
  for (const auto& c : cases) {
    DWORD dwError = 77;
    EXPECT_EQ(TableRowPresence(&db_, &dwError, c.table), c.presence) << c.table;
    EXPECT_EQ(dwError, c.error) << c.table;
  }
}

TEST_F(SqliteHelperTest, DeleteFromTable) {
  Fill("t", {1, 2, 3, 4});
  // The clause is passed as written: "where Id > 2" removes 3 and 4, leaving 2 rows.
  EXPECT_TRUE(DeleteFromTable(&db_, "where Id > 2", "t"));
  EXPECT_EQ(db_.runScalar("select count(*) from t;"), 2);
  // An empty or null clause removes every row.
  EXPECT_TRUE(DeleteFromTable(&db_, "", "t"));
  EXPECT_EQ(db_.runScalar("select count(*) from t;"), 0);
  Fill("u", {1});
  EXPECT_TRUE(DeleteFromTable(&db_, nullptr, "u"));
  EXPECT_EQ(db_.runScalar("select count(*) from u;"), 0);
  // A null table name, a missing table and a bare "where" all fail.
  EXPECT_FALSE(DeleteFromTable(&db_, "", nullptr));
  EXPECT_FALSE(DeleteFromTable(&db_, "", "missing"));
  EXPECT_FALSE(DeleteFromTable(&db_, "where", "t"));
}

TEST(DeviceColumnTest, SortOrderCodes) {
  const char* const expected[] = {"DeviceName", "DevTypeName", "ComputerName", "SerialNo",
                                  "ModelName"};
  char buffer[MAX_PATH];
  for (BYTE order = 1; order <= 5; ++order) {
    // The buffer is filled with 'z' so that each name must be copied with its terminator.
    std::memset(buffer, 'z', sizeof(buffer));
    ASSERT_TRUE(GetDeviceColumn(buffer, order));
    EXPECT_STREQ(buffer, expected[order - 1]);
    // The last byte of the buffer must be zero as well.
    EXPECT_EQ(buffer[MAX_PATH - 1], '\0');
  }
  std::memset(buffer, 'z', sizeof(buffer));
  // Codes outside 1 to 5 fail, and code 6 leaves an empty string.
  EXPECT_FALSE(GetDeviceColumn(buffer, 6));
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_FALSE(GetDeviceColumn(buffer, 0));
  EXPECT_FALSE(GetDeviceColumn(nullptr, 1));
}

TEST(ClientActionQueryTest, BothForms) {
  std::string query = "old text";
  // A nonzero time adds an "action_time <" condition to the update.
  ASSERT_TRUE(prepareQueryForClientActionTable(
      &query, {"action_status", 2, "action_id", 7, "action_time", 1700000000LL}));
  EXPECT_EQ(query,
            "Update client_action_Info set action_status = 2 where action_id = 7 AND action_time "
            "< 1700000000;");
  ASSERT_TRUE(prepareQueryForClientActionTable(
      &query, {"action_status", 0, "action_id", 3, "action_time", 0}));
  EXPECT_EQ(query, "Update client_action_Info set action_status = 0 where action_id = 3;");
  // A null query pointer is refused.
  EXPECT_FALSE(prepareQueryForClientActionTable(nullptr, {"a", 0, "b", 0, "c", 0}));
}

}  // namespace
}  // namespace mirelund_test
