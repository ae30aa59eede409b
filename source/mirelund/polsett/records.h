// Every record of the policy settings sections, the global catalogues and
// the other exports of polsett/polsett.h.
#ifndef MIRELUND_POLSETT_RECORDS_H
#define MIRELUND_POLSETT_RECORDS_H

#include <platform/types.h>

#include "polsett/sections/appctrl_records.h"
#include "polsett/catalogues/customapp_records.h"
#include "polsett/sections/devctrl_records.h"
#include "polsett/devices/device_records.h"
#include "polsett/dlp/dlp_admnsett_records.h"
#include "polsett/dlp/dlp_catalogue_records.h"
#include "polsett/dlp/dlp_records.h"
#include "polsett/sections/email_records.h"
#include "polsett/sections/fam_records.h"
#include "polsett/catalogues/global_catalogue_records.h"
#include "polsett/firewall/firewall_records.h"
#include "polsett/sections/idsips_records.h"
#include "polsett/sections/internet_records.h"
#include "polsett/sections/patch_records.h"
#include "polsett/sections/scan_records.h"
#include "polsett/sections/schedule_records.h"
#include "polsett/frame/section_records.h"
#include "polsett/sections/update_records.h"
#include "polsett/sections/websec_records.h"

// What DBGetDCSearchData collects names of.
enum SEARCH_FOR_MODULE : DWORD {
  SEARCH_FOR_GLOBAL_DEVICES = 0,      // the device catalogue
  SEARCH_FOR_ENUMERATED_DEVICES = 1,  // devices reported by the computers
  SEARCH_FOR_EXCEPTION_DEVICES = 2,   // the devices of the id list
  SEARCH_FOR_AUTHORISED_DEVICES = 3,  // authorised devices not in the id list
};

// Where DBValidatePassword looks for the password.
enum PASSWORD_FOR : DWORD {
  PASSWORD_FOR_CLIENT_PROTECTION = 1,  // GeneralSettings of every policy but 0
  PASSWORD_FOR_WEB_CONSOLE = 2,        // WebConUsers of "hestoril.db"
};

#endif
