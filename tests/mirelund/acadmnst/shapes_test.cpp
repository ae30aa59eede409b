// The records' shapes by module, filter and selector; the sorting of
// SQLite errors; the creation of the settings tables by id.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store_fixture.h"

namespace admin_store_test {
namespace {

// Each value names the record that AllocateStructure should hand out for a case, and Refused means
// the allocation returns false.
enum class Shape { Refused, UserList, OneUser, DbList, OneDb, OneCfg, EvtSettings };

// One case gives the module id, whether a filter is passed at all, the filter's Flags and
// PendingTask, and the shape that should result.
struct ShapeCase {
  const char* name;
  DWORD module;
  bool hasFilter;
  BYTE flags;
  BYTE pendingTask;
  Shape shape;
};

class AllocationShape : public ::testing::TestWithParam<ShapeCase> {};

// The shape shows in the record itself: a list starts empty, a settings
// record carries its parts mask, one record is zero.
TEST_P(AllocationShape, FollowsModuleFlagsAndSelector) {
  const ShapeCase& c = GetParam();
  HESTORIL_FILTER filter{};
  filter.Flags = c.flags;
  filter.PendingTask = c.pendingTask;
  const HESTORIL_FILTER* pFilter = c.hasFilter ? &filter : nullptr;
  // A null record frees as success even without a known module (see the next test), so starting
  // from a non-null value makes the refused case's FreeStructure reach the module decision and
  // fail there.
  void* pRecord = reinterpret_cast<void*>(1);
  // The last argument is the parts mask; the EvtSettings branch reads it back as PartsMask 5.
  const bool bAllocated = AllocateStructure(&pRecord, pFilter, c.module, 5);
  ASSERT_EQ(bAllocated, c.shape != Shape::Refused);
  if (!bAllocated) {
    EXPECT_FALSE(FreeStructure(pFilter, c.module, &pRecord));
    return;
  }
  // Resizing gives the vectors heap storage, so freeing a record as the wrong type, or not at all,
  // leaves something for the sanitizer to report.
  switch (c.shape) {
    case Shape::UserList:
      static_cast<std::vector<WEBCON_USER_INFO>*>(pRecord)->resize(3);
      break;
    case Shape::DbList:
      static_cast<std::vector<EVTNOTIF_DB_INFO>*>(pRecord)->resize(3);
      break;
    case Shape::EvtSettings: {
      auto* pSettings = static_cast<EVTNOTIF_SETTINGS*>(pRecord);
      EXPECT_EQ(pSettings->PartsMask, 5);
      pSettings->vtEmailContacts.resize(2);
      break;
    }
    case Shape::OneUser:
      // Unary plus makes a temporary copy, since EXPECT_EQ takes its arguments by reference and
      // the field sits in a packed record.
      EXPECT_EQ(+static_cast<WEBCON_USER_INFO*>(pRecord)->LockTime, 0);
      break;
    default:
      break;
  }
  // Freed by the same decision; ASan reports a mismatch or a leak.
  EXPECT_TRUE(FreeStructure(pFilter, c.module, &pRecord));
  // A successful free also resets the caller's pointer to null.
  EXPECT_EQ(pRecord, nullptr);
}

// Module 6 with Flags 3 gives one user, but PendingTask 1 turns it back into a list; module 0
// gives one database only for Flags 1, and module 1 only for Flags 3. Each test is named after its
// name field.
INSTANTIATE_TEST_SUITE_P(
    Modules, AllocationShape,
    ::testing::Values(
        ShapeCase{"Users_NoFilter", 6, false, 0, 0, Shape::UserList},
        ShapeCase{"Users_Flags3", 6, true, 3, 0, Shape::OneUser},
        ShapeCase{"Users_Flags3_Pending", 6, true, 3, 1, Shape::UserList},
        ShapeCase{"Users_Flags1", 6, true, 1, 0, Shape::UserList},
        ShapeCase{"Users_Flags2", 6, true, 2, 0, Shape::UserList},
        ShapeCase{"Users_Flags0_Pending", 6, true, 0, 1, Shape::UserList},
        ShapeCase{"EvtDb_NoFilter", 0, false, 0, 0, Shape::DbList},
        ShapeCase{"EvtDb_Flags1", 0, true, 1, 0, Shape::OneDb},
        ShapeCase{"EvtDb_Flags2", 0, true, 2, 0, Shape::DbList},
        ShapeCase{"EvtCfg_NoFilter", 1, false, 0, 0, Shape::EvtSettings},
        ShapeCase{"EvtCfg_Flags1", 1, true, 1, 0, Shape::EvtSettings},
        ShapeCase{"EvtCfg_Flags3", 1, true, 3, 0, Shape::OneCfg},
        ShapeCase{"Module17", 17, false, 0, 0, Shape::Refused},
        ShapeCase{"Module26", 26, false, 0, 0, Shape::Refused}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return info.param.name; });

// The backup schedule record is all zero bytes except Day and Frequency, which are both 1; memcmp
// also compares any padding.
TEST(AllocationShape, BackupScheduleStartsDailyOnce) {
  void* pRecord = nullptr;
  ASSERT_TRUE(AllocateStructure(&pRecord, nullptr, HESTORIL_MODULE_ID_BACKUP_SCHEDULE, 0));
  BACKUP_SCHEDULE_INFO expected{};
  expected.Day = 1;
  expected.Frequency = 1;
  EXPECT_EQ(std::memcmp(pRecord, &expected, sizeof(expected)), 0);
  EXPECT_TRUE(FreeStructure(nullptr, HESTORIL_MODULE_ID_BACKUP_SCHEDULE, &pRecord));
}

// Freeing a null record counts as success, while a null pointer to the record fails.
TEST(AllocationShape, NullRecordFreesAndNullPointerFails) {
  void* pRecord = nullptr;
  EXPECT_TRUE(FreeStructure(nullptr, 2, &pRecord));
  EXPECT_FALSE(FreeStructure(nullptr, 2, nullptr));
}

struct SortCase {
  int code;
  const char* text;
  DWORD expected;  // 99: left as it was
};

// Codes 1 and 19 are sorted by their message text. "no such table" gives 1 and other code-1 text
// leaves the value alone. Both wordings of a uniqueness violation give 12, while a NOT NULL
// failure leaves the value alone.
TEST(SortSQLiteError, MapsResultCodes) {
  const SortCase cases[] = {
      {1, "no such table: SmtpSett", 1}, {1, "near \"x\": syntax error", 99},
      {2, "internal", 11},               {3, "access permission denied", 6},
      {4, "callback requested query abort", 6}, {5, "database is locked", 6},
      {6, "database table is locked", 11}, {7, "out of memory", 11},
      {8, "attempt to write a readonly database", 11}, {9, "interrupted", 11},
      {10, "disk I/O error", 11},        {11, "database disk image is malformed", 9},
      {12, "unknown operation", 11},     {13, "database or disk is full", 8},
      {14, "unable to open database file", 6}, {15, "locking protocol", 11},
      {16, "database is empty", 11},     {17, "database schema has changed", 11},
      {18, "string or blob too big", 11},
      {19, "column Username is not unique", 12},
      {19, "UNIQUE constraint failed: WebConUsers.Username", 12},
      {19, "NOT NULL constraint failed: SmtpSett.FromId", 99},
      {20, "datatype mismatch", 10},     {21, "bad parameter or other API misuse", 10},
      {22, "auxiliary database format error", 11}, {1000, "Cannot decode binary", 11},
  };
  for (const SortCase& c : cases) {
    // The value 99 is seeded so that a code the function leaves untouched can be told apart from
    // one it maps.
    DWORD dwError = 99;
    SortSQLiteError(CppSQLite3Exception(c.code, c.text), &dwError);
    EXPECT_EQ(dwError, c.expected) << c.code << " " << c.text;
  }
}

// The fixture is parameterised by table id and inherits StoreTest's empty configuration directory.
class TableCreation : public StoreTest, public ::testing::WithParamInterface<DWORD> {};

// What SQLite keeps in sqlite_master for a "create table IF NOT EXISTS" text.
std::string StoredSqlOf(const std::string& createSql) {
  // For example, "create table IF NOT EXISTS T(a);" becomes "CREATE TABLE T(a)". The input must
  // begin with this prefix and contain a semicolon.
  const std::string prefix = "create table IF NOT EXISTS ";
  std::string body = createSql.substr(prefix.size());
  body.erase(body.find_last_of(';'));
  return "CREATE TABLE " + body;
}

TEST_P(TableCreation, CreatesItsTableOnceOrRefusesTheId) {
  const DWORD dwId = GetParam();
  const ADMIN_SETT_TABLE* pTable = FindAdminSettTable(dwId);
  CppSQLite3DB db;
  db.open(DbPath().c_str());
  // The second round checks that creating an existing table still succeeds and adds no second
  // table.
  for (int nRound = 0; nRound < 2; ++nRound) {
    DWORD dwError = 77;
    const bool bCreated = CreateAdminSettTable(&db, dwId, &dwError);
    EXPECT_EQ(bCreated, pTable != nullptr);
    EXPECT_EQ(dwError, pTable ? 77u : 1u);  // success leaves the caller's variable alone
  }
  db.close();
  // The check reads through a fresh connection after the test's own one is closed.
  const Rows stored = Select("select name, sql from sqlite_master where type = 'table';");
  if (pTable == nullptr) {
    EXPECT_TRUE(stored.empty());
    return;
  }
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0][0], pTable->pszTableName);
  EXPECT_EQ(stored[0][1], StoredSqlOf(pTable->pszCreateSql));
}

