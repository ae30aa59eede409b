// The users of an export file of web-console users (export 114), read and
// checked whole before the import writes the first of them: a file is
// taken as a whole or not at all.
#ifndef MIRELUND_ACADMNST_WEBUSERS_FILEUSERS_H
#define MIRELUND_ACADMNST_WEBUSERS_FILEUSERS_H

#include <string>
#include <vector>

namespace polsett {
class SectionCall;
}

// One user of the file, as the import writes it.
struct FILE_WEBCON_USER {
  std::u16string wstrName;  // decoded, to find the stored user
  std::string strNameText;  // Username as the file holds it, a new user's name
  std::string strGuid;      // a new user's
  std::string strPassword;  // the stored form: the cipher text's blob text
  int nType = 0;
  int nStatus = 0;
  std::string strEmail;
  std::string strTempPassword;
  int nTempPasswordAuthenticated = 0;
  int nAdminEmailSet = 0;
};

// Every user of the call's file whose UserType is not 0, in file order.
// False (the reason logged, code 1) when one of them cannot have come from
// a server:
// - a Username that is NULL, no blob text or longer than 1024 bytes;
// - a Password that is no text (NULL, a number, a blob); from "7.0" on one
//   that does not decipher with this server's key, before "7.0" a plain
//   text that is no blob text or longer than 520 bytes;
// - a UserType that is not an integer of the types a server gives (1 to 4);
// - a UserStatus, IsTempPwdAuthenticated or IsAdminEmailIdSet that is not
//   an integer of its one-byte field (0 to 255).
// The text columns (UserGUID, EmailId, TempPassword) take any value as its
// text, NULL as an empty text. Database errors throw.
bool ReadFileWebConUsers(polsett::SectionCall& call, bool bPasswordsPlain,
                         std::vector<FILE_WEBCON_USER>& vtUsers);

#endif
