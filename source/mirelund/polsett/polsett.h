// The exports of the policy settings and the global catalogues: a policy's
// settings read one section (or all at once, section 1) into records this
// library allocates and releases, written one section at a time in a
// transaction of their own, read for the policy a client belongs to, and a
// policy's GUID compared with another policy database file; then, group by
// group, the exports of the patch lists, the DLP lists and settings, the
// catalogues, the default firewall rules and the device catalogue. Their
// records are polsett/records.h.
#ifndef MIRELUND_POLSETT_POLSETT_H
#define MIRELUND_POLSETT_POLSETT_H

#include <platform/win32.h>

#include <cstdint>
#include <string>
#include <vector>

#include "polsett/records.h"

// Reads section icSettingID (1 to 21) of the policy into a new record at
// *pvData, to be released by DBFreePolicySettings with the same section id
// and filter. Section 1 reads every section into an ALL_POLICY_SETTINGS (a
// filter is ignored); a failed section leaves *pvData as it was. A filter
// that selects nothing gives TRUE with *pvData null.
ORV_EXPORT bool WINAPI DBGetPolicySettings(WORD wPolicyId, DWORD icSettingID, void** pvData,
                                           const POLICY_SETTINGS_FILTER* pFilter, DWORD* pdwError);

// Writes the record of section icSettingID (2 to 21) for the policy, all or
// nothing, in a "BEGIN IMMEDIATE TRANSACTION;" on a connection of its own.
// Every FALSE sets a code: 1 for a null record, an id that is no connected
// section, or a failed statement.
ORV_EXPORT bool WINAPI DBSetPolicySettings(WORD wPolicyId, DWORD icSettingID, const void* pvData,
                                           const POLICY_SETTINGS_FILTER* pFilter, DWORD* pdwError);

// Releases a record of DBGetPolicySettings or DBGetClientSettings (same
// section id and filter) and sets *pvData null; never writes the code.
ORV_EXPORT bool WINAPI DBFreePolicySettings(DWORD icSettingID, void** pvData,
                                            const POLICY_SETTINGS_FILTER* pFilter, DWORD* pdwError);

// Reads section icSettingID (2 to 21) of the policy of a client, found
// through MySQL by the client's GUID; freed with DBFreePolicySettings and a
// null filter.
ORV_EXPORT bool WINAPI DBGetClientSettings(const char* pszClientGuid, DWORD icSettingID,
                                           void** pvData, DWORD* pdwError);

// FALSE only when the policy's GUID was read from "rizuvu.db" and from the
// other policy database file (opened read-only, never created) and the two
// are equal; otherwise TRUE, with 0 when both were read and differ.
ORV_EXPORT bool WINAPI DBVerifyPolicyGuid(WORD wPolicyId, const WCHAR* pcwszDbPath,
                                          DWORD* pdwError);

// ---------------------------------------------------------------------------
// The patch-management server of the policies (pm_settings of "rizuvu.db")
// and the patch lists of one client, which stored procedures of the MySQL
// database compute.

// *pbyUsed = 1 when a policy names the server, else 0. FALSE: 1 (null
// argument), 3 (the database did not open) or 9 (a query failed).
ORV_EXPORT bool WINAPI DBIsPMServerUsedInPolicy(const char* pszPMServerGuid, BYTE* pbyUsed,
                                                DWORD* pdwError);

// Sets the port and SSL flag of the server in every policy that names it
// and gives those policies new GUIDs, all in one transaction, then mirrors
// them to MySQL; *pvtPolicyIds receives their ids in pm_settings order. No
// policy names the server: TRUE with 11 and nothing changed. FALSE: 1 (null
// argument), 3 (the database did not open), the code of a failed GUID change
// or 9 (a query failed); nothing is changed then.
ORV_EXPORT bool WINAPI DBUpdatePMSSettingsInPolicies(const char* pszPMServerGuid, WORD wPort,
                                                     BYTE bySslEnable,
                                                     std::vector<WORD>* pvtPolicyIds,
                                                     DWORD* pdwError);

