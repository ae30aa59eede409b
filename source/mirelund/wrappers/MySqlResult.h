// A stored MySQL result read in place. The rows stay in the buffer the
// client library filled (mysql_store_result) and are reached by index, so a
// row costs no copy of its values; field names are resolved to column
// indexes once per result, ignoring ASCII letter case, the first of equal
// names winning (the way MySQL++ matched them).
#ifndef MIRELUND_MYSQLRESULT_H
#define MIRELUND_MYSQLRESULT_H

#include <mysql.h>

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A result set of the client library, freed with the scope.
struct MySqlResultFree {
  void operator()(MYSQL_RES* pResult) const { mysql_free_result(pResult); }
};
using MySqlResultPtr = std::unique_ptr<MYSQL_RES, MySqlResultFree>;

class CMySqlResult {
 public:
  // Takes the result over (also when the construction fails); null stands
  // for a statement without a result set (no rows, no fields).
  explicit CMySqlResult(MySqlResultPtr result);
  CMySqlResult(const CMySqlResult&) = delete;
  CMySqlResult& operator=(const CMySqlResult&) = delete;

  size_t numRows() const { return m_rows.size(); }
  unsigned numFields() const { return m_nFields; }
  // The values of a row: a null pointer for SQL NULL, else the value with a
  // terminating NUL. nRow must be below numRows().
  MYSQL_ROW row(size_t nRow) const { return m_rows[nRow]; }
  const char* fieldName(unsigned nCol) const;

  // The first column whose name equals pszName ignoring case; -1 for none.
  int columnOf(const char* pszName) const;

  // The column of every name of a fixed list (-1 where there is none),
  // worked out on the first call and kept with the result under pKey. The
  // key stands for the list, so it must be a list that never changes (a
  // reader's static table); nameAt(pKey, i) gives its i-th name.
  typedef const char* (*NameAt)(const void* pKey, size_t nIndex);
  const int* columnsOf(const void* pKey, size_t nCount, NameAt nameAt) const;

  // The byte lengths of the values of row nRow, into lengths (resized to
  // numFields()). Binary values may hold NUL bytes, so their length is not
  // their text's.
  void lengthsOf(size_t nRow, std::vector<unsigned long>& lengths) const;

 private:
  MySqlResultPtr m_result;
  unsigned m_nFields = 0;
  std::vector<MYSQL_ROW> m_rows;
  std::vector<MYSQL_ROW_OFFSET> m_offsets;
  // Lower-cased names with their columns, sorted by name, then column.
  std::vector<std::pair<std::string, int>> m_names;
  // Resolved fixed lists. A result belongs to one thread at a time (the
  // pooled connection's), so filling them on a const result is safe.
  mutable std::vector<std::pair<const void*, std::vector<int>>> m_lists;
};

#endif
