/*
 * The constructor walks the stored result once, keeping each row's pointer and its seek offset,
 * and builds a table of lower-cased names sorted for binary search. columnOf searches that table
 * with a fold-as-you-go comparison that never copies the key. columnsOf caches a whole list of
 * columns under a caller's key. lengthsOf seeks back to a kept offset, because the client library
 * reports lengths only for the row it fetched last.
 */
#include "wrappers/MySqlResult.h"

#include <algorithm>

namespace {

// Only ASCII A to Z are folded; other bytes stay as they are, so non-ASCII letters match only in
// the same case.
char FoldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Orders a lower-cased name against a name of any case, as strcmp would
// order the lower-cased forms of both.
int CompareFolded(const std::string& strLower, const char* pszName) {
  const unsigned char* a = reinterpret_cast<const unsigned char*>(strLower.c_str());
  const char* b = pszName;
  for (;; ++a, ++b) {
    const unsigned char cb = static_cast<unsigned char>(FoldCase(*b));
    // The bytes compare as unsigned, like strcmp; a name that ends first meets its NUL, which
    // orders it lower, and "id" against "ID" gives 0.
    if (*a != cb) return *a < cb ? -1 : 1;
    if (*a == '\0') return 0;
  }
}

}  // namespace

CMySqlResult::CMySqlResult(MySqlResultPtr result) : m_result(std::move(result)) {
  if (!m_result) return;
  MYSQL_RES* pResult = m_result.get();
  m_nFields = mysql_num_fields(pResult);
  const size_t nRows = static_cast<size_t>(mysql_num_rows(pResult));
  m_rows.reserve(nRows);
  m_offsets.reserve(nRows);
  for (;;) {
    // The offset is taken before the fetch, so it points at the row about to be fetched, the one
    // lengthsOf later seeks back to.
    MYSQL_ROW_OFFSET offset = mysql_row_tell(pResult);
    MYSQL_ROW row = mysql_fetch_row(pResult);
    if (row == nullptr) break;
    m_offsets.push_back(offset);
    m_rows.push_back(row);
  }
  m_names.reserve(m_nFields);
  for (unsigned i = 0; i < m_nFields; ++i) {
    std::string strName = fieldName(i);
    std::transform(strName.begin(), strName.end(), strName.begin(), FoldCase);
    m_names.emplace_back(std::move(strName), static_cast<int>(i));
  }
  // Pairs sort by name and then by column, so among equal names the lowest column comes first, and
  // that is the one lower_bound finds.
  std::sort(m_names.begin(), m_names.end());
}

const char* CMySqlResult::fieldName(unsigned nCol) const {
  return mysql_fetch_field_direct(m_result.get(), nCol)->name;
}

int CMySqlResult::columnOf(const char* pszName) const {
  if (pszName == nullptr) return -1;
  auto it = std::lower_bound(m_names.begin(), m_names.end(), pszName,
                             [](const std::pair<std::string, int>& entry, const char* pszKey) {
                               return CompareFolded(entry.first, pszKey) < 0;
                             });
  // lower_bound returns the first entry not below the key, so an equality check is still needed to
  // reject the next larger name.
  return it != m_names.end() && CompareFolded(it->first, pszName) == 0 ? it->second : -1;
}

const int* CMySqlResult::columnsOf(const void* pKey, size_t nCount, NameAt nameAt) const {
  for (const auto& list : m_lists)
    if (list.first == pKey) return list.second.data();
  std::vector<int> columns(nCount);
  for (size_t i = 0; i < nCount; ++i) columns[i] = columnOf(nameAt(pKey, i));
  m_lists.emplace_back(pKey, std::move(columns));
  // The returned pointer stays valid when m_lists grows, because moving an inner vector keeps its
  // buffer.
  return m_lists.back().second.data();
}

void CMySqlResult::lengthsOf(size_t nRow, std::vector<unsigned long>& lengths) const {
  // This moves the result's row cursor, so a later fetch on this result continues after row nRow.
  mysql_row_seek(m_result.get(), m_offsets[nRow]);
  mysql_fetch_row(m_result.get());
  const unsigned long* pLengths = mysql_fetch_lengths(m_result.get());
  lengths.assign(pLengths, pLengths + m_nFields);
}
