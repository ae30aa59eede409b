// How the columns of the settings tables hold the fields of the records:
// one table of columns a settings table, and the reader and binder that
// move a whole row between a record and SQLite through such a table.
#ifndef MIRELUND_ACADMNST_FIELDS_H
#define MIRELUND_ACADMNST_FIELDS_H

#include <platform/types.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "wrappers/CppSQLite3.h"

// The storage form of one column.
enum class FieldForm : uint8_t {
  Integer,     // unsigned 8-, 16- or 32-bit field (by its size), bound as a 32-bit integer
  Integer64,   // signed 64-bit field
  Utf8,        // UTF-16 field stored as UTF-8 text
  Utf8Upper,   // the same, its ASCII letters upper-cased first (server names)
  WideBlob,    // UTF-16 field stored as the blob text of its code units
  Encrypted,   // UTF-16 clear text, enciphered and stored as WideBlob
  Narrow,      // char field stored as it is
  Bytes,       // raw bytes stored as blob text
  SystemTime,  // SYSTEMTIME stored as 64-bit seconds since 1970 (UTC)
};

struct FIELD_COLUMN {
  const char* pszColumn;
  FieldForm eForm;
  uint16_t uOffset;  // of the field in its record
  uint16_t uSize;    // of the field, in bytes
  const char* pszCutLine;  // logged, besides the usual line, when a stored text is cut
};

struct COLUMN_SET {
  const FIELD_COLUMN* pColumns;
  size_t nColumns;
};

// Blob texts go to the prepared settings statements as blobs; the
// web-console user statements bind them as text, since a user name is
// compared in SQL with rows written as text literals.
enum class BlobBinding { AsBlob, AsText };

// The columns of a settings table in table order (SettType left out), or
// nullptr for a table whose rows are not one record's fields.
const COLUMN_SET* ColumnsOfTable(DWORD dwTableId);

// Fills the fields from the columns of tbl's current row, column i into
// field i. SQL NULL leaves a field as it is. False when a stored text is
// not UTF-8 or an enciphered value does not decipher (logged).
bool ReadFields(const COLUMN_SET& columns, const CppSQLite3Table& tbl, void* pRecord);

// Binds field i to "@p<nFirstParam + i>". False when a text cannot be
// converted or a password cannot be enciphered (logged).
bool BindFields(const COLUMN_SET& columns, CppSQLite3Statement& stmt, const void* pRecord,
                BlobBinding eBlobs, int nFirstParam = 1);

// Appends one element a row of tbl, each read as ReadFields reads it.
template <typename T>
bool AppendRows(const COLUMN_SET& columns, CppSQLite3Table& tbl, std::vector<T>& vtOut) {
  vtOut.reserve(vtOut.size() + static_cast<size_t>(tbl.numRows()));
  for (int nRow = 0; nRow < tbl.numRows(); ++nRow) {
    tbl.setRow(nRow);
    T item{};
    if (!ReadFields(columns, tbl, &item)) return false;
    vtOut.push_back(item);
  }
  return true;
}

#endif
