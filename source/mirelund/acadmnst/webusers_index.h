// The stored web-console users by name, read once for a whole import of
// users: a file user is the stored user of the same name without regard
// to ASCII case, the first in UserType order, as FindStoredUserName finds
// it. Every writer keeps the stored names apart without regard to case, so
// one name has one user.
#ifndef MIRELUND_ACADMNST_WEBUSERS_INDEX_H
#define MIRELUND_ACADMNST_WEBUSERS_INDEX_H

#include <cstddef>
#include <deque>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>

#include "wrappers/CppSQLite3.h"

class CStoredUserIndex {
 public:
  // A user of the index; its texts stay where they were given, each
  // followed by a NUL.
  struct User {
    std::string_view blobText;  // the stored Username, as SQL compares it
    std::u16string_view name;
    bool bAdministrator;  // UserType 0: never changed by a file
  };

  // Reads the names of every stored user, with room for nToAdd users
  // more. SQLite errors throw.
  CStoredUserIndex(CppSQLite3DB& admin, size_t nToAdd);
  CStoredUserIndex(const CStoredUserIndex&) = delete;
  CStoredUserIndex& operator=(const CStoredUserIndex&) = delete;

  // The user of the name, or, when the index has none, null, and the name
  // is taken as the name of a user about to be inserted: its texts (each
  // followed by a NUL) kept by the caller while the index lives. The first
  // user of a name stays the one found.
  const User* FindOrAdd(std::string_view svBlobText, std::u16string_view wsvName);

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

  std::deque<StoredName> m_stored;  // the texts of the stored users
  // The index's own memory: a file of 10,000 new users adds as many
  // entries, freed as one.
  std::pmr::monotonic_buffer_resource m_entries;
  std::pmr::unordered_map<std::u16string_view, User, FoldedHash, FoldedEqual> m_byName{
      &m_entries};
};

#endif
