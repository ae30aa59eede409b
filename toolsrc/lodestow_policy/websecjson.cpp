// "webSecuritySettings": browsing and phishing protection, the web
// categories, restricted websites and scheduled internet access.
#include <cstdio>

#include "lodestow_policy/sections.h"
#include "lodestow_policy/sectionframe.h"

namespace {

// Feature 5 under "webSecuritySettings".
const SECTION_FRAME kFrame = {u"GetWebSecSettingInJson",
                              "webSecuritySettings",
                              5,
                              u"NULL == pWebSecSetting.",
                              u"Creating Json of WebSec Settings.",
                              u"After creating Json of WebSec Settings.",
                              TOOLLOG_ERROR};

// The store holds the first octet in the lowest byte.
std::string AddressText(DWORD dwAddress) {
  char szAddress[MAX_PATH];
  std::snprintf(szAddress, sizeof(szAddress), "%u.%u.%u.%u", dwAddress & 0xFFu,
                (dwAddress >> 8) & 0xFFu, (dwAddress >> 16) & 0xFFu, (dwAddress >> 24) & 0xFFu);
  return szAddress;
}

std::string CategoryText(DWORD dwCategoryId) {
  char szCategory[MAX_PATH];
  // Category id 12 gives "WC12", which is written as "epscat" beside the numeric id.
  std::snprintf(szCategory, sizeof(szCategory), "WC%d", static_cast<int>(dwCategoryId));
  return szCategory;
}

// One object per category, each with a fixed "isnv" of 0; an empty list gives an empty array.
void WriteCategories(CJsonOut& out, const std::vector<WEBSEC_WEB_CATEGORY>& vtCategories) {
  out.BeginArray("wbscst");
  for (const WEBSEC_WEB_CATEGORY& category : vtCategories) {
    out.BeginObject();
    out.Number("isnv", 0);
    out.Number("catid", category.CategoryId);
    out.Text("epscat", CategoryText(category.CategoryId));
    out.Number("catacc", category.CategoryAccess);
    out.EndObject();
  }
  out.EndArray();
}

// Used for both the category exclusions and the restricted sites, under the key given; each site's
// addresses become dotted text through AddressText.
void WriteSites(CJsonOut& out, const char* pszKey, const std::vector<RESTRICTED_WEBSITES>& vtSites) {
  out.BeginArray(pszKey);
  for (const RESTRICTED_WEBSITES& site : vtSites) {
    out.BeginObject();
    out.Text("url", site.URL);
    out.Number("blodom", site.BlockSubdomain);
    out.BeginArray("ips");
    // An empty address list still writes an empty "ips" array.
    for (DWORD dwAddress : site.vtIPAddresses) out.TextElement(AddressText(dwAddress));
    out.EndArray();
    out.EndObject();
  }
  out.EndArray();
}

// The schedule flags and one object per allowed access time go inside "wbscin".
void WriteInternetAccess(CJsonOut& out, const WEBSEC_INTERNET_ACCESS_SETTINGS& access) {
  out.BeginObject("wbscin");
  out.Number("schint", access.ScheduleInternetAccess);
  out.Number("alwint", access.AllowInternetAccessType);
  out.BeginArray("wstmin");
  for (const WEBSEC_ACCESS_TIME& time : access.vtAccessTimes) {
    out.BeginObject();
    out.Number("accday", time.AccessDay);
    out.Number("sttmhr", time.StartTimeHrs);
    out.Number("sttmmn", time.StartTimeMin);
    out.Number("entmhr", time.EndTimeHrs);
    out.Number("entmmn", time.EndTimeMin);
    out.EndObject();
  }
  out.EndArray();
  out.EndObject();
}

void WriteSettings(CJsonOut& out, const WEBSECURITY_SETTINGS& web) {
  out.Number("brwprt", web.BrowsingProt);
  out.Number("phiprt", web.PhishingProt);
  out.Number("rescat", web.RestrictCategory);
  out.Number("resweb", web.RestrictWebsites);
  out.Number("nfyusr", web.NotifyUser);
  out.Number("wbscrt", web.WebSecReport);
  out.TextArray("brwphx", web.vtBrowsPhishExclURLs);
  WriteCategories(out, web.vtWebCategories);
  WriteSites(out, "wbxurl", web.vtWebCatExclusions);
  WriteSites(out, "wbxweb", web.vtRestrictedSites);
  WriteInternetAccess(out, web.stInternetAccess);
  // The access-exclusion URLs come from stInternetAccess but are written beside "wbscin", not
  // inside it.
  out.TextArray("scintx", web.stInternetAccess.vtInternetAccessExclURLs);
  // "protlvl" is always 1 and is taken from no field.
  out.Number("protlvl", 1);
}

}  // namespace

bool GetWebSecSettingInJson(const WEBSECURITY_SETTINGS* pWebSecSetting, JsonWriter& writer) {
  // The settings writer always returns true, so this section fails only on a null record or a
  // caught exception.
  return WriteSection(writer, kFrame, pWebSecSetting != nullptr, [&](CJsonOut& out, CToolLog&) {
    WriteSettings(out, *pWebSecSetting);
    return true;
  });
}
