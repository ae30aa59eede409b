// A list read with one statement and handed out by the value of one of its
// columns: the rows of one value in the result's order, which are the rows
// a statement of the same order with "where Column=<number>" gives (or the
// first row such a join would find), without one statement a number. A
// number finds the stored integer of its value only; a text or a real
// number in the column is found by no number, as in that comparison (the
// columns keyed are integer columns, which keep a numeric text as its
// number). The statement runs the first time a value is asked for (or
// Load is called), so a reader that asks nothing reads nothing.
#ifndef MIRELUND_POLSETT_GROUPED_ROWS_H
#define MIRELUND_POLSETT_GROUPED_ROWS_H

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "polsett/frame/columns.h"
#include "polsett/frame/section_call.h"
#include "shared/sqlformat.h"
#include "wrappers/CppSQLite3.h"

namespace polsett {

class GroupedRows {
 public:
  GroupedRows(SectionCall& call, const char* pszSelect, mirelund_sql::SqlValues values, int nKeyColumn)
      : m_call(call), m_pszSelect(pszSelect), m_values(std::move(values)),
        m_nKeyColumn(nKeyColumn) {}

  // Appends one element a row holding the number, read through the
  // columns; pszTable names the table in the NULL and cut lines. Then
  // then(row, element) runs on each element's row; false stops the read.
  template <typename E, typename Then>
  bool Read(const char* pszTable, const FieldTable& columns, int64_t llKey,
            std::vector<E>& vtList, Then&& then) {
    const RowRange rows = RowsOf(llKey);
    if (rows.first == rows.second) return true;
    const SQLiteFieldReader& reader = ReaderFor(pszTable, columns);
    vtList.reserve(vtList.size() + static_cast<size_t>(rows.second - rows.first));
    for (auto it = rows.first; it != rows.second; ++it) {
      m_rows.setRow(it->second);
      vtList.emplace_back();
      const CppSQLite3Table& row = m_rows;
      if (!reader.Read(&vtList.back()) || !then(row, vtList.back())) return false;
    }
    return true;
  }
  template <typename E>
  bool Read(const char* pszTable, const FieldTable& columns, int64_t llKey,
            std::vector<E>& vtList) {
    return Read(pszTable, columns, llKey, vtList, [](const CppSQLite3Table&, E&) { return true; });
  }

  // Reads the first row whose column holds the stored value of that text
  // (what a join's equality of two integer columns finds first) into the
  // record; a value no row holds leaves the record alone.
  bool ReadFirst(const char* pszTable, const FieldTable& columns, const char* pszKey,
                 void* pRecord) {
    if (pszKey == nullptr) return true;
    int64_t llKey = 0;
    int nRow = -1;
    if (IsNumberText(pszKey, llKey)) {
      const RowRange rows = RowsOf(llKey);
      if (rows.first != rows.second) nRow = rows.first->second;
    } else {
      Load();
      const auto it = m_rowsOfText.find(pszKey);
      if (it != m_rowsOfText.end()) nRow = it->second.front();
    }
    if (nRow < 0) return true;
    m_rows.setRow(nRow);
    return ReaderFor(pszTable, columns).Read(pRecord);
  }

  // Runs the statement now, for a reader that must fail where the list's
  // table fails even when it asks for no value; later calls do nothing.
  void Load() {
    if (m_bLoaded) return;
    m_rows = m_call.Load(m_pszSelect, m_values);
    m_rowsOfNumber.reserve(static_cast<size_t>(m_rows.numRows()));
    for (int nRow = 0; nRow < m_rows.numRows(); ++nRow) {
      m_rows.setRow(nRow);
      const char* pszKey = m_rows.fieldText(m_nKeyColumn);
      int64_t llKey = 0;
      if (pszKey == nullptr) continue;
      if (IsNumberText(pszKey, llKey))
        m_rowsOfNumber.emplace_back(llKey, nRow);
      else
        m_rowsOfText[pszKey].push_back(nRow);
    }
    // Rows are appended in the result's order, so sorting the pairs keeps
    // that order within a number; a list ordered by its number needs none.
    if (!std::is_sorted(m_rowsOfNumber.begin(), m_rowsOfNumber.end()))
      std::sort(m_rowsOfNumber.begin(), m_rowsOfNumber.end());
    m_bLoaded = true;
  }

 private:
  // The columns resolved against the result once, not once a key: a tree
  // asks for thousands of keys of one list.
  const SQLiteFieldReader& ReaderFor(const char* pszTable, const FieldTable& columns) {
    if (!m_reader || m_pszReaderTable != pszTable || m_pReaderColumns != columns.pColumns ||
        m_nReaderColumns != columns.nCount) {
      m_reader = std::make_unique<SQLiteFieldReader>(m_call, pszTable, m_rows, columns);
      m_pszReaderTable = pszTable;
      m_pReaderColumns = columns.pColumns;
      m_nReaderColumns = columns.nCount;
    }
    return *m_reader;
  }

  // (number, row) in one sorted block: a number's rows are one run of it,
  // in the result's order.
  using NumberRows = std::vector<std::pair<int64_t, int>>;
  using RowRange = std::pair<NumberRows::const_iterator, NumberRows::const_iterator>;

  RowRange RowsOf(int64_t llKey) {
    Load();
    using Row = NumberRows::value_type;
    const auto ByNumber = [](const Row& left, const Row& right) { return left.first < right.first; };
    return std::equal_range(m_rowsOfNumber.cbegin(), m_rowsOfNumber.cend(), Row(llKey, 0), ByNumber);
  }

  // Whether the text is the canonical decimal form of a 64-bit number (the
  // form std::to_string gives), and that number.
  static bool IsNumberText(const char* pszText, int64_t& llValue) {
    // That form has digits only, after a sign for a negative number, and no
    // leading zero but in "0" itself.
    const char* pszDigits = pszText + (*pszText == '-' ? 1 : 0);
    if (*pszDigits < '0' || *pszDigits > '9') return false;
    if (*pszDigits == '0' && (pszDigits[1] != '\0' || pszDigits != pszText)) return false;
    const char* pszEnd = pszDigits + std::strlen(pszDigits);
    const auto result = std::from_chars(pszText, pszEnd, llValue);
    return result.ec == std::errc() && result.ptr == pszEnd;
  }

  SectionCall& m_call;
  const char* m_pszSelect;
  mirelund_sql::SqlValues m_values;
  int m_nKeyColumn;
  bool m_bLoaded = false;
  CppSQLite3Table m_rows;
  // A stored integer's text is its canonical decimal form, which is what
  // std::to_string gives for the number asked; two integer columns hold
  // the same value exactly when their texts are equal. The keys in that
  // form are kept as numbers, in one block rather than a node and a list a
  // number (a list holds thousands), any other text as itself.
  NumberRows m_rowsOfNumber;
  std::unordered_map<std::string, std::vector<int>> m_rowsOfText;
  std::unique_ptr<SQLiteFieldReader> m_reader;
  const char* m_pszReaderTable = nullptr;
  const FieldColumn* m_pReaderColumns = nullptr;
  size_t m_nReaderColumns = 0;
};

}  // namespace polsett

#endif
