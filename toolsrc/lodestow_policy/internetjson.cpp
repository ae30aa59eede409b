// "internetSettings": the proxy the endpoints use, its password enciphered.
#include "lodestow_policy/passwordfield.h"
#include "lodestow_policy/sections.h"
#include "lodestow_policy/sectionframe.h"

namespace {

// The frame for the "internetSettings" section, with its log texts.
const SECTION_FRAME kFrame = {u"GetInternetSettingInJson",
                              "internetSettings",
                              9,
                              u"NULL == pInternetSetting.",
                              u"Creating Json of Internet Settings.",
                              u"After creating Json of Internet Settings.",
                              TOOLLOG_ERROR};

}  // namespace

bool GetInternetSettingInJson(const INTERNET_SETTINGS* pInternetSetting, JsonWriter& writer) {
  // Presence depends only on the record pointer; the proxy record has no nested pointers to check.
  return WriteSection(writer, kFrame, pInternetSetting != nullptr,
                      [&](CJsonOut& out, CToolLog& log) {
                        const INTERNET_SETTINGS& proxy = *pInternetSetting;
                        // The password is written first. If it cannot be enciphered, the lambda
                        // returns false before any proxy key is written, and the section fails.
                        if (!WritePasswordField(out, log, "pwd", proxy.Password, 256)) return false;
                        out.Number("pxyprt", proxy.ProxyPort);
                        // The server name is read over 260 UTF-16 characters, and the user name
                        // and password over 256, each cut at its terminator.
                        out.Wide("pxyser", proxy.ProxyServer, 260);
                        out.Number("pxyst", proxy.ProxyStatus);
                        out.Number("pxytyp", proxy.ProxyType);
                        out.Wide("unm", proxy.UserName, 256);
                        return true;
                      });
}
