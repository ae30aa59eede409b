// Conversion of a policy export file written by an older release into the
// layout the policy settings copy reads.
#ifndef MIRELUND_POLIMPORT_CONVERT_POLICIES_H
#define MIRELUND_POLIMPORT_CONVERT_POLICIES_H

#include <platform/win32.h>

#include "wrappers/CppSQLite3.h"

// Converts the working copy pwszImpFile in place, reading the old rows from
// the second copy pwszTempFile (attached as "tempdb", never written) and
// the values of new columns from policy 0 of "rizuvu.db" (pDB, only read).
// *pbPolicyNameInBlob: 1 when the file keeps policy names as blob text, 0
// for release-5.0 narrow names. TRUE with code 0 only when every step
// succeeded; the working copy's connection is closed on every path.
BOOL ConvertDBForPolicies(const WCHAR* pwszImpFile, const WCHAR* pwszTempFile, CppSQLite3DB* pDB,
                          const char* pszImportVersion, BYTE* pbPolicyNameInBlob,
                          DWORD* pdwError);

#endif
