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
#ifndef MIRELUND_POLSETT_DICTIONARY_H
#define MIRELUND_POLSETT_DICTIONARY_H

#include <platform/win32.h>

#include <vector>

#include "polsett/dlp/dlp_catalogue_records.h"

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

#endif
