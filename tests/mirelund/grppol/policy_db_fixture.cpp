/*
 * Builds and reads back a temporary SQLite policy database for the schema tests. TempDbTest opens
 * a new file in its own folder with foreign keys on. It reads any query as sorted string rows, so
 * tables compare by value whatever order SQLite returns them in, and TakeSnapshot does this for
 * every table. PolicyDbTest::SetUp creates the policy table and every table of the schema id space
 * in one transaction, adds policies 1 to 9 and gives each shared catalogue one row keyed 1.
 * FillPolicy then writes rows derived from a seed for one policy into every table PolicyTables
 * finds, and PolicyRows, RestrictedSiteIds and CountAddressesOf read them back.
 * ParseDeclaredColumns is a separate text parser for create statements.
 */
#include "policy_db_fixture.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "grppol/schema.h"
#include "internal/schema_tables.h"

namespace polschema_test {

namespace {

// Strips spaces and tabs at both ends; an empty or all-blank input gives an empty string, because
// find_first_not_of then returns npos.
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  size_t e = s.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// The cast through unsigned char keeps std::toupper defined for bytes above 0x7F where char is
// signed; only single bytes change, so the length stays that of the input.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Splits at the commas that are not inside parentheses.
std::vector<std::string> SplitTopLevel(const std::string& s) {
  std::vector<std::string> items;
  std::string cur;
  // depth counts the parentheses still open, so a comma inside a type or constraint stays in its
  // item; "a int, b varchar(1,2)" gives "a int" and "b varchar(1,2)".
  int depth = 0;
  for (char c : s) {
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (c == ',' && depth == 0) {
      items.push_back(Trim(cur));
      cur.clear();
    } else {
      cur += c;
    }
  }
  // The text after the last top-level comma becomes an item only if it is not blank, so a trailing
  // comma adds no empty item at the end.
  if (!Trim(cur).empty()) items.push_back(Trim(cur));
  return items;
}

struct TableInfoColumn {
  std::string strName;
  std::string strType;
};

// Columns come in declaration order, the order an insert without a column list expects its values
// in; types are upper-cased so ValueOf can compare them exactly.
std::vector<TableInfoColumn> ColumnsOf(CppSQLite3DB& db, const std::string& strTable) {
  CppSQLite3Table t = db.loadTable(("pragma table_info(" + strTable + ");").c_str());
  std::vector<TableInfoColumn> cols;
  for (int r = 0; r < t.numRows(); ++r) {
    t.setRow(r);
    cols.push_back({t.getStringField("name"), Upper(t.getStringField("type"))});
  }
  return cols;
}

// Columns of a table that refer to another table than `policy` by foreign key.
std::set<std::string> CatalogueKeyColumns(CppSQLite3DB& db, const std::string& strTable) {
  CppSQLite3Table t = db.loadTable(("pragma foreign_key_list(" + strTable + ");").c_str());
  std::set<std::string> cols;
  for (int r = 0; r < t.numRows(); ++r) {
    t.setRow(r);
    // The test is on the local column name: any foreign key from a column other than PolicyId
    // counts, whatever table it points to. FillPolicy sets these columns to 1, the key of the one
    // row SetUp gives each catalogue.
    if (std::string(t.getStringField("from")) != "PolicyId") cols.insert(t.getStringField("from"));
  }
  return cols;
}

bool HasColumn(const std::vector<TableInfoColumn>& cols, const char* pszName) {
  return std::any_of(cols.begin(), cols.end(),
                     [&](const TableInfoColumn& c) { return c.strName == pszName; });
}

// Double quotes make SQLite read the text as an identifier, so a column whose name is a keyword
// still works in FillPolicy's column list.
std::string Quoted(const std::string& strName) { return "\"" + strName + "\""; }

// The literal of an invented value of a column type.
std::string ValueOf(const std::string& strType, long long llNumber, const std::string& strText) {
  // Only INTEGER and BIGINT give a bare number and REAL a number with ".25"; every other type,
  // sized ones such as VARCHAR(10) included, becomes a quoted text literal. ValueOf("REAL", 1021,
  // "x") gives 1021.25.
  if (strType == "INTEGER" || strType == "BIGINT") return std::to_string(llNumber);
  if (strType == "REAL") return std::to_string(llNumber) + ".25";
  return "'" + strText + "'";
}

// The statement of the `policy` table that the database opening creates.
const char kPolicyTableSql[] =
    "create table IF NOT EXISTS policy (PolicyId integer PRIMARY KEY NOT NULL, ExFlags integer, "
    "PolicyName blob UNIQUE NOT NULL, OldPolicyName blob, GUID varchar NOT NULL, RpPolicyInfo "
    "blob NOT NULL, CpPolicyInfo blob NOT NULL, PolicyDescription blob );";

}  // namespace

std::vector<DeclaredColumn> ParseDeclaredColumns(const std::string& strCreateSql) {
  // The body runs from the first '(' to the last ')', so parentheses inside column types stay in
  // the text given to SplitTopLevel.
  size_t open = strCreateSql.find('(');
  size_t close = strCreateSql.rfind(')');
  std::vector<DeclaredColumn> cols;
  for (const std::string& item : SplitTopLevel(strCreateSql.substr(open + 1, close - open - 1))) {
    std::string up = Upper(item);
    // Only items that start with FOREIGN KEY are skipped; every other item is read as a column.
    if (up.rfind("FOREIGN KEY", 0) == 0) continue;
    size_t nameEnd = item.find(' ');
    std::string name = item.substr(0, nameEnd);
    // A name in single quotes loses its first and last character.
    if (name.size() >= 2 && name.front() == '\'') name = name.substr(1, name.size() - 2);
    std::string rest = Trim(item.substr(nameEnd));
    // The type is the first word after the name, upper-cased, and the flags are found anywhere in
    // the item: "Id integer PRIMARY KEY NOT NULL" gives type INTEGER with both flags set.
    DeclaredColumn col{name, Upper(rest.substr(0, rest.find(' '))),
                       up.find("NOT NULL") != std::string::npos,
                       up.find("PRIMARY KEY") != std::string::npos, ""};
    size_t def = up.find("DEFAULT ");
    // def is found in the upper-cased copy, which has the same length as item, so the offset holds
    // in item too; "Flags integer DEFAULT 0" gives "0", the rest of the item trimmed.
    if (def != std::string::npos) col.strDefault = Trim(item.substr(def + 8));
    cols.push_back(col);
  }
  return cols;
}

void TempDbTest::SetUp() {
  // m_folder is a member, so each test gets its own folder and database file.
  m_strPath = (m_folder.Path() / "rizuvu.db").string();
  m_db.open(m_strPath.c_str());
  // With foreign keys on, the references of the schema are checked in SetUp and FillPolicy, and
  // any row that does not resolve makes its COMMIT fail.
  m_db.enableForeignKeys();
}

void TempDbTest::TearDown() { m_db.close(); }

std::vector<std::string> TempDbTest::TableNames() {
  // Only entries of type table count, so indexes and triggers are left out of snapshots.
  Rows rows = Select("select name from sqlite_master where type='table';");
  std::vector<std::string> names;
  for (const Row& r : rows) names.push_back(r[0]);
  return names;
}

Rows TempDbTest::Select(const std::string& strSql) {
  CppSQLite3Table t = m_db.loadTable(strSql.c_str());
  Rows rows;
  for (int r = 0; r < t.numRows(); ++r) {
    t.setRow(r);
    Row row;
    for (int c = 0; c < t.fieldCount(); ++c) {
      // NULL becomes the text <NULL>, so it stays distinct from an empty string when rows are
      // compared.
      row.push_back(t.fieldIsNull(c) ? "<NULL>" : t.getStringField(c));
    }
    rows.push_back(row);
  }
  // Rows sort by their string values, so numbers sort as text: "10" comes before "9".
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Keys each table's sorted rows by its name; two snapshots are equal only when the same tables
// hold the same rows.
Snapshot TempDbTest::TakeSnapshot() {
  Snapshot snap;
  for (const std::string& name : TableNames()) snap[name] = Select("select * from " + name + ";");
  return snap;
}

void PolicyDbTest::SetUp() {
  TempDbTest::SetUp();
  // The creators run inside the caller's transaction, as the section
  // writers call them; one transaction also spares a sync a table.
  m_db.runStatement("BEGIN IMMEDIATE TRANSACTION;");
  m_db.runStatement(kPolicyTableSql);
  // Ids run from 0 to POLSCHEMA_MAX_TABLE_ID, and the kind of each table picks its creator. A
  // failed creation ends SetUp through ASSERT_TRUE, with the id in the message.
  for (DWORD id = 0; id <= POLSCHEMA_MAX_TABLE_ID; ++id) {
    DWORD dwError = 0;
    if (GetPolSchemaTable(id)->eKind == TableKind::Global) {
      ASSERT_TRUE(CreateGlobalTable(&m_db, id, &dwError)) << id;
    } else {
      ASSERT_TRUE(CreatePolicySettingTable(&m_db, id, &dwError)) << id;
    }
  }
  // With the checks deferred to COMMIT, policy and catalogue rows can go in in any order, as long
  // as every reference resolves by the end.
  m_db.runStatement("PRAGMA defer_foreign_keys=ON;");
  // The names 'p1' to 'p9' keep the UNIQUE PolicyName distinct, while all nine share the GUID text
  // 'guid'.
  for (int id = 1; id <= 9; ++id) {
    m_db.runStatement(("insert into policy values (" + std::to_string(id) + ", 0, 'p" +
                       std::to_string(id) + "', NULL, 'guid', 'x', 'x', NULL);")
                          .c_str());
  }
  // One row in every shared catalogue, every key 1, so that the per-policy
  // rows that point into catalogues find their targets.
  std::vector<std::string> policyTables = PolicyTables();
  for (DWORD id = 0; id <= POLSCHEMA_MAX_TABLE_ID; ++id) {
    std::string name = GetPolSchemaTable(id)->pszTableName;
    // WebSecURLIP and every table PolicyTables returns are skipped; each other table, global or
    // per-policy without PolicyId, gets exactly one row with 1 in numeric columns and 'c' in text
    // ones.
    if (name == "WebSecURLIP" || std::count(policyTables.begin(), policyTables.end(), name) != 0) {
      continue;
    }
    std::string values;
    for (const TableInfoColumn& col : ColumnsOf(m_db, name)) {
      values += (values.empty() ? "" : ",") + ValueOf(col.strType, 1, "c");
    }
    // No column list, so the values must follow the declaration order ColumnsOf gave.
    m_db.runStatement(("insert into " + name + " values (" + values + ");").c_str());
  }
  m_db.runStatement("COMMIT;");
}

std::vector<std::string> PolicyDbTest::PolicyTables() {
  std::vector<std::string> names;
  CppSQLite3DB db;
  db.open(":memory:");
  for (DWORD id = 0; id <= POLSCHEMA_MAX_TABLE_ID; ++id) {
    const POLSCHEMA_TABLE* t = GetPolSchemaTable(id);
    if (t->eKind != TableKind::PerPolicy) continue;
    db.runStatement(t->pszCreateSql);
    // Per-policy tables without a PolicyId column are left out here, and SetUp then fills them as
    // catalogues.
    if (HasColumn(ColumnsOf(db, t->pszTableName), "PolicyId")) names.push_back(t->pszTableName);
  }
  return names;
}

void PolicyDbTest::FillPolicy(int nPolicyId, int nSeed) {
  m_db.runStatement("BEGIN; PRAGMA defer_foreign_keys=ON;");
  for (const std::string& table : PolicyTables()) {
    std::vector<TableInfoColumn> cols = ColumnsOf(m_db, table);
    std::set<std::string> catalogueKeys = CatalogueKeyColumns(m_db, table);
    // pk=1 means PolicyId is the first primary key column: such a table gets one row for the
    // policy, and any other table is a list and gets two, r being 0 and 1.
    bool bOneRow =
        !Select("select 1 from pragma_table_info('" + table + "') where name='PolicyId' and pk=1;")
             .empty();
    for (int r = 0; r < (bOneRow ? 1 : 2); ++r) {
      std::string names, values;
      for (size_t i = 0; i < cols.size(); ++i) {
        const TableInfoColumn& col = cols[i];
        std::string value;
        if (col.strName == "PolicyId") {
          value = std::to_string(nPolicyId);
        } else if (table == "WebSecRestrictedSites" && col.strName == "URLID") {
          // Restricted-site ids are nPolicyId*100+r, so policy 3 gets 300 and 301; ids of
          // different policies do not collide while r stays below 100.
          value = std::to_string(nPolicyId * 100 + r);
        } else if (catalogueKeys.count(col.strName) != 0) {
          // Catalogue references point at the single row SetUp gave each catalogue, all keyed 1.
          value = "1";
        } else {
          // The value comes from seed, column index and row: seed 2, column 3, row 1 gives 2031
          // for an integer, 2031.25 for REAL and 'v2_3_1' as text.
          value = ValueOf(
              col.strType, nSeed * 1000 + static_cast<long long>(i) * 10 + r,
              "v" + std::to_string(nSeed) + "_" + std::to_string(i) + "_" + std::to_string(r));
        }
        names += (names.empty() ? "" : ",") + Quoted(col.strName);
        values += (values.empty() ? "" : ",") + value;
      }
      m_db.runStatement(
          ("insert into " + table + " (" + names + ") values (" + values + ");").c_str());
    }
  }
  // This runs after the table loop, so the policy's restricted sites exist. Each site gets two
  // addresses, seed*10 and seed*10+1 with ".5", such as 20.5 and 21.5 for seed 2.
  for (const std::string& urlId : RestrictedSiteIds(nPolicyId)) {
    for (int a = 0; a < 2; ++a) {
      m_db.runStatement(("insert into WebSecURLIP values (" + urlId + ", " +
                         std::to_string(nSeed * 10 + a) + ".5);")
                            .c_str());
    }
  }
  m_db.runStatement("COMMIT;");
}

Rows PolicyDbTest::PolicyRows(const std::string& strTable, int nPolicyId) {
  std::string cols;
  for (const TableInfoColumn& col : ColumnsOf(m_db, strTable)) {
    // PolicyId and the restricted sites' URLID both carry the policy id, so leaving them out makes
    // two policies filled with the same seed give equal rows.
    if (col.strName == "PolicyId" ||
        (strTable == "WebSecRestrictedSites" && col.strName == "URLID")) {
      continue;
    }
    cols += (cols.empty() ? "" : ",") + Quoted(col.strName);
  }
  return Select("select " + cols + " from " + strTable +
                " where PolicyId=" + std::to_string(nPolicyId) + ";");
}

// The ids come back as text, in Select's sorted string order, ready to paste into SQL as
// FillPolicy does.
std::vector<std::string> PolicyDbTest::RestrictedSiteIds(int nPolicyId) {
  std::vector<std::string> ids;
  for (const Row& r : Select("select URLID from WebSecRestrictedSites where PolicyId=" +
                             std::to_string(nPolicyId) + ";")) {
    ids.push_back(r[0]);
  }
  return ids;
}

int PolicyDbTest::CountAddressesOf(int nPolicyId) {
  Rows rows = Select(
      "select count(*) from WebSecURLIP where URLID in (select URLID from WebSecRestrictedSites "
      "where PolicyId=" +
      std::to_string(nPolicyId) + ");");
  // count(*) always gives one row, so rows[0][0] exists even for a policy without sites, where it
  // reads 0.
  return std::stoi(rows[0][0]);
}

}  // namespace polschema_test
