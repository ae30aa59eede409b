/*
 * Moves one record's fields between SQLite text and the field storage that a FieldColumn describes
 * by kind, byte size and null rule. ReadFieldUnder chooses how one column's text, or its NULL,
 * lands in the record: through a custom reader, StoreFieldValue, or the whole-text readers, which
 * decode wide and blob texts and trim them to fit. AppendFieldValues goes the other way, turning
 * each column of a FieldTable into a statement value. Values too long for a field are cut, with a
 * warning logged through the FieldCall.
 */
#include "shared/fieldcall.h"

#include <common/timeconv.h>
#include <common/widefield.h>

#include <cstring>
#include <string>
#include <utility>

#include "shared/blobtext.h"
#include "shared/dblog.h"
#include "shared/fieldconv.h"
#include "shared/fieldtext.h"
#include "shared/textconv.h"
#include "wrappers/CppSQLite3.h"

namespace {

// The field's size in UTF-16 units, for example 32 for a 64-byte field.
size_t WideChars(const FieldColumn& column) { return column.wSize / sizeof(WCHAR); }

// These kinds follow the Clears and Logged null rules in ReadFieldUnder; every other kind goes
// straight to StoreFieldValue.
bool IsTextKind(FieldKind eKind) {
  switch (eKind) {
    case FieldKind::Text:
    case FieldKind::Utf8Text:
    case FieldKind::String:
    case FieldKind::WideBlob:
    case FieldKind::Utf8Wide:
    case FieldKind::WideString:
    case FieldKind::BlobBytes:
    case FieldKind::Custom:
      return true;
    default:
      return false;
  }
}

void ClearField(const FieldColumn& column, void* pvField) {
  // The string kinds are objects, so they are cleared through their own type; zeroing their bytes
  // would destroy them.
  if (column.eKind == FieldKind::String) {
    static_cast<std::string*>(pvField)->clear();
  } else if (column.eKind == FieldKind::WideString) {
    static_cast<std::u16string*>(pvField)->clear();
  } else {
    std::memset(pvField, 0, column.wSize);
  }
}

void ReadWideString(FieldCall& call, const FieldColumn& column, const char* pszText,
                    void* pvField) {
  std::u16string wstrText = DecodeWideText(pszText);
  // A wMaxChars of 0 leaves the decoded text at full length.
  if (column.wMaxChars > 0)
    wstrText.resize(
        FitWideUnits(call, column.pszColumn, wstrText.data(), wstrText.size(), column.wMaxChars));
  static_cast<std::u16string*>(pvField)->swap(wstrText);
}

// The field keeps a terminating zero. A text that does not decode throws
// before the field is touched.
void ReadWideBlob(FieldCall& call, const FieldColumn& column, const char* pszText, void* pvField) {
  const std::u16string wstrUnits = WideFromBlobText(pszText);
  // One unit is held back for the terminator. For example, a 32-unit field given a 40-unit value
  // keeps at most 31 units.
  const size_t nKeep = FitWideUnits(call, column.pszColumn, wstrUnits.data(), wstrUnits.size(),
                                    WideChars(column) - 1);
  // Zeroed first, so the units after the kept ones, including the terminator, are zero.
  std::memset(pvField, 0, column.wSize);
  if (nKeep > 0) std::memcpy(pvField, wstrUnits.data(), nKeep * sizeof(WCHAR));
}

void ReadBlobBytes(FieldCall& call, const FieldColumn& column, const char* pszText, void* pvField) {
  CppSQLite3BlobBuffer blob;
  blob.setEncoded(pszText);
  const unsigned char* pBytes = blob.getBinary();  // "Cannot decode binary"
  const size_t cbValue = static_cast<size_t>(blob.binaryLength());
  size_t cbCopy = cbValue;
  // For example, a 20-byte value in a 16-byte field keeps the first 16 bytes and logs a warning; a
  // shorter value is padded with zeros.
  if (cbValue > column.wSize) {
    cbCopy = column.wSize;
    call.Log(DBLOG_WARN, "Value of column %s cut to fit its field (%zu to %zu bytes).",
             column.pszColumn, cbValue, cbCopy);
  }
  std::memset(pvField, 0, column.wSize);
  if (cbCopy > 0) std::memcpy(pvField, pBytes, cbCopy);
}

// A text kind's value under Clears or Logged: the field replaced whole.
void ReadWholeText(FieldCall& call, const FieldColumn& column, const char* pszText, void* pRecord) {
  void* pvField = FieldIn(pRecord, column);
  switch (column.eKind) {
    case FieldKind::WideString:
      ReadWideString(call, column, pszText, pvField);
      break;
    case FieldKind::WideBlob:
      ReadWideBlob(call, column, pszText, pvField);
      break;
    case FieldKind::BlobBytes:
      ReadBlobBytes(call, column, pszText, pvField);
      break;
    default:
      // A text that is not UTF-8 is logged and leaves the field empty.
      ClearField(column, pvField);
      StoreFieldValue(column, pszText, std::strlen(pszText), pRecord);
      break;
  }
}

std::string Utf8FieldText(const FieldColumn& column, const void* pvField) {
  std::string strUtf8;
  // Throws rather than storing a text that did not convert; the exception reaches whoever called
  // AppendFieldValues.
  if (!ConvertWStringToUTF8(WideFieldText(pvField, WideChars(column)), strUtf8)) {
    const std::string strWhy =
        std::string("Text of column ") + column.pszColumn + " cannot be stored as UTF-8";
    throw CppSQLite3Exception(CPPSQLITE_ERROR, strWhy.c_str());
  }
  return strUtf8;
}

std::string WideStringText(const void* pvField) {
  const std::u16string& wstrText = *static_cast<const std::u16string*>(pvField);
  // The text is cut at its first zero unit, so "ab\0c" is stored as "ab"; with no zero unit, find
  // gives npos and substr keeps the whole text.
  return EncodeWideText(wstrText.substr(0, wstrText.find(u'\0')));
}

int64_t MinutesOf(const void* pvField) {
  SYSTEMTIME st;
  // The field is copied rather than cast, so it needs no alignment of its own.
  std::memcpy(&st, pvField, sizeof(st));
  return ConvertSystemTimeToTime64WithoutSeconds(&st);
}

bool AppendFieldValue(FieldCall& call, const FieldColumn& column, const void* pvField,
                      mirelund_sql::SqlValues& values) {
  switch (column.eKind) {
    case FieldKind::AtoiInteger:
    case FieldKind::Integer:
    case FieldKind::Integer64:
      values.emplace_back(LoadIntegerField(pvField, column.wSize));
      return true;
    case FieldKind::Text:
    case FieldKind::Utf8Text:
      values.emplace_back(FieldText(static_cast<const char*>(pvField), column.wSize));
      return true;
    case FieldKind::String:
      values.emplace_back(*static_cast<const std::string*>(pvField));
      return true;
    case FieldKind::WideBlob:
      values.emplace_back(EncodeWideText(WideFieldText(pvField, WideChars(column))));
      return true;
    case FieldKind::WideString:
      values.emplace_back(WideStringText(pvField));
      return true;
    case FieldKind::Utf8Wide:
      values.emplace_back(Utf8FieldText(column, pvField));
      return true;
    case FieldKind::BlobBytes:
      values.emplace_back(EncodeBlobText(pvField, column.wSize));
      return true;
    case FieldKind::DateMinutes:
      values.emplace_back(MinutesOf(pvField));
      return true;
    case FieldKind::Custom: {
      // The value starts as NULL, and pfnValue replaces it. A false from pfnValue stops the append
      // with nothing pushed.
      mirelund_sql::SqlValue value(nullptr);
      if (!column.pfnValue(call, pvField, &value)) return false;
      values.push_back(std::move(value));
      return true;
    }
    default:
      call.Log(DBLOG_ERROR, "Column %s has no statement value.", column.pszColumn);
      return false;
  }
}

}  // namespace

