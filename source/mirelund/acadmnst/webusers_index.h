// The stored web-console users by name, read once for a whole import of
// users: a file user is the stored user of the same name without regard
// to ASCII case, the first in UserType order, as FindStoredUserName finds
// it. Every writer keeps the stored names apart without regard to case, so
// one name has one user.
#ifndef MIRELUND_ACADMNST_WEBUSERS_INDEX_H
#define MIRELUND_ACADMNST_WEBUSERS_INDEX_H

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

#include "wrappers/CppSQLite3.h"

class CStoredUserIndex {
 public:
  // A user of the index; its texts stay where they were given.
  struct User {
    const std::string* pBlobText;  // the stored Username, as SQL compares it
    const std::u16string* pName;
    bool bAdministrator;  // UserType 0: never changed by a file
  };

  // Reads the names of every stored user. SQLite errors throw.
  explicit CStoredUserIndex(CppSQLite3DB& admin);
  CStoredUserIndex(const CStoredUserIndex&) = delete;
  CStoredUserIndex& operator=(const CStoredUserIndex&) = delete;

  // The user of the name, or null.
  const User* Find(const std::u16string& wstrName) const;
  // A user just inserted, its texts kept by the caller while the index
  // lives. The first user of a name stays the one found.
  void Add(const std::string& strBlobText, const std::u16string& wstrName);

  static constexpr const char* kStoredNames =
      "select Username, UserType from WebConUsers order by UserType asc;";

 private:
  // Names hashed and compared with their ASCII letters folded.
  struct FoldedHash {
    size_t operator()(std::u16string_view wsvName) const;
  };
  struct FoldedEqual {
    bool operator()(std::u16string_view wsvA, std::u16string_view wsvB) const;
  };
  struct StoredName {
    std::string strBlobText;
    std::u16string wstrName;
  };

  void Index(const User& user);

  std::deque<StoredName> m_stored;  // the texts of the stored users
  std::unordered_map<std::u16string_view, User, FoldedHash, FoldedEqual> m_byName;
};

#endif
