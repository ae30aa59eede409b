// Reading the users of an export file of web-console users: every value is
// held against what a server stores before the import writes anything.
#include "acadmnst/webusers_fileusers.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "acadmnst/records.h"
#include "acadmnst/widetext.h"
#include "acpolset/acpolset.h"
#include "internal/internal.h"
#include "shared/dbcipher.h"
#include "shared/textconv.h"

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

// The user list reads a user into its record (WEBCON_USER_INFO) and cuts a
// text to the field: a longer text would come back as another value (a
// password that no longer logs in). The fields' own lengths, without the
// terminator.
constexpr size_t kMaxPasswordUnits = WIDE_CHARS(WEBCON_USER_INFO::Password) - 1;

// A text column and the field it is read into: its bytes, or its UTF-16
// units once converted.
struct TextField {
  const char* pszColumn;
  size_t nMax;
  bool bUtf16Units;
};

constexpr TextField kGuidField{"UserGUID", sizeof(WEBCON_USER_INFO::UserGUID) - 1, false};
constexpr TextField kEmailField{"EmailId", sizeof(WEBCON_USER_INFO::EmailId) - 1, false};
constexpr TextField kTempPasswordField{"TempPassword",
                                       WIDE_CHARS(WEBCON_USER_INFO::TempPassword) - 1, true};

// The columns the import reads, at these places of the file's rows; a
// file of a release before the e-mail columns lacks the last four. A user
// without a type is read, and refused, rather than left out.
enum UserColumn {
  kName,
  kGuid,
  kPassword,
  kType,
  kStatus,
  kEmail,
  kTempPassword,
  kTempAuthenticated,
  kAdminEmailSet
};
constexpr char kOlderFileUsers[] =
    "select Username, UserGUID, Password, UserType, UserStatus from WebConUsers where UserType "
    "is not 0;";
constexpr char kFileUsers[] =
    "select Username, UserGUID, Password, UserType, UserStatus, EmailId, TempPassword, "
    "IsTempPwdAuthenticated, IsAdminEmailIdSet from WebConUsers where UserType is not 0;";

// The wide text of a blob text of at most cbMax bytes; false for a longer
// or a malformed one.
bool BoundedWideText(const char* pszBlobText, size_t cbMax, std::u16string& wstrText) {
  try {
    return WideFromBoundedBlobText(pszBlobText, cbMax, wstrText);
  } catch (const CppSQLite3Exception&) {
    return false;
  }
}

// The stored passwords of a file from "7.0" on, checked under one reading
// of the key; one password's buffers are reused for the next.
class CPasswordCheck {
 public:
  // The UTF-16 units of the plain text the user list would read back;
  // false when the blob text holds no cipher text of this server's key.
  bool PlainUnits(const char* pszStored, size_t& cchPlain) {
    return BoundedWideText(pszStored, SIZE_MAX, m_wstrCipher) &&
           m_decipher.PlainUnits(m_wstrCipher.c_str(), cchPlain);
  }

 private:
  CDecipherRun m_decipher;
  std::u16string m_wstrCipher;
};

// The file's rows as they are read: where their users go, and what is kept
// from row to row (the room a name is decoded in, the check of the
// passwords: null for a file of plain passwords).
struct FileRows {
  SectionCall& call;
  const CppSQLite3Query& rows;
  bool bEmailColumns;
  CFileWebConUsers& users;
  CPasswordCheck* pCheck;
  std::u16string wstrName;
};

// Logs why the file's nUser-th user (from 1) cannot be imported; code 1.
bool Refuse(SectionCall& call, size_t nUser, const char* pszWhy) {
  call.Log(DBLOG_ERROR, "User %zu of the file: %s; the file is not imported.", nUser, pszWhy);
  call.SetError(ERR_MIRELUND_INVALID_PARAM);
  return false;
}

// A text column's value as its text (NULL: an empty text), when it fits
// the field the user list reads it into.
bool ReadText(FileRows& file, size_t nUser, int nColumn, const TextField& field,
              std::string_view& svText) {
  const char* pszText = file.rows.fieldText(nColumn);
  const std::string_view svFile = pszText != nullptr ? pszText : "";
  // No text has more UTF-16 units than bytes.
  size_t nLength = svFile.size();
  if (nLength > field.nMax && field.bUtf16Units && !Utf16Length(pszText, nLength))
    nLength = SIZE_MAX;
  if (nLength > field.nMax) {
    const std::string strWhy = std::string(field.pszColumn) + " is longer than " +
                               std::to_string(field.nMax) +
                               (field.bUtf16Units ? " characters" : " bytes");
    return Refuse(file.call, nUser, strWhy.c_str());
  }
  svText = file.users.Keep(svFile);
  return true;
}

// An integer column's value when it is an integer from llLowest to
// llHighest.
bool IntegerOf(const CppSQLite3Query& rows, int nColumn, int64_t llLowest, int64_t llHighest,
               int& nValue) {
  int64_t llValue = 0;
  if (!rows.integerField(nColumn, llValue) || llValue < llLowest || llValue > llHighest)
    return false;
  nValue = static_cast<int>(llValue);
  return true;
}

