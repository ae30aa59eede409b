// Section 7: browsing and phishing protection, web categories, restricted
// websites and scheduled internet access.
#ifndef MIRELUND_POLSETT_WEBSEC_RECORDS_H
#define MIRELUND_POLSETT_WEBSEC_RECORDS_H

#include <platform/win32.h>

#include <string>
#include <vector>

#include "polsett/frame/layout.h"

#pragma pack(push, 1)

// One category of GlobalWebCategory with the policy's access to it.
struct WEBSEC_WEB_CATEGORY {
  DWORD CategoryId = 0;
  BYTE CategoryAccess = 0;
  WCHAR CategoryName[100] = {};  // blob column
  WCHAR Description[200] = {};   // blob column
};

// One row of WebSecInternetAccessTimeSettings.
struct WEBSEC_ACCESS_TIME {
  DWORD AccessDay = 0;
  DWORD StartTimeHrs = 0;
  DWORD StartTimeMin = 0;
  DWORD EndTimeHrs = 0;
  DWORD EndTimeMin = 0;
};

#pragma pack(pop)

// A restricted website, or a web-category URL exclusion (addresses empty).
struct RESTRICTED_WEBSITES {
  char URL[1024] = {};
  BYTE BlockSubdomain = 0;
  std::vector<DWORD> vtIPAddresses;  // IPv4 addresses as numbers (WebSecURLIP)
};

// Scheduled internet access, held in WEBSECURITY_SETTINGS.
struct WEBSEC_INTERNET_ACCESS_SETTINGS {
  BYTE ScheduleInternetAccess = 0;
  BYTE AllowInternetAccessType = 1;
  std::vector<WEBSEC_ACCESS_TIME> vtAccessTimes;
  std::vector<std::string> vtInternetAccessExclURLs;
};

// Main table WebSecSettings.
struct WEBSECURITY_SETTINGS {
  BYTE BrowsingProt = 0;
  BYTE PhishingProt = 0;
  BYTE RestrictCategory = 0;
  BYTE RestrictWebsites = 0;
  BYTE NotifyUser = 0;
  BYTE WebSecReport = 0;
  std::vector<std::string> vtBrowsPhishExclURLs;
  std::vector<WEBSEC_WEB_CATEGORY> vtWebCategories;  // every global category
  std::vector<RESTRICTED_WEBSITES> vtWebCatExclusions;
  std::vector<RESTRICTED_WEBSITES> vtRestrictedSites;
  WEBSEC_INTERNET_ACCESS_SETTINGS stInternetAccess;
};

static_assert(sizeof(WEBSEC_WEB_CATEGORY) == 605, "WEBSEC_WEB_CATEGORY");
static_assert(sizeof(WEBSEC_ACCESS_TIME) == 20, "WEBSEC_ACCESS_TIME");
static_assert(polsett::FieldBytes(sizeof(RESTRICTED_WEBSITES::URL),
                                  sizeof(RESTRICTED_WEBSITES::BlockSubdomain)) == 1025,
              "RESTRICTED_WEBSITES fixed part");

#endif
