// Section 5: intrusion detection and prevention, read and written in three
// pieces: the main switches and the port-scan and DDoS detectors.
#ifndef MIRELUND_POLSETT_IDSIPS_RECORDS_H
#define MIRELUND_POLSETT_IDSIPS_RECORDS_H

#include <platform/win32.h>

#include <vector>

#pragma pack(push, 1)

// One IDSIPSExclusionIP row.
struct IDSIPS_EXCLUSION_IP {
  BYTE ExclusionType = 0;  // 1 port scan, 2 DDoS
  BYTE IPAddressType = 0;
  char IPAddressStart[16] = {};
  char IPAddressEnd[16] = {};
};

// One IDSIPSExclusionPort row.
struct IDSIPS_EXCLUSION_PORT {
  BYTE ExclusionType = 0;  // 1 port scan, 2 DDoS
  BYTE ExclPortType = 0;
  DWORD ExclPortStart = 0;
  DWORD ExclPortEnd = 0;
};

#pragma pack(pop)

// The port-scan detector (its columns of IDSIPSSettings and its exclusions).
struct IDSIPS_PORTSCAN_SETTINGS {
  BYTE PortScanLevel = 0;
  DWORD PortScanDuration = 0;
  DWORD PortScanAttackCount = 0;
  std::vector<IDSIPS_EXCLUSION_IP> vtExclusionIP;
  std::vector<IDSIPS_EXCLUSION_PORT> vtExclusionPort;
};

// The DDoS detector, laid out as the port-scan one.
struct IDSIPS_DDOS_SETTINGS {
  BYTE DDoSLevel = 0;
  DWORD DDoSDuration = 0;
  DWORD DDoSAttackCount = 0;
  std::vector<IDSIPS_EXCLUSION_IP> vtExclusionIP;
  std::vector<IDSIPS_EXCLUSION_PORT> vtExclusionPort;
};

#pragma pack(push, 1)

// Main table IDSIPSSettings. The detector pointers are set only in a
// whole-policy read; the record does not own them (DBFreePolicySettings
// releases them with it).
struct IDSIPS_SETTINGS {
  BYTE IDSIPSStatus = 0;
  BYTE DetectPortScanAttack = 0;
  BYTE DetectDDoSAttack = 0;
  BYTE BlockAttackerIP = 0;
  BYTE BlockDuration = 0;
  BYTE DisconnectSystem = 0;
  BYTE NotificationForAttack = 0;
  IDSIPS_PORTSCAN_SETTINGS* pPortScanSettings = nullptr;
  IDSIPS_DDOS_SETTINGS* pDDoSSettings = nullptr;
};

#pragma pack(pop)

static_assert(sizeof(IDSIPS_EXCLUSION_IP) == 34, "IDSIPS_EXCLUSION_IP");
static_assert(sizeof(IDSIPS_EXCLUSION_PORT) == 10, "IDSIPS_EXCLUSION_PORT");
static_assert(sizeof(IDSIPS_SETTINGS) == 7 + 2 * sizeof(void*), "IDSIPS_SETTINGS");

#endif
