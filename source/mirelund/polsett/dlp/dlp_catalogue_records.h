// The DLP catalogue records: dictionaries, the administrator white lists,
// and the selection entries through which a policy (or an on-demand
// setting) picks entries of a global catalogue. A selection list holds the
// whole catalogue; each entry's status is 1 when it is selected, else 0.
#ifndef MIRELUND_POLSETT_DLP_CATALOGUE_RECORDS_H
#define MIRELUND_POLSETT_DLP_CATALOGUE_RECORDS_H

#include <platform/win32.h>

#include <string>
#include <vector>

// A dictionary of DlpGlobalDictionary.
struct DLP_DICTIONARY_INFO {
  DWORD DictionaryId = 0;
  std::string DictionaryName;
  std::string Keywords;  // one keyword a line, separated by "\n"
  DWORD KeywordCount = 0;
  std::string Description;
};

// A dictionary as a selection entry (no description).
struct DLP_DICTIONARY_STATUS {
  DWORD DictionaryId = 0;
  std::string DictionaryName;
  std::string Keywords;
  DWORD KeywordCount = 0;
  BYTE status = 0;
};

// An application of DlpGlobalAppWhiteList.
struct DLP_APP_WHITELIST_ENTRY {
  DWORD LocalAppId = 0;
  std::string Application;  // the file name
  std::vector<std::string> vtApplicationId;
  std::string ApplicationName;  // the display name
  BYTE OsPlatformId = 1;
};

// A folder of DlpGlobalNetShareWhiteList.
struct DLP_NETSHARE_WHITELIST_ENTRY {
  DWORD id = 0;
  std::string folder_path;
  BYTE subfolder_flag = 0;
};

struct DLP_APP_WHITELIST_STATUS : DLP_APP_WHITELIST_ENTRY {
  BYTE status = 0;
};

struct DLP_NETSHARE_WHITELIST_STATUS : DLP_NETSHARE_WHITELIST_ENTRY {
  BYTE status = 0;
};

// A domain of DlpGlobalDomainWhiteList as a selection entry.
struct DLP_DOMAIN_WHITELIST_STATUS {
  DWORD domain_id = 0;
  std::string domain_name;
  BYTE status = 0;
};

// An application of DlpGlobalApplications (one entry a LocalAppId).
struct DLP_APPLICATION_STATUS {
  DWORD LocalAppId = 0;
  std::string AppName;
  BYTE Platform = 0;
  BYTE status = 0;
  std::vector<std::string> vtApplicationId;  // every ApplicationId of the LocalAppId
};

// A category of DlpGlobalAppCat and its applications.
struct DLP_APP_CATEGORY_STATUS {
  DWORD CategoryId = 0;
  std::string CategoryName;
  BYTE status = 0;
  std::vector<DLP_APPLICATION_STATUS> vtApplications;
};

// A file type with its MIME types.
struct DLP_FILE_TYPE_STATUS {
  DWORD FileTypeId = 0;
  std::string FileTypeName;
  BYTE status = 0;
  std::vector<std::string> vtMimeTypes;
};

// A country of a confidential-data sub-category.
struct DLP_CDATA_COUNTRY_STATUS {
  DWORD CountryId = 0;
  std::string CountryName;
  std::string CountryCode;
  BYTE status = 0;
};

// A category node. Each kind of node fills one of the child lists: a
// file-type category its file types, a confidential-data category its
// sub-categories, a confidential-data sub-category its countries.
struct DLP_CATEGORY_STATUS {
  DWORD Id = 0;
  std::string Name;
  BYTE status = 0;
  std::vector<DLP_FILE_TYPE_STATUS> vtFileTypes;
  std::vector<DLP_CATEGORY_STATUS> vtSubCategories;
  std::vector<DLP_CDATA_COUNTRY_STATUS> vtCountries;
};

// A scan path or exclusion of the DLP scans.
struct DLP_SCAN_PATH {
  BYTE ExcludeInclude = 0;
  std::string Path;
};

#endif
