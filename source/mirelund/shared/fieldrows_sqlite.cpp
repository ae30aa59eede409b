/*
 * Reads records from SQLite results and binds records to the named parameters of prepared
 * statements. ReadSQLiteRow reads result column i into table column i through StoreFieldValue.
 * SQLiteFieldReader looks up each column's index by name once in its constructor and then reads
 * through ReadFieldUnder with its call. BindSQLiteFields binds column i to "@p<n>" through
 * BindColumn, which hands the wide kinds to BindWide to make UTF-8 text or blob text. Each loop
 * stops at the first column that gives false, and earlier fields or parameters keep what was
 * written.
 */
#include "shared/fieldrows_sqlite.h"

#include <common/timeconv.h>
#include <common/widefield.h>
#include <platform/win32.h>

#include <cstring>
#include <string>

#include "shared/textconv.h"
#include "shared/blobtext.h"
#include "shared/dblog.h"
#include "shared/fieldconv.h"
#include "shared/fieldtext.h"

namespace {

bool Utf8Text(const FieldColumn& column, const void* pRecord, std::string& strOut) {
  bool bDone;
  // Utf8Upper upper-cases a copy of the field's text; the record itself is left as it was.
  if (column.eKind == FieldKind::Utf8Upper) {
    std::u16string wstrText =
        WideFieldText(FieldIn(pRecord, column), column.wSize / sizeof(WCHAR));
    UpperAsciiLetters(wstrText);
    bDone = ConvertWStringToUTF8(wstrText, strOut);
  } else {
    bDone = StoredWideText(column, pRecord, strOut);
  }
  if (!bDone) DBLOG(DBLOG_ERROR, "Value of field %s cannot be converted to UTF-8.", column.pszColumn);
  return bDone;
}

void BindText(CppSQLite3Statement& stmt, int nParam, const std::string& strText, bool bAsBlob) {
  // A blob is bound by its bytes and its size; a text by its C string.
  if (bAsBlob) {
    stmt.bind(nParam, reinterpret_cast<const unsigned char*>(strText.c_str()),
              static_cast<int>(strText.size()));
  } else {
    stmt.bind(nParam, strText.c_str());
  }
}

bool BindWide(const FieldColumn& column, CppSQLite3Statement& stmt, int nParam,
              const void* pRecord, bool bAsBlob) {
  std::string strText;
  // Only WideBlob and Encrypted make blob text; every other wide kind is converted to UTF-8.
  const bool bBlobText =
      column.eKind == FieldKind::WideBlob || column.eKind == FieldKind::Encrypted;
  if (bBlobText ? !StoredWideText(column, pRecord, strText) : !Utf8Text(column, pRecord, strText))
    return false;
  // A value is bound as a blob only when it is blob text and the caller asked for blobs.
  BindText(stmt, nParam, strText, bBlobText && bAsBlob);
  return true;
}

bool BindColumn(const FieldColumn& column, CppSQLite3Statement& stmt, int nParam,
                const void* pRecord, BlobBinding eBlobs) {
  const void* pField = FieldIn(pRecord, column);
  const bool bAsBlob = eBlobs == BlobBinding::AsBlob;
  switch (column.eKind) {
    case FieldKind::Integer:
      // Integer binds a plain int, so a loaded value is cut to int.
      stmt.bind(nParam, static_cast<int>(LoadIntegerField(pField, column.wSize)));
      return true;
    case FieldKind::Integer64:
      stmt.bind(nParam, LoadIntegerField(pField, column.wSize));
      return true;
    case FieldKind::SystemTime: {
      SYSTEMTIME st;
      std::memcpy(&st, pField, sizeof(st));
      // A SYSTEMTIME is bound as its 64-bit time value.
      stmt.bind(nParam, ConvertSystemTimeToTime64(&st));
      return true;
    }
    case FieldKind::Text:
    case FieldKind::Utf8Text:
      stmt.bind(nParam, FieldText(static_cast<const char*>(pField), column.wSize).c_str());
      return true;
    case FieldKind::BlobBytes:
      BindText(stmt, nParam, EncodeBlobText(pField, column.wSize), bAsBlob);
      return true;
    default:
      return BindWide(column, stmt, nParam, pRecord, bAsBlob);
  }
}

}  // namespace

bool ReadSQLiteRow(const FieldTable& table, const CppSQLite3Table& tbl, void* pRecord) {
  for (size_t i = 0; i < table.nCount; ++i) {
    // The result's columns must come in table order. A Custom column stops the read here, because
    // StoreFieldValue gives false for it.
    if (!StoreFieldValue(table.pColumns[i], tbl.fieldText(static_cast<int>(i)), 0, pRecord))
      return false;
  }
  return true;
}

SQLiteFieldReader::SQLiteFieldReader(FieldCall& call, const char* pszTable,
                                     const CppSQLite3Table& tbl, const FieldTable& table)
    : m_call(call), m_pszTable(pszTable), m_tbl(tbl), m_table(table) {
  // Each table column is matched by a linear search over the result's field names, and the indexes
  // are kept in table order for Read.
  const int nFields = tbl.fieldCount();
  for (const FieldColumn& column : table) {
    int nIndex = 0;
    while (nIndex < nFields && std::strcmp(tbl.nameOfField(nIndex), column.pszColumn) != 0)
      ++nIndex;
    if (nIndex == nFields)
      throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid field name requested");
    m_vnIndex.push_back(nIndex);
  }
}

bool SQLiteFieldReader::Read(void* pRecord) const {
  for (size_t i = 0; i < m_table.nCount; ++i) {
    // m_vnIndex[i] holds the result index found for table column i in the constructor.
    if (!ReadFieldUnder(m_call, m_pszTable, m_table.pColumns[i], m_tbl.fieldText(m_vnIndex[i]),
                        pRecord))
      return false;
  }
  return true;
}

bool BindSQLiteFields(const FieldTable& table, CppSQLite3Statement& stmt, const void* pRecord,
                      BlobBinding eBlobs, int nFirstParam) {
  for (size_t i = 0; i < table.nCount; ++i) {
    // For example, with nFirstParam 1, column 2 binds to "@p3".
    const std::string strParam = "@p" + std::to_string(nFirstParam + static_cast<int>(i));
    const int nParam = stmt.bindParameterIndex(strParam.c_str());
    if (!BindColumn(table.pColumns[i], stmt, nParam, pRecord, eBlobs)) return false;
  }
  return true;
}
