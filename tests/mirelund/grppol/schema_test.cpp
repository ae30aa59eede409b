// Table creation by id: every id of the space 0-97 (and the first id past
// it) against both creators, on a fresh SQLite file each.
#include "grppol/schema.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "policy_db_fixture.h"
#include "internal/lookup_indexes.h"
#include "internal/schema_tables.h"

namespace polschema_test {
namespace {

// What SQLite keeps in sqlite_master for a "create table IF NOT EXISTS"
// text: the words up to the name normalised, the rest verbatim.
std::string StoredSqlOf(const std::string& strCreateSql) {
  // Gives the text SQLite stores for one of these statements by cutting off the prefix by its
  // length, cutting from the last ';' onward and putting "CREATE TABLE " in front. For example,
  // "create table IF NOT EXISTS T (a integer);" becomes "CREATE TABLE T (a integer)". The input
  // must start with exactly this prefix and contain a ';'.
  const std::string prefix = "create table IF NOT EXISTS ";
  std::string body = strCreateSql.substr(prefix.size());
  body.erase(body.find_last_of(';'));
  return "CREATE TABLE " + body;
}

// Runs once for each table id, each on the fresh database file that TempDbTest gives as m_db.
class CreateTableById : public TempDbTest, public ::testing::WithParamInterface<DWORD> {};

TEST_P(CreateTableById, CreatesItsOwnTablesOnlyAndOnce) {
  const DWORD dwId = GetParam();
  const POLSCHEMA_TABLE* pTable = GetPolSchemaTable(dwId);
  using Creator = BOOL (*)(CppSQLite3DB*, DWORD, DWORD*);
  const Creator perPolicy = &CreatePolicySettingTable;
  const Creator global = &CreateGlobalTable;
  // Both stay null for an id with no table; such an id only goes through the refusal checks below.
  Creator owner = nullptr;
  Creator other = nullptr;
  if (pTable != nullptr) {
    bool bGlobal = pTable->eKind == TableKind::Global;
    owner = bGlobal ? global : perPolicy;
    other = bGlobal ? perPolicy : global;
  }

  // Refused by the creator that does not own the id (by both past 97),
  // without touching the file.
  std::vector<Creator> refusers{other};
  // An id with no table belongs to neither creator, so both must refuse it.
  if (pTable == nullptr) refusers = {perPolicy, global};
  DWORD dwError = 77;
  for (Creator refuser : refusers) {
    // 77 is reset before each call, so the check below proves that this call wrote the error code.
    dwError = 77;
    EXPECT_FALSE(refuser(&m_db, dwId, &dwError));
    EXPECT_EQ(dwError, 1u);
  }
  EXPECT_TRUE(TableNames().empty());
  // An id past the space has no table to create, so its test ends here.
  if (pTable == nullptr) return;

  ASSERT_TRUE(owner(&m_db, dwId, &dwError));
  EXPECT_EQ(dwError, 0u);
  // Exactly one table may exist afterwards, the id's own; a creator that also made other tables
  // fails here.
  ASSERT_EQ(TableNames(), std::vector<std::string>{pTable->pszTableName});
  Rows stored = Select(std::string("select sql from sqlite_master where name='") +
                       pTable->pszTableName + "';");
  EXPECT_EQ(stored[0][0], StoredSqlOf(pTable->pszCreateSql));

  std::vector<DeclaredColumn> declared = ParseDeclaredColumns(pTable->pszCreateSql);
  Rows info =
      Select(std::string("select cid, name, upper(type), \"notnull\", ifnull(dflt_value,''),"
                         " pk from pragma_table_info('") +
             pTable->pszTableName + "') order by cid;");
  // Each cid is a string, so the rows are sorted by its numeric value to make info[i] line up with
  // declared[i].
  std::sort(info.begin(), info.end(),
            [](const Row& a, const Row& b) { return std::stoi(a[0]) < std::stoi(b[0]); });
  ASSERT_EQ(info.size(), declared.size());
  for (size_t i = 0; i < declared.size(); ++i) {
    SCOPED_TRACE(declared[i].strName);
    EXPECT_EQ(info[i][1], declared[i].strName);
    EXPECT_EQ(info[i][2], declared[i].strType);
    EXPECT_EQ(info[i][3] == "1", declared[i].bNotNull);
    EXPECT_EQ(info[i][4], declared[i].strDefault);
    // The pk column of table_info holds the column's position in the key (1, 2, ...), so any value
    // other than "0" means the column is part of the key.
    EXPECT_EQ(info[i][5] != "0", declared[i].bPrimaryKey);
  }

  // A second call changes nothing, rows included (foreign keys off, so that
  // a row can stand without the tables it refers to).
  std::string values;
  // One literal 1 for each declared column; three columns give "1,1,1".
  for (size_t i = 0; i < declared.size(); ++i) values += i == 0 ? "1" : ",1";
  m_db.runStatement("PRAGMA foreign_keys=OFF;");
  m_db.runStatement(
      (std::string("insert into ") + pTable->pszTableName + " values (" + values + ");").c_str());
  // The row snapshot and the schema rows are taken after the insert, so the second creator call
  // must keep both the row and the schema.
  Snapshot before = TakeSnapshot();
  Rows schemaBefore = Select("select type, name, sql from sqlite_master;");
  dwError = 77;
  EXPECT_TRUE(owner(&m_db, dwId, &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(TakeSnapshot(), before);
  EXPECT_EQ(Select("select type, name, sql from sqlite_master;"), schemaBefore);
}

// Range is half-open, so this runs ids 0 to 98; id 98 is the first id past the space and covers
// the refusal path.
INSTANTIATE_TEST_SUITE_P(EveryId, CreateTableById, ::testing::Range<DWORD>(0, 99));

// A per-policy table whose PolicyId is a column but not its key gets the
// index on PolicyId; the device tables get the index of their look-up by
// device (see DeviceLookupIndexes); no other table gets an index.
TEST_P(CreateTableById, IndexesAPolicysListEntriesOnPolicyId) {
  const POLSCHEMA_TABLE* pTable = GetPolSchemaTable(GetParam());
  if (pTable == nullptr) return;
  const bool bPerPolicy = pTable->eKind == TableKind::PerPolicy;
  DWORD dwError = 77;
  using Creator = BOOL (*)(CppSQLite3DB*, DWORD, DWORD*);
  const Creator perPolicy = &CreatePolicySettingTable;
  const Creator global = &CreateGlobalTable;
  // The test does not check refusal here; it only creates the table through its owning creator.
  const Creator create = bPerPolicy ? perPolicy : global;
  ASSERT_TRUE(create(&m_db, GetParam(), &dwError));
  bool bListOfPolicy = false;
  for (const DeclaredColumn& column : ParseDeclaredColumns(pTable->pszCreateSql))
    bListOfPolicy |= column.strName == "PolicyId" && !column.bPrimaryKey;
  // Only a per-policy table whose PolicyId is not a key column counts as a list of a policy's
  // entries; a global table with such a column gets no PolicyId index.
  bListOfPolicy &= bPerPolicy;
  const std::string strTable = pTable->pszTableName;
  Rows expected;
  if (bListOfPolicy) expected.push_back({strTable + "_PolicyId"});
  if (!LookupIndexSql(*pTable).empty()) expected.push_back({strTable + "_Device"});
  // "sql is not null" leaves out the indexes that SQLite makes by itself for key and unique
  // constraints, because their stored sql is NULL.
  EXPECT_EQ(Select("select name from sqlite_master where type='index' and sql is not null;"),
            expected)
      << strTable;
  if (!bListOfPolicy) return;
  // The index must cover PolicyId alone.
  EXPECT_EQ(Select("select name from pragma_index_info('" + strTable + "_PolicyId');"),
            (Rows{{"PolicyId"}}));
  EXPECT_EQ(PolicyIdIndexSql(*pTable), "create index IF NOT EXISTS " + strTable +
                                           "_PolicyId on " + strTable + " (PolicyId);");
}

// Every id from 0 to POLSCHEMA_MAX_TABLE_ID must have a table, and a lookup by its name must give
// back the same entry.
TEST(TableIdSpace, SplitsIntoPerPolicyAndGlobalTablesWithDistinctNames) {
  int nPerPolicy = 0;
  int nGlobal = 0;
  std::vector<std::string> names;
  for (DWORD id = 0; id <= POLSCHEMA_MAX_TABLE_ID; ++id) {
    const POLSCHEMA_TABLE* t = GetPolSchemaTable(id);
    ASSERT_NE(t, nullptr);
    (t->eKind == TableKind::Global ? nGlobal : nPerPolicy)++;
    names.push_back(t->pszTableName);
    EXPECT_EQ(FindPolSchemaTable(t->pszTableName), t);
  }
  // 69 and 29 make 98 tables, one for each id in the space.
  EXPECT_EQ(nPerPolicy, 69);
  EXPECT_EQ(nGlobal, 29);
  std::sort(names.begin(), names.end());
  // After the sort, equal names sit side by side, so adjacent_find reaching the end means no name
  // appears twice.
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
  EXPECT_EQ(GetPolSchemaTable(98), nullptr);
  EXPECT_EQ(GetPolSchemaTable(0xFFFFFFFFu), nullptr);
  EXPECT_EQ(FindPolSchemaTable("policy"), nullptr);
}

// The boundaries of the global id ranges, and an id that is far out.
TEST(TableIdSpace, OwnerOfBoundaryIds) {
  // Each pair of cases sits on either side of a point where ownership switches between per-policy
  // and global.
  struct {
    DWORD dwId;
    bool bGlobal;
  } cases[] = {{38, false}, {39, true},  {46, true},  {47, false}, {50, false}, {51, true},
               {55, true},  {56, false}, {62, false}, {63, true},  {72, true},  {73, false},
               {83, false}, {84, true},  {85, false}, {86, false}, {87, true},  {89, true},
               {90, false}, {91, false}, {92, true},  {93, true},  {94, false}, {97, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(GetPolSchemaTable(c.dwId)->eKind == TableKind::Global, c.bGlobal) << c.dwId;
  }
}

class CreateTableSpecialCases : public TempDbTest {};

TEST_F(CreateTableSpecialCases, IcmpTablesShareTheirColumns) {
  DWORD dwError = 0;
  // The two ICMP tables come from different creators, one per-policy and one global, yet must give
  // the same cid, name and type rows.
  ASSERT_TRUE(CreatePolicySettingTable(&m_db, POLSETT_TABLE_ID_FIREWALL_ICMP, &dwError));
  ASSERT_TRUE(CreateGlobalTable(&m_db, GLOBAL_TABLE_ID_DEFAULT_FIREWALL_ICMP, &dwError));
  Rows icmp = Select("select cid, name, type from pragma_table_info('FirewallICMP');");
  EXPECT_EQ(icmp.size(), 29u);
  EXPECT_EQ(icmp, Select("select cid, name, type from pragma_table_info('FirewallDefaultICMP');"));
}

TEST_F(CreateTableSpecialCases, ExportMarkerTableIsEmptyWithTwoColumns) {
  DWORD dwError = 0;
  ASSERT_TRUE(CreateGlobalTable(&m_db, GLOBAL_TABLE_ID_ORVEXPORT_DB, &dwError));
  // The table has only these two columns and the creator puts no row into it.
  EXPECT_EQ(Select("select name from pragma_table_info('ORVExportDB');"),
            (Rows{{"ExportType"}, {"ORVVersion"}}));
  EXPECT_TRUE(Select("select * from ORVExportDB;").empty());
}

TEST_F(CreateTableSpecialCases, DeviceEncryptionTypeDefaultsToZero) {
  DWORD dwError = 0;
  ASSERT_TRUE(CreateGlobalTable(&m_db, GLOBAL_TABLE_ID_DC_GLOBAL_DEV_CAT, &dwError));
  ASSERT_TRUE(CreateGlobalTable(&m_db, GLOBAL_TABLE_ID_DC_GLOBAL_DEV_TYPES, &dwError));
  ASSERT_TRUE(CreateGlobalTable(&m_db, GLOBAL_TABLE_ID_DC_GLOBAL_DEVICES, &dwError));
  // The category and type rows go in before the device row, and the device insert names every
  // column except EncryptionType, so that column takes its declared default.
  m_db.runStatement(
      "insert into DcGlobalDevCat values (1, 'c'); insert into DcGlobalDevTypes values (1, 't', 0, "
      "1);"
      "insert into DcGlobalDevices (DeviceId, DevTypeId, VendorId, ProductId, SerialNo, "
      "ComputerName,"
      " ComputerGuid, AuthenticationStatus, AddedAs) values (1, 1, 0, 0, 's', 'c', 'g', 0, 0);");
  EXPECT_EQ(Select("select EncryptionType from DcGlobalDevices;"), (Rows{{"0"}}));
}

TEST_F(CreateTableSpecialCases, RefusedStatementGivesFive) {
  // Another object already holds the name, so SQLite refuses the statement.
  m_db.runStatement("create table other (a integer); create index ScanSettings on other(a);");
  DWORD dwError = 0;
  EXPECT_FALSE(CreatePolicySettingTable(&m_db, POLSETT_TABLE_ID_SCAN_SETTINGS, &dwError));
  EXPECT_EQ(dwError, 5u);
}

// A null database gives FALSE and error 1; a null error pointer gives FALSE with nothing to
// report, and no table is created in any case.
TEST_F(CreateTableSpecialCases, UnusableArguments) {
  DWORD dwError = 0;
  EXPECT_FALSE(CreatePolicySettingTable(nullptr, POLSETT_TABLE_ID_SCAN_SETTINGS, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_FALSE(CreateGlobalTable(nullptr, GLOBAL_TABLE_ID_ORVEXPORT_DB, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_FALSE(CreatePolicySettingTable(&m_db, POLSETT_TABLE_ID_SCAN_SETTINGS, nullptr));
  EXPECT_FALSE(CreateGlobalTable(&m_db, GLOBAL_TABLE_ID_ORVEXPORT_DB, nullptr));
  EXPECT_TRUE(TableNames().empty());
}

TEST_F(CreateTableSpecialCases, ReferenceFormTakesTheErrorBeforeTheId) {
  DWORD dwError = 77;
  // The form that takes a reference has the error pointer before the id.
  EXPECT_TRUE(CreatePolicySettingTable(m_db, &dwError, POLSETT_TABLE_ID_UPDATE_URLS));
  EXPECT_EQ(dwError, 0u);
  EXPECT_TRUE(CreateGlobalTable(m_db, &dwError, GLOBAL_TABLE_ID_ALTERNATE_UPDATE_MANAGERS));
  // An id that belongs to the per-policy creator is refused by the global one with 1, and no table
  // is made.
  EXPECT_FALSE(CreateGlobalTable(m_db, &dwError, POLSETT_TABLE_ID_UPDATE_URLS));
  EXPECT_EQ(dwError, 1u);
  std::vector<std::string> names = TableNames();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"UpdateURLs", "alt_update_manager"}));
}

// A file made before the indexes: its list tables gain them, their rows
// and stored create statements stay, and a second pass adds nothing.
TEST_F(CreateTableSpecialCases, ExistingListTablesGainTheirIndexes) {
  // ScanSettings gets no PolicyId index in the expected list below, while the other three tables
  // do.
  const DWORD adwIds[] = {POLSETT_TABLE_ID_SCAN_SETTINGS, POLSETT_TABLE_ID_SCAN_EXCLUSION,
                          POLSETT_TABLE_ID_WEBSEC_RESTRICTED_SITES,
                          POLSETT_TABLE_ID_EMAIL_TRUSTED_CLIENT_LIST};
  m_db.runStatement("PRAGMA foreign_keys=OFF;");
  // The raw create texts build the tables without going through the creators, so no index exists
  // yet, as in a file made before the indexes.
  for (DWORD dwId : adwIds) m_db.runStatement(GetPolSchemaTable(dwId)->pszCreateSql);
  m_db.runStatement(
      "insert into ScanExclusion values (3, 'p', 1, 2); insert into WebSecRestrictedSites "
      "values (7, 'u', 3, 0); insert into EmailTrustedClientList values ('e', 3);");
  const Snapshot before = TakeSnapshot();
  const Rows tables = Select("select name, sql from sqlite_master where type='table';");
  // Only indexes may be added; the snapshot and the stored table statements checked after it must
  // stay as they were.
  AddMissingPolicyIdIndexes(&m_db);
  EXPECT_EQ(Select("select name from sqlite_master where type='index' and sql is not null "
                   "order by name;"),
            (Rows{{"EmailTrustedClientList_PolicyId"},
                  {"ScanExclusion_PolicyId"},
                  {"WebSecRestrictedSites_PolicyId"}}));
  EXPECT_EQ(TakeSnapshot(), before);
  EXPECT_EQ(Select("select name, sql from sqlite_master where type='table';"), tables);
  const Rows schema = Select("select type, name, sql from sqlite_master;");
  // A second pass must find nothing missing.
  AddMissingPolicyIdIndexes(&m_db);
  EXPECT_EQ(Select("select type, name, sql from sqlite_master;"), schema);
}

// The device tables' index holds the columns of the device report's
// look-up, in its order, and SQLite takes it for that look-up: made by
// CreateGlobalTable, and added to a file made before it (rows kept, a
// second call changes nothing).
TEST_F(CreateTableSpecialCases, DeviceLookupIndexes) {
  const DWORD adwIds[] = {GLOBAL_TABLE_ID_DC_GLOBAL_DEVICES, GLOBAL_TABLE_ID_DC_ENUM_DEVICES};
  // The first pass checks the indexes that CreateGlobalTable makes; the second pass builds each
  // table from its raw text, as an older file would hold it, with one row of 1s.
  for (bool bOlderFile : {false, true}) {
    SCOPED_TRACE(bOlderFile ? "older file" : "created");
    m_db.runStatement("PRAGMA foreign_keys=OFF;");
    for (DWORD dwId : adwIds) {
      const POLSCHEMA_TABLE& table = *GetPolSchemaTable(dwId);
      const std::string strTable = table.pszTableName;
      // Dropping the table first makes each pass start without the table from the pass before and
      // without its index.
      m_db.runStatement(("drop table if exists " + strTable + ";").c_str());
      if (bOlderFile) {
        m_db.runStatement(table.pszCreateSql);
        std::string values;
        for (size_t i = 0; i < ParseDeclaredColumns(table.pszCreateSql).size(); ++i)
          values += i == 0 ? "1" : ",1";
        m_db.runStatement(("insert into " + strTable + " values (" + values + ");").c_str());
      } else {
        DWORD dwError = 77;
        ASSERT_TRUE(CreateGlobalTable(&m_db, dwId, &dwError));
      }
    }
    const Snapshot before = TakeSnapshot();
    // Only an older file lacks the index; the call that follows must change nothing in either
    // pass.
    if (bOlderFile) AddMissingLookupIndexes(&m_db);
    const Rows schema = Select("select type, name, sql from sqlite_master;");
    AddMissingLookupIndexes(&m_db);
    EXPECT_EQ(Select("select type, name, sql from sqlite_master;"), schema);
    EXPECT_EQ(TakeSnapshot(), before);
    for (DWORD dwId : adwIds) {
      const std::string strTable = GetPolSchemaTable(dwId)->pszTableName;
      SCOPED_TRACE(strTable);
      // seqno gives each column's place in the index, so this checks the column order as well as
      // the columns.
      EXPECT_EQ(Select("select seqno || ' ' || name from pragma_index_info('" + strTable +
                       "_Device');"),
                (Rows{{"0 DevTypeId"}, {"1 VendorId"}, {"2 ProductId"}, {"3 SerialNo"}}));
      // The last column of each plan row is SQLite's text about its choice; it holds "USING INDEX
      // <name>" when SQLite uses that index for the look-up.
      const Rows plan = Select("explain query plan select * from " + strTable +
                               " where DevTypeId=1 AND VendorId=2 AND ProductId=3 AND "
                               "SerialNo='S';");
      ASSERT_FALSE(plan.empty());
      EXPECT_NE(plan[0].back().find("USING INDEX " + strTable + "_Device"), std::string::npos)
          << plan[0].back();
    }
  }
}

}  // namespace
}  // namespace polschema_test
