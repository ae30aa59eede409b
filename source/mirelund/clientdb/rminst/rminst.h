// The remote installations of the agent: the machines to install (added by
// the web console or by directory synchronisation), their credentials with
// the passwords enciphered in the table, and the outcome of each
// installation.
//
// The records cross the library boundary with their strings and vectors
// (caller and library share one runtime), so they keep their natural
// alignment; lists handed out are deleted by the matching free export.
// Codes: 1 invalid argument or unexpected failure, 4 table missing, 7 a write
// failed, 9 database exception on a read, 11 no record or empty table.
#ifndef MIRELUND_CLIENTDB_RMINST_H
#define MIRELUND_CLIENTDB_RMINST_H

#include <platform/types.h>

#include <cstdint>
#include <string>
#include <vector>

struct RMINST_CREDENTIAL {
  std::string username;
  std::string password;  // plain in the records, enciphered in the table
};

// One rminst_clients row.
struct RMINST_CLIENT_INFO {
  int64_t client_id = 0;
  int64_t updated_time = 0;  // Unix seconds
  std::string machine_name;
  std::string domain_name;
  DWORD install_status = 1;  // 1: pending
  DWORD install_error_code = 0;
  WORD GroupId = 0;
  std::string group_name;
};

// One machine of a remote-installation request. Its group, directory-sync
// flag and address are the three outer fields; info.GroupId is not used.
struct RMINST_PENDING_CLIENT {
  std::vector<RMINST_CREDENTIAL> credentials;
  RMINST_CLIENT_INFO info;
  BYTE bADSyncClient = 0;  // 1: found by directory synchronisation
  WORD wGroupId = 0;
  DWORD dwIPAddress = 0;
};

using RMINST_CLIENT_LIST = std::vector<RMINST_PENDING_CLIENT>;

// The update and the delete select by dwSelector: 1 every machine of the
// directory-sync kind (pValue unused), 2 the machine of the int64_t
// client_id at pValue, 3 the machines of the kind whose install_status has
// a bit of the DWORD mask at pValue.
ORV_EXPORT bool WINAPI DBAddClientListToRmInstall(RMINST_CLIENT_LIST* pList, DWORD* pdwError);
ORV_EXPORT bool WINAPI DBUpdateRmInstallationStatus(DWORD dwSelector, void* pValue,
                                                    BYTE bADSyncClient, DWORD dwInstallStatus,
                                                    DWORD* pdwError, DWORD dwInstallErrorCode);
ORV_EXPORT bool WINAPI DBDeleteRmInstallData(DWORD dwSelector, void* pValue, BYTE bADSyncClient,
                                             DWORD* pdwError);
// The machines added through the web console.
ORV_EXPORT bool WINAPI DBGetClientListForRmInstall(std::vector<RMINST_CLIENT_INFO>** ppList,
                                                   DWORD* pdwError);
ORV_EXPORT bool WINAPI DBFreeClientListForRmInstall(std::vector<RMINST_CLIENT_INFO>* pList);
// The pending machines with their credentials deciphered.
ORV_EXPORT bool WINAPI DBGetPendingClientListForRmInstall(RMINST_CLIENT_LIST** ppList,
                                                          DWORD* pdwError);
ORV_EXPORT bool WINAPI DBFreePendingClientListForRmInstall(RMINST_CLIENT_LIST* pList);
// Drops the credential links of finished machines and unused credentials.
ORV_EXPORT bool WINAPI DBCleanRmInstallCredentials(DWORD* pdwError);
ORV_EXPORT bool WINAPI DBCheckMySqlConnectivity(DWORD* pdwError);

#endif
