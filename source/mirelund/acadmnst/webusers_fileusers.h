// The users of an export file of web-console users (export 114), read and
// checked whole before the import writes the first of them: a file is
// taken as a whole or not at all.
#ifndef MIRELUND_ACADMNST_WEBUSERS_FILEUSERS_H
#define MIRELUND_ACADMNST_WEBUSERS_FILEUSERS_H

#include <cstddef>
#include <deque>
#include <memory_resource>
#include <string_view>

namespace polsett {
class SectionCall;
}

// One user of the file, as the import writes it; its texts, each followed
// by a NUL, are kept by the list it belongs to.
struct FILE_WEBCON_USER {
  std::u16string_view wsvName;  // decoded, to find the stored user
  std::string_view svNameText;  // Username as the file holds it, a new user's name
  std::string_view svGuid;      // a new user's
  std::string_view svPassword;  // the stored form: the cipher text's blob text
  int nType = 0;
  int nStatus = 0;
  std::string_view svEmail;
  std::string_view svTempPassword;
  int nTempPasswordAuthenticated = 0;
  int nAdminEmailSet = 0;
};

// The users of a file in file order, and the memory that keeps them and
// their texts: a file of 10,000 users is kept in a few blocks rather than
// in 60,000 strings of their own, and freed as one with the list.
class CFileWebConUsers {
 public:
  using const_iterator = std::pmr::deque<FILE_WEBCON_USER>::const_iterator;

  CFileWebConUsers() = default;
  CFileWebConUsers(const CFileWebConUsers&) = delete;
  CFileWebConUsers& operator=(const CFileWebConUsers&) = delete;

  FILE_WEBCON_USER& Add() { return m_users.emplace_back(); }
  // A copy of the text, and a NUL after it, kept as long as the list.
  std::string_view Keep(std::string_view svText);
  std::u16string_view Keep(std::u16string_view wsvText);

  bool empty() const { return m_users.empty(); }
  size_t size() const { return m_users.size(); }
  const_iterator begin() const { return m_users.begin(); }
  const_iterator end() const { return m_users.end(); }

 private:
  std::pmr::monotonic_buffer_resource m_memory;
  std::pmr::deque<FILE_WEBCON_USER> m_users{&m_memory};
};

// Every user of the call's file whose UserType is not 0, in file order.
// False (the reason logged with the user's place in the file and the
// column, code 1) when one of them cannot have come from a server, or would
// be read back by the user list as another value than the file's:
// - a Username that is NULL, no blob text or longer than 1024 bytes;
// - a Password that is no text (NULL, a number, a blob); from "7.0" on one
//   that does not decipher with this server's key, before "7.0" a plain
//   text that is no blob text or longer than 520 bytes; either way a plain
//   text longer than the record's 99 characters;
// - a UserType that is not an integer of the types a server gives (1 to 4);
// - a UserStatus, IsTempPwdAuthenticated or IsAdminEmailIdSet that is not
//   an integer of its one-byte field (0 to 255);
// - a UserGUID or EmailId longer than its field (39 and 349 bytes), a
//   TempPassword longer than its 10 UTF-16 characters.
// The text columns (UserGUID, EmailId, TempPassword) take any other value
// as its text, NULL as an empty text. Database errors throw; pszStatement
// names the statement that was running.
bool ReadFileWebConUsers(polsett::SectionCall& call, bool bPasswordsPlain,
                         CFileWebConUsers& users, const char*& pszStatement);

#endif
