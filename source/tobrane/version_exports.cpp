// Exports that read and write the version, patch version and product
// information of "ver.cnf".
#include <cstring>

#include <platform/win32.h>

#include "tobrane/tobrane.h"
#include "version_file.h"

using namespace tobrane;

namespace {

template <class Ch>
bool GetPairNumeric(BYTE* pbPair, const Ch* pFolder, const Ch* pFile, int* piError, PairKind which) {
  if (!pbPair || !piError) return false;
  // Cleared before any step that can fail, so a failed call leaves the caller 0.0 and an error of
  // 0 unless the file read sets one.
  pbPair[0] = pbPair[1] = 0;
  *piError = 0;
  std::u16string path;
  // GivenVersionFilePath also checks that the file exists, so a missing file ends here with false
  // and an error of 0, not VERSIONCNF_ERROR_NOT_FOUND.
  if (!GivenVersionFilePath(pFolder, pFile, path)) return false;
  return ReadVersionPair(pbPair, path.c_str(), piError, which);
}

template <class Ch>
bool SetPair(const BYTE* pbPair, const Ch* pFolder, const Ch* pFile, int* piError, PairKind which) {
  if (!pbPair || !piError) return false;
  *piError = 0;
  std::u16string path;
  if (!GivenVersionFilePath(pFolder, pFile, path)) return false;
  // The pair is only read from; the file is changed through UpdateVersionCnf, which holds the
  // write lock across the read, the edit and the write.
  return SetVersionPair(pbPair, path.c_str(), piError, which);
}

// "%d.%d" of the pair; the buffer is left empty when the text doesn't fit.
bool PrintPair(const BYTE* pbPair, char* pszOut, DWORD cchOut) {
  // Each byte prints as 0 to 255, so the longest text, "255.255", needs a capacity of 8; the pair
  // 7 and 4 gives "7.4" and needs 4.
  return sprintf_s(pszOut, cchOut, "%d.%d", pbPair[0], pbPair[1]) >= 0;
}
bool PrintPair(const BYTE* pbPair, WCHAR* pwszOut, DWORD cchOut) {
  return swprintf_s(pwszOut, cchOut, u"%d.%d", pbPair[0], pbPair[1]) >= 0;
}

template <class Ch>
bool GetPairString(Ch* pOut, DWORD cchOut, int* piError, PairKind which) {
  if (!pOut || !piError || cchOut == 0) return false;
  // The buffer is emptied first, so any failure before printing leaves the caller an empty string.
  pOut[0] = Ch(0);
  *piError = 0;
  BYTE abPair[2] = {};
  // The string forms take no folder or file: they always read the default "ver.cnf" beside this
  // module.
  if (!ReadVersionPair(abPair, nullptr, piError, which)) return false;
  return PrintPair(abPair, pOut, cchOut);
}

template <class Ch>
bool GetProductVersion(BYTE* pbVersion4, const Ch* pFolder, const Ch* pFile, int* piError) {
  if (!pbVersion4 || !piError) return false;
  // Zeroed before the path check, so any later failure returns four zero bytes.
  std::memset(pbVersion4, 0, 4);
  *piError = 0;
  std::u16string path;
  if (!GivenVersionFilePath(pFolder, pFile, path)) return false;
  VERSIONCNF_STRUCT record;
  if (!ReadVersionCnf(&record, path.c_str(), piError)) return false;
  // Copies the four bytes of the decoded record that start at its bVersionMajor field, in the
  // order the record holds them.
  std::memcpy(pbVersion4, &record.bVersionMajor, 4);
  return true;
}

// Clears the caller's product information and error, then reads the
// default "ver.cnf".
template <class Info>
bool ReadRecordFor(Info* pInfo, int* piError, VERSIONCNF_STRUCT& record) {
  // Shared by the W and A product readers; when the file read fails, the caller's structure stays
  // all zero.
  if (!pInfo || !piError) return false;
  std::memset(pInfo, 0, sizeof(*pInfo));
  *piError = 0;
  return ReadVersionCnf(&record, nullptr, piError);
}

// A UTF-16 text field of the record as a 260-byte ANSI field: it must end
// within its field, convert, and fit.
bool NarrowField(const WCHAR (&wszField)[260], char (&szField)[260]) {
  // The length search stops at 260, so a field with no terminator gives 260 and is refused instead
  // of being read past its end.
  const std::size_t cch = wcsnlen(wszField, 260);
  std::string text;
  // UTF-8 can take more bytes than there are UTF-16 units: 200 characters of U+00E9 become 400
  // bytes and are refused, since 259 bytes plus the terminator is the limit.
  if (cch == 260 || !plat::TryToUtf8(std::u16string_view(wszField, cch), text) || text.size() >= 260) return false;
  // Copies the terminator as well; the rest of the field keeps the zeros of the local info.
  std::memcpy(szField, text.c_str(), text.size() + 1);
  return true;
}

// The reverse; the UTF-16 field is zero-filled behind the text.
bool WidenField(const char (&szField)[260], WCHAR (&wszField)[260]) {
  const std::size_t cb = strnlen(szField, 260);
  std::u16string text;
  // A field with no terminator in its 260 bytes, a failed conversion, or text of 260 or more
  // UTF-16 units is refused.
  if (cb == 260 || !plat::TryToU16(std::string_view(szField, cb), text) || text.size() >= 260) return false;
  std::memset(wszField, 0, sizeof(wszField));
  std::memcpy(wszField, text.c_str(), text.size() * sizeof(WCHAR));
  return true;
}

}  // namespace