// The patches the client's scheduled patch download still has to fetch.
// FALSE with *ppList null: 1, the policy lookup's code, the schedule's code,
// the pool's code, 11 (no patch) or 9 (a query failed).
ORV_EXPORT bool WINAPI DBGetPMDownloadPatchList(const char* pszClientGuid, PATCH_INFO_LIST** ppList,
                                                DWORD* pdwError);

// The patches to install on the client (a value of 4 goes to the procedure
// as -1; the client's roaming state goes with it). FALSE with *ppList null:
// 1, the pool's code, 11 (no such client, or no patch) or 9.
ORV_EXPORT bool WINAPI DBGetPMInstallPatchList(const char* pszClientGuid, BYTE byScanType,
                                               DWORD dwValue, PATCH_INFO_LIST** ppList,
                                               DWORD* pdwError);

// Releases a list of the three exports above.
ORV_EXPORT bool WINAPI DBClearPatchInfoList(PATCH_INFO_LIST* pPMPatchInfoList);

// The patches of the scan type the client's automatic download misses.
// FALSE with *ppList null: 1, the pool's code, 11 (no patch) or 9.
ORV_EXPORT bool WINAPI DBGetPMMissingDownloadPatches(const char* pszClientGuid, BYTE byScanType,
                                                     DWORD dwValue, PATCH_INFO_LIST** ppList,
                                                     DWORD* pdwError);

// ---------------------------------------------------------------------------
// The DLP administrator lists of "rizuvu.db" (DlpGlobalAppWhiteList,
// DlpGlobalDomainWhiteList, DlpGlobalCustomFileTypes,
// DlpGlobalNetShareWhiteList), which policies select in their DLP settings,
// and the export files that carry chosen entries of one list to another
// server.
//
// An id list of a request (a delete's ItemIdList, an export's pszIdList) is
// decimal ids separated by commas; an empty text selects nothing and any
// other text is refused with 1 before anything is written.

// The whole list of request->DlpListType (DlpOperation 0), in table order,
// as a new std::vector of DLP_APP_WHITELIST_ENTRY (kind 0),
// DLP_ID_NAME_ENTRY (1, 2) or DLP_NETSHARE_WHITELIST_ENTRY (3) handed out
// untyped; the caller releases it with DBDlpFreeAdmnSettData. An empty
// list: TRUE, code 11, *ppData NULL. A database error: FALSE, code 9,
// *ppData NULL.
ORV_EXPORT bool WINAPI DBDlpGetAdmnSettData(const DLP_ADMNSETT_REQUEST* request, void** ppData,
                                            DWORD* pdwError);

// One change of a list (add, edit, delete or import) on a connection of
// its own.
ORV_EXPORT bool WINAPI DBDlpSetAdmnSettData(DLP_ADMNSETT_REQUEST* request, DWORD* pdwError);

// Releases what the get handed out for the same DlpListType. A kind above
// 3 or a NULL pData frees nothing and gives TRUE.
ORV_EXPORT bool WINAPI DBDlpFreeAdmnSettData(const DLP_ADMNSETT_REQUEST* request, void* pData,
                                             DWORD* pdwError);

// Writes the entries of the ids into a new export file of the list (its
// path to the caller's buffer of cchExportFile characters).
ORV_EXPORT bool WINAPI DBDlpAdmnSettExport(DWORD DlpListType, const char* pszIdList,
                                           WCHAR* pwszExportFile, DWORD cchExportFile,
                                           DWORD* pdwError);

// Adds every entry of an export file of the list as an import request, in
// one transaction: duplicates are skipped, any other failure rolls all
// back. A file from a newer product version is refused with 16.
ORV_EXPORT bool WINAPI DBDlpAdmnSettImport(DWORD DlpListType, const WCHAR* pwszImportFile,
                                           DWORD* pdwError);

