// Section 7: browsing and phishing protection, web categories, restricted
// websites and scheduled internet access (WebSecSettings, one row a policy,
// and seven list tables).
//
// GetWebSecuritySetting / SetWebSecuritySetting read and write the whole
// section; GetWebSecurityExclusions / SetWebSecurityExclusions only the
// browsing/phishing URL exclusions (byBrowsPhish = 1) and the web-category
// URL exclusions (byWebCat = 1), the lists the settings front door hands
// out for its exclusion filters. A list whose flag is not 1 is neither read
// nor written (and may be null).
//
// Readers fill the caller's records from g_RizUvuDB; writers store them on
// the caller's connection, inside its transaction. TRUE with 0, or FALSE
// with 1 (no row for the policy, or a writer's SQL failure), 9 (a reader's
// query failed, including a missing GlobalWebCategory), or the code a
// table creation left.
#ifndef MIRELUND_POLSETT_WEBSEC_SECTION_H
#define MIRELUND_POLSETT_WEBSEC_SECTION_H

#include <platform/win32.h>

#include <string>
#include <vector>

#include "polsett/sections/websec_records.h"

class CppSQLite3DB;

// Every category of GlobalWebCategory comes with the policy's access to it,
// or the category's DefaultStatus where the policy has none. A missing
// WebSecWebCategories is created and the read fails (FALSE, with the code
// the creation left): the next read finds it.
BOOL GetWebSecuritySetting(WEBSECURITY_SETTINGS* pRecord, WORD wPolicyId, DWORD* pdwError);
// Only the policy's access to each category is stored; the names stay in
// the catalogue.
BOOL SetWebSecuritySetting(CppSQLite3DB* pDB, const WEBSECURITY_SETTINGS* pRecord, WORD wPolicyId,
                           DWORD* pdwError);

BOOL GetWebSecurityExclusions(std::vector<std::string>* pvtBrowsPhishURLs, DWORD* pdwError,
                              WORD wPolicyId, BYTE byBrowsPhish, BYTE byWebCat,
                              std::vector<RESTRICTED_WEBSITES>* pvtWebCatExclusions);
BOOL SetWebSecurityExclusions(const std::vector<RESTRICTED_WEBSITES>* pvtWebCatExclusions,
                              const std::vector<std::string>* pvtBrowsPhishURLs, CppSQLite3DB* pDB,
                              WORD wPolicyId, BYTE byBrowsPhish, BYTE byWebCat, DWORD* pdwError);

#endif
