#include "export_test_util.h"

#include <algorithm>
#include <cctype>

#include "acpolset/tableset.h"
#include "catalogue_test_util.h"

namespace export_test {

namespace {

// The type is upper-cased first, so "integer", "INTEGER" and "bigint" all count as integer types.
bool IsIntegerType(std::string strType) {
  std::transform(strType.begin(), strType.end(), strType.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return strType.find("INT") != std::string::npos;
}

}  // namespace

// %Q wraps the text in single quotes and doubles any quote inside, so O'Neil becomes 'O''Neil',
// ready to use as an override value.
std::string Quoted(const std::string& strText) {
  CppSQLite3FormatBuffer sql;
  return sql.format("%Q", strText.c_str());
}

void InsertIndexedRow(CppSQLite3DB& db, const std::string& strTable, int n,
                      const Overrides& overrides) {
  CppSQLite3Table columns = db.loadTable(("PRAGMA table_info(" + strTable + ");").c_str());
  std::string strValues;
  for (int i = 0; i < columns.numRows(); ++i) {
    columns.setRow(i);
    const std::string strName = columns.getStringField("name");
    const auto it = overrides.find(strName);
    std::string strValue = it != overrides.end()              ? it->second
                           : IsIntegerType(columns.getStringField("type")) ? std::to_string(n)
                                                                 : "'v" + std::to_string(n) + "'";
    strValues += (i == 0 ? "" : ", ") + strValue;
  }
  db.runStatement(("insert into " + strTable + " values (" + strValues + ");").c_str());
}

// The tables are filled in copy order, so parent rows exist before the child rows that point to
// them.
void InsertSettingsRows(CppSQLite3DB& db, int nFirst, int nLast) {
  // In copy order: parents before children; one transaction, not one
  // synced write per row.
  db.runStatement("begin transaction;");
  for (const acpolset::ExportTable& table : acpolset::PolicyTableCopies()) {
    const std::string strTable = acpolset::TableName(table.maker);
    // The policy table already holds the fixture's policies 0 to 9, so inserting into it again
    // could clash.
    if (strTable == "policy" || strTable == "alt_update_manager") continue;
    for (int n = nFirst; n <= nLast; ++n) InsertIndexedRow(db, strTable, n);
  }
  db.runStatement("commit transaction;");
}

void SeedPolicyTables(CppSQLite3DB& db) {
  DWORD dwError = 0;
  polsett::SectionCall call(DBLOG_HERE, &db, &dwError);
  for (const acpolset::TableMaker& maker : acpolset::PolicyTableCreation())
    if (!acpolset::MakeTable(call, maker)) throw CppSQLite3Exception(1000, "table not made");
  InsertSettingsRows(db, 1, 9);
}

// Every value, the last one included, is followed by '|', so a single-column row reads "2|\n".
// Writing NULL as "<null>" keeps it apart from empty text.
std::string Dump(CppSQLite3DB& db, const std::string& strSql) {
  CppSQLite3Table rows = db.loadTable(strSql.c_str());
  std::string strOut;
  for (int r = 0; r < rows.numRows(); ++r) {
    rows.setRow(r);
    for (int c = 0; c < rows.fieldCount(); ++c) {
      strOut += rows.fieldIsNull(c) ? "<null>" : rows.fieldText(c);
      strOut += '|';
    }
    strOut += '\n';
  }
  return strOut;
}

std::vector<std::string> TableNames(CppSQLite3DB& db) {
  CppSQLite3Table rows = db.loadTable(
      "select name from sqlite_master where type = 'table' order by name;");
  std::vector<std::string> vtNames;
  for (int r = 0; r < rows.numRows(); ++r) {
    rows.setRow(r);
    vtNames.push_back(rows.fieldText(0));
  }
  return vtNames;
}

// The file is opened read-only, so reading it back cannot change what the export wrote.
ExportFile::ExportFile(const std::u16string& wstrPath) : path_(catalogue_test::NativePath(wstrPath)) {
  db_.openReadOnly(path_.c_str());
}

int ExportFile::Count(const std::string& strTable) {
  return db_.runScalar(("select count(*) from " + strTable + ";").c_str());
}

int FilesWithPrefix(const std::string& strPrefix) { return catalogue_test::FilesWithPrefix(strPrefix); }

void ExportTest::SetUp() {
  // The base fixture runs first, so the temp folder is set up on top of a ready database.
  PolsettTest::SetUp();
  catalogue_test::TempFolder();
}

fs::path ExportTest::ExportedPath() const { return catalogue_test::NativePath(path_); }

}  // namespace export_test
