/*
 * Converts between the text columns of a CppSQLite3 result and the fields of packed records. A
 * ColumnReader resolves each column's index once when it is built. Then, for each row, it converts
 * each text by its Conv kind into the field its accessor returns. AppendValues turns the same
 * column descriptions back into SqlValues for a statement's placeholders. FitWideUnits is the
 * shared length limit for wide texts.
 */
#include "polsett/frame/columns.h"

#include <common/timeconv.h>

#include <cstring>
#include <string>

#include "shared/textconv.h"
#include "polsett/frame/blob_text.h"
#include "polsett/frame/section_call.h"
#include "shared/fieldconv.h"

namespace polsett {

namespace {

bool IsHighSurrogate(WCHAR ch) { return ch >= 0xD800 && ch <= 0xDBFF; }

// Fields of up to 32 bits are unsigned; 64-bit fields are signed.
int64_t LoadInteger(const void* pvField, size_t cbField) {
  // Uses memcpy instead of a cast because the field may be unaligned; a DWORD of 0xFFFFFFFF comes
  // back as 4294967295, not -1.
  switch (cbField) {
    case 1: {
      BYTE b;
      std::memcpy(&b, pvField, 1);
      return b;
    }
    case 2: {
      WORD w;
      std::memcpy(&w, pvField, 2);
      return w;
    }
    case 4: {
      DWORD dw;
      std::memcpy(&dw, pvField, 4);
      return dw;
    }
    // Any size other than 1, 2 or 4 reads 8 bytes.
    default: {
      int64_t ll;
      std::memcpy(&ll, pvField, sizeof(ll));
      return ll;
    }
  }
}

}  // namespace

// Returns the number of units to keep: all of them when they fit, otherwise nMax, less one when
// the last kept unit is a high surrogate, so a pair is never split. With nMax 99 and a high
// surrogate at index 98, 98 units are kept.
size_t FitWideUnits(SectionCall& call, const char* pszColumn, const void* pUnits, size_t nUnits,
                    size_t nMax) {
  if (nUnits <= nMax) return nUnits;
  size_t nKeep = nMax;
  WCHAR chLast = 0;
  // With nMax 0, chLast stays 0 and nothing is kept.
  if (nKeep > 0)
    std::memcpy(&chLast, static_cast<const BYTE*>(pUnits) + (nKeep - 1) * sizeof(WCHAR),
                sizeof(WCHAR));
  if (IsHighSurrogate(chLast)) --nKeep;
  call.Log(DBLOG_WARN, "Value of column %s cut to fit its field (%zu to %zu characters).",
           pszColumn, nUnits, nKeep);
  return nKeep;
}

// Each name is looked up once here; a missing name throws, so a reader is never built with an
// invalid index.
ColumnReader::ColumnReader(SectionCall& call, const char* pszTable, const CppSQLite3Table& tbl,
                           const ColumnSet& columns)
    : m_call(call), m_pszTable(pszTable), m_tbl(tbl), m_columns(columns) {
  const int nFields = tbl.fieldCount();
  for (const Column& col : columns) {
    int nIndex = 0;
    while (nIndex < nFields && std::strcmp(tbl.nameOfField(nIndex), col.pszName) != 0) ++nIndex;
    if (nIndex == nFields)
      throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid field name requested");
    m_vnIndex.push_back(nIndex);
  }
}

bool ColumnReader::Read(void* pRecord) const {
  for (size_t i = 0; i < m_columns.nCount; ++i) {
    const Column& col = m_columns.pFirst[i];
    // Stops at the first column whose conversion fails; the fields before it stay written.
    if (!ReadColumn(col, m_tbl.fieldText(m_vnIndex[i]), col.pfnField(pRecord))) return false;
  }
  return true;
}

bool ColumnReader::ReadColumn(const Column& col, const char* pszText, void* pvField) const {
  switch (col.eConv) {
    case Conv::Integer:
      StoreIntegerField(pvField, col.cbField, ParseInt32Text(pszText));
      return true;
    case Conv::Integer64:
      StoreIntegerField(pvField, col.cbField, ParseInt64Text(pszText));
      return true;
    case Conv::ScheduleTime: {
      const int64_t llTime = ParseInt64Text(pszText);
      SYSTEMTIME st;
      // The field's current value is loaded first, so a non-positive or unconvertible time leaves
      // it unchanged.
      std::memcpy(&st, pvField, sizeof(st));
      if (llTime > 0 && ConvertTime64ToSystemTimeWithoutSeconds(llTime, &st))
        std::memcpy(pvField, &st, sizeof(st));
      return true;
    }
    case Conv::Custom:
      // A NULL under LogNull goes to the shared NULL handling below instead of to pfnRead.
      if (pszText == nullptr && col.bLogNull) break;  // logged and kept below
      return col.pfnRead(m_call, pszText, pvField);
    default:
      break;
  }
  // The text conversions.
  if (pszText == nullptr) {
    // With LogNull the field is left as it was; otherwise a NULL clears it.
    if (col.bLogNull) {
      m_call.Log(DBLOG_INFO, "(%s.%s) is NULL.", m_pszTable, col.pszName);
    } else if (col.eConv == Conv::String) {
      static_cast<std::string*>(pvField)->clear();
    } else if (col.eConv == Conv::WideString) {
      static_cast<std::u16string*>(pvField)->clear();
    } else {
      std::memset(pvField, 0, col.cbField);
    }
    return true;
  }
  switch (col.eConv) {
    case Conv::CharArray:
      // Zeroing first leaves a shorter text terminated, with no old bytes behind it.
      std::memset(pvField, 0, col.cbField);
      CopyTextToField(col.pszName, pszText, static_cast<char*>(pvField), col.cbField, true);
      break;
    case Conv::String:
      *static_cast<std::string*>(pvField) = pszText;
      break;
    case Conv::WideUtf8:
      std::memset(pvField, 0, col.cbField);
      CopyUtf8ToWideField(col.pszName, pszText, pvField, col.cbField / sizeof(WCHAR));
      break;
    case Conv::WideString: {
      std::u16string wstr = DecodeWideText(pszText);
      // An nMaxChars of 0 means no limit.
      if (col.nMaxChars > 0)
        wstr.resize(FitWideUnits(m_call, col.pszName, wstr.data(), wstr.size(), col.nMaxChars));
      static_cast<std::u16string*>(pvField)->swap(wstr);
      break;
    }
    case Conv::WideBlob:
    case Conv::ByteBlob: {
      CppSQLite3BlobBuffer blob;
      blob.setEncoded(pszText);
      const unsigned char* pBytes = blob.getBinary();  // "Cannot decode binary"
      const size_t cbValue = static_cast<size_t>(blob.binaryLength());
      size_t cbCopy = cbValue;
      // One unit is held back for the terminator, so a 100-unit field takes at most 99; an odd
      // trailing byte of the blob is dropped by the division.
      if (col.eConv == Conv::WideBlob) {
        // The field keeps a terminating zero.
        cbCopy = FitWideUnits(m_call, col.pszName, pBytes, cbValue / sizeof(WCHAR),
                              col.cbField / sizeof(WCHAR) - 1) *
                 sizeof(WCHAR);
      } else if (cbValue > col.cbField) {
        cbCopy = col.cbField;
        m_call.Log(DBLOG_WARN, "Value of column %s cut to fit its field (%zu to %zu bytes).",
                   col.pszName, cbValue, cbCopy);
      }
      std::memset(pvField, 0, col.cbField);
      if (cbCopy > 0) std::memcpy(pvField, pBytes, cbCopy);
      break;
    }
    default:
      break;
  }
  return true;
}

// Appends one value per column, in column order, to match the statement's placeholders. Only a
// Custom column can make it return false; a text that cannot become UTF-8 throws instead.
bool AppendValues(SectionCall& call, const Fields& fields, mirelund_sql::SqlValues& values) {
  for (const Column& col : fields.set) {
    const void* pvField = col.pfnField(fields.pRecord);
    switch (col.eConv) {
      case Conv::Integer:
      case Conv::Integer64:
        values.emplace_back(LoadInteger(pvField, col.cbField));
        break;
      case Conv::CharArray:
        // The strnlen bound is the field size, so a field filled to its end without a terminator
        // is read only within its own bytes.
        values.emplace_back(std::string(static_cast<const char*>(pvField),
                                        strnlen(static_cast<const char*>(pvField), col.cbField)));
        break;
      case Conv::String:
        values.emplace_back(*static_cast<const std::string*>(pvField));
        break;
      case Conv::WideBlob: {
        values.emplace_back(EncodeWideText(WideFieldText(pvField, col.cbField / sizeof(WCHAR))));
        break;
      }
      case Conv::WideString: {
        const std::u16string& wstr = *static_cast<const std::u16string*>(pvField);
        // Cuts at the first embedded zero, matching the terminated form of the fixed-size wide
        // fields.
        values.emplace_back(EncodeWideText(wstr.substr(0, wstr.find(u'\0'))));
        break;
      }
      case Conv::WideUtf8: {
        std::string strUtf8;
        if (!ConvertWStringToUTF8(WideFieldText(pvField, col.cbField / sizeof(WCHAR)), strUtf8)) {
          const std::string strWhy = std::string("Text of column ") + col.pszName +
                                     " cannot be stored as UTF-8";
          throw CppSQLite3Exception(CPPSQLITE_ERROR, strWhy.c_str());
        }
        values.emplace_back(std::move(strUtf8));
        break;
      }
      case Conv::ByteBlob:
        values.emplace_back(EncodeBlobText(pvField, col.cbField));
        break;
      case Conv::ScheduleTime: {
        SYSTEMTIME st;
        std::memcpy(&st, pvField, sizeof(st));
        values.emplace_back(ConvertSystemTimeToTime64WithoutSeconds(&st));
        break;
      }
      case Conv::Custom: {
        mirelund_sql::SqlValue value(nullptr);
        if (!col.pfnValue(call, pvField, &value)) return false;
        values.push_back(std::move(value));
        break;
      }
    }
  }
  return true;
}

}  // namespace polsett
