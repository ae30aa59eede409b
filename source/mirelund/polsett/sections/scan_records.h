// Section 2: the scanner, virus-protection, HeurScan and behavioural
// detection options, with the file and folder exclusions.
#ifndef MIRELUND_POLSETT_SCAN_RECORDS_H
#define MIRELUND_POLSETT_SCAN_RECORDS_H

#include <platform/win32.h>

#include <vector>

#include "polsett/frame/layout.h"

#pragma pack(push, 1)

// One row of ScanExclusion.
struct SCAN_EXCLUSION {
  WCHAR Path[260] = {};       // blob column; NUL-terminated
  BYTE IncludeSubFolder = 0;  // 1: sub-folders too
  BYTE ExcludeFor = 0;        // bit set of the scanners the exclusion covers
};

#pragma pack(pop)

// Main table ScanSettings (its BDS and BDSLevel columns come last there).
struct SCAN_SETTINGS {
  BYTE ScanType = 0;
  BYTE ScanFileType = 0;
  BYTE ScanPackedFile = 0;
  BYTE ScanMailbox = 0;
  BYTE ScanArchiveFile = 0;
  BYTE ScanArchiveLevel = 0;
  BYTE ArchiveActionOnVirusFound = 0;
  BYTE ActionOnVirusFound = 0;
  BYTE StartupLoadVirusProtection = 0;
  BYTE VirusProtAlertMsg = 0;
  BYTE VirusProtRptSrcOfInfection = 0;
  BYTE VirusProtActionOnVirusFound = 0;
  BYTE HeurScan = 0;
  BYTE SubmitHeurSuspicious = 0;
  BYTE NotifyOnHeurSubmission = 0;
  BYTE BDS = 0;
  BYTE BDSLevel = 0;
  BYTE BlockSuspiciousPackedFiles = 0;
  BYTE AutomaticRougewareScan = 0;
  BYTE DisconnectOnVirusFound = 0;
  BYTE DisconnectOnHeurFound = 0;
  std::vector<SCAN_EXCLUSION> vtExclusions;  // rows of ScanExclusion
  char ExtensionsToBeExcluded[2000] = {};    // stored and returned unchanged
};

static_assert(sizeof(SCAN_EXCLUSION) == 522, "SCAN_EXCLUSION");

#endif
