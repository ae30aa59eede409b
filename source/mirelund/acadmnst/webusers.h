// The web-console users in WebConUsers: one row a user, keyed by the blob
// text of the user name, which is matched without regard to the case of
// ASCII letters. Used by the settings store (module 6) and by the export
// and import of users.
#ifndef MIRELUND_ACADMNST_WEBUSERS_H
#define MIRELUND_ACADMNST_WEBUSERS_H

#include <platform/types.h>

#include <cstddef>
#include <string>

#include "acadmnst/records.h"
#include "wrappers/CppSQLite3.h"

// Characters of the buffer GetUserNameFromDB fills, terminator included.
constexpr size_t kStoredUserNameChars = 512;

// A user name as one row holds it.
struct STORED_USER_NAME {
  std::string strBlobText;  // the column's text, as SQL compares it
  std::u16string wstrName;
};

enum class UserMatch { Found, NoUsers, NoMatch };

// The first user in UserType order whose name equals wstrWanted without
// regard to ASCII case. SQLite errors throw CppSQLite3Exception.
UserMatch FindStoredUserName(CppSQLite3DB* pDB, const std::u16string& wstrWanted,
                             STORED_USER_NAME& stored);

// The stored form of a user name into a buffer of kStoredUserNameChars.
// Error 1 when there are no users or none of that name.
bool GetUserNameFromDB(WCHAR* pwszStoredName, const WCHAR* pcwszWanted, CppSQLite3DB* pDB,
                       DWORD* pdwError);

// Reads module 6 into the allocated record (one user or a list, by the
// filter). Error 15 when the named user is not there, 1 without users.
bool GetWebConUsers(CppSQLite3DB* pDB, void* pRecord, const HESTORIL_FILTER* pFilter,
                    DWORD* pdwError);
// Copies the rows of a user query: one user, or a list without the lock
// state (LockTime and LoginAttempts 0).
bool CopyWebConUsers(void* pRecord, bool bSingleRow, CppSQLite3Table& tbl);

// Writes module 6 inside the caller's transaction, WebConUsers created:
// one user by sub-type when the filter addresses one, else the whole list.
bool SetWebConUsers(CppSQLite3DB* pDB, const HESTORIL_FILTER* pFilter, const void* pRecord,
                    DWORD dwSubType, DWORD* pdwError);

#endif
