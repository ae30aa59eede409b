// The one way a table's columns map onto the fields of a packed record: a
// table of entries (column name, field offset and size, conversion kind),
// written once a table and used both to read rows into records and to
// write records as rows.
//
//   const FieldColumn kAgent[] = {
//       FIELD_OF(CLIENTAGENTINFO, guid, Text),
//       FIELD_NAMED(SMTP_SETTINGS_INFO, wszPassword, "Password", Encrypted),
//   };
//
// Reading: the row adapters (fieldrows_mysql.h, fieldrows_sqlite.h) take
// each column by an index found once per result and store its value through
// StoreFieldValue. Writing: a writer walks the table and binds or formats
// each field by its kind (LoadIntegerField, StoredWideText, FieldText); the
// SQLite binder is BindSQLiteFields. Fields sit at any offset of a packed
// record: every access goes through memcpy, never a typed pointer.
#ifndef MIRELUND_SHARED_FIELDTABLE_H
#define MIRELUND_SHARED_FIELDTABLE_H

#include <cstddef>
#include <cstdint>
#include <string>

// How a column holds its field; "NULL leaves" means SQL NULL keeps the
// field as the caller set it.
enum class FieldKind : uint8_t {
  Integer,      // 8-, 16- or 32-bit unsigned field: the stored decimal cut to it
  Integer64,    // signed 64-bit field, read like Integer
  Text,         // char field: the text cut to the field; NULL leaves
  Utf8Text,     // the same, a cut never splitting a UTF-8 character
  Utf8Wide,     // UTF-16 field stored as UTF-8 text; NULL leaves
  Utf8Upper,    // the same, its ASCII letters upper-cased when written
  AnsiWide,     // UTF-16 field stored in the ANSI code page, kept if it does not fit
  WideBlob,     // UTF-16 field stored as the blob text of its units; NULL leaves
  Encrypted,    // UTF-16 clear text, enciphered and stored as WideBlob
  Bytes,        // raw bytes stored as they are; NULL leaves
  ZeroedBytes,  // the same, the field zeroed first (also for NULL)
  BlobBytes,    // raw bytes stored as blob text; NULL leaves
  DateSeconds,  // SYSTEMTIME leading the field, as seconds since 1970 (UTC)
  DateMinutes,  // the same with the seconds taken as 0
  SystemTime,   // a whole SYSTEMTIME as seconds since 1970, read into a cleared one
  IPv6,         // eight 16-bit words stored as the full IPv6 text
  Derived,      // written only: the writer makes it from the whole record
};

// One column and the field it holds. A writer that makes a value of its own
// for the column (a computed column, or a stored form other than the read
// one) finds its rule in nRule (0: none).
struct FieldColumn {
  const char* pszColumn;
  FieldKind eKind;
  uint16_t wOffset;  // of the field in its record
  uint16_t wSize;    // of the field, in bytes
  const char* pszCutLine = nullptr;  // logged besides the usual line when a text is cut
  uint8_t nRule = 0;
};

// A column table, or a run of one.
struct FieldTable {
  const FieldColumn* pColumns;
  size_t nCount;

  template <size_t N>
  constexpr FieldTable(const FieldColumn (&aColumns)[N]) : pColumns(aColumns), nCount(N) {}
  constexpr FieldTable(const FieldColumn* pFirst, size_t nColumns)
      : pColumns(pFirst), nCount(nColumns) {}
  const FieldColumn* begin() const { return pColumns; }
  const FieldColumn* end() const { return pColumns + nCount; }
  // The table without its first nSkip columns.
  constexpr FieldTable From(size_t nSkip) const {
    return FieldTable(pColumns + nSkip, nCount - nSkip);
  }
};

// The field of a column inside a record.
inline void* FieldIn(void* pRecord, const FieldColumn& column) {
  return static_cast<unsigned char*>(pRecord) + column.wOffset;
}
inline const void* FieldIn(const void* pRecord, const FieldColumn& column) {
  return static_cast<const unsigned char*>(pRecord) + column.wOffset;
}

// "first, <column>, ..." for the column list of a statement.
std::string ColumnNames(const char* pszFirst, const FieldTable& table);

// The value of an integer field (1, 2 or 4 bytes unsigned, 8 signed).
int64_t LoadIntegerField(const void* pvField, size_t cbField);

// Stores one stored value into its field: pszValue is the column's text
// (null for SQL NULL), cbValue its byte length (read for Bytes only).
// False when the value cannot be converted (logged): a text that is not
// UTF-8, a password that does not decipher. A Derived column stores nothing.
bool StoreFieldValue(const FieldColumn& column, const char* pszValue, size_t cbValue,
                     void* pRecord);

// The text a wide field is stored as: UTF-8 (Utf8Wide and Utf8Upper, the
// letters as they are), the blob text (WideBlob) or the enciphered blob
// text (Encrypted); false when it cannot be made (only the cipher logs).
bool StoredWideText(const FieldColumn& column, const void* pRecord, std::string& strOut);

// A column named like its field.
#define FIELD_OF(Record, member, kind) \
  FieldColumn { #member, FieldKind::kind, offsetof(Record, member), sizeof(Record::member) }
// A column and the field of Record it holds, under a name of its own.
#define FIELD_NAMED(Record, member, column, kind) \
  FieldColumn { column, FieldKind::kind, offsetof(Record, member), sizeof(Record::member) }

#endif
