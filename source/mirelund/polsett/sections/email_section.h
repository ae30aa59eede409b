// Section 3: mail protection (EmailSettings) with the white and black lists
// of addresses (EmailWhiteBlackList), the trusted mail clients
// (EmailTrustedClientList) and the attachment extensions
// (EsExtensionSettings).
#ifndef MIRELUND_POLSETT_EMAIL_SECTION_H
#define MIRELUND_POLSETT_EMAIL_SECTION_H

#include <platform/win32.h>

#include "polsett/sections/email_records.h"

class CppSQLite3DB;

// Reads through g_RizUvuDB; FALSE with 1 (no single row for the policy) or
// 9 (a query failed, an address text did not decode). A list whose table is
// missing or empty reads as empty.
BOOL GetEmailSetting(EMAIL_SETTINGS* pEmailSett, WORD wPolicyId, DWORD* pdwError);
// Writes in the caller's transaction; FALSE with 9 when a statement failed,
// or the code of a failed list-table creation.
BOOL SetEmailSetting(CppSQLite3DB* pDB, const EMAIL_SETTINGS* pEmailSett, WORD wPolicyId,
                     DWORD* pdwError);

#endif
