// ReadFields and BindFields: one row between a record and SQLite, one
// column at a time by its storage form.
#include "acadmnst/fields.h"

#include <common/timeconv.h>

#include <cstring>
#include <string>

#include "acadmnst/widetext.h"
#include "internal/dbcipher.h"
#include "shared/textconv.h"
#include "shared/dblog.h"
#include "shared/fieldconv.h"

namespace {

// Capacity in UTF-16 units, rounded down: a 130-byte field gives 65, and so does a 131-byte one.
size_t WideChars(const FIELD_COLUMN& column) { return column.uSize / sizeof(WCHAR); }

// Both overloads add the column's byte offset to the record start; this one serves reading, the
// const one binding.
unsigned char* FieldOf(void* pRecord, const FIELD_COLUMN& column) {
  return static_cast<unsigned char*>(pRecord) + column.uOffset;
}

const unsigned char* FieldOf(const void* pRecord, const FIELD_COLUMN& column) {
  return static_cast<const unsigned char*>(pRecord) + column.uOffset;
}

// The low uSize bytes of the value (little-endian, as the records are).
void StoreInteger(unsigned char* pField, size_t nSize, int64_t llValue) {
  // Cast to unsigned so the right shifts are defined for negative values. Bytes above nSize are
  // dropped: 300 into a 1-byte field stores 44 (0x12C keeps 0x2C).
  const uint64_t uValue = static_cast<uint64_t>(llValue);
  for (size_t i = 0; i < nSize; ++i) pField[i] = static_cast<unsigned char>(uValue >> (8 * i));
}

// At most four bytes, zero-extended, so a 1-byte field holding 0xFF loads as 255, never -1.
uint32_t LoadInteger(const unsigned char* pField, size_t nSize) {
  uint32_t uValue = 0;
  for (size_t i = 0; i < nSize && i < sizeof(uValue); ++i) uValue |= uint32_t(pField[i]) << (8 * i);
  return uValue;
}

// Copies exactly eight bytes whatever uSize is, so an Integer64 field must be at least that wide;
// memcpy also allows an unaligned field.
int64_t LoadInteger64(const unsigned char* pField) {
  int64_t llValue;
  std::memcpy(&llValue, pField, sizeof(llValue));
  return llValue;
}

bool ReadEncrypted(const FIELD_COLUMN& column, const char* pszText, unsigned char* pField) {
  // Sized from the stored text: a long password's cipher text may hold
  // far more than its field.
  const std::u16string wstrCipher = WideFromBlobText(pszText);
  std::u16string wstrPlain;
  // On a failed decipher the field is left untouched, and false goes back through ReadFields.
  if (!DecryptDataW(wstrCipher.c_str(), wstrPlain)) {
    DBLOG(DBLOG_DEBUG, "DecryptDataW() failed...");
    return false;
  }
  CopyWideToField(column.pszColumn, wstrPlain, pField, WideChars(column));
  // WipeText runs on the deciphered copy as soon as it is in the field, before the string goes out
  // of scope.
  WipeText(wstrPlain);
  return true;
}

bool ReadText(const FIELD_COLUMN& column, const char* pszText, unsigned char* pField) {
  std::u16string wstrText;
  // Utf8 and Utf8Upper read alike; upper-casing happens only on the write side, in StoredText.
  if (!ConvertUTF8ToWString(pszText, wstrText)) {
    DBLOG(DBLOG_ERROR, "Value of column %s is not UTF-8 text.", column.pszColumn);
    return false;
  }
  // Only this path passes the column's cut line, so only the UTF-8 forms log the extra line.
  CopyWideToField(column.pszColumn, wstrText, pField, WideChars(column), column.pszCutLine);
  return true;
}

void ReadBytes(const FIELD_COLUMN& column, const char* pszText, unsigned char* pField) {
  CppSQLite3BlobBuffer blob;
  // The stored text is decoded back to bytes; the copy gets both the decoded length and the field
  // size.
  blob.setEncoded(pszText);
  const unsigned char* pBytes = blob.getBinary();
  CopyBytesToField(column.pszColumn, pBytes, static_cast<size_t>(blob.binaryLength()), pField,
                   column.uSize);
}

bool ReadTextColumn(const FIELD_COLUMN& column, const char* pszText, unsigned char* pField) {
  switch (column.eForm) {
    case FieldForm::Utf8:
    case FieldForm::Utf8Upper:
      return ReadText(column, pszText, pField);
    case FieldForm::WideBlob:
      CopyWideToField(column.pszColumn, WideFromBlobText(pszText), pField, WideChars(column));
      return true;
    case FieldForm::Encrypted:
      return ReadEncrypted(column, pszText, pField);
    case FieldForm::Narrow:
      CopyTextToField(column.pszColumn, pszText, reinterpret_cast<char*>(pField), column.uSize,
                      true);
      return true;
    case FieldForm::Bytes:
      ReadBytes(column, pszText, pField);
      return true;
    // Integer, Integer64 and SystemTime never get here, since ReadColumn handles them first; any
    // other form fails the read.
    default:
      return false;
  }
}

bool ReadColumn(const FIELD_COLUMN& column, const CppSQLite3Table& tbl, int nCol,
                unsigned char* pField) {
  switch (column.eForm) {
    case FieldForm::Integer:
    case FieldForm::Integer64:
      // Both integer forms read 64 bits and keep the low uSize bytes: a 32-bit field bound as -1
      // reads back as 0xFFFFFFFF, so the round trip holds.
      StoreInteger(pField, column.uSize, tbl.getInt64Field(nCol));
      return true;
    case FieldForm::SystemTime: {
      SYSTEMTIME st{};
      // A time that does not convert leaves the field as it was, and the read still succeeds.
      if (ConvertTime64ToSystemTime(tbl.getInt64Field(nCol), &st))
        std::memcpy(pField, &st, sizeof(st));
      return true;
    }
    default: {
      const char* pszText = tbl.fieldText(nCol);
      // SQL NULL gives a null text and counts as success, with the field unchanged.
      return pszText == nullptr || ReadTextColumn(column, pszText, pField);
    }
  }
}

bool EncipheredText(std::u16string& wstrClear, std::string& strOut) {
  std::u16string wstrCipher;
  const bool bEnciphered = EncryptDataW(wstrClear.c_str(), wstrCipher);
  // The clear text is wiped before the result is checked, so it is cleared on failure too.
  WipeText(wstrClear);
  if (!bEnciphered) {
    DBLOG(DBLOG_ERROR, "EncryptDataW() Failed.");
    return false;
  }
  strOut = WideBlobText(wstrCipher);
  return true;
}

bool Utf8Text(const FIELD_COLUMN& column, const std::u16string& wstrText, std::string& strOut) {
  if (ConvertWStringToUTF8(wstrText, strOut)) return true;
  DBLOG(DBLOG_ERROR, "Value of field %s cannot be converted to UTF-8.", column.pszColumn);
  return false;
}

// The text a wide field is stored as, or false when it cannot be made.
bool StoredText(const FIELD_COLUMN& column, const unsigned char* pField, std::string& strOut) {
  // Only the wide forms reach here, since BindColumn handles the rest first. wstrText is a copy
  // that the steps below may change or wipe, so the record stays as it was.
  std::u16string wstrText = WideFieldText(pField, WideChars(column));
  switch (column.eForm) {
    case FieldForm::Encrypted:
      return EncipheredText(wstrText, strOut);
    case FieldForm::WideBlob:
      strOut = WideBlobText(wstrText);
      return true;
    case FieldForm::Utf8Upper:
      // Only ASCII letters change: "srv-01.lan" becomes "SRV-01.LAN".
      UpperAsciiLetters(wstrText);
      return Utf8Text(column, wstrText, strOut);
    default:
      return Utf8Text(column, wstrText, strOut);
  }
}

void BindText(CppSQLite3Statement& stmt, int nParam, const std::string& strText, bool bAsBlob) {
  if (bAsBlob) {
    // The blob length is the string's size, so embedded zero bytes are kept; the text path passes
    // a C string.
    stmt.bind(nParam, reinterpret_cast<const unsigned char*>(strText.c_str()),
              static_cast<int>(strText.size()));
  } else {
    stmt.bind(nParam, strText.c_str());
  }
}

bool BindColumn(const FIELD_COLUMN& column, CppSQLite3Statement& stmt, int nParam,
                const unsigned char* pField, BlobBinding eBlobs) {
  const bool bAsBlob = eBlobs == BlobBinding::AsBlob;
  switch (column.eForm) {
    case FieldForm::Integer:
      // The low bytes are zero-extended and then cast to int: a 32-bit field of 0xFFFFFFFF is
      // bound as -1.
      stmt.bind(nParam, static_cast<int>(LoadInteger(pField, column.uSize)));
      return true;
    case FieldForm::Integer64:
      stmt.bind(nParam, LoadInteger64(pField));
      return true;
    case FieldForm::SystemTime: {
      SYSTEMTIME st;
      std::memcpy(&st, pField, sizeof(st));
      // Read back through ConvertTime64ToSystemTime in ReadColumn.
      stmt.bind(nParam, ConvertSystemTimeToTime64(&st));
      return true;
    }
    case FieldForm::Narrow: {
      // FieldText is given the field size, so the read stays within the field.
      stmt.bind(nParam,
                FieldText(reinterpret_cast<const char*>(pField), column.uSize).c_str());
      return true;
    }
    case FieldForm::Bytes: {
      CppSQLite3BlobBuffer blob;
      // The whole field, all uSize bytes, is encoded, not just the bytes up to a zero.
      blob.setBinary(pField, column.uSize);
      BindText(stmt, nParam, blob.getEncoded(), bAsBlob);
      return true;
    }
    default: {
      std::string strText;
      if (!StoredText(column, pField, strText)) return false;
      // Only WideBlob and Encrypted follow eBlobs; UTF-8 text is always bound as text.
      const bool bBlobText = column.eForm == FieldForm::WideBlob ||
                             column.eForm == FieldForm::Encrypted;
      BindText(stmt, nParam, strText, bBlobText && bAsBlob);
      return true;
    }
  }
}

}  // namespace

bool ReadFields(const COLUMN_SET& columns, const CppSQLite3Table& tbl, void* pRecord) {
  for (size_t i = 0; i < columns.nColumns; ++i) {
    const FIELD_COLUMN& column = columns.pColumns[i];
    // Result column i goes to entry i, so the query's select list must follow the column list's
    // order. The first failure stops the loop, with earlier fields already filled.
    if (!ReadColumn(column, tbl, static_cast<int>(i), FieldOf(pRecord, column))) return false;
  }
  return true;
}

bool BindFields(const COLUMN_SET& columns, CppSQLite3Statement& stmt, const void* pRecord,
                BlobBinding eBlobs, int nFirstParam) {
  for (size_t i = 0; i < columns.nColumns; ++i) {
    const FIELD_COLUMN& column = columns.pColumns[i];
    // Parameters are found by name: with nFirstParam 1, entry 3 binds "@p4".
    const std::string strParam = "@p" + std::to_string(nFirstParam + static_cast<int>(i));
    const int nParam = stmt.bindParameterIndex(strParam.c_str());
    if (!BindColumn(column, stmt, nParam, FieldOf(pRecord, column), eBlobs)) return false;
  }
  return true;
}
