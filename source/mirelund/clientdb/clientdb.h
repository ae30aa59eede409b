// Exports of the client records: a client stored, rewritten, marked deleted
// and cleaned up; its roaming-proxy twins and their data items; the OS
// statistics of clients leaving or joining the main tables; group moves,
// status bits and offline tasks.
//
// Every export returns false with a code in pdwError (and refuses a null
// pdwError): 1 invalid or missing argument, 6 insert failed, 7 update
// failed, 8 delete failed, 9 database exception, 10 the client exists
// already, 11 no record; after a failed open, the open's code.
#ifndef MIRELUND_CLIENTDB_H
#define MIRELUND_CLIENTDB_H

#include <platform/types.h>

#include <string>
#include <vector>

#include "clientdb/records.h"

class CppMySqlDB;

// --- The client tables ------------------------------------------------------

// The three parts of a new client in one transaction, after its twin rows
// are removed. 10 when client_master has the guid already.
ORV_EXPORT bool WINAPI DBInsertClientRecord(CLIENTTABLEREC* pRecord, DWORD* pdwError);
// The three parts of the client that has exactly one row (else 7), one
// statement each, without a transaction.
ORV_EXPORT bool WINAPI DBUpdateClientRecord(const char* pszGuid, CLIENTTABLEREC* pRecord,
                                            BYTE bOverwrite, DWORD* pdwError);
ORV_EXPORT bool WINAPI DBSetClientInfo(const char* pszGuid, CLIENTAGENTINFO* pAgent,
                                       DWORD* pdwError);
// With an overwrite flag other than 1, a record marking the client deleted
// (status exactly 8) leaves a row already marked deleted alone.
ORV_EXPORT bool WINAPI DBSetClientInfoEx(const char* pszGuid, CLIENTAGENTINFO* pAgent,
                                         BYTE bOverwrite, DWORD* pdwError);
ORV_EXPORT bool WINAPI DBSetAVInfo(const char* pszGuid, CLIENTAVINFO* pAv, DWORD* pdwError);
ORV_EXPORT bool WINAPI DBSetOSInfo(const char* pszGuid, CLIENTOSINFO* pOs, DWORD* pdwError);
// Sets the client's status to exactly 8 (deleted), counts its OS version in
// the statistics and runs the deletion clean-up; the rows stay.
ORV_EXPORT bool WINAPI DBDeleteClientRecord(const char* pszGuid, DWORD* pdwError);
// Empties clientav, clientos and client_master; the twins stay.
ORV_EXPORT bool WINAPI DBDeleteAllClientRecords(DWORD* pdwError);

// --- Roaming-proxy twins ----------------------------------------------------

ORV_EXPORT bool WINAPI DBRPGetClientData(const char* pszGuid, DWORD dwDataId, DWORD dwDataType,
                                         void* pBuffer, DWORD dwBufferLength, DWORD* pdwError);
ORV_EXPORT bool WINAPI DBRPSetClientData(const char* pszGuid, DWORD dwDataId, DWORD dwDataType,
                                         const void* pData, DWORD dwDataLength, DWORD* pdwError);
ORV_EXPORT bool WINAPI RpDBGetClientRecordCount(DWORD* pdwCount, DWORD* pdwError);
ORV_EXPORT bool WINAPI RpDBDeleteClientRecord(const char* pszGuid, DWORD* pdwError);
ORV_EXPORT bool WINAPI RpDBGetClientTableRecByGUID(const char* pszGuid, CLIENTTABLEREC* pRecord,
                                                   DWORD* pdwError);
ORV_EXPORT bool WINAPI RpDBUpdateClientTableRecByGUID(const char* pszGuid, CLIENTTABLEREC* pRecord,
                                                      DWORD* pdwError);
// Moves the listed clients into the main tables in one transaction; a
// client already there keeps its twin rows.
ORV_EXPORT bool WINAPI RpDBMoveClientTableRecByGUIDs(std::vector<std::string>* pvtGuids,
                                                     DWORD* pdwError);
ORV_EXPORT bool WINAPI RpDBAddClientTableRecByGUID(CLIENTTABLEREC* pRecord, DWORD* pdwError);
// Every twin record as one malloc'ed block, freed with
// DBFreeClientTableRecords.
ORV_EXPORT bool WINAPI RpDBGetClientRecords(CLIENTTABLEREC** ppRecords, DWORD* pdwCount,
                                            DWORD* pdwError);
ORV_EXPORT bool WINAPI RpDBRemoveDuplicateClients(DWORD* pdwError);

// --- OS statistics and group moves ------------------------------------------

ORV_EXPORT bool WINAPI DBAddOrvStatisticsData(const WCHAR* pcwszOsVersion, DWORD* pdwError);
ORV_EXPORT bool WINAPI DBGetOrvStatisticsData(std::vector<ORV_STAT_OS_INFO>** ppvtStats,
                                              DWORD* pdwError);
