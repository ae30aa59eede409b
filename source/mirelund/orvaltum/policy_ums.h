// The update managers in the update URL lists of the policies in
// "rizuvu.db" and in policy imports, with the MySQL side data of an import.
#ifndef MIRELUND_ORVALTUM_POLICY_UMS_H
#define MIRELUND_ORVALTUM_POLICY_UMS_H

#include <platform/win32.h>

#include <vector>

#include "orvaltum/records.h"

class CppMySqlDB;
class CppSQLite3DB;

// Appends the update managers, in list order, to the UpdateURLs list of
// every policy but 0 that has update settings, and re-GUIDs the policies in
// update mode 4; one transaction. FALSE: 11 empty list, 9 SQLite failure
// (nothing written), or the code of the open.
bool AddUMInfoListToPolicies(const std::vector<UM_BASIC_INFO>& vtUmList, DWORD* pdwError);
// byDeleteMode 0: carries new names and URLs into the policies' rows;
// otherwise deletes the rows of the listed GUIDs. Either way every policy in
// update mode 4 gets a new GUID when something may have changed.
bool UpdateUMInfoListToPolicies(const std::vector<UM_BASIC_INFO>& vtUmList, DWORD* pdwError,
                                BYTE byDeleteMode);
// Every added update manager (the list is cleared first). FALSE with 11
// when there is none, 9 on a query failure, or the code of the open.
bool GetUMBasicInfoList(std::vector<UM_BASIC_INFO>& vtUmList, DWORD* pdwError);
// Enters the update managers of an import file into um_master (on the
// caller's open handle) and lists them as they now stand there.
bool ImportUMBasicInfoList(std::vector<UM_BASIC_INFO>& vtUmList, DWORD* pdwError,
                           CppSQLite3DB* pImportDB, CppMySqlDB* pHandle, BYTE* pbyFromGlobalUrls);
bool GetSetImportPolicyMySQLData(IMPORT_POL_MYSQL_DATA* pImportPolMysqlData, DWORD* pdwError,
                                 CppSQLite3DB* pImportDB);
// The firewall's direction words, resource strings 3167 (inbound) and 3168
// (outbound) of dorwin, into buffers of 260 characters. FALSE with 1 when
// the library or a string cannot be loaded (logged).
bool LoadDirectionTexts(WCHAR* pwszInbound, WCHAR* pwszOutbound, DWORD* pdwError);

#endif
