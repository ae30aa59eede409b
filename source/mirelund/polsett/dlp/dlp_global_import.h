// The DLP global lists of a policy export file (dictionaries, allowed
// applications, allowed domains, custom file types, allowed network
// shares) brought into the current "rizuvu.db" by the policy import,
// inside its transaction, in three steps:
// 1. GetDLPGlobalImportDataFromDB reads the file's lists (the file's ids);
// 2. AddDLPGlobalImportDataToDB merges them into the current database and
//    leaves each entry's current id (applications: also the name it stands
//    under) in the record;
// 3. ChangeDlpGlobalImportInfoInDB rewrites the lists and the policies'
//    selections of the file, attached to the current connection under a
//    schema name, to those ids.
// None opens, commits or rolls back a transaction: a failure leaves what
// was written to the caller's rollback.
#ifndef MIRELUND_POLSETT_DLP_GLOBAL_IMPORT_H
#define MIRELUND_POLSETT_DLP_GLOBAL_IMPORT_H

#include <platform/win32.h>

#include <string>
#include <vector>

#include "polsett/dlp/dlp_admnsett_records.h"
#include "wrappers/CppSQLite3.h"

// Reads every list whose table in the file has rows (a missing or empty
// table is skipped). Sets no code of its own: *pdwError holds what the
// last count or reader left (4 when the last table counted is missing).
BOOL GetDLPGlobalImportDataFromDB(CppSQLite3DB* source, DWORD* pdwError,
                                  DLP_GLOBAL_IMPORT_DATA* data);

// The readers: a database error gives 9. The dictionaries are appended
// (a NULL text logged and left empty); the other lists are emptied first,
// and a domain, file type or network share without a name is dropped.
BOOL GetDictionariesFromDB(CppSQLite3DB* source, std::vector<DLP_DICTIONARY_INFO>* vtDictionaries,
                           DWORD* pdwError);
BOOL GetDomainsFromDB(CppSQLite3DB* source, std::vector<DLP_ID_NAME_ENTRY>* vtDomains,
                      DWORD* pdwError);
BOOL GetExtensionsFromDB(CppSQLite3DB* source, std::vector<DLP_ID_NAME_ENTRY>* vtExtensions,
                         DWORD* pdwError);
BOOL GetApplicationsFromDB(CppSQLite3DB* source, std::vector<DLP_APP_WHITELIST_ENTRY>* vtApps,
                           DWORD* pdwError);
BOOL GetNetSharePathsFromDB(CppSQLite3DB* source,
                            std::vector<DLP_NETSHARE_WHITELIST_ENTRY>* vtNetShares,
                            DWORD* pdwError);

// Runs the merger of every list that holds entries; stops at the first
// that fails.
BOOL AddDLPGlobalImportDataToDB(DLP_GLOBAL_IMPORT_DATA* data, DWORD* pdwError,
                                CppSQLite3DB* current);

// The mergers: each entry is looked up by its key, letter case aside
// (dictionary and domain, file type name, path: the name; application: its
// identifier). Found, it takes the current id (a dictionary overwrites the
// current one's content, a network share its flag; an application takes
// the current name); else it gets the next free id and is inserted (an
// application whose name is taken as "<name>_<n>"). A missing table is
// created. A database error gives 9 (dictionaries: 1).
BOOL AddDictionariesToDB(CppSQLite3DB* current, std::vector<DLP_DICTIONARY_INFO>* vtDictionaries,
                         DWORD* pdwError);
BOOL AddDomainsToDB(CppSQLite3DB* current, std::vector<DLP_ID_NAME_ENTRY>* vtDomains,
                    DWORD* pdwError);
BOOL AddExtensionsToDB(CppSQLite3DB* current, std::vector<DLP_ID_NAME_ENTRY>* vtExtensions,
                       DWORD* pdwError);
BOOL AddApplicationsToDB(CppSQLite3DB* current, std::vector<DLP_APP_WHITELIST_ENTRY>* vtApps,
                         DWORD* pdwError);
BOOL AddNetworkShareToDB(CppSQLite3DB* current,
                         std::vector<DLP_NETSHARE_WHITELIST_ENTRY>* vtNetShares, DWORD* pdwError);

// Runs the remapper of every list that holds entries; stops at the first
// that fails. strSchema names the attached file.
BOOL ChangeDlpGlobalImportInfoInDB(DLP_GLOBAL_IMPORT_DATA* data, CppSQLite3DB* current,
                                   const std::string& strSchema, DWORD* pdwError);

// The remappers: the file's list is rewritten with the entries and their
// current ids; its selections (custom file types: category 5 only) are
// re-keyed from each entry's id in the file to its current one, in the
// order read, and a selection of an id no entry had is dropped. An
// application without identifier gives 1, a database error (an entry the
// file does not hold included) 9.
BOOL ChangeDictionariesInfoInDB(const std::string& strSchema,
                                std::vector<DLP_DICTIONARY_INFO>* vtDictionaries,
                                CppSQLite3DB* current, DWORD* pdwError);
BOOL ChangeDomainsInfoInDB(const std::string& strSchema, std::vector<DLP_ID_NAME_ENTRY>* vtDomains,
                           CppSQLite3DB* current, DWORD* pdwError);
BOOL ChangeExtensionsInfoInDB(const std::string& strSchema,
                              std::vector<DLP_ID_NAME_ENTRY>* vtExtensions, CppSQLite3DB* current,
                              DWORD* pdwError);
BOOL ChangeApplicationsInfoInDB(const std::string& strSchema,
                                std::vector<DLP_APP_WHITELIST_ENTRY>* vtApps,
                                CppSQLite3DB* current, DWORD* pdwError);
BOOL ChangeNetworkShareInfoInDB(const std::string& strSchema,
                                std::vector<DLP_NETSHARE_WHITELIST_ENTRY>* vtNetShares,
                                CppSQLite3DB* current, DWORD* pdwError);

#endif
