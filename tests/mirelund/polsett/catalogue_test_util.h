// Small helpers of the catalogue tests: wide fields, stored text forms,
// the server's temp folder and export files made by hand.
#ifndef MIRELUND_POLSETT_TEST_CATALOGUE_UTIL_H
#define MIRELUND_POLSETT_TEST_CATALOGUE_UTIL_H

#include <platform/win32.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "polsett/frame/blob_text.h"
#include "wrappers/CppSQLite3.h"

namespace catalogue_test {

namespace fs = std::filesystem;

template <size_t N>
void SetWide(WCHAR (&awszField)[N], const std::u16string& wstrText) {
  std::memset(awszField, 0, sizeof(awszField));
  std::memcpy(awszField, wstrText.data(), std::min(wstrText.size(), N - 1) * sizeof(WCHAR));
}

template <size_t N>
std::u16string Wide(const WCHAR (&awszField)[N]) {
  return WideFieldText(awszField);
}

// The same for a field of a packed record, taken by address: it may sit
// unaligned.
inline void SetWideAt(void* pvField, size_t cbField, const std::u16string& wstrText) {
  std::memset(pvField, 0, cbField);
  std::memcpy(pvField, wstrText.data(),
              std::min(wstrText.size(), cbField / sizeof(WCHAR) - 1) * sizeof(WCHAR));
}

inline std::u16string WideAt(const void* pvField, size_t cbField) {
  return WideFieldText(pvField, cbField / sizeof(WCHAR));
}

// The stored text form of a wide text.
inline std::string Encoded(const std::u16string& wstrText) { return EncodeWideText(wstrText); }

// The server's temp folder (root\temp\), made when missing.
fs::path TempFolder();

// A wide path as the file system names it.
fs::path NativePath(const std::u16string& wstrPath);

// The files of the temp folder whose names start with the prefix.
int FilesWithPrefix(const std::string& strPrefix);

// An export file made by hand: ORVExportDB with the type and version as
// given (no marker table without a type; no ORVVersion column without
// bVersionColumn; a null version stored as SQL NULL).
struct MarkerSpec {
  std::optional<int> nType;
  bool bVersionColumn = true;
  const char* pszVersion = "7.4";
  bool bRow = true;
};
void MakeExportFile(const fs::path& path, const MarkerSpec& marker);

}  // namespace catalogue_test

#endif
