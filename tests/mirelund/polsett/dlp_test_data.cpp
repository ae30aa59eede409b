/*
 * Builds the hand-made DLP catalogue records that the polsett tests write and compare, and
 * flattens records read back into one-line texts. The anonymous Country and Node helpers and the
 * exported ScanPath and FileType each fill one record from their arguments. CDataTree,
 * ScanFileTypes and DictionaryStatuses assemble fixed sets from them, and FillDictionaries puts
 * matching rows straight into the database. Each Describe overload joins its entries with one
 * blank, so an empty vector gives an empty string and a test compares a single line.
 */
#include "dlp_test_data.h"

namespace polsett_test {

namespace {

DLP_CDATA_COUNTRY_STATUS Country(DWORD dwId, const char* pszName, const char* pszCode, BYTE byStatus) {
  DLP_CDATA_COUNTRY_STATUS country;
  country.CountryId = dwId;
  country.CountryName = pszName;
  country.CountryCode = pszCode;
  country.status = byStatus;
  return country;
}

DLP_CATEGORY_STATUS Node(DWORD dwId, const char* pszName, BYTE byStatus) {
  DLP_CATEGORY_STATUS node;
  node.Id = dwId;
  node.Name = pszName;
  node.status = byStatus;
  return node;
}

}  // namespace

DLP_SCAN_PATH ScanPath(BYTE byFlag, const char* pszPath) {
  DLP_SCAN_PATH path;
  path.ExcludeInclude = byFlag;
  path.Path = pszPath;
  return path;
}

DLP_FILE_TYPE_STATUS FileType(DWORD dwId, const char* pszName, BYTE byStatus,
                              std::vector<std::string> vtMimes) {
  DLP_FILE_TYPE_STATUS fileType;
  fileType.FileTypeId = dwId;
  fileType.FileTypeName = pszName;
  fileType.status = byStatus;
  // The MIME list is taken by value and moved in, so a caller's braced list costs one copy at
  // most.
  fileType.vtMimeTypes = std::move(vtMimes);
  return fileType;
}

std::vector<DLP_CATEGORY_STATUS> CDataTree() {
  DLP_CATEGORY_STATUS pii = Node(1, "PII", 1);
  DLP_CATEGORY_STATUS ssn = Node(11, "SSN", 1);
  // Country id 2 carries status 0 here and status 1 under Passport, so each sub-category holds its
  // own status for the same country.
  ssn.vtCountries = {Country(1, "United States", "US", 1), Country(2, "United Kingdom", "GB", 0)};
  DLP_CATEGORY_STATUS passport = Node(12, "Passport", 0);
  passport.vtCountries = {Country(2, "United Kingdom", "GB", 1)};
  pii.vtSubCategories = {ssn, passport};
  DLP_CATEGORY_STATUS finance = Node(2, "Finance", 0);
  finance.vtSubCategories = {Node(21, "IBAN", 1)};
  // Only the two top-level categories are returned; SSN, Passport and IBAN live inside their
  // parents' vtSubCategories.
  return {pii, finance};
}

std::vector<DLP_FILE_TYPE_STATUS> ScanFileTypes() {
  return {FileType(31, "Word", 1, {"application/msword", "application/rtf", "text/rtf"}),
          FileType(32, "Pdf", 0, {"application/pdf"}), FileType(33, "Text", 2, {"text/plain"})};
}

std::vector<DLP_DICTIONARY_STATUS> DictionaryStatuses() {
  std::vector<DLP_DICTIONARY_STATUS> vtDictionaries(3);
  // Ids run from 1 to 3 by index; the second entry's status is never set and keeps the record's
  // default.
  for (DWORD i = 0; i < 3; ++i) vtDictionaries[i].DictionaryId = i + 1;
  vtDictionaries[0].status = 1;
  vtDictionaries[2].status = 2;
  return vtDictionaries;
}

void FillDictionaries(CppSQLite3DB& db) {
  // Rows go in by position, so the values must follow the table's column order. The \n in the C++
  // literal stores a real newline inside the keywords text.
  db.runStatement("insert into DlpGlobalDictionary values (1, 'Finance', NULL, 'iban\nswift', 300);");
  db.runStatement("insert into DlpGlobalDictionary values (2, 'Health', 'd', NULL, 256);");
  db.runStatement("insert into DlpGlobalDictionary values (3, 'Legal', NULL, 'nda', 1000);");
}

std::string Describe(const std::vector<DLP_CATEGORY_STATUS>& vtCategories) {
  std::string strText;
  for (const DLP_CATEGORY_STATUS& category : vtCategories) {
    if (!strText.empty()) strText += ' ';
    // Traced on CDataTree() this gives "PII:1[SSN:1(US:1,GB:0),Passport:0(GB:1)]
    // Finance:0[IBAN:1()]". Only two levels are printed, and a BYTE status goes through
    // std::to_string as its number, so 1 prints as "1".
    strText += category.Name + ":" + std::to_string(category.status) + "[";
    for (size_t i = 0; i < category.vtSubCategories.size(); ++i) {
      const DLP_CATEGORY_STATUS& sub = category.vtSubCategories[i];
      strText += (i ? "," : "") + sub.Name + ":" + std::to_string(sub.status) + "(";
      for (size_t j = 0; j < sub.vtCountries.size(); ++j) {
        const DLP_CDATA_COUNTRY_STATUS& country = sub.vtCountries[j];
        strText += (j ? "," : "") + country.CountryCode + ":" + std::to_string(country.status);
      }
      strText += ")";
    }
    strText += "]";
  }
  return strText;
}

std::string Describe(const std::vector<DLP_FILE_TYPE_STATUS>& vtFileTypes) {
  std::string strText;
  for (const DLP_FILE_TYPE_STATUS& fileType : vtFileTypes) {
    if (!strText.empty()) strText += ' ';
    strText += std::to_string(fileType.FileTypeId) + " " + fileType.FileTypeName + ":" +
               std::to_string(fileType.status);
    // Only the count of MIME types appears in the braces. ScanFileTypes() gives "31 Word:1{3} 32
    // Pdf:0{1} 33 Text:2{1}".
    if (!fileType.vtMimeTypes.empty()) strText += "{" + std::to_string(fileType.vtMimeTypes.size()) + "}";
  }
  return strText;
}

std::string Describe(const std::vector<DLP_DICTIONARY_STATUS>& vtDictionaries) {
  std::string strText;
  for (const DLP_DICTIONARY_STATUS& dictionary : vtDictionaries) {
    if (!strText.empty()) strText += ' ';
    // Keywords sit between angle brackets, so an empty keyword text still shows as "<>".
    strText += std::to_string(dictionary.DictionaryId) + " " + dictionary.DictionaryName + ":" +
               std::to_string(dictionary.status) + " " + std::to_string(dictionary.KeywordCount) +
               " <" + dictionary.Keywords + ">";
  }
  return strText;
}

std::string Describe(const std::vector<DLP_SCAN_PATH>& vtPaths) {
  std::string strText;
  for (const DLP_SCAN_PATH& path : vtPaths) {
    if (!strText.empty()) strText += ' ';
    // ExcludeInclude prints as a number: ScanPath(1, "C:\\data") gives "1:C:\data".
    strText += std::to_string(path.ExcludeInclude) + ":" + path.Path;
  }
  return strText;
}

}  // namespace polsett_test
