/*
 * Each name check is one case-insensitive query of DlpGlobalAppWhiteList, and NumberedAppName runs
 * that check once for each numbered candidate until one is free.
 */
#include "polsett/dlp/dlp_app_names.h"

namespace polsett::dlplists {

bool AppNameTaken(SectionCall& call, const std::string& strName) {
  return call.Load("select * from DlpGlobalAppWhiteList where ApplicationName=%Q COLLATE NOCASE;",
                   {strName})
             .numRows() > 0;
}

bool NumberedAppName(SectionCall& call, const std::string& strName, size_t cchMax,
                     std::string& strFree) {
  // Ends only on a free or too-long candidate: with strName "App" and cchMax 5, "App_1" to "App_9"
  // are tried, then "App_10" (6 characters) returns false.
  for (unsigned long ulSuffix = 1;; ++ulSuffix) {
    std::string strCandidate = strName + "_" + std::to_string(ulSuffix);
    if (strCandidate.size() > cchMax) {
      call.Log(DBLOG_ERROR, "Name problem");
      return false;
    }
    if (!AppNameTaken(call, strCandidate)) {
      strFree = std::move(strCandidate);
      return true;
    }
  }
}

}  // namespace polsett::dlplists
