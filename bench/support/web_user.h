// A web-console user as the console makes one: a name, a GUID, a password
// and an e-mail address told apart by the user's index.
#ifndef ORV_BENCH_WEB_USER_H
#define ORV_BENCH_WEB_USER_H

#include <platform/text.h>
#include <platform/win32.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "acadmnst/acadmnst.h"

namespace orvbench {

inline WEBCON_USER_INFO WebUser(const std::string& name, BYTE bType, int nIndex) {
  WEBCON_USER_INFO user;
  std::memset(&user, 0, sizeof(user));
  plat::ToU16(name).copy(user.Username, 99);
  std::snprintf(user.UserGUID, sizeof(user.UserGUID), "6F9619FF-8B86-D011-B42D-%012d", nIndex);
  plat::ToU16("Secret-" + std::to_string(nIndex * 7919)).copy(user.Password, 99);
  user.UserType = bType;
  user.UserStatus = 1;
  std::snprintf(user.EmailId, sizeof(user.EmailId), "operator%d@example.com", nIndex);
  user.bIsAdminEmailIdSet = 1;
  return user;
}

}  // namespace orvbench

#endif  // ORV_BENCH_WEB_USER_H
