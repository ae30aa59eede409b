// The policy document and the policy step over the database library's
// exports: what the export tool runs.
#ifndef LODESTOW_POLICYEXPORT_H
#define LODESTOW_POLICYEXPORT_H

#include <string>
#include <vector>

#include "grppol/grppol.h"

// The document of the policy with pPolicy->PolicyId (BuildPolicyJson over
// DBGetPolicySettings, DBFreePolicySettings and DBGetPolicyDetailsById).
bool GetPolicyJsonById(const ACPOLICY* pPolicy, DWORD* pdwError, std::string* pstrJson);

// One file a policy of the server in pszPolicyFolder (ExportServerPolicies
// with GetPolicyJsonById); *pvtWritten, when given, gets the file names. A
// policy whose read took a second or more makes the step ask whether the
// MySQL server answers (DBCheckMySqlConnectivity): when it does not, the
// step fails with its code instead of waiting one time-out a policy.
bool GetPolicyJsonFromORVServer(const char* pszPolicyFolder, DWORD* pdwError,
                                std::vector<std::u16string>* pvtWritten = nullptr);

#endif