// ---------------------------------------------------------------------------
// The DLP on-demand scan settings (exports 121 to 123): one set of scan
// options, paths, exclusions and selections of scan file types,
// dictionaries and confidential data a setting type (a number the callers
// choose), kept in DlpODSettings and its lists. Each call works on a
// connection of its own; the set runs in a transaction of its own. Setting
// type 0 creates and fills the scan file types and the confidential-data
// catalogue when they are missing; any other type then fails with 4.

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

// ---------------------------------------------------------------------------
// Small exports of the management server around the global catalogues:
// adding a custom application and handing out the whole custom-application
// catalogue, search suggestions for the device lists, the password-in-use
// check, the update-URL interface stubs, and the release of memory other
// exports handed out.

// Adds one custom application on the shared connection (AddCustomApplication).
// FALSE alone for a null pdwError; 1 for a null record; otherwise the code
// of the open or of the add.
ORV_EXPORT bool WINAPI DBAddCustomApplication(const CUSTOMIZED_APPLICATION* pApp, DWORD* pdwError);

// Interface stubs: TRUE with 0, no data read or written. FALSE for a null
// pdwError (GetUpdateURL: also a null data pointer).
ORV_EXPORT bool WINAPI GetUpdateURL(void* pData, DWORD* pdwError);

ORV_EXPORT bool WINAPI AddUpdateURL(void* pData, DWORD* pdwError);

ORV_EXPORT bool WINAPI EditUpdateURL(void* pOldData, void* pNewData, DWORD* pdwError);

ORV_EXPORT bool WINAPI DeleteUpdateURL(void* pData, DWORD* pdwError);

// Releases *ppMemory (the memory alone) and clears it; a null pointer or a
// null *ppMemory does nothing.
ORV_EXPORT void WINAPI FreePointer(void** ppMemory);

// Names for the device-list search boxes, appended to *pvtNames after it
// is emptied, in the order of the result. strIdList, for modes 2 and 3, is
// "(" id {"," id} ")" with decimal 16-bit ids (blanks allowed), "()" or
// empty; anything else is refused with 1 before anything runs. FALSE alone
// for a null pdwError; 1 for a null list, a bad id list or a database
// error; 3 when the database cannot be opened.
ORV_EXPORT bool WINAPI DBGetDCSearchData(std::string strIdList, DWORD dwSearchFor,
                                         std::vector<std::string>* pvtNames, DWORD* pdwError);

// Sets *pbyExists to 1 when the password is stored (compared deciphered,
// code unit by code unit) in the place dwPasswordFor names. FALSE alone
// for a null pdwError; 1 for null arguments, another mode, a stored value
// that cannot be deciphered or a database error; 3 when the database
// cannot be opened; 11 when there is no stored password at all.
ORV_EXPORT bool WINAPI DBValidatePassword(DWORD dwPasswordFor, const WCHAR* pcwszPassword,
                                          BYTE* pbyExists, DWORD* pdwError);

// Releases a result of another export by its type code: 0 the
// std::vector<CUSTOM_APP_ENTRY> of GetCustomApplication, 1
// DC_GLOBAL_DEVICE_LIST, 2 DC_DEVTYPE_DEVICE_LIST, 3
// DC_COMPUTER_DEVICE_LIST, 4 std::vector<FIREWALL_EXCEPTION>, 5
// std::vector<std::string>; any other code releases the memory alone.
ORV_EXPORT void WINAPI FreePointerEx(void* pMemory, DWORD dwType);

// Appends every custom application with its signatures to the caller's
// list, read on a connection of its own. FALSE alone for a null pdwError;
// 1 for a null list; otherwise the code of the open or of the read.
ORV_EXPORT bool WINAPI DBGetGlobalCustomAppCtrlData(std::vector<CUSTOMIZED_APPLICATION>* pvtApps,
                                                    DWORD* pdwError);

