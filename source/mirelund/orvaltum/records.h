// The records of the alternate update managers (MySQL um_master and its
// side tables), the MySQL side data of a policy import, and the group
// administrators with their group association (MySQL ga_settings and
// group_info).
//
// Records that hold only fixed fields are byte-packed. Records that hold
// std::string or std::vector members keep the members' natural alignment:
// the library and its callers share one runtime, and a standard container at
// an unaligned address is undefined behaviour.
#ifndef MIRELUND_ORVALTUM_RECORDS_H
#define MIRELUND_ORVALTUM_RECORDS_H

#include <platform/win32.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "internal/records.h"

// ---------------------------------------------------------------------------
// Update managers.

// One update manager as the policies and the imports see it.
struct UM_BASIC_INFO {
  char szGuid[40];  // NUL-terminated; at most 39 characters
  std::string strUmName;
  std::string strUrl;

  UM_BASIC_INFO() : szGuid{} {}
};

// An element of the update-manager list.
struct ALT_UM_MASTER : UM_BASIC_INFO {
  BYTE byIsAddedToOrv = 0;
  BYTE byIsDefaultUm = 0;
  BYTE byIsAssocClient = 0;  // 0 also when the client is marked deleted
  BYTE byIsUrlAssocToUm = 0;
  std::string strComputerName;
  DWORD dwIpAddress = 0;  // IPv4 as a number
  DWORD dwClientStatus = 0;
  BYTE byValidDetails = 0;
};

// One um_status row.
struct UM_STATUS_INFO {
  DWORD dwPlatformID = 0;
  std::string strPlatformDesc;
  std::string strUmType;
  std::string strVersion;
  BYTE byServicePack = 0;
  BYTE byObDownload = 0;
  SYSTEMTIME stSysTime{};
  BYTE byPlatformDownload = 0;
};

// One um_rollback row.
struct UM_ROLLBACK_INFO {
  DWORD dwPlatformID = 0;
  std::string strPlatformDesc;
};

// The full description of one update manager.
struct ALT_UM_DETAILS : UM_BASIC_INFO {
  BYTE byIsAddedToOrv = 0;
  BYTE byIsDefaultUm = 0;
  BYTE byIsAssocClient = 0;
  BYTE byIsUrlAssocToUm = 0;
  std::vector<UM_STATUS_INFO> vtUmStatus;
  BYTE bySettingsRead = 0;  // 1 when the um_settings values were read
  BYTE byAutoUpdate = 0;
  BYTE byBackup = 0;
  BYTE byDelReports = 0;
  BYTE bySpDownload = 0;
  BYTE byDelRptsAfterDays = 0;
  BYTE byIsLimitedDownloadSpeed = 0;
  DWORD dwDownloadSpeedInKB = 0;
  std::vector<UM_ROLLBACK_INFO> vtUmRollback;
};

// Section bits of DBGetUpdateManagerDetails / DBSetUpdateManagerDetails.
#define UM_DETAILS_MASTER 1u
#define UM_DETAILS_NAME_URL 2u  // set only: name and URL with the duplicate check
#define UM_DETAILS_STATUS 4u
#define UM_DETAILS_SETTINGS 8u
#define UM_DETAILS_ROLLBACK 16u

// Column ids of DBSetUpdateManagerMasterData.
#define UM_MASTER_COLUMN_ADDED_TO_ORV 1
#define UM_MASTER_COLUMN_DEFAULT_UM 2
#define UM_MASTER_COLUMN_ASSOC_CLIENT 3
#define UM_MASTER_COLUMN_URL_ASSOC_TO_UM 4

// List kind of DBGetUpdateManagerInfoList: added update managers (any other
// value lists the client update managers not added).
#define UM_LIST_ADDED 1

#pragma pack(push, 1)

// The schedule of an update manager. The library stores and returns only
// the named members; the others belong to the caller.
struct UM_SCHEDULER_INFO {
  BYTE byIsDefault;
  BYTE byFrequency;
  BYTE byIsRepeateUpdate;
  BYTE byRepeateDayHr;
  DWORD dwReserved1;
  WORD wWeekDay;
  WORD wReserved2;
  WORD wStartHr;
  WORD wStartMin;
  BYTE byReserved3[524];
};

#pragma pack(pop)

static_assert(sizeof(UM_SCHEDULER_INFO) == 540, "UM_SCHEDULER_INFO");
static_assert(offsetof(UM_SCHEDULER_INFO, wWeekDay) == 8, "UM_SCHEDULER_INFO layout");
static_assert(offsetof(UM_SCHEDULER_INFO, wStartHr) == 12, "UM_SCHEDULER_INFO layout");
static_assert(offsetof(UM_SCHEDULER_INFO, byReserved3) == 16, "UM_SCHEDULER_INFO layout");

// One um_updt_details row.
struct UM_UPDATE_DETAILS {
  DWORD dwPlatformID = 0;
  std::string strPlatformDesc;
  BYTE byUmType = 0;
  std::string strFromVersion;
  SYSTEMTIME stFromSysTime{};
  std::string strToVersion;
  SYSTEMTIME stToSysTime{};
  BYTE byPlatformDownload = 0;
};

// ---------------------------------------------------------------------------
// Group administrators.

#pragma pack(push, 1)

struct GA_SETTINGS {
  char szGroupAdminGuid[40];
  WCHAR wszGroupAdminName[100];  // empty when the stored name does not fit
  uint64_t ullFeaturesEnable;
};

struct GA_GROUP_INFO {
  char szGroupGuid[40];
  char szGroupAdminGuid[40];
};

struct GA_GROUP_ASSOCIATION {
  char szGroupGuid[40];  // empty for an administrator without a group
  char szGroupAdminGuid[40];
  WCHAR wszGroupAdminName[100];  // cut to 99 characters
};

#pragma pack(pop)

static_assert(sizeof(GA_SETTINGS) == 248, "GA_SETTINGS");
static_assert(offsetof(GA_SETTINGS, ullFeaturesEnable) == 240, "GA_SETTINGS layout");
static_assert(sizeof(GA_GROUP_INFO) == 80, "GA_GROUP_INFO");
static_assert(sizeof(GA_GROUP_ASSOCIATION) == 280, "GA_GROUP_ASSOCIATION");
static_assert(offsetof(GA_GROUP_ASSOCIATION, wszGroupAdminName) == 80,
              "GA_GROUP_ASSOCIATION layout");

// ---------------------------------------------------------------------------
// The MySQL side data of one policy import, filled by
// GetSetImportPolicyMySQLData.
struct IMPORT_POL_MYSQL_DATA {
  // The update managers of the import file, each under the GUID, name and
  // URL it now has in um_master.
  std::vector<UM_BASIC_INFO> vtUmBasicInfo;
  // 1 when that list came from GlobalUpdateURLs of an older export file.
  BYTE byUmFromGlobalUpdateUrls = 0;
  std::vector<PATCH_SERVER_INFO> vtPatchServers;
  WCHAR wszInbound[260] = {};   // resource string 3167
  WCHAR wszOutbound[260] = {};  // resource string 3168
  // 1 when the file's passwords are enciphered already (files from "7.0"
  // on); 0: plain, enciphered while copied. Set by the importer.
  BYTE bPasswordsEncrypted = 0;
  // Application-control sub-category ids a policy import leaves out, for
  // its "NOT IN (%s)" condition.
  std::string strExcludedAppSubCategoryIds;
  // The file's version text, its first four characters. Set by the
  // importer.
  char szORVImportVersion[5] = {};
};

#endif