size_t FitWideUnits(FieldCall& call, const char* pszColumn, const void* pUnits, size_t nUnits,
                    size_t nMax) {
  const size_t nKeep = WideUnitsFitting(pUnits, nUnits, nMax);
  // This compares the units kept with the units given, not with nMax, so a value that already fits
  // logs nothing.
  if (nKeep < nUnits)
    call.Log(DBLOG_WARN, "Value of column %s cut to fit its field (%zu to %zu characters).",
             pszColumn, nUnits, nKeep);
  return nKeep;
}

bool ReadFieldUnder(FieldCall& call, const char* pszTable, const FieldColumn& column,
                    const char* pszText, void* pRecord) {
  // A custom column handles its own value, except for a NULL under the Logged rule, which falls
  // through to the logging branch below.
  if (column.eKind == FieldKind::Custom &&
      (pszText != nullptr || column.eNull != FieldNull::Logged))
    return column.pfnRead(call, pszText, FieldIn(pRecord, column));
  if (column.eNull == FieldNull::Leaves || !IsTextKind(column.eKind)) {
    // A NULL is passed as a null text of length 0, and StoreFieldValue decides what that means for
    // the field.
    StoreFieldValue(column, pszText, pszText != nullptr ? std::strlen(pszText) : 0, pRecord);
    return true;
  }
  if (pszText != nullptr) {
    ReadWholeText(call, column, pszText, pRecord);
  } else if (column.eNull == FieldNull::Logged) {
    // The field keeps whatever it held before.
    call.Log(DBLOG_INFO, "(%s.%s) is NULL.", pszTable, column.pszColumn);
  } else {
    ClearField(column, FieldIn(pRecord, column));
  }
  return true;
}

bool AppendFieldValues(FieldCall& call, const FieldTable& table, const void* pRecord,
                       mirelund_sql::SqlValues& values) {
  for (const FieldColumn& column : table) {
    // The first failure stops the loop, and the values appended for earlier columns stay in the
    // list.
    if (!AppendFieldValue(call, column, FieldIn(pRecord, column), values)) return false;
  }
  return true;
}
