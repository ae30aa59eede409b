// Catalogue records of the DLP tests, and short texts of what a read gave
// back, so that a test compares one line instead of walking a tree.
#ifndef MIRELUND_POLSETT_DLP_TEST_DATA_H
#define MIRELUND_POLSETT_DLP_TEST_DATA_H

#include <string>
#include <vector>

#include "polsett/dlp/dlp_records.h"
#include "wrappers/CppSQLite3.h"

namespace polsett_test {

DLP_SCAN_PATH ScanPath(BYTE byFlag, const char* pszPath);
DLP_FILE_TYPE_STATUS FileType(DWORD dwId, const char* pszName, BYTE byStatus,
                              std::vector<std::string> vtMimes);

// Two categories: "PII" (selected) with sub-categories "SSN" (selected;
// countries 1 selected, 2 not) and "Passport" (not selected; country 2
// selected, shared with "SSN"), and "Finance" (not selected) with "IBAN"
// (selected, no countries).
std::vector<DLP_CATEGORY_STATUS> CDataTree();

// Scan file types: 31 "Word" with three MIME types (selected), 32 "Pdf"
// (not), 33 "Text" (status 2).
std::vector<DLP_FILE_TYPE_STATUS> ScanFileTypes();

// Dictionary statuses: 1 selected, 2 not, 3 status 2.
std::vector<DLP_DICTIONARY_STATUS> DictionaryStatuses();

// Fills DlpGlobalDictionary (which seeding creates empty): 1 "Finance"
// with 300 keywords, 2 "Health" whose Keywords is NULL, 3 "Legal".
void FillDictionaries(CppSQLite3DB& db);

// "PII:1[SSN:1(US:1,GB:0),Passport:0(GB:1)] Finance:0[IBAN:1()]"
std::string Describe(const std::vector<DLP_CATEGORY_STATUS>& vtCategories);
// "31 Word:1 32 Pdf:0" (a file type's MIME types follow in braces when it has any)
std::string Describe(const std::vector<DLP_FILE_TYPE_STATUS>& vtFileTypes);
// "1 Finance:1 300 <keywords>" one entry a blank-separated item
std::string Describe(const std::vector<DLP_DICTIONARY_STATUS>& vtDictionaries);
// "1:C:\\data 0:D:\\" as ExcludeInclude:Path
std::string Describe(const std::vector<DLP_SCAN_PATH>& vtPaths);

}  // namespace polsett_test

#endif