// ---------------------------------------------------------------------------
// The exports that replace a global catalogue of "rizuvu.db" as a whole:
// the application-control catalogue (64), the web categories (65) and the
// device-control categories and device types (107).
//
// Each runs on a connection of its own in one "BEGIN IMMEDIATE
// TRANSACTION;": a failure rolls back and leaves the old catalogue whole,
// and no reader ever sees it half-built. Names are taken from the caller's
// wide fields up to their terminator, never past the field.

// Empties GlobalApplications, GlobalSubCategory and GlobalCategory and
// fills them from the three arrays (tables made when missing). A null
// array: FALSE with 1 (FALSE alone for a null pdwError); a database error:
// 1; a failed open or table creation keeps its code.
ORV_EXPORT bool WINAPI SetGlobalAppCtrlCategory(const GLOBAL_APPCTRL_CATEGORY* pCategories,
                                                DWORD dwCategoryCount,
                                                const GLOBAL_APPCTRL_SUBCATEGORY* pSubCategories,
                                                DWORD dwSubCategoryCount,
                                                const GLOBAL_APPCTRL_APPLICATION* pApplications,
                                                DWORD dwApplicationCount, DWORD* pdwError);

// Replaces GlobalWebCategory by the array; codes as above.
ORV_EXPORT bool WINAPI SetGlobalWebCategory(const GLOBAL_WEB_CATEGORY* pCategories,
                                            DWORD dwCount, DWORD* pdwError);

// Registers the device categories and their device types (ids and valid
// permissions; names stay a blank) with insert-or-replace, after making the
// device-control tables that are missing and resetting DcGlobalMisc. A
// device type 18 (Wi-Fi) clears the authorised access points of every
// policy. A null list: FALSE with 1; a database error: 1.
ORV_EXPORT bool WINAPI SetGlobalDevCategoryAndDevTypes(
    const std::vector<DC_DEVICE_CATEGORY>* pvtCategories, DWORD* pdwError);

// ---------------------------------------------------------------------------
// The custom applications of application control: one catalogue for the
// whole server in "rizuvu.db", AppCtrlCustomApps (one row an application)
// and AppCtrlCustomAppsSignature (the signatures of the applications known
// by signature, dwAppType 2). A policy selects an application only by its
// ApplicationId, in AppCtrlApps.
//
// Names, process names, paths and descriptions are stored as the blob text
// form of their UTF-16 units; signatures (49 bytes) and versions (260) whole.
// Equality tests compare those stored forms: names differing only in case
// are different applications.

// Gives the application the new entry's name, process name and CategoryId,
// when the old entry still matches its row in all six columns; an entry that
// no longer matches changes nothing and still succeeds (logged).
ORV_EXPORT bool WINAPI EditCustomApplication(CUSTOM_APP_ENTRY stOldCustmApp,
                                             CUSTOM_APP_ENTRY stNewCustmApp, DWORD* pdwError);

// Deletes every entry that still matches its row, with its signatures, in
// one transaction on a connection of its own; an entry that no longer
// matches is left alone (logged). Selections in AppCtrlApps stay.
ORV_EXPORT bool WINAPI DeleteCustomApplication(const std::vector<CUSTOM_APP_ENTRY>* pvtApps,
                                               DWORD* pdwError);

// The catalogue as entries, in a new vector released with FreePointerEx
// type 0. *ppvtApps gets the vector before anything is read, so a failed
// open still hands out an empty one; a database error releases it again
// (*ppvtApps null, 9). Without the catalogue table: TRUE, empty.
ORV_EXPORT bool WINAPI GetCustomApplication(std::vector<CUSTOM_APP_ENTRY>** ppvtApps,
                                            DWORD* pdwError);

