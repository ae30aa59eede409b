// Every record of the policy settings sections and the global catalogues.
#ifndef MIRELUND_POLSETT_RECORDS_H
#define MIRELUND_POLSETT_RECORDS_H

#include "polsett/sections/appctrl_records.h"
#include "polsett/catalogues/customapp_records.h"
#include "polsett/sections/devctrl_records.h"
#include "polsett/devices/device_records.h"
#include "polsett/dlp/dlp_catalogue_records.h"
#include "polsett/dlp/dlp_records.h"
#include "polsett/sections/email_records.h"
#include "polsett/sections/fam_records.h"
#include "polsett/firewall/firewall_records.h"
#include "polsett/sections/idsips_records.h"
#include "polsett/sections/internet_records.h"
#include "polsett/sections/scan_records.h"
#include "polsett/sections/schedule_records.h"
#include "polsett/frame/section_ids.h"
#include "polsett/sections/update_records.h"
#include "polsett/sections/websec_records.h"

#endif
