// Reading the users of an export file of web-console users: every value is
// held against what a server stores before the import writes anything.
#include "acadmnst/webusers_fileusers.h"

#include <algorithm>
#include <cstdint>

#include "acadmnst/widetext.h"
#include "acpolset/acpolset.h"
#include "internal/internal.h"
#include "shared/dbcipher.h"

using polsett::SectionCall;

namespace {

// The buffers the users of older releases were read into: a longer text
// cannot have come from them.
constexpr size_t kMaxNameBytes = 1024;
constexpr size_t kMaxPlainPasswordBytes = 520;

// The user types a server gives its web-console users (1 and 4
// administrators, 3 read-only). Type 0, the server's own administrator,
// never leaves a server: the file's rows of that type are not read.
constexpr int64_t kLowestFileUserType = 1;
constexpr int64_t kHighestUserType = 4;
// UserStatus and the two flags are one-byte fields of the user record.
constexpr int64_t kByteHighest = 0xFF;

// The columns of the file's rows, found on its first row.
struct UserColumns {
  int nName, nGuid, nPassword, nType, nStatus;
  int nEmail = -1, nTempPassword = -1, nTempAuthenticated = -1, nAdminEmailSet = -1;
};

UserColumns FindColumns(const CppSQLite3Query& rows, bool bEmailColumns) {
  UserColumns columns{rows.indexOfField("Username"), rows.indexOfField("UserGUID"),
                      rows.indexOfField("Password"), rows.indexOfField("UserType"),
                      rows.indexOfField("UserStatus")};
  if (bEmailColumns) {
    columns.nEmail = rows.indexOfField("EmailId");
    columns.nTempPassword = rows.indexOfField("TempPassword");
    columns.nTempAuthenticated = rows.indexOfField("IsTempPwdAuthenticated");
    columns.nAdminEmailSet = rows.indexOfField("IsAdminEmailIdSet");
  }
  return columns;
}

// Logs why the file's nUser-th user (from 1) cannot be imported; code 1.
bool Refuse(SectionCall& call, size_t nUser, const char* pszWhy) {
  call.Log(DBLOG_ERROR, "User %zu of the file: %s; the file is not imported.", nUser, pszWhy);
  call.SetError(ERR_MIRELUND_INVALID_PARAM);
  return false;
}

// A text column's value as its text; NULL gives an empty text.
std::string TextOf(const CppSQLite3Query& rows, int nColumn) {
  const char* pszText = rows.fieldText(nColumn);
  return pszText != nullptr ? pszText : "";
}

// An integer column's value when it is an integer from llLowest to
// llHighest.
bool IntegerOf(const CppSQLite3Query& rows, int nColumn, int64_t llLowest, int64_t llHighest,
               int& nValue) {
  if (rows.typeOfField(nColumn) != SQLITE_INTEGER) return false;
  const int64_t llValue = rows.getInt64Field(nColumn);
  if (llValue < llLowest || llValue > llHighest) return false;
  nValue = static_cast<int>(llValue);
  return true;
}

// The wide text of a blob text of at most cbMax bytes; false for a longer
// or a malformed one.
bool BoundedWideText(const char* pszBlobText, size_t cbMax, std::u16string& wstrText) {
  try {
    return WideFromBoundedBlobText(pszBlobText, cbMax, wstrText);
  } catch (const CppSQLite3Exception&) {
    return false;
  }
}

// True when the user list can read the stored password back: its blob
// text holds a cipher text of this server's key.
bool Decipherable(const CDecipherRun& decipher, const char* pszStored) {
  std::u16string wstrCipher;
  if (!BoundedWideText(pszStored, SIZE_MAX, wstrCipher)) return false;
  std::u16string wstrPlain;
  const bool bDeciphered = decipher.DecryptW(wstrCipher.c_str(), wstrPlain);
  WipeText(wstrPlain);
  return bDeciphered;
}

// The stored form of a plain-text password of an older file.
bool EncryptPlainPassword(SectionCall& call, size_t nUser, const char* pszPlain,
                          std::string& strPassword) {
  std::u16string wstrPlain;
  if (!BoundedWideText(pszPlain, kMaxPlainPasswordBytes, wstrPlain))
    return Refuse(call, nUser, "Password is no blob text of at most 520 bytes");
  wstrPlain.resize(std::min(wstrPlain.size(), wstrPlain.find(u'\0')));
  std::u16string wstrCipher;
  const bool bEncrypted = EncryptDataW(wstrPlain.c_str(), wstrCipher);
  WipeText(wstrPlain);
  if (!bEncrypted) {
    call.Log(DBLOG_ERROR, "EncryptDataW() Failed.");
    call.SetError(ERR_MIRELUND_INVALID_PARAM);
    return false;
  }
  strPassword = EncodeWideText(wstrCipher);
  return true;
}

// Every server writes a password as a text: from "7.0" on the cipher text,
// taken as it is (one that does not decipher would make the whole user
// list unreadable), before that the plain text, enciphered here.
bool ReadPassword(SectionCall& call, size_t nUser, const CppSQLite3Query& rows, int nColumn,
                  const CDecipherRun* pDecipher, std::string& strPassword) {
  if (rows.typeOfField(nColumn) != SQLITE_TEXT)
    return Refuse(call, nUser, "Password is not a text");
  const char* pszStored = rows.fieldText(nColumn);
  if (pDecipher == nullptr) return EncryptPlainPassword(call, nUser, pszStored, strPassword);
  if (!Decipherable(*pDecipher, pszStored))
    return Refuse(call, nUser, "Password is not a cipher text of this server");
  strPassword = pszStored;
  return true;
}

bool ReadName(SectionCall& call, size_t nUser, const CppSQLite3Query& rows, int nColumn,
              FILE_WEBCON_USER& user) {
  if (rows.typeOfField(nColumn) == SQLITE_NULL) return Refuse(call, nUser, "Username is NULL");
  user.strNameText = rows.fieldText(nColumn);
  if (!BoundedWideText(user.strNameText.c_str(), kMaxNameBytes, user.wstrName))
    return Refuse(call, nUser, "Username is no blob text of at most 1024 bytes");
  return true;
}

// The integers of the row; a type that is not a server's would make an
// administrator of the user (type 0) or a user of no known rights.
bool ReadIntegers(SectionCall& call, size_t nUser, const CppSQLite3Query& rows,
                  const UserColumns& columns, FILE_WEBCON_USER& user) {
  if (!IntegerOf(rows, columns.nType, kLowestFileUserType, kHighestUserType, user.nType))
    return Refuse(call, nUser, "UserType is not an integer from 1 to 4");
  if (!IntegerOf(rows, columns.nStatus, 0, kByteHighest, user.nStatus))
    return Refuse(call, nUser, "UserStatus is not an integer from 0 to 255");
  if (columns.nEmail < 0) return true;  // an older file: both flags 0
  if (!IntegerOf(rows, columns.nTempAuthenticated, 0, kByteHighest,
                 user.nTempPasswordAuthenticated))
    return Refuse(call, nUser, "IsTempPwdAuthenticated is not an integer from 0 to 255");
  if (!IntegerOf(rows, columns.nAdminEmailSet, 0, kByteHighest, user.nAdminEmailSet))
    return Refuse(call, nUser, "IsAdminEmailIdSet is not an integer from 0 to 255");
  return true;
}

// pDecipher: null for a file of plain passwords.
bool ReadUser(SectionCall& call, size_t nUser, const CppSQLite3Query& rows,
              const UserColumns& columns, const CDecipherRun* pDecipher, FILE_WEBCON_USER& user) {
  if (!ReadName(call, nUser, rows, columns.nName, user) ||
      !ReadIntegers(call, nUser, rows, columns, user) ||
      !ReadPassword(call, nUser, rows, columns.nPassword, pDecipher, user.strPassword))
    return false;
  user.strGuid = TextOf(rows, columns.nGuid);
  if (columns.nEmail >= 0) {
    user.strEmail = TextOf(rows, columns.nEmail);
    user.strTempPassword = TextOf(rows, columns.nTempPassword);
  }
  return true;
}

}  // namespace

bool ReadFileWebConUsers(SectionCall& call, bool bPasswordsPlain,
                         std::vector<FILE_WEBCON_USER>& vtUsers) {
  // A user without a type is read, and refused, rather than left out.
  CppSQLite3Query rows = call.Db().runQuery(
      call.Format("select * from WebConUsers where UserType is not %d;", {0}).c_str());
  if (rows.atEnd()) {
    call.Log(DBLOG_INFO, "TABLE_NAME_WEB_CONSOLE_USERS table is empty.");
    return true;
  }
  const bool bEmailColumns = IsColumnExists(&call.Db(), "WebConUsers", "EmailId");
  if (bEmailColumns) call.Log(DBLOG_DEBUG, "WEBCON_USERS_COL_EMAIL_ID column is exist.");
  const UserColumns columns = FindColumns(rows, bEmailColumns);
  const CDecipherRun decipher;
  for (; !rows.atEnd(); rows.nextRow()) {
    FILE_WEBCON_USER& user = vtUsers.emplace_back();
    if (!ReadUser(call, vtUsers.size(), rows, columns, bPasswordsPlain ? nullptr : &decipher,
                  user))
      return false;
  }
  return true;
}
