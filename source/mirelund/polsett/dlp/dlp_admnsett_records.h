// The DLP administrator lists (allowed applications, allowed domains,
// custom file types, allowed network-share paths): the request through
// which callers read and change them, the entries handed out, and the
// record in which a policy import carries a file's DLP global lists.
#ifndef MIRELUND_POLSETT_DLP_ADMNSETT_RECORDS_H
#define MIRELUND_POLSETT_DLP_ADMNSETT_RECORDS_H

#include <platform/win32.h>

#include <cstddef>
#include <string>
#include <vector>

#include "polsett/dlp/dlp_catalogue_records.h"

// DLP_ADMNSETT_REQUEST::DlpListType
constexpr DWORD DLP_ADMNSETT_TYPE_APP_WHITE_LIST = 0;
constexpr DWORD DLP_ADMNSETT_TYPE_DOMAIN_WHITE_LIST = 1;
constexpr DWORD DLP_ADMNSETT_TYPE_CUSTOM_EXTENSTION = 2;
constexpr DWORD DLP_ADMNSETT_TYPE_NETWORK_SHARE = 3;

// DLP_ADMNSETT_REQUEST::DlpOperation
constexpr DWORD DLP_ADMNSETT_OPERATION_GET_DATA = 0;
constexpr DWORD DLP_ADMNSETT_OPERATION_ADD_DATA = 1;
constexpr DWORD DLP_ADMNSETT_OPERATION_EDIT_DATA = 2;
constexpr DWORD DLP_ADMNSETT_OPERATION_DELETE_DATA = 3;
constexpr DWORD DLP_ADMNSETT_OPERATION_IMPORT_DATA = 4;

#pragma pack(push, 1)

// ItemIdList: the ids a delete removes, decimal and separated by commas.
struct DLP_ADMNSETT_DOMAIN_DATA {
  char domain_name[1024];
  char ItemIdList[1024];
};

struct DLP_ADMNSETT_CUSTOM_EXTENSION_DATA {
  char FileTypeName[1024];
  char ItemIdList[1024];
};

struct DLP_ADMNSETT_APP_DATA {
  char ApplicationId[260];
  char Application[410];      // the file name
  char ApplicationName[410];  // the display name; an import may rename it
  char ItemIdList[1024];
};

struct DLP_ADMNSETT_NETSHARE_DATA {
  BYTE subfolder_flag;
  char folder_path[1024];
  char ItemIdList[1024];
};

// One request; the payload is the one of DlpListType. The get and the free
// read only the first two fields.
struct DLP_ADMNSETT_REQUEST {
  DWORD DlpListType;
  DWORD DlpOperation;
  DWORD ItemId;  // the entry an edit changes
  union {
    DLP_ADMNSETT_DOMAIN_DATA DomainWhiteList;
    DLP_ADMNSETT_CUSTOM_EXTENSION_DATA CustomExtension;
    DLP_ADMNSETT_APP_DATA AppWhiteList;
    DLP_ADMNSETT_NETSHARE_DATA NetShare;
  };
};

#pragma pack(pop)

static_assert(sizeof(DLP_ADMNSETT_DOMAIN_DATA) == 2048, "DLP_ADMNSETT_DOMAIN_DATA");
static_assert(sizeof(DLP_ADMNSETT_CUSTOM_EXTENSION_DATA) == 2048,
              "DLP_ADMNSETT_CUSTOM_EXTENSION_DATA");
static_assert(sizeof(DLP_ADMNSETT_APP_DATA) == 2104, "DLP_ADMNSETT_APP_DATA");
static_assert(sizeof(DLP_ADMNSETT_NETSHARE_DATA) == 2049, "DLP_ADMNSETT_NETSHARE_DATA");
static_assert(sizeof(DLP_ADMNSETT_REQUEST) == 2116, "DLP_ADMNSETT_REQUEST");
static_assert(offsetof(DLP_ADMNSETT_REQUEST, AppWhiteList) == 12 &&
                  offsetof(DLP_ADMNSETT_REQUEST, NetShare) == 12,
              "the payloads start after the three numbers");

// A domain (domain_id, domain_name) or a custom file type (FileTypeId,
// FileTypeName).
struct DLP_ID_NAME_ENTRY {
  DWORD Id = 0;
  std::string Name;
};

// The DLP global lists of an import file, with the file's ids after the
// reading and the current database's after the merge.
struct DLP_GLOBAL_IMPORT_DATA {
  std::vector<DLP_DICTIONARY_INFO> vtDictionaries;
  std::vector<DLP_APP_WHITELIST_ENTRY> vtAppWhiteList;
  std::vector<DLP_ID_NAME_ENTRY> vtDomains;
  std::vector<DLP_ID_NAME_ENTRY> vtCustomFileTypes;
  std::vector<DLP_NETSHARE_WHITELIST_ENTRY> vtNetShares;
};

#endif
