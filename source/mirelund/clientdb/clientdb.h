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

#include "internal/clientrec.h"

#pragma pack(push, 1)
// One OS version of the statistics with the number of clients not marked
// deleted that run it.
struct ORV_STAT_OS_INFO {
  DWORD count;
  char OsVersion[260];
};
#pragma pack(pop)
static_assert(sizeof(ORV_STAT_OS_INFO) == 264, "ORV_STAT_OS_INFO");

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

#endif
