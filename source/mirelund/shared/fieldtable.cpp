// One stored value into its field, by the column's kind.
#include "shared/fieldtable.h"

#include <common/timeconv.h>
#include <common/widefield.h>
#include <platform/win32.h>

#include <cstddef>
#include <cstring>

#include "shared/dbcipher.h"
#include "shared/textconv.h"
#include "shared/blobtext.h"
#include "shared/dblog.h"
#include "shared/fieldconv.h"
#include "wrappers/CppSQLite3.h"

namespace {

// For example, a field of 64 bytes holds 32 UTF-16 units.
size_t WideChars(const FieldColumn& column) { return column.wSize / sizeof(WCHAR); }

// The conversion sets every member of the time but wMilliseconds.
constexpr size_t kDateBytes = offsetof(SYSTEMTIME, wMilliseconds);
// wMilliseconds must be the last member, so copying kDateBytes covers every other member.
static_assert(kDateBytes + sizeof(WORD) == sizeof(SYSTEMTIME), "wMilliseconds ends the time");

// A time of 0 or less (or one past the calendar) leaves the field as the
// caller set it; the milliseconds and the two bytes after the time are
// never written. The field is only written, never read: a record fresh from
// its allocation would stall on the read.
void StoreDate(const char* pszText, void* pField, bool bWithSeconds) {
  // ParseInt64Text gives 0 for NULL, and the conversion's result decides whether anything is
  // written.
  SYSTEMTIME st{};
  const int64_t llTime = ParseInt64Text(pszText);
  const bool bDone = bWithSeconds ? ConvertTime64ToSystemTime(llTime, &st)
                                  : ConvertTime64ToSystemTimeWithoutSeconds(llTime, &st);
  // Only kDateBytes are copied, so wMilliseconds keeps its value.
  if (bDone) std::memcpy(pField, &st, kDateBytes);
}

void StoreSystemTime(const char* pszText, void* pField) {
  SYSTEMTIME st{};
  // Unlike StoreDate, the whole time is copied, with the zero milliseconds of st.
  if (ConvertTime64ToSystemTime(ParseInt64Text(pszText), &st)) std::memcpy(pField, &st, sizeof(st));
}

void StoreIPv6(const char* pszText, void* pField) {
  WORD wWords[8];
  // The parse starts from the field's current words, so words it does not write keep their values;
  // they go back only when the parse succeeds.
  std::memcpy(wWords, pField, sizeof(wWords));
  if (ConvertIPv6StringToWords(pszText, wWords)) std::memcpy(pField, wWords, sizeof(wWords));
}

void StoreBlobBytes(const FieldColumn& column, const char* pszText, void* pField) {
  // setEncoded decodes the blob text, and binaryLength bytes are copied, cut to the field's size.
  CppSQLite3BlobBuffer blob;
  blob.setEncoded(pszText);
  const unsigned char* pBytes = blob.getBinary();
  CopyBytesToField(column.pszColumn, pBytes, static_cast<size_t>(blob.binaryLength()), pField,
                   column.wSize);
}

bool StoreDeciphered(const FieldColumn& column, const char* pszText, void* pField) {
  // Sized from the stored text: a long password's cipher text may hold
  // far more than its field.
  const std::u16string wstrCipher = WideFromBlobText(pszText);
  std::u16string wstrPlain;
  if (!DecryptDataW(wstrCipher.c_str(), wstrPlain)) {
    DBLOG(DBLOG_DEBUG, "DecryptDataW() failed...");
    return false;
  }
  CopyWideToField(column.pszColumn, wstrPlain, pField, WideChars(column));
  // The clear text is overwritten once it is in the field; a failed decipher leaves the field as
  // it was and gives false.
  WipeText(wstrPlain);
  return true;
}

// The kinds whose SQL NULL leaves the field.
bool StoreText(const FieldColumn& column, const char* pszText, size_t cbText, void* pField) {
  // SQL NULL gives true with the field untouched.
  if (pszText == nullptr) return true;
  switch (column.eKind) {
    case FieldKind::Utf8Wide:
    case FieldKind::Utf8Upper:
      return CopyUtf8ToWideField(column.pszColumn, pszText, pField, WideChars(column),
                                 column.pszCutLine);
    case FieldKind::WideBlob:
      // WideBlob cuts without a column cut line.
      CopyWideToField(column.pszColumn, WideFromBlobText(pszText), pField, WideChars(column));
      return true;
    case FieldKind::Encrypted:
      return StoreDeciphered(column, pszText, pField);
    case FieldKind::Bytes:
      CopyBytesToField(column.pszColumn, pszText, cbText, pField, column.wSize);
      return true;
    case FieldKind::BlobBytes:
      StoreBlobBytes(column, pszText, pField);
      return true;
    // A kind not listed here stores nothing and gives true.
    default:
      return true;
  }
}

void StoreWideString(const FieldColumn& column, const char* pszText, void* pField) {
  if (pszText == nullptr) return;
  std::u16string wstrText = DecodeWideText(pszText);
  // A wMaxChars of 0 sets no limit. For example, with a limit of 10 and 11 units whose unit 9 is a
  // high surrogate, 9 units are kept.
  if (column.wMaxChars > 0 && wstrText.size() > column.wMaxChars) {
    const size_t nKeep = WideUnitsFitting(wstrText.data(), wstrText.size(), column.wMaxChars);
    DBLOG(DBLOG_WARN, "Value of column %s cut to fit its field (%zu to %zu characters).",
          column.pszColumn, wstrText.size(), nKeep);
    wstrText.resize(nKeep);
  }
  // The field is a std::u16string object, and the decoded text is swapped into it.
  static_cast<std::u16string*>(pField)->swap(wstrText);
}

bool EncipheredText(std::u16string& wstrClear, std::string& strOut) {
  std::u16string wstrCipher;
  const bool bEnciphered = EncryptDataW(wstrClear.c_str(), wstrCipher);
  // The clear text is wiped whether or not the encipher succeeded.
  WipeText(wstrClear);
  if (!bEnciphered) {
    DBLOG(DBLOG_ERROR, "EncryptDataW() Failed.");
    return false;
  }
  // The cipher text is stored as blob text.
  strOut = EncodeWideText(wstrCipher);
  return true;
}

}  // namespace