ORV_EXPORT bool WINAPI DBFreeOrvStatisticsData(std::vector<ORV_STAT_OS_INFO>* pvtStats,
                                               BYTE bDelete, DWORD* pdwError);
ORV_EXPORT bool WINAPI DBMoveClientsToNewGroupById(std::vector<std::string>* pvtGuids,
                                                   WORD wGroupId,
                                                   std::vector<std::string>* pvtChangedGuids,
                                                   DWORD* pdwError);

// --- Status bits, deletion and offline tasks --------------------------------

ORV_EXPORT bool WINAPI DBUpdateClientStatusBit(std::vector<std::string>* lstClientGUIDs,
                                               DWORD dwBitValue, BYTE bSet, DWORD* pdwError);
ORV_EXPORT bool WINAPI DBDeleteClientRecordsByGUIDs(std::vector<std::string>* pvtGuids,
                                                    DWORD* pdwError);
ORV_EXPORT bool WINAPI DBMarkDeleteClientPendingTask(std::string* pstrGuid,
                                                     std::vector<CLIENTAGENTINFO>* pvtClients,
                                                     DWORD* pdwError);
ORV_EXPORT bool WINAPI DBSetClientOfflineTaskBit(const char* pszGuid,
                                                 ULONGLONG ullPendingTaskBitValue, DWORD* pdwError,
                                                 BYTE bClear,
                                                 ULONGLONG ullPendingCounterTaskBitValue,
                                                 DWORD dwExtraColumn, BYTE* pbBootScanMode);

// --- Reads and counts ------------------------------------------------------

// The number of clients not marked deleted, on a handle the caller holds.
bool Int_DBGetClientRecordCount(DWORD* pdwCount, DWORD* pdwError, CppMySqlDB* pHandle);

ORV_EXPORT bool WINAPI DBGetClientRecordCount(DWORD* pdwCount, DWORD* pdwError);
ORV_EXPORT bool WINAPI DBGetAllSlaveClientRecordCount(DWORD* pdwCount, DWORD* pdwError);
// One part of one client (deleted ones too) into the caller's record; NULL
// columns and zero dates keep the caller's values.
ORV_EXPORT bool WINAPI DBGetClientInfo(const char* pszGuid, CLIENTAGENTINFO* pAgent,
                                       DWORD* pdwError);
ORV_EXPORT bool WINAPI DBGetAVInfo(const char* pszGuid, CLIENTAVINFO* pAv, DWORD* pdwError);
ORV_EXPORT bool WINAPI DBGetOSInfo(const char* pszGuid, CLIENTOSINFO* pOs, DWORD* pdwError);
// Row-by-row reading is not offered: a null handle and TRUE, nothing read.
ORV_EXPORT void* WINAPI DBGetFirstClientRecord(void* pReserved1, void* pReserved2);
ORV_EXPORT bool WINAPI DBGetNextClientRecord(void* pReserved1, void* pReserved2,
                                             void* pReserved3);
ORV_EXPORT bool WINAPI DBCloseClientHandle(void* pReserved);
// Rows nStart to nEnd (from 0, in the order of the clients' GUIDs) of the
// clients not marked deleted, as one malloc'ed block.
ORV_EXPORT bool WINAPI DBGetClientRecordRange(int nStart, int nEnd, CLIENTTABLEREC** ppRecords,
                                              DWORD* pdwCount, DWORD* pdwError);
// The clients matching one query condition, as one malloc'ed block (none:
// TRUE with 11 and no block).
ORV_EXPORT bool WINAPI DBGetClientsFor(BYTE bCondition, const void* pValue, int nValueWidth,
                                       BYTE bFlag, CLIENTTABLEREC** ppRecords, DWORD* pdwCount,
                                       DWORD* pdwError);
// Rewrites one client_master column (conditions 0-3) where it equals the
// old value.
ORV_EXPORT bool WINAPI DBSetClientsFor(BYTE bCondition, const void* pOldValue,
                                       const void* pNewValue, DWORD* pdwError);
ORV_EXPORT bool WINAPI DBFreeClientTableRecords(CLIENTTABLEREC* pRecords);

// --- Lists by group, policy and action -----------------------------------

// The id argument: kind 0 the address of a WORD group id, kind 1 the policy
// id itself, kind 2 not read; never 0.
ORV_EXPORT bool WINAPI DBGetClientsForGroupOrPolicy(DWORD dwKind, const void* pId,
                                                    CLIENTAGENTINFO** ppClients, DWORD* pdwCount,
                                                    BYTE bRecursive, DWORD* pdwError,
                                                    BYTE bIncludeDeleted, BYTE bOnlineFirst);
ORV_EXPORT bool WINAPI DBGetClientsForGroupOrPolicyEx(DWORD dwKind, const void* pId,
                                                      CLIENTTABLEREC_EX** ppClients,
                                                      DWORD* pdwCount, BYTE bRecursive,
                                                      DWORD* pdwError);