// Every id from 0 to 45 plus the largest DWORD gives 47 cases.
std::vector<DWORD> AllIdsAndNeighbours() {
  std::vector<DWORD> ids;
  for (DWORD id = 0; id <= 45; ++id) ids.push_back(id);
  ids.push_back(0xFFFFFFFFu);
  return ids;
}

INSTANTIATE_TEST_SUITE_P(Ids, TableCreation, ::testing::ValuesIn(AllIdsAndNeighbours()));

TEST(TableCreation, HasTheTwentyFourTables) {
  int nTables = 0;
  // Exactly 24 ids in the range 0 to 64 have tables; the listed ids are gaps inside that range.
  for (DWORD id = 0; id <= 64; ++id) nTables += FindAdminSettTable(id) != nullptr;
  EXPECT_EQ(nTables, 24);
  for (DWORD id : {0u, 7u, 29u, 32u, 42u, 44u}) EXPECT_EQ(FindAdminSettTable(id), nullptr) << id;
}

TEST_F(StoreTest, FailingCreationGivesFive) {
  CppSQLite3DB db;
  db.open(DbPath().c_str());
  // query_only makes the create statement fail, and that failure is reported as 5.
  db.runStatement("PRAGMA query_only = 1;");
  DWORD dwError = 77;
  EXPECT_FALSE(CreateAdminSettTable(&db, 13, &dwError));
  EXPECT_EQ(dwError, 5u);
}

}  // namespace
}  // namespace admin_store_test
