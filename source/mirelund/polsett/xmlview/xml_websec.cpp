// The web security and application control sections in the XML view.
#include <string>

#include "polsett/xmlview/xml_frame.h"
#include "polsett/xmlview/xml_renderers.h"

using namespace polsett::xml;

namespace {

// AllowInternetAccessType value that restricts access but lists exempted time slots. Only this
// value writes the slot list.
constexpr BYTE kRestrictWithExemptions = 2;

// One-based day: 1 for Sunday through 7 for Saturday. Any other value, 0 included, reads as "All
// Days".
const char* DayText(unsigned uDay) {
  return Pick(uDay,
              {{1, "Sunday"},
               {2, "Monday"},
               {3, "Tuesday"},
               {4, "Wednesday"},
               {5, "Thursday"},
               {6, "Friday"},
               {7, "Saturday"}},
              "All Days");
}

// The RestrictAccess row is always written. Returning from the lambda when RestrictCategory is not
// 1 leaves the group with that row alone and no Categories element.
void WebCategories(const WEBSECURITY_SETTINGS& s, Elements& xml) {
  xml.Labelled("WebCategories", "Web Categories", [&] {
    xml.Item("RestrictAccess", "Restrict access to particular categories of Websites",
             OnOff(s.RestrictCategory));
    if (s.RestrictCategory != 1) return;
    xml.Bare("Categories", [&] {
      for (const WEBSEC_WEB_CATEGORY& c : s.vtWebCategories) {
        // Only categories whose CategoryAccess is 0 are listed; every other access value is
        // skipped.
        if (c.CategoryAccess != 0) continue;
        // The length passed is the array's element count, not its byte count. For example, a
        // 64-unit name array passes 64, not 128. The empty lambda gives each Category no children.
        xml.Valued("Category", "Category",
                   EscWideOrEmpty(c.CategoryName, sizeof(c.CategoryName) / sizeof(WCHAR)), [] {});
      }
    });
  });
}

void WebSites(const WEBSECURITY_SETTINGS& s, Elements& xml) {
  xml.Labelled("WebSites", "Block specified websites", [&] {
    xml.Item("RestrictAccess", "Restrict access to particular Websites", OnOff(s.RestrictWebsites));
    // The URL list is written only when RestrictWebsites is exactly 1, and every restricted site
    // goes into it.
    if (s.RestrictWebsites != 1) return;
    xml.Labelled("URLs", "URLs", [&] {
      for (const RESTRICTED_WEBSITES& site : s.vtRestrictedSites)
        xml.Valued("URL", "URL", EscField(site.URL), [&] {
          xml.Item("BlockSubdomain", "Block Subdomain", OnOff(site.BlockSubdomain));
        });
    });
  });
}

// Three nested checks. The access type is shown only when scheduling is 1, and the slot list only
// when the type is kRestrictWithExemptions. For example, type 3 shows "Restrict internet access"
// with no slot list.
void InternetAccess(const WEBSEC_INTERNET_ACCESS_SETTINGS& a, Elements& xml) {
  xml.Valued(
      "ScheduleInternetAccess", "Schedule Internet Access", OnOff(a.ScheduleInternetAccess), [&] {
        if (a.ScheduleInternetAccess != 1) return;
        xml.Valued("InernetAccessType", "Inernet Access Type",
                   Pick(a.AllowInternetAccessType, {{1, "Always allow access to the internet"}},
                        "Restrict internet access"),
                   [&] {
                     if (a.AllowInternetAccessType != kRestrictWithExemptions) return;
                     xml.Labelled("ListOfSchedules", "Time slots exempted from restriction", [&] {
                       for (const WEBSEC_ACCESS_TIME& t : a.vtAccessTimes)
                         xml.Valued("TimeInterval", "Day", DayText(t.AccessDay), [&] {
                           // Slots are written as whole hours only.
                           xml.Item("StartTime", "Start Time (Hrs)",
                                    std::to_string(t.StartTimeHrs));
                           xml.Item("EndTime", "End Time (Hrs)", std::to_string(t.EndTimeHrs));
                         });
                     });
                   });
      });
}

// The applications of a category whose access the policy sets one by one.
void ApplicationList(const APPCTRL_CATEGORY_STATUS& c, Elements& xml) {
  xml.Bare("ApplicationList", [&] {
    for (const APPCTRL_SUBCATEGORY_STATUS& sub : c.vtSubCategories)
      for (const APPCTRL_APPLICATION_STATUS& app : sub.vtApplications) {
        // Only applications whose AccessStatus is 1 are listed, gathered across all subcategories
        // of the category.
        if (app.AccessStatus != 1) continue;
        xml.Valued("Application", "Application",
                   EscWideOrEmpty(app.wszName, sizeof(app.wszName) / sizeof(WCHAR)), [] {});
      }
  });
}

void AppCategories(const APPLICATION_CONTROL_SETTINGS& s, Elements& xml) {
  xml.Bare("AppCategories", [&] {
    for (const APPCTRL_CATEGORY_STATUS& c : s.vtCategories)
      xml.Valued("Category", "Application category",
                 EscWideOrEmpty(c.wszName, sizeof(c.wszName) / sizeof(WCHAR)),
                 [&] {
                   // Status 0 is authorized, 1 unauthorized, and any other value custom.
                   xml.Item(
                       "IsAuthorized", "Authority setting",
                       Pick(c.AccessStatus, {{0, "Authorized"}, {1, "Unauthorized"}}, "Custom"));
                   // The application list is written for every non-zero status, custom as well as
                   // unauthorized.
                   if (c.AccessStatus != 0) ApplicationList(c, xml);
                 },
                 {"StringCchPrintf failed for App Category tag.", nullptr});
  });
}

}  // namespace

