// Sections 10, 12 and 15: update sources, the general client options and
// patch management.
#ifndef MIRELUND_POLSETT_UPDATE_RECORDS_H
#define MIRELUND_POLSETT_UPDATE_RECORDS_H

#include <platform/win32.h>

#include <string>
#include <vector>

#include "orvaltum/records.h"
#include "polsett/frame/layout.h"

// Section 10, main table UpdateSettings.
struct UPDATE_SETTINGS {
  BYTE AutomaticUpdate = 0;
  BYTE UpdateNotifyWindow = 0;
  BYTE UpdateFrequency = 0;
  WORD UpdateStartTimeHr = 0;
  WORD UpdateStartTimeMin = 0;
  WORD UpdateRepeatHr = 0;
  BYTE UpdateMode = 0;
  std::vector<UM_BASIC_INFO> vtUpdateURLs;  // UpdateURLs in Position order
};

#pragma pack(push, 1)

// Section 12, main table GeneralSettings. The password is held in clear
// here and stored enciphered.
struct GENERAL_SETTINGS {
  BYTE PasswordProtForClient = 0;
  WCHAR Password[20] = {};
  BYTE SelfProtection = 0;
  BYTE NewsAlert = 0;
  BYTE SafeModeProtection = 0;
  BYTE ARWBkup = 0;
  BYTE SafeBanking = 0;
  BYTE SecureBrowse = 0;
  WORD ChangeTrayIconColorAfter = 0;
};

#pragma pack(pop)

// Section 15, main table pm_settings.
struct PATCH_MANAGEMENT_SETTINGS {
  BYTE enable_pms = 0;
  std::string pm_server_guid;
  std::string pm_server;
  WORD port = 0;
  BYTE ssl_enable = 0;
  BYTE use_ms_pmserver_for_roaming = 0;
};

static_assert(sizeof(GENERAL_SETTINGS) == 49, "GENERAL_SETTINGS");
static_assert(polsett::FieldBytes(sizeof(UPDATE_SETTINGS::AutomaticUpdate),
                                  sizeof(UPDATE_SETTINGS::UpdateNotifyWindow),
                                  sizeof(UPDATE_SETTINGS::UpdateFrequency),
                                  sizeof(UPDATE_SETTINGS::UpdateStartTimeHr),
                                  sizeof(UPDATE_SETTINGS::UpdateStartTimeMin),
                                  sizeof(UPDATE_SETTINGS::UpdateRepeatHr),
                                  sizeof(UPDATE_SETTINGS::UpdateMode)) == 10,
              "UPDATE_SETTINGS fixed part");

#endif
