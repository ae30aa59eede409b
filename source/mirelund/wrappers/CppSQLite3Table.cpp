/*
 * Holds a query result as a flat array of C strings. The first m_nCols entries are the column
 * names, followed by each row's values in order, with a null entry standing for SQL NULL. The
 * object owns the array and frees it with std::free. setRow chooses the current row, and every
 * field accessor reads from that row. The integer getters parse the stored text and clamp values
 * that fall out of range.
 */
#include "wrappers/CppSQLite3.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Decimal reading of a stored text: leading blanks and a sign, then digits
// up to the first non-digit; no digit gives 0. Out-of-range values stop at
// the type's limit instead of wrapping.
int64_t ReadInt64(const char* pszText) {
  if (!pszText) return 0;
  // strtoll saturates at the long long limits on overflow and gives 0 when there are no digits;
  // for example, "  -12abc" reads as -12 and "abc" as 0.
  long long llValue = std::strtoll(pszText, nullptr, 10);
  return static_cast<int64_t>(llValue);
}

int ReadInt(const char* pszText) {
  int64_t llValue = ReadInt64(pszText);
  // For example, "3000000000" reads as 3000000000 in 64 bits and then becomes 2147483647.
  if (llValue > INT_MAX) return INT_MAX;
  if (llValue < INT_MIN) return INT_MIN;
  return static_cast<int>(llValue);
}

}  // namespace

CppSQLite3Table::CppSQLite3Table()
    : m_nCols(0), m_nRows(0), m_nCurrentRow(0), m_paszResults(nullptr) {}

// The table takes ownership of the array; nRows counts data rows only, not the header row.
CppSQLite3Table::CppSQLite3Table(char** paszResults, int nRows, int nCols)
    : m_nCols(nCols), m_nRows(nRows), m_nCurrentRow(0), m_paszResults(paszResults) {}

CppSQLite3Table::CppSQLite3Table(CppSQLite3Table&& other) noexcept
    : m_nCols(other.m_nCols),
      m_nRows(other.m_nRows),
      m_nCurrentRow(other.m_nCurrentRow),
      m_paszResults(other.m_paszResults) {
  // Clearing the pointer leaves the moved-from object nothing to free.
  other.m_paszResults = nullptr;
}

CppSQLite3Table& CppSQLite3Table::operator=(CppSQLite3Table&& other) noexcept {
  if (this != &other) {
    // The table frees its own array before taking over the other's.
    finalize();
    m_nCols = other.m_nCols;
    m_nRows = other.m_nRows;
    m_nCurrentRow = other.m_nCurrentRow;
    m_paszResults = other.m_paszResults;
    other.m_paszResults = nullptr;
  }
  return *this;
}

CppSQLite3Table::~CppSQLite3Table() { finalize(); }

int CppSQLite3Table::fieldCount() const {
  checkResults();
  return m_nCols;
}

int CppSQLite3Table::numRows() const {
  checkResults();
  return m_nRows;
}

void CppSQLite3Table::setRow(int nRow) {
  checkResults();
  // A table with zero rows refuses every index.
  if (nRow < 0 || nRow >= m_nRows)
    throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid row index requested");
  m_nCurrentRow = nRow;
}

const char* CppSQLite3Table::nameOfField(int nCol) const {
  checkResults();
  if (nCol < 0 || nCol >= m_nCols)
    throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid field index requested");
  // Column names are the header entries, the first m_nCols of the array.
  return m_paszResults[nCol];
}

// With 3 columns, row 1, column 2 reads entry (1 + 1) * 3 + 2 = 8.
const char* CppSQLite3Table::fieldText(int nCol) const {
  checkResults();
  if (nCol < 0 || nCol >= m_nCols)
    throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid field index requested");
  // Row 0 of the array is the header, so data row r starts at (r + 1) * cols.
  return m_paszResults[(m_nCurrentRow + 1) * m_nCols + nCol];
}

const char* CppSQLite3Table::fieldText(const char* pszName) const {
  return fieldText(columnOf(pszName));
}

// Only a null entry is NULL; an empty string is not.
bool CppSQLite3Table::fieldIsNull(int nCol) const { return fieldText(nCol) == nullptr; }

bool CppSQLite3Table::fieldIsNull(const char* pszName) const {
  return fieldText(pszName) == nullptr;
}

// NULL reads as 0 through ReadInt64's null check, and text such as "4.7" reads as 4.
int CppSQLite3Table::getIntField(int nCol) const { return ReadInt(fieldText(nCol)); }

int CppSQLite3Table::getIntField(const char* pszName) const {
  return ReadInt(fieldText(pszName));
}

int64_t CppSQLite3Table::getInt64Field(int nCol) const { return ReadInt64(fieldText(nCol)); }

int64_t CppSQLite3Table::getInt64Field(const char* pszName) const {
  return ReadInt64(fieldText(pszName));
}

const char* CppSQLite3Table::getStringField(int nCol) const {
  const char* pszText = fieldText(nCol);
  // NULL and empty text both come back as "", so only fieldIsNull can tell them apart.
  return pszText ? pszText : "";
}

const char* CppSQLite3Table::getStringField(const char* pszName) const {
  const char* pszText = fieldText(pszName);
  return pszText ? pszText : "";
}

void CppSQLite3Table::finalize() {
  if (m_paszResults) {
    // The array given to the constructor must therefore be one that std::free can release.
    std::free(m_paszResults);
    m_paszResults = nullptr;
  }
}

void CppSQLite3Table::checkResults() const {
  if (!m_paszResults) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Null Results pointer");
}

int CppSQLite3Table::columnOf(const char* pszName) const {
  checkResults();
  if (pszName) {
    for (int nCol = 0; nCol < m_nCols; ++nCol) {
      // Matching against the header is exact and case-sensitive, null names are skipped, and the
      // first equal name wins.
      if (m_paszResults[nCol] && std::strcmp(pszName, m_paszResults[nCol]) == 0) return nCol;
    }
  }
  throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid field name requested");
}
