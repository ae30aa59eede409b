// The exports of the settings export: policies, groups and policies,
// firewall exceptions and the DLP scan settings, each written into a new
// export file (exportdb.h) whose path goes to the caller's buffer of
// dwCapacity characters. The caller takes the file from there.
//
// Every export: a null pdwError is refused without a code; a null buffer,
// a capacity of 0 or nothing chosen gives 1; a configuration folder that
// is unknown or too long gives 3; a file that cannot be named gives 1; a
// path that does not convert to UTF-8 gives 15; a failure once the file
// exists deletes it and gives 1 (or the code named below). TRUE, code 0.
#ifndef MIRELUND_ACPOLSET_ACPOLSET_H
#define MIRELUND_ACPOLSET_ACPOLSET_H

#include <platform/win32.h>

#include <string>
#include <vector>

#include "acpolset/records.h"

// The chosen policies (duplicates and unknown ids allowed; policies 0 and 1
// too when listed) with every settings table of a policy and the
// catalogues, as ExportType 1 (prefix "exp"). The file starts as a copy of
// the schema cache "polschma.dat" in the configuration folder when the
// cache holds exactly the tables of a policy export; otherwise the tables
// are made and the cache renewed. alt_update_manager holds the update
// managers added to the product; without MySQL it stays empty.
ORV_EXPORT bool WINAPI DBExportPoliciesEx(const std::vector<WORD>* pvtPolicyIds,
                                          WCHAR* pwszExportFile, DWORD dwCapacity,
                                          DWORD* pdwError);
// The same export under its older ordinal.
ORV_EXPORT bool WINAPI DBExportPolicies(const std::vector<WORD>* pvtPolicyIds,
                                        WCHAR* pwszExportFile, DWORD dwCapacity, DWORD* pdwError);

// The group tree without group 0 and the groups on policy 0, with the
// policies those groups use (dwMode 1) or every policy but 0 (any other
// mode), as ExportType 4. byUseTransaction 1 writes the file in one
// transaction. No policy to export: 11, no file.
ORV_EXPORT bool WINAPI DBExportGroupsAndPolicies(WCHAR* pwszExportFile, DWORD dwCapacity,
                                                 DWORD dwMode, DWORD* pdwError,
                                                 BYTE byUseTransaction);

// The policy's row, its FirewallSettings row and those of its stored
// exceptions (or, without any, of the default list) whose name equals a
// name of pvtExceptions exactly, once per listed name, as exceptions of
// the policy; ExportType 2, prefix "fwex". Only the names of the list
// count. An empty list gives 1.
ORV_EXPORT bool WINAPI DBExportFirewallExceptions(WORD wPolicyId,
                                                  const std::vector<FIREWALL_EXCEPTION>* pvtExceptions,
                                                  WCHAR* pwszExportFile, DWORD dwCapacity,
                                                  DWORD* pdwError);

// The exceptions of a firewall exception file (ExportType 2), older
// layouts converted, merged with the policy's current ones (or the default
// list): each current exception replaced by the first imported one of the
// same name (letter case aside), then the imported ones of other names. A
// new list in *ppvtExceptions, released with FreePointerEx type 4; writes
// nothing. FALSE: 1 (null arguments, another type, the direction words,
// the policy's list, a database error), 4 (no marker table, or no file),
// 11 (no marker row), 15 (the path), or the code of OpenDatabase.
ORV_EXPORT bool WINAPI DBImportFirewallExceptions(WORD wPolicyId, const WCHAR* pcwszImportFile,
                                                  std::vector<FIREWALL_EXCEPTION>** ppvtExceptions,
                                                  DWORD* pdwError);

// The policies of a policy export file (ExportType 1), for the caller to
// choose from: a new list, in the file's order, of records with only
// PolicyId, ExFlags and PolicyName filled (names of release-5.0 files, told
// by the first name beginning with an ASCII letter, read as narrow text).
// Released with DBFreePolicyVector. FALSE: null arguments (code untouched),
// 1 (no file, another type, a name that does not fit), 4 (no marker table),
// 11 (no marker row, or no policy), 15 (the path), 16 (a newer file), 9 (a
// database error; no list).
ORV_EXPORT bool WINAPI DBReadDBForPolicies(const WCHAR* pcwszImportFile,
                                           std::vector<ACPOLICY>** ppvtPolicies, DWORD* pdwError);
