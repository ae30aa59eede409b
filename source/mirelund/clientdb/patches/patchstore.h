// The two small stores of patch management: per client the times of its last
// patch scan and installation, and per day the numbers of clients by patch
// state (the last 90 days kept).
//
// Writes take the caller's vector and insert or update one row a record;
// reads hand out a new vector that only the matching free export deletes.
// Codes: 1 invalid argument or unexpected failure, 9 database exception,
// 11 empty input or no record; after a failed open, the open's code.
#ifndef MIRELUND_CLIENTDB_PATCHSTORE_H
#define MIRELUND_CLIENTDB_PATCHSTORE_H

#include <platform/types.h>

#include <cstdint>
#include <vector>

#pragma pack(push, 1)
struct PATCH_TIME_DATA {
  char szClientGuid[40];
  int64_t tPatchScanTime;
  int64_t tPatchInstallTime;
};
// The member order is not the column order of client_patch_summary.
struct CLIENT_PATCH_SUMMARY {
  int64_t summary_date;
  DWORD total_client_count;
  DWORD not_patch_scan_client_count;
  DWORD missing_patches_client_count;
  DWORD uptodate_client_count;
};
#pragma pack(pop)
static_assert(sizeof(PATCH_TIME_DATA) == 56, "PATCH_TIME_DATA");
static_assert(sizeof(CLIENT_PATCH_SUMMARY) == 24, "CLIENT_PATCH_SUMMARY");

ORV_EXPORT bool WINAPI DBInsertPatchMetadataTime(std::vector<PATCH_TIME_DATA>* pvtTimes,
                                                 DWORD* pdwError);
ORV_EXPORT bool WINAPI DBGetPatchMetadataTime(std::vector<PATCH_TIME_DATA>** ppvtTimes,
                                              DWORD* pdwError);
ORV_EXPORT bool WINAPI DBFreePatchMetadataTime(std::vector<PATCH_TIME_DATA>* pvtTimes);

ORV_EXPORT bool WINAPI DBInsertClientsPatchSummary(std::vector<CLIENT_PATCH_SUMMARY>* pvtSummaries,
                                                   DWORD* pdwError);
// Both dates included; start equal to end reads that one day.
ORV_EXPORT bool WINAPI DBGetClientsPatchSummary(int64_t tStart, int64_t tEnd,
                                                std::vector<CLIENT_PATCH_SUMMARY>** ppvtSummaries,
                                                DWORD* pdwError);
ORV_EXPORT bool WINAPI DBFreeClientsPatchSummary(std::vector<CLIENT_PATCH_SUMMARY>* pvtSummaries);
// Deletes the days before the start of tNow's UTC day less 90 days; a tNow
// of 0 means now, a negative one fails without touching the table.
ORV_EXPORT bool WINAPI DBDeletePatchSummary(int64_t tNow, DWORD* pdwError);

#endif
