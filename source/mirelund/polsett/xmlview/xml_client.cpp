// The internet, general, update and patch-management sections in the XML
// view. These renderers log failure texts of their own ("tag" and a name)
// for each element. Passwords are never rendered.
#include <string>

#include "internal/internal.h"
#include "polsett/xmlview/xml_frame.h"
#include "polsett/xmlview/xml_renderers.h"

using namespace polsett::xml;

namespace {

// This is the UpdateMode value that Pick labels "Update Server", and it is the only mode for which
// the update server list is rendered.
constexpr BYTE kUpdateFromManagers = 4;

// "h:m" without leading zeros.
std::string TimeText(unsigned uHours, unsigned uMinutes) {
  // Example: hours 9 and minutes 5 give "9:5".
  return std::to_string(uHours) + ":" + std::to_string(uMinutes);
}

// Rendered only when ProxyStatus is 1. Each wide field is passed with its capacity in WCHARs, not
// in bytes.
void Proxy(const INTERNET_SETTINGS& s, Elements& xml) {
  // Only 2 and 3 have their own labels. Any other ProxyType, including 0 or 1, is shown as "HTTP
  // Proxy".
  xml.Item("ProxyType", "Proxy Type",
           Pick(s.ProxyType, {{2, "SOCKS v4"}, {3, "SOCKS v5"}}, "HTTP Proxy"),
           "StringCchPrintf failed for tagProxyType.");
  xml.Item("ProxyServer", "Proxy Server",
           EscWideOrEmpty(s.ProxyServer, sizeof(s.ProxyServer) / sizeof(WCHAR)),
           "StringCchPrintf failed for tagProxyServer .");
  xml.Number("Port", "Port", s.ProxyPort, "StringCchPrintf failed for tagPort.");
  xml.Item("UserName", "User Name", EscWideOrEmpty(s.UserName, sizeof(s.UserName) / sizeof(WCHAR)),
           "StringCchPrintf failed for tagUserName.");
}

void AutomaticUpdate(const UPDATE_SETTINGS& s, Elements& xml) {
  xml.Item("DisplayAlertMessage", "Show update notification window", OnOff(s.UpdateNotifyWindow),
           "StringCchPrintf failed for tagDisplayAlertMessage.");
  // 1 shows "Automatic", and every other value shows "As per schedule".
  xml.Item("Frequency", "Frequency", Pick(s.UpdateFrequency, {{1, "Automatic"}}, "As per schedule"),
           "StringCchPrintf failed for tagFrequency.");
  // The schedule is rendered whatever the Frequency value is.
  xml.Labelled("UpdateSchedule", "Update Schedule",
               [&] {
                 xml.Item("StartTime", "Start time",
                          TimeText(s.UpdateStartTimeHr, s.UpdateStartTimeMin),
                          "StringCchPrintf failed for tagstartTime.");
                 xml.Number("Repeat", "Repeat after", s.UpdateRepeatHr,
                            "StringCchPrintf failed for  tagRepeat.");
               },
               {"StringCchPrintf failed for tagUpdateschedule.", nullptr});
}

// The patch server's display name; an empty guid or a guid that no server
// has shows an empty name, a failed read fails the renderer.
bool PatchServerName(const mirelund_log::Site& site, const std::string& strGuid,
                     std::string* pstrName) {
  DWORD dwError = 0;
  // An empty guid skips the lookup entirely and goes straight to the empty-name path.
  if (!strGuid.empty() && GetPatchServerNameByGUID(strGuid, pstrName, &dwError)) return true;
  // Cleared so that a failed or skipped lookup shows an empty name instead of whatever the string
  // held before.
  pstrName->clear();
  // This is logged for every guid that reaches this point, including an empty one.
  DBLOG_AS(site, DBLOG_ERROR, "GetPatchServerNameByGUID failed for PM GUID: %s, Error : %lu",
           strGuid.c_str(), static_cast<unsigned long>(dwError));
  // Example: an empty guid gives true, and a guid with no server (ERR_MIRELUND_NO_RECORD) gives
  // true; both show an empty name. Any other lookup error gives false.
  return strGuid.empty() || dwError == ERR_MIRELUND_NO_RECORD;
}

}  // namespace

bool GetInternetSettingInXML(const INTERNET_SETTINGS* pInternetSettings, std::string* pstrXml) {
  return RunRenderer(
      DBLOG_HERE,
      {"NULL == pInternetSettings.", "Creating XML of InternetSettings.",
       "After creating XML of InternetSettings."},
      pInternetSettings, pstrXml, [&](const INTERNET_SETTINGS& s, Elements& xml) {
        xml.Labelled("InternetSettings", "Internet Settings",
                     [&] {
                       // The EnableProxy value is rendered for any ProxyStatus, but its proxy
                       // children only when ProxyStatus is exactly 1.
                       xml.Valued("EnableProxy", "Enable Proxy Settings", OnOff(s.ProxyStatus),
                                  [&] {
                                    if (s.ProxyStatus == 1) Proxy(s, xml);
                                  },
                                  {"StringCchPrintf failed for tagEnableProxy.", nullptr});
                     },
                     {"StringCchPrintf failed for tagInternetSettings.", nullptr});
      });
}

