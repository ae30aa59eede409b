// Values of the product's data that every unit reads the same way: the two
// groups every installation has, and the bits of a client's client_status.
#ifndef MIRELUND_SHARED_DOMAIN_H
#define MIRELUND_SHARED_DOMAIN_H

#include <platform/types.h>

// The root of the group tree and the group new clients join; neither can
// be deleted or moved.
constexpr WORD kRootGroupId = 0;
constexpr WORD kDefaultGroupId = 1;
// Their names in the resource library's string table.
constexpr UINT kIdsRootGroupName = 3038;
constexpr UINT kIdsDefaultGroupName = 3039;

// Bits of client_master.client_status.
constexpr DWORD kClientStatusOnline = 1;
constexpr DWORD kClientStatusDisconnected = 2;
constexpr DWORD kClientStatusDeleted = 8;
constexpr DWORD kClientStatusRedirection = 16;
constexpr DWORD kClientStatusRoaming = 32;
constexpr DWORD kClientStatusAutoReboot = 128;

#endif
