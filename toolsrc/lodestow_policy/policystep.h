// The files of the policy step once the policy list is read: one document a
// policy, built and written in list order, with the console progress.
// GetPolicyJsonFromORVServer runs it with GetPolicyJsonById.
#ifndef LODESTOW_POLICYSTEP_H
#define LODESTOW_POLICYSTEP_H

#include <string>
#include <vector>

#include "grppol/grppol.h"
#include "lodestow_policy/toollog.h"

// Builds the document of one policy (GetPolicyJsonById's contract).
typedef bool (*PolicyJsonBuilder)(const ACPOLICY* pPolicy, DWORD* pdwError, std::string* pstrJson);

// For each policy: builds its document, writes it into the policy folder
// (policyfiles.h) and shows the progress; after the last policy ends the
// progress line. The first document that cannot be built logs
// "GetPolicySettingsInJson failed Error(%d)" with the builder's code, and
// the first file that cannot be written (logged by the file writer) stops
// the step with false; the files written before stay. *pvtWritten, when
// given, gets the names of the files written (also on failure).
bool ExportPolicyFiles(CToolLog& log, const char* pszPolicyFolder,
                       const std::vector<ACPOLICY>& vtPolicies, PolicyJsonBuilder pfnBuild,
                       std::vector<std::u16string>* pvtWritten = nullptr);

#endif