// ---------------------------------------------------------------------------
// The DLP dictionaries: named keyword lists kept once for the server in
// DlpGlobalDictionary of "rizuvu.db", which policies select for DLP
// monitoring (DlpDictionarySettings), for their scheduled DLP scan
// (DlpSchdDictionarySettings) and the on-demand scan settings select by id
// (DlpODSettingIDs, SettingID 4). Names, descriptions and keywords are
// stored as the caller gives them ("\n" between keywords); KeywordCount is
// the caller's.
//
// A change of a dictionary that a policy uses gives the policy a new GUID
// in the same transaction, on a connection of the change's own; after the
// commit the policies are mirrored to MySQL, a failed mirror only logged.

// Every dictionary, in table order, in a new vector released with
// DlpFreeGlobalDictionaries. The vector is handed out before the table is
// read, so a failed read (9) still gives one. Without the table: TRUE, code
// 11 and an empty vector.
ORV_EXPORT bool WINAPI DlpGetGlobalDictionaries(std::vector<DLP_DICTIONARY_INFO>** ppvtDictionaries,
                                                DWORD* pdwError);

// Releases that vector and clears the caller's pointer.
ORV_EXPORT bool WINAPI DlpFreeGlobalDictionaries(std::vector<DLP_DICTIONARY_INFO>** ppvtDictionaries,
                                                 DWORD* pdwError);

// DictionaryId 0 adds a dictionary under the next free id: TRUE, code 0; a
// name already used, letter case aside, gives 10. Another id updates that
// dictionary: TRUE, code 14, and the policies monitoring it (DLP and
// dictionary monitoring on) get new GUIDs; an id not in the catalogue
// gives FALSE, 11. A database error gives 1; nothing of a failed call stays.
ORV_EXPORT bool WINAPI DlpAddDictionary(const DLP_DICTIONARY_INFO* pDictionary, DWORD* pdwError);

// Deletes the dictionary and every selection of it (DLP monitoring,
// scheduled scan, on-demand scan) in one transaction; the policies that
// monitored or scheduled-scanned it get new GUIDs. An id not in the
// catalogue is no error. Id 0 is refused.
ORV_EXPORT bool WINAPI DlpDeleteDictionary(DWORD dwDictionaryId, DWORD* pdwError);

// Writes the dictionary into a new export file (ExportType 3, prefix
// "dicex") whose path goes to the caller's buffer of dwCapacity characters;
// an id not in the catalogue gives a file with an empty dictionary table.
ORV_EXPORT bool WINAPI DlpExportDictionary(DWORD dwDictionaryId, WCHAR* pwszExportFile,
                                           DWORD dwCapacity, DWORD* pdwError);

// Adds the first dictionary of an export file, or updates the live one of
// the same name (exact comparison) under its live id; code 0 either way. A
// file from a newer product version is imported (the mismatch logged). An
// empty dictionary table imports nothing: TRUE, 0.
ORV_EXPORT bool WINAPI DlpImportDictionary(const WCHAR* pwszImportFile, DWORD* pdwError);

// ---------------------------------------------------------------------------
// The global default firewall rule list.

// Replaces the global default list (FirewallDefaultException,
// FirewallDefaultICMP) with pvtRules and the mapping of older exception
// names (FirewallExceptionMappingwithOld) with pvtMappings, in one
// transaction on a connection of its own: a failure leaves the previous
// defaults. FALSE: 1 (a null argument, a failed statement), the code of the
// open or of a table creation, 15 (a name not convertible to UTF-8).
ORV_EXPORT bool WINAPI SetDefaultFirewallException(
    const std::vector<FIREWALL_EXCEPTION>* pvtRules,
    const std::vector<FIREWALL_EXCEPTION_MAPPING>* pvtMappings, DWORD* pdwError);