ORV_EXPORT bool WINAPI DBGetClientsForGroupOrPolicyExForUI(DWORD dwKind, const void* pId,
                                                           CLIENTTABLEREC_UTF** ppClients,
                                                           DWORD* pdwCount, BYTE bRecursive,
                                                           DWORD* pdwError);
ORV_EXPORT bool WINAPI DBGetClientsForGroupWithAction(DWORD dwActionType, WORD wGroupId,
                                                      CLIENTS_FOR_ACTION** ppClients,
                                                      DWORD* pdwCount, BYTE bRecursive,
                                                      DWORD* pdwError);
ORV_EXPORT bool WINAPI DBGetClientsForGroupWithActionForUI(DWORD dwActionType, WORD wGroupId,
                                                           CLIENTS_FOR_ACTION_UTF** ppClients,
                                                           DWORD* pdwCount, BYTE bRecursive,
                                                           DWORD* pdwError);
// TRUE when a client of that computer name (ignoring case) has the domain.
ORV_EXPORT bool WINAPI DBIsClientExistInDomain(const WCHAR* pcwszClientName,
                                               const WCHAR* pcwszDomainName, DWORD* pdwError);
ORV_EXPORT bool WINAPI DBDeleteClientArr(CLIENTAGENTINFO** ppClients);
ORV_EXPORT bool WINAPI DBDeleteClientAgntUTFArr(CLIENTAGENTINFO_UTF** ppClients);
ORV_EXPORT bool WINAPI DBDeleteClientUTFArr(CLIENTTABLEREC_UTF** ppClients);
ORV_EXPORT bool WINAPI DBDeleteClientArrEx(CLIENTTABLEREC_EX** ppClients);
ORV_EXPORT bool WINAPI DBDeleteClientArrForGroupWithAction(CLIENTS_FOR_ACTION** ppClients);
ORV_EXPORT bool WINAPI DBDeleteClientArrForGroupWithActionForUI(
    CLIENTS_FOR_ACTION_UTF** ppClients);

// --- Counts and policy status -----------------------------------------------

// nOsSelector 0 or negative: every client; else bits 1 Windows, 2 Linux,
// 4 Mac.
ORV_EXPORT bool WINAPI DBGetClientRecordCountByType(int nOsSelector, DWORD* pdwCount,
                                                    DWORD* pdwError);
ORV_EXPORT bool WINAPI DBGetClientCountForDashbord(CLIENT_DASHBOARD_COUNTS* pCounts,
                                                   DWORD dwThresholdHours, DWORD* pdwError);
// A new array released with DBDeleteClientArrEx (none: TRUE with 11).
ORV_EXPORT bool WINAPI DBGetClientsForPolicyStatus(WORD wPolicyId, BYTE bPolicyStatus,
                                                   CLIENTTABLEREC_EX** ppClients, DWORD* pdwCount,
                                                   DWORD* pdwError);
// Column type bit 1: the record's policy_status.
ORV_EXPORT bool WINAPI DBSetClientDataByColumn(const char* pszGuid, DWORD dwColumnType,
                                               const CLIENTTABLEREC* pRecord, DWORD* pdwError);

// --- Action status ----------------------------------------------------------

ORV_EXPORT bool WINAPI DBSetClientActionInfo(std::vector<CLIENT_ACTION_INFO>* pvtActions,
                                             BYTE bIsUpdateActionTime, DWORD* pdwError);
ORV_EXPORT bool WINAPI DBUpdateClientActionStatus(INT64 tAgentServerStartUpTime,
                                                  DWORD* pdwError);

// --- Lookups ----------------------------------------------------------------

ORV_EXPORT bool WINAPI DBGetClientInstallNetwork(const char* pszGuid, DWORD* pdwLocationFlag,
                                                 DWORD* pdwError);
// A malloc'ed block released with DBFreeClientInfo (none: TRUE with 11).
ORV_EXPORT bool WINAPI DBGetClientsInfoFor(DWORD dwCondition, const WORD* pwPolicyId,
                                           const void* pReserved, CLIENT_INFO** ppClients,
                                           DWORD* pdwCount, DWORD* pdwError);
ORV_EXPORT bool WINAPI DBFreeClientInfo(CLIENT_INFO* pClients);
// A new array released with DBFreeClientOSPlatformInfo.
ORV_EXPORT bool WINAPI DBGetClientOSPlatformInfo(WORD wGroupId, CLIENT_OS_PLATFORM_INFO** ppInfo,
                                                 DWORD* pdwCount, BYTE bRecursive,
                                                 DWORD* pdwError);
ORV_EXPORT bool WINAPI DBFreeClientOSPlatformInfo(CLIENT_OS_PLATFORM_INFO** ppInfo);

#endif
