// The policy document of one policy of the server and the policy step that
// writes one document a policy, over the library reads they need. The tool
// binds the reads to the database library's exports (policyexport.h); tests
// hand in stand-ins to reach the paths a live library rarely takes.
#ifndef LODESTOW_POLICYJSON_H
#define LODESTOW_POLICYJSON_H

#include <string>
#include <vector>

#include "grppol/grppol.h"
#include "lodestow_policy/policystep.h"
#include "polsett/records.h"

// The reads of one policy document: all settings of the policy (released
// with pfnFreeSettings, which nulls the pointer) and the policy's record.
struct PolicyReads {
  bool (*pfnGetSettings)(WORD wPolicyId, ALL_POLICY_SETTINGS** ppAll, DWORD* pdwError);
  void (*pfnFreeSettings)(ALL_POLICY_SETTINGS** ppAll);
  bool (*pfnGetDetails)(WORD wPolicyId, ACPOLICY* pPolicy, DWORD* pdwError);
};

// GetPolicyJsonById over the given reads. Reads the settings and the record
// of pPolicy->PolicyId (only the id is read from *pPolicy) and builds the
// document into *pstrJson with code 0. On false *pstrJson is untouched and
// the code is the failing read's, or 1 when the document cannot be built;
// the settings, once read, are released exactly once on every path.
bool BuildPolicyJson(const PolicyReads& reads, const ACPOLICY* pPolicy, DWORD* pdwError,
                     std::string* pstrJson);

// GetPolicyJsonFromORVServer with the given document builder: the server's
// policy list (DBGetAllPolicies, released at once), then one file a policy
// in pszPolicyFolder (policystep.h). Code 0 on success; the list's code when
// it cannot be read; 1 when a document or a file fails. *pvtWritten, when
// given, gets the names of the files written.
bool ExportServerPolicies(const char* pszPolicyFolder, DWORD* pdwError, PolicyJsonBuilder pfnBuild,
                          std::vector<std::u16string>* pvtWritten = nullptr);

#endif