extern "C" {

ORV_EXPORT bool WINAPI GetProductInfoW(PRODUCT_INFO_W* pInfo, int* piError) {
  VERSIONCNF_STRUCT record;
  if (!ReadRecordFor(pInfo, piError, record)) return false;
  // The record's product information is copied as raw bytes, as many as the caller's structure
  // holds.
  std::memcpy(pInfo, &record.ProductInfo, sizeof(*pInfo));
  return true;
}

ORV_EXPORT bool WINAPI GetProductInfoA(PRODUCT_INFO_A* pInfo, int* piError) {
  VERSIONCNF_STRUCT record;
  if (!ReadRecordFor(pInfo, piError, record)) return false;
  // Filled in a local copy and assigned only when both texts convert, so a failed conversion
  // leaves pInfo as ReadRecordFor zeroed it rather than half filled.
  PRODUCT_INFO_A info = {};
  info.dwFirstNumber = record.ProductInfo.dwFirstNumber;
  info.dwSecondNumber = record.ProductInfo.dwSecondNumber;
  if (!NarrowField(record.ProductInfo.wszFirstText, info.szFirstText) ||
      !NarrowField(record.ProductInfo.wszSecondText, info.szSecondText))
    return false;
  *pInfo = info;
  return true;
}

ORV_EXPORT bool WINAPI SetProductInfoW(const PRODUCT_INFO_W* pInfo, int* piError) {
  if (!pInfo || !piError) return false;
  *piError = 0;
  // The edit starts from the current record, so only the product information changes and the rest
  // of the record is kept.
  return UpdateVersionCnf(nullptr, piError, [&](VERSIONCNF_STRUCT& record) {
    std::memcpy(&record.ProductInfo, pInfo, sizeof(*pInfo));
    return true;
  });
}

ORV_EXPORT bool WINAPI SetProductInfoA(const PRODUCT_INFO_A* pInfo, int* piError) {
  if (!pInfo || !piError) return false;
  *piError = 0;
  PRODUCT_INFO_W wide = {};
  wide.dwFirstNumber = pInfo->dwFirstNumber;
  wide.dwSecondNumber = pInfo->dwSecondNumber;
  // The texts are converted before the file is locked or read, so bad input fails without touching
  // the file.
  if (!WidenField(pInfo->szFirstText, wide.wszFirstText) || !WidenField(pInfo->szSecondText, wide.wszSecondText))
    return false;
  return UpdateVersionCnf(nullptr, piError, [&](VERSIONCNF_STRUCT& record) {
    record.ProductInfo = wide;
    return true;
  });
}

// The numeric getters and setters take a folder and a file, each of which may be null to mean this
// module's directory and "ver.cnf".
ORV_EXPORT bool WINAPI GetVersionNumericA(BYTE* pbVersion, const char* pszFolder, const char* pszFile, int* piError) {
  return GetPairNumeric(pbVersion, pszFolder, pszFile, piError, PairKind::Version);
}
ORV_EXPORT bool WINAPI GetVersionNumericW(BYTE* pbVersion, const WCHAR* pwszFolder, const WCHAR* pwszFile,
                                          int* piError) {
  return GetPairNumeric(pbVersion, pwszFolder, pwszFile, piError, PairKind::Version);
}
ORV_EXPORT bool WINAPI GetVersionStringA(char* pszOut, DWORD dwCapacity, int* piError) {
  return GetPairString(pszOut, dwCapacity, piError, PairKind::Version);
}
ORV_EXPORT bool WINAPI GetVersionStringW(WCHAR* pwszOut, DWORD dwCapacity, int* piError) {
  return GetPairString(pwszOut, dwCapacity, piError, PairKind::Version);
}
ORV_EXPORT bool WINAPI SetVersionA(const BYTE* pbVersion, const char* pszFolder, const char* pszFile, int* piError) {
  return SetPair(pbVersion, pszFolder, pszFile, piError, PairKind::Version);
}
ORV_EXPORT bool WINAPI SetVersionW(const BYTE* pbVersion, const WCHAR* pwszFolder, const WCHAR* pwszFile,
                                   int* piError) {
  return SetPair(pbVersion, pwszFolder, pwszFile, piError, PairKind::Version);
}

// The patch forms work like the version forms above, on the record's patch pair.
ORV_EXPORT bool WINAPI GetPatchVersionNumericA(BYTE* pbVersion, const char* pszFolder, const char* pszFile,
                                               int* piError) {
  return GetPairNumeric(pbVersion, pszFolder, pszFile, piError, PairKind::Patch);
}
ORV_EXPORT bool WINAPI GetPatchVersionNumericW(BYTE* pbVersion, const WCHAR* pwszFolder, const WCHAR* pwszFile,
                                               int* piError) {
  return GetPairNumeric(pbVersion, pwszFolder, pwszFile, piError, PairKind::Patch);
}
ORV_EXPORT bool WINAPI GetPatchVersionStringA(char* pszOut, DWORD dwCapacity, int* piError) {
  return GetPairString(pszOut, dwCapacity, piError, PairKind::Patch);
}
ORV_EXPORT bool WINAPI GetPatchVersionStringW(WCHAR* pwszOut, DWORD dwCapacity, int* piError) {
  return GetPairString(pwszOut, dwCapacity, piError, PairKind::Patch);
}
ORV_EXPORT bool WINAPI SetPatchVersionA(const BYTE* pbVersion, const char* pszFolder, const char* pszFile,
                                        int* piError) {
  return SetPair(pbVersion, pszFolder, pszFile, piError, PairKind::Patch);
}
ORV_EXPORT bool WINAPI SetPatchVersionW(const BYTE* pbVersion, const WCHAR* pwszFolder, const WCHAR* pwszFile,
                                        int* piError) {
  return SetPair(pbVersion, pwszFolder, pwszFile, piError, PairKind::Patch);
}

// pbVersion4 must have room for four bytes, filled from the record named by the folder and file.
ORV_EXPORT bool WINAPI GetProductVersionA(BYTE* pbVersion4, const char* pszFolder, const char* pszFile,
                                          int* piError) {
  return GetProductVersion(pbVersion4, pszFolder, pszFile, piError);
}
ORV_EXPORT bool WINAPI GetProductVersionW(BYTE* pbVersion4, const WCHAR* pwszFolder, const WCHAR* pwszFile,
                                          int* piError) {
  return GetProductVersion(pbVersion4, pwszFolder, pwszFile, piError);
}

}  // extern "C"
