// The exports of the administrator settings: the store over "hestoril.db"
// (exports 60 to 62), the web-console users carried between servers in an
// export file, and the settings kept in the MySQL database (redirection and
// auto-reboot marks, security key values, patch-management servers). Their
// records are acadmnst/records.h.
#ifndef MIRELUND_ACADMNST_H
#define MIRELUND_ACADMNST_H

#include <platform/win32.h>

#include <string>
#include <vector>

#include "acadmnst/records.h"
#include "shared/errors.h"

// ---------------------------------------------------------------------------
// The store over "hestoril.db".

// Export 60: reads one module into a record the store allocates; hand it
// back through DBFreeACAdminSetting with the same module and filter.
ORV_EXPORT bool WINAPI DBGetACAdminSetting(DWORD dwModuleId, HESTORIL_FILTER* pcFilter,
                                           BYTE bSubType, void** ppOut, DWORD* pdwError);
// Export 61: writes one module's record; the caller keeps the record.
ORV_EXPORT bool WINAPI DBSetACAdminSetting(DWORD dwModuleId, HESTORIL_FILTER* pcFilter,
                                           void* pRecord, DWORD dwSubType, DWORD* pdwError);
// Export 62: frees a record DBGetACAdminSetting gave out.
ORV_EXPORT bool WINAPI DBFreeACAdminSetting(DWORD dwModuleId, HESTORIL_FILTER* pcFilter,
                                            void* pRecord, DWORD* pdwError);

// ---------------------------------------------------------------------------
// The web-console users carried between servers in an export file
// (ExportType 5, prefix "userex"; see acpolset/exportdb.h). Users of
// UserType 0, the server's own administrators, never leave a server and are
// never changed by a file.

// Every user of "hestoril.db" whose UserType is not 0, rows as stored, into
// a new export file whose path goes to the caller's buffer of dwCapacity
// characters. Codes as the settings exports (acpolset/acpolset.h).
ORV_EXPORT bool WINAPI DBExportWebConUser(WCHAR* pwszExportFile, DWORD dwCapacity,
                                          DWORD* pdwError);

// Adds the file's users to "hestoril.db", or updates a stored user of the
// same name (ASCII letters matched without regard to case; the stored name
// kept), the whole file in one transaction: it is imported whole or not at
// all. A new user gets PendingTask 32, an updated one 64 (its lock state
// kept). Passwords of files from before "7.0" arrive in plain text and are
// stored encrypted. A stored user of UserType 0 is left as it is (logged).
// The file is only read, never made: a missing path gives 4. Other codes:
// 1 bad argument, wrong type, an SQL error, or a user that cannot have come
// from a server (see webusers_fileusers.h: a name over 1024 bytes, a
// password that is no text or does not decipher, a UserType other than 1
// to 4, an integer past its field), found before anything is written; 11
// no marker row; 15 UTF-8; 16 a file from a newer product; OpenDatabase's
// codes.
ORV_EXPORT bool WINAPI DBImportWebConUser(const WCHAR* pwszImportFile, DWORD* pdwError);

// ---------------------------------------------------------------------------
// The settings kept in the MySQL database.

// Applies the four GUID lists to the redirection (16) and auto-reboot (128)
// bits in one transaction: removals first, then additions.
ORV_EXPORT bool WINAPI DBSetRedirectionClientList(std::vector<std::string>* pvtAddRedirection,
                                                  std::vector<std::string>* pvtRemoveRedirection,
                                                  std::vector<std::string>* pvtAddAutoReboot,
                                                  std::vector<std::string>* pvtRemoveAutoReboot,
                                                  DWORD* pdwError);

// Stores (inserts or replaces) the value of a key id, encrypted by the
// server under the installation's AES key.
ORV_EXPORT bool WINAPI DBSetORVSecurityKey(int nKeyId, const char* pszValue, DWORD* pdwError);
// The decrypted value of a key id in a new buffer of
// ORV_SECURITY_KEY_BUFFER_SIZE bytes, released with DBFreeOrvSecurityKey.
ORV_EXPORT bool WINAPI DBGetORVSecurityKey(int nKeyId, char** ppszValue, DWORD* pdwError);
ORV_EXPORT void WINAPI DBFreeOrvSecurityKey(char* pszValue);

// The patch-management servers but the built-in "default" one.
ORV_EXPORT bool WINAPI DBGetAdmnPatchMgmtServers(std::vector<PATCH_SERVER_INFO>* pvtServers,
                                                 DWORD* pdwError);
// Restarts the download of patches once when a selected language is new to
// the server.
ORV_EXPORT bool WINAPI DBResetPatchDownloadStatus(PM_LANGUAGE_SELECTION* pSelection,
                                                  DWORD* pdwError);

#endif