// ---------------------------------------------------------------------------
// The device catalogue of device control ("rizuvu.db": DcGlobalDevices with
// its device types, DcEnumDevices for the devices clients reported that the
// catalogue lacks, DcGlobalMisc with their count) and what the policy import
// needs to merge the catalogue of an export file.
//
// The lists are allocated with new and stay with the caller once their
// address is stored, also when the call fails later; they are released by
// FreePointerEx (type 1 DC_GLOBAL_DEVICE_LIST, 2 DC_DEVTYPE_DEVICE_LIST, 3
// DC_COMPUTER_DEVICE_LIST). Error codes: 0 success, 1 invalid argument or
// an SQLite error of a writer, 9 an SQLite error of a reader, 10 only
// devices the catalogue has, 11 no record, 12 no free id, 14 nothing to
// add, 17 a USB device name the catalogue has.

// Adds the devices the catalogue lacks (types 3 and 5 become 14 in the
// caller's elements) and takes them out of the enumerated devices. TRUE
// when one was added; FALSE 10 when all were there already (committed);
// TRUE 14 for an empty vector; FALSE 17, nothing added, when a USB
// device's name is taken.
ORV_EXPORT bool WINAPI AddDeviceInfo(std::vector<DC_GLOBAL_DEVICE_INFO>* vtDeviceInfo,
                                     DWORD* pdwError);

// Removes the devices (by DeviceId) and every policy's exceptions for them.
ORV_EXPORT bool WINAPI DeleteDeviceInfo(std::vector<DC_GLOBAL_DEVICE_INFO>* vtDeviceInfo,
                                        DWORD* pdwError);

// Sets the devices' status (and the name, but for USB devices); a device
// that becomes unauthorised leaves every exception list.
ORV_EXPORT bool WINAPI ChangeDeviceInfo(std::vector<DC_GLOBAL_DEVICE_INFO>* vtDeviceInfo,
                                        DWORD* pdwError);

// The devices one computer reported: those the catalogue lacks join (or
// move to this computer in) DcEnumDevices; DcGlobalMisc takes the count and
// the time. Types 3 and 5 become 14 in the caller's elements.
ORV_EXPORT bool WINAPI DBWriteEnumeratedDevicesByComputer(
    std::vector<DC_DEVTYPE_DEVICE_INFO>* vtDeviceInfo, DWORD* pdwError);

// EnumDevCount and MergingTime of the last write; 11 before any.
ORV_EXPORT bool WINAPI GetEnumeratedDevicesInfo(DWORD* pdwEnumDevCount, int64_t* ptmMergingTime,
                                                DWORD* pdwError);

ORV_EXPORT bool WINAPI GetGlobalDevicesByName(DC_GLOBAL_DEVICE_LIST** ppList,
                                              const DC_DEVICE_FILTER* pcFilter, DWORD* pdwError);

ORV_EXPORT bool WINAPI GetGlobalDevicesByDeviceType(DC_DEVTYPE_DEVICE_LIST** ppList,
                                                    const DC_DEVICE_FILTER* pcFilter,
                                                    DWORD* pdwError);

ORV_EXPORT bool WINAPI GetGlobalDevicesByComputer(DC_COMPUTER_DEVICE_LIST** ppList,
                                                  const DC_DEVICE_FILTER* pcFilter,
                                                  DWORD* pdwError);

ORV_EXPORT bool WINAPI GetEnumeratedDevicesByName(DC_GLOBAL_DEVICE_LIST** ppList,
                                                  const DC_DEVICE_FILTER* pcFilter,
                                                  DWORD* pdwError);

ORV_EXPORT bool WINAPI GetEnumeratedDevicesByDeviceType(DC_DEVTYPE_DEVICE_LIST** ppList,
                                                        const DC_DEVICE_FILTER* pcFilter,
                                                        DWORD* pdwError);

ORV_EXPORT bool WINAPI GetEnumeratedDevicesByComputer(DC_COMPUTER_DEVICE_LIST** ppList,
                                                      const DC_DEVICE_FILTER* pcFilter,
                                                      DWORD* pdwError);

#endif
