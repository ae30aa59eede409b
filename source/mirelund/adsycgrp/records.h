// Active Directory synchronisation: the records that cross the library
// boundary.
#ifndef MIRELUND_ADSYCGRP_RECORDS_H
#define MIRELUND_ADSYCGRP_RECORDS_H

#include <platform/types.h>

#include <cstddef>

#pragma pack(push, 1)

// One group's binding to a directory container: one row of `acsync`.
struct ACSYNCGROUP {
  WORD GroupId;
  WCHAR DomainName[260];
  WCHAR AdsPath[1024];
  WORD SyncInterval;         // one value for every binding
  WCHAR Username[260];       // stored as the field's bytes
  WCHAR Password[128];       // plain here, stored enciphered
  BYTE Reserved[520];        // the caller's, stored as it is
  BYTE IsInstallClientAuto;  // 1: found computers get the client installed
};

// A client placed into a group by the synchronisation: one row of
// `clntsync`.
struct SYNC_CLIENT_INFO {
  char guid[40];
  WCHAR ComputerName[260];
  WORD GroupId;
  BYTE Reserved[520];
};

// A host or an address range the synchronisation leaves out: one row of
// `ADExclusion`.
struct AD_EXCLUSION_RECORD {
  BYTE ExclusionType;
  BYTE HostOrIPAddress[520];  // room for 260 UTF-16 characters, stored as is
  char IPAddress2[16];        // end of a range
};

// A node of the caller's container tree. Each level is a chain linked by
// pSibling; a node's sub-containers are the chain at pChild.
struct AD_OBJECT_INFO {
  BYTE ContainerData[2308];  // begins with the container's name (UTF-16)
  AD_OBJECT_INFO* pSibling;
  AD_OBJECT_INFO* pChild;
};

// A computer found in a synchronised container: one row of `adsynclient`.
struct AD_COMPUTER_INFO {
  WCHAR ComputerName[65];
  WCHAR ComputerPath[1024];  // stored, never read back by the library
  BYTE IsSelForInstall;      // 1: selected for remote installation
};

struct GROUP_MIGRATION {
  WORD GroupId;
  DWORD MigrationFlag;
};

#pragma pack(pop)

static_assert(sizeof(ACSYNCGROUP) == 3869, "ACSYNCGROUP");
static_assert(offsetof(ACSYNCGROUP, SyncInterval) == 2570, "ACSYNCGROUP layout");
static_assert(offsetof(ACSYNCGROUP, Password) == 3092, "ACSYNCGROUP layout");
static_assert(offsetof(ACSYNCGROUP, IsInstallClientAuto) == 3868, "ACSYNCGROUP layout");
static_assert(sizeof(SYNC_CLIENT_INFO) == 1082, "SYNC_CLIENT_INFO");
static_assert(offsetof(SYNC_CLIENT_INFO, GroupId) == 560, "SYNC_CLIENT_INFO layout");
static_assert(sizeof(AD_EXCLUSION_RECORD) == 537, "AD_EXCLUSION_RECORD");
static_assert(offsetof(AD_EXCLUSION_RECORD, IPAddress2) == 521, "AD_EXCLUSION_RECORD layout");
static_assert(offsetof(AD_OBJECT_INFO, pSibling) == 2308, "AD_OBJECT_INFO layout");
static_assert(sizeof(void*) != 4 || sizeof(AD_OBJECT_INFO) == 2316, "AD_OBJECT_INFO");
static_assert(sizeof(AD_COMPUTER_INFO) == 2179, "AD_COMPUTER_INFO");
static_assert(offsetof(AD_COMPUTER_INFO, IsSelForInstall) == 2178, "AD_COMPUTER_INFO layout");
static_assert(sizeof(GROUP_MIGRATION) == 6, "GROUP_MIGRATION");

#endif
