// Section 14, data-loss prevention: DlpSettings and seven selection lists.
// The preconfigured policy's write creates and fills the application,
// file-type and confidential-data catalogues that are missing.
#ifndef MIRELUND_POLSETT_DLP_SECTION_H
#define MIRELUND_POLSETT_DLP_SECTION_H

#include <platform/win32.h>

#include "polsett/dlp/dlp_records.h"
#include "wrappers/CppSQLite3.h"

BOOL GetDLPSetting(DLP_SETTINGS* pSettings, WORD wPolicyId, DWORD* pdwError);
BOOL SetDLPSetting(CppSQLite3DB* pDB, const DLP_SETTINGS* pSettings, WORD wPolicyId,
                   DWORD* pdwError);

#endif
