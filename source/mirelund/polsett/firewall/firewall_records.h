// Section 6, the endpoint firewall, and its exception records, which the
// default-exception catalogue and the settings export and import share.
#ifndef MIRELUND_POLSETT_FIREWALL_RECORDS_H
#define MIRELUND_POLSETT_FIREWALL_RECORDS_H

#include <platform/win32.h>

#include <vector>

#include "polsett/frame/layout.h"

#pragma pack(push, 1)

// The status of one ICMP message type of a rule (a column of FirewallICMP
// named by the type).
struct FIREWALL_ICMP_STATUS {
  BYTE Reserved[100] = {};  // zero-filled, never read
  DWORD Type = 0;
  BYTE Status = 0;
};

#pragma pack(pop)

// One rule: a row of FirewallException or FirewallDefaultException.
struct FIREWALL_EXCEPTION {
  char fw_guid[40] = {};
  BYTE ExceptionStatus = 0;
  WCHAR ExceptionName[100] = {};  // blob column
  BYTE Protocol = 0;              // 1 is ICMP
  BYTE Direction = 0;
  BYTE Action = 0;
  BYTE IPAddressType = 0;
  char IPAddressStart[16] = {};
  char IPAddressEnd[16] = {};
  BYTE PortType = 0;
  DWORD PortStart = 0;
  DWORD PortEnd = 0;
  char PortRange[2000] = {};
  BYTE RemoteIPAddressType = 0;
  char RemoteIPAddressStart[16] = {};
  char RemoteIPAddressEnd[16] = {};
  BYTE RemotePortType = 0;
  DWORD RemotePortStart = 0;
  DWORD RemotePortEnd = 0;
  char RemotePortRange[2000] = {};
  BYTE DefaultException = 0;
  BYTE ApplicationType = 1;
  WCHAR ApplicationName[260] = {};  // stored as UTF-8 text
  std::vector<FIREWALL_ICMP_STATUS> vtICMPSettings;  // ICMP rules only
};

// Main table FirewallSettings.
struct FIREWALL_SETTINGS {
  BYTE FirewallStatus = 0;
  BYTE FirewallLevel = 0;
  BYTE NotifyUserOnViolation = 0;
  BYTE FirewallReport = 0;
  BYTE MonitorWiFi = 0;
  std::vector<FIREWALL_EXCEPTION> vtExceptions;
};

#pragma pack(push, 1)

// Ties the name of a rule of an older release to the default rule that
// replaces it, per direction (FirewallExceptionMappingwithOld).
struct FIREWALL_EXCEPTION_MAPPING {
  char fw_guid[40] = {};
  WCHAR old_exception[100] = {};
  BYTE Direction = 0;
};

#pragma pack(pop)

static_assert(sizeof(FIREWALL_ICMP_STATUS) == 105, "FIREWALL_ICMP_STATUS");
static_assert(sizeof(FIREWALL_EXCEPTION_MAPPING) == 241, "FIREWALL_EXCEPTION_MAPPING");
static_assert(polsett::FieldBytes(sizeof(FIREWALL_EXCEPTION::fw_guid),
                                  sizeof(FIREWALL_EXCEPTION::ExceptionStatus),
                                  sizeof(FIREWALL_EXCEPTION::ExceptionName),
                                  sizeof(FIREWALL_EXCEPTION::Protocol),
                                  sizeof(FIREWALL_EXCEPTION::Direction),
                                  sizeof(FIREWALL_EXCEPTION::Action),
                                  sizeof(FIREWALL_EXCEPTION::IPAddressType),
                                  sizeof(FIREWALL_EXCEPTION::IPAddressStart),
                                  sizeof(FIREWALL_EXCEPTION::IPAddressEnd),
                                  sizeof(FIREWALL_EXCEPTION::PortType),
                                  sizeof(FIREWALL_EXCEPTION::PortStart),
                                  sizeof(FIREWALL_EXCEPTION::PortEnd),
                                  sizeof(FIREWALL_EXCEPTION::PortRange),
                                  sizeof(FIREWALL_EXCEPTION::RemoteIPAddressType),
                                  sizeof(FIREWALL_EXCEPTION::RemoteIPAddressStart),
                                  sizeof(FIREWALL_EXCEPTION::RemoteIPAddressEnd),
                                  sizeof(FIREWALL_EXCEPTION::RemotePortType),
                                  sizeof(FIREWALL_EXCEPTION::RemotePortStart),
                                  sizeof(FIREWALL_EXCEPTION::RemotePortEnd),
                                  sizeof(FIREWALL_EXCEPTION::RemotePortRange),
                                  sizeof(FIREWALL_EXCEPTION::DefaultException),
                                  sizeof(FIREWALL_EXCEPTION::ApplicationType),
                                  sizeof(FIREWALL_EXCEPTION::ApplicationName)) == 4850,
              "FIREWALL_EXCEPTION fixed part");

#endif