// FALSE for a null list.
ORV_EXPORT bool WINAPI DBFreePolicyVector(std::vector<ACPOLICY>* pvtPolicies);

// The policy imports commit to "rizuvu.db" before they mirror to MySQL, its
// master copy of policies and groups; ERR_MIRELUND_MIRROR_PENDING
// (shared/errors.h) means the local import is complete but the mirror is not.

// The imports of a policy export file (ExportType 1 or 4) into "rizuvu.db",
// in one transaction: the file's device, custom-application and DLP
// catalogues merged (the file's ids rewritten to the server's, inside the
// file itself for a file of this release), then each policy matched by name
// (letter case aside: an update that keeps the stored name) or inserted
// under a new id, with all its settings. Files of an older release are
// converted on working copies in the temp folder, removed on every path.
// FALSE: 1 (null arguments, nothing to import, a missing or unwritable
// file, another type, a conversion, copy or settings copy that failed, a
// stored or given text longer than its field, a database error), 4 (no
// marker table), 11 (no marker row), 15 (a path), 16 (a newer file), or the
// code of OpenDatabase, of the DLP merge or of a new id. Nothing is written
// then. ERR_MIRELUND_MIRROR_PENDING: imported, not mirrored.

// The policies of the file with the ids of pvtPolicyIds (at least one);
// the vector then receives, in the file's order, the "rizuvu.db" id of each
// policy imported (ids the file lacks give none).
ORV_EXPORT bool WINAPI DBImportPolicies(std::vector<WORD>* pvtPolicyIds,
                                        const WCHAR* pcwszImportFile, DWORD* pdwError);

// A groups-and-policies file (ExportType 4): the policies its groups use
// (dwImportMode 1) or all (2), then its group tree under the root group,
// mirrored to MySQL `groups`; any other mode: every policy, no group. An
// older file is converted when bAllowOlderFile is nonzero, else refused
// with 1. pvtPolicyIds receives the "rizuvu.db" ids as DBImportPolicies.
ORV_EXPORT bool WINAPI DBImportGroupsAndPolicies(std::vector<WORD>* pvtPolicyIds,
                                                 const WCHAR* pcwszImportFile, DWORD dwImportMode,
                                                 BYTE bAllowOlderFile, DWORD* pdwError);

// The one policy of a policy export file besides policy 0, under the
// caller's name (at most 255 characters) and description (at most 259)
// when given (NULL or empty: the file's). An older file is read as it
// stands. Another count of policies gives 1. A MySQL mirror that fails
// gives FALSE with 1, the policy imported all the same.
ORV_EXPORT bool WINAPI DBImportSinglePolicyFromCloud(const WCHAR* pcwszPolicyName,
                                                     const WCHAR* pcwszPolicyShortDesc,
                                                     const WCHAR* pcwszImportFile,
                                                     DWORD* pdwError);

// The DLP catalogues and the on-demand scan settings (SettType 1), as
// ExportType 6.
ORV_EXPORT bool WINAPI DBExportDLPOnDemandSettings(WCHAR* pwszExportFile, DWORD dwCapacity,
                                                   DWORD* pdwError);
// The policy's row, the DLP catalogues and its scheduled DLP scan
// settings, as ExportType 7; an unknown policy gives an empty policy table.
ORV_EXPORT bool WINAPI DBExportDLPScheduleSettings(WORD wPolicyId, WCHAR* pwszExportFile,
                                                   DWORD dwCapacity, DWORD* pdwError);

// ---------------------------------------------------------------------------
// The policy settings XML view (rendered by acpolset/xmlview.h).

// Renders the policy into a new text at *ppstrXml, released with
// DBFreePolicySettingsInXML. On failure nothing is stored; *pdwError holds
// the code of the settings or policy read that failed, 1 for any later
// failure or for a null out-pointer (a null pdwError only gives false).
ORV_EXPORT bool WINAPI DBGetPolicySettingsInXML(WORD wPolicyId, std::string** ppstrXml,
                                                DWORD* pdwError);
// Destroys a text of DBGetPolicySettingsInXML; false for NULL.
ORV_EXPORT bool WINAPI DBFreePolicySettingsInXML(std::string* pstrXml);

// ---------------------------------------------------------------------------
// The service acpolset offers the units above it (C++, no exports), a header
// of its own that they reach through this face: the export files of the
// settings export (exportdb.h).
#include "acpolset/exportdb.h"

#endif
