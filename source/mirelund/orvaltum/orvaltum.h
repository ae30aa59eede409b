// Alternate update managers (MySQL um_master and its side tables), their
// links into the update URL lists of the policies in "rizuvu.db", the MySQL
// side data of a policy import, and the group administrators with their
// group association (MySQL ga_settings and group_info).
//
// Records that hold only fixed fields are byte-packed. Records that hold
// std::string or std::vector members keep the members' natural alignment:
// the library and its callers share one runtime, and a standard container at
// an unaligned address is undefined behaviour.
#ifndef MIRELUND_ORVALTUM_H
#define MIRELUND_ORVALTUM_H

#include <platform/win32.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "internal/patchsrv.h"
#include "shared/errors.h"

class CppMySqlDB;
class CppSQLite3DB;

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

// ---------------------------------------------------------------------------
// Exports: update managers (160-168), details (163-165), schedules and
// update history (191-193, 203-205).

ORV_EXPORT bool WINAPI DBAddUpdateManagerMaster(const ALT_UM_MASTER* pUmMaster, DWORD* pdwError);
ORV_EXPORT bool WINAPI DBGetUpdateManagerInfoList(BYTE byListKind,
                                                  std::vector<ALT_UM_MASTER>** ppvtUmList,
                                                  DWORD* pdwError);
ORV_EXPORT bool WINAPI DBFreeUpdateManagerInfoList(std::vector<ALT_UM_MASTER>* pvtUmList);
ORV_EXPORT bool WINAPI DBSetUpdateManagerDetails(const char* pszGuid, DWORD dwFlags,
                                                 const ALT_UM_DETAILS* pDetails, DWORD* pdwError);
ORV_EXPORT bool WINAPI DBGetUpdateManagerDetails(const char* pszGuid, DWORD dwFlags,
                                                 ALT_UM_DETAILS** ppDetails, DWORD* pdwError);
ORV_EXPORT bool WINAPI DBFreeUpdateManagerDetails(ALT_UM_DETAILS* pDetails);
ORV_EXPORT bool WINAPI DBValidateUpdateManagerDetails(const char* pszGuid, BYTE byValue,
                                                      DWORD* pdwError);
ORV_EXPORT bool WINAPI DBDeleteUpdateManager(const std::vector<std::string>* pvtGuids,
                                             DWORD dwRemoveClientUm, DWORD* pdwError);
ORV_EXPORT bool WINAPI DBSetUpdateManagerMasterData(const char* pszGuid, BYTE byColumnId,
                                                    BYTE byValue, DWORD* pdwError);

ORV_EXPORT bool WINAPI DBSetUpdateManagerSchedulerSett(const char* pszGuid,
                                                       const UM_SCHEDULER_INFO* pSchedule,
                                                       DWORD* pdwError);
ORV_EXPORT bool WINAPI DBGetUpdateManagerSchedulerSett(const char* pszGuid,
                                                       UM_SCHEDULER_INFO** ppSchedule,
                                                       DWORD* pdwError);
ORV_EXPORT bool WINAPI DBFreeUpdateManagerSchedulerSett(UM_SCHEDULER_INFO* pSchedule);
ORV_EXPORT bool WINAPI DBSetUMupdtDetails(const char* pszGuid,
                                          const std::vector<UM_UPDATE_DETAILS>* pvtDetails,
                                          DWORD* pdwError);
ORV_EXPORT bool WINAPI DBGetUpdtInfoList(const char* pszGuid,
                                         std::vector<UM_UPDATE_DETAILS>** ppvtDetails,
                                         DWORD* pdwError);
ORV_EXPORT bool WINAPI DBFreeUMupdtInfoList(std::vector<UM_UPDATE_DETAILS>* pvtDetails);

// ---------------------------------------------------------------------------
// Exports: group administrators (210-215, 227-230, 243, 253).

