// Every record of the policy settings sections and the global catalogues.
#ifndef MIRELUND_POLSETT_RECORDS_H
#define MIRELUND_POLSETT_RECORDS_H

#include "polsett/appctrl_records.h"
#include "polsett/customapp_records.h"
#include "polsett/devctrl_records.h"
#include "polsett/device_records.h"
#include "polsett/dlp_catalogue_records.h"
#include "polsett/dlp_records.h"
#include "polsett/email_records.h"
#include "polsett/fam_records.h"
#include "polsett/firewall_records.h"
#include "polsett/idsips_records.h"
#include "polsett/internet_records.h"
#include "polsett/scan_records.h"
#include "polsett/schedule_records.h"
#include "polsett/section_ids.h"
#include "polsett/update_records.h"
#include "polsett/websec_records.h"

#endif