// The stored form of a plain-text password of an older file.
bool EncryptPlainPassword(FileRows& file, size_t nUser, const char* pszPlain,
                          std::string_view& svPassword) {
  std::u16string wstrPlain;
  if (!BoundedWideText(pszPlain, kMaxPlainPasswordBytes, wstrPlain))
    return Refuse(file.call, nUser, "Password is no blob text of at most 520 bytes");
  wstrPlain.resize(std::min(wstrPlain.size(), wstrPlain.find(u'\0')));
  if (wstrPlain.size() > kMaxPasswordUnits) {
    WipeText(wstrPlain);
    return Refuse(file.call, nUser, "Password is longer than 99 characters");
  }
  std::u16string wstrCipher;
  const bool bEncrypted = EncryptDataW(wstrPlain.c_str(), wstrCipher);
  WipeText(wstrPlain);
  if (!bEncrypted) {
    file.call.Log(DBLOG_ERROR, "EncryptDataW() Failed.");
    file.call.SetError(ERR_MIRELUND_INVALID_PARAM);
    return false;
  }
  svPassword = file.users.Keep(EncodeWideText(wstrCipher));
  return true;
}

// Every server writes a password as a text: from "7.0" on the cipher text,
// taken as it is (one that does not decipher would make the whole user
// list unreadable), before that the plain text, enciphered here.
bool ReadPassword(FileRows& file, size_t nUser, std::string_view& svPassword) {
  if (file.rows.typeOfField(kPassword) != SQLITE_TEXT)
    return Refuse(file.call, nUser, "Password is not a text");
  const char* pszStored = file.rows.fieldText(kPassword);
  if (file.pCheck == nullptr) return EncryptPlainPassword(file, nUser, pszStored, svPassword);
  size_t cchPlain = 0;
  if (!file.pCheck->PlainUnits(pszStored, cchPlain))
    return Refuse(file.call, nUser, "Password is not a cipher text of this server");
  if (cchPlain > kMaxPasswordUnits)
    return Refuse(file.call, nUser, "Password is longer than 99 characters");
  svPassword = file.users.Keep(pszStored);
  return true;
}

bool ReadName(FileRows& file, size_t nUser, FILE_WEBCON_USER& user) {
  const char* pszName = file.rows.fieldText(kName);
  if (pszName == nullptr) return Refuse(file.call, nUser, "Username is NULL");
  if (!BoundedWideText(pszName, kMaxNameBytes, file.wstrName))
    return Refuse(file.call, nUser, "Username is no blob text of at most 1024 bytes");
  user.svNameText = file.users.Keep(pszName);
  user.wsvName = file.users.Keep(file.wstrName);
  return true;
}

// The integers of the row; a type that is not a server's would make an
// administrator of the user (type 0) or a user of no known rights.
bool ReadIntegers(FileRows& file, size_t nUser, FILE_WEBCON_USER& user) {
  const CppSQLite3Query& rows = file.rows;
  if (!IntegerOf(rows, kType, kLowestFileUserType, kHighestUserType, user.nType))
    return Refuse(file.call, nUser, "UserType is not an integer from 1 to 4");
  if (!IntegerOf(rows, kStatus, 0, kByteHighest, user.nStatus))
    return Refuse(file.call, nUser, "UserStatus is not an integer from 0 to 255");
  if (!file.bEmailColumns) return true;  // an older file: both flags 0
  if (!IntegerOf(rows, kTempAuthenticated, 0, kByteHighest, user.nTempPasswordAuthenticated))
    return Refuse(file.call, nUser, "IsTempPwdAuthenticated is not an integer from 0 to 255");
  if (!IntegerOf(rows, kAdminEmailSet, 0, kByteHighest, user.nAdminEmailSet))
    return Refuse(file.call, nUser, "IsAdminEmailIdSet is not an integer from 0 to 255");
  return true;
}

bool ReadUser(FileRows& file, size_t nUser, FILE_WEBCON_USER& user) {
  if (!ReadName(file, nUser, user) || !ReadIntegers(file, nUser, user) ||
      !ReadPassword(file, nUser, user.svPassword) ||
      !ReadText(file, nUser, kGuid, kGuidField, user.svGuid))
    return false;
  if (!file.bEmailColumns) return true;  // an older file: empty texts
  return ReadText(file, nUser, kEmail, kEmailField, user.svEmail) &&
         ReadText(file, nUser, kTempPassword, kTempPasswordField, user.svTempPassword);
}

template <class Char>
std::basic_string_view<Char> KeepIn(std::pmr::memory_resource& memory,
                                    std::basic_string_view<Char> svText) {
  Char* pCopy =
      static_cast<Char*>(memory.allocate((svText.size() + 1) * sizeof(Char), alignof(Char)));
  std::copy(svText.begin(), svText.end(), pCopy);
  pCopy[svText.size()] = Char();
  return {pCopy, svText.size()};
}

}  // namespace

std::string_view CFileWebConUsers::Keep(std::string_view svText) {
  return KeepIn(m_memory, svText);
}

std::u16string_view CFileWebConUsers::Keep(std::u16string_view wsvText) {
  return KeepIn(m_memory, wsvText);
}

bool ReadFileWebConUsers(SectionCall& call, bool bPasswordsPlain, CFileWebConUsers& users,
                         const char*& pszStatement) {
  pszStatement = "select * from WebConUsers where 0;";
  const bool bEmailColumns = call.Db().runQuery(pszStatement).hasField("EmailId");
  pszStatement = bEmailColumns ? kFileUsers : kOlderFileUsers;
  CppSQLite3Query rows = call.Db().runQuery(pszStatement);
  if (rows.atEnd()) {
    call.Log(DBLOG_INFO, "TABLE_NAME_WEB_CONSOLE_USERS table is empty.");
    return true;
  }
  if (bEmailColumns) call.Log(DBLOG_DEBUG, "WEBCON_USERS_COL_EMAIL_ID column is exist.");
  CPasswordCheck check;
  FileRows file{call, rows, bEmailColumns, users, bPasswordsPlain ? nullptr : &check, {}};
  for (; !rows.atEnd(); rows.nextRow()) {
    FILE_WEBCON_USER& user = users.Add();
    if (!ReadUser(file, users.size(), user)) return false;
  }
  return true;
}
