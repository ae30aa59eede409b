// The values a policy's copy wrote, checked against their columns: the
// copy statements move a file's values as they stand, and an integer
// column that took a text (a 100,000-byte Protocol, say) would be read back
// by every reader as some cut, garbled number.
#include <string>

#include "internal/internal.h"
#include "polimport/polimport_copy.h"
#include "shared/sqlformat.h"
#include "shared/dblog.h"

namespace polimport {

namespace {

// The integer columns of every per-policy table of "rizuvu.db", a row each
// (table, column), in table order.
constexpr char kIntegerColumns[] =
    "select m.name, c.name from main.sqlite_master m join pragma_table_info(m.name, 'main') c "
    "where m.type = 'table' and upper(c.type) = 'INTEGER' and exists (select 1 from "
    "pragma_table_info(m.name, 'main') k where k.name = 'PolicyId') order by m.name, c.cid;";

// A name between the quote marks given, each of them inside doubled.
std::string Quoted(const std::string& strName, char cQuote = '"') {
  std::string strOut(1, cQuote);
  for (char c : strName) strOut += c == cQuote ? std::string(2, c) : std::string(1, c);
  return strOut + cQuote;
}

// One select a table: its name when a row of the policy holds a value
// that is neither an integer nor NULL in one of its integer columns.
std::string CheckStatement(CppSQLite3Table& columns, WORD wPolicyId) {
  std::string strSql;
  std::string strTable;
  std::string strTest;
  auto close = [&] {
    if (strTable.empty()) return;
    if (!strSql.empty()) strSql += " union all ";
    strSql += "select * from (select " + Quoted(strTable, '\'') + " from main." + Quoted(strTable) +
              " where PolicyId = " + std::to_string(wPolicyId) + " and (" + strTest + ") limit 1)";
  };
  for (int nRow = 0; nRow < columns.numRows(); ++nRow) {
    columns.setRow(nRow);
    const std::string strRowTable = columns.fieldText(0);
    if (strRowTable != strTable) {
      close();
      strTable = strRowTable;
      strTest.clear();
    }
    if (!strTest.empty()) strTest += " or ";
    strTest += "typeof(" + Quoted(columns.fieldText(1)) + ") not in ('integer', 'null')";
  }
  close();
  return strSql.empty() ? std::string() : strSql + ";";
}

}  // namespace

bool CheckCopiedIntegers(PolicyCopy& copy) {
  CppSQLite3Table columns = copy.Db().loadTable(kIntegerColumns);
  const std::string strCheck = CheckStatement(columns, copy.NewId());
  if (strCheck.empty()) return true;
  CppSQLite3Table spoiled = copy.Db().loadTable(strCheck.c_str());
  if (spoiled.numRows() == 0) return true;
  spoiled.setRow(0);
  DBLOG(DBLOG_ERROR, "(%s) of the file holds a value that is not an integer where one is stored.",
        spoiled.fieldText(0));
  *copy.Error() = ERR_MIRELUND_INVALID_PARAM;
  return false;
}

}  // namespace polimport
