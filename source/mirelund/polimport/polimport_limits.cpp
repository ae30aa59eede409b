// The values a policy's copy wrote, checked against the fields the readers
// will read them into: the copy statements move a file's values as they
// stand, and a Direction of 259 in a one-byte field, or a path longer than
// its WCHAR field, would be read back cut into some other value. The
// fields come from the readers' own column tables, and each table is
// checked with one select over the new policy's rows.
#include <cstdint>
#include <string>
#include <vector>

#include "internal/internal.h"
#include "polimport/polimport_copy.h"
#include "polsett/frame/stored_tables.h"
#include "shared/dblog.h"

namespace polimport {

namespace {

enum class Fits : BYTE {
  Integer,    // an integer of cbField bytes, signed or not
  Chars,      // a text of fewer than nLimit bytes
  Utf8Units,  // a UTF-8 text of fewer than nLimit UTF-16 units
  Bytes,      // the blob text form of at most nLimit bytes
  Units,      // the blob text form of at most nLimit UTF-16 units
};

struct FieldLimit {
  const char* pszColumn;
  Fits eFits;
  size_t nLimit;
};

// The limits of a table's columns, asked of the readers' column tables;
// a column read without a limit (a whole string, a 64-bit integer, a
// conversion of its own) has none.
std::vector<FieldLimit> FieldLimitsOf(const std::string& strTable) {
  std::vector<FieldLimit> vtLimits;
  for (const FieldTable& part : polsett::StoredColumnsOf(strTable.c_str())) {
    for (const FieldColumn& column : part) {
      switch (column.eKind) {
        case FieldKind::AtoiInteger:
        case FieldKind::Integer:
        case FieldKind::Integer64:
          if (column.wSize < sizeof(int64_t))
            vtLimits.push_back({column.pszColumn, Fits::Integer, column.wSize});
          break;
        case FieldKind::Utf8Text:
          vtLimits.push_back({column.pszColumn, Fits::Chars, column.wSize});
          break;
        case FieldKind::Utf8Wide:
          vtLimits.push_back({column.pszColumn, Fits::Utf8Units, column.wSize / sizeof(WCHAR)});
          break;
        case FieldKind::WideBlob:
          vtLimits.push_back({column.pszColumn, Fits::Units, column.wSize / sizeof(WCHAR) - 1});
          break;
        case FieldKind::WideString:
          if (column.wMaxChars > 0)
            vtLimits.push_back({column.pszColumn, Fits::Units, column.wMaxChars});
          break;
        case FieldKind::BlobBytes:
          vtLimits.push_back({column.pszColumn, Fits::Bytes, column.wSize});
          break;
        default:
          break;
      }
    }
  }
  return vtLimits;
}

// A name between the quote marks given, each of them inside doubled.
std::string Quoted(const std::string& strName, char cQuote = '"') {
  std::string strOut(1, cQuote);
  for (char c : strName) strOut += c == cQuote ? std::string(2, c) : std::string(1, c);
  return strOut + cQuote;
}

// The decoded length in bytes of a value in the blob text form: after the
// offset byte, an escape is 0x01 and one more byte; the zero byte's
// escape (0x01 0x01) becomes one byte before the other escapes lose
// their 0x01.
std::string DecodedBytes(const std::string& strColumn) {
  return "length(cast(replace(replace(substr(cast(" + strColumn +
         " as blob), 2), x'0101', x'02'), x'01', '') as blob))";
}

// The UTF-16 units of a UTF-8 text: its characters, and one more for each
// lead byte of a four-byte sequence.
std::string Utf8Units(const std::string& strColumn) {
  std::string strNoLeads = "cast(" + strColumn + " as blob)";
  for (const char* pszLead : {"F0", "F1", "F2", "F3", "F4"})
    strNoLeads = "replace(" + strNoLeads + ", x'" + pszLead + "', '')";
  return "(length(cast(" + strColumn + " as text)) + length(cast(" + strColumn +
         " as blob)) - length(cast(" + strNoLeads + " as blob)))";
}

// True in SQL for a value that does not fit its field.
std::string DoesNotFit(const FieldLimit& limit) {
  const std::string strColumn = Quoted(limit.pszColumn);
  const std::string strLimit = std::to_string(limit.nLimit);
  switch (limit.eFits) {
    case Fits::Integer: {
      const unsigned nBits = static_cast<unsigned>(limit.nLimit * 8);
      return "cast(" + strColumn + " as integer) not between " +
             std::to_string(-(int64_t{1} << (nBits - 1))) + " and " +
             std::to_string((int64_t{1} << nBits) - 1);
    }
    case Fits::Chars:
      return "length(cast(" + strColumn + " as blob)) >= " + strLimit;
    case Fits::Utf8Units:
      return Utf8Units(strColumn) + " >= " + strLimit;
    case Fits::Bytes:
      return DecodedBytes(strColumn) + " > " + strLimit;
    case Fits::Units:
      return DecodedBytes(strColumn) + " / 2 > " + strLimit;
  }
  return "0";
}

// One select: the first column of the policy's rows whose value does not
// fit its field, or no row.
std::string CheckStatement(const std::string& strTable, const std::vector<FieldLimit>& vtLimits,
                           WORD wPolicyId) {
  std::string strWhich = "case";
  std::string strAny;
  for (const FieldLimit& limit : vtLimits) {
    const std::string strTest = "(" + DoesNotFit(limit) + ")";
    strWhich += " when " + strTest + " then " + Quoted(limit.pszColumn, '\'');
    strAny += (strAny.empty() ? "" : " or ") + strTest;
  }
  return "select " + strWhich + " end from main." + Quoted(strTable) +
         " where PolicyId = " + std::to_string(wPolicyId) + " and (" + strAny + ") limit 1;";
}

// The columns of a table of "rizuvu.db".
std::vector<std::string> MainColumns(PolicyCopy& copy, const std::string& strTable) {
  CppSQLite3Table columns = copy.Db().loadTable(
      ("select name from pragma_table_info(" + Quoted(strTable, '\'') + ", 'main');").c_str());
  std::vector<std::string> vtNames;
  for (int nRow = 0; nRow < columns.numRows(); ++nRow) {
    columns.setRow(nRow);
    vtNames.emplace_back(columns.fieldText(0));
  }
  return vtNames;
}

// The limits of the table's columns that "rizuvu.db" has.
std::vector<FieldLimit> StoredLimits(PolicyCopy& copy, const std::string& strTable) {
  std::vector<FieldLimit> vtLimits = FieldLimitsOf(strTable);
  if (vtLimits.empty()) return vtLimits;
  const std::vector<std::string> vtColumns = MainColumns(copy, strTable);
  std::vector<FieldLimit> vtStored;
  for (const FieldLimit& limit : vtLimits)
    for (const std::string& strColumn : vtColumns)
      if (strColumn == limit.pszColumn) vtStored.push_back(limit);
  return vtStored;
}

}  // namespace

bool CheckCopiedFields(PolicyCopy& copy) {
  CppSQLite3Table tables = copy.Db().loadTable(
      "select m.name from main.sqlite_master m where m.type = 'table' and exists (select 1 from "
      "pragma_table_info(m.name, 'main') k where k.name = 'PolicyId') order by m.name;");
  for (int nRow = 0; nRow < tables.numRows(); ++nRow) {
    tables.setRow(nRow);
    const std::string strTable = tables.fieldText(0);
    const std::vector<FieldLimit> vtLimits = StoredLimits(copy, strTable);
    if (vtLimits.empty()) continue;
    CppSQLite3Table spoiled =
        copy.Db().loadTable(CheckStatement(strTable, vtLimits, copy.NewId()).c_str());
    if (spoiled.numRows() == 0) continue;
    spoiled.setRow(0);
    DBLOG(DBLOG_ERROR, "(%s.%s) of policy %d of the file holds a value its field cannot take.",
          strTable.c_str(), spoiled.fieldText(0), copy.ImportId());
    *copy.Error() = ERR_MIRELUND_INVALID_PARAM;
    return false;
  }
  return true;
}

}  // namespace polimport
