// The steps every section reader and writer shares: the policy's main row,
// the three tests for a list table, and the list tables read and replaced.
// All run inside RunReader / RunWriter (section_call.h), whose catch turns a
// CppSQLite3Exception into the section's failure.
//
// A section with a main row and one list:
//
//   constexpr polsett::MainTable kMain = {
//       "UpdateSettings", "select * from UpdateSettings where PolicyId=%d;",
//       "select * from UpdateSettings where PolicyId=%d;",
//       "update UpdateSettings set ...=%d where PolicyId=%d;",
//       "insert into UpdateSettings (PolicyId,... ) values (%d, ...);"};
//   reader:  ReadMainRow(call, kMain, wPolicyId, {{kColumns, pRecord}})
//            && ReadList(call, kUrls, wPolicyId, kUrlColumns, pRecord->vtUpdateURLs)
//   writer:  WriteMainRow(call, kMain, wPolicyId, {{kColumns, pRecord}})
//            && WriteList(call, kUrls, wPolicyId, kUrlColumns, pRecord->vtUpdateURLs)
#ifndef MIRELUND_POLSETT_SECTION_ROWS_H
#define MIRELUND_POLSETT_SECTION_ROWS_H

#include <platform/win32.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "polsett/frame/columns.h"
#include "polsett/frame/section_call.h"
#include "shared/sqlformat.h"
#include "wrappers/CppSQLite3.h"

namespace polsett {

// The statements of a section's main table, one row a policy. Each takes
// values in this order: select and presence the policy id; update the
// columns, then the policy id; insert the policy id, then the columns.
struct MainTable {
  const char* pszName;      // for the NULL lines
  const char* pszSelect;    // "select * from T where PolicyId=%d;"
  const char* pszPresence;  // "select PolicyId from T where PolicyId=%d;" (or select *)
  const char* pszUpdate;    // "update T set C1=%d,... where PolicyId=%d;"
  const char* pszInsert;    // "insert into T (PolicyId,C1,... ) values (%d, ...);"
};

// The three ways a list table is tested for existence.
enum class TableTest {
  // CppSQLite3DB::hasTable: the table is defined.
  HasTable,
  // "select count(*) from sqlite_master where type='table' and name='%s'"
  // through runScalar: the count is above 0.
  CatalogueCount,
  // Whether the table holds a row of any policy (TableRowPresence, the
  // codes and lines of IsTableExists; -1 with code 4 when it is missing): a
  // reader needs a row, so a present but empty table counts as missing; a
  // writer only needs the table. Only the first row is looked at, so the
  // test costs the same however many policies the table holds.
  RowCount,
};

// Creates a missing list table (CreatePolicySettingTable's contract).
using TableCreator = BOOL (*)(CppSQLite3DB* pDB, DWORD dwTableId, DWORD* pdwError);

// A list table of a section, keyed by PolicyId like the main table.
struct ListTable {
  const char* pszName;
  DWORD dwTableId;           // given to the creator
  TableTest eTest;
  const char* pszSelect;     // "select * from L where PolicyId=%d;" (an order clause allowed)
  const char* pszInsert;     // "insert into L (PolicyId,... ) values (%d, ...);"
  const char* pszSkipNull = nullptr;      // rows with this column NULL are skipped silently
  const char* pszCreateFailed = nullptr;  // default "CreatePolicySettingTable failed."
  TableCreator pfnCreate = nullptr;       // default CreatePolicySettingTable
  // Run before the list's own delete, with the policy id: rows of another
  // table that hang on the policy's rows of this one.
  const char* pszDeleteFirst = nullptr;
  bool bQuietCreate = false;  // no "does not exist" line before the creation

