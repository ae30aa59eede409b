// The SQLite row adapter of the column tables: a record from the current
// row of a SQLite result, and a record bound to a statement's parameters.
#ifndef MIRELUND_SHARED_FIELDROWS_SQLITE_H
#define MIRELUND_SHARED_FIELDROWS_SQLITE_H

#include <cstddef>
#include <vector>

#include "shared/fieldcall.h"
#include "shared/fieldtable.h"
#include "wrappers/CppSQLite3.h"

// Fills the fields from the columns of tbl's current row, column i of the
// result into the field of table column i (the statement selects them in
// table order). SQL NULL leaves a text field as it is. False, at the first
// column that does not convert: a stored text that is not UTF-8 or an
// enciphered value that does not decipher (logged).
bool ReadSQLiteRow(const FieldTable& table, const CppSQLite3Table& tbl, void* pRecord);

// Appends one element a row of tbl, each read as ReadSQLiteRow reads it.
template <typename T>
bool AppendSQLiteRows(const FieldTable& table, CppSQLite3Table& tbl, std::vector<T>& vtOut) {
  vtOut.reserve(vtOut.size() + static_cast<size_t>(tbl.numRows()));
  for (int nRow = 0; nRow < tbl.numRows(); ++nRow) {
    tbl.setRow(nRow);
    T item{};
    if (!ReadSQLiteRow(table, tbl, &item)) return false;
    vtOut.push_back(item);
  }
  return true;
}

// Reads the rows of one result under a call (fieldcall.h), each column
// looked up by its name once for the result. A column the result lacks
// throws "Invalid field name requested". pszTable names the table in the
// NULL lines.
class SQLiteFieldReader {
 public:
  SQLiteFieldReader(FieldCall& call, const char* pszTable, const CppSQLite3Table& tbl,
                    const FieldTable& table);

  // Fills the record from the result's current row; false when a hook
  // failed the read.
  bool Read(void* pRecord) const;

 private:
  FieldCall& m_call;
  const char* m_pszTable;
  const CppSQLite3Table& m_tbl;
  FieldTable m_table;
  std::vector<int> m_vnIndex;
};

// Blob texts go to prepared statements as blobs, or, where a statement
// compares them with rows written as text literals, as text.
enum class BlobBinding { AsBlob, AsText };

// Binds the field of table column i to "@p<nFirstParam + i>". False when a
// text cannot be converted or a password cannot be enciphered (logged).
bool BindSQLiteFields(const FieldTable& table, CppSQLite3Statement& stmt, const void* pRecord,
                      BlobBinding eBlobs, int nFirstParam = 1);

#endif