ORV_EXPORT bool WINAPI DBSetGroupAdminSettings(const GA_SETTINGS* pSettings, DWORD* pdwError);
ORV_EXPORT bool WINAPI DBGetGroupAdminSettings(const char* pszAdminGuid, GA_SETTINGS** ppSettings,
                                               DWORD* pdwError);
ORV_EXPORT bool WINAPI DBFreeGroupAdminSettings(GA_SETTINGS* pSettings);
ORV_EXPORT bool WINAPI DBDeleteGroupAdminSettings(const char* pszAdminGuid, DWORD* pdwError);
ORV_EXPORT bool WINAPI DBGetGroupAssociationInfoList(std::vector<GA_GROUP_ASSOCIATION>** ppvtList,
                                                     DWORD* pdwError);
ORV_EXPORT bool WINAPI DBFreeGroupAssociationInfoList(std::vector<GA_GROUP_ASSOCIATION>* pvtList);
// byIsGroupGuid not 0: pszGuid is a group's GUID, 0: an administrator's.
ORV_EXPORT bool WINAPI DBGetGAGroupInfo(const char* pszGuid, BYTE byIsGroupGuid,
                                        GA_GROUP_INFO** ppInfo, DWORD* pdwError);
ORV_EXPORT bool WINAPI DBSetGAGroupInfo(const GA_GROUP_INFO* pInfo, DWORD* pdwError);
ORV_EXPORT bool WINAPI DBFreeGAGroupInfo(GA_GROUP_INFO* pInfo);
ORV_EXPORT bool WINAPI DBDeleteGAGroupInfo(const char* pszGuid, BYTE byIsGroupGuid,
                                           DWORD* pdwError);
ORV_EXPORT bool WINAPI DBGetGroupIDfromGAName(const WCHAR* pcwszAdminName, WORD* pwGroupId,
                                              DWORD* pdwError);
ORV_EXPORT bool WINAPI DBGetGroupAdminSettingsFromGrpName(const WCHAR* pcwszAdminName,
                                                          GA_SETTINGS** ppSettings,
                                                          DWORD* pdwError);

// ---------------------------------------------------------------------------
// Update managers in the policies of "rizuvu.db" and in policy imports.

// Appends the update managers, in list order, to the UpdateURLs list of
// every policy but 0 that has update settings, and re-GUIDs the policies in
// update mode 4; one transaction. FALSE: 11 empty list, 9 SQLite failure
// (nothing written), or the code of the open.
bool AddUMInfoListToPolicies(const std::vector<UM_BASIC_INFO>& vtUmList, DWORD* pdwError);
// byDeleteMode 0: carries new names and URLs into the policies' rows;
// otherwise deletes the rows of the listed GUIDs. Either way every policy in
// update mode 4 gets a new GUID when something may have changed.
bool UpdateUMInfoListToPolicies(const std::vector<UM_BASIC_INFO>& vtUmList, DWORD* pdwError,
                                BYTE byDeleteMode);
// Every added update manager (the list is cleared first). FALSE with 11
// when there is none, 9 on a query failure, or the code of the open.
bool GetUMBasicInfoList(std::vector<UM_BASIC_INFO>& vtUmList, DWORD* pdwError);
// Enters the update managers of an import file into um_master (on the
// caller's open handle) and lists them as they now stand there.
bool ImportUMBasicInfoList(std::vector<UM_BASIC_INFO>& vtUmList, DWORD* pdwError,
                           CppSQLite3DB* pImportDB, CppMySqlDB* pHandle, BYTE* pbyFromGlobalUrls);
bool GetSetImportPolicyMySQLData(IMPORT_POL_MYSQL_DATA* pImportPolMysqlData, DWORD* pdwError,
                                 CppSQLite3DB* pImportDB);
// The firewall's direction words, resource strings 3167 (inbound) and 3168
// (outbound) of dorwin, into buffers of 260 characters. FALSE with 1 when
// the library or a string cannot be loaded (logged).
bool LoadDirectionTexts(WCHAR* pwszInbound, WCHAR* pwszOutbound, DWORD* pdwError);

#endif
