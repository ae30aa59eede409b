// The DLP on-demand scan settings (exports 121 to 123): one set of scan
// options, paths, exclusions and selections of scan file types,
// dictionaries and confidential data a setting type (a number the callers
// choose), kept in DlpODSettings and its lists. Each call works on a
// connection of its own; the set runs in a transaction of its own. Setting
// type 0 creates and fills the scan file types and the confidential-data
// catalogue when they are missing; any other type then fails with 4.
#ifndef MIRELUND_POLSETT_DLP_ONDEMAND_H
#define MIRELUND_POLSETT_DLP_ONDEMAND_H

#include <platform/win32.h>

#include "polsett/dlp/dlp_records.h"

// A new record with the settings of the type, released with
// DBFreeDLPOnDemandSetting; *ppSettings is set only on success. Codes: 1 a
// null out pointer or no row for the type, 11 no settings stored at all, 9
// a database failure, or the open's code.
ORV_EXPORT bool WINAPI DBGetDLPOnDemandSetting(DLP_OD_SETTINGS** ppSettings, BYTE bySettType,
                                               DWORD* pdwError);
// Stores the settings of the type, replacing its lists. Codes: 1 a null
// record or a database failure (nothing written survives), 4 a missing
// catalogue for a type other than 0, or the code of a failed open or
// table creation.
ORV_EXPORT bool WINAPI DBSetDLPOnDemandSetting(const DLP_OD_SETTINGS* pSettings, BYTE bySettType,
                                               DWORD* pdwError);
ORV_EXPORT bool WINAPI DBFreeDLPOnDemandSetting(DLP_OD_SETTINGS* pSettings);

#endif