bool GetGeneralSettingInXML(const GENERAL_SETTINGS* pGeneralSettings, std::string* pstrXml) {
  return RunRenderer(
      DBLOG_HERE,
      {"NULL == pGeneralSettings.", "Creating XML of GeneralSettings.",
       "After creating XML of GeneralSettings."},
      pGeneralSettings, pstrXml, [&](const GENERAL_SETTINGS& s, Elements& xml) {
        xml.Labelled("GeneralSettings", "General Settings",
                     [&] {
                       // SafeModeProtection is nested under ClientSettingsAccess and is rendered
                       // whatever PasswordProtForClient holds.
                       xml.Valued("ClientSettingsAccess", "Authorize access to client settings",
                                  OnOff(s.PasswordProtForClient),
                                  [&] {
                                    xml.Item("SafeModeProtection", "Enable Safe Mode protection",
                                             OnOff(s.SafeModeProtection),
                                             "StringCchPrintf failed for tagSafeModeprotection");
                                  },
                                  {"StringCchPrintf failed for tagClientSettingsAccess.", nullptr});
                       xml.Item("SelfProtection", "Enable Self Protection", OnOff(s.SelfProtection),
                                "StringCchPrintf failed for tagSelfprotection.");
                       xml.Item("NewsAlerts", "Enable News Alert", OnOff(s.NewsAlert),
                                "StringCchPrintf failed for tagNewsAlert tag.");
                       xml.Item("ARWBkup", "Enable Antiransomware Backup", OnOff(s.ARWBkup),
                                "StringCchPrintf failed for tagARWBkup.");
                     },
                     {"StringCchPrintf failed for tagGeneralSettings ", nullptr});
      });
}

bool GetUpdateSettingInXML(const UPDATE_SETTINGS* pUpdateSettings, std::string* pstrXml) {
  return RunRenderer(
      DBLOG_HERE,
      {"NULL == pUpdateSettings.", "Creating XML of UpdateSettings.",
       "After creating XML of UpdateSettings."},
      pUpdateSettings, pstrXml, [&](const UPDATE_SETTINGS& s, Elements& xml) {
        xml.Labelled("UpdateSettings", "Update Settings",
                     [&] {
                       // The second failure text is passed for the end of this element. The child
                       // settings appear only when AutomaticUpdate is exactly 1.
                       xml.Valued("AtomaticUpdate", "Automatic Update", OnOff(s.AutomaticUpdate),
                                  [&] {
                                    if (s.AutomaticUpdate == 1) AutomaticUpdate(s, xml);
                                  },
                                  {"StringCchPrintf failed for tagAutomaticUpdate.",
                                   "StringCchPrintf failed for </AutomaticUpdate> tag."});
                       // 4 and 3 have their own labels, and any other mode is shown as "Internet".
                       xml.Item("UpdateMode", "Update Mode",
                                Pick(s.UpdateMode, {{4, "Update Server"}, {3, "Wardline Server"}},
                                     "Internet"),
                                "StringCchPrintf failed for tagUpdateMode.");
                       // This return leaves only the lambda passed to Labelled, so for any mode
                       // other than 4, nothing follows UpdateMode inside UpdateSettings.
                       if (s.UpdateMode != kUpdateFromManagers) return;
                       xml.Labelled("UpdateServers", "Update Servers",
                                    [&] {
                                      // One Server item is rendered per entry, in vector order. An
                                      // empty vector gives an UpdateServers element with no items.
                                      for (const UM_BASIC_INFO& um : s.vtUpdateURLs)
                                        xml.Item("UpdateServer", "Server", Esc(um.strUrl),
                                                 "StringCchPrintf failed for tagUpdateServer.");
                                    },
                                    {"StringCchPrintf failed for tagUpdateServers", nullptr});
                     },
                     {"StringCchPrintf failed for tagUpdateSettings.", nullptr});
      });
}

bool GetPatchManagementSettingInXML(const PATCH_MANAGEMENT_SETTINGS* pPMSett,
                                    std::string* pstrXml) {
  // The site is captured once, so PatchServerName logs under the same site as the renderer frame.
  const mirelund_log::Site site = DBLOG_HERE;
  return RunRenderer(
      site,
      {"NULL == pPMSett.", "Creating XML of Patch Server settings.",
       "After creating XML of Patch Server."},
      pPMSett, pstrXml, [&](const PATCH_MANAGEMENT_SETTINGS& s, Elements& xml) {
        xml.Labelled("PatchServer", "Patch Server",
                     [&] {
                       xml.Valued(
                           "EnablePatchServer", "Patch Server", OnOff(s.enable_pms),
                           [&] {
                             // Only an enable_pms of exactly 1 renders the selected server and the
                             // roaming option.
                             if (s.enable_pms != 1) return;
                             std::string strName;
                             // A lookup error other than a missing record calls xml.Fail and skips
                             // both items below.
                             if (!PatchServerName(site, s.pm_server_guid, &strName))
                               return xml.Fail();
                             xml.Item("SelectedPatchServer", "Selected Patch Server", Esc(strName),
                                      "StringCchPrintf failed for tagSelectedPatchServer.");
                             xml.Item(
                                 "UseMicrosoftPatchServer",
                                 "Use Microsoft patch server for roaming endpoints to scan missing "
                                 "patches and installing them",
                                 OnOff(s.use_ms_pmserver_for_roaming),
                                 "StringCchPrintf failed for tagUseMicrosoftPatchServer.");
                           },
                           {"StringCchPrintf failed for tagEnablePatchServer.", nullptr});
                     },
                     {"StringCchPrintf failed for tagPatchServer.", nullptr});
      });
}
