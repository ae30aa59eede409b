/*
 * Builds an in-memory index of the stored web-console users, keyed by name with ASCII lower-case
 * letters folded to upper case for both hashing and comparison. The constructor copies each stored
 * name's blob text and its UTF-16 form into a deque, which never moves its elements, so the views
 * the map holds stay valid as rows are added. FindOrAdd then returns the stored user, or records
 * the caller's name so that a later repeat within the same import finds it.
 */
#include "acadmnst/webusers_index.h"

#include "acadmnst/widetext.h"
#include "shared/dblog.h"

namespace {

char16_t Folded(char16_t wc) {
  return wc >= u'a' && wc <= u'z' ? static_cast<char16_t>(wc - (u'a' - u'A')) : wc;
}

}  // namespace

size_t CStoredUserIndex::FoldedHash::operator()(std::u16string_view wsvName) const {
  size_t nHash = 14695981039346656037ull;  // FNV-1a
  for (char16_t wc : wsvName) nHash = (nHash ^ Folded(wc)) * 1099511628211ull;
  return nHash;
}

bool CStoredUserIndex::FoldedEqual::operator()(std::u16string_view wsvA,
                                               std::u16string_view wsvB) const {
  if (wsvA.size() != wsvB.size()) return false;
  for (size_t i = 0; i < wsvA.size(); ++i)
    if (Folded(wsvA[i]) != Folded(wsvB[i])) return false;
  return true;
}

CStoredUserIndex::CStoredUserIndex(CppSQLite3DB& admin, size_t nToAdd) {
  m_byName.reserve(nToAdd);
  for (CppSQLite3Query rows = admin.runQuery(kStoredNames); !rows.atEnd(); rows.nextRow()) {
    const char* pszStored = rows.fieldText(0);
    StoredName& stored = m_stored.emplace_back();
    stored.strBlobText = pszStored != nullptr ? pszStored : "";
    stored.wstrName = WideFromBlobText(stored.strBlobText.c_str());
    // try_emplace keeps the first entry of a folded name, so with rows read in ascending UserType
    // order the lowest type wins.
    m_byName.try_emplace(stored.wstrName,
                         User{stored.strBlobText, stored.wstrName, rows.getInt64Field(1) == 0});
  }
}

const CStoredUserIndex::User* CStoredUserIndex::FindOrAdd(std::string_view svBlobText,
                                                          std::u16string_view wsvName) {
  const auto [found, bAdded] = m_byName.try_emplace(wsvName, User{svBlobText, wsvName, false});
  if (bAdded) return nullptr;
  DBLOG(DBLOG_DEBUG, "Username Matched (%S) => (From DB: %S)", wsvName.data(),
        found->second.name.data());
  return &found->second;
}