  // The same list under another existence test (readers and writers of one
  // section may test a table differently).
  constexpr ListTable Tested(TableTest eOther) const {
    ListTable list = *this;
    list.eTest = eOther;
    return list;
  }
  constexpr ListTable CreateFailed(const char* pszText) const {
    ListTable list = *this;
    list.pszCreateFailed = pszText;
    return list;
  }
  constexpr ListTable DeleteFirst(const char* pszStatement) const {
    ListTable list = *this;
    list.pszDeleteFirst = pszStatement;
    return list;
  }
  constexpr ListTable QuietCreate() const {
    ListTable list = *this;
    list.bQuietCreate = true;
    return list;
  }
};

// --- The main row.

// Loads the policy's main row with the table's select. A row count other
// than 1 logs "Invalid row count (%d)." (level 1), sets code 1 and gives
// false; the result then holds no row to read.
bool LoadMainRow(SectionCall& call, const MainTable& table, WORD wPolicyId, CppSQLite3Table& tbl);

// LoadMainRow, then every column of the parts into their records.
bool ReadMainRow(SectionCall& call, const MainTable& table, WORD wPolicyId,
                 std::initializer_list<Fields> parts);

// The presence query: whether the policy has its main row (one or more).
bool HasMainRow(SectionCall& call, const MainTable& table, WORD wPolicyId);

// The values of the update (bExists) or the insert: the parts' values in
// order, after the policy id (insert) or before it (update).
bool MainRowValues(SectionCall& call, bool bExists, WORD wPolicyId,
                   std::initializer_list<Fields> parts, mirelund_sql::SqlValues& values);

// The presence query, then the update (a row or more) or the insert (none)
// with the values of the parts in order. The rows changed are not looked
// at: a failing statement throws.
bool WriteMainRow(SectionCall& call, const MainTable& table, WORD wPolicyId,
                  std::initializer_list<Fields> parts);

// --- List tables.

// Whether a reader reads the list (see TableTest).
bool ReaderFindsTable(SectionCall& call, TableTest eTest, const char* pszTable);
// Whether the list table is defined, for a writer.
bool WriterFindsTable(SectionCall& call, TableTest eTest, const char* pszTable);
// TableRowPresence read as "the table is defined": -1 (code 4) is missing, a
// table without rows is present. Writers test their tables this way, and so
// do the readers of the DLP lists, whose catalogues may be empty.
bool TableIsDefined(SectionCall& call, const char* pszTable);

// Readies a list table for the policy's new rows: when the writer's test
// finds it, the list's pszDeleteFirst (if any), then "delete from L where
// PolicyId =%d;"; otherwise "%s table does not exist. So creating it."
// (level 2, unless bQuietCreate) and the table is created. A failed
// creation logs the list's text (level 1) and gives false, the code as the
// test and the creator left it.
bool ClearOrCreateList(SectionCall& call, const ListTable& list, WORD wPolicyId);

// Creates a missing list table: "%s table does not exist. So creating it."
// (level 2, unless bQuietCreate), then the creator. A failure logs the
// list's text (level 1) and gives false with the creator's code.
bool CreateList(SectionCall& call, const ListTable& list);

// Whether a row of the list is passed over: its pszSkipNull column is NULL.
bool SkipsRow(const CppSQLite3Table& tbl, const ListTable& list);
// The skip of ReadRows that keeps every row.
inline bool SkipNone(const CppSQLite3Table&) { return false; }

// Appends one element a row of a loaded result (read through the columns)
// to the list, passing over the rows for which skip(tbl) holds. pszTable
// names the table in the NULL and cut lines.
template <typename E, typename Skip>
bool ReadRows(SectionCall& call, const char* pszTable, CppSQLite3Table& tbl,
              const FieldTable& columns, std::vector<E>& vtList, Skip&& skip);
// ReadRows of every row.
template <typename E>
bool ReadRows(SectionCall& call, const char* pszTable, CppSQLite3Table& tbl,
              const FieldTable& columns, std::vector<E>& vtList);

// Appends one element a row (read through the columns) to the list, when
// the reader's test finds the table; besides the rows with a NULL key, those
// for which skip(tbl) holds are passed over.
template <typename E, typename Skip>
bool ReadList(SectionCall& call, const ListTable& list, WORD wPolicyId, const FieldTable& columns,
              std::vector<E>& vtList, Skip&& skip);
template <typename E>
bool ReadList(SectionCall& call, const ListTable& list, WORD wPolicyId, const FieldTable& columns,
              std::vector<E>& vtList);

// ReadList without the table test, for a section that has made it itself
// (and logged the count it found).
template <typename E>
bool ReadListRows(SectionCall& call, const ListTable& list, WORD wPolicyId,
                  const FieldTable& columns, std::vector<E>& vtList);

// One insert an element in list order, with the policy id and then the
// element's columns; before(element) runs before each (a section's line).
template <typename E, typename Before>
bool InsertList(SectionCall& call, const ListTable& list, WORD wPolicyId, const FieldTable& columns,
                const std::vector<E>& vtList, Before&& before);

// ClearOrCreateList, then InsertList.
template <typename E, typename Before>
bool WriteList(SectionCall& call, const ListTable& list, WORD wPolicyId, const FieldTable& columns,
               const std::vector<E>& vtList, Before&& before);
template <typename E>
bool WriteList(SectionCall& call, const ListTable& list, WORD wPolicyId, const FieldTable& columns,
               const std::vector<E>& vtList);

// --- Implementation of the templates.

template <typename E, typename Skip>
bool ReadRows(SectionCall& call, const char* pszTable, CppSQLite3Table& tbl,
              const FieldTable& columns, std::vector<E>& vtList, Skip&& skip) {
  if (tbl.numRows() == 0) return true;  // a result without rows has no columns either
  const SQLiteFieldReader reader(call, pszTable, tbl, columns);
  for (int nRow = 0; nRow < tbl.numRows(); ++nRow) {
    tbl.setRow(nRow);
    if (skip(static_cast<const CppSQLite3Table&>(tbl))) continue;
    vtList.emplace_back();
    if (!reader.Read(&vtList.back())) return false;
  }
  return true;
}

template <typename E>
bool ReadRows(SectionCall& call, const char* pszTable, CppSQLite3Table& tbl,
              const FieldTable& columns, std::vector<E>& vtList) {
  return ReadRows(call, pszTable, tbl, columns, vtList, SkipNone);
}

template <typename E, typename Skip>
bool ReadList(SectionCall& call, const ListTable& list, WORD wPolicyId, const FieldTable& columns,
              std::vector<E>& vtList, Skip&& skip) {
  if (!ReaderFindsTable(call, list.eTest, list.pszName)) return true;
  CppSQLite3Table tbl = call.Load(list.pszSelect, {wPolicyId});
  return ReadRows(call, list.pszName, tbl, columns, vtList, [&](const CppSQLite3Table& row) {
    return SkipsRow(row, list) || skip(row);
  });
}

template <typename E>
bool ReadList(SectionCall& call, const ListTable& list, WORD wPolicyId, const FieldTable& columns,
              std::vector<E>& vtList) {
  return ReadList(call, list, wPolicyId, columns, vtList, SkipNone);
}

template <typename E>
bool ReadListRows(SectionCall& call, const ListTable& list, WORD wPolicyId,
                  const FieldTable& columns, std::vector<E>& vtList) {
  CppSQLite3Table tbl = call.Load(list.pszSelect, {wPolicyId});
  return ReadRows(call, list.pszName, tbl, columns, vtList,
                  [&](const CppSQLite3Table& row) { return SkipsRow(row, list); });
}

template <typename E, typename Before>
bool InsertList(SectionCall& call, const ListTable& list, WORD wPolicyId, const FieldTable& columns,
                const std::vector<E>& vtList, Before&& before) {
  for (const E& element : vtList) {
    mirelund_sql::SqlValues values{wPolicyId};
    if (!AppendValues(call, Fields(columns, &element), values)) return false;
    before(element);
    call.Run(list.pszInsert, values);
  }
  return true;
}

template <typename E, typename Before>
bool WriteList(SectionCall& call, const ListTable& list, WORD wPolicyId, const FieldTable& columns,
               const std::vector<E>& vtList, Before&& before) {
  return ClearOrCreateList(call, list, wPolicyId) &&
         InsertList(call, list, wPolicyId, columns, vtList, std::forward<Before>(before));
}

template <typename E>
bool WriteList(SectionCall& call, const ListTable& list, WORD wPolicyId, const FieldTable& columns,
               const std::vector<E>& vtList) {
  return WriteList(call, list, wPolicyId, columns, vtList, [](const E&) {});
}

}  // namespace polsett

#endif
