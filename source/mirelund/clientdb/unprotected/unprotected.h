// The endpoints found on the network that do not run the product: the
// stored list (replaced as a whole through the schema's procedures), read
// back and counted without the endpoints that meanwhile became managed
// clients, and the difference list prepared for sending to another server.
//
// Lists are handed out as new vectors that only the matching free export
// deletes. Codes: 1 invalid argument or unexpected failure, 7 the list
// could not be stored, 9 database exception, 11 no record or empty table;
// after a failed open, the open's code.
#ifndef MIRELUND_CLIENTDB_UNPROTECTED_H
#define MIRELUND_CLIENTDB_UNPROTECTED_H

#include <platform/types.h>

#include <cstdint>
#include <vector>

#pragma pack(push, 1)
struct UNPROTECTED_ENDPOINT {
  WORD wReserved;  // the caller's; never filled, read or stored here
  WCHAR comp_name[260];
  WCHAR domain_name[260];
  uint64_t qwReserved;  // the caller's; never filled, read or stored here
  WCHAR os_name[260];
};
struct UNPROTECTED_ENDPOINT_DIFF {
  WCHAR comp_name[260];
  WCHAR domain_name[260];
  WCHAR os_name[260];
  char hash[50];
  BYTE action;  // 1: an endpoint to be added
};
#pragma pack(pop)
static_assert(sizeof(UNPROTECTED_ENDPOINT) == 1570, "UNPROTECTED_ENDPOINT");
static_assert(sizeof(UNPROTECTED_ENDPOINT_DIFF) == 1611, "UNPROTECTED_ENDPOINT_DIFF");

// The stored list replaced by the vector's endpoints; tUpdate is stored as
// its low 32 bits.
ORV_EXPORT bool WINAPI DBSetUnprotectedList(std::vector<UNPROTECTED_ENDPOINT>* pvtEndpoints,
                                            int64_t tUpdate, DWORD* pdwError);
ORV_EXPORT bool WINAPI DBGetUnprotectedList(std::vector<UNPROTECTED_ENDPOINT>** ppvtEndpoints,
                                            int64_t* ptLastUpdate, DWORD* pdwError);
ORV_EXPORT bool WINAPI DBFreeUnprotectedList(std::vector<UNPROTECTED_ENDPOINT>* pvtEndpoints,
                                             DWORD* pdwError);
ORV_EXPORT bool WINAPI DBGetUnprotectedClientCount(DWORD* pdwClientCount, DWORD* pdwError);
// Prepares the difference list, stamps its sending time and reads it.
ORV_EXPORT bool WINAPI DBGetUnprotectedListDiff(std::vector<UNPROTECTED_ENDPOINT_DIFF>** ppvtDiff,
                                                int64_t* ptLastUpdate, DWORD* pdwError);
ORV_EXPORT void WINAPI DBFreeUnprotectedListDiff(std::vector<UNPROTECTED_ENDPOINT_DIFF>* pvtDiff);
ORV_EXPORT bool WINAPI DBClearUnprotectedDiff(DWORD* pdwError);

#endif
