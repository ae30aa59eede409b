// The exports of the alternate update managers (MySQL um_master and its
// side tables) and of the group administrators with their group association
// (MySQL ga_settings and group_info); their records are orvaltum/records.h.
#ifndef MIRELUND_ORVALTUM_H
#define MIRELUND_ORVALTUM_H

#include <platform/win32.h>

#include <string>
#include <vector>

#include "orvaltum/records.h"
#include "shared/errors.h"

// ---------------------------------------------------------------------------
// Exports: update managers (160-168), details (163-165), schedules and
// update history (191-193, 203-205).

ORV_EXPORT bool WINAPI DBAddUpdateManagerMaster(const ALT_UM_MASTER* pUmMaster, DWORD* pdwError);
// Gives a heap-allocated list in *ppvtUmList, which the caller hands back through
// DBFreeUpdateManagerInfoList. UM_LIST_ADDED lists the update managers added to the console; any
// other value lists those that serve clients without being added, each with its client's name and
// address. An empty result fails with ERR_MIRELUND_NO_RECORD.
ORV_EXPORT bool WINAPI DBGetUpdateManagerInfoList(BYTE byListKind,
                                                  std::vector<ALT_UM_MASTER>** ppvtUmList,
                                                  DWORD* pdwError);
// Takes a list handed out by DBGetUpdateManagerInfoList; this call has no error code.
ORV_EXPORT bool WINAPI DBFreeUpdateManagerInfoList(std::vector<ALT_UM_MASTER>* pvtUmList);
ORV_EXPORT bool WINAPI DBSetUpdateManagerDetails(const char* pszGuid, DWORD dwFlags,
                                                 const ALT_UM_DETAILS* pDetails, DWORD* pdwError);
ORV_EXPORT bool WINAPI DBGetUpdateManagerDetails(const char* pszGuid, DWORD dwFlags,
                                                 ALT_UM_DETAILS** ppDetails, DWORD* pdwError);
ORV_EXPORT bool WINAPI DBFreeUpdateManagerDetails(ALT_UM_DETAILS* pDetails);
// Sets valid_details of the um_master row with that GUID to byValue.
ORV_EXPORT bool WINAPI DBValidateUpdateManagerDetails(const char* pszGuid, BYTE byValue,
                                                      DWORD* pdwError);
// Removes each listed GUID together with its um_status, um_settings, um_rollback and um_scheduler
// rows. With dwRemoveClientUm 1, a client's update manager is deleted too; any other value keeps
// its row as not added. Update managers that were added are then taken out of the policies, even
// when a later GUID failed.
ORV_EXPORT bool WINAPI DBDeleteUpdateManager(const std::vector<std::string>* pvtGuids,
                                             DWORD dwRemoveClientUm, DWORD* pdwError);
// byColumnId must be one of the four UM_MASTER_COLUMN_ ids; any other id fails, and byValue is
// stored as given.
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
// The services orvaltum offers the units above it (C++, no exports), each a
// header of its own that they reach through this face: the update managers
// in the policies and in imports (policy_ums.h).
#include "orvaltum/policy_ums.h"

#endif
