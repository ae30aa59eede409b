// The rows of the antivirus-download throttle (table avthrottle): clients
// waiting for the download, let through (visited) oldest first, and
// installed or purged. An insert takes a machine-wide mutex, so that the
// service and the web-console programs never both create, or reset, one
// client's row.
//
// Codes: 1 invalid argument or other failure, 6 insert failed, 7 delete or
// update failed, 9 database exception on a read, 11 no record or empty
// table; after a failed open, the open's code.
#ifndef MIRELUND_CLIENTDB_AVTHROTTLE_H
#define MIRELUND_CLIENTDB_AVTHROTTLE_H

#include <platform/types.h>

#include <array>
#include <vector>

#include "internal/records.h"

// A waiting client's GUID: at most 39 characters, zero-filled.
using AvThrottleGuid = std::array<char, 40>;

// Rows let through and not installed yet.
ORV_EXPORT bool WINAPI DBGetAVThrottleClientRecordCount(DWORD* pdwCount, DWORD* pdwError);
ORV_EXPORT bool WINAPI DBDeleteAVThrottleRecord(const char* pszGuid, DWORD* pdwError);
// Purges the rows let through at least dwMinutes ago and never installed;
// *pdwCount is how many there were.
ORV_EXPORT bool WINAPI DBDeleteAVThrottleOldRecords(DWORD dwMinutes, DWORD* pdwCount,
                                                    DWORD* pdwError);
// Writes the client's row (made, or updated in place); a row already let
// through is refused with 1 and left as it is.
ORV_EXPORT bool WINAPI DBInsertAVThrottleRecord(AVTHROTTLE_INFO* pInfo, DWORD* pdwError);
// Updates the one row of the GUID; 7 when it has none.
ORV_EXPORT bool WINAPI DBUpdateAVThrottleRecord(const char* pszGuid, AVTHROTTLE_INFO* pInfo,
                                                DWORD* pdwError);
ORV_EXPORT bool WINAPI DBGetAVThrottelClientInfo(const char* pszGuid, AVTHROTTLE_INFO* pInfo,
                                                 DWORD* pdwError);
// The waiting clients, oldest request first; *pdwCount is the number of
// GUIDs handed out.
ORV_EXPORT bool WINAPI DBGetAVThrottleNotVisitedClients(std::vector<AvThrottleGuid>** ppvtGuids,
                                                        DWORD* pdwCount, DWORD* pdwError);
ORV_EXPORT bool WINAPI DBFreeAVThrottleNotVisitedClients(std::vector<AvThrottleGuid>* pvtGuids);

#endif
