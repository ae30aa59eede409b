// Section 14 (data-loss prevention), section 20 (the scheduled DLP scan)
// and the DLP on-demand scan settings.
#ifndef MIRELUND_POLSETT_DLP_RECORDS_H
#define MIRELUND_POLSETT_DLP_RECORDS_H

#include <platform/win32.h>

#include <vector>

#include "polsett/dlp/dlp_catalogue_records.h"
#include "polsett/sections/schedule_records.h"

// Section 14, main table DlpSettings.
struct DLP_SETTINGS {
  // Each flag here is read from and written to the DlpSettings column of the same name, and each
  // starts at 0.
  BYTE EnableDLP = 0;
  BYTE DisablePrintScreen = 0;
  BYTE MntrRemovableDrives = 0;
  BYTE MntrNetworkShare = 0;
  BYTE MntrClipboard = 0;
  BYTE MntrApplication = 0;
  BYTE MntrFileTypes = 0;
  BYTE MntrConfData = 0;
  BYTE MntrDictionary = 0;
  BYTE EnablePrompt = 0;
  BYTE EnableDomainWhiteList = 0;
  BYTE EnableAppWhiteList = 0;
  BYTE MntrPrinter = 0;
  BYTE EnableNetShareWhiteList = 0;
  BYTE EnableEmailScanOverSSL = 0;
  // The only scalar in this record that starts at a nonzero value; it is stored in
  // DlpSettings.Action.
  DWORD Action = 2;
  // The get empties the lists from here down before reading them, since they come from tables
  // other than the main row.
  std::vector<DLP_APP_CATEGORY_STATUS> vtAppCategories;
  std::vector<DLP_CATEGORY_STATUS> vtFileTypeCategories;
  std::vector<DLP_CATEGORY_STATUS> vtCDataCategories;
  BYTE MatchWholeWord = 0;
  BYTE MatchCase = 0;
  std::vector<DLP_DICTIONARY_STATUS> vtDictionaries;
  std::vector<DLP_APP_WHITELIST_STATUS> vtAppWhiteList;
  std::vector<DLP_DOMAIN_WHITELIST_STATUS> vtDomainWhiteList;
  std::vector<DLP_NETSHARE_WHITELIST_STATUS> vtNetShareWhiteList;
};

// Section 20, table ScheduleDlpScanSettings.
struct SCHD_DLP_SCAN_SETTINGS {
  SCHD_COMMON_SETTINGS SchdCommon;
  // Starts at 1, while the other scan options start at 0; it is stored with them in
  // ScheduleDlpScanSettings.
  BYTE ScanMode = 1;
  std::vector<DLP_SCAN_PATH> vtScanPaths;   // DlpSchdScanPath
  std::vector<DLP_SCAN_PATH> vtExclusions;  // DlpSchdExclusions
  // Filled from a join of the global catalogue with the policy's own selection table, so every
  // catalogue entry appears, each with its status.
  std::vector<DLP_FILE_TYPE_STATUS> vtFileTypes;
  std::vector<DLP_CATEGORY_STATUS> vtCDataCategories;
  BYTE MatchWholeWord = 0;
  BYTE MatchCase = 0;
  std::vector<DLP_DICTIONARY_STATUS> vtDictionaries;
  BYTE ScanPriority = 0;
};

// The on-demand scan settings of one setting type (DlpODSettings and its
// lists, keyed by SettType).
struct DLP_OD_SETTINGS {
  // One of the four options kept in the DlpODSettings row of the type; it starts at 1, the others
  // at 0.
  BYTE ScanMode = 1;
  std::vector<DLP_SCAN_PATH> vtScanPaths;   // SettingID 1
  std::vector<DLP_SCAN_PATH> vtExclusions;  // SettingID 2
  // The file types, dictionaries and sub-categories below are stored as DlpODSettingIDs rows with
  // SettingID 3, 4 and 5.
  std::vector<DLP_FILE_TYPE_STATUS> vtFileTypes;
  std::vector<DLP_CATEGORY_STATUS> vtCDataCategories;
  BYTE MatchWholeWord = 0;
  BYTE MatchCase = 0;
  std::vector<DLP_DICTIONARY_STATUS> vtDictionaries;
  BYTE ScanPriority = 0;
};

#endif
