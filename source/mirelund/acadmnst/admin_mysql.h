// The administrator settings kept in the MySQL database: the redirection
// and auto-reboot marks of endpoints, the stored security key values and
// the patch-management servers with the reset of their patch downloads.
#ifndef MIRELUND_ACADMNST_ADMIN_MYSQL_H
#define MIRELUND_ACADMNST_ADMIN_MYSQL_H

#include <platform/win32.h>

#include <cstdint>
#include <string>
#include <vector>

#include "internal/patchsrv.h"
#include "shared/errors.h"

// The reader's buffer: a value of at most 69 bytes and its terminator.
#define ORV_SECURITY_KEY_BUFFER_SIZE 70

// A language the administrator is offered for patch downloads. Holds a
// std::string, so it keeps natural alignment in member order.
struct PM_LANGUAGE_ENTRY {
  int32_t language_id = 0;    // pm_sync_languages.language_id
  std::string language_name;  // for the log only
  uint8_t selected = 0;       // 1: selected by the administrator
};

// The administrator's language choice for one patch server.
struct PM_LANGUAGE_SELECTION {
  std::string pm_server_guid;
  std::vector<PM_LANGUAGE_ENTRY> languages;
};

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
