// Section 12: password protection of the client with its password, and the
// client's protection and tray options (GeneralSettings, one row a policy,
// no list). The record holds the password in clear; the table holds its
// cipher text (EncryptDataW), as the blob text form of its UTF-16 units.
//
// The reader fills the caller's record from g_RizUvuDB; the writer stores a
// record on the caller's connection, inside its transaction. TRUE with 0,
// or FALSE with 1 (no row for the policy, a password that does not
// decipher or encipher, or a writer's SQL failure) or 9 (a reader's query
// failed). No log line carries the password in either form.
#ifndef MIRELUND_POLSETT_GENERAL_SECTION_H
#define MIRELUND_POLSETT_GENERAL_SECTION_H

#include <platform/win32.h>

#include "polsett/sections/update_records.h"

class CppSQLite3DB;

BOOL GetGeneralSetting(GENERAL_SETTINGS* pRecord, WORD wPolicyId, DWORD* pdwError);
BOOL SetGeneralSetting(CppSQLite3DB* pDB, const GENERAL_SETTINGS* pRecord, WORD wPolicyId,
                       DWORD* pdwError);

#endif
