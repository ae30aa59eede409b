// Section 13: the file activity monitor.
#ifndef MIRELUND_POLSETT_FAM_RECORDS_H
#define MIRELUND_POLSETT_FAM_RECORDS_H

#include <platform/win32.h>

#include <string>
#include <vector>

// One extension of a category, with the policy's drives for it.
struct FAM_EXTENSION {
  DWORD ExtensionId = 0;
  std::string ExtensionName;
  BYTE SelectedDrives = 0;  // from FAMExtensionStatus; 0 when the policy has none
};

// One row of FAMCategories with its extensions. Category 0 holds the
// policy's own extensions and comes last in a list.
struct FAM_CATEGORY {
  DWORD CategoryId = 0;
  BYTE Status = 0;  // neither read nor stored
  std::string CategoryName;
  std::vector<FAM_EXTENSION> vtExtensions;
};

// Main table FAMSettings.
struct FAM_SETTINGS {
  BYTE FileActMonitor = 0;
  BYTE SelectedDrives = 0;
  BYTE EvtForRemovableDrives = 0;
  BYTE EvtForNetworkDrives = 0;
  BYTE EvtForLocalDrives = 0;
  BYTE MntrAllFiles = 0;
  BYTE FilesWithoutExtensions = 0;
  std::vector<FAM_CATEGORY> vtCategories;
  std::vector<std::string> vtExclusionPaths;  // FAMExclusionPath
};

#endif