// Each BYTE flag adds its rows only when it is exactly 1. The alert row, the internet access group
// and the reports row are written regardless.
bool GetWebSecuritySettingInXML(const WEBSECURITY_SETTINGS* pWebSecSetting, std::string* pstrXml,
                                BYTE byBrowsing, BYTE byPhishing, BYTE byCategoriesAndSites) {
  return RunRenderer(
      DBLOG_HERE,
      {"NULL == pWebSecSetting.", "Creating XML of WebSecuritySettings.",
       "After creating XML of WebSecuritySettings."},
      pWebSecSetting, pstrXml, [&](const WEBSECURITY_SETTINGS& s, Elements& xml) {
        xml.Labelled("WebSecuritySettings", "Web Security", [&] {
          if (byBrowsing == 1)
            xml.Item("BrowsingProtection", "Browsing Protection", OnOff(s.BrowsingProt));
          if (byPhishing == 1)
            xml.Item("PhishingProtection", "Phishing Protection", OnOff(s.PhishingProt));
          xml.Item("DisplayAlertMessage", "Display alert message when website is blocked",
                   OnOff(s.NotifyUser));
          if (byCategoriesAndSites == 1) {
            WebCategories(s, xml);
            WebSites(s, xml);
          }
          InternetAccess(s.stInternetAccess, xml);
          xml.Item("EnableWebSecurityreports", "Enable Web Security reports",
                   OnOff(s.WebSecReport));
        });
      });
}

bool GetAppCtrlSettingInXML(const APPLICATION_CONTROL_SETTINGS* pAppCtrlSetting,
                            std::string* pstrXml) {
  return RunRenderer(
      DBLOG_HERE,
      {"NULL == pAppCtrlSetting.", "Creating XML of ApplicationControlSettings.",
       "After creating XML of ApplicationControlSettings."},
      pAppCtrlSetting, pstrXml, [&](const APPLICATION_CONTROL_SETTINGS& s, Elements& xml) {
        xml.Labelled("ApplicationControlSettings", "Application Control", [&] {
          xml.Item("BlockApplication", "Block unauthorized application when accessed",
                   OnOff(s.BlockUnauthApps));
          // With blocking not set to 1, the group holds only the BlockApplication row; the notice
          // and the categories are left out.
          if (s.BlockUnauthApps != 1) return;
          xml.Item("DisplayAlertMessage",
                   "Notify clients when an unauthorized application is blocked",
                   OnOff(s.NotifyUser));
          AppCategories(s, xml);
        });
      });
}