size_t WideUnitsFitting(const void* pUnits, size_t nUnits, size_t nMax) {
  // A text that fits is kept whole; an nMax of 0 keeps nothing, since chLast then stays 0.
  if (nUnits <= nMax) return nUnits;
  size_t nKeep = nMax;
  WCHAR chLast = 0;
  // The last kept unit is read with memcpy because the units may sit unaligned.
  if (nKeep > 0)
    std::memcpy(&chLast, static_cast<const BYTE*>(pUnits) + (nKeep - 1) * sizeof(WCHAR),
                sizeof(WCHAR));
  if (chLast >= 0xD800 && chLast <= 0xDBFF) --nKeep;  // a high surrogate
  return nKeep;
}

std::string ColumnNames(const char* pszFirst, const FieldTable& table) {
  // For example "id" with columns a and b gives "id, a, b".
  std::string strList = pszFirst;
  for (const FieldColumn& column : table) {
    strList += ", ";
    strList += column.pszColumn;
  }
  return strList;
}

int64_t LoadIntegerField(const void* pvField, size_t cbField) {
  // Sizes 1, 2 and 4 are zero-extended, so a byte of 0xFF loads as 255, not -1; any other size
  // loads eight bytes.
  switch (cbField) {
    case 1:
      return *static_cast<const uint8_t*>(pvField);
    case 2: {
      uint16_t wValue;
      std::memcpy(&wValue, pvField, sizeof(wValue));
      return wValue;
    }
    case 4: {
      uint32_t dwValue;
      std::memcpy(&dwValue, pvField, sizeof(dwValue));
      return dwValue;
    }
    default: {
      int64_t llValue;
      std::memcpy(&llValue, pvField, sizeof(llValue));
      return llValue;
    }
  }
}

bool StoreFieldValue(const FieldColumn& column, const char* pszValue, size_t cbValue,
                     void* pRecord) {
  void* pField = FieldIn(pRecord, column);
  switch (column.eKind) {
    case FieldKind::Integer:
    case FieldKind::Integer64:
      // NULL parses as 0, so an integer field takes 0 from NULL.
      StoreIntegerField(pField, column.wSize, ParseInt64Text(pszValue));
      return true;
    case FieldKind::Text:
    case FieldKind::Utf8Text:
      CopyTextToField(column.pszColumn, pszValue, static_cast<char*>(pField), column.wSize,
                      column.eKind == FieldKind::Utf8Text);
      return true;
    case FieldKind::AnsiWide:
      // A failed copy leaves the field as it was, and the read goes on with the next column.
      CopyAnsiToWideField(column.pszColumn, pszValue, pField, WideChars(column));
      return true;
    case FieldKind::ZeroedBytes:
      // The field is zeroed first, so the bytes past a short value are zero and NULL leaves the
      // whole field zero.
      std::memset(pField, 0, column.wSize);
      if (pszValue != nullptr)
        CopyBytesToField(column.pszColumn, pszValue, cbValue, pField, column.wSize);
      return true;
    case FieldKind::DateSeconds:
    case FieldKind::DateMinutes:
      // Only DateSeconds keeps the seconds.
      StoreDate(pszValue, pField, column.eKind == FieldKind::DateSeconds);
      return true;
    case FieldKind::SystemTime:
      StoreSystemTime(pszValue, pField);
      return true;
    case FieldKind::IPv6:
      StoreIPv6(pszValue, pField);
      return true;
    case FieldKind::AtoiInteger:
      StoreIntegerField(pField, column.wSize, ParseInt32Text(pszValue));
      return true;
    case FieldKind::String:
      // NULL leaves the string as it was.
      if (pszValue != nullptr) *static_cast<std::string*>(pField) = pszValue;
      return true;
    case FieldKind::WideString:
      StoreWideString(column, pszValue, pField);
      return true;
    case FieldKind::Derived:
      return true;
    case FieldKind::Custom:
      return false;  // its hooks need the call (fieldcall.h)
    default:
      // The remaining kinds take StoreText, where NULL leaves the field.
      return StoreText(column, pszValue, cbValue, pField);
  }
}

bool StoredWideText(const FieldColumn& column, const void* pRecord, std::string& strOut) {
  // The text is a copy of the field, so enciphering wipes only the copy; kinds other than these
  // two are converted to UTF-8.
  std::u16string wstrText = WideFieldText(FieldIn(pRecord, column), WideChars(column));
  switch (column.eKind) {
    case FieldKind::Encrypted:
      return EncipheredText(wstrText, strOut);
    case FieldKind::WideBlob:
      strOut = EncodeWideText(wstrText);
      return true;
    default:
      return ConvertWStringToUTF8(wstrText, strOut);
  }
}
